// A node's evaluation queries as a user makes them: what each kind of query
// answers at one time, what a change makes stale, and what a node without any
// evaluator answers; the plain composition against the general steps, bit for bit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "tests/animation/AnimEvaluatorTestSupport.h"
#include "tests/support/FbxNodeTestSupport.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu::testing {
namespace {

using NodeEvaluationTest = AnimEvaluatorTest;

// Asks at time zero and leaves the force argument at its default, so a result already stored for
// that time may answer. The tests rely on this: a changed answer from here shows that the change
// itself made the stored result stale.
FbxVec4 GlobalTranslation(FbxNode* node, FbxNodePivotSets::Set set = kSource, bool applyTarget = false) {
    return node->EvaluateTransformAt(FbxTimeValue(0), set, applyTarget).value().ExtractTranslation();
}

TEST_F(NodeEvaluationTest, EachPivotSetAndTargetFlagHasItsOwnAnswerAtOneTime) {
    // The same translation of (1, 0, 0) feeds both sets, and the offsets lie on different axes so
    // that a mix-up shows: the source gives 1 + 10 = 11 on x, the destination leaves x at 1 and
    // gives 20 on y.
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
        // Both passes ask at time zero, so without the reset the second order would be answered
        // from what the first pass stored and would test nothing.
        Evaluator()->Reset();
        const FbxVec4 first = GlobalTranslation(node, destinationFirst ? kDestination : kSource);
        const FbxVec4 second = GlobalTranslation(node, destinationFirst ? kSource : kDestination);
        // Puts the two answers back under the names of their sets, whichever was asked first, so
        // one pair of expectations serves both orders.
        const FbxVec4& source = destinationFirst ? second : first;
        const FbxVec4& destination = destinationFirst ? first : second;
        ExpectVector(source, 11.0, 0.0, 0.0);
        ExpectVector(destination, 1.0, 20.0, 0.0);
    }
    // Aiming turns the node but leaves its place; the unaimed answer stays.
    const FbxAffineMatrix aimed = node->EvaluateTransformAt(FbxTimeValue(0), kSource, true).value();
    // Asked right after the aimed query, with the same time and set. The target flag has to be
    // part of what tells stored results apart, or the aimed rotation would come back here.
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
    // The child starts at (1, 1, 0). An offset of 2 on x gives 3; a pre-rotation of 90 about Z
    // takes the child's (0, 1, 0) to (-1, 0, 0), and the parent's 1 on x brings it to the origin.
    // The order and the scaling pivot leave (1, 1, 0), since the parent has no rotation and unit
    // scaling for them to act on; there the check is that the change disturbs nothing.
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
        // A new pair for each case keeps the changes from adding up: the offset of the first case
        // would otherwise shift every expectation after it.
        FbxNode* parent = AddNode("parent");
        FbxNode* child = AddNode("child", parent);
        SetVector(parent->LclTranslation, 1.0, 0.0, 0.0);
        SetVector(child->LclTranslation, 0.0, 1.0, 0.0);
        // Pre-rotation and order take part while the rotation limits are active.
        parent->ActivateRotationSettings(true);
        // Besides checking the start, this query stores results for the parent and the child.
        // Without it the query after the change would have nothing stale to return and would pass
        // whatever the change did.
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
    // Opposite to the parent's own 90 degrees, so the two cancel once the rotation space takes
    // part: the child's (1, 0, 0) stays put instead of turning to (0, 1, 0). Until the second step
    // switches it on, this value must have no effect.
    parent->SetPivotPreRotation(kSource, FbxVec4(0.0, 0.0, -90.0, 0.0));
    struct Step {
        const char* name;
        std::function<void()> change;
        double x, y;  // the child's global translation afterwards
    };
    // The steps build on one another and must run in this order. The last expects 180 degrees
    // alone, which puts the child at (-1, 0); had the third step not taken the pre-rotation out
    // again, 180 - 90 = 90 would put it at (0, 1).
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
        // The first round evaluates just after the change, the second with nothing changed since,
        // so a matrix that was rebuilt and one that was kept are both checked.
        for (int repeat = 0; repeat < 2; ++repeat) {
            // Time moves on before each query, from 1 to 8 seconds, so no answer can come from a
            // result stored for the same time. What may survive from one query to the next is the
            // rotation matrix alone.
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
    // The flag is the one value set here, so it must count by itself as a difference from the
    // defaults. Were it overlooked, the sync would treat the set as untouched and the limits would
    // lose their setting.
    EXPECT_FALSE(node->PivotSets().IsUnchanged(kSource));

    // A node with no non-default value at all still leaves its set alone.
    FbxNode* plain = AddNode("plain");
    plain->SyncTransformDataFromProperties();
    EXPECT_TRUE(plain->PivotSets().IsUnchanged(kSource));
}

TEST_F(NodeEvaluationTest, WithoutAnyEvaluatorEveryQueryReportsIt) {
    FbxNode* node = AddNode("node");
    SetVector(node->LclTranslation, 1.0, 2.0, 3.0);
    // Shows that the node can be evaluated while the scene has its evaluator, so the failures
    // below come from the evaluator's absence and not from the node.
    ASSERT_TRUE(node->EvaluateTransformAt(FbxTimeValue(0)).has_value());
    // The scene's evaluator destroyed: a node of the scene is answered by none.
    FbxObject::Destroy(mScene->GetAnimationEvaluator());
    ASSERT_EQ(node->Evaluator(), nullptr);

    const FbxTimeValue time(0);
    // The queries return different types, a matrix or a vector, so each is wrapped to report just
    // whether it has a value. That lets one loop check the same code and message for them all.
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
        // A new status for each query: a code left by the one before would let a query that
        // reports nothing pass.
        FbxErrorState status;
        EXPECT_FALSE(query(status));
        EXPECT_EQ(status.Code(), eFbxUnknownError);
        EXPECT_STREQ(status.MessageText(), "No evaluator for the node");
    }
    // The status argument may be left out; the failure then shows in the empty result alone.
    EXPECT_FALSE(node->EvaluateTransformAt(time).has_value());
}

TEST_F(NodeEvaluationTest, ANodeMovedToAnotherSceneIsAnsweredByThatScenesEvaluator) {
    FbxNode* node = AddNode("node");
    SetVector(node->LclTranslation, 1.0, 0.0, 0.0);
    ExpectVector(GlobalTranslation(node), 1.0, 0.0, 0.0);
    FbxScene* other = FbxScene::Create(mManager, "other");
    mScene->DetachMember(node);
    other->AttachMember(node);
    // The evaluator is found through the scene the node belongs to now, not the one it was made in
    // or first evaluated by.
    EXPECT_EQ(node->Evaluator(), other->GetNodeEvaluator());
    ExpectVector(GlobalTranslation(node), 1.0, 0.0, 0.0);
    other->DetachMember(node);
    // Outside any scene the node falls back to the manager's default evaluator. That differs from
    // a node still in a scene whose evaluator was destroyed, which gets none, as
    // WithoutAnyEvaluatorEveryQueryReportsIt expects.
    EXPECT_EQ(node->Evaluator(), FbxNodeEvaluator::Of(mManager->GetDefaultEvaluator()));
}

TEST_F(NodeEvaluationTest, AnimationAddedOrRemovedAtOneTimeReachesTheNextQuery) {
    FbxNode* node = AddNode("node");
    FbxNode* child = AddNode("child", node);
    // The three queries that follow the animation changes share this time, so from the second
    // layer on, time cannot be what refreshes the answer: the added or destroyed curve node has to
    // do it.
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

// Compares the stored bytes instead of using ==, which makes it stricter in one way and looser in
// another: 0.0 and -0.0 count as different, while a NaN equals a NaN with the same bits. A
// tolerance would hide the small rounding differences that a changed order of operations brings.
bool SameBits(const FbxAffineMatrix& a, const FbxAffineMatrix& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const double x = a.ElementAt(r, c), y = b.ElementAt(r, c);
            if (std::memcmp(&x, &y, sizeof x) != 0) return false;
        }
    }
    return true;
}

// A node of each kind the composition knows, by index: plain, plain and
// animated, each offset and pivot, limits, a rotation order with pre- and
// post-rotation, each inherit type with uneven scaling, limits in their own
// rotation space.
void MakeKind(FbxNode* node, int kind, std::mt19937& random,
              const std::function<FbxAnimCurve*(double, double)>& curve, FbxAnimLayer* layer) {
    // Scaling is drawn from 0.3 to 2.5, never zero or negative, so no node collapses or mirrors
    // the ones below it.
    std::uniform_real_distribution<double> offset(-3.0, 3.0), angle(-170.0, 170.0), scale(0.3, 2.5);
    // Which draw lands in which component is up to the compiler, because C++ leaves the order of
    // evaluating arguments open. No expectation may therefore rest on particular values; the test
    // compares two answers for the same node.
    const auto vector = [&](std::uniform_real_distribution<double>& d) {
        return FbxVec4(d(random), d(random), d(random), 0.0);
    };
    const auto set = [](const FbxPropertyRef& property, const FbxVec4& v) {
        const double values[3] = {v[0], v[1], v[2]};
        property.SetValueTyped(values, FbxValueType::Vector, false);
    };
    set(node->LclTranslation, vector(offset));
    set(node->LclRotation, vector(angle));
    set(node->LclScaling, vector(scale));
    // SetValueTyped takes the value by address, so the flag needs a variable of its own.
    const bool on = true;
    switch (kind) {
        case 1: {
            const FbxPropertyRef transforms[] = {node->LclTranslation, node->LclRotation, node->LclScaling};
            for (const FbxPropertyRef& property : transforms) {
                FbxAnimCurveNode* curveNode = layer->AddCurveNodeForProperty(property);
                // Scaling keys come from the scaling range; drawn from the angles, they could be
                // negative or as large as 170. Translation and rotation share the angle range,
                // where large values do no harm.
                const bool scaling = property.IsSameAs(node->LclScaling);
                for (int c = 0; c < 3; ++c) {
                    curveNode->AttachCurve(
                        scaling ? curve(scale(random), scale(random)) : curve(angle(random), angle(random)),
                        c);
                }
            }
            break;
        }
        case 2:
            node->SetPivotRotationOffset(kSource, vector(offset));
            node->SetPivotRotationPivot(kSource, vector(offset));
            break;
        case 3:
            node->SetPivotScalingOffset(kSource, vector(offset));
            node->SetPivotScalingPivot(kSource, vector(offset));
            break;
        case 4:
            node->TranslationActive.SetValueTyped(&on, FbxValueType::Bool, false);
            node->ScalingActive.SetValueTyped(&on, FbxValueType::Bool, false);
            // The minimum binds x and z but not y, so the 0.0 given for y below has no effect.
            // With translations drawn from -3 to 3, some nodes are clamped and others not: an x of
            // -2 becomes -0.5, an x of 1 stays.
            node->TranslationLimits().SetMinActive(true, false, true);
            node->TranslationLimits().SetMin(FbxVec4(-0.5, 0.0, 0.5, 0.0));
            node->ScalingLimits().SetMaxActive(true, true, false);
            node->ScalingLimits().SetMax(FbxVec4(1.1, 0.9, 0.0, 0.0));
            break;
        case 5:
            // Gives an order from 1 to 5. Order 0 is left out on purpose of the range, since a
            // node of any other kind here sets no order at all.
            node->SetPivotRotationOrder(kSource, 1 + static_cast<int32_t>(random() % 5));
            node->SetPivotPreRotation(kSource, vector(angle));
            node->SetPivotPostRotation(kSource, vector(angle));
            node->RotationActive.SetValueTyped(&on, FbxValueType::Bool, false);
            node->RotationLimits().Activate(true);
            node->RotationLimits().SetMaxActive(false, true, false);
            node->RotationLimits().SetMax(FbxVec4(0.0, 30.0, 0.0, 0.0));
            break;
        case 6:
        case 7: {
            // The two inherit types differ in how the parent's scaling reaches the node. The three
            // scaling components are drawn separately and so come out uneven, which is where the
            // difference shows most.
            const int32_t inheritType =
                kind == 6 ? FbxNodeTransformData::InheritRSrs : FbxNodeTransformData::InheritRrs;
            node->InheritType.SetValueTyped(&inheritType, FbxValueType::Enum, false);
            break;
        }
        case 8:
            node->SetPivotPreRotation(kSource, vector(angle));
            node->SetPivotRotationSpaceForLimitOnly(kSource, true);
            node->RotationActive.SetValueTyped(&on, FbxValueType::Bool, false);
            node->RotationLimits().Activate(true);
            node->RotationLimits().SetMinActive(true, false, false);
            node->RotationLimits().SetMin(FbxVec4(10.0, 0.0, 0.0, 0.0));
            break;
        // Kind 0 ends here: a node with nothing but its static translation, rotation and scaling.
        default:
            break;
    }
}

using NodeCompositionTest = AnimEvaluatorTest;

// A node that composes plainly takes a shorter way to its global matrix than
// the general steps; it must give the same bits. Asking with targets applied,
// for nodes without targets, always takes the general steps.
TEST_F(NodeCompositionTest, ThePlainWayGivesTheGeneralStepsBitsUnderEveryKindOfParent) {
    // Must match the kinds MakeKind knows, 0 to 8. A case added there is not drawn until this
    // number grows with it.
    constexpr int kKinds = 9;
    // The fixed seed repeats the same nodes on every run with one toolchain. The generator's
    // numbers are set by the C++ standard, but the way the distributions turn them into doubles is
    // not, so the values can differ between standard libraries.
    std::mt19937 random(20);
    std::vector<FbxNode*> nodes;
    const auto curve = [this](double a, double b) { return LinearCurve(a, b); };
    for (int i = 0; i < 60; ++i) {
        // The empty check comes first and also guards the modulo, which would otherwise divide by
        // zero for the first node. About one in four of the later nodes gets no parent; the others
        // pick one made earlier, so the hierarchy can hold no cycle.
        FbxNode* parent = nodes.empty() || random() % 4 == 0 ? nullptr : nodes[random() % nodes.size()];
        FbxNode* node = AddNode("n", parent);
        // Plain nodes under every kind, and every kind under plain nodes.
        MakeKind(node, i % 2 == 0 ? 0 : static_cast<int>(random() % kKinds), random, curve, mBase);
        nodes.push_back(node);
    }
    int compared = 0;
    for (const double seconds : {0.0, 0.25, 0.7}) {
        for (FbxNode* node : nodes) {
            const FbxAffineMatrix plain = node->EvaluateTransformAt(Seconds(seconds)).value();
            // Results with and without targets are kept apart for the same time, so this is
            // computed by itself and is not the plain answer handed back.
            const FbxAffineMatrix general =
                node->EvaluateTransformAt(Seconds(seconds), kSource, true).value();
            EXPECT_TRUE(SameBits(plain, general)) << node->GetName() << " at " << seconds;
            ++compared;
        }
    }
    // 60 nodes at 3 times. The count guards against loops that compare nothing and pass.
    EXPECT_EQ(compared, 180);
}

using EvaluationInvalidationTest = AnimEvaluatorTest;

// Each change made after an evaluation reaches the next one at the same time:
// the answer is the one an evaluator that never saw the old state gives.
TEST_F(EvaluationInvalidationTest, EachChangeAfterAnEvaluationGivesWhatAFreshEvaluatorGives) {
    struct Nodes {
        FbxNode *top, *middle, *bottom, *side;
        FbxAnimCurveNode* curveNode;
    };
    struct Case {
        const char* name;
        std::function<void(const Nodes&)> change;
    };
    const bool on = true;
    const Case cases[] = {
        {"value above", [](const Nodes& n) { SetVector(n.top->LclRotation, 0.0, 40.0, 0.0); }},
        {"own value", [](const Nodes& n) { SetVector(n.bottom->LclScaling, 2.0, 1.0, 1.0); }},
        {"curve key",
         [](const Nodes& n) {
             // Channel 0 carries the x curve of the top node, two levels above the node that is
             // asked. Its second key goes from 4 to 9, so the edit has to travel from the curve
             // through the curve node and the top node down to the bottom.
             n.curveNode->ChannelCurve(0, 0, nullptr)
                 ->SetKey(1, FbxTimeValue(Ticks(1.0)), 9.0f, eKFInterpolationLinear);
         }},
        {"parent", [](const Nodes& n) { n.side->AddChild(n.bottom); }},
        {"pivot",
         [](const Nodes& n) { n.middle->SetPivotRotationPivot(kSource, FbxVec4(1.0, 2.0, 0.0, 0.0)); }},
        {"inherit type",
         [](const Nodes& n) {
             const int32_t type = FbxNodeTransformData::InheritRrs;
             n.bottom->InheritType.SetValueTyped(&type, FbxValueType::Enum, false);
         }},
        {"limits",
         [&](const Nodes& n) {
             n.middle->TranslationActive.SetValueTyped(&on, FbxValueType::Bool, false);
             n.middle->TranslationLimits().SetMaxActive(true, true, true);
         }},
        {"rotation space",
         [](const Nodes& n) {
             // The pre-rotation takes part only while the rotation limits are active, so the case
             // needs both calls to change the answer.
             n.middle->SetPivotPreRotation(kSource, FbxVec4(0.0, 0.0, 30.0, 0.0));
             n.middle->RotationLimits().Activate(true);
         }},
        {"layer muted", [&](const Nodes&) { mBase->Mute.SetValueTyped(&on, FbxValueType::Bool, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool off = false;
        // The base layer is shared by the cases and one of them mutes it. Unmuting it at the head
        // of each pass keeps the table free of any order.
        mBase->Mute.SetValueTyped(&off, FbxValueType::Bool, false);
        Nodes n{AddNode("top"), nullptr, nullptr, AddNode("side"), nullptr};
        n.middle = AddNode("middle", n.top);
        n.bottom = AddNode("bottom", n.middle);
        SetVector(n.side->LclTranslation, 0.0, 5.0, 0.0);
        SetVector(n.middle->LclTranslation, 1.0, 0.0, 0.0);
        // The rotation is needed by the pivot case: a rotation pivot shifts nothing on a node that
        // does not turn, and the answer would be the same before and after.
        SetVector(n.middle->LclRotation, 0.0, 0.0, 25.0);
        // Likewise the inherit type case needs a parent whose scaling is not one, since the types
        // differ in how that scaling is passed on to the bottom node.
        SetVector(n.middle->LclScaling, 1.5, 0.5, 1.0);
        SetVector(n.bottom->LclTranslation, 0.0, 2.0, 0.0);
        n.curveNode = mBase->AddCurveNodeForProperty(n.top->LclTranslation);
        ASSERT_NE(n.curveNode, nullptr);
        for (int channel = 0; channel < 3; ++channel)
            ASSERT_TRUE(n.curveNode->AttachCurve(LinearCurve(channel, 4.0), channel));
        const FbxTimeValue at = Seconds(0.5);
        // Stores results for the bottom node and those above it, and is kept for comparison with
        // the answer after the change.
        const FbxAffineMatrix before = n.bottom->EvaluateTransformAt(at).value();
        c.change(n);
        // Asked at the same time and without a reset, so anything the change failed to invalidate
        // would come back here.
        const FbxAffineMatrix cached = n.bottom->EvaluateTransformAt(at).value();
        Evaluator()->Reset();
        EXPECT_TRUE(SameBits(cached, n.bottom->EvaluateTransformAt(at).value()));
        // Makes sure the case has an effect at all. If the change left the matrix as it was, a
        // stale result would equal the fresh one and the check above would prove nothing.
        EXPECT_FALSE(SameBits(before, cached));
        // The bottom node goes first, so no node is destroyed while the other test nodes still
        // hang below it, also after the case that moves the bottom under the side node.
        for (FbxNode* node : {n.bottom, n.middle, n.top, n.side}) FbxObject::Destroy(node);
    }
}

// A first stack joining a scene that had none reaches results already cached.
TEST_F(EvaluationInvalidationTest, AFirstStackInASceneReachesItsNodesAtTheSameTime) {
    FbxScene* scene = FbxScene::Create(mManager, "bare");
    FbxNode* node = FbxNode::CreateInContainer(scene, "n");
    scene->GetRootNode()->AddChild(node);
    SetVector(node->LclTranslation, 1.0, 1.0, 1.0);
    const FbxTimeValue at = Seconds(0.5);
    ExpectVector(node->EvaluateTransformAt(at).value().ExtractTranslation(), 1.0, 1.0, 1.0);

    // Made outside the scene, the stack brings its layer and curves along.
    FbxAnimStack* stack = FbxAnimStack::Create(mManager, "late");
    FbxAnimLayer* layer = FbxAnimLayer::CreateInContainer(stack, "layer");
    FbxAnimCurveNode* curveNode = FbxAnimCurveNode::CreateTypedNode(node->LclTranslation, scene);
    ASSERT_NE(curveNode, nullptr);
    // A curve node counts through two links: to the layer that owns the animation and to the
    // property it drives. Both are made by hand here; elsewhere AddCurveNodeForProperty sets them
    // up.
    ASSERT_TRUE(layer->RootProperty().ConnectSourceObject(curveNode, 0));
    ASSERT_TRUE(node->LclTranslation.ConnectSourceObject(curveNode, 0));
    int32_t channel = 0;
    // Both keys of each curve hold the same value, so 7, 8 and 9 are expected whatever time is
    // asked.
    for (double value : {7.0, 8.0, 9.0})
        ASSERT_TRUE(curveNode->AttachCurve(LinearCurve(value, value), channel++));
    // The property already has its curve node, but the stack is not in the scene yet, so the
    // static value still counts. This also stores that value again just before the connection that
    // must make it stale.
    ExpectVector(node->EvaluateTransformAt(at).value().ExtractTranslation(), 1.0, 1.0, 1.0);
    ASSERT_TRUE(stack->ConnectToDestination(scene));
    ExpectVector(node->EvaluateTransformAt(at).value().ExtractTranslation(), 7.0, 8.0, 9.0);
}

// Records taken again after a reset start empty: a node evaluated first after
// it must not read what another node left in the record.
TEST_F(EvaluationInvalidationTest, ARecordTakenAgainAfterAResetHoldsNothingOfItsFormerNode) {
    FbxNode* first = AddNode("first");
    FbxNode* second = AddNode("second");
    SetVector(first->LclTranslation, 1.0, 2.0, 3.0);
    SetVector(second->LclTranslation, 7.0, 8.0, 9.0);
    ASSERT_TRUE(first->EvaluateTransformAt(Seconds(0.0)).has_value());
    Evaluator()->Reset();
    // The second node is asked first, so that it can be given the record the first one filled. No
    // component agrees between the two translations, so any left-over would show.
    ExpectVector(second->EvaluateTransformAt(Seconds(0.0)).value().ExtractTranslation(), 7.0, 8.0, 9.0);
    ExpectVector(first->EvaluateTransformAt(Seconds(0.0)).value().ExtractTranslation(), 1.0, 2.0, 3.0);
}

// The evaluator keeps what a node's curve nodes resolve to (their channels'
// stores and own values) across times: each change to what they resolve to
// reaches the next evaluation, at the time evaluated last and at another one.
TEST_F(EvaluationInvalidationTest, EachChangeToANodesCurvesReachesEveryLaterTime) {
    struct Scene {
        FbxNode* node;
        FbxAnimCurveNode *translation, *rotation;
        FbxAnimCurve *translationY, *rotationX;
        FbxAnimLayer* over;
        // A spare set of keys for the case that replaces a store. That case moves it away, which
        // is why the changes take the scene as non-const and why each pass makes a new one.
        FbxOwned<KFCurve> otherStore;
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
    };
    const bool on = true;
    const Case cases[] = {
        {"key edited",
         [](Scene& s) { s.translationY->SetKey(1, FbxTimeValue(Ticks(1.0)), 9.0f, eKFInterpolationLinear); }},
        {"curve detached", [](Scene& s) { ASSERT_TRUE(s.translation->DetachCurve(s.translationY, 1)); }},
        {"curve attached",
         [this](Scene& s) { ASSERT_TRUE(s.translation->AttachCurve(LinearCurve(2, 6), 0)); }},
        {"curve put in front",
         [this](Scene& s) { ASSERT_TRUE(s.rotation->AttachCurve(LinearCurve(30, 30), 0, true)); }},
        {"curve destroyed", [](Scene& s) { FbxObject::Destroy(s.rotationX); }},
        {"store replaced",
         [](Scene& s) {
             // Swaps the whole store and not just its keys. An evaluator that went on using the
             // store it had resolved before would sample keys that no longer belong to the curve.
             static_cast<FbxAnimCurveKFCurve*>(s.translationY)->ReplaceKFCurve(std::move(s.otherStore));
         }},
        {"curve node disconnected",
         [](Scene& s) { ASSERT_TRUE(s.node->LclRotation.DisconnectSourceObject(s.rotation)); }},
        {"curve node connected",
         [this](Scene& s) {
             // Scaling has no curve node until now, so the evaluator must also notice links made
             // to a property it had found unanimated.
             ASSERT_NE(Animate(mBase, s.node->LclScaling, {2.0, 1.0, 0.5}), nullptr);
         }},
        {"channel value", [](Scene& s) { Set(s.translation->ChannelAt(2), 4.0, FbxValueType::Number); }},
        {"channel removed", [](Scene& s) { ASSERT_TRUE(s.translation->ChannelAt(0).DestroyEntry()); }},
        {"quaternion interpolation",
         [](Scene& s) { ASSERT_TRUE(s.rotation->SetQuaternionInterpolation(1)); }},
        {"first layer muted", [&](Scene&) { Set(mBase->Mute, on, FbxValueType::Bool); }},
        {"later layer weighted", [](Scene& s) { Set(s.over->Weight, 100.0, FbxValueType::Number); }},
        {"later layer muted", [&](Scene& s) { Set(s.over->Mute, on, FbxValueType::Bool); }},
        {"layer added",
         [this](Scene& s) {
             FbxAnimLayer* added = AddLayer("added");
             ASSERT_NE(Animate(added, s.node->LclTranslation, {1.0, 1.0, 1.0}), nullptr);
         }},
    };
    const FbxTimeValue last = Seconds(0.25);
    const FbxTimeValue other = Seconds(0.6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(mBase->Mute, false, FbxValueType::Bool);
        Scene s{AddNode("n"), nullptr, nullptr, nullptr, nullptr, AddLayer("over"), KFCurve::Create()};
        SetVector(s.node->LclTranslation, 1.0, 2.0, 3.0);
        SetVector(s.node->LclRotation, 5.0, 6.0, 7.0);
        // Translation channels: X bare, Y keyed, Z with a value of its own.
        s.translation = FbxAnimCurveNode::CreateInContainer(mScene, "T");
        for (const char* name : {"X", "Y", "Z"})
            FbxPropertyRef::FindOrCreate(s.translation->ChannelCompound(), FbxNumberDataType, name, "", false,
                                         nullptr);
        Set(s.translation->ChannelAt(2), 0.5, FbxValueType::Number);
        // Until it is linked to the layer and to the property, the curve node made above drives
        // nothing; these two connections do what AddCurveNodeForProperty does for the rotation.
        ASSERT_TRUE(mBase->RootProperty().ConnectSourceObject(s.translation, 0));
        ASSERT_TRUE(s.node->LclTranslation.ConnectSourceObject(s.translation, 0));
        s.translationY = LinearCurve(0.0, 4.0);
        ASSERT_TRUE(s.translation->AttachCurve(s.translationY, 1));
        s.rotation = mBase->AddCurveNodeForProperty(s.node->LclRotation);
        ASSERT_NE(s.rotation, nullptr);
        s.rotationX = LinearCurve(0.0, 90.0);
        ASSERT_TRUE(s.rotation->AttachCurve(s.rotationX, 0));
        ASSERT_TRUE(s.rotation->AttachCurve(LinearCurve(0.0, 45.0), 1));
        ASSERT_TRUE(s.rotation->AttachCurve(LinearCurve(10.0, -30.0), 2));
        ASSERT_NE(Animate(s.over, s.node->LclTranslation, {0.0, 0.0, 2.0}), nullptr);
        // At half weight the later layer's 2 on z counts in part, so both raising the weight to
        // 100 and muting the layer change the answer.
        Set(s.over->Weight, 50.0, FbxValueType::Number);
        s.otherStore->CopyFrom(*static_cast<FbxAnimCurveKFCurve*>(LinearCurve(5.0, -5.0))->Store(), true);

        // The two times are evaluated in this order so that the other one is no longer the time
        // evaluated last when the change comes. Its value is kept to show below that the change
        // had an effect.
        const FbxAffineMatrix before = s.node->EvaluateTransformAt(other).value();
        ASSERT_TRUE(s.node->EvaluateTransformAt(last).has_value());
        c.change(s);
        // Asked first, at the time evaluated last, where whole results could still be stored; the
        // query after it moves to the other time, where just the resolved curves could be stale.
        const FbxAffineMatrix atLast = s.node->EvaluateTransformAt(last).value();
        const FbxAffineMatrix atOther = s.node->EvaluateTransformAt(other).value();
        Evaluator()->Reset();
        EXPECT_TRUE(SameBits(atOther, s.node->EvaluateTransformAt(other).value()));
        EXPECT_TRUE(SameBits(atLast, s.node->EvaluateTransformAt(last).value()));
        EXPECT_FALSE(SameBits(before, atOther));
        FbxObject::Destroy(s.node);
        // Runs from the top down, so destroying a layer does not shift the indexes still to come.
        // Layer 0 stays for the next case; the layer added by a case goes along with the later
        // one.
        for (int32_t l = FbxAnimStack::CountLayers(mStack) - 1; l > 0; --l)
            FbxObject::Destroy(mStack->GetLayer(l));
    }
}

using ResolvedChannelsTest = AnimEvaluatorTest;

// An animated node's channels are sampled from segments copied out of the
// curves: in every order of times (forward as sampling goes, repeated, jumps
// back, outside the keys, backward frame by frame, after value edits) each
// value is the curve's own, bit for bit, for curves of more segments than a
// copy holds and of fewer.
TEST_F(ResolvedChannelsTest, CopiedSegmentsGiveTheCurvesValuesInAnyOrderOfTimes) {
    FbxNode* node = AddNode("n");
    FbxAnimCurveNode* curveNode = mBase->AddCurveNodeForProperty(node->LclTranslation);
    ASSERT_NE(curveNode, nullptr);
    // Ten flag words, dealt out by (k + channel * 3) % 10. The 24 keys of a channel go through the
    // list twice and four further, and the channels start at entries 0, 3 and 6, so they meet each
    // word at different keys.
    const uint32_t kinds[] = {0x2108, 0x108, 0x1108, 0x6108, 0x208, 0x408, 0x3000408, 0x1000c08, 0x4, 0x102};
    FbxAnimCurve* curves[3];
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<KeySpec> keys;
        for (int k = 0; k < 24; ++k) {
            // Times must rise: the extra 0.02 steps give 0, 0.12, 0.24, 0.3 and so on up to 2.34
            // seconds, unevenly spaced. The last field packs two 16-bit numbers. The lower one
            // reaches 1800 + 200 * 23 = 6400, well below 65536, so it never spills into the upper
            // one.
            keys.push_back({k * 0.1 + (k % 3) * 0.02, static_cast<float>(std::sin(k * 0.9 + channel) * 8.0),
                            kinds[(k + channel * 3) % std::size(kinds)], static_cast<float>(k % 5) - 2.0f,
                            static_cast<float>(k % 4) * 20.0f - 30.0f,
                            (1800u + 200u * k) | (3000u + 70u * k) << 16});
        }
        FbxOwned<KFCurve> store = KFCurve::Create();
        FillCurve(*store, keys);
        // Set on both sides because the samples below also fall before the first key and after the
        // last one, where the curve answers by extrapolation.
        store->SetPreExtrapolation(2, 2);
        store->SetPostExtrapolation(4, -1);
        curves[channel] = FbxAnimCurve::Create(mManager, "");
        static_cast<FbxAnimCurveKFCurve*>(curves[channel])->ReplaceKFCurve(std::move(store));
        ASSERT_TRUE(curveNode->AttachCurve(curves[channel], channel));
    }
    // Scaling: curves of 2, 4 and 6 keys, cubic with set slopes.
    FbxAnimCurveNode* scaling = mBase->AddCurveNodeForProperty(node->LclScaling);
    ASSERT_NE(scaling, nullptr);
    FbxAnimCurve* shortCurves[3];
    for (int channel = 0; channel < 3; ++channel) {
        shortCurves[channel] = FbxAnimCurve::Create(mManager, "");
        for (int k = 0; k < 2 + 2 * channel; ++k) {
            // Each channel starts 0.05 seconds after the one before, so the keys of the three
            // curves do not coincide and their segments change at different times.
            shortCurves[channel]->SetKey(k, FbxTimeValue(Ticks(0.45 * k + 0.05 * channel)),
                                         1.0f + 0.3f * static_cast<float>((k * 7 + channel) % 5),
                                         eKFInterpolationCubic, eKFTangentUser, 2.0f - k, 1.0f + k);
        }
        ASSERT_TRUE(scaling->AttachCurve(shortCurves[channel], channel));
    }
    // Takes the curve itself, asked directly, as the reference. This works because each property
    // has one curve node on one layer, with nothing to blend into its value. Bits are compared for
    // the same reason as in SameBits.
    const auto expectCurves = [&](int64_t t) {
        const FbxVec4 translation = node->EvaluateLocalTranslationAt(FbxTimeValue(t)).value();
        const FbxVec4 scale = node->EvaluateLocalScalingAt(FbxTimeValue(t)).value();
        for (int channel = 0; channel < 3; ++channel) {
            const double expected = curves[channel]->Evaluate(FbxTimeValue(t));
            EXPECT_EQ(std::bit_cast<uint64_t>(translation[channel]), std::bit_cast<uint64_t>(expected))
                << "channel " << channel << " at tick " << t;
            const double expectedScale = shortCurves[channel]->Evaluate(FbxTimeValue(t));
            EXPECT_EQ(std::bit_cast<uint64_t>(scale[channel]), std::bit_cast<uint64_t>(expectedScale))
                << "scaling channel " << channel << " at tick " << t;
        }
    };
    // Used through modulo alone, with no distribution, so the fixed seed gives the same sequence
    // of times with every standard library.
    std::mt19937 random(44);
    const int64_t frame = Ticks(1.0 / 30.0);
    int64_t t = 0;
    // One draw in ten jumps to a frame from -20 to 79, one repeats the time, and the rest go
    // forward by 0 to 2 frames. The cast to a signed type comes before the product, so a draw of 5
    // gives -15 frames and not a huge unsigned number.
    for (int sample = 0; sample < 400; ++sample) {
        const uint32_t move = random() % 10;
        if (move == 0)
            t = static_cast<int64_t>(random() % 100) * frame - 20 * frame;
        else if (move > 1)
            t += static_cast<int64_t>(random() % 3) * frame;
        // A value edit now and then resolves the channels again.
        if (sample % 50 == 49) SetVector(node->LclRotation, sample, 0.0, 0.0);
        expectCurves(t);
    }
    // Goes back one frame at a time from 80, beyond the last key at 2.34 seconds, to -4, before
    // the first. Each segment is thus entered from its far end, which the forward steps above do
    // not do.
    for (t = 80 * frame; t > -5 * frame; t -= frame) expectCurves(t);
}

}  // namespace
}  // namespace vuvuvu::testing
