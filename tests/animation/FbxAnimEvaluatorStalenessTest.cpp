#include <gtest/gtest.h>

#include <cstdint>

#include "tests/animation/AnimEvaluatorTestSupport.h"

namespace vuvuvu::testing {
namespace {

using EvaluatorStalenessTest = AnimEvaluatorTest;

double GlobalX(FbxNode* node) {
    return node->EvaluateTransformAt(FbxTimeValue(0)).value().ExtractTranslation()[0];
}

TEST_F(EvaluatorStalenessTest, ChangesAboveANodeReachItsGlobalTransformAtTheSameTime) {
    // top -> middle -> bottom, each one unit along X; a side branch to move bottom to.
    FbxNode* top = AddNode("top");
    FbxNode* middle = AddNode("middle", top);
    FbxNode* bottom = AddNode("bottom", middle);
    FbxNode* side = AddNode("side");
    for (FbxNode* node : {top, middle, bottom}) SetVector(node->LclTranslation, 1.0, 0.0, 0.0);
    SetVector(side->LclTranslation, 100.0, 0.0, 0.0);
    ASSERT_DOUBLE_EQ(GlobalX(bottom), 3.0);

    SetVector(top->LclTranslation, 10.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(GlobalX(bottom), 12.0);
    // Only middle asked: bottom, below it, is still stale when top changes again.
    SetVector(top->LclTranslation, 20.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(GlobalX(middle), 21.0);
    SetVector(top->LclTranslation, 30.0, 0.0, 0.0);
    SetVector(middle->LclTranslation, 2.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(GlobalX(bottom), 33.0);
    EXPECT_DOUBLE_EQ(bottom->EvaluateLocalTransformAt(FbxTimeValue(0)).value().ExtractTranslation()[0], 1.0);

    // Under another parent the node moves with it, and so do the nodes below it.
    FbxNode* below = AddNode("below", bottom);
    ASSERT_DOUBLE_EQ(GlobalX(below), 33.0);
    ASSERT_TRUE(side->AddChild(bottom));
    EXPECT_DOUBLE_EQ(GlobalX(below), 101.0);
    EXPECT_DOUBLE_EQ(GlobalX(bottom), 101.0);
}

TEST_F(EvaluatorStalenessTest, ADuplicatedSceneHoldsOnlyItsOwnEvaluator) {
    FbxNode* node = AddNode("n");
    SetVector(node->LclTranslation, 1.0, 0.0, 0.0);
    ASSERT_DOUBLE_EQ(GlobalX(node), 1.0);

    auto* copy = FbxScene::AsScene(mScene->Duplicate(FbxObject::CloneType::eSameClass, nullptr, nullptr));
    ASSERT_NE(copy, nullptr);
    for (const FbxScene* scene : {static_cast<const FbxScene*>(mScene), static_cast<const FbxScene*>(copy)}) {
        int32_t evaluators = 0;
        for (int32_t i = 0; i < scene->GetMemberCount(); ++i) {
            FbxObject* member = scene->GetMember(i);
            if (FbxAnimEvaluator::AsEvaluator(member)) {
                ++evaluators;
                EXPECT_EQ(member, scene->GetAnimationEvaluator());
            }
        }
        EXPECT_EQ(evaluators, 1);
    }
    EXPECT_NE(copy->GetAnimationEvaluator(), mScene->GetAnimationEvaluator());
    FbxNode* copied = copy->GetRootNode()->FindChildByName("n");
    ASSERT_NE(copied, nullptr);
    EXPECT_DOUBLE_EQ(GlobalX(copied), 1.0);
    EXPECT_EQ(copied->Evaluator(), copy->GetNodeEvaluator());
}

}  // namespace
}  // namespace vuvuvu::testing
