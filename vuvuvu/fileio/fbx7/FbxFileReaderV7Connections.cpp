// The sections that tie objects together: "Documents" (the document being read and
// its sub-documents), "References" (objects of other documents that records stand
// for) and "Connections" (object and property links, made after every object).

#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Connections.h"

#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxImportEvents.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxDocumentReadSupport.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxReferenceTable.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// One end of a connection: an object, or a property of one.
struct ConnectionEnd {
    // Stays null when the id is not found, which makes Exists fail and the connection be skipped.
    FbxObject* object = nullptr;
    FbxPropertyRef property;  // invalid for an object end
    bool isProperty = false;

    // A property end needs both its object and a property found on it; an object end needs only
    // the object.
    bool Exists() const { return object && (!isProperty || property.IsValid()); }
    // Call only after Exists, since an object end dereferences the object here. Using the root
    // property lets FbxV7Connect treat both sorts of end as a property reference.
    FbxPropertyRef Target() const { return isProperty ? property : object->RootProperty(); }
};

// The limit of 31 characters is far beyond the two-letter words, so this is a full, case-sensitive
// comparison: "OOX" does not match "OO", as the third character differs from the terminator.
bool KindIs(const char* kind, const char* word) {
    return std::strncmp(kind, word, 31) == 0;
}

// A layered texture may use one texture twice, and a node one material twice.
bool TakesRepeatedLink(const FbxObject& source, const FbxObject& destination) {
    // Lets FbxV7Connect make a link that exists already, but for these two pairs only; other
    // repeated object links are dropped.
    return (source.IsA(FbxTexture::ClassId) && destination.IsA(FbxLayeredTexture::ClassId)) ||
           (source.IsA(FbxSurfaceMaterial::ClassId) && destination.IsA(FbxNode::ClassId));
}

}  // namespace

// ---------------------------------------------------------------- Documents

bool FbxFileReaderV7::ReadDocuments(FbxDocument* document) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    // A file without this section, or with one that has no block, reads as a success and leaves
    // the document as it was.
    if (!file.OpenReadField("Documents")) return true;
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return true;
    }
    bool result = true;
    // Only the sign of Count matters. The number of records read comes from counting the
    // "Document" fields, so a Count of 5 beside two records reads two.
    if (file.ReadIntField("Count", 0) <= 0) {
        state.status->SetCodeAndMessage(eFbxInvalidFile, "File is corrupted: '%s'", file.FileName().Text());
        result = false;
    }
    // A bad Count gives zero records, so control still reaches the calls at the end that leave the
    // block and close the field.
    const int32_t records = result ? file.CountFields("Document") : 0;
    for (int32_t index = 0; index < records && result; ++index) {
        if (!file.OpenReadFieldAt("Document", index)) continue;
        // The values are taken one after another, so id, name and class must be read in this
        // order.
        const int64_t id = ReadStoredInteger(file);
        const FbxCharString name(file.ReadStringValue());
        const FbxCharString className(file.ReadStringValue());
        if (file.EnterReadBlock()) {
            // -1 marks a record that names no root node.
            const int64_t rootId = file.ReadInt64Field("RootNode", -1);
            // The first record describes the document passed in, so its class name is not used.
            // Later records become new documents attached to that one.
            FbxDocument* target =
                index == 0 ? document
                           : FbxV7CreateDocumentObject(SectionContext(), className, name, document);
            if (!target) {
                result = false;
            } else {
                target->SetName(name.Text());
                target->SetCurrentName(name.Text());
                // The id is registered here so that connections read later can find the document
                // through FindObjectById.
                RegisterObjectId(id, target);
                if (rootId != -1) ReadDocumentRootNode(target, rootId);
                result = ReadObjectProperties(*target);
                if (result) {
                    // The scene info is read only once the properties succeeded, and a record
                    // without one leaves the target's info alone.
                    FbxDocumentInfo* info = ReadSceneInfo();
                    if (info) target->SetInfo(info);
                }
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    file.LeaveReadBlock();
    file.CloseReadField();
    return result;
}

// Makes a sub-document and attaches it to the parent. It returns null, which ends ReadDocuments
// with a failure, when the class is not a document class or no document object results.
FbxDocument* FbxV7CreateDocumentObject(const FbxV7SectionContext& context, const FbxCharString& className,
                                       const FbxCharString& name, FbxDocument* parent) {
    FbxObjectManager& manager = context.reader.GetManager();
    const FbxClassHandle objectClass = ResolveReadClass<FbxObject>(className, FbxCharString(), manager);
    // Tested before creation, so a class name of another sort leaves no stray object behind.
    if (!objectClass.Inherits(FbxDocument::ClassId)) return nullptr;
    FbxObject* made = CreateOrReuseReadObjectByClass(manager, name.Text(), nullptr, objectClass,
                                                     context.reader.GetTemplateMap());
    auto* sub = dynamic_cast<FbxDocument*>(made);
    if (!sub) return nullptr;
    parent->AttachMember(sub);
    return sub;
}

// Ties the file's id for the root to a root object that exists already, rather than creating one,
// so that connections naming that id reach it.
void FbxFileReaderV7::ReadDocumentRootNode(FbxDocument* document, int64_t rootId) {
    FbxObject* root = nullptr;
    if (auto* scene = dynamic_cast<FbxScene*>(document)) {
        root = scene->GetRootNode();
    } else {
        // A document that is not a scene has its root among its members, recognized by name; the
        // first match ends the search. If there is none, the id stays unregistered.
        for (int32_t i = 0; i < document->GetMemberCount() && !root; ++i) {
            FbxObject* member = document->GetMember(i);
            if (member && std::strcmp(member->GetName(), "RootNode") == 0) root = member;
        }
    }
    if (root) RegisterObjectId(rootId, root);
}

// ---------------------------------------------------------------- References

void FbxFileReaderV7::ReadReferenceDocumentPath(FbxCharString& documentName, FbxCharString& documentPath,
                                                FbxCharString& lastName) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    // Name and path are cleared but lastName is not: it changes only when a name is read, so
    // callers pass in a fresh string.
    documentName = FbxCharString();
    documentPath = FbxCharString();
    // The path comes in one of two layouts, and this flat one is preferred. Values A, B, C give
    // documentName "A", documentPath "A::B::C" and lastName "C".
    if (file.OpenReadField("DocumentPath")) {
        for (int32_t i = 0; file.RemainingValueCount() > 0; ++i) {
            lastName = file.ReadStringValue();
            if (i == 0) {
                documentName = lastName;
                documentPath = lastName;
            } else {
                documentPath += "::";
                documentPath += lastName;
            }
        }
        file.CloseReadField();
        return;
    }
    int32_t entered = 0;
    // The other layout nests one "Document" inside another. Each block stays open while the next
    // is searched for, so every round goes one level deeper.
    while (file.OpenReadField("Document")) {
        lastName = file.ReadStringValue();
        // A "Document" without a block ends the descent. It is closed at once and not counted in
        // entered, so the unwinding below does not close it again.
        if (!file.EnterReadBlock()) {
            file.CloseReadField();
            break;
        }
        if (entered == 0) {
            documentName = lastName;
            documentPath = lastName;
        } else {
            documentPath += "::";
            documentPath += lastName;
        }
        ++entered;
    }
    // Unwinds from the innermost level outwards, one leave and one close per level entered, which
    // returns the file to the caller's block.
    for (; entered > 0; --entered) {
        file.LeaveReadBlock();
        file.CloseReadField();
    }
}

// Fills the table with one entry per "Reference" record that has a block; ResolveReferences later
// works from that table.
bool FbxFileReaderV7::ReadReferences(FbxDocument*, FbxReferenceTable& table) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    if (!file.OpenReadField("References")) return true;
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return true;
    }
    const int32_t references = file.CountFields("Reference");
    for (int32_t index = 0; index < references; ++index) {
        if (!file.OpenReadFieldAt("Reference", index)) continue;
        const FbxCharString name(file.ReadStringValue());
        const bool external = std::strcmp(file.ReadStringValue(), "External") == 0;
        if (file.EnterReadBlock()) {
            // Stays -1 for an external reference and for a record without an "Object" field.
            int64_t objectId = -1;
            FbxCharString objectName;
            if (file.OpenReadField("Object")) {
                // Only a reference that is not external stores an id before the name. Reading one
                // from an external record would consume the name instead.
                if (!external) objectId = ReadStoredInteger(file);
                objectName = file.ReadStringValue();
                file.CloseReadField();
            }
            FbxCharString documentName, documentPath, lastName;
            ReadReferenceDocumentPath(documentName, documentPath, lastName);
            table.AddEntry(external, name.Text(), objectName.Text(), documentName.Text(), documentPath.Text(),
                           objectId);
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    const int32_t urls = file.CountFields("FilePathUrl");
    for (int32_t index = 0; index < urls; ++index) {
        if (!file.OpenReadFieldAt("FilePathUrl", index)) continue;
        FbxEventReferencedDocument event;
        event.filePathUrl = file.ReadStringValue();
        if (file.EnterReadBlock()) {
            event.objectType = file.ReadStringField("ObjectType", "");
            FbxCharString documentName, documentPath, lastName;
            ReadReferenceDocumentPath(documentName, documentPath, lastName);
            event.documentName = lastName;
            int32_t cut = -1;
            // Finds the last separator by restarting one character past each hit. In "A::B::C" the
            // hits are at 1 and 4, so cut ends as 4 and the parent path is "A::B".
            for (int32_t at = documentPath.IndexOfText("::"); at >= 0;
                 at = documentPath.IndexOfText("::", at + 1))
                cut = at;
            // A path of one name has no separator: cut stays -1 and parentPath is not set.
            if (cut > 0) event.parentPath = documentPath.HeadChars(cut);
            file.LeaveReadBlock();
        }
        // The event is for the document's listeners of its type, and nothing
        // registers such a list on documents yet: it goes nowhere.
        file.CloseReadField();
    }
    file.LeaveReadBlock();
    file.CloseReadField();
    return true;
}

void FbxFileReaderV7::ResolveReferences(FbxDocument* document, FbxReferenceTable& table) {
    FbxResolveReferencesInManager(*mPrivate->manager, document, table);
}

// ---------------------------------------------------------------- Connections

bool FbxFileReaderV7::ReadConnections(FbxDocument* document) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    if (!file.OpenReadField("Connections")) return true;
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return true;
    }
    const FbxV7SectionContext context = SectionContext();
    // Id 0 stands for the root node when a scene is being read. Without a scene it is looked up
    // like other ids.
    auto objectOf = [this, &state](int64_t id) -> FbxObject* {
        if (id == 0 && state.scene) return state.scene->GetRootNode();
        return FindObjectById(id);
    };
    // Paths name nested properties with "|" between the parts and must match exactly. A null
    // object gives an invalid reference, which Exists then rejects.
    auto propertyOf = [](FbxObject* object, const char* path) {
        return object ? object->RootProperty().FindByPath(path, "|", FbxNameMatch::eExact) : FbxPropertyRef();
    };
    const int32_t count = file.CountFields("C");
    for (int32_t index = 0; index < count; ++index) {
        if (!file.OpenReadFieldAt("C", index)) continue;
        if (state.progress && !state.progressSuppressed) state.progress->Advance(1.0f, "");
        const char* kind = file.ReadStringValue();
        ConnectionEnd source, destination;
        // "OD" is handled just like "OO". In both the source id comes before the destination id,
        // and the two reads must stay in that order.
        if (KindIs(kind, "OO") || KindIs(kind, "OD")) {
            source.object = objectOf(ReadStoredInteger(file));
            destination.object = objectOf(ReadStoredInteger(file));
        } else if (KindIs(kind, "OP")) {
            source.object = objectOf(ReadStoredInteger(file));
            destination.object = objectOf(ReadStoredInteger(file));
            destination.isProperty = true;
            destination.property = propertyOf(destination.object, file.ReadStringValue());
        } else if (KindIs(kind, "PO")) {
            source.object = objectOf(ReadStoredInteger(file));
            source.isProperty = true;
            source.property = propertyOf(source.object, file.ReadStringValue());
            destination.object = objectOf(ReadStoredInteger(file));
        } else if (KindIs(kind, "PP")) {
            source.object = objectOf(ReadStoredInteger(file));
            source.isProperty = true;
            source.property = propertyOf(source.object, file.ReadStringValue());
            destination.object = objectOf(ReadStoredInteger(file));
            destination.isProperty = true;
            destination.property = propertyOf(destination.object, file.ReadStringValue());
        } else if (KindIs(kind, "EP")) {
            source.object = document;
            destination.object = objectOf(ReadStoredInteger(file));
            destination.isProperty = true;
            destination.property = propertyOf(destination.object, file.ReadStringValue());
        }
        // An unknown kind leaves both ends empty and is dropped here too. The Exists tests must
        // come first, as Target needs an object.
        if (source.Exists() && destination.Exists() &&
            FbxV7Connect(context, source.object, source.isProperty, source.property, destination.Target(),
                         destination.isProperty))
            state.cycleRefused = true;
        file.CloseReadField();
    }
    file.LeaveReadBlock();
    file.CloseReadField();
    return true;
}

// The result does not tell whether a link was made: it is true only when a node-to-node link was
// refused. Links that succeed, exist already or fail for other classes all return false.
bool FbxV7Connect(const FbxV7SectionContext& context, FbxObject* sourceObject, bool sourceIsProperty,
                  const FbxPropertyRef& sourceProperty, const FbxPropertyRef& target, bool targetIsProperty) {
    if (sourceIsProperty) {
        // An existing link is not made again, so a repeated record has no effect on a property
        // source or target.
        if (!target.HasSourceProperty(sourceProperty)) target.ConnectSourceProperty(sourceProperty);
        return false;
    }
    if (targetIsProperty) {
        if (!target.HasSourceObject(sourceObject)) target.ConnectSourceObject(sourceObject, 0);
        return false;
    }
    FbxObject* destination = target.GetOwner();
    if (target.HasSourceObject(sourceObject) && !TakesRepeatedLink(*sourceObject, *destination)) return false;
    if (target.ConnectSourceObject(sourceObject, 0)) return false;
    // The scene graph refuses a node under itself or one of its descendants.
    if (!sourceObject->IsA(FbxNode::ClassId) || !destination->IsA(FbxNode::ClassId)) return false;
    // In strict reading a refused link also sets an error status. Otherwise the link is just left
    // out, and the true result lets ReadConnections set cycleRefused.
    if (context.strict)
        context.status.SetCodeAndMessage(eFbxMalformedScene, "Cycle(s) detected in the scene graph");
    return true;
}

}  // namespace vuvuvu
