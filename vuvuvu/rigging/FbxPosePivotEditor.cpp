/*
 * Recomputes a node's matrix in the bind poses of its scene when the node's points move by a
 * shift. A single static editor object does the work and serves once FbxInstallPosePivotEditor has
 * handed it over.
 */
#include "vuvuvu/rigging/internal/FbxPosePivotEditor.h"

#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/internal/FbxNodePivotConversion.h"

namespace vuvuvu {
namespace {

class PosePivotEditor final : public FbxPivotPoseEditor {
public:
    void MoveNodeEntries(FbxNode& node, const FbxVec4& shift) override {
        FbxObject* scene = node.GetScene();
        if (!scene || !scene->RuntimeClassInherits(FbxScene::ClassId)) return;
        FbxDynArray<FbxPose*> poses;
        FbxDynArray<int32_t> indices;
        FbxPose::FindBindPosesOfNode(static_cast<FbxScene*>(scene), &node, poses, indices);
        // A bind matrix holds the node's global transform: the same points now sit
        // at matrix . T(shift).
        FbxAffineMatrix move;
        move.StoreTranslation(shift);
        for (int32_t i = 0; i < poses.Count(); ++i) {
            const FbxAffineMatrix moved = poses[i]->GetMatrix(indices[i]).Multiply(move);
            // Removed first, because Add leaves an entry the pose already holds as it was. The
            // unchecked flag lets the new matrix in while another bind pose still has the old one,
            // which a checked Add would refuse with -1.
            poses[i]->RemoveAt(indices[i]);
            poses[i]->Add(&node, moved, false, true);
        }
    }
};

constinit PosePivotEditor gPoseEditor;

}  // namespace

void FbxInstallPosePivotEditor() {
    FbxPivotPoseEditor::Install(&gPoseEditor);
}

}  // namespace vuvuvu
