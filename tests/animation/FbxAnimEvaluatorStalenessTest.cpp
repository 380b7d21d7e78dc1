#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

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

// Curves and layers are edited without a word to the nodes they drive: a result
// of the same time must still follow each edit, and stay cached without one.
TEST_F(EvaluatorStalenessTest, CurveAndLayerEditsReachResultsAtTheSameTime) {
    FbxNode* node = AddNode("n");
    FbxAnimCurveNode* base = Animate(mBase, node->LclTranslation, {1.0, 0.0, 0.0});
    ASSERT_NE(base, nullptr);
    FbxAnimLayer* upper = AddLayer("upper");
    FbxAnimCurveNode* added = Animate(upper, node->LclTranslation, {10.0, 0.0, 0.0});
    ASSERT_NE(added, nullptr);
    Set(upper->BlendModeProperty, FbxAnimLayer::eBlendAdditive, FbxValueType::Enum);
    const FbxTimeValue at = Seconds(0.5);
    const auto x = [&] { return node->EvaluateTransformAt(at).value().ExtractTranslation()[0]; };
    ASSERT_DOUBLE_EQ(x(), 11.0);

    const uint64_t serial = Evaluator()->GetNodeRecord(*node, at).serial;
    EXPECT_DOUBLE_EQ(x(), 11.0);
    EXPECT_EQ(Evaluator()->GetNodeRecord(*node, at).serial, serial) << "recomputed without a change";

    FbxAnimCurve* baseX = base->ChannelCurve(0, 0, nullptr);
    ASSERT_NE(baseX, nullptr);
    struct Edit {
        const char* name;
        std::function<void()> apply;
        double expected;
    };
    const Edit edits[] = {
        {"key values", [&] { baseX->SetKeyValue(0, 2.0f), baseX->SetKeyValue(1, 2.0f); }, 12.0},
        {"keys through the store, batched",
         [&] {
             KFCurve* store = baseX->GetKFCurve();
             store->BeginKeyEdit();
             store->SetKeyValueRaw(0, 3.0f);
             store->SetKeyValueRaw(1, 3.0f);
             store->EndKeyEdit();
         },
         13.0},
        {"no keys, a static value",
         [&] {
             baseX->RemoveAllKeys();
             baseX->GetKFCurve()->SetStaticValue(4.0f);
         },
         14.0},
        {"layer weight", [&] { Set(upper->Weight, 50.0, FbxValueType::Number); }, 9.0},
        {"layer muted", [&] { Set(upper->Mute, true, FbxValueType::Bool); }, 4.0},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply();
        EXPECT_NEAR(x(), edit.expected, 1e-6);
    }
}

// A node's static values are kept from one time to the next while no property
// value changes. Dropping a local value and editing the class template change
// what the node reads without a word to it; the next time still sees them.
TEST_F(EvaluatorStalenessTest, StaticValuesFollowChangesTheNodeIsNotToldOf) {
    FbxNode* node = AddNode("n");
    SetVector(node->LclTranslation, 5.0, 0.0, 0.0);
    const auto at = [&](double seconds) { return node->EvaluateTransformAt(Seconds(seconds)).value(); };
    ASSERT_DOUBLE_EQ(at(0.0).ExtractTranslation()[0], 5.0);
    ASSERT_DOUBLE_EQ(at(1.0).ExtractTranslation()[0], 5.0);

    ASSERT_TRUE(node->LclTranslation.SetValueSource(FbxPropertyLocalMode::eInherit));
    EXPECT_DOUBLE_EQ(at(2.0).ExtractTranslation()[0], 0.0);

    // Every node reads its scaling from the class template until it sets its own.
    const FbxPropertyRef shared(FbxNode::ClassId.TemplateTable(), node->LclScaling.GetId());
    ASSERT_TRUE(shared.IsValid());
    const auto scalingAt = [&](double seconds) {
        return node->EvaluateLocalScalingAt(Seconds(seconds)).value()[0];
    };
    ASSERT_DOUBLE_EQ(scalingAt(3.0), 1.0);
    SetVector(shared, 2.0, 2.0, 2.0);
    const double scaled = scalingAt(4.0);
    SetVector(shared, 1.0, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(scaled, 2.0);
    EXPECT_DOUBLE_EQ(scalingAt(5.0), 1.0);
}

// The same changes seen by a query at the time already evaluated, global
// transforms below the node included.
TEST_F(EvaluatorStalenessTest, ChangesTheNodeIsNotToldOfReachResultsAtTheSameTime) {
    FbxNode* node = AddNode("n");
    FbxNode* child = AddNode("child", node);
    SetVector(node->LclTranslation, 5.0, 0.0, 0.0);
    SetVector(child->LclTranslation, 1.0, 0.0, 0.0);
    ASSERT_DOUBLE_EQ(GlobalX(child), 6.0);

    ASSERT_TRUE(node->LclTranslation.SetValueSource(FbxPropertyLocalMode::eInherit));
    EXPECT_DOUBLE_EQ(GlobalX(node), 0.0);
    EXPECT_DOUBLE_EQ(GlobalX(child), 1.0);

    const FbxPropertyRef shared(FbxNode::ClassId.TemplateTable(), node->LclScaling.GetId());
    ASSERT_TRUE(shared.IsValid());
    const auto childX = [&] {
        return child->EvaluateTransformAt(FbxTimeValue(0)).value().ExtractTranslation()[0];
    };
    SetVector(shared, 2.0, 2.0, 2.0);
    // The root, the node and the child all read their scaling from the template:
    // the child's translation is scaled by the root's and the node's.
    const double scaled = childX();
    const double scaledLocal = child->EvaluateLocalScalingAt(FbxTimeValue(0)).value()[0];
    SetVector(shared, 1.0, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(scaled, 4.0);
    EXPECT_DOUBLE_EQ(scaledLocal, 2.0);
    EXPECT_DOUBLE_EQ(childX(), 1.0);
}

// The usable layers are kept from one time to the next. A layer holding nothing
// is skipped; once it holds anything, even a member that drives nothing, it is
// the first layer, and the upper layer adds to the static value instead of writing.
TEST_F(EvaluatorStalenessTest, LayersKeptAcrossTimesFollowTheirMembersAndMuting) {
    FbxNode* node = AddNode("n");
    SetVector(node->LclTranslation, 1.0, 0.0, 0.0);
    FbxAnimLayer* upper = AddLayer("upper");
    ASSERT_NE(Animate(upper, node->LclTranslation, {10.0, 0.0, 0.0}), nullptr);
    Set(upper->BlendModeProperty, FbxAnimLayer::eBlendAdditive, FbxValueType::Enum);
    double seconds = 0.0;
    const auto x = [&] {
        seconds += 0.25;
        return node->EvaluateTransformAt(Seconds(seconds)).value().ExtractTranslation()[0];
    };
    ASSERT_DOUBLE_EQ(x(), 10.0);
    ASSERT_DOUBLE_EQ(x(), 10.0);

    FbxAnimCurve* idle = LinearCurve(0.0, 0.0);
    ASSERT_TRUE(mBase->AttachSourceObject(idle));
    EXPECT_DOUBLE_EQ(x(), 11.0);
    Set(mBase->Mute, true, FbxValueType::Bool);
    EXPECT_DOUBLE_EQ(x(), 10.0);
    Set(mBase->Mute, false, FbxValueType::Bool);
    EXPECT_DOUBLE_EQ(x(), 11.0);
    ASSERT_TRUE(mBase->DetachSourceObject(idle));
    EXPECT_DOUBLE_EQ(x(), 10.0);
}

// A node that nothing animates, below nodes that nothing animates, keeps its
// record from one time to the next without an evaluation (the serial stays);
// every change that may animate it, or alter its static values, still reaches
// the next time.
TEST_F(EvaluatorStalenessTest, StaticRecordsKeptAcrossTimesFollowWhatMayAnimateThem) {
    FbxNode* top = AddNode("top");
    FbxNode* node = AddNode("node", top);
    FbxNode* mover = AddNode("mover");
    SetVector(top->LclTranslation, 1.0, 0.0, 0.0);
    SetVector(node->LclTranslation, 2.0, 0.0, 0.0);
    SetVector(mover->LclTranslation, 100.0, 0.0, 0.0);
    FbxAnimCurveNode* moving = Animate(mBase, mover->LclTranslation, {200.0, 0.0, 0.0});
    ASSERT_NE(moving, nullptr);
    double seconds = 0.0;
    const auto x = [&] {
        seconds += 0.25;
        return node->EvaluateTransformAt(Seconds(seconds)).value().ExtractTranslation()[0];
    };
    ASSERT_DOUBLE_EQ(x(), 3.0);
    const uint64_t serial = Evaluator()->GetNodeRecord(*node, Seconds(seconds)).serial;
    ASSERT_DOUBLE_EQ(x(), 3.0);
    EXPECT_EQ(Evaluator()->GetNodeRecord(*node, Seconds(seconds)).serial, serial) << "evaluated again";

    FbxAnimCurveNode* topCurves = nullptr;
    FbxAnimCurveNode* upperOfTop = nullptr;
    struct Change {
        const char* name;
        std::function<void()> apply;
        double expected;
    };
    const Change changes[] = {
        {"own value", [&] { SetVector(node->LclTranslation, 3.0, 0.0, 0.0); }, 4.0},
        {"parent's value", [&] { SetVector(top->LclTranslation, 2.0, 0.0, 0.0); }, 5.0},
        {"a curve node on the parent",
         [&] {
             topCurves = Animate(mBase, top->LclTranslation, {5.0, 0.0, 0.0});
         },
         8.0},
        {"the parent's curve edited",
         [&] {
             FbxAnimCurve* curve = topCurves ? topCurves->ChannelCurve(0, 0, nullptr) : nullptr;
             ASSERT_NE(curve, nullptr);
             curve->SetKeyValue(0, 7.0f);
             curve->SetKeyValue(1, 7.0f);
         },
         10.0},
        {"another parent, animated", [&] { ASSERT_TRUE(mover->AddChild(node)); }, 203.0},
        {"the new parent's curve node on a later layer",
         [&] {
             FbxAnimLayer* upper = AddLayer("upper");
             Set(upper->BlendModeProperty, FbxAnimLayer::eBlendAdditive, FbxValueType::Enum);
             upperOfTop = Animate(upper, mover->LclTranslation, {10.0, 0.0, 0.0});
         },
         213.0},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        EXPECT_NEAR(x(), change.expected, 1e-6);
    }
    ASSERT_NE(upperOfTop, nullptr);
}

// Asking one node at many times before the next (as a converter samples bone
// by bone) finds the ancestors at another time at every query: what it gives
// is what asking every node at one time before the next gives, to the bit,
// before and after an edit of an ancestor's curve between two such walks.
TEST_F(EvaluatorStalenessTest, NodeByNodeWalksGiveTheBitsOfTimeByTimeWalks) {
    FbxNode* top = AddNode("top");  // static
    FbxNode* nodes[4] = {};
    nodes[0] = AddNode("a", top);
    nodes[1] = AddNode("b", nodes[0]);
    nodes[2] = AddNode("c", nodes[1]);
    nodes[3] = AddNode("d", nodes[2]);  // static, below animated nodes
    FbxAnimCurve* edited = nullptr;
    for (int n = 0; n < 3; ++n) {
        FbxAnimCurveNode* rotation = mBase->AddCurveNodeForProperty(nodes[n]->LclRotation);
        ASSERT_NE(rotation, nullptr);
        for (int c = 0; c < 3; ++c) {
            FbxAnimCurve* curve = LinearCurve(10.0 * n + c, -20.0 * c + 7.0 * n);
            ASSERT_TRUE(rotation->AttachCurve(curve, c));
            if (n == 0 && c == 2) edited = curve;
        }
        Animate(mBase, nodes[n]->LclTranslation, {1.0 + n, 0.5 * n, -0.25});
        SetVector(nodes[n]->LclScaling, 1.0 + 0.1 * n, 1.0 + 0.1 * n, 1.0 + 0.1 * n);
    }
    SetVector(nodes[3]->LclTranslation, 0.5, 0.25, 0.125);
    constexpr int kTimes = 7;
    const auto walk = [&](bool nodeByNode) {
        std::vector<FbxAffineMatrix> globals(4 * kTimes);
        for (int outer = 0; outer < (nodeByNode ? 4 : kTimes); ++outer) {
            for (int inner = 0; inner < (nodeByNode ? kTimes : 4); ++inner) {
                const int n = nodeByNode ? outer : inner, t = nodeByNode ? inner : outer;
                globals[size_t(n * kTimes + t)] = nodes[n]->EvaluateTransformAt(Seconds(0.125 * t)).value();
            }
        }
        return globals;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            // What the walk kept of the times before the edit must not come back.
            walk(true);
            edited->SetKeyValue(0, 33.0f);
        }
        const std::vector<FbxAffineMatrix> byNode = walk(true);
        Evaluator()->ResetCache();
        const std::vector<FbxAffineMatrix> byTime = walk(false);
        for (size_t i = 0; i < byNode.size(); ++i) {
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(byNode[i].ElementAt(r, c), byTime[i].ElementAt(r, c)) << i << " " << r << c;
            }
        }
    }
    // After a walk by node the last node's ancestors may hold values of other
    // times; a change above them that no value edit tells still reaches it.
    walk(true);
    const FbxTimeValue last = Seconds(0.125 * (kTimes - 1));
    const double before = nodes[3]->EvaluateTransformAt(last).value().ElementAt(3, 0);
    top->TransformData().StoreRotationOffset(FbxVec4(10.0, 0.0, 0.0, 0.0));
    EXPECT_NEAR(nodes[3]->EvaluateTransformAt(last).value().ElementAt(3, 0), before + 10.0, 1e-9);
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
