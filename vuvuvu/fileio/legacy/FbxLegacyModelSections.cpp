// FBX 6 models: the node's own fields, then its attribute and properties.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyModelSections.h"

#include <cmath>
#include <cstring>

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyAttributeSections.h"
#include "vuvuvu/fileio/records/internal/FbxAttributeFields.h"
#include "vuvuvu/fileio/records/internal/FbxModelFields.h"
#include "vuvuvu/fileio/records/internal/FbxReferenceTable.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraStereo.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

// The FBX 6 model version a file without "Version" is taken to be.
constexpr int32_t kDefaultModelVersion = 100;

constexpr const char* kProducerCameraNames[] = {"Producer Perspective", "Producer Top",   "Producer Front",
                                                "Producer Back",        "Producer Right", "Producer Left",
                                                "Producer Bottom"};

bool IsProducerCameraName(const char* name) {
    for (const char* producer : kProducerCameraNames) {
        if (std::strcmp(name, producer) == 0) return true;
    }
    return false;
}

// The object the attribute is made from (or, for a plain name link, is); null when
// none. *linked is set when the named object itself stands for the attribute.
FbxObject* AttributeTemplate(FbxFileReaderV6& reader, const FbxCharString& refTo, const FbxCharString& name,
                             const FbxReferenceTable* references, bool& linked) {
    linked = false;
    if (name.IsEmpty()) return nullptr;
    if (refTo.IsEmpty()) {
        FbxObject* found = reader.FindObjectByFullName(name.Text());
        linked = found != nullptr;
        return found;
    }
    const FbxReferenceEntry* entry = references ? references->Find(refTo.Text()) : nullptr;
    if (!entry) return nullptr;
    return entry->external ? entry->resolved : reader.FindObjectByFullName(entry->objectName.Text());
}

// Returns whether the model's attribute properties may go to the attribute: only
// when this model created it.
bool ReadNodeAttributeLink(FbxFileReaderV6& reader, FbxDocument* document, FbxNode& node,
                           const FbxCharString& subtype, const FbxReferenceTable* references) {
    FbxFieldFile& file = *reader.GetFieldFile();
    const FbxCharString refTo(file.ReadStringField("NodeAttributeRefTo", ""));
    const FbxCharString name(file.ReadStringField("NodeAttributeName", ""));
    bool linked = false;
    FbxObject* templateObject = AttributeTemplate(reader, refTo, name, references, linked);
    if (linked) {
        // An object of another class is left alone: the node has no attribute then.
        if (templateObject->IsA(FbxNodeAttribute::ClassId))
            node.SetNodeAttribute(static_cast<FbxNodeAttribute*>(templateObject));
        return false;
    }
    const FbxCharString shortName(RemoveNameSpacePrefix(name.Text()));
    FbxNodeAttribute* attribute =
        FbxV6ReadNodeAttribute(reader, document, subtype, shortName, name, templateObject);
    if (!attribute) return false;
    node.SetNodeAttribute(attribute);
    return true;
}

// Properties the node and its attribute both declare take the node's value.
void CopyNodeValuesToAttribute(FbxNode& node, FbxNodeAttribute& attribute) {
    const FbxPropertyRef nodeRoot = node.RootProperty();
    const FbxPropertyRef attributeRoot = attribute.RootProperty();
    nodeRoot.BeginBatch();
    for (FbxPropertyRef property = attributeRoot.GetFirstDescendant(); property.IsValid();
         property = attributeRoot.GetNextDescendant(property)) {
        const FbxPropertyRef source =
            nodeRoot.FindChildOfType(property.GetNameText(), property.GetDataType(), FbxNameMatch::eExact);
        if (source.IsValid()) property.CopyValueFrom(source);
    }
    nodeRoot.EndBatch();
}

// A producer camera whose position differs from the last camera the file wrote
// takes that camera's vectors.
void MatchProducerCamera(FbxNode& node, FbxCamera& camera) {
    if (!IsProducerCameraName(node.GetName())) return;
    const FbxLegacyCameraVectors& last = FbxLastLegacyCamera();
    double position[3] = {};
    camera.Position.GetValueTyped(position, FbxValueType::Vector);
    bool differs = false;
    for (int32_t i = 0; i < 3; ++i) differs = differs || std::fabs(position[i] - last.position[i]) > 1e-6;
    if (!differs) return;
    FbxStoreVector(camera.Position, last.position[0], last.position[1], last.position[2]);
    FbxStoreVector(camera.UpVector, last.up[0], last.up[1], last.up[2]);
    FbxStoreVector(camera.InterestPosition, last.interest[0], last.interest[1], last.interest[2]);
}

}  // namespace

bool FbxV6ReadModelBody(FbxFileReaderV6& reader, FbxDocument* document, FbxNode& node,
                        const FbxCharString& subtype, const FbxReferenceTable* references) {
    FbxFieldFile& file = *reader.GetFieldFile();
    // Unlike FBX 7, a model without "Version" is an old one.
    node.SetLegacyModelVersion(ReadStoredIntField(file, "Version", kDefaultModelVersion) <
                               kFbxFirstModernModelVersion);
    // FBX 6 "Hidden" never hid anything.
    FbxReadNodeShading(file, node);
    FbxReadNodeCulling(file, node);
    FbxReadNodeTargetRotations(file, node);
    const bool attributeEntries = ReadNodeAttributeLink(reader, document, node, subtype, references);
    reader.ReadObjectProperties(node,
                                attributeEntries ? FbxAttributeEntries::eAccept : FbxAttributeEntries::eSkip);
    node.SyncTransformDataFromProperties();

    FbxNodeAttribute* attribute = node.GetNodeAttribute();
    if (!attribute) return true;
    CopyNodeValuesToAttribute(node, *attribute);
    if (file.IsBinary() && attribute->IsA(FbxCameraStereo::ClassId))
        FbxExtractStereoPrecomp(file, static_cast<FbxCameraStereo&>(*attribute),
                                reader.ReadOption(FbxFileReaderV6::eExtractEmbeddedData),
                                reader.GetIOSettings());
    if (attribute->IsA(FbxCamera::ClassId)) MatchProducerCamera(node, static_cast<FbxCamera&>(*attribute));
    return true;
}

}  // namespace vuvuvu
