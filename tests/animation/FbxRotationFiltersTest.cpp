/*
 * Exercises two filters that work on the X, Y and Z curves of a rotation together: one replaces
 * each triple by the equivalent one nearest its predecessor, the other adds keys until no step
 * between neighbours is large. Tests build a node from a list of timed angles, run a filter on the
 * node or on its three curves, and compare the keys left behind. The filters edit the curves in
 * place, so the node that was passed in is also the one inspected. A refusal returns false and
 * leaves its reason in the filter's status, which outlasts the call. The last test checks the
 * measure of a turn against its angle distance on its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/animation/kfcurve/KFCurveChannelNodeTestSupport.h"
#include "vuvuvu/animation/FbxRotationFilters.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"

namespace vuvuvu::testing {
namespace {

using Node = KFCurveChannelNode;
using RotationFiltersTest = KFCurveTest;

// One key of all three curves at once, with the angles in degrees. Both helpers below spread it so
// that x goes to child 0, y to child 1 and z to child 2.
struct Angles {
    double seconds;
    double x, y, z;
};

// A rotation node "R" keyed at the given times and angles, linear keys.
KFCurveChannelNodeOwned RotationNode(std::initializer_list<Angles> keys,
                                     int32_t layerType = Node::eLayerEulerRotation) {
    KFCurveChannelNodeOwned node = Vector3Node("R", "Lcl Rotation", Node::eLayerPlain, {}, {}, {});
    for (int32_t axis = 0; axis < 3; ++axis) {
        KFCurve& curve = *node->ChildAt(axis)->Curve();
        // The keys are reserved first because the loop then fills them by index. An empty list
        // leaves three curves without keys, which the refusal test uses.
        curve.ReserveKeys(static_cast<int32_t>(keys.size()), true);
        int32_t i = 0;
        for (const Angles& key : keys) {
            curve.FillKey(i, FbxTimeValue(Ticks(key.seconds)),
                          static_cast<float>(axis == 0   ? key.x
                                             : axis == 1 ? key.y
                                                         : key.z));
            // The 0.0f only completes the key's contents; the key keeps the angle FillKey gave it,
            // and just the linear attribute is taken from here.
            curve.KeySetAttribute(i, ContentsOf({key.seconds, 0.0f, kLinear}));
            ++i;
        }
    }
    // Setting the type last lets the same builder make a node that has three keyed curves but is
    // no rotation, for the refusal test.
    node->SetLayerType(layerType);
    return node;
}

// Requires all three curves to hold exactly the expected keys, in order. The count is asserted
// before the keys are read, so no index runs past the end; a failed assertion leaves only this
// helper, not the calling test.
void ExpectAngles(const Node& node, std::initializer_list<Angles> expected, double tolerance = 1e-3) {
    for (int32_t axis = 0; axis < 3; ++axis) {
        const KFCurve& curve = *node.ChildAt(axis)->Curve();
        ASSERT_EQ(curve.CountKeys(), static_cast<int32_t>(expected.size())) << "axis " << axis;
        int32_t i = 0;
        for (const Angles& key : expected) {
            EXPECT_NEAR(curve.GetKeyTime(i).Seconds(), key.seconds, 1e-6) << "axis " << axis << " key " << i;
            const double value = axis == 0 ? key.x : axis == 1 ? key.y : key.z;
            EXPECT_NEAR(curve.GetKeyValue(i), value, tolerance) << "axis " << axis << " key " << i;
            ++i;
        }
    }
}

TEST_F(RotationFiltersTest, UnrollGivesEveryKeyTheTripleNearestTheKeyBefore) {
    struct Case {
        const char* what;
        std::initializer_list<Angles> keys;
        double start, stop;
        std::initializer_list<Angles> expected;
    };
    // Stands for an open end of the span and is never converted: at 4,704,000 ticks per 1/30 s,
    // 1e12 seconds would be about 1.4e20 ticks, too many for 64 bits. The exact comparisons below
    // swap it for the largest tick counts.
    constexpr double kAll = 1e12;
    const Case cases[] = {
        {"a wrap about X",
         {{0, 0, 0, 0}, {1, 350, 0, 0}, {2, 10, 0, 0}},
         -kAll,
         kAll,
         {{0, 0, 0, 0}, {1, -10, 0, 0}, {2, 10, 0, 0}}},
        {"the first key is brought nearest to no turn",
         {{0, 360, 0, 0}, {1, 370, 0, 0}},
         -kAll,
         kAll,
         {{0, 0, 0, 0}, {1, 10, 0, 0}}},
        // (180, 180, 190) is the rotation (0, 0, 10), flipped.
        {"a flipped triple", {{0, 0, 0, 0}, {1, 180, 180, 190}}, -kAll, kAll, {{0, 0, 0, 0}, {1, 0, 0, 10}}},
        {"a span from a later key keeps that key and what lies before",
         {{0, 360, 0, 0}, {1, 370, 0, 0}, {2, 20, 0, 0}},
         1,
         kAll,
         {{0, 360, 0, 0}, {1, 370, 0, 0}, {2, 380, 0, 0}}},
        {"one key in the span changes nothing",
         {{0, 0, 0, 0}, {1, 350, 0, 0}, {2, 10, 0, 0}},
         1,
         1,
         {{0, 0, 0, 0}, {1, 350, 0, 0}, {2, 10, 0, 0}}},
    };
    // In the first case 350 becomes -10, which is 10 from the key before instead of 350. In the
    // span from 1 s, 370 is kept as the reference, so 20 becomes 380, 10 away from it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KFCurveChannelNodeOwned node = RotationNode(c.keys);
        FbxUnrollFilter filter;
        filter.SetStartTime(FbxTimeValue(c.start == -kAll ? -INT64_MAX : Ticks(c.start)));
        filter.SetStopTime(FbxTimeValue(c.stop == kAll ? INT64_MAX : Ticks(c.stop)));
        // Success is expected from every row, including the one whose span holds a single key and
        // where nothing changes.
        EXPECT_TRUE(filter.RunOnNode(node.get(), true));
        ExpectAngles(*node, c.expected);
    }

    // The default rotation filter is the unroll filter, over any span.
    KFCurveChannelNodeOwned node = RotationNode({{0, 0, 0, 0}, {1, 350, 0, 0}, {2, 10, 0, 0}});
    ApplyDefaultRotationFilter(node.get(), FbxTimeValue(-INT64_MAX), FbxTimeValue(INT64_MAX));
    ExpectAngles(*node, {{0, 0, 0, 0}, {1, -10, 0, 0}, {2, 10, 0, 0}});
}

TEST_F(RotationFiltersTest, CurvesGivenDirectlyAreFilteredInPlaceAndStayTheCallers) {
    KFCurveChannelNodeOwned keys = RotationNode({{0, 0, 0, 0}, {1, 350, 0, 0}, {2, 10, 0, 0}});
    // The array only borrows the curves; the node owns them and must outlive the run. Reading the
    // result back through the node proves that the same curves were edited.
    KFCurve* curves[3] = {keys->ChildAt(0)->Curve(), keys->ChildAt(1)->Curve(), keys->ChildAt(2)->Curve()};
    FbxUnrollFilter unroll;
    EXPECT_TRUE(unroll.RunOnCurves(curves, 3));
    ExpectAngles(*keys, {{0, 0, 0, 0}, {1, -10, 0, 0}, {2, 10, 0, 0}});

    // The step of 40 degrees is large enough to be split, as the next test shows for keys a second
    // apart, so only the short interval of 0.0005 s, below 1/1200 s (about 0.00083 s), prevents it
    // here.
    KFCurveChannelNodeOwned turn = RotationNode({{0, 0, 0, 0}, {0.0005, 40, 0, 0}});
    KFCurve* turnCurves[3] = {turn->ChildAt(0)->Curve(), turn->ChildAt(1)->Curve(),
                              turn->ChildAt(2)->Curve()};
    FbxGimbleKillerFilter killer;
    EXPECT_TRUE(killer.RunOnCurves(turnCurves, 3));
    // Keys closer than 1/1200 s are never split.
    ExpectAngles(*turn, {{0, 0, 0, 0}, {0.0005, 40, 0, 0}});
}

TEST_F(RotationFiltersTest, GimbleKillerSplitsLargeStepsIntoHalvedTurns) {
    // Two keys a second apart, 40 degrees about X; expected keys from
    // rotation_filters_expected.py (halved quaternion turns, by hand).
    KFCurveChannelNodeOwned node = RotationNode({{0, 0, 0, 0}, {1, 40, 0, 0}});
    FbxGimbleKillerFilter filter;
    ASSERT_TRUE(filter.RunOnNode(node.get(), true));
    // Each added key lies a halved fraction of the way to the last one. Of 40 degrees, 20 and 10
    // both square to more than 75, so an eighth is taken: 0.125 s. About 35.07 degrees then
    // remain; a quarter, 8.77, squares to 76.9, so it is an eighth again: 0.125 + 0.875 / 8 =
    // 0.234375 s. The last two steps are halves of the final 13 degrees.
    ExpectAngles(*node, {{0.0, 0.0, 0, 0},
                         {0.125, 4.933239569, 0, 0},
                         {0.234375, 9.271623305, 0, 0},
                         {0.42578125, 16.919036810, 0, 0},
                         {0.5693359375, 22.674609354, 0, 0},
                         {0.677001953125, 26.999759972, 0, 0},
                         {0.838500976562, 33.499879986, 0, 0},
                         {1.0, 40.0, 0, 0}});
    const KFCurve& x = *node->ChildAt(0)->Curve();
    for (int32_t i = 1; i < x.CountKeys(); ++i) {
        const double step = x.GetKeyValue(i) - x.GetKeyValue(i - 1);
        EXPECT_LT(step * step, 75.0) << "key " << i;
        // Added keys are cubic with automatic, time-independent tangents.
        EXPECT_EQ(x.KeyAttributeOrDefault(i).flags, 0x2108u) << "key " << i;
    }

    // Keys of the three curves at different times are synchronised first, and
    // a flipped triple is unrolled on the way.
    KFCurveChannelNodeOwned flipped = RotationNode({{0, 0, 0, 0}, {1, 180, 180, 185}});
    // Unrolled, (180, 180, 185) is (0, 0, 5). That step squares to 25, under 75, so the two keys
    // stay two; without unrolling, the large angles would call for splitting.
    ASSERT_TRUE(filter.RunOnNode(flipped.get(), true));
    ExpectAngles(*flipped, {{0, 0, 0, 0}, {1, 0, 0, 5}});
}

TEST_F(RotationFiltersTest, RefusalsCarryTheFiltersMessages) {
    auto message = [](const FbxKeyFilter& filter) { return std::string(filter.GetStatus().MessageText()); };
    FbxGimbleKillerFilter killer;
    FbxUnrollFilter unroll;
    KFCurveChannelNodeOwned curvesNode = RotationNode({{0, 0, 0, 0}});
    KFCurve* curves[3] = {curvesNode->ChildAt(0)->Curve(), curvesNode->ChildAt(1)->Curve(),
                          curvesNode->ChildAt(2)->Curve()};

    EXPECT_FALSE(killer.RunOnCurve(curves[0]));
    EXPECT_EQ(message(killer), "Need 3 KFCurve to apply a gimble killer filter");
    EXPECT_EQ(killer.GetStatus().Code(), 1);
    EXPECT_FALSE(killer.RunOnCurves(curves, 2));
    EXPECT_EQ(message(killer), "Need 3 KFCurve to apply a gimble killer filter");

    // Only two children, so there is no third curve to complete the triples.
    KFCurveChannelNodeOwned two = KFCurveChannelNode::CreateNamed("R", Handler("Lcl Rotation"), 0, 0);
    two->AppendChild(Leaf("X", {{0, 1.0f}}));
    two->AppendChild(Leaf("Y", {{0, 1.0f}}));
    EXPECT_FALSE(killer.RunOnNode(two.get(), true));
    EXPECT_EQ(message(killer), "CurveNode does not have 3 childs");

    // Three children with keys are present here, so the layer type is the only thing left to
    // refuse.
    KFCurveChannelNodeOwned translation = RotationNode({{0, 1, 2, 3}}, Node::eLayerPlain);
    EXPECT_FALSE(killer.RunOnNode(translation.get(), true));
    EXPECT_EQ(message(killer), "Not a Rotation node");
    EXPECT_FALSE(unroll.RunOnNode(translation.get(), true));
    EXPECT_EQ(message(unroll), "Works only on rotation CurveNodes");

    KFCurveChannelNodeOwned empty = RotationNode({});
    EXPECT_FALSE(killer.RunOnNode(empty.get(), true));
    EXPECT_EQ(message(killer), "No keys");
    EXPECT_FALSE(unroll.RunOnNode(empty.get(), true));
    EXPECT_EQ(message(unroll), "No key to be filtered");

    // One curve and four curves get the same message as a node of the wrong type, so the text
    // alone does not tell these cases apart.
    EXPECT_FALSE(unroll.RunOnCurve(curves[0]));
    EXPECT_EQ(message(unroll), "Works only on rotation CurveNodes");
    EXPECT_FALSE(unroll.RunOnCurves(curves, 4));
    EXPECT_EQ(message(unroll), "Works only on rotation CurveNodes");

    // A success clears nothing by itself; Reset does, and brings the defaults back.
    unroll.SetPrecision(3.0);
    // The precision was moved off its default and the status still carries the last refusal, so
    // the checks below hold only if Reset restores both.
    unroll.Reset();
    EXPECT_EQ(unroll.GetStatus().Code(), 0);
    EXPECT_EQ(unroll.Precision(), 0.25);
    EXPECT_FALSE(unroll.StepCheck());
    EXPECT_STREQ(unroll.GetName(), "Unroll Filter");
    EXPECT_STREQ(killer.GetName(), "Gimble Killer");
}

TEST_F(RotationFiltersTest, UnrollStepMeasuresTheTurnAgainstTheAngleDistance) {
    FbxUnrollFilter filter;
    struct Case {
        double previous[3];
        double next[3];
        double expected;
    };
    // The expected value is the squared turn divided by the squared distance between the triples.
    // Equal triples would give 0 / 0 and answer 100 instead. For the flipped triple it is 100 /
    // 100900, about 0.001: a small turn written with a large change of angles scores low.
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}, 100.0},
        // 10 degrees about X, 10 apart: 10^2 / 10^2.
        {{0, 0, 0}, {10, 0, 0}, 1.0},
        // A whole turn is no turn at all.
        {{0, 0, 0}, {360, 0, 0}, 0.0},
        // The flipped triple of (0, 0, 10) turns 10 degrees from (0, 0, 0).
        {{0, 0, 0}, {180, 180, 190}, 100.0 / (180.0 * 180.0 * 2 + 190.0 * 190.0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(RotationUnrollStep(filter, c.previous, c.next), c.expected, 1e-9) << c.next[0];
    }
}

}  // namespace
}  // namespace vuvuvu::testing
