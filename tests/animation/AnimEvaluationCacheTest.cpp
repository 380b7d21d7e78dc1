#include <gtest/gtest.h>

#include <new>

#include "tests/animation/AnimEvaluatorTestSupport.h"
#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/animation/AnimEvaluationCache.h"
#include "vuvuvu/animation/internal/AnimEvaluationCacheReads.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu::testing {
namespace {

using EvaluationCacheTest = AnimEvaluatorTest;

TEST_F(EvaluationCacheTest, NodeRecordsAreKeptPerTimeAndComputedAgainAtAnother) {
    FbxNode* node = AddNode("node");
    Animate(mBase, node->LclTranslation, {1.0, 2.0, 3.0});
    FbxAnimEvaluator* evaluator = Evaluator();
    ASSERT_NE(evaluator, nullptr);
    const AnimEvaluationCache& cache = *evaluator->GetCache();
    EXPECT_EQ(cache.GetTime().Ticks(), FbxTimeValue::kInfinite);

    AnimNodeEvalRecord& first = evaluator->GetNodeRecord(*node, Seconds(0.5));
    EXPECT_TRUE(cache.IsCurrent(first));
    ExpectVector(first.translation, 1.0, 2.0, 3.0);
    EXPECT_EQ(cache.GetTime().Ticks(), Ticks(0.5));
    const uint64_t serial = first.serial;
    EXPECT_EQ(&evaluator->GetNodeRecord(*node, Seconds(0.5)), &first);
    EXPECT_EQ(first.serial, serial);

    // Another time computes again into the same record; a time change leaves
    // every record stale at once.
    AnimNodeEvalRecord& later = evaluator->GetNodeRecord(*node, Seconds(0.75));
    EXPECT_EQ(&later, &first);
    EXPECT_NE(first.serial, serial);
    evaluator->CacheAtTime(Seconds(1.0));
    EXPECT_FALSE(cache.IsCurrent(first));

    // Transform data written directly makes the record stale, like a value set.
    ASSERT_NEAR(evaluator->GetNodeGlobalTransform(*node, Seconds(0.75)).ElementAt(3, 0), 1.0, 1e-12);
    node->TransformData().StoreRotationOffset(FbxVec4(10.0, 0.0, 0.0, 0.0));
    EXPECT_FALSE(cache.IsCurrent(first));
    EXPECT_NEAR(evaluator->GetNodeGlobalTransform(*node, Seconds(0.75)).ElementAt(3, 0), 11.0, 1e-12);
    SetVector(node->LclScaling, 2.0, 2.0, 2.0);
    EXPECT_FALSE(cache.IsCurrent(*cache.FindNodeRecord(*node, AnimNodeQuery{})));
    ExpectVector(node->EvaluateLocalScalingAt(Seconds(0.75)).value(), 2.0, 2.0, 2.0);
}

TEST_F(EvaluationCacheTest, CurveNodeAnswersArePerLayerAndForgottenWithTheirConnections) {
    FbxNode* node = AddNode("node");
    FbxAnimLayer* upper = AddLayer("upper");
    FbxAnimLayer* empty = AddLayer("empty");
    FbxAnimCurveNode* onBase = Animate(mBase, node->LclTranslation, {1.0, 1.0, 1.0});
    FbxAnimCurveNode* onUpper = Animate(upper, node->LclTranslation, {2.0, 2.0, 2.0});
    FbxAnimEvaluator* evaluator = Evaluator();

    EXPECT_EQ(evaluator->FindCurveNode(node->LclTranslation, mBase), onBase);
    EXPECT_EQ(evaluator->FindCurveNode(node->LclTranslation, upper), onUpper);
    EXPECT_EQ(evaluator->FindCurveNode(node->LclTranslation, empty), nullptr);
    EXPECT_EQ(evaluator->FindCurveNode(node->LclTranslation, nullptr), nullptr);
    // Answers are kept, "none" too (no layer asks nothing); a time change keeps them.
    EXPECT_EQ(AnimEvaluationCacheReads::CurveNodeAnswerCount(*evaluator->GetCache()), 3);
    evaluator->CacheAtTime(Seconds(3.0));
    EXPECT_EQ(AnimEvaluationCacheReads::CurveNodeAnswerCount(*evaluator->GetCache()), 3);

    // A curve node joining the property is seen at the next look-up: the
    // connection makes the evaluator forget the property's answers.
    FbxAnimCurveNode* late = Animate(empty, node->LclTranslation, {3.0, 3.0, 3.0});
    EXPECT_EQ(evaluator->FindCurveNode(node->LclTranslation, empty), late);
    EXPECT_EQ(evaluator->FindCurveNode(node->LclTranslation, mBase), onBase);

    // A curve node leaving its layer, and one destroyed, are not answered again.
    upper->DetachMember(onUpper);
    EXPECT_EQ(evaluator->FindCurveNode(node->LclTranslation, upper), nullptr);
    FbxObject::Destroy(onBase);
    EXPECT_EQ(evaluator->FindCurveNode(node->LclTranslation, mBase), nullptr);

    // Forgetting one property drops every answer at once; the others are
    // found again, the same.
    FbxAnimCurveNode* rotation = Animate(mBase, node->LclRotation, {0.0, 0.0, 0.0});
    EXPECT_EQ(evaluator->FindCurveNode(node->LclRotation, mBase), rotation);
    EXPECT_EQ(evaluator->FindCurveNode(node->LclTranslation, empty), late);
    evaluator->ForgetProperty(node->LclTranslation);
    EXPECT_EQ(AnimEvaluationCacheReads::CurveNodeAnswerCount(*evaluator->GetCache()), 0);
    EXPECT_EQ(evaluator->FindCurveNode(node->LclRotation, mBase), rotation);
    EXPECT_EQ(evaluator->FindCurveNode(node->LclTranslation, empty), late);
}

TEST_F(EvaluationCacheTest, PropertyRecordsAreMadeOnDemandAndGoStaleWithTime) {
    FbxNode* node = AddNode("node");
    Set(node->Visibility, 1.0, FbxValueType::Number);
    FbxAnimCurveNode* curveNode = mBase->AddCurveNodeForProperty(node->Visibility);
    ASSERT_NE(curveNode, nullptr);
    curveNode->AttachCurve(LinearCurve(0.0, 1.0), 0);
    FbxAnimEvaluator* evaluator = Evaluator();

    const AnimPropertyEvalRecord& record = evaluator->GetPropertyRecord(node->Visibility, Seconds(0.25));
    EXPECT_TRUE(evaluator->GetCache()->IsCurrent(record));
    EXPECT_EQ(record.componentCount, 1);
    EXPECT_NEAR(record.values[0], 0.25, 1e-6);
    EXPECT_EQ(&evaluator->GetPropertyRecord(node->Visibility, Seconds(0.5)), &record);
    EXPECT_NEAR(record.values[0], 0.5, 1e-6);
    evaluator->ForgetProperty(node->Visibility);
    EXPECT_FALSE(evaluator->GetCache()->IsCurrent(record));
    // The largest time stands for no time: the static value.
    EXPECT_EQ(evaluator->GetPropertyRecord(node->Visibility, FbxTimeValue(FbxTimeValue::kInfinite)).values[0],
              1.0);
}

TEST_F(EvaluationCacheTest, DestroyedNodesLeaveNoRecordBehind) {
    FbxNode* parent = AddNode("parent");
    FbxNode* child = AddNode("child", parent);
    FbxAnimEvaluator* evaluator = Evaluator();
    evaluator->GetNodeRecord(*child, Seconds(0.0), FbxNodePivotSets::SourceSet, false, false);
    // The child's query evaluated the root node and the parent as well.
    EXPECT_EQ(AnimEvaluationCacheReads::NodeRecordCount(*evaluator->GetCache()), 3);

    FbxObject::Destroy(child);
    EXPECT_EQ(AnimEvaluationCacheReads::NodeRecordCount(*evaluator->GetCache()), 2);
    // A node made now, perhaps at the same address, starts from a fresh record.
    FbxNode* next = AddNode("next");
    SetVector(next->LclTranslation, 4.0, 5.0, 6.0);
    ExpectVector(next->EvaluateLocalTranslationAt(Seconds(0.0)).value(), 4.0, 5.0, 6.0);

    // A node outside any scene goes through the manager's default evaluator;
    // destroying that evaluator first leaves the node nothing dangling.
    FbxNode* loose = FbxNode::Create(mManager, "loose");
    SetVector(loose->LclTranslation, 7.0, 0.0, 0.0);
    ExpectVector(loose->EvaluateLocalTranslationAt(Seconds(0.0)).value(), 7.0, 0.0, 0.0);
    FbxObject* defaultEvaluator = mManager->GetDefaultEvaluator();
    ASSERT_NE(defaultEvaluator, nullptr);
    EXPECT_STREQ(defaultEvaluator->GetName(), "VuvUvuDefaultEvaluator");
    FbxObject::Destroy(defaultEvaluator);
    EXPECT_EQ(mManager->FindDefaultEvaluator(), nullptr);
    ExpectVector(loose->EvaluateLocalTranslationAt(Seconds(0.0)).value(), 7.0, 0.0, 0.0);
    FbxObject::Destroy(loose);

    // The scene's evaluator destroyed while its nodes live: the scene lets go of it.
    FbxObject::Destroy(evaluator);
    EXPECT_EQ(mScene->GetAnimationEvaluator(), nullptr);
    FbxObject::Destroy(parent);
}

// An evaluation refused memory at any point keeps no record of a node that the node
// does not know of: destroyed afterwards, the nodes leave no record behind, also
// when their teardown is refused every allocation, and a reset reaches no freed node.
TEST_F(EvaluationCacheTest, AnEvaluationRefusedMemoryKeepsNoRecordItsNodeMisses) {
    FbxAnimEvaluator* evaluator = Evaluator();
    evaluator->GetNodeRecord(*mScene->GetRootNode(), Seconds(0.0), FbxNodePivotSets::SourceSet, false, false);
    const int32_t kept = AnimEvaluationCacheReads::NodeRecordCount(*evaluator->GetCache());
    for (int allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        ASSERT_LT(allowed, 1000) << "the evaluation never went through";
        FbxNode* parent = AddNode("parent");
        FbxNode* child = AddNode("child", parent);
        bool evaluated = false;
        {
            const FbxAllocationLimit limit(allowed);
            try {
                evaluator->GetNodeRecord(*child, Seconds(0.0), FbxNodePivotSets::SourceSet, false, false);
                evaluated = true;
            } catch (const std::bad_alloc&) {
            }
        }
        {
            const FbxAllocationLimit limit(0);
            FbxObject::Destroy(child);
            FbxObject::Destroy(parent);
        }
        EXPECT_EQ(AnimEvaluationCacheReads::NodeRecordCount(*evaluator->GetCache()), kept);
        if (evaluated || HasFailure()) break;
    }
    evaluator->ResetCache();
    EXPECT_EQ(AnimEvaluationCacheReads::NodeRecordCount(*evaluator->GetCache()), 0);
}

TEST_F(EvaluationCacheTest, ResetDropsEverythingAndChangingTheStackResets) {
    FbxNode* node = AddNode("node");
    Animate(mBase, node->LclTranslation, {1.0, 1.0, 1.0});
    FbxAnimEvaluator* evaluator = Evaluator();
    evaluator->GetNodeRecord(*node, Seconds(0.0), FbxNodePivotSets::SourceSet, false, false);
    EXPECT_GT(AnimEvaluationCacheReads::NodeRecordCount(*evaluator->GetCache()), 0);
    EXPECT_GT(AnimEvaluationCacheReads::CurveNodeAnswerCount(*evaluator->GetCache()), 0);

    // Another evaluator of the scene reads the same current stack.
    FbxAnimEvaluator* second = FbxAnimEvalClassic::CreateInContainer(mScene, "second");
    ASSERT_NE(second, nullptr);
    ExpectVector(second->GetNodeLocalTranslation(*node, Seconds(0.0)), 1.0, 1.0, 1.0);

    FbxAnimStack* other = FbxAnimStack::CreateInContainer(mScene, "other");
    mScene->SetCurrentAnimationStack(other);
    EXPECT_EQ(AnimEvaluationCacheReads::NodeRecordCount(*evaluator->GetCache()), 0);
    EXPECT_EQ(AnimEvaluationCacheReads::CurveNodeAnswerCount(*evaluator->GetCache()), 0);
    EXPECT_EQ(evaluator->GetCache()->GetTime().Ticks(), FbxTimeValue::kInfinite);
    // No layer on the new stack: the static value.
    ExpectVector(node->EvaluateLocalTranslationAt(Seconds(0.0)).value(), 0.0, 0.0, 0.0);
    for (double seconds : {0.0, 0.5}) {
        SCOPED_TRACE(seconds);
        ExpectVector(second->GetNodeLocalTranslation(*node, Seconds(seconds)), 0.0, 0.0, 0.0);
    }
}

}  // namespace
}  // namespace vuvuvu::testing
