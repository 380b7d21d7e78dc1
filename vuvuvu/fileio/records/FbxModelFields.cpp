// Model fields shared by the FBX 7 and the legacy readers.

#include "vuvuvu/fileio/records/internal/FbxModelFields.h"

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

// Sets the shading mode from a one-letter code. "Hidden" is opened and its text read, but the
// value is not used.
void FbxReadNodeShading(FbxFieldFile& file, FbxNode& node) {
    if (file.OpenReadField("Hidden")) {
        file.ReadStringValue();
        file.CloseReadField();
    }
    // Set first, so a missing "Shading" field or a letter without a case below leaves hard
    // shading. The letters are case-sensitive: 'w' is not 'W'.
    node.SetShadingMode(FbxNode::eHardShading);
    if (!file.OpenReadField("Shading")) return;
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

void FbxReadNodeCulling(FbxFieldFile& file, FbxNode& node) {
    // An absent field reads as empty text, matches neither name and so turns culling off, as does
    // an unknown word.
    const FbxCharString culling(file.ReadStringField("Culling", ""));
    int32_t mode = FbxNode::eCullingOff;
    if (culling.EqualsText("CullingOnCCW")) mode = FbxNode::eCullingOnCCW;
    if (culling.EqualsText("CullingOnCW")) mode = FbxNode::eCullingOnCW;
    node.SetCullingMode(mode);
}

// Both rotations pass through one buffer. The zero default given to each read keeps an absent
// "UpTargetRotation" from inheriting the post-target values; the fourth component is set to 0.0.
void FbxReadNodeTargetRotations(FbxFieldFile& file, FbxNode& node) {
    static constexpr double kZero[3] = {0.0, 0.0, 0.0};
    double rotation[3];
    file.ReadVector3Field("PostTargetRotation", rotation, kZero);
    node.SetPostTargetRotation(FbxVec4(rotation[0], rotation[1], rotation[2], 0.0));
    file.ReadVector3Field("UpTargetRotation", rotation, kZero);
    node.SetUpTargetRotation(FbxVec4(rotation[0], rotation[1], rotation[2], 0.0));
}

}  // namespace vuvuvu
