/*
 * Exercises a filter that gives a group of curves the same key times. A time keyed on one curve
 * inside the filter's span is inserted into the others, at the value they already have there, so
 * their shapes stay as they were. The group comes as an array or as the children of a node; a
 * group of one or of more than twenty curves is refused with a message. The IsNeeded calls compare
 * key times, so they answer true before a run on uneven curves and false after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/animation/kfcurve/KFCurveChannelNodeTestSupport.h"
#include "vuvuvu/animation/FbxKeySyncFilter.h"

namespace vuvuvu {
namespace {

using testing::At;
using testing::FillCurve;
using testing::KeyTimes;
using testing::kLinear;
using testing::Leaf;
using testing::Ticks;
using testing::TimesAt;

class FbxKeySyncFilterTest : public testing::KFCurveTest {};

TEST_F(FbxKeySyncFilterTest, EveryCurveGetsEveryKeyTimeAndKeepsItsShape) {
    FbxOwned<KFCurve> a = KFCurve::Create();
    FbxOwned<KFCurve> b = KFCurve::Create();
    FbxOwned<KFCurve> c = KFCurve::Create();
    FillCurve(*a, {{0.0, 0.0f, kLinear}, {1.0, 2.0f, kLinear}});
    FillCurve(*b, {{0.0, 5.0f, kLinear}, {0.5, 7.0f, kLinear}, {1.0, 5.0f, kLinear}});
    FillCurve(*c, {{0.25, 1.0f, kLinear}, {2.0, 3.0f, kLinear}});
    // A cubic curve with user slopes (one slope on both sides of a key) whose
    // shape the new keys must keep.
    constexpr uint32_t kUser = 0x408;
    FbxOwned<KFCurve> d = KFCurve::Create();
    // The last number of a key repeats the slope of the key after it, -2.0 and then 3.0. That
    // gives a key the same slope on both sides, so a new key can split a segment without a break
    // at its ends.
    FillCurve(*d, {{0.0, 0.0f, kUser, 1.5f, -2.0f},
                   {0.75, 3.0f, kUser, -2.0f, 3.0f},
                   {2.0, -1.0f, kUser, 3.0f, 0.25f}});
    // The copy has to be made before the run, because the filter inserts keys into d itself. The
    // range is wide enough to take in all its keys.
    FbxOwned<KFCurve> before = d->CloneForRange(FbxTimeValue(INT64_MIN + 1), FbxTimeValue(INT64_MAX));

    FbxKeySyncFilter filter;
    KFCurve* curves[] = {a.get(), b.get(), c.get(), d.get()};
    EXPECT_TRUE(filter.IsNeededForCurves(curves, 4));
    ASSERT_TRUE(filter.RunOnCurves(curves, 4));
    EXPECT_FALSE(filter.GetStatus().IsError());
    EXPECT_FALSE(filter.IsNeededForCurves(curves, 4));

    // The union of the four curves: 0 and 1 s are in a and b, 0.5 s comes from b, 0.25 and 2 s
    // from c, and 0.75 s from d.
    const std::vector<int64_t> all = TimesAt({0.0, 0.25, 0.5, 0.75, 1.0, 2.0});
    for (KFCurve* curve : curves) EXPECT_EQ(KeyTimes(*curve), all);
    // Linear pieces by hand; before and after their keys the curves hold their end values.
    const float aValues[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.0f};
    const float bValues[] = {5.0f, 6.0f, 7.0f, 6.0f, 5.0f, 5.0f};
    // c rises by 2 over the 1.75 s between its keys. At 0.5 s it is 0.25 s past the first one,
    // which gives 1 + 0.25 * 2 / 1.75, or 1 + 0.5 / 1.75.
    const float cValues[] = {1.0f, 1.0f, 1.0f + 0.5f / 1.75f, 1.0f + 1.0f / 1.75f, 1.0f + 1.5f / 1.75f, 3.0f};
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(a->GetKeyValue(k), aValues[k], 1e-6) << k;
        EXPECT_NEAR(b->GetKeyValue(k), bValues[k], 1e-6) << k;
        EXPECT_NEAR(c->GetKeyValue(k), cValues[k], 1e-6) << k;
    }
    // A step of 0.0625 is exact in binary, so the samples land on the key times as well as between
    // them. The half second at either end covers the part outside the keys.
    for (double t = -0.5; t <= 2.5; t += 0.0625) {
        EXPECT_NEAR(d->ValueAtTime(At(t)), before->ValueAtTime(At(t)), 1e-4) << t;
    }
}

TEST_F(FbxKeySyncFilterTest, CurvesAlreadyInStepAreLeftAsTheyAre) {
    FbxOwned<KFCurve> a = KFCurve::Create();
    FbxOwned<KFCurve> b = KFCurve::Create();
    FillCurve(*a, {{0.0, 1.0f}, {0.5, 4.0f}, {2.0, -2.0f}});
    // Mixed interpolation does not put curves out of step; the times alone are compared.
    FillCurve(*b, {{0.0, 3.0f, kLinear}, {0.5, 2.0f}, {2.0, 8.0f, kLinear}});
    KFCurve* curves[] = {a.get(), b.get()};
    FbxKeySyncFilter filter;
    EXPECT_FALSE(filter.IsNeededForCurves(curves, 2));
    // Having nothing to add still counts as success, unlike a call with one curve. The values are
    // then compared exactly, without a tolerance.
    ASSERT_TRUE(filter.RunOnCurves(curves, 2));
    EXPECT_EQ(KeyTimes(*a), TimesAt({0.0, 0.5, 2.0}));
    EXPECT_EQ(KeyTimes(*b), TimesAt({0.0, 0.5, 2.0}));
    const float values[] = {1.0f, 4.0f, -2.0f, 3.0f, 2.0f, 8.0f};
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(a->GetKeyValue(k), values[k]);
        EXPECT_EQ(b->GetKeyValue(k), values[3 + k]);
    }

    // The same count at other times, and another count, both need it.
    FbxOwned<KFCurve> shifted = KFCurve::Create();
    FillCurve(*shifted, {{0.0, 1.0f}, {0.6, 4.0f}, {2.0, -2.0f}});
    KFCurve* differentTimes[] = {a.get(), shifted.get()};
    EXPECT_TRUE(filter.IsNeededForCurves(differentTimes, 2));
    FbxOwned<KFCurve> shorter = KFCurve::Create();
    FillCurve(*shorter, {{0.0, 1.0f}, {0.5, 4.0f}});
    KFCurve* differentCounts[] = {a.get(), shorter.get()};
    EXPECT_TRUE(filter.IsNeededForCurves(differentCounts, 2));
}

TEST_F(FbxKeySyncFilterTest, OnlyKeyTimesWithinTheSpanAreShared) {
    // a: keys at 0, 1 and 2 s (1 s left out where said); b: keys at 0.5 and 1.5 s.
    const struct {
        double start, stop;
        bool middleKey;
        std::vector<int64_t> aTimes, bTimes;
    } cases[] = {
        // Keys at the start and at the stop themselves count.
        {0.5, 1.5, true, TimesAt({0.0, 0.5, 1.0, 1.5, 2.0}), TimesAt({0.5, 1.0, 1.5})},
        {0.6, 1.5, true, TimesAt({0.0, 1.0, 1.5, 2.0}), TimesAt({0.5, 1.0, 1.5})},
        {0.2, 0.9, true, TimesAt({0.0, 0.5, 1.0, 2.0}), TimesAt({0.5, 1.5})},
        {0.0, 10.0, false, TimesAt({0.0, 0.5, 1.5, 2.0}), TimesAt({0.0, 0.5, 1.5, 2.0})},
    };
    for (const auto& c : cases) {
        FbxOwned<KFCurve> a = KFCurve::Create();
        FbxOwned<KFCurve> b = KFCurve::Create();
        FillCurve(*a, {{0.0, 0.0f, kLinear}, {2.0, 4.0f, kLinear}});
        FillCurve(*b, {{0.5, 1.0f, kLinear}, {1.5, 3.0f, kLinear}});
        // Goes in on the straight line from 0 to 4, so a has another key time but the same shape.
        if (c.middleKey) a->InsertKeyKeepingShape(At(1.0));
        KFCurve* curves[] = {a.get(), b.get()};
        FbxKeySyncFilter filter;
        filter.SetStartTime(At(c.start));
        filter.SetStopTime(At(c.stop));
        ASSERT_TRUE(filter.RunOnCurves(curves, 2));
        EXPECT_EQ(KeyTimes(*a), c.aTimes) << c.start << " " << c.stop;
        EXPECT_EQ(KeyTimes(*b), c.bTimes) << c.start << " " << c.stop;
    }
}

TEST_F(FbxKeySyncFilterTest, KeysOneTickApartAreBothShared) {
    FbxOwned<KFCurve> a = KFCurve::Create();
    FbxOwned<KFCurve> b = KFCurve::Create();
    FillCurve(*a, {{0.0, 0.0f, kLinear}, {1.0, 2.0f, kLinear}});
    FillCurve(*b, {{0.0, 1.0f, kLinear}, {1.0, 1.0f, kLinear}});
    // One tick is the smallest step in time. Times must be matched exactly, since any tolerance
    // would merge 0 and 1 and leave b without its third key.
    a->InsertKeyKeepingShape(FbxTimeValue(1));
    KFCurve* curves[] = {a.get(), b.get()};
    FbxKeySyncFilter filter;
    ASSERT_TRUE(filter.RunOnCurves(curves, 2));
    const std::vector<int64_t> times = {0, 1, Ticks(1.0)};
    EXPECT_EQ(KeyTimes(*a), times);
    EXPECT_EQ(KeyTimes(*b), times);
}

TEST_F(FbxKeySyncFilterTest, RefusalsReportTheirMessages) {
    FbxOwned<KFCurve> a = KFCurve::Create();
    FillCurve(*a, {{0.0, 0.0f}, {1.0, 1.0f}});
    FbxKeySyncFilter filter;
    EXPECT_STREQ(filter.GetName(), "FCurve Key Synchronizer");
    // A lone curve has nothing to be out of step with, so the question is answered with no while
    // an actual run on it is refused.
    EXPECT_FALSE(filter.IsNeededForCurve(a.get()));

    EXPECT_FALSE(filter.RunOnCurve(a.get()));
    EXPECT_EQ(filter.GetStatus().Code(), 1);
    EXPECT_STREQ(filter.GetStatus().MessageText(), "No keys were changed by filter");
    // Clears the first refusal, so that the code and text checked next come from the array call.
    filter.Reset();

    KFCurve* one[] = {a.get()};
    EXPECT_FALSE(filter.RunOnCurves(one, 1));
    EXPECT_EQ(filter.GetStatus().Code(), 1);
    // The two refusals differ in wording, "No keys" for a single curve and "No key" for an array
    // of one, and both are compared to the letter.
    EXPECT_STREQ(filter.GetStatus().MessageText(), "No key were changed by filter");
    EXPECT_EQ(a->CountKeys(), 2);
}

TEST_F(FbxKeySyncFilterTest, AtMostTwentyCurvesAreSynchronised) {
    const char* kTooMany = "Curve count is too high. No support above 20 curves";
    // The last accepted count and the first refused one.
    for (int32_t count : {20, 21}) {
        // Curve i has one key at i seconds.
        std::vector<FbxOwned<KFCurve>> owned;
        // These are plain pointers into the curves held by the owned vector, which therefore has
        // to outlive all four calls.
        std::vector<KFCurve*> curves;
        KFCurveChannelNodeOwned node =
            KFCurveChannelNode::CreateNamed("Many", testing::Handler("Number"), 0, 0);
        for (int32_t i = 0; i < count; ++i) {
            owned.push_back(KFCurve::Create());
            FillCurve(*owned.back(), {{static_cast<double>(i), static_cast<float>(i), kLinear}});
            curves.push_back(owned.back().get());
            KFCurveChannelNodeOwned child = Leaf("C", {{static_cast<double>(i), 1.0f, kLinear}});
            node->AppendChild(static_cast<KFCurveChannelNodeOwned&&>(child));
        }
        const bool accepted = count <= 20;
        // The two questions come before the two runs. After a run the curves are in step, and
        // IsNeeded would answer false for the accepted count too. A new filter for each call keeps
        // an earlier status out of the check.
        for (int32_t through = 0; through < 4; ++through) {
            FbxKeySyncFilter filter;
            bool result = false;
            switch (through) {
                case 0:
                    result = filter.IsNeededForCurves(curves.data(), count);
                    break;
                case 1:
                    result = filter.IsNeededForNode(node.get(), false);
                    break;
                case 2:
                    result = filter.RunOnNode(node.get(), false);
                    break;
                default:
                    result = filter.RunOnCurves(curves.data(), count);
                    break;
            }
            EXPECT_EQ(result, accepted) << count << " " << through;
            if (accepted) {
                EXPECT_FALSE(filter.GetStatus().IsError());
            } else {
                // The questions report the refusal as well, so a false answer can mean too many
                // curves and not just curves in step.
                EXPECT_STREQ(filter.GetStatus().MessageText(), kTooMany) << through;
            }
        }
        // Twenty curves with twenty different times end up with 20 keys each. After a refusal a
        // curve still has its single key, so nothing was inserted before the count was checked.
        const int32_t expectedKeys = accepted ? count : 1;
        for (KFCurve* curve : curves) EXPECT_EQ(curve->CountKeys(), expectedKeys);
        for (int32_t i = 0; i < node->ChildCount(); ++i) {
            EXPECT_EQ(node->ChildAt(i)->Curve()->CountKeys(), expectedKeys);
        }
    }
}

TEST_F(FbxKeySyncFilterTest, NodesSynchroniseTheCurvesOfTheirChildren) {
    KFCurveChannelNodeOwned node =
        testing::Vector3Node("R", "Lcl Rotation", 2, {{0.0, 0.0f}, {1.0, 10.0f}}, {{0.5, 5.0f}}, {});
    // A child without a curve is left out.
    node->AppendChild(KFCurveChannelNode::CreateNamed("W", testing::Handler("Number"), 0, 0));
    FbxKeySyncFilter filter;
    EXPECT_TRUE(filter.IsNeededForNode(node.get(), false));
    // Passing false still reaches the direct children, because their curves are the group to be
    // synchronised. The default walk of the base class would stop at the node's own curve.
    ASSERT_TRUE(filter.RunOnNode(node.get(), false));
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(KeyTimes(*node->ChildAt(i)->Curve()), TimesAt({0.0, 0.5, 1.0}));
    EXPECT_FALSE(filter.IsNeededForNode(node.get(), false));
    // The empty curve takes its static value at every key; Y holds 5 throughout.
    EXPECT_EQ(node->ChildAt(1)->Curve()->GetKeyValue(0), 5.0f);
    EXPECT_EQ(node->ChildAt(1)->Curve()->GetKeyValue(2), 5.0f);
}

}  // namespace
}  // namespace vuvuvu
