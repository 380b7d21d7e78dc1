/*
 * Checks the operations that rewrite the keys of a curve: sampling at a fixed period with one
 * given interpolation or with the source's tangent kinds, editing single keys, and splicing one
 * curve into another. Most sources are straight lines, so expected values and slopes follow from
 * the time alone. Destinations are often reused or filled beforehand, which shows that old keys
 * are replaced rather than merged. Calls that write a curve into itself stand last in their tests,
 * because they destroy the input that the earlier checks rely on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KFCurveTestSupport.h"

namespace vuvuvu {
namespace {

using testing::FillCurve;
using testing::KeySpec;
using testing::kLinear;
using testing::kUser;
using testing::Ticks;

// Two 16-bit weights of 3333 in one word. Weights are stored in steps of 1/9999, so 3333 is
// exactly one third.
constexpr uint32_t kThirds = 3333u | 3333u << 16;

FbxTimeValue Seconds(double s) {
    return FbxTimeValue(Ticks(s));
}

class KFCurveResamplingTest : public testing::KFCurveTest {};

// A straight line v = 2t from 0 to 2 s, keyed at both ends.
void FillLine(KFCurve& curve) {
    FillCurve(curve, {{0.0, 0.0f, kLinear}, {2.0, 4.0f, kLinear}});
}

// Samples fall at start, start + period and so on up to the stop. The end key adds one at the stop
// only if the last sample isn't already there: with period 0.25, a stop at 1.0 gives five keys
// either way, while 1.1 gives a sixth.
TEST_F(KFCurveResamplingTest, ResampleCountsTimesAndEndKeys) {
    const struct {
        double stop;
        double period;
        bool endKey;
        std::vector<double> times;
    } cases[] = {
        {1.0, 0.25, false, {0, 0.25, 0.5, 0.75, 1.0}},
        {1.0, 0.25, true, {0, 0.25, 0.5, 0.75, 1.0}},
        {1.1, 0.25, false, {0, 0.25, 0.5, 0.75, 1.0}},
        {1.1, 0.25, true, {0, 0.25, 0.5, 0.75, 1.0, 1.1}},
        {0.1, 0.25, true, {0, 0.1}},
    };
    FbxOwned<KFCurve> source = KFCurve::Create();
    FillLine(*source);
    for (const auto& c : cases) {
        for (const uint32_t interpolation : {0x4u, 0x8u}) {
            SCOPED_TRACE(std::to_string(c.stop) + (c.endKey ? " end key" : "") + " interpolation " +
                         std::to_string(interpolation));
            // Counted before the destination exists and compared after its scope closes, so
            // attribute records lost from the old keys or from the samples would show as a
            // difference.
            const int64_t attributes = LiveAttributes();
            {
                FbxOwned<KFCurve> destination = KFCurve::Create();
                // These keys lie outside the sampled range, yet they must go too; the key count
                // below would be two higher if they stayed.
                FillCurve(*destination, {{5.0, 1.0f}, {6.0, 2.0f}});
                KFCurve::ResampleInto(*source, *destination, Seconds(0), Seconds(c.stop), Seconds(c.period),
                                      interpolation, 0x100, c.endKey);
                // This has to stop the test on a mismatch, because the loop below indexes the
                // expected times by key number.
                ASSERT_EQ(destination->CountKeys(), static_cast<int32_t>(c.times.size()));
                // The tangent mode is taken whatever the interpolation; cubic keys
                // with an auto tangent also carry the time-independent bit.
                const uint32_t flags = interpolation == 0x8 ? 0x2108u : 0x104u;
                for (int32_t k = 0; k < destination->CountKeys(); ++k) {
                    SCOPED_TRACE(k);
                    EXPECT_EQ(destination->GetKeyTime(k).Ticks(), Ticks(c.times[k]));
                    EXPECT_FLOAT_EQ(destination->GetKeyValue(k), static_cast<float>(2.0 * c.times[k]));
                    const KFCurveKeyAttribute& a = destination->KeyAttributeOrDefault(k);
                    EXPECT_EQ(a.flags, flags);
                    EXPECT_EQ(a.data0, 0.0f);
                    EXPECT_EQ(a.WeightWord(), kThirds);
                    EXPECT_EQ(a.VelocityWord(), 0u);
                }
            }
            EXPECT_EQ(LiveAttributes(), attributes);
        }
    }
    // Nothing to sample: the destination stays as it was.
    FbxOwned<KFCurve> destination = KFCurve::Create();
    FillCurve(*destination, {{5.0, 1.0f}});
    // In turn: an empty span, a period of zero, and a period of one tick over a million seconds,
    // which asks for too many samples and is turned down as well.
    KFCurve::ResampleInto(*source, *destination, Seconds(1), Seconds(1), Seconds(0.25), 4, 0, true);
    KFCurve::ResampleInto(*source, *destination, Seconds(0), Seconds(1), Seconds(0), 4, 0, true);
    KFCurve::ResampleInto(*source, *destination, Seconds(0), Seconds(1e6), FbxTimeValue(1), 4, 0, true);
    ASSERT_EQ(destination->CountKeys(), 1);
    EXPECT_EQ(destination->GetKeyTime(0).Ticks(), Ticks(5.0));
    // A curve sampled into itself.
    KFCurve::ResampleInto(*source, *source, Seconds(0), Seconds(2), Seconds(0.5), 4, 0, false);
    // Samples at 0, 0.5, 1, 1.5 and 2 make five keys, and key 3 at 1.5 reads 3. Those values
    // survive only if the line is read before its own keys are replaced.
    ASSERT_EQ(source->CountKeys(), 5);
    EXPECT_FLOAT_EQ(source->GetKeyValue(3), 3.0f);
}

TEST_F(KFCurveResamplingTest, SingleKeyEdits) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 1.0f, kLinear | 0x1000000, 0, 0, 100u | 200u << 16, 7u},
                       {1.0, 2.0f, 0x2},
                       {2.0, 3.0f, kUser, 1.0f, 2.0f, 100u | 200u << 16}});
    // Counts change notifications, so that an edit which changes nothing can be told from one that
    // writes the same value again.
    int32_t deliveries = 0;
    curve->AddChangeCallback(
        [](KFCurve*, const KFCurveChangeRecord*, void* d) { ++*static_cast<int32_t*>(d); }, &deliveries);
    // Linear to cubic: weights back to 1/3, weighted and velocity bits gone.
    curve->SetKeyInterpolationBits(0, 0x8);
    EXPECT_EQ(curve->KeyAttributeOrDefault(0).flags, 0x8u);
    EXPECT_EQ(curve->KeyAttributeOrDefault(0).WeightWord(), kThirds);
    EXPECT_EQ(curve->KeyAttributeOrDefault(0).VelocityWord(), 0u);
    // Cubic to cubic and linear to linear change nothing.
    curve->SetKeyInterpolationBits(2, 0x8);
    EXPECT_EQ(curve->KeyAttributeOrDefault(2).WeightWord(), 100u | 200u << 16);
    // Still the one delivery from key 0: setting the interpolation key 2 already has sends
    // nothing.
    EXPECT_EQ(deliveries, 1);
    curve->SetKeyConstantNextBit(1, 0x100);
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, 0x102u);
    curve->SetKeyConstantNextBit(1, 0x100);
    // The first of the two equal calls made the second delivery, and the repeat made none.
    EXPECT_EQ(deliveries, 2);
    curve->SetKeyConstantNextBit(1, 0);
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, 0x2u);

    // SetKeyFull: weights held at 0.0001 .. 0.99, velocities saturated.
    const struct {
        // Weights and velocities are scaled by 9999 and cut towards zero: 0.25 gives 2499.75 and
        // is stored as 2499, -0.001 gives -9.999 and is stored as -9. A weight of 1.5 is first
        // held at 0.99, giving 9899, and a velocity of 10 would be 99990, so it stops at the
        // 16-bit limit of 32767.
        float weight0, weight1, velocity0, velocity1;
        int16_t w0, w1, v0, v1;
    } weights[] = {{1.5f, 0.0f, 10.0f, -10.0f, 9899, 1, 32767, -32768},
                   {0.25f, 0.5f, 0.5f, -0.001f, 2499, 4999, 4999, -9}};
    for (const auto& w : weights) {
        // Both rows write the same key, so the second also shows that nothing of the first
        // lingers.
        ASSERT_TRUE(curve->SetKeyFull(2, Seconds(2.5), 4.0f, 0x8, 0x400, 1.5f, -1.5f, 0x3000000, w.weight0,
                                      w.weight1, w.velocity0, w.velocity1));
        const KFCurveKeyAttribute& a = curve->KeyAttributeOrDefault(2);
        // The interpolation, tangent and extra bits are joined: 0x8 | 0x400 | 0x3000000.
        EXPECT_EQ(a.flags, 0x3000408u);
        EXPECT_EQ(a.weight0, w.w0);
        EXPECT_EQ(a.weight1, w.w1);
        EXPECT_EQ(a.velocity0, w.v0);
        EXPECT_EQ(a.velocity1, w.v1);
        EXPECT_EQ(a.data1, -1.5f);
    }
    EXPECT_EQ(curve->GetKeyTime(2).Ticks(), Ticks(2.5));
    EXPECT_EQ(curve->GetKeyValue(2), 4.0f);
    // A constant key turned cubic auto drops its old bits and gains time independence.
    ASSERT_TRUE(curve->SetKeyFull(1, Seconds(1), 2.0f, 0x8, 0x100, 0, 0, 0, 0.3f, 0.3f, 0, 0));
    // 0x8 and 0x100 as passed, plus 0x2000 for time independence; the earlier 0x2 is gone.
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, 0x2108u);
    // Appending at the count needs reserved room.
    EXPECT_FALSE(curve->SetKeyFull(100, Seconds(9), 1.0f, 0x4, 0, 0, 0, 0, 0, 0, 0, 0));
    // Room for four with three keys present, so index 3, equal to the count, may be written and
    // becomes a new key.
    ASSERT_TRUE(curve->ReserveKeys(4, false));
    ASSERT_TRUE(curve->SetKeyFull(3, Seconds(3), 1.0f, 0x4, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(curve->CountKeys(), 4);
    EXPECT_EQ(curve->KeyAttributeOrDefault(3).flags, 0x4u);
}

// Each sample takes its kind from the source key at or before it, so a sample exactly on a key
// already follows that key and not the one before.
TEST_F(KFCurveResamplingTest, ResampleKeepingTangentKinds) {
    FbxOwned<KFCurve> source = KFCurve::Create();
    // Key 0 to 1 is a user segment with slopes 1 along a secant of 1: a line.
    FillCurve(*source, {{0.0, 0.0f, kUser | 0x1000, 1.0f, 1.0f},
                        {1.0, 1.0f, 0x208, 0.0f, 0.0f, 0},
                        {2.0, 2.0f, 0x1108},
                        {3.0, 3.0f, kLinear},
                        {4.0, 1.0f, 0x102}});
    FbxOwned<KFCurve> destination = KFCurve::Create();
    KFCurve::ResampleKeepingTangentsInto(*source, *destination, Seconds(0), Seconds(4.75), Seconds(0.5),
                                         true);
    // What is kept differs by kind: 0x208 turns into 0x2108, losing 0x200 and gaining 0x100 and
    // 0x2000; 0x1108 keeps its 0x1000 and gains 0x2000; the constant 0x102 drops to 0x2. The
    // period gives ten samples up to 4.5, and the end key at 4.75 is the eleventh.
    const struct {
        double seconds;
        uint32_t flags;
    } expected[] = {{0.0, kUser | 0x1000},
                    {0.5, kUser | 0x1000},
                    {1.0, 0x2108},
                    {1.5, 0x2108},
                    {2.0, 0x3108},
                    {2.5, 0x3108},
                    {3.0, kLinear},
                    {3.5, kLinear},
                    {4.0, 0x2},
                    {4.5, 0x2},
                    {4.75, 0x2}};
    ASSERT_EQ(destination->CountKeys(), 11);
    for (int32_t k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(destination->GetKeyTime(k).Ticks(), Ticks(expected[k].seconds));
        EXPECT_EQ(destination->KeyAttributeOrDefault(k).flags, expected[k].flags);
        EXPECT_EQ(destination->GetKeyValue(k), source->ValueAtTime(Seconds(expected[k].seconds)));
        // The source's weights aren't carried over, even where a key was given a weight word of 0.
        EXPECT_EQ(destination->KeyAttributeOrDefault(k).WeightWord(), kThirds);
    }
    // User samples carry the source's slope there, 1 along the line.
    EXPECT_NEAR(destination->KeyAttributeOrDefault(0).data0, 1.0f, 1e-5);
    // This sample at 0.5 has no source key under it, so its slope comes from the curve itself.
    EXPECT_NEAR(destination->KeyAttributeOrDefault(1).data0, 1.0f, 1e-5);
    EXPECT_NEAR(destination->KeyAttributeOrDefault(0).data1, 1.0f, 1e-5);
    // The sample at 1.0 is cubic auto and stores no slope.
    EXPECT_EQ(destination->KeyAttributeOrDefault(2).data0, 0.0f);
    // Without source keys every sample is cubic auto.
    FbxOwned<KFCurve> empty = KFCurve::Create();
    empty->SetStaticValue(7.0f);
    KFCurve::ResampleKeepingTangentsInto(*empty, *destination, Seconds(0), Seconds(1), Seconds(0.5), false);
    // The eleven keys of the previous call are replaced by samples at 0, 0.5 and 1, which read the
    // static value.
    ASSERT_EQ(destination->CountKeys(), 3);
    EXPECT_EQ(destination->KeyAttributeOrDefault(1).flags, 0x2108u);
    EXPECT_EQ(destination->GetKeyValue(1), 7.0f);
}

// A splice keeps the base's keys outside the span of the insert and puts the insert's keys in
// between. Both ends of the span count as inside: with an insert from 2 to 3, the base's own keys
// at 2 and 3 give way, leaving 0 and 1, the three inserted keys, and 4.
TEST_F(KFCurveResamplingTest, SpliceJoinsFollowTheBase) {
    // A base of user keys with slopes 1 along v = t.
    const std::vector<KeySpec> base = {{0.0, 0.0f, kUser, 1, 1},
                                       {1.0, 1.0f, kUser, 1, 1},
                                       {2.0, 2.0f, kUser, 1, 1},
                                       {3.0, 3.0f, kUser, 1, 1},
                                       {4.0, 4.0f, kUser, 1, 1}};
    FbxOwned<KFCurve> b = KFCurve::Create();
    FillCurve(*b, base);
    FbxOwned<KFCurve> insert = KFCurve::Create();
    FillCurve(*insert, {{2.0, 10.0f, kLinear}, {2.5, 11.0f, kLinear}, {3.0, 12.0f, kLinear}});
    FbxOwned<KFCurve> d = KFCurve::Create();
    KFCurve::SpliceInto(*b, *insert, *d);
    const double times[] = {0, 1, 2, 2.5, 3, 4};
    const float values[] = {0, 1, 10, 11, 12, 4};
    ASSERT_EQ(d->CountKeys(), 6);
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(d->GetKeyTime(k).Ticks(), Ticks(times[k])) << k;
        EXPECT_EQ(d->GetKeyValue(k), values[k]) << k;
    }
    // Key 1 is the last base key before the insert, and it still holds the base's slope for
    // arriving at the next key.
    EXPECT_NEAR(d->KeyAttributeOrDefault(1).data1, 1.0f, 1e-5);
    // The last inserted key leaves the insert as the base would.
    EXPECT_EQ(d->KeyAttributeOrDefault(4).flags, 0xc08u);
    EXPECT_EQ(d->KeyAttributeOrDefault(4).WeightWord(), kThirds);
    // The right slope is the base's at 3, and data1 below is the base's slope arriving at 4, so
    // the segment after the insert bends as the base did although it starts from 12.
    EXPECT_NEAR(d->KeyAttributeOrDefault(4).data0, 1.0f, 1e-5);
    EXPECT_EQ(d->KeyAttributeOrDefault(4).data1, 1.0f);
    // The insert itself is untouched.
    EXPECT_EQ(insert->KeyAttributeOrDefault(2).flags, kLinear);

    // An insert inside one base segment, and one past the base's end.
    FbxOwned<KFCurve> inside = KFCurve::Create();
    FillCurve(*inside, {{1.25, 5.0f, kLinear}, {1.5, 6.0f, kLinear}});
    KFCurve::SpliceInto(*b, *inside, *d);
    // No base key lies between 1.25 and 1.5, so all five stay and two are added.
    ASSERT_EQ(d->CountKeys(), 7);
    EXPECT_EQ(d->GetKeyTime(2).Ticks(), Ticks(1.25));
    EXPECT_EQ(d->GetKeyTime(4).Ticks(), Ticks(2.0));
    FbxOwned<KFCurve> tail = KFCurve::Create();
    FillCurve(*tail, {{3.5, 5.0f, kLinear}, {6.0, 6.0f, kLinear}});
    KFCurve::SpliceInto(*b, *tail, *d);
    // Only the base key at 4 falls within 3.5 to 6; four base keys and two inserted ones remain.
    ASSERT_EQ(d->CountKeys(), 6);
    EXPECT_EQ(d->GetKeyTime(3).Ticks(), Ticks(3.0));
    EXPECT_EQ(d->GetKeyTime(5).Ticks(), Ticks(6.0));

    // Whole spans and empty curves copy.
    FbxOwned<KFCurve> whole = KFCurve::Create();
    FillCurve(*whole, {{-1.0, 5.0f}, {5.0, 6.0f}});
    FbxOwned<KFCurve> empty = KFCurve::Create();
    KFCurve::SpliceInto(*b, *whole, *d);
    // The insert spans the whole base, so only its own two keys are left.
    EXPECT_EQ(d->CountKeys(), 2);
    KFCurve::SpliceInto(*b, *empty, *d);
    EXPECT_EQ(d->CountKeys(), 5);
    KFCurve::SpliceInto(*empty, *insert, *d);
    EXPECT_EQ(d->CountKeys(), 3);
    KFCurve::SpliceInto(*empty, *empty, *d);
    // These are the insert's three keys from the call before: splicing two empty curves leaves the
    // destination alone instead of clearing it.
    EXPECT_EQ(d->CountKeys(), 3);

    // The destination may be the base.
    KFCurve::SpliceInto(*b, *insert, *b);
    ASSERT_EQ(b->CountKeys(), 6);
    EXPECT_EQ(b->GetKeyValue(3), 11.0f);
    // The base's key at 4 survives although its curve was being overwritten, so the base must be
    // read before it is replaced.
    EXPECT_EQ(b->GetKeyValue(5), 4.0f);
}

}  // namespace
}  // namespace vuvuvu
