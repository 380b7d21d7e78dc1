/*
 * Checks what the limits helper derives from a rest pose: the bone axis of a node, and the default
 * limits, pre-rotation, axis rotation and factor. The tests place nodes through their local
 * properties, and PropertyPose answers the helper's questions about the pose from those same
 * properties and from control points that a test hands it. Computing the defaults needs a parent
 * and at least one inactive kind; otherwise nothing is filled in.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "FbxSceneGraphTestSupport.h"
#include "tests/support/FbxMathExpect.h"
#include "tests/support/FbxNodeTestSupport.h"
#include "vuvuvu/scenegraph/FbxMarker.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeLimitsHelper.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace vuvuvu {
namespace {

using testing::ExpectVec;
using testing::kSource;
using testing::Read;
using testing::Write;

using FbxNodeLimitsPoseTest = SceneGraphTest;
// The rest pose straight from the nodes' local properties, with plain
// translation, Euler XYZ rotation and scaling.
class PropertyPose : public FbxNodePoseSource {
public:
    FbxVec4 LocalTranslation(const FbxNode& node) const override { return Read(node.LclTranslation); }
    FbxVec4 LocalScaling(const FbxNode& node) const override { return Read(node.LclScaling); }
    // Climbs to the root by recursion and multiplies each parent's global matrix by the local one,
    // so a node without a parent yields its local matrix alone. Nothing is cached, so a property
    // written between two calls counts at once.
    FbxAffineMatrix GlobalTransform(const FbxNode& node) const override {
        const FbxAffineMatrix local = FbxAffineMatrix::FromTRS(Read(node.LclTranslation),
                                                               Read(node.LclRotation), Read(node.LclScaling));
        const FbxNode* parent = node.GetParent();
        return parent ? GlobalTransform(*parent).Multiply(local) : local;
    }
    int32_t ControlPointCount(const FbxNode& node) const override {
        const auto found = points.find(&node);
        return found == points.end() ? 0 : static_cast<int32_t>(found->second.size());
    }
    // The lookup throws for a node without an entry and the index is not checked, so callers must
    // stay below ControlPointCount.
    FbxVec4 ControlPointAt(const FbxNode& node, int32_t index) const override {
        return points.at(&node)[index];
    }

    std::map<const FbxNode*, std::vector<FbxVec4>> points;
};

TEST_F(FbxNodeLimitsPoseTest, BoneAxisPrefersChildrenOfTheNodesOwnKind) {
    PropertyPose pose;
    FbxNode* bone = Node("bone");
    FbxSkeleton* limb = FbxSkeleton::Create(mManager, "limb");
    limb->SetSkeletonType(FbxSkeleton::eLimbNode);
    bone->SetNodeAttribute(limb);

    FbxNode* markerChild = Node("marker");
    markerChild->SetNodeAttribute(FbxMarker::Create(mManager, "m"));
    Write(markerChild->LclTranslation, 0.0, 50.0, 0.0);
    FbxNode* boneChild = Node("child bone");
    FbxSkeleton* childLimb = FbxSkeleton::Create(mManager, "child limb");
    childLimb->SetSkeletonType(FbxSkeleton::eLimb);
    boneChild->SetNodeAttribute(childLimb);
    Write(boneChild->LclTranslation, 3.0, 0.0, 0.0);
    FbxNode* tie = Node("tie");
    FbxSkeleton* tieLimb = FbxSkeleton::Create(mManager, "tie limb");
    tieLimb->SetSkeletonType(FbxSkeleton::eLimb);
    tie->SetNodeAttribute(tieLimb);
    // Ties with the child bone at length 3 but is added after it: the first of equally long
    // children wins.
    Write(tie->LclTranslation, 0.0, 0.0, 3.0);
    for (FbxNode* child : {markerChild, boneChild, tie}) ASSERT_TRUE(bone->AddChild(child));

    // The marker child is far longer, 50 against 3, but is no skeleton. Limb children count as a
    // limb node's own kind, so just those two compete.
    ExpectVec(FbxNodeLimitsHelper::BoneAxisVector(*bone, pose), 3.0, 0.0, 0.0);

    // A root skeleton has no root children: the longest child overall.
    limb->SetSkeletonType(FbxSkeleton::eRoot);
    ExpectVec(FbxNodeLimitsHelper::BoneAxisVector(*bone, pose), 0.0, 50.0, 0.0);

    // No children: the farthest control point, then nothing.
    FbxNode* leaf = Node("leaf");
    ExpectVec(FbxNodeLimitsHelper::BoneAxisVector(*leaf, pose), 0.0, 0.0, 0.0);
    // The distances from the origin are 1, 4 and 4; the second point wins because it comes before
    // the third.
    pose.points[leaf] = {{1.0, 0.0, 0.0, 1.0}, {0.0, -4.0, 0.0, 1.0}, {4.0, 0.0, 0.0, 1.0}};
    ExpectVec(FbxNodeLimitsHelper::BoneAxisVector(*leaf, pose), 0.0, -4.0, 0.0);
}

TEST_F(FbxNodeLimitsPoseTest, RotationSpaceFollowsTheBoneAxis) {
    PropertyPose pose;
    FbxNode* parent = Node("parent");
    // The parent turns about Z and the node about Y. Such turns do not commute, so a result that
    // combined them in the wrong order would not match below.
    Write(parent->LclRotation, 0.0, 0.0, 30.0);
    FbxNode* node = Node("node");
    Write(node->LclTranslation, 10.0, 0.0, 0.0);
    Write(node->LclRotation, 0.0, 20.0, 0.0);
    Write(node->LclScaling, 2.0, 2.0, 2.0);
    FbxNode* child = Node("child");
    Write(child->LclTranslation, 0.0, 5.0, 0.0);
    ASSERT_TRUE(parent->AddChild(node));
    ASSERT_TRUE(node->AddChild(child));

    FbxNodeLimitsHelper limits(node);
    limits.ComputeDefaultsFromPose(pose);
    ExpectVec(node->TranslationLimits().MinVector(), 10.0, 0.0, 0.0);
    ExpectVec(node->TranslationLimits().MaxVector(), 10.0, 0.0, 0.0);
    ExpectVec(node->ScalingLimits().MinVector(), 2.0, 2.0, 2.0);
    ExpectVec(node->ScalingLimits().MaxVector(), 2.0, 2.0, 2.0);
    // The factor is the length of the bone axis, here the child's local offset of 5; the node's
    // scaling of 2 does not stretch it.
    EXPECT_NEAR(limits.Factor(), 5.0, 1e-12);
    EXPECT_TRUE(limits.IsRotationTypeEuler());

    // The frame the pre-rotation puts under the parent has its X axis on the
    // bone axis in global space, and the axis rotation turns it into the
    // node's global rotation.
    FbxAffineMatrix parentRotation;
    parentRotation.SetEulerXYZ(FbxVec4(0.0, 0.0, 30.0, 0.0));
    FbxAffineMatrix pre;
    pre.SetEulerXYZ(node->PivotPreRotation(kSource));
    const FbxAffineMatrix frame = parentRotation.Multiply(pre);
    FbxAffineMatrix nodeRotation;
    nodeRotation.SetEulerXYZ(FbxVec4(0.0, 20.0, 0.0, 0.0));
    const FbxAffineMatrix globalRotation = parentRotation.Multiply(nodeRotation);
    // The node's turn about Y leaves (0, 5, 0) where it is, so just the parent's 30 degrees about
    // Z tilt it. The length of 5 is then taken out, because the rows of a rotation matrix are unit
    // vectors.
    FbxVec4 boneAxis = globalRotation.TransformPoint(FbxVec4(0.0, 5.0, 0.0, 0.0));
    boneAxis.Normalise3();
    ExpectVec(frame.RowAt(0), boneAxis.X(), boneAxis.Y(), boneAxis.Z());
    FbxAffineMatrix post;
    post.SetEulerXYZ(limits.AxisRotation());
    EXPECT_TRUE(frame.Multiply(post).Equals(globalRotation));
}

TEST_F(FbxNodeLimitsPoseTest, NothingWithoutParentOrWithEveryLimitActive) {
    PropertyPose pose;
    FbxNode* root = Node("root");
    Write(root->LclTranslation, 1.0, 2.0, 3.0);
    // A root has no parent to be limited against, so its translation of 1, 2, 3 is not taken over.
    FbxNodeLimitsHelper(root).ComputeDefaultsFromPose(pose);
    ExpectVec(root->TranslationLimits().MinVector(), 0.0, 0.0, 0.0);

    FbxNode* node = Node("node");
    ASSERT_TRUE(root->AddChild(node));
    Write(node->LclTranslation, 4.0, 0.0, 0.0);
    FbxNodeLimitsHelper limits(node);
    for (int32_t kind = 0; kind < 3; ++kind) limits.SetAuto(kind, false);
    limits.ComputeDefaultsFromPose(pose);
    ExpectVec(node->TranslationLimits().MinVector(), 0.0, 0.0, 0.0);
    // With all three kinds active not even the factor is computed; it keeps its initial 1.0.
    EXPECT_EQ(limits.Factor(), 1.0);

    // Only the inactive kinds are filled; a node on its parent is spheric.
    limits.SetAuto(FbxNodeLimitsHelper::eRotation, true);
    Write(node->LclTranslation, 0.0, 0.0, 0.0);
    limits.ComputeDefaultsFromPose(pose);
    ExpectVec(node->TranslationLimits().MinVector(), 0.0, 0.0, 0.0);
    EXPECT_TRUE(limits.IsRotationTypeSpheric());
    // The node has no children and no control points, so its bone axis is the zero vector and the
    // factor is that vector's length.
    EXPECT_EQ(limits.Factor(), 0.0);
}

}  // namespace
}  // namespace vuvuvu
