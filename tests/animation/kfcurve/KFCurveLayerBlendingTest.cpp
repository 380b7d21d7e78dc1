/*
 * Exercises what animation layers need from curves and channel trees: finding the next key over
 * several channels, breaking a key's tangents where it leaves a reference curve, numbering time
 * warp nodes, and combining or inverting values by layer type. Curves are filled from short key
 * lists, and NodeWithChildren builds the small trees. The tangent test on a bare curve comes
 * first, and the tree test repeats its numbers through child nodes. The time warp table is reached
 * through static calls and outlives a test, so its test clears it before and after use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "KFCurveTestSupport.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/animation/kfcurve/KFCurveLayerBlending.h"
#include "vuvuvu/animation/kfcurve/KFCurveTimeWarpTable.h"

namespace vuvuvu {
namespace {

using testing::FillCurve;
using testing::kLinear;
using testing::kUser;
using testing::Ticks;

class KFCurveLayerBlendingTest : public testing::KFCurveTest {};

// Each cursor holds a curve and the index to search from. The call moves an index past keys at or
// before the given time, then answers the earliest remaining key time and the channels that have a
// key there. At 1.0, curve a steps from index 0 to 1 (its key at 3.0) while b stays at 0 (its key
// at 2.0), so the answer is 2.0 on channel 1 alone.
TEST_F(KFCurveLayerBlendingTest, NextKeyTimeAcrossChannels) {
    FbxOwned<KFCurve> a = KFCurve::Create();
    FbxOwned<KFCurve> b = KFCurve::Create();
    FbxOwned<KFCurve> c = KFCurve::Create();
    FillCurve(*a, {{1.0, 0.0f}, {3.0, 0.0f}});
    FillCurve(*b, {{2.0, 0.0f}, {3.0, 0.0f}});
    FillCurve(*c, {{1.0, 0.0f}});
    const struct {
        double time;
        int32_t indexA, indexB, indexC;
        double next;  // < 0: no key left
        std::vector<int32_t> channels;
        // Index expected after the call; 2 equals the key count of a and of b, which is how a
        // cursor with no key left stands.
        int32_t afterA, afterB;
    } cases[] = {
        // Channels 0, 1 and 3 of one group; channel 3 holds curve c.
        {0.0, 0, 0, 0, 1.0, {0, 3}, 0, 0}, {1.0, 0, 0, 0, 2.0, {1}, 1, 0}, {1.5, 1, 0, 1, 2.0, {1}, 1, 0},
        {2.0, 1, 0, 1, 3.0, {0, 1}, 1, 1}, {3.0, 1, 1, 1, -1.0, {}, 2, 2},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.time);
        KFCurveChannelCursorGroup group;
        group.cursors[0] = {a.get(), t.indexA};
        group.cursors[1] = {b.get(), t.indexB};
        group.cursors[3] = {c.get(), t.indexC};
        FbxDynArray<int32_t> channels;
        // A stale entry that must be gone afterwards: the count check below would fail if results
        // were added behind it.
        channels.Append(9);
        const int64_t next = NextKeyTimeAcrossChannels(Ticks(t.time), &group, 1, &channels);
        EXPECT_EQ(next, t.next < 0 ? INT64_MAX : Ticks(t.next));
        // With no key left only the time and the cursors are checked, not what the list then
        // holds.
        if (t.next >= 0) {
            ASSERT_EQ(channels.Count(), static_cast<int32_t>(t.channels.size()));
            for (int32_t i = 0; i < channels.Count(); ++i) EXPECT_EQ(channels[i], t.channels[i]);
        }
        EXPECT_EQ(group.cursors[0].index, t.afterA);
        EXPECT_EQ(group.cursors[1].index, t.afterB);
    }
    // Groups are walked alike; the same channel from two groups is listed once.
    KFCurveChannelCursorGroup groups[2];
    // Both curves have a key at 1.0 on channel 2, so the tie between the groups would list the
    // channel twice if duplicates were kept.
    groups[0].cursors[2] = {a.get(), 0};
    groups[1].cursors[2] = {c.get(), 0};
    FbxDynArray<int32_t> channels;
    EXPECT_EQ(NextKeyTimeAcrossChannels(Ticks(0.5), groups, 2, &channels), Ticks(1.0));
    ASSERT_EQ(channels.Count(), 1);
    EXPECT_EQ(channels[0], 2);
    // Zero groups and no list to fill are accepted, and the answer is the same INT64_MAX that
    // stands for no key left.
    EXPECT_EQ(NextKeyTimeAcrossChannels(0, nullptr, 0, nullptr), INT64_MAX);
}

// For each side of a key, the slope from the key to the reference one step away is set against the
// slope the curve has there. A difference beyond the threshold breaks the tangent and stores the
// slopes towards the reference; otherwise the key is left alone.
TEST_F(KFCurveLayerBlendingTest, BreakKeyTangentAgainstReference) {
    // The reference is the line v = 2t.
    FbxOwned<KFCurve> reference = KFCurve::Create();
    FillCurve(*reference, {{0.0, 0.0f, kLinear}, {4.0, 8.0f, kLinear}});
    const FbxTimeValue step(Ticks(0.1));
    {
        // Keys on the line with slopes 2: nothing changes.
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve, {{0.0, 0.0f, kUser, 2, 2}, {1.0, 2.0f, kUser, 2, 2}, {2.0, 4.0f, kUser, 2, 2}});
        // The address is kept, not just the flags, so the check below also notices a record
        // replaced by an equal copy.
        const KFCurveKeyAttribute* before = curve->KeyRecordAt(1).attribute;
        for (int32_t n = 0; n < 3; ++n)
            KFCurve::BreakKeyTangentAgainst(n, curve.get(), reference.get(), step, 0.01f);
        EXPECT_EQ(curve->KeyRecordAt(1).attribute, before);
        EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, kUser);
    }
    // Key 1 off the line at 3: left slope (3 - 1.8) / 0.1 = 12, right (2.2 - 3) / 0.1 = -8.
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f, kUser, 2, 2}, {1.0, 3.0f, kUser, 2, 2}, {2.0, 4.0f, kUser, 2, 2}});
    // Key 1 now shares its attribute record with its neighbours, so breaking it must give it a
    // record of its own; writing in place would change keys 0 and 2 as well.
    curve->ShareIdenticalAttributes(0, 2);
    ASSERT_EQ(curve->KeyRecordAt(0).attribute, curve->KeyRecordAt(2).attribute);
    // Refused: no reference, a step under one tick, an index outside.
    KFCurve::BreakKeyTangentAgainst(1, curve.get(), nullptr, step, 0.01f);
    KFCurve::BreakKeyTangentAgainst(1, curve.get(), reference.get(), FbxTimeValue(0), 0.01f);
    KFCurve::BreakKeyTangentAgainst(3, curve.get(), reference.get(), step, 0.01f);
    KFCurve::BreakKeyTangentAgainst(1, nullptr, reference.get(), step, 0.01f);
    // One check covers the refused calls on this curve; the call with a null curve has only to
    // return.
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, kUser);
    // Within a wide threshold nothing breaks either.
    KFCurve::BreakKeyTangentAgainst(1, curve.get(), reference.get(), step, 20.0f);
    // The slopes are 12 against 2 on the left and -8 against 2 on the right, so each side is off
    // by 10, which stays under 20.
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, kUser);
    KFCurve::BreakKeyTangentAgainst(1, curve.get(), reference.get(), step, 0.01f);
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, 0xc08u);
    EXPECT_NEAR(curve->KeyLeftDerivative(1), 12.0f, 1e-3);
    EXPECT_NEAR(curve->KeyRightDerivative(1), -8.0f, 1e-3);
    // The other keys keep their own kind and right slopes.
    EXPECT_EQ(curve->KeyAttributeOrDefault(2).flags, kUser);
    // Only the right slope of key 0 is compared, because its second slope, data1, is the left
    // slope of key 1 and does change with the break.
    EXPECT_EQ(curve->KeyAttributeOrDefault(0).data0, 2.0f);
    EXPECT_EQ(curve->KeyAttributeOrDefault(2).data0, 2.0f);

    // The last key has only a left side: (4 - 3.8) / 0.1 = 2 against its own
    // left slope, and a right slope of 0 when it breaks.
    FbxOwned<KFCurve> last = KFCurve::Create();
    // The 5 is the second slope of key 0 and so the left slope arriving at key 1. It differs from
    // the 2 towards the reference by 3, which is what makes the last key break.
    FillCurve(*last, {{0.0, 0.0f, kUser, 2, 5}, {2.0, 4.0f, kUser, 2, 2}});
    KFCurve::BreakKeyTangentAgainst(1, last.get(), reference.get(), step, 0.01f);
    EXPECT_EQ(last->KeyAttributeOrDefault(1).flags, 0xc08u);
    EXPECT_NEAR(last->KeyLeftDerivative(1), 2.0f, 1e-3);
}

TEST_F(KFCurveLayerBlendingTest, TimeWarpTableLookups) {
    // Any distinct addresses serve as nodes here.
    int nodes[3];
    // These addresses point at plain ints, so the table may store and compare them but must never
    // read through them.
    auto* first = reinterpret_cast<KFCurveChannelNode*>(&nodes[0]);
    auto* second = reinterpret_cast<KFCurveChannelNode*>(&nodes[1]);
    auto* absent = reinterpret_cast<KFCurveChannelNode*>(&nodes[2]);
    // Entries left by an earlier user of the table would upset the lookups and the count below.
    KFCurveTimeWarpTable::Clear();
    EXPECT_EQ(KFCurveTimeWarpTable::FindById(1), nullptr);
    EXPECT_TRUE(KFCurveTimeWarpTable::Install(first, 7));
    EXPECT_TRUE(KFCurveTimeWarpTable::Install(second, 2));
    // Number 0 and a null node are both refused, and the later lookups of absent and of number 3
    // confirm that nothing was stored.
    EXPECT_FALSE(KFCurveTimeWarpTable::Install(absent, 0));
    EXPECT_FALSE(KFCurveTimeWarpTable::Install(nullptr, 3));
    EXPECT_EQ(KFCurveTimeWarpTable::FindById(7), first);
    EXPECT_EQ(KFCurveTimeWarpTable::FindById(2), second);
    EXPECT_EQ(KFCurveTimeWarpTable::FindById(3), nullptr);
    int32_t number = 0;
    EXPECT_TRUE(KFCurveTimeWarpTable::FindId(second, number));
    EXPECT_EQ(number, 2);
    EXPECT_FALSE(KFCurveTimeWarpTable::FindId(absent, number));
    // Installed again, a node takes its new number.
    EXPECT_TRUE(KFCurveTimeWarpTable::Install(first, 9));
    // The count stays at 2 because the new number replaces the old one, which then finds nothing.
    EXPECT_EQ(KFCurveTimeWarpTable::Count(), 2);
    EXPECT_EQ(KFCurveTimeWarpTable::FindById(7), nullptr);
    EXPECT_EQ(KFCurveTimeWarpTable::FindById(9), first);
    // The stored addresses belong to a local array, so they must not stay in the table once this
    // test returns.
    KFCurveTimeWarpTable::Clear();
    EXPECT_EQ(KFCurveTimeWarpTable::Count(), 0);
    EXPECT_FALSE(KFCurveTimeWarpTable::FindId(first, number));
}

// Builds a parent whose children each own a new curve without keys. At most four children can be
// asked for, since the names come from a fixed array of four and the index isn't checked.
KFCurveChannelNodeOwned NodeWithChildren(int32_t layerType, int32_t children) {
    KFCurveChannelNodeOwned node = KFCurveChannelNode::Create("N", "N", nullptr, 0, 0);
    const char* const names[] = {"X", "Y", "Z", "W"};
    for (int32_t i = 0; i < children; ++i) {
        KFCurveChannelNodeOwned child = KFCurveChannelNode::Create(names[i], names[i], nullptr, 0, 0);
        child->SetCurve(KFCurve::Create());
        // The parent takes ownership here, so child is not to be used after this line.
        node->AppendChild(std::move(child));
    }
    node->SetLayerType(layerType);
    return node;
}

// CombineLayerValues and InvertLayerValues answer how many values the node has, and the layer type
// picks the arithmetic: 1 adds, 2 composes Euler angles, 3 multiplies and 4 treats the values as a
// quaternion. The number after the output array is its room, which may exceed the count.
TEST_F(KFCurveLayerBlendingTest, CombineAndInvertByLayerType) {
    const double a[4] = {1, 2, 3, 0};
    const double b[4] = {10, 20, 30, 0};
    double out[4] = {0, 0, 0, 0};
    KFCurveChannelNodeOwned additive = NodeWithChildren(1, 3);
    ASSERT_EQ(KFCurveChannelNode::CombineLayerValues(*additive, out, 4, a, b), 3);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[2], 33);
    const double sum[3] = {11, 22, 33};
    ASSERT_EQ(KFCurveChannelNode::InvertLayerValues(*additive, out, 4, sum), 3);
    EXPECT_EQ(out[0], -11);
    EXPECT_EQ(out[2], -33);
    // Too little room: nothing written, the count needed answered.
    out[0] = 7;
    EXPECT_EQ(KFCurveChannelNode::CombineLayerValues(*additive, out, 2, a, b), 3);
    EXPECT_EQ(out[0], 7);

    // Multiplicative, with 0 inverted to 0 rather than infinity.
    KFCurveChannelNodeOwned product = NodeWithChildren(3, 3);
    ASSERT_EQ(KFCurveChannelNode::CombineLayerValues(*product, out, 4, a, b), 3);
    EXPECT_EQ(out[1], 40);
    const double factors[3] = {2, 0, -4};
    // Per channel the inverse is 1 / value: 1 / 2 = 0.5 and 1 / -4 = -0.25.
    ASSERT_EQ(KFCurveChannelNode::InvertLayerValues(*product, out, 4, factors), 3);
    EXPECT_EQ(out[0], 0.5);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], -0.25);

    // A leaf with a curve has one value.
    KFCurveChannelNodeOwned leaf = KFCurveChannelNode::Create("L", "L", nullptr, 1, 0);
    leaf->SetCurve(KFCurve::Create());
    // No layer type was set on this leaf, and its one value is added: 1 + 10 = 11.
    ASSERT_EQ(KFCurveChannelNode::CombineLayerValues(*leaf, out, 4, a, b), 1);
    EXPECT_EQ(out[0], 11);

    // Euler rotations about one axis add up; a rotation and its inverse cancel.
    KFCurveChannelNodeOwned euler = NodeWithChildren(2, 3);
    const double x30[3] = {30, 0, 0};
    const double x45[3] = {45, 0, 0};
    // Angles are in degrees, and the comparisons allow for rounding.
    ASSERT_EQ(KFCurveChannelNode::CombineLayerValues(*euler, out, 4, x30, x45), 3);
    EXPECT_NEAR(out[0], 75, 1e-9);
    EXPECT_NEAR(out[1], 0, 1e-9);
    const double x90[3] = {90, 0, 0};
    double inverse[4];
    ASSERT_EQ(KFCurveChannelNode::InvertLayerValues(*euler, inverse, 4, x90), 3);
    EXPECT_NEAR(inverse[0], -90, 1e-9);
    ASSERT_EQ(KFCurveChannelNode::CombineLayerValues(*euler, out, 4, x90, inverse), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(out[i], 0, 1e-9);

    // Quaternions: Hamilton product and conjugate.
    KFCurveChannelNodeOwned quaternion = NodeWithChildren(4, 4);
    // The real part comes last. The squares sum to 4 * 0.25 = 1, so the conjugate, which negates
    // the first three values and keeps the fourth, is also the inverse.
    const double q[4] = {0.5, 0.5, 0.5, 0.5};
    ASSERT_EQ(KFCurveChannelNode::InvertLayerValues(*quaternion, out, 4, q), 4);
    EXPECT_EQ(out[0], -0.5);
    EXPECT_EQ(out[3], 0.5);
    // A separate array receives the product because out is one of its inputs.
    double unit[4];
    ASSERT_EQ(KFCurveChannelNode::CombineLayerValues(*quaternion, unit, 4, q, out), 4);
    EXPECT_NEAR(unit[0], 0, 1e-12);
    EXPECT_NEAR(unit[3], 1, 1e-12);
    // i * j = k.
    const double i[4] = {1, 0, 0, 0};
    const double j[4] = {0, 1, 0, 0};
    // The order of the operands matters: j * i would give -1 in the third value.
    ASSERT_EQ(KFCurveChannelNode::CombineLayerValues(*quaternion, out, 4, i, j), 4);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[3], 0);
}

TEST_F(KFCurveLayerBlendingTest, InterpolationTestAndTangentBreakingOverTrees) {
    KFCurveChannelNodeOwned node = NodeWithChildren(0, 2);
    // Child 1 keeps a curve without keys, which doesn't count against the answer.
    FillCurve(*node->ChildAt(0)->Curve(), {{0.0, 0.0f, kLinear}, {1.0, 1.0f, kLinear}});
    bool all = true;
    bool keys = false;
    KFCurveChannelNode::AllKeysHaveInterpolation(node.get(), 0x4, false, all, keys);
    EXPECT_TRUE(all);
    EXPECT_TRUE(keys);
    KFCurveChannelNode::AllKeysHaveInterpolation(node.get(), 0x8, false, all, keys);
    EXPECT_FALSE(all);
    // Layers are tested only when asked for.
    node->EnsureLayer(1);
    FillCurve(*node->NextLayer()->ChildAt(1)->Curve(), {{0.0, 0.0f, 0x2}});
    // The previous query left this false, so it is set back before the next one.
    all = true;
    KFCurveChannelNode::AllKeysHaveInterpolation(node.get(), 0x4, false, all, keys);
    EXPECT_TRUE(all);
    KFCurveChannelNode::AllKeysHaveInterpolation(node.get(), 0x4, true, all, keys);
    EXPECT_FALSE(all);
    // A tree without keys says so.
    KFCurveChannelNodeOwned empty = NodeWithChildren(0, 3);
    all = true;
    keys = false;
    KFCurveChannelNode::AllKeysHaveInterpolation(empty.get(), 0x8, true, all, keys);
    // Finding no keys leaves all true, so a caller has to read keys as well before trusting it.
    EXPECT_TRUE(all);
    EXPECT_FALSE(keys);

    // Breaking walks the children pairwise; differing child counts stop it.
    KFCurveChannelNodeOwned reference = NodeWithChildren(0, 2);
    FillCurve(*reference->ChildAt(0)->Curve(), {{0.0, 0.0f, kLinear}, {4.0, 8.0f, kLinear}});
    KFCurveChannelNodeOwned target = NodeWithChildren(0, 2);
    FillCurve(*target->ChildAt(0)->Curve(),
              {{0.0, 0.0f, kUser, 2, 2}, {1.0, 3.0f, kUser, 2, 2}, {2.0, 4.0f, kUser, 2, 2}});
    KFCurveChannelNodeOwned other = NodeWithChildren(0, 3);
    KFCurveChannelNode::BreakTangentsAgainst(target.get(), other.get(), FbxTimeValue(Ticks(0.1)), 0.01f);
    KFCurveChannelNode::BreakTangentsAgainst(target.get(), reference.get(), FbxTimeValue(0), 0.01f);
    // Neither the reference with three children nor the step of zero may have touched the first
    // pair of curves.
    EXPECT_EQ(target->ChildAt(0)->Curve()->KeyAttributeOrDefault(1).flags, kUser);
    KFCurveChannelNode::BreakTangentsAgainst(target.get(), reference.get(), FbxTimeValue(Ticks(0.1)), 0.01f);
    EXPECT_EQ(target->ChildAt(0)->Curve()->KeyAttributeOrDefault(1).flags, 0xc08u);
    EXPECT_NEAR(target->ChildAt(0)->Curve()->KeyLeftDerivative(1), 12.0f, 1e-3);
}

}  // namespace
}  // namespace vuvuvu
