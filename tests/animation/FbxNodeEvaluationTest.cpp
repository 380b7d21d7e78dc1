// A node's evaluation queries as a user makes them: what each kind of query
// answers at one time, what a change makes stale, and what a node without any
// evaluator answers.

#include <gtest/gtest.h>

#include <functional>

#include "tests/animation/AnimEvaluatorTestSupport.h"
#include "tests/support/FbxNodeTestSupport.h"
#include "vuvuvu/base/FbxErrorState.h"

namespace vuvuvu::testing {
namespace {

using NodeEvaluationTest = AnimEvaluatorTest;

FbxVec4 GlobalTranslation(FbxNode* node, FbxNodePivotSets::Set set = kSource, bool applyTarget = false) {
    return node->EvaluateTransformAt(FbxTimeValue(0), set, applyTarget).value().ExtractTranslation();
}

TEST_F(NodeEvaluationTest, EachPivotSetAndTargetFlagHasItsOwnAnswerAtOneTime) {
    FbxNode* node = AddNode("node");
    FbxNode* target = AddNode("target");
    SetVector(node->LclTranslation, 1.0, 0.0, 0.0);
    SetVector(target->LclTranslation, 1.0, 5.0, 0.0);
    node->SetPivotRotationOffset(kSource, FbxVec4(10.0, 0.0, 0.0, 0.0));
    node->SetPivotRotationOffset(kDestination, FbxVec4(0.0, 20.0, 0.0, 0.0));
    ASSERT_TRUE(node->SetLookAtTarget(target));
    target->SetPivotRotationOffset(kSource, FbxVec4(0.0, 0.0, 0.0, 0.0));

    // Asked in either order, without forcing, each kind answers its own values.
    for (const bool destinationFirst : {true, false}) {
        Evaluator()->Reset();
        const FbxVec4 first = GlobalTranslation(node, destinationFirst ? kDestination : kSource);
        const FbxVec4 second = GlobalTranslation(node, destinationFirst ? kSource : kDestination);
        const FbxVec4& source = destinationFirst ? second : first;
        const FbxVec4& destination = destinationFirst ? first : second;
        ExpectVector(source, 11.0, 0.0, 0.0);
        ExpectVector(destination, 1.0, 20.0, 0.0);
    }
    // Aiming turns the node but leaves its place; the unaimed answer stays.
    const FbxAffineMatrix aimed = node->EvaluateTransformAt(FbxTimeValue(0), kSource, true).value();
    const FbxAffineMatrix plain = node->EvaluateTransformAt(FbxTimeValue(0), kSource, false).value();
    EXPECT_FALSE(aimed.IsNearIdentity(1e-6));
    EXPECT_TRUE(plain.ExtractRotation().Length3() < 1e-12);
    ExpectVector(aimed.ExtractTranslation(), 11.0, 0.0, 0.0);
    // The node's own transform data never holds the destination set after a query.
    ExpectVector(node->PivotSets().TransformData().RotationOffset(), 10.0, 0.0, 0.0);
}

TEST_F(NodeEvaluationTest, EveryChangeOfAPivotOrOfTheTransformDataReachesTheNextQuery) {
    struct Case {
        const char* name;
        std::function<void(FbxNode&)> change;
        double x, y, z;  // the child's global translation afterwards
    };
    const Case cases[] = {
        {"rotation offset",
         [](FbxNode& n) { n.SetPivotRotationOffset(kSource, FbxVec4(2.0, 0.0, 0.0, 0.0)); }, 3.0, 1.0, 0.0},
        {"pre-rotation", [](FbxNode& n) { n.SetPivotPreRotation(kSource, FbxVec4(0.0, 0.0, 90.0, 0.0)); },
         0.0, 0.0, 0.0},
        {"rotation order", [](FbxNode& n) { n.SetPivotRotationOrder(kSource, FbxRotationOrder::EulerZYX); },
         1.0, 1.0, 0.0},
        {"scaling pivot", [](FbxNode& n) { n.SetPivotScalingPivot(kSource, FbxVec4(1.0, 0.0, 0.0, 0.0)); },
         1.0, 1.0, 0.0},
        {"transform data",
         [](FbxNode& n) { n.TransformData().StoreRotationOffset(FbxVec4(0.0, 4.0, 0.0, 0.0)); }, 1.0, 5.0,
         0.0},
        {"pivots cleared", [](FbxNode& n) { n.ClearPivotSets(); }, 1.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxNode* parent = AddNode("parent");
        FbxNode* child = AddNode("child", parent);
        SetVector(parent->LclTranslation, 1.0, 0.0, 0.0);
        SetVector(child->LclTranslation, 0.0, 1.0, 0.0);
        // Pre-rotation and order take part while the rotation limits are active.
        parent->ActivateRotationSettings(true);
        ExpectVector(GlobalTranslation(child), 1.0, 1.0, 0.0);
        c.change(*parent);
        // Same time, no force: the child below the changed node is computed again.
        ExpectVector(GlobalTranslation(child), c.x, c.y, c.z);
    }
}

// A static rotation's matrix is kept from one time to the next: it must follow
// new angles and the rotation space coming into play or leaving it.
TEST_F(NodeEvaluationTest, AStaticRotationKeptAcrossTimesFollowsItsAnglesAndRotationSpace) {
    FbxNode* parent = AddNode("parent");
    FbxNode* child = AddNode("child", parent);
    SetVector(parent->LclRotation, 0.0, 0.0, 90.0);
    SetVector(child->LclTranslation, 1.0, 0.0, 0.0);
    parent->SetPivotPreRotation(kSource, FbxVec4(0.0, 0.0, -90.0, 0.0));
    struct Step {
        const char* name;
        std::function<void()> change;
        double x, y;  // the child's global translation afterwards
    };
    const Step steps[] = {
        {"nothing changed", [] {}, 0.0, 1.0},
        {"the rotation space in play", [&] { parent->ActivateRotationSettings(true); }, 1.0, 0.0},
        {"and out again", [&] { parent->ActivateRotationSettings(false); }, 0.0, 1.0},
        {"other angles", [&] { SetVector(parent->LclRotation, 0.0, 0.0, 180.0); }, -1.0, 0.0},
    };
    double seconds = 0.0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        for (int repeat = 0; repeat < 2; ++repeat) {
            seconds += 1.0;
            const FbxVec4 at = child->EvaluateTransformAt(Seconds(seconds)).value().ExtractTranslation();
            EXPECT_NEAR(at[0], step.x, 1e-12);
            EXPECT_NEAR(at[1], step.y, 1e-12);
        }
    }
}

TEST_F(NodeEvaluationTest, RotationSpaceForLimitsAloneFillsTheSourceSet) {
    FbxNode* node = AddNode("node");
    Set(node->RotationSpaceForLimitOnly, true, FbxValueType::Bool);
    node->SyncTransformDataFromProperties();
    EXPECT_TRUE(node->PivotRotationSpaceForLimitOnly(kSource));
    EXPECT_TRUE(node->PivotSets().TransformData().RotationSpaceForLimitOnly());
    EXPECT_FALSE(node->PivotSets().IsUnchanged(kSource));

    // A node with no non-default value at all still leaves its set alone.
    FbxNode* plain = AddNode("plain");
    plain->SyncTransformDataFromProperties();
    EXPECT_TRUE(plain->PivotSets().IsUnchanged(kSource));
}

TEST_F(NodeEvaluationTest, WithoutAnyEvaluatorEveryQueryReportsIt) {
    FbxNode* node = AddNode("node");
    SetVector(node->LclTranslation, 1.0, 2.0, 3.0);
    ASSERT_TRUE(node->EvaluateTransformAt(FbxTimeValue(0)).has_value());
    // The scene's evaluator destroyed: a node of the scene is answered by none.
    FbxObject::Destroy(mScene->GetAnimationEvaluator());
    ASSERT_EQ(node->Evaluator(), nullptr);

    const FbxTimeValue time(0);
    const std::function<bool(FbxErrorState&)> queries[] = {
        [&](FbxErrorState& s) {
            return node->EvaluateTransformAt(time, kSource, false, false, &s).has_value();
        },
        [&](FbxErrorState& s) {
            return node->EvaluateLocalTransformAt(time, kSource, false, false, &s).has_value();
        },
        [&](FbxErrorState& s) {
            return node->EvaluateLocalTranslationAt(time, kSource, false, false, &s).has_value();
        },
        [&](FbxErrorState& s) {
            return node->EvaluateLocalRotationAt(time, kSource, false, false, &s).has_value();
        },
        [&](FbxErrorState& s) {
            return node->EvaluateLocalScalingAt(time, kSource, false, false, &s).has_value();
        },
    };
    for (const auto& query : queries) {
        FbxErrorState status;
        EXPECT_FALSE(query(status));
        EXPECT_EQ(status.Code(), eFbxUnknownError);
        EXPECT_STREQ(status.MessageText(), "No evaluator for the node");
    }
    EXPECT_FALSE(node->EvaluateTransformAt(time).has_value());
}

TEST_F(NodeEvaluationTest, ANodeMovedToAnotherSceneIsAnsweredByThatScenesEvaluator) {
    FbxNode* node = AddNode("node");
    SetVector(node->LclTranslation, 1.0, 0.0, 0.0);
    ExpectVector(GlobalTranslation(node), 1.0, 0.0, 0.0);
    FbxScene* other = FbxScene::Create(mManager, "other");
    mScene->DetachMember(node);
    other->AttachMember(node);
    EXPECT_EQ(node->Evaluator(), other->GetNodeEvaluator());
    ExpectVector(GlobalTranslation(node), 1.0, 0.0, 0.0);
    other->DetachMember(node);
    EXPECT_EQ(node->Evaluator(), FbxNodeEvaluator::Of(mManager->GetDefaultEvaluator()));
}

TEST_F(NodeEvaluationTest, AnimationAddedOrRemovedAtOneTimeReachesTheNextQuery) {
    FbxNode* node = AddNode("node");
    FbxNode* child = AddNode("child", node);
    const FbxTimeValue time = Seconds(0.5);
    ExpectVector(GlobalTranslation(child), 0.0, 0.0, 0.0);
    // A curve node on the node's translation moves it and the child below.
    Animate(mBase, node->LclTranslation, {1.0, 0.0, 0.0});
    ExpectVector(child->EvaluateTransformAt(time).value().ExtractTranslation(), 1.0, 0.0, 0.0);
    // A second layer adds to it; destroyed again, it leaves nothing behind.
    FbxAnimLayer* upper = AddLayer("upper");
    FbxAnimCurveNode* added = Animate(upper, node->LclTranslation, {0.0, 2.0, 0.0});
    ExpectVector(child->EvaluateTransformAt(time).value().ExtractTranslation(), 1.0, 2.0, 0.0);
    FbxObject::Destroy(added);
    FbxObject::Destroy(upper);
    ExpectVector(child->EvaluateTransformAt(time).value().ExtractTranslation(), 1.0, 0.0, 0.0);
}

}  // namespace
}  // namespace vuvuvu::testing
