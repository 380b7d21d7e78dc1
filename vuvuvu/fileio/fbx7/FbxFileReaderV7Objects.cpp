// The Definitions and Objects sections: the object types and their templates, and
// every object record created through the object factory, read by its kind's
// reader, registered under its id and made a member of the document.

#include <cstring>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/fbx7/FbxObjectFactory.h"
#include "vuvuvu/fileio/fbx7/FbxObjectTypeList.h"
#include "vuvuvu/fileio/fbx7/FbxReferenceTable.h"
#include "vuvuvu/fileio/fbx7/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxProceduralTexture.h"
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {
namespace {

constexpr const char* kTypesToFront[] = {"Video",    "Texture", "ProceduralTexture",
                                         "Material", "Model",   "NodeAttribute"};
constexpr const char* kTypesToEnd[] = {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"};

// Types whose readers, or whose classes, are not built yet. Their records are passed
// over as a switched-off kind's are: the generic row would register run-time classes
// in place of the real ones.
constexpr const char* kPendingTypes[] = {
    "Model",          "NodeAttribute",   "Texture",        "Thumbnail",  "Video",
    "Container",      "Constraint",      "ControlSetPlug", "Cache",      "Implementation",
    "BindingTable",   "BindingOperator", "SelectionNode",  "Collection", "Document",
    "LayeredTexture", "ObjectMetaData",  "AudioLayer",     "Audio",      "SceneReference",
};
constexpr const char* kPendingGeometry[] = {
    "Mesh", "Nurb", "NurbsSurface", "Patch", "NurbsCurve", "TrimNurbsSurface", "Boundary", "Line"};
constexpr const char* kPendingDeformers[] = {"Skin", "Cluster", "BlendShapeChannel"};
constexpr const char* kPendingPoses[] = {"CharacterPose", "BindPose", "RestPose"};

template <size_t N>
bool IsOneOf(const FbxCharString& text, const char* const (&names)[N]) {
    for (const char* name : names) {
        if (text.EqualsText(name)) return true;
    }
    return false;
}

// The code and message of a status, never its history.
struct StatusCopy {
    explicit StatusCopy(const FbxErrorState& status) : code(status.Code()), message(status.Message()) {}

    void RestoreInto(FbxErrorState& status) const {
        if (status.Code() == eFbxSuccess && code != eFbxSuccess)
            status.SetCodeAndMessage(code, "%s", message.Text());
    }

    int32_t code;
    FbxCharString message;
};

}  // namespace

// ---------------------------------------------------------------- Definitions

bool FbxFileReaderV7::ReadDefinitions(FbxDocument*, FbxObjectTypeList& types) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    if (!file.OpenReadField("Definitions")) return true;
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return true;
    }
    file.ReadIntField("Version", 0);
    while (file.OpenReadField("ObjectType")) {
        FbxCharString type(file.ReadStringValue());
        if (type.EqualsText("Character")) type = "Constraint";
        // A repeated type adds nothing, its templates included.
        if (types.AppendUnique(type.Text()) && file.EnterReadBlock()) {
            while (file.OpenReadField("PropertyTemplate")) {
                const FbxCharString className(file.ReadStringValue());
                if (file.EnterReadBlock()) {
                    ReadTemplate(className.Text());
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    file.LeaveReadBlock();
    file.CloseReadField();
    return true;
}

void FbxFileReaderV7::ReadTemplate(const char* className) {
    const FbxClassHandle templateClass = FbxObjectManager::FindClassByName(className);
    if (!templateClass) return;
    FbxCharString name(className);
    name.AppendText("_TemplateObject");
    FbxObjectManager& manager = *mPrivate->manager;
    FbxObject* templateObject = manager.CreateObjectOfClass(templateClass, name.Text());
    if (!templateObject) return;
    // Templates belong to the map alone: never listed, so never seen as scene content.
    manager.UnregisterObject(templateObject);
    ReadProperties70(*templateObject);
    mPrivate->templates.Add(templateClass, templateObject);
}

void FbxFileReaderV7::ReadDefinitionCounts() {
    FbxFileReaderV7Private& state = *mPrivate;
    if (!state.statistics) state.statistics = FbxMakeOwned<FbxDefinitionCounts>();
    FbxFieldFile& file = *state.fieldFile;
    if (!file.OpenFirstSection()) return;
    if (file.OpenReadField("Definitions")) {
        if (file.EnterReadBlock()) {
            while (file.OpenReadField("ObjectType")) {
                const FbxCharString type(file.ReadStringValue());
                int32_t count = 0;
                if (file.EnterReadBlock()) {
                    count = file.ReadIntField("Count", 0);
                    file.LeaveReadBlock();
                }
                state.statistics->Add(type.Text(), count);
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    file.RewindReadBlock();
    file.CloseSection();
}

void FbxFileReaderV7::OrderObjectTypes(FbxObjectTypeList& types) {
    for (const char* type : kTypesToFront) types.MoveToFront(type);
    for (const char* type : kTypesToEnd) types.MoveToEnd(type);
}

// ---------------------------------------------------------------- Objects

bool FbxFileReaderV7::ReadObjectsSection(FbxDocument* document, FbxObjectTypeList& types,
                                         const FbxReferenceTable* references) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    if (file.OpenReadField("Objects")) {
        if (file.EnterReadBlock()) {
            OrderObjectTypes(types);
            for (int32_t t = 0; t < types.Count() && !state.stop; ++t) {
                const FbxCharString& type = types.At(t);
                while (!state.stop && file.OpenReadField(type.Text()))
                    ReadObjectRecord(document, type, references);
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    return !state.stop;
}

FbxObject* FbxFileReaderV7::ObjectOfId(FbxDocument* document, int64_t id) const {
    if (id == 0 && document && document->IsA(FbxScene::ClassId))
        return static_cast<FbxScene*>(document)->GetRootNode();
    return FindObjectById(id);
}

FbxObject* FbxFileReaderV7::ReferencedObject(FbxDocument* document, const FbxReferenceTable* references,
                                             const char* name) const {
    const FbxReferenceEntry* entry = references ? references->Find(name) : nullptr;
    if (!entry) return nullptr;
    if (entry->external) return entry->resolved;
    return ObjectOfId(document, entry->objectId);
}

// The record's field is open; it is closed here.
void FbxFileReaderV7::ReadObjectRecord(FbxDocument* document, const FbxCharString& type,
                                       const FbxReferenceTable* references) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    const int64_t id = ReadStoredInteger(file);
    const FbxCharString name(RemoveNameSpacePrefix(file.ReadStringValue()));
    const FbxCharString subtype(file.ReadStringValue());
    FbxCharString link(file.ReadStringValue());
    FbxObject* referenced = nullptr;
    FbxDocument* target = document;
    if (link.EqualsText("ReferenceTo"))
        referenced = ReferencedObject(document, references, file.ReadStringValue());
    if (!link.IsEmpty() && !link.EqualsText("Doc")) link = file.ReadStringValue();
    if (link.EqualsText("Doc")) {
        FbxObject* nested = ObjectOfId(document, ReadStoredInteger(file));
        if (nested && nested->IsA(FbxDocument::ClassId)) target = static_cast<FbxDocument*>(nested);
    }
    if (file.EnterReadBlock()) {
        ReadObject(target, type, subtype, name, id, referenced, references);
        if (state.progress && state.progress->IsCancelled()) state.stop = true;
        file.LeaveReadBlock();
    }
    if (state.status->Code() == eFbxInvalidFile) {
        state.status->SetCodeAndMessage(eFbxInvalidFile, "File is corrupted: '%s'", file.FileName().Text());
        state.stop = true;
    }
    file.CloseReadField();
}

bool FbxFileReaderV7::ReadObject(FbxDocument* document, const FbxCharString& type,
                                 const FbxCharString& subtype, const FbxCharString& name, int64_t id,
                                 FbxObject* referenced, const FbxReferenceTable*) {
    const StatusCopy before(*mPrivate->status);
    DispatchObject(document, type, subtype, name, id, referenced);
    // A kind reader that reset the status must not hide an error from before it.
    before.RestoreInto(*mPrivate->status);
    return true;
}

void FbxFileReaderV7::Keep(FbxDocument* document, int64_t id, FbxObject* object) {
    RegisterObjectId(id, object);
    if (document) document->AttachSourceObject(object);
}

void FbxFileReaderV7::ReadGeneric(FbxDocument* document, FbxClassHandle objectClass,
                                  const FbxCharString& name, int64_t id, FbxObject* referenced) {
    FbxObjectManager& manager = *mPrivate->manager;
    FbxObject* object = nullptr;
    if (referenced) {
        object = CreateOrReuseReadObjectByClass(manager, name.Text(), referenced, objectClass,
                                                mPrivate->templates);
    } else {
        object = manager.CreateObjectOfClass(objectClass, name.Text());
        mPrivate->templates.ApplyTemplate(object);
    }
    if (!object) return;
    ReadObjectProperties(*object);
    Keep(document, id, object);
}

void FbxFileReaderV7::DispatchObject(FbxDocument* document, const FbxCharString& type,
                                     const FbxCharString& subtype, const FbxCharString& name, int64_t id,
                                     FbxObject* referenced) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxObjectManager& manager = *state.manager;
    FbxFieldFile& file = *state.fieldFile;
    FbxScene* scene =
        document && document->IsA(FbxScene::ClassId) ? static_cast<FbxScene*>(document) : nullptr;
    const auto create = [&](FbxClassHandle wanted) {
        return CreateOrReuseReadObjectOf(wanted, manager, name.Text(), referenced, state.templates);
    };
    // "Version" then the properties: the kinds whose records hold nothing else.
    const auto readVersioned = [&](FbxObject* object) {
        if (!object) return;
        file.ReadIntField("Version", 100);
        ReadObjectProperties(*object);
        Keep(document, id, object);
    };
    const auto readProperties = [&](FbxObject* object) {
        if (!object) return;
        ReadObjectProperties(*object);
        Keep(document, id, object);
    };

    if (type.EqualsText("PluginParameters")) {
        WarnMissingExtension(name.Text(), subtype.Text());
        ReadGeneric(document, ResolveReadClass<FbxObject>(type, subtype, manager), name, id, referenced);
        return;
    }
    if (type.EqualsText("SceneInfo") || IsOneOf(type, kPendingTypes)) return;
    if (type.EqualsText("Geometry")) {
        if (IsOneOf(subtype, kPendingGeometry)) return;
        if (subtype.EqualsText("Shape") && state.options[eShape]) return;
        ReadGeneric(document, ResolveReadClass<FbxGeometry>(type, subtype, manager), name, id, referenced);
        return;
    }
    if (type.EqualsText("Material")) return;  // whether registered or not, its reader comes later
    if (type.EqualsText("Deformer")) {
        if (!scene || IsOneOf(subtype, kPendingDeformers)) return;
        if (subtype.EqualsText("VertexCacheDeformer"))
            return readVersioned(create(FbxVertexCacheDeformer::ClassId));
        if (subtype.EqualsText("BlendShape")) {
            if (state.options[eShape]) readVersioned(create(FbxBlendShape::ClassId));
            return;
        }
        ReadGeneric(document, ResolveReadClass<FbxDeformer>(type, subtype, manager), name, id, referenced);
        return;
    }
    if (type.EqualsText("Pose")) return;  // no scene, a pose kind still to come, or an unknown kind
    if (type.EqualsText("GenericNode"))
        return readVersioned(manager.CreateObjectOfClass(FbxGenericNode::ClassId, name.Text()));
    if (type.EqualsText("GlobalSettings") && scene) {
        if (FbxGlobalSettings* settings = scene->GetGlobalSettings()) ReadGlobalSettings(*settings);
        return;
    }
    if (type.EqualsText("ProceduralTexture")) return readProperties(create(FbxProceduralTexture::ClassId));
    if (type.EqualsText("AnimationStack")) {
        if (state.options[eAnimation] || state.options[eAudio]) readProperties(create(FbxAnimStack::ClassId));
        return;
    }
    if (type.EqualsText("AnimationLayer")) {
        if (state.options[eAnimation]) readProperties(create(FbxAnimLayer::ClassId));
        return;
    }
    if (type.EqualsText("AnimationCurveNode")) {
        if (state.options[eAnimation]) readProperties(create(FbxAnimCurveNode::ClassId));
        return;
    }
    if (type.EqualsText("AnimationCurve")) {
        if (!state.options[eAnimation]) return;
        FbxObject* curve = create(FbxAnimCurve::ClassId);
        if (!curve) return;
        ReadObjectPropertiesAndNotify(*curve);
        Keep(document, id, curve);
        return;
    }
    ReadGeneric(document, ResolveReadClass<FbxObject>(type, subtype, manager), name, id, referenced);
}

bool FbxFileReaderV7::ReadObjectPropertiesAndNotify(FbxObject& object) {
    if (!ReadObjectProperties(object)) return false;
    if (object.IsA(FbxAnimCurve::ClassId))
        static_cast<FbxAnimCurve&>(object).RetrieveFromFile(*mPrivate->fieldFile);
    return true;
}

}  // namespace vuvuvu
