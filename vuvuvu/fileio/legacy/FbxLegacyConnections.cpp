// The "Connections" section of FBX 6 files and later-layout FBX 5 files: each
// "Connect" record links an object or one of its properties to another, naming the
// objects by their full file names.

#include <cstring>

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyReader.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometryWeightedMap.h"
#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {
namespace {

// The kind is exactly two characters: "OOX" is no "OO".
bool IsKind(const char* kind, const char* word) {
    return std::strcmp(kind, word) == 0;
}

// FBX 6 files link deformers, weighted maps and (on lights and cameras) textures to
// the model; the data model wants them on the model's attribute.
void RedirectToNodeAttribute(FbxObject* source, FbxObject*& destination) {
    if (!source || !destination || !destination->IsA(FbxNode::ClassId)) return;
    auto* node = static_cast<FbxNode*>(destination);
    bool redirect = source->IsA(FbxDeformer::ClassId) || source->IsA(FbxGeometryWeightedMap::ClassId);
    if (!redirect && source->IsA(FbxTexture::ClassId)) {
        const FbxNodeAttribute* attribute = node->GetNodeAttribute();
        redirect = dynamic_cast<const FbxLight*>(attribute) || dynamic_cast<const FbxCamera*>(attribute);
    }
    if (redirect)
        destination = node->GetNodeAttributeCount() > 0 ? node->GetNodeAttributeByIndex(0) : nullptr;
}

}  // namespace

bool FbxLegacyReader::ReadConnectionsSection(FbxDocument* document, bool fbx6) {
    FbxFieldFile& file = *GetFieldFile();
    if (!file.OpenReadField("Connections")) return true;
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return true;
    }
    const auto propertyOf = [fbx6](FbxObject* object, const char* name) {
        const FbxPropertyRef root = object->RootProperty();
        return fbx6 ? root.FindByPath(name, "|", FbxNameMatch::eExact)
                    : root.FindChildByName(name, FbxNameMatch::eExact);
    };
    while (file.OpenReadField("Connect")) {
        if (fbx6) AdvanceConnectionProgress();
        const FbxCharString kind(file.ReadStringValue());
        FbxObject* source = nullptr;
        FbxObject* destination = nullptr;
        FbxPropertyRef sourceProperty, destinationProperty;
        // A value a lookup does not need is not read: the later values move up.
        const auto sourcePropertyEnd = [&]() {
            FbxObject* object = FindObjectByFullName(file.ReadStringValue());
            if (!object) return;
            sourceProperty = propertyOf(object, file.ReadStringValue());
            if (sourceProperty.IsValid()) source = object;
        };
        const auto destinationPropertyEnd = [&](FbxObject* object) {
            if (!object) return;
            destinationProperty = propertyOf(object, file.ReadStringValue());
            if (destinationProperty.IsValid()) destination = object;
        };
        if (IsKind(kind.Text(), "OO") || (fbx6 && IsKind(kind.Text(), "OD"))) {
            source = FindObjectByFullName(file.ReadStringValue());
            destination = FindObjectByFullName(file.ReadStringValue());
            // FBX 5 files of the later layout link a skin to its model too; left on the
            // node it would deform nothing.
            if (fbx6 || (source && source->IsA(FbxDeformer::ClassId)))
                RedirectToNodeAttribute(source, destination);
            if (source && destination) AfterObjectLink(*source, *destination);
        } else if (IsKind(kind.Text(), "PO")) {
            sourcePropertyEnd();
            destination = FindObjectByFullName(file.ReadStringValue());
        } else if (IsKind(kind.Text(), "OP")) {
            source = FindObjectByFullName(file.ReadStringValue());
            FbxObject* object = FindObjectByFullName(file.ReadStringValue());
            if (object) {
                const FbxCharString name(file.ReadStringValue());
                if (fbx6 && (name == "Background Texture" || name == "Foreground Texture")) {
                    // The camera keeps the texture even when it has no such property.
                    destination = object;
                    RedirectToNodeAttribute(source, destination);
                    if (destination) destinationProperty = propertyOf(destination, name.Text());
                } else {
                    destinationProperty = propertyOf(object, name.Text());
                    if (destinationProperty.IsValid()) destination = object;
                }
            }
        } else if (fbx6 && IsKind(kind.Text(), "PP")) {
            sourcePropertyEnd();
            destinationPropertyEnd(FindObjectByFullName(file.ReadStringValue()));
        } else if (fbx6 && IsKind(kind.Text(), "EP")) {
            (void)file.ReadStringValue();
            source = document;
            destinationPropertyEnd(FindObjectByFullName(file.ReadStringValue()));
        }
        if (source && destination) Connect(source, sourceProperty, destination, destinationProperty);
        file.CloseReadField();
    }
    file.LeaveReadBlock();
    file.CloseReadField();
    return true;
}

void FbxLegacyReader::Connect(FbxObject* source, const FbxPropertyRef& sourceProperty, FbxObject* destination,
                              const FbxPropertyRef& destinationProperty) {
    const FbxPropertyRef target =
        destinationProperty.IsValid() ? destinationProperty : destination->RootProperty();
    if (sourceProperty.IsValid()) {
        if (!target.HasSourceProperty(sourceProperty)) target.ConnectSourceProperty(sourceProperty);
        return;
    }
    if (target.HasSourceObject(source)) return;
    if (target.ConnectSourceObject(source, 0) || destinationProperty.IsValid()) return;
    // The scene graph refuses a node under itself or one of its descendants.
    if (source->IsA(FbxNode::ClassId) && destination->IsA(FbxNode::ClassId)) mCycleRefused = true;
}

}  // namespace vuvuvu
