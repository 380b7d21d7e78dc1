/*
 * Checks edits made to single keys of a KFCurve: slopes, weights, velocities, flag bits, TCB
 * parameters and scaling. Apart from two tests that work on a bare attribute or description, each
 * builds a small curve with FillCurve, edits it and reads the stored attributes back. What ties
 * them together is where a tangent lives: the right side of key i is in data0, weight0 and
 * velocity0 of its own attribute, while the left side of key i + 1 is in data1, weight1 and
 * velocity1 of that same attribute. An edit of a left side therefore shows up on the key before.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "KFCurveTestSupport.h"

namespace vuvuvu {
namespace {

using testing::FillCurve;
using testing::KeySpec;
using testing::kThirdWeights;
using testing::kUser;
using testing::kUserBreak;
using testing::Ticks;

// A key with these flags keeps a float in word 2, where other keys pack two 16-bit weights, so a
// weight written there would destroy it.
constexpr uint32_t kTcb = 0x208;

class KFCurveEditingTest : public testing::KFCurveTest {};

TEST_F(KFCurveEditingTest, DataValuesAreEncodedClampedAndSaturated) {
    const struct {
        int32_t index;
        float value;
        int32_t stored;
    } cases[] = {
        {2, 1.5f, 9899},     {2, 0.0f, 1},      {2, -3.0f, 1},
        {2, 0.5f, 4999},     {3, 0.99f, 9899},  {3, 0.25f, 2499},
        {4, 2.0f, 19998},    {4, -1.0f, -9999}, {4, 10.0f, 32767},
        {5, -10.0f, -32768}, {5, 1e30f, 32767}, {4, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve, {{0.0, 0.0f, kUser}, {1.0, 1.0f, kUser}});
        curve->SetKeyDataValue(0, c.index, c.value);
        const KFCurveKeyAttribute& a = curve->KeyAttributeOrDefault(0);
        const int32_t stored = c.index == 2   ? a.weight0
                               : c.index == 3 ? a.weight1
                               : c.index == 4 ? a.velocity0
                                              : a.velocity1;
        EXPECT_EQ(stored, c.stored) << c.index << " " << c.value;
    }
    // 3.2767 * 9999 is about 32763.7, still inside the int16 range, so it is cut and not
    // saturated. Infinity has to be caught before the conversion to an integer, which is undefined
    // for values out of range.
    EXPECT_EQ(KFCurveEncodeVelocity(3.2767f), 32763);
    EXPECT_EQ(KFCurveEncodeVelocity(-std::numeric_limits<float>::infinity()), INT16_MIN);
}

// A tiny weight loses much of its precision when stored, and the slope makes up for it: 0.005 *
// 9999 = 49.995 is stored as 49, so a slope of 10 becomes about 10.203 and the product stays the
// same. 0.00001 is raised to 1 and the slope drops to about 0.9999. The weights 0.5 and 2.0 leave
// the slope at 10, even though 2.0 is clamped.
TEST_F(KFCurveEditingTest, EncodeKeyWeightKeepsSlopeTimesWeight) {
    const struct {
        int32_t index;
        float weight;
        int16_t stored;
        float slope;  // the slope after, from 10
    } cases[] = {
        {2, 0.005f, 49, 10.0f * 0.005f * 9999.0f / 49.0f},
        {3, 0.005f, 49, 10.0f * 0.005f * 9999.0f / 49.0f},
        {2, 0.00001f, 1, 10.0f * 0.00001f * 9999.0f},
        {2, 0.5f, 4999, 10.0f},
        {3, 2.0f, 9899, 10.0f},
    };
    for (const auto& c : cases) {
        KFCurveKeyAttribute a = {kUser, 10.0f, 10.0f, 3333, 3333, 0, 0, 1};
        KFCurve::EncodeKeyWeight(c.index, c.weight, a);
        const int16_t weight = c.index == 2 ? a.weight0 : a.weight1;
        const float slope = c.index == 2 ? a.data0 : a.data1;
        EXPECT_EQ(weight, c.stored) << c.weight;
        EXPECT_FLOAT_EQ(slope, c.slope) << c.weight;
        // The slope of the other side belongs to another key's tangent and must not move.
        EXPECT_EQ(c.index == 2 ? a.data1 : a.data0, 10.0f);
    }
}

TEST_F(KFCurveEditingTest, FlagSettersKeepTheirFields) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f, kUser}, {1.0, 1.0f, 0x4}, {2.0, 2.0f, kUser}});
    // On the cubic key 0x100 brings 0x2000 with it, giving 0x2108; the linear key below ends at
    // 0x104 without it.
    curve->SetKeyTangentModeBits(0, 0x100);
    EXPECT_EQ(curve->KeyAttributeOrDefault(0).flags, 0x2108u);
    curve->SetKeyTangentModeBits(1, 0x100);
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, 0x104u);
    // The value is all ones, so the mask decides what changes, and of its two bits only 0x1000000
    // shows up in the flags.
    curve->SetKeyWeightedBits(2, 0xffffffffu, 0x1000000 | 0x8);
    EXPECT_EQ(curve->KeyAttributeOrDefault(2).flags, kUser | 0x1000000u);
    // Here the mask is all ones, yet the weighted bit set just before survives: the setter stays
    // within the velocity bits.
    curve->SetKeyVelocityBits(2, 0x20000000, 0xffffffffu);
    EXPECT_EQ(curve->KeyAttributeOrDefault(2).flags, kUser | 0x1000000u | 0x20000000u);

    // An unchanged value sends nothing.
    int32_t deliveries = 0;
    curve->AddChangeCallback(
        [](KFCurve*, const KFCurveChangeRecord*, void* data) { ++*static_cast<int32_t*>(data); },
        &deliveries);
    curve->SetKeyTangentModeBits(0, 0x100);
    curve->SetKeyDataValue(0, 0, 0.0f);
    curve->SetKeyDataWord(0, 2, std::bit_cast<float>(kThirdWeights));
    EXPECT_EQ(deliveries, 0);
    // The words go in as raw bits behind a float. The low half is velocity0 and the high half
    // velocity1, so 0x00050007 reads back as 7 and 5.
    curve->SetKeyDataWord(0, 3, std::bit_cast<float>(0x00050007u));
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(curve->KeyAttributeOrDefault(0).velocity0, 7);
    EXPECT_EQ(curve->KeyAttributeOrDefault(0).velocity1, 5);
}

TEST_F(KFCurveEditingTest, SidesRefusedOnTcbAndOutsideTheKeys) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f, kTcb, 0.5f, 0.25f, std::bit_cast<uint32_t>(0.75f)},
                       {1.0, 1.0f, kUser},
                       {2.0, 2.0f, kUser}});
    // A copy, not a reference, because the attribute is compared after the calls that might write
    // to it.
    const KFCurveKeyAttribute before = curve->KeyAttributeOrDefault(0);
    // The left side of key 1 would be written into weight1 and velocity1 of key 0. Key 0 is a TCB
    // key whose word 2 is the float 0.75, so the calls must do nothing, and neither may they set a
    // flag.
    curve->SetKeyLeftWeight(1, 0.5f, false);
    curve->SetKeyLeftVelocity(1, 0.5f);
    curve->SetKeyRightWeight(0, 0.5f, true);
    const KFCurveKeyAttribute& after = curve->KeyAttributeOrDefault(0);
    EXPECT_EQ(after.flags, before.flags);
    EXPECT_EQ(after.WeightWord(), before.WeightWord());
    EXPECT_EQ(after.VelocityWord(), before.VelocityWord());
    // The last key has no right side, key 0 no left side.
    curve->SetKeyRightWeight(2, 0.5f, false);
    curve->SetKeyLeftWeight(0, 0.5f, false);
    curve->SetKeyRightDerivative(2, 4.0f);
    EXPECT_EQ(curve->KeyAttributeOrDefault(2).flags, kUser);
    EXPECT_EQ(curve->KeyAttributeOrDefault(2).data0, 0.0f);

    // Both edits land in key 1's attribute: its own right weight in weight0 (0.5 is 4999) with
    // flag 0x1000000, and the left velocity of key 2 in velocity1 (0.25 is 2499) with flag
    // 0x20000000.
    curve->SetKeyRightWeight(1, 0.5f, false);
    curve->SetKeyLeftVelocity(2, 0.25f);
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, kUser | 0x1000000u | 0x20000000u);
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).weight0, 4999);
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).velocity1, 2499);
}

TEST_F(KFCurveEditingTest, LeftDerivativeOfAUserKeyWithoutBreakSetsItsRightSlope) {
    for (uint32_t mode : {kUser, kUserBreak}) {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve,
                  {{0.0, 0.0f, kUser, 1.0f, 1.0f}, {1.0, 1.0f, mode, 2.0f, 2.0f}, {2.0, 0.0f, kUser}});
        // The left slope of key 1 is written to data1 of key 0 in both modes. Without a break the
        // two sides are one tangent, so data0 of key 1 follows from 2 to 5; with a break it stays
        // at 2.
        curve->SetKeyLeftDerivative(1, 5.0f);
        EXPECT_EQ(curve->KeyDataValue(0, 1), 5.0f);
        EXPECT_FLOAT_EQ(curve->KeyLeftDerivative(1), 5.0f);
        EXPECT_EQ(curve->KeyDataValue(1, 0), mode == kUser ? 5.0f : 2.0f) << std::hex << mode;
    }
}

TEST_F(KFCurveEditingTest, TangentRecordsRoundTrip) {
    // Each side written from a record read off another curve comes back the same.
    const uint32_t kinds[] = {kUser, kUserBreak, 0x2108, 0x2908};
    for (uint32_t kind : kinds) {
        FbxOwned<KFCurve> source = KFCurve::Create();
        FillCurve(*source, {{0.0, 0.0f, kUser, 1.0f, -2.0f, 2000u | 4000u << 16},
                            {1.0, 3.0f, kind, 0.5f, 0.0f, 5000u | 6000u << 16},
                            {2.5, 1.0f, kUser, 0.0f, 0.0f}});
        // The packed weights 4000 (left, held by key 0) and 5000 (right) take part only once the
        // key is flagged as weighted on that side.
        source->SetKeyLeftWeightedFlag(1, true);
        source->SetKeyRightWeightedFlag(1, true);
        FbxOwned<KFCurve> target = KFCurve::Create();
        FillCurve(*target, {{0.0, 0.0f, kUser}, {1.0, 3.0f, kind}, {2.5, 1.0f, kUser}});
        const KeyTangentRecord left = source->KeyLeftTangentInfo(1);
        const KeyTangentRecord right = source->KeyRightTangentInfo(1);
        target->SetKeyLeftTangentInfo(1, left, false);
        target->SetKeyRightTangentInfo(1, right, false);
        EXPECT_NEAR(target->KeyLeftDerivative(1), source->KeyLeftDerivative(1), 1e-4) << std::hex << kind;
        EXPECT_NEAR(target->KeyRightDerivative(1), source->KeyRightDerivative(1), 1e-4) << std::hex << kind;
        EXPECT_NEAR(target->KeyLeftWeight(1), source->KeyLeftWeight(1), 1e-4);
        EXPECT_NEAR(target->KeyRightWeight(1), source->KeyRightWeight(1), 1e-4);
        EXPECT_EQ(target->KeyIsLeftWeighted(1), source->KeyIsLeftWeighted(1));
        EXPECT_EQ(target->KeyIsRightWeighted(1), source->KeyIsRightWeighted(1));
        // Key 0's right side differs between the curves; from key 1 on they agree.
        for (double t = 1.0; t <= 2.5; t += 0.125) {
            EXPECT_NEAR(target->ValueAtTime(FbxTimeValue(Ticks(t))),
                        source->ValueAtTime(FbxTimeValue(Ticks(t))), 1e-4)
                << std::hex << kind << " at " << t;
        }
    }
}

TEST_F(KFCurveEditingTest, ScalingValuesAndTangents) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 1.0f, kUser, 1.5f, -0.5f},
                       {1.0, 2.0f, kUserBreak, 2.0f, 0.25f},
                       {2.0, 3.0f, 0x2108, 0.3f, 0.0f},
                       {3.0, 4.0f, kUser, 4.0f, 0.0f}});
    curve->SetStaticValue(5.0f);
    // A factor of 1 must leave both the level and the slopes as they are.
    curve->ScaleValuesAndTangents(1.0f);
    EXPECT_EQ(curve->StaticValue(), 5.0f);
    EXPECT_EQ(curve->KeyDataValue(0, 0), 1.5f);
    // Slopes scale with the values, since the times stay put. Key 0's data1 goes from -0.5 to -1
    // because key 1, whose left side it is, is a user key.
    curve->ScaleValuesAndTangents(2.0f);
    EXPECT_EQ(curve->StaticValue(), 10.0f);
    const float values[] = {2.0f, 4.0f, 6.0f, 8.0f};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(curve->GetKeyValue(i), values[i]);
    EXPECT_EQ(curve->KeyDataValue(0, 0), 3.0f);
    EXPECT_EQ(curve->KeyDataValue(0, 1), -1.0f);
    EXPECT_EQ(curve->KeyDataValue(1, 0), 4.0f);
    // Key 1's data1 is the auto key 2's left auto value: a ratio, kept.
    EXPECT_EQ(curve->KeyDataValue(1, 1), 0.25f);
    EXPECT_EQ(curve->KeyDataValue(2, 0), 0.3f);
    // Key 2's data1 is the user key 3's left slope.
    EXPECT_EQ(curve->KeyDataValue(2, 1), 0.0f);
    curve->ScaleValues(0.5f);
    EXPECT_EQ(curve->StaticValue(), 5.0f);
    EXPECT_EQ(curve->GetKeyValue(3), 4.0f);
}

TEST_F(KFCurveEditingTest, EditingOneCurveLeavesASharingCopyAlone) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f, kUser, 1.0f, 1.0f}, {1.0, 1.0f, kUser, 1.0f, 1.0f}, {2.0, 0.0f, kUser}});
    FbxOwned<KFCurve> copy = KFCurve::Create();
    copy->CopyFrom(*curve, true);
    // The copy shares its attributes with the source until it is edited. This one call writes to
    // two of them, data1 of key 0 and data0 of key 1, so both must be split off before the write.
    copy->SetKeyLeftDerivative(1, 7.0f);
    copy->SetKeyRightWeight(1, 0.5f, true);
    copy->SetKeyTangentModeBits(2, 0x100);
    EXPECT_EQ(curve->KeyDataValue(0, 1), 1.0f);
    EXPECT_EQ(curve->KeyDataValue(1, 0), 1.0f);
    EXPECT_EQ(curve->KeyWeightedBits(1), 0u);
    EXPECT_EQ(curve->KeyAttributeOrDefault(2).flags, kUser);
    EXPECT_EQ(copy->KeyDataValue(0, 1), 7.0f);
    EXPECT_EQ(copy->KeyDataValue(1, 0), 7.0f);
}

TEST_F(KFCurveEditingTest, DescriptionSetBuildsTheFlags) {
    KFCurveKeyDescription d;
    d.flags = 0x4 | 0x1000000 | 0x10000000 | 0x20000;  // linear with stale bits
    // Set replaces the interpolation, tangent, weight and velocity bits but keeps 0x20000, which
    // is in none of those groups. The numbers pass through the same limits as on a curve: weights
    // 2 and 0 become 9899 and 1, velocity 5 becomes 32767.
    d.Set(Ticks(1.0), 2.0f, eKFInterpolationCubic, eKFTangentAuto, 0.5f, 0.25f, 0x2000000, 2.0f, 0.0f, 5.0f,
          -1.0f);
    EXPECT_EQ(d.flags, 0x20000u | 0x2000000u | 0x2108u);
    EXPECT_EQ(d.weight0, 9899);
    EXPECT_EQ(d.weight1, 1);
    EXPECT_EQ(d.velocity0, 32767);
    EXPECT_EQ(d.velocity1, -9999);
    // The second call shows that 0x2000000 from the first one does not linger.
    d.Set(0, 0.0f, eKFInterpolationLinear, eKFTangentUser, 0.0f, 0.0f, 0, 0.5f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(d.flags, 0x20000u | 0x404u);
}

TEST_F(KFCurveEditingTest, TcbAndRawSetters) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}});
    // The third parameter is stored as a float in word 2 and word 3 is cleared, so nothing of the
    // key's former weights or velocities remains.
    curve->SetKeyTCB(1, FbxTimeValue(Ticks(2.0)), 3.0f, 0.5f, -0.25f, 0.125f);
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, 0x208u);
    EXPECT_EQ(curve->KeyDataWord(1, 2), 0.125f);
    EXPECT_EQ(curve->KeyDataWord(1, 3), 0.0f);
    EXPECT_EQ(curve->GetKeyValue(1), 3.0f);
    // The new time lies after key 0, so the keys stay in ascending order.
    curve->SetKeyTimeRaw(1, FbxTimeValue(Ticks(4.0)));
    curve->SetKeyValueRaw(1, 6.0f);
    EXPECT_EQ(curve->GetKeyTime(1).Ticks(), Ticks(4.0));
    EXPECT_EQ(curve->GetKeyValue(1), 6.0f);
}

}  // namespace
}  // namespace vuvuvu
