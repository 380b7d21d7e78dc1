// Nodes ("Model" records): the legacy shading, culling and target-rotation fields,
// then the properties, which win wherever both say something, and the node's
// transform data brought in line with them.

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/fbx7/FbxObjectFactory.h"
#include "vuvuvu/fileio/fbx7/FbxStoredValues.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

// Model versions before this one inherit scaling the legacy way.
constexpr int32_t kFirstModernModelVersion = 232;

}  // namespace

void FbxFileReaderV7::ReadModelRecord(const FbxObjectRecord& record) {
    FbxNode* node = CreateOrReuseReadObject<FbxNode>(*mPrivate->manager, record.name.Text(),
                                                     record.referenced, mPrivate->templates);
    if (!node) return;
    ReadNode(*node, record.subtype);
    Keep(record.document, record.id, node);
    // A repeated id keeps its first object: the node is listed once, under it.
    if (FindObjectById(record.id) == node) mPrivate->readModelIds.Append(record.id);
}

bool FbxFileReaderV7::ReadNode(FbxNode& node, const FbxCharString&) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    // Without a "Version" the node is no legacy one: assuming an old version would
    // set the flag and have the inherit types repaired after the read.
    bool legacy = false;
    if (file.OpenReadField("Version")) {
        legacy = ReadStoredInt32(file) < kFirstModernModelVersion;
        file.CloseReadField();
    }
    node.SetLegacyModelVersion(legacy);
    ReadNodeShading(node);
    ReadNodeCulling(node);
    ReadNodeTargetRotations(node);
    ReadObjectProperties(node);
    node.SyncTransformDataFromProperties();
    return true;
}

bool FbxFileReaderV7::ReadNodeShading(FbxNode& node) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    if (file.OpenReadField("Hidden")) {
        file.ReadStringValue();
        file.CloseReadField();
    }
    node.SetShadingMode(FbxNode::eHardShading);
    if (file.OpenReadField("Shading")) {
        switch (file.ReadCharValue()) {
            case 'W':
                node.SetShadingMode(FbxNode::eWireFrame);
                break;
            case 'F':
                node.SetShadingMode(FbxNode::eFlatShading);
                break;
            case 'Y':
                node.SetShadingMode(FbxNode::eLightShading);
                break;
            case 'T':
                node.SetShadingMode(FbxNode::eTextureShading);
                break;
            case 'U':
                node.SetShadingMode(FbxNode::eFullShading);
                break;
            default:
                break;
        }
        file.CloseReadField();
    }
    return true;
}

bool FbxFileReaderV7::ReadNodeCulling(FbxNode& node) {
    const FbxCharString culling(mPrivate->fieldFile->ReadStringField("Culling", ""));
    int32_t mode = FbxNode::eCullingOff;
    if (culling.EqualsText("CullingOnCCW")) mode = FbxNode::eCullingOnCCW;
    if (culling.EqualsText("CullingOnCW")) mode = FbxNode::eCullingOnCW;
    node.SetCullingMode(mode);
    return true;
}

bool FbxFileReaderV7::ReadNodeTargetRotations(FbxNode& node) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    static constexpr double kZero[3] = {0.0, 0.0, 0.0};
    double rotation[3];
    file.ReadVector3Field("PostTargetRotation", rotation, kZero);
    node.SetPostTargetRotation(FbxVec4(rotation[0], rotation[1], rotation[2], 0.0));
    file.ReadVector3Field("UpTargetRotation", rotation, kZero);
    node.SetUpTargetRotation(FbxVec4(rotation[0], rotation[1], rotation[2], 0.0));
    return true;
}

}  // namespace vuvuvu
