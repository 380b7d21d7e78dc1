/*
 * Checks the KFCurve operations that add or replace keys without disturbing the rest of the curve:
 * keying a pending value, inserting a key on the existing shape, and copying a range from another
 * curve, plain, offset, mirrored or scaled. The tests build small curves with FillCurve, note
 * values or slopes before the operation and compare them afterwards. Copied keys share the
 * source's attributes until one side writes, so several tests also read the source again to see
 * that it stayed as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "KFCurveTestSupport.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveStateReads.h"

namespace vuvuvu {
namespace {

using testing::At;
using testing::FillCurve;
using testing::KeySpec;
using testing::kUser;
using testing::kUserBreak;
using testing::Ticks;

// Together these two ticks stand for the whole time line; a range from kOpenStart to kOpenStop
// takes in the source's keys wherever they lie.
constexpr FbxTimeValue kOpenStart(INT64_MIN + 1);
constexpr FbxTimeValue kOpenStop(INT64_MAX);

class KFCurveShapeKeepingTest : public testing::KFCurveTest {};

TEST_F(KFCurveShapeKeepingTest, PendingValue) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    EXPECT_FALSE(curve->HasPendingValue());
    EXPECT_FALSE(curve->KeyPendingValue(nullptr, 0x8, 0x400));
    EXPECT_EQ(curve->CountKeys(), 0);
    curve->SetPendingValue(At(1.0), 2.5f);
    EXPECT_TRUE(curve->HasPendingValue());
    // Keying turns the pending time and value into a key and uses the pending value up. Flags 0x8
    // and 0x100 come out as 0x2108, so mode 0x100 brings bit 0x2000 with it, while 0x200 below
    // gives plain 0x208.
    EXPECT_TRUE(curve->KeyPendingValue(nullptr, 0x8, 0x100));
    ASSERT_EQ(curve->CountKeys(), 1);
    EXPECT_EQ(curve->GetKeyValue(0), 2.5f);
    EXPECT_EQ(curve->KeyAttributeOrDefault(0).flags, 0x2108u);
    EXPECT_FALSE(curve->HasPendingValue());
    // On an existing key: replaced in place, TCB when asked.
    curve->SetPendingValue(At(1.0), 4.0f);
    EXPECT_TRUE(curve->KeyPendingValue(nullptr, 0x8, 0x200));
    ASSERT_EQ(curve->CountKeys(), 1);
    EXPECT_EQ(curve->GetKeyValue(0), 4.0f);
    EXPECT_EQ(curve->KeyAttributeOrDefault(0).flags, 0x208u);
    curve->SetPendingValue(At(1.0), 5.0f);
    curve->ClearPendingValue();
    EXPECT_FALSE(curve->HasPendingValue());
    EXPECT_EQ(KFCurveStateReads::PendingValue(*curve), 0.0f);
}

TEST_F(KFCurveShapeKeepingTest, InsertionKeepsTheCurveAtSampledTimes) {
    const struct {
        const char* name;
        uint32_t flags;
    } kinds[] = {{"user", kUser}, {"user break", kUserBreak}, {"linear", 0x4}, {"constant", 0x2}};
    for (const auto& kind : kinds) {
        for (double at : {0.3, 1.0, 1.7, 2.25, 3.9, -1.0}) {
            FbxOwned<KFCurve> curve = KFCurve::Create();
            // A user key without break has one slope on both sides.
            FillCurve(*curve, {{0.0, 0.0f, kind.flags, 1.5f, -2.0f},
                               {1.0, 2.0f, kind.flags, -2.0f, 3.0f},
                               {2.5, -1.0f, kind.flags, 3.0f, 0.25f},
                               {4.0, 1.0f, kind.flags, 0.25f, 0.0f}});
            std::vector<float> before;
            // Sampled before the insertion. The later loop steps t in the same way, so before[i]
            // belongs to the same time there.
            for (double t = 0.0; t <= 4.0; t += 0.05) before.push_back(curve->ValueAtTime(At(t)));
            // Inside a segment the curve has one slope at a given time, so this left slope serves
            // for both sides of the new key.
            const float slope = curve->LeftDerivativeAtTime(At(at));
            const int32_t count = curve->CountKeys();
            const int32_t index = curve->InsertKeyKeepingShape(At(at));
            const bool onKey = at == 1.0;
            EXPECT_EQ(curve->CountKeys(), onKey ? count : count + 1) << kind.name << " " << at;
            EXPECT_EQ(curve->GetKeyTime(index).Ticks(), Ticks(at)) << kind.name << " " << at;
            if (at < 0.0) continue;  // a new first key holds the first key's level
            // The slope check is for the kinds with bit 0x8; linear (0x4) and constant (0x2) keys
            // are judged by the sampled values.
            if (!onKey && (kind.flags & 0x8)) {
                EXPECT_NEAR(curve->KeyLeftDerivative(index), slope, 1e-4) << kind.name << " " << at;
                EXPECT_NEAR(curve->KeyRightDerivative(index), slope, 1e-4) << kind.name << " " << at;
            }
            int32_t i = 0;
            for (double t = 0.0; t <= 4.0; t += 0.05, ++i) {
                EXPECT_NEAR(curve->ValueAtTime(At(t)), before[i], 1e-4)
                    << kind.name << " at " << at << ", t " << t;
            }
        }
    }
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 1.0f, kUser}, {1.0, 2.0f, kUser}});
    EXPECT_EQ(curve->InsertKeyKeepingShape(At(3.0)), 2);
    EXPECT_EQ(curve->GetKeyValue(2), 2.0f);
    FbxOwned<KFCurve> empty = KFCurve::Create();
    empty->SetStaticValue(6.0f);
    EXPECT_EQ(empty->InsertKeyKeepingShape(At(1.0)), 0);
    EXPECT_EQ(empty->GetKeyValue(0), 6.0f);
}

TEST_F(KFCurveShapeKeepingTest, ReplaceRangeKeepsOutsideKeysAndJoinSlopes) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f, kUser, 1.5f, -2.0f},
                       {1.0, 9.0f, kUser, 0.0f, 0.0f},
                       {1.5, 9.0f, kUser, 0.0f, 0.0f},
                       {2.0, 9.0f, kUser, 0.0f, 0.0f},
                       {3.0, 1.0f, kUser, 4.0f, 0.0f}});
    FbxOwned<KFCurve> source = KFCurve::Create();
    FillCurve(
        *source,
        {{0.0, 5.0f, kUser, 1.0f, 1.0f}, {0.5, 6.0f, kUser, 1.0f, 1.0f}, {1.0, 7.0f, kUser, 1.0f, 1.0f}});
    const float leftSlope = curve->LeftDerivativeAtTime(At(1.0));
    const float rightSlope = curve->RightDerivativeAtTime(At(2.0));
    // The last argument is added to the source times: 0, 0.5 and 1 s land on 1, 1.5 and 2 s. Three
    // keys of value 9 go and three come, so the count stays 5.
    curve->ReplaceRangeFromCurve(*source, At(0.0), At(1.0), false, false, At(1.0));
    ASSERT_EQ(curve->CountKeys(), 5);
    const float values[] = {0.0f, 5.0f, 6.0f, 7.0f, 1.0f};
    const double seconds[] = {0.0, 1.0, 1.5, 2.0, 3.0};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(curve->GetKeyValue(i), values[i]) << i;
        EXPECT_EQ(curve->GetKeyTime(i).Ticks(), Ticks(seconds[i])) << i;
    }
    EXPECT_EQ(curve->KeyDataValue(0, 0), 1.5f);  // the key before keeps its slope
    // The end copies had slope 1 in the source. Their outer sides take the curve's old slopes, so
    // the segments that lead out of the range keep their direction at the joins.
    EXPECT_FLOAT_EQ(curve->KeyLeftDerivative(1), leftSlope);
    EXPECT_FLOAT_EQ(curve->KeyRightDerivative(3), rightSlope);
    // The copies share the source's attributes until written.
    EXPECT_EQ(curve->KeyRecordAt(2).attribute, source->KeyRecordAt(1).attribute);
    // Writing the join slope on the last copy has to detach its attribute first, otherwise the
    // source's key 2 would no longer read 1.
    EXPECT_EQ(source->KeyDataValue(2, 0), 1.0f);

    // Onto itself: read from a copy.
    curve->ReplaceRangeFromCurve(*curve, kOpenStart, kOpenStop, true, false, At(0.5));
    // The keys at 0, 1, 1.5, 2 and 3 s are copied half a second later. The key at 0 lies before
    // the first copy and stays, the other four make way for the five copies: 1 + 5 = 6, with the
    // last at 3 + 0.5 s.
    EXPECT_EQ(curve->CountKeys(), 6);
    EXPECT_EQ(curve->GetKeyValue(0), 0.0f);
    EXPECT_EQ(curve->GetKeyTime(5).Ticks(), Ticks(3.5));
}

TEST_F(KFCurveShapeKeepingTest, BoundaryKeysMakeAFlatStretch) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f, kUser, 1.0f, 1.0f},
                       {1.0, 1.0f, kUser, 1.0f, 1.0f},
                       {2.0, 2.0f, kUser, 1.0f, 1.0f},
                       {3.0, 3.0f, kUser, 1.0f, 1.0f},
                       {4.0, 4.0f, kUser, 1.0f, 1.0f}});
    const float justBefore = curve->ValueAtTime(FbxTimeValue(Ticks(1.0) - 1));
    FbxOwned<KFCurve> source = KFCurve::Create();
    source->SetStaticValue(7.0f);
    // The source has no keys, so its static value 7 fills the range. The second flag asks for keys
    // at the ends of the range, which confine that level to 1 to 3 s.
    curve->ReplaceRangeFromCurve(*source, At(1.0), At(3.0), false, true, FbxTimeValue(0));
    for (double t : {1.0, 1.5, 2.0, 2.5, 3.0}) EXPECT_NEAR(curve->ValueAtTime(At(t)), 7.0f, 1e-5) << t;
    EXPECT_NEAR(curve->ValueAtTime(FbxTimeValue(Ticks(1.0) - 1)), justBefore, 1e-5);
    const int32_t startKey = static_cast<int32_t>(curve->FractionalKeyIndex(At(1.0)));
    EXPECT_EQ(curve->KeyDataValue(startKey, 0), 0.0f);
    // Data value 1 of a key is the slope arriving at the next key, so this is the left side of
    // startKey.
    EXPECT_EQ(curve->KeyDataValue(startKey - 1, 1), 0.0f);
    EXPECT_EQ(curve->GetKeyValue(0), 0.0f);
    EXPECT_EQ(curve->GetKeyValue(curve->CountKeys() - 1), 4.0f);
}

TEST_F(KFCurveShapeKeepingTest, OffsetMirrorAndScaledCopies) {
    FbxOwned<KFCurve> source = KFCurve::Create();
    FillCurve(
        *source,
        {{0.0, 1.0f, kUser, 2.0f, -3.0f}, {1.0, 2.0f, kUser, 0.5f, 0.25f}, {2.0, 4.0f, kUser, 1.0f, 1.0f}});
    {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve, {{-1.0, 1.0f, kUser}, {5.0, 3.0f, kUser}});
        // The first flag mirrors: values and both slopes change sign. The curve's own keys at -1
        // and 5 s lie outside the source's keys and stay, so there are 2 + 3 = 5.
        curve->ReplaceRangeFromCurveWithOffset(*source, kOpenStart, kOpenStop, 0.0f, 0.0f, true, false, false,
                                               false, FbxTimeValue(0));
        ASSERT_EQ(curve->CountKeys(), 5);
        EXPECT_EQ(curve->GetKeyValue(1), -1.0f);
        EXPECT_EQ(curve->GetKeyValue(2), -2.0f);
        EXPECT_EQ(curve->GetKeyValue(3), -4.0f);
        EXPECT_EQ(curve->KeyDataValue(2, 0), -0.5f);
        EXPECT_EQ(curve->KeyDataValue(2, 1), -0.25f);
        EXPECT_EQ(source->KeyDataValue(1, 0), 0.5f);
        EXPECT_EQ(curve->GetKeyValue(4), 3.0f);
    }
    {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve, {{-1.0, 1.0f, kUser}, {5.0, 3.0f, kUser}});
        // Here the range is shifted by 10 without mirroring (1 + 10 = 11, 4 + 10 = 14), while the
        // key after it is both mirrored and shifted by 100.
        curve->ReplaceRangeFromCurveWithOffset(*source, At(0.0), At(2.0), 10.0f, 100.0f, false, true, true,
                                               false, FbxTimeValue(0));
        ASSERT_EQ(curve->CountKeys(), 5);
        EXPECT_EQ(curve->GetKeyValue(1), 11.0f);
        EXPECT_EQ(curve->GetKeyValue(3), 14.0f);
        EXPECT_EQ(curve->GetKeyValue(4), 97.0f);  // after the range: 100 - 3
    }
    {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        // The factor runs in a straight line over the range, 0 at 0 s, 0.5 at 1 s and 1 at 2 s, so
        // the values become 1 x 0 = 0, 2 x 0.5 = 1 and 4 x 1 = 4.
        curve->ReplaceRangeFromCurveScaled(*source, At(0.0), At(2.0), 0.0f, 1.0f, true, false,
                                           FbxTimeValue(0));
        ASSERT_EQ(curve->CountKeys(), 3);
        EXPECT_EQ(curve->GetKeyValue(0), 0.0f);
        EXPECT_EQ(curve->GetKeyValue(1), 1.0f);
        EXPECT_EQ(curve->GetKeyValue(2), 4.0f);
        EXPECT_EQ(curve->KeyDataValue(1, 0), 0.5f);  // slopes are not scaled
    }
    {
        // A range of no length takes the first factor.
        FbxOwned<KFCurve> curve = KFCurve::Create();
        curve->ReplaceRangeFromCurveScaled(*source, At(1.0), At(1.0), 3.0f, 0.0f, true, false,
                                           FbxTimeValue(0));
        // The one source key in the range, value 2 at 1 s, times the first factor 3 gives 6; there
        // is no length to divide by.
        ASSERT_EQ(curve->CountKeys(), 1);
        EXPECT_EQ(curve->GetKeyValue(0), 6.0f);
    }
    FbxOwned<KFCurve> a = KFCurve::Create();
    FbxOwned<KFCurve> b = KFCurve::Create();
    a->ReplaceRangeFromCurve(*b, At(0.0), At(1.0), false, true, FbxTimeValue(0));
    EXPECT_EQ(a->CountKeys(), 0);
}

}  // namespace
}  // namespace vuvuvu
