#include "vuvuvu/geometry/FbxNodeEvaluatedPose.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "FbxGeometryTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimEvalClassic.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/geometry/FbxGeometryBase.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

class NodeEvaluatedPoseTest : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        mScene = FbxScene::Create(mManager, "scene");
        // Naming the class also links it in, so the scene has its evaluator.
        ASSERT_NE(mScene->GetAnimationEvaluator(), nullptr);
        ASSERT_EQ(mScene->GetAnimationEvaluator()->GetClassHandle(), FbxAnimEvalClassic::ClassId);
        mLayer = FbxAnimLayer::CreateInContainer(FbxAnimStack::CreateInContainer(mScene, "stack"), "base");
    }

    FbxNode* AddNode(const char* name, FbxNode* parent, double x, double y, double z) {
        FbxNode* node = FbxNode::CreateInContainer(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        const double values[3] = {x, y, z};
        EXPECT_TRUE(node->LclTranslation.SetValueTyped(values, FbxValueType::Vector, false));
        return node;
    }

    // Channel c of the property moves from its static value to the end value
    // over the first second and holds it after.
    void Animate(const FbxPropertyRef& property, int32_t channel, float start, float end) {
        FbxAnimCurveNode* curveNode = dynamic_cast<FbxAnimCurveNode*>(property.FindCurveNode(mLayer, true));
        ASSERT_NE(curveNode, nullptr);
        FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "");
        curve->SetKey(0, FbxTimeValue(0), start, eKFInterpolationLinear);
        curve->SetKey(1, FbxTimeValue(FbxTimeValue::kTicksPerSecond), end, eKFInterpolationLinear);
        ASSERT_TRUE(curveNode->AttachCurve(curve, channel));
    }

    FbxScene* mScene = nullptr;
    FbxAnimLayer* mLayer = nullptr;
};

TEST_F(NodeEvaluatedPoseTest, NodesAreReadThroughTheirEvaluatorAtTheLargestTimeOrTheOneGiven) {
    FbxNode* parent = AddNode("parent", nullptr, 10.0, 0.0, 0.0);
    FbxNode* child = AddNode("child", parent, 1.0, 0.0, 0.0);
    const double scaling[3] = {2.0, 1.0, 1.0};
    ASSERT_TRUE(parent->LclScaling.SetValueTyped(scaling, FbxValueType::Vector, false));
    Animate(child->LclTranslation, 1, 0.0f, 5.0f);
    Animate(parent->LclScaling, 0, 1.0f, 3.0f);

    // The largest time is no time: the static pose, whatever the curves say.
    // At a time within the animation the curves apply.
    struct Case {
        const char* what;
        FbxNodeEvaluatedPose pose;
        double childY, parentScaleX, childGlobalX;
    };
    const Case cases[] = {
        {"largest time", FbxNodeEvaluatedPose(), 0.0, 2.0, 12.0},
        {"two seconds", FbxNodeEvaluatedPose(FbxTimeValue(2 * FbxTimeValue::kTicksPerSecond)), 5.0, 3.0,
         13.0},
    };
    for (const Case& c : cases) {
        const FbxVec4 local = c.pose.LocalTranslation(*child);
        EXPECT_DOUBLE_EQ(local[0], 1.0) << c.what;
        EXPECT_DOUBLE_EQ(local[1], c.childY) << c.what;
        EXPECT_DOUBLE_EQ(c.pose.LocalScaling(*parent)[0], c.parentScaleX) << c.what;
        // The child sits at the parent's place plus its own offset scaled by the parent.
        const FbxVec4 global = c.pose.GlobalTransform(*child).ExtractTranslation();
        EXPECT_DOUBLE_EQ(global[0], c.childGlobalX) << c.what;
        EXPECT_DOUBLE_EQ(global[1], c.childY) << c.what;
        EXPECT_EQ(c.pose.ControlPointCount(*child), 0) << c.what;
    }

    // The limit defaults follow the evaluated pose: the bone points at the child.
    const FbxNodeEvaluatedPose pose;
    FbxNodeLimitsHelper limits(child);
    const FbxVec4 axis = FbxNodeLimitsHelper::BoneAxisVector(*parent, pose);
    EXPECT_DOUBLE_EQ(axis[0], 1.0);
    limits.ComputeDefaultsFromPose(pose);
    EXPECT_DOUBLE_EQ(limits.MinVector(FbxNodeLimitsHelper::eTranslation)[0], 1.0);
    EXPECT_DOUBLE_EQ(limits.MaxVector(FbxNodeLimitsHelper::eScaling)[0], 1.0);
}

TEST_F(NodeEvaluatedPoseTest, AChildlessNodesBoneAxisIsItsFarthestControlPoint) {
    FbxNode* node = AddNode("node", nullptr, 0.0, 0.0, 0.0);
    FbxGeometryBase* geometry = FbxGeometryBase::Create(mManager, "geometry");
    node->SetNodeAttribute(geometry);
    geometry->PutControlPoint(FbxVec4(1.0, 0.0, 0.0, 1.0), 0);
    geometry->PutControlPoint(FbxVec4(0.0, -3.0, 0.0, 1.0), 1);
    geometry->PutControlPoint(FbxVec4(0.0, 0.0, 2.0, 1.0), 2);

    const FbxNodeEvaluatedPose pose;
    EXPECT_EQ(pose.ControlPointCount(*node), 3);
    EXPECT_DOUBLE_EQ(pose.ControlPointAt(*node, 1)[1], -3.0);
    const FbxVec4 axis = FbxNodeLimitsHelper::BoneAxisVector(*node, pose);
    EXPECT_DOUBLE_EQ(axis[1], -3.0);
    EXPECT_DOUBLE_EQ(axis[3], 0.0);
}

}  // namespace
}  // namespace vuvuvu
