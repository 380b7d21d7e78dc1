/*
 * Builds small animation curves in memory, runs a key filter over them and compares the key times,
 * key counts and evaluated values that remain. The curves have one key per second, so a surviving
 * key is recognised by its time alone. The reducer tests enter at a single curve, a curve node or
 * a whole stack, because precision, refusal and the static value are decided at different levels.
 * A second filter that only counts checks how the base class spreads one call over the curves
 * beneath a stack, a node or a curve node.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/animation/kfcurve/KFCurveTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveKeyReducer.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu::testing {
namespace {

FbxTimeValue Seconds(double seconds) {
    return FbxTimeValue(Ticks(seconds));
}

// Collects the times in index order, so comparing the result with an expected list checks which
// keys survived as well as their order.
std::vector<int64_t> KeyTimes(const FbxAnimCurve& curve) {
    std::vector<int64_t> times;
    for (int32_t k = 0; k < curve.KeyCount(); ++k) times.push_back(curve.KeyTime(k).Ticks());
    return times;
}

// A filter with nothing of its own but the apply operation, counting the curves.
class CountingFilter : public FbxAnimCurveKeyFilter {
public:
    // Answers false although it counts the curve, which lets the tests see that the overloads for
    // stacks and nodes do not pass a curve's own result on. Overriding this one overload would
    // hide the inherited ones, hence the using-declaration below.
    bool Apply(FbxAnimCurve*, FbxErrorState*) override {
        ++applied;
        return false;
    }
    using FbxAnimCurveKeyFilter::Apply;
    int32_t applied = 0;
};

class AnimCurveKeyReducerTest : public KFCurveTest {
protected:
    // Keys at 0, 1, 2 ... s with the values; cubic automatic (flat) by default.
    FbxAnimCurve* Curve(std::initializer_list<float> values, int32_t interpolation = eKFInterpolationCubic,
                        int32_t tangentMode = eKFTangentAuto) {
        // The index k serves as both key index and time in seconds, so an empty list gives a curve
        // without keys, and {1, 2} gives 1 at 0 s and 2 at 1 s.
        FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "");
        int32_t k = 0;
        for (float v : values) {
            curve->SetKey(k, Seconds(k), v, interpolation, tangentMode);
            ++k;
        }
        return curve;
    }
    FbxNode* Node() { return FbxNode::Create(mManager, "node"); }
};

TEST_F(AnimCurveKeyReducerTest, CurveNodesReduceWithThePrecisionOfTheirName) {
    // Three flat keys 1, 1 + bump, 1 go when the bump lies within the
    // precision: translation 9.000000136438757e-05, rotation and other
    // 0.008999999612569809, scaling 0.004000000189989805.
    enum Kind { T, R, S, O };
    // The flags in goes are indexed by Kind, in the order T, R, S, O. A bump of 0.005, for
    // example, is below 0.009 but above 0.004 and 0.00009, so the keys go for rotation and other
    // and stay for translation and scaling.
    const struct {
        float bump;
        bool goes[4];
    } bumps[] = {
        {0.005f, {false, true, false, true}},
        {0.0001f, {false, true, true, true}},
        {0.00005f, {true, true, true, true}},
        {0.02f, {false, false, false, false}},
    };
    for (const auto& bump : bumps) {
        for (int32_t kind = T; kind <= O; ++kind) {
            FbxNode* node = Node();
            // The order must match Kind, since kind indexes this array as well as goes. Visibility
            // stands for the properties that are none of the three transforms.
            const FbxPropertyRef properties[] = {node->LclTranslation, node->LclRotation, node->LclScaling,
                                                 node->Visibility};
            FbxAnimCurveNode* curveNode = FbxAnimCurveNode::CreateTypedNode(properties[kind], node);
            ASSERT_NE(curveNode, nullptr);
            FbxAnimCurve* curve = Curve({1.0f, 1.0f + bump.bump, 1.0f});
            curveNode->AttachCurve(curve, 0);
            FbxAnimCurveKeyReducer reducer;
            EXPECT_TRUE(reducer.ApplyToCurveNode(curveNode, nullptr));
            // The outcome is all or nothing: the bump sits in the middle of three keys, so once it
            // counts as constant no key is left, and otherwise none is removed.
            EXPECT_EQ(curve->KeyCount(), bump.goes[kind] ? 0 : 3) << kind << " bump " << bump.bump;
            EXPECT_EQ(curveNode->LayeredNode(), nullptr);
            // The precision picked for the node's name must not stick to the reducer, so it reads
            // the default again after the call. The expected value is the float widened to double,
            // which differs from the double 0.009.
            EXPECT_EQ(reducer.CurrentPrecision(), static_cast<double>(0.009f));
        }
    }
    // The long names choose as the short ones.
    FbxNode* node = Node();
    // The node is made from Visibility and only renamed, so the name decides the precision and not
    // the property. The bump of 0.005 would go under 0.009 but stays under scaling's 0.004.
    FbxAnimCurveNode* curveNode = FbxAnimCurveNode::CreateTypedNode(node->Visibility, node);
    curveNode->SetName("Lcl Scaling");
    FbxAnimCurve* curve = Curve({1.0f, 1.005f, 1.0f});
    curveNode->AttachCurve(curve, 0);
    FbxAnimCurveKeyReducer reducer;
    EXPECT_TRUE(reducer.Apply(curveNode, nullptr));
    EXPECT_EQ(curve->KeyCount(), 3);
}

TEST_F(AnimCurveKeyReducerTest, ACurveLosingEveryKeyHoldsTheFirstKeysValue) {
    // A baked curve starts with a static value of 0; a constant scale of 1
    // must still read 1 once its keys are gone.
    for (bool keepFirst : {false, true}) {
        FbxNode* node = Node();
        FbxAnimCurveNode* scaling = FbxAnimCurveNode::CreateTypedNode(node->LclScaling, node);
        FbxAnimCurve* x = Curve({1, 1, 1, 1});
        FbxAnimCurve* y = Curve({1, 2, 3});
        // With a static value of 0, the evaluations below would answer 0 if the reducer removed
        // the keys without storing the first key's value.
        FbxAnimCurveNode::SetCurveStaticValue(x, 0.0);
        scaling->AttachCurve(x, 0);
        scaling->AttachCurve(y, 1);
        FbxAnimCurveKeyReducer reducer;
        reducer.SetKeepFirstKey(keepFirst);
        EXPECT_TRUE(reducer.Apply(scaling, nullptr));
        // Keeping the first key leaves just the one at 0 s. Both branches must then evaluate to
        // the same 1, one from the key and the other from the static value.
        if (keepFirst) {
            EXPECT_EQ(KeyTimes(*x), TimesAt({0}));
        } else {
            EXPECT_EQ(x->KeyCount(), 0);
        }
        EXPECT_EQ(x->Evaluate(Seconds(2.5)), 1.0f);
        // The neighbour rising 1, 2, 3 keeps its keys, which shows that the curves of one node are
        // judged separately.
        EXPECT_EQ(y->KeyCount(), 3);
        double values[3] = {};
        ASSERT_TRUE(scaling->EvaluateChannels(values, 3, Seconds(2.5)));
        EXPECT_EQ(values[0], 1.0);
    }
}

TEST_F(AnimCurveKeyReducerTest, ACurveReducedAloneTakesTheFirstKeysValueAsStaticValue) {
    FbxAnimCurve* curve = Curve({1, 1, 1});
    FbxAnimCurveNode::SetCurveStaticValue(curve, 0.0);
    FbxAnimCurveKeyReducer reducer;
    // Enters without a curve node, so the static value has to be stored by the reduction of the
    // curve itself and not by the handling of the node.
    EXPECT_TRUE(reducer.ApplyToCurve(curve, nullptr));
    EXPECT_EQ(curve->KeyCount(), 0);
    EXPECT_EQ(curve->Evaluate(Seconds(1.0)), 1.0f);
}

TEST_F(AnimCurveKeyReducerTest, SpanEndsRoundOutward) {
    // Keys at 0 .. 5 s, all 0. A span starting between two keys starts at the
    // key before; one ending between two keys ends at the key after.
    const struct {
        // For 1.5 to 3.5 the span widens to keys 1 to 4. Without keepEnds those four go and 0 and
        // 5 stay; with it, 1 and 4 stay too. A span reaching past both ends is held to keys 0 and
        // 5, and one lying wholly after the last key shrinks to key 5.
        double start, stop;
        bool keepEnds;
        int32_t first, last;
        std::vector<int64_t> left;
    } cases[] = {
        {1.5, 3.5, false, 1, 4, TimesAt({0, 5})},
        {1.0, 3.0, false, 1, 3, TimesAt({0, 4, 5})},
        {1.5, 3.5, true, 1, 4, TimesAt({0, 1, 4, 5})},
        {-1.0, 9.0, true, 0, 5, TimesAt({0, 5})},
        {0.2, 0.4, true, 0, 1, TimesAt({0, 1, 2, 3, 4, 5})},
        {7.0, 9.0, false, 5, 5, TimesAt({0, 1, 2, 3, 4})},
    };
    for (const auto& c : cases) {
        FbxAnimCurve* curve = Curve({0, 0, 0, 0, 0, 0});
        FbxAnimCurveKeyReducer reducer;
        reducer.SetStartTime(Seconds(c.start));
        reducer.SetStopTime(Seconds(c.stop));
        reducer.SetKeepEnds(c.keepEnds);
        // The span is asked for before the reduction, because its answers are key indices and
        // removing keys would shift them.
        EXPECT_EQ(reducer.FirstKeyInSpan(curve), c.first) << c.start;
        EXPECT_EQ(reducer.LastKeyInSpan(curve), c.last) << c.stop;
        EXPECT_TRUE(reducer.ApplyToCurve(curve, nullptr));
        EXPECT_EQ(KeyTimes(*curve), c.left) << c.start << " " << c.stop << " " << c.keepEnds;
    }
    FbxAnimCurveKeyReducer reducer;
    // Both an empty curve and a null one answer -1, which cannot be mistaken for a key index.
    EXPECT_EQ(reducer.FirstKeyInSpan(Curve({})), -1);
    EXPECT_EQ(reducer.LastKeyInSpan(nullptr), -1);
}

TEST_F(AnimCurveKeyReducerTest, CubicKeysMustBeFlatAndWithTheTestAutomatic) {
    // The values are constant throughout, so only the interpolation, the tangent mode and the
    // flat-auto test can keep keys. User tangents block the reduction while the test is on, and
    // linear keys go even with it on.
    const struct {
        const char* what;
        int32_t interpolation, tangentMode;
        bool flatAutoTest;
        int32_t left;
    } cases[] = {
        {"auto", eKFInterpolationCubic, eKFTangentAuto, true, 0},
        {"user, with the test", eKFInterpolationCubic, eKFTangentUser, true, 4},
        {"user, without it", eKFInterpolationCubic, eKFTangentUser, false, 0},
        {"linear", eKFInterpolationLinear, eKFTangentAuto, true, 0},
    };
    for (const auto& c : cases) {
        FbxAnimCurve* curve = Curve({2, 2, 2, 2}, c.interpolation, c.tangentMode);
        FbxAnimCurveKeyReducer reducer;
        reducer.SetFlatAutoTest(c.flatAutoTest);
        EXPECT_TRUE(reducer.ApplyToCurve(curve, nullptr));
        EXPECT_EQ(curve->KeyCount(), c.left) << c.what;
    }
    // An automatic key with a slope keeps every key whose window reaches it.
    FbxAnimCurve* sloped = Curve({2, 2, 2, 2, 2});
    // Rewrites key 1 in place with a slope of 0.5 and an unchanged value of 2, so only the tangent
    // can explain what stays. Key 4 is the one key far enough away to be removed.
    sloped->SetKey(1, Seconds(1), 2.0f, eKFInterpolationCubic, eKFTangentAuto, 0.5f);
    FbxAnimCurveKeyReducer reducer;
    EXPECT_TRUE(reducer.ApplyToCurve(sloped, nullptr));
    EXPECT_EQ(KeyTimes(*sloped), TimesAt({0, 1, 2, 3}));
}

TEST_F(AnimCurveKeyReducerTest, NodesLeftAlone) {
    FbxAnimCurveKeyReducer reducer;
    FbxNode* node = Node();
    // Quaternion interpolation.
    FbxAnimCurveNode* rotation = FbxAnimCurveNode::CreateTypedNode(node->LclRotation, node);
    FbxAnimCurve* r = Curve({3, 3, 3});
    rotation->AttachCurve(r, 0);
    // The mode has to be set before the reducer runs, since it is the reason for the refusal; the
    // three equal keys would otherwise be removable.
    ASSERT_TRUE(rotation->SetQuaternionInterpolation(1));
    EXPECT_FALSE(reducer.ApplyToCurveNode(rotation, nullptr));
    EXPECT_EQ(r->KeyCount(), 3);

    // Constant keys only: the node is left, the curve alone is still reduced.
    FbxAnimCurveNode* translation = FbxAnimCurveNode::CreateTypedNode(node->LclTranslation, node);
    FbxAnimCurve* t = Curve({3, 3, 3}, eKFInterpolationConstant);
    translation->AttachCurve(t, 1);
    EXPECT_FALSE(reducer.ApplyToCurveNode(translation, nullptr));
    EXPECT_EQ(t->KeyCount(), 3);
    // A refusal must not leave a layered node behind on the curve node.
    EXPECT_EQ(translation->LayeredNode(), nullptr);
    EXPECT_TRUE(reducer.ApplyToCurve(t, nullptr));
    EXPECT_EQ(t->KeyCount(), 0);

    // No keyed curve at all.
    FbxAnimCurveNode* scaling = FbxAnimCurveNode::CreateTypedNode(node->LclScaling, node);
    // A node without curves is refused in the same way as a null one, and IsNeeded agrees with
    // that refusal.
    EXPECT_FALSE(reducer.ApplyToCurveNode(scaling, nullptr));
    EXPECT_FALSE(reducer.IsNeeded(scaling));
    EXPECT_FALSE(reducer.ApplyToCurveNode(nullptr, nullptr));
}

TEST_F(AnimCurveKeyReducerTest, StatusOfACurveWithoutKeys) {
    FbxAnimCurveKeyReducer reducer;
    EXPECT_STREQ(reducer.GetName(), "Constant Key Reducer");
    FbxErrorState status;
    // A curve without keys is a failure and reports its reason through the status. The status is
    // optional: the same call with null still answers false.
    EXPECT_FALSE(reducer.ApplyToCurve(Curve({}), &status));
    EXPECT_EQ(status.Code(), 1);
    EXPECT_STREQ(status.MessageText(), "No key to be filtered");
    EXPECT_FALSE(reducer.ApplyToCurve(Curve({}), nullptr));
    // A later success clears it.
    EXPECT_TRUE(reducer.ApplyToCurve(Curve({1, 2}), &status));
    EXPECT_FALSE(status.IsError());
}

TEST_F(AnimCurveKeyReducerTest, StacksAndPropertiesReachEveryCurve) {
    FbxAnimStack* stack = FbxAnimStack::Create(mManager, "stack");
    FbxAnimLayer* layer = FbxAnimLayer::Create(mManager, "layer");
    stack->AttachMember(layer);
    FbxNode* node = Node();
    FbxAnimCurveNode* t = FbxAnimCurveNode::CreateTypedNode(node->LclTranslation, node);
    layer->AttachMember(t);
    // Connects only the translation node to its property. The scaling node created below is a
    // member of the layer but has no such connection, and the counts further down depend on that
    // difference.
    node->LclTranslation.ConnectSourceObject(t, 0);
    t->AttachCurve(Curve({1, 1, 1}), 0);
    t->AttachCurve(Curve({1, 2}), 2);
    FbxAnimCurveNode* loose = FbxAnimCurveNode::CreateTypedNode(node->LclScaling, node);
    layer->AttachMember(loose);
    loose->AttachCurve(Curve({4, 4}), 1);

    CountingFilter counting;
    EXPECT_EQ(counting.GetName(), nullptr);
    EXPECT_TRUE(counting.Apply(stack, nullptr));
    // The counts are cumulative. The stack reaches three curves, two on translation and one on the
    // loose node; going through the node's properties adds the two on translation, giving 5; the
    // curve node alone adds the same two, giving 7.
    EXPECT_EQ(counting.applied, 3);
    EXPECT_TRUE(counting.Apply(node, stack, nullptr));
    EXPECT_EQ(counting.applied, 5);
    EXPECT_TRUE(counting.Apply(t, nullptr));
    EXPECT_EQ(counting.applied, 7);
    EXPECT_TRUE(counting.IsNeeded(stack));
    EXPECT_TRUE(counting.IsNeeded(node, stack));
    // The cast selects the overload, since a bare null pointer would fit more than one of them.
    EXPECT_FALSE(counting.IsNeeded(static_cast<FbxAnimStack*>(nullptr)));
    EXPECT_FALSE(counting.IsNeeded(node, nullptr));
    EXPECT_FALSE(counting.Apply(static_cast<FbxAnimStack*>(nullptr), nullptr));

    // Through a stack every curve is reduced with the other precision.
    FbxAnimCurveKeyReducer reducer;
    EXPECT_TRUE(reducer.Apply(stack, nullptr));
    EXPECT_EQ(t->ChannelCurve(0, 0, nullptr)->KeyCount(), 0);
    // The keys 1 and 2 differ by far more than the precision and stay, while the call on the stack
    // still reports success.
    EXPECT_EQ(t->ChannelCurve(2, 0, nullptr)->KeyCount(), 2);
    EXPECT_EQ(loose->ChannelCurve(1, 0, nullptr)->KeyCount(), 0);
}

}  // namespace
}  // namespace vuvuvu::testing
