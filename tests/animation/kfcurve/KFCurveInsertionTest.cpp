/*
 * Exercises how a KFCurve gains, replaces, shares and loses keys, by index and by time. A test
 * typically fills a curve from key specs, makes one change, then checks the returned index or
 * success flag, the key count and which values are left. Two pooled resources are watched from
 * outside the curve: live key attributes, which several keys can share by reference count, and key
 * blocks of 42 keys. Counts such as 42, 84 and 126 are therefore chosen to fill blocks exactly, so
 * that a change has to cross a block edge.
 */
#include <gtest/gtest.h>

#include <vector>

#include "KFCurveTestSupport.h"

namespace vuvuvu {
namespace {

using testing::FillCurve;
using testing::KeySpec;
using testing::kUser;
using testing::Ticks;

class KFCurveInsertionTest : public testing::KFCurveTest {};

// The time stored here matters to SetKeyAt, which places the key by it. PutKeyAtTime goes by its
// own time argument instead, so there the two may differ.
KFCurveKeyDescription Key(double seconds, float value, uint32_t flags = 0x2108) {
    KFCurveKeyDescription d;
    d.time = Ticks(seconds);
    d.value = value;
    d.flags = flags;
    d.weight0 = 3333;
    d.weight1 = 3333;
    return d;
}

// Key i sits at i seconds with value i, so after an insertion or removal a key's value still tells
// its original index.
std::vector<KeySpec> Ramp(int32_t count) {
    std::vector<KeySpec> keys;
    // Distinct auto values keep every key's attribute its own.
    for (int32_t i = 0; i < count; ++i) {
        keys.push_back({static_cast<double>(i), static_cast<float>(i), testing::kAutoFlags, 0.001f * i});
    }
    return keys;
}

// Times must rise strictly, so this does not suit a curve on which AppendKey has put two keys at
// one time. A failed ASSERT leaves this helper but not the calling test.
void ExpectInOrder(const KFCurve& curve) {
    for (int32_t i = 1; i < curve.CountKeys(); ++i) {
        ASSERT_LT(curve.GetKeyTime(i - 1).Ticks(), curve.GetKeyTime(i).Ticks()) << i;
        ASSERT_NE(curve.KeyRecordAt(i).attribute, nullptr) << i;
    }
}

TEST_F(KFCurveInsertionTest, PutKeyAtTimeIndexes) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    int32_t hint = 0;
    EXPECT_EQ(curve->PutKeyAtTime(FbxTimeValue(Ticks(1.0)), Key(1.0, 1.0f), &hint), 0);
    EXPECT_EQ(curve->PutKeyAtTime(FbxTimeValue(Ticks(0.0)), Key(0.0, 0.0f), &hint), 0);
    // The hint comes back as the index of the key just put, here 2; passing null for it is also
    // accepted.
    EXPECT_EQ(curve->PutKeyAtTime(FbxTimeValue(Ticks(3.0)), Key(3.0, 3.0f), &hint), 2);
    EXPECT_EQ(hint, 2);
    EXPECT_EQ(curve->PutKeyAtTime(FbxTimeValue(Ticks(2.0)), Key(2.0, 2.0f), nullptr), 2);
    EXPECT_EQ(curve->CountKeys(), 4);
    // At an existing key's time the key is replaced.
    EXPECT_EQ(curve->PutKeyAtTime(FbxTimeValue(Ticks(1.0)), Key(9.0, 7.0f, kUser), &hint), 1);
    EXPECT_EQ(curve->CountKeys(), 4);
    EXPECT_EQ(curve->GetKeyValue(1), 7.0f);
    // The description said 9.0 s, but the key stays at 1.0 s: value and flags are taken over, the
    // time is not.
    EXPECT_EQ(curve->GetKeyTime(1).Ticks(), Ticks(1.0));
    EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, kUser);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(curve->GetKeyTime(i).Ticks(), Ticks(i)) << i;
    // Ticks too far apart for the fractional index to tell a time next to a key
    // from the key itself.
    FbxOwned<KFCurve> wide = KFCurve::Create();
    wide->AppendKey(FbxTimeValue(INT64_MIN + 2), 1.0f);
    wide->AppendKey(FbxTimeValue(INT64_MAX - 2), 2.0f);
    // One tick after the first key, in a span of nearly 2^64 ticks, must still give a new key at
    // index 1. A count of 2 would mean the first key had been replaced.
    EXPECT_EQ(wide->PutKeyAtTime(FbxTimeValue(INT64_MIN + 3), Key(0.0, 5.0f)), 1);
    EXPECT_EQ(wide->CountKeys(), 3);
    EXPECT_EQ(wide->GetKeyValue(0), 1.0f);
}

TEST_F(KFCurveInsertionTest, InsertionAcrossBlockBoundaries) {
    // 84 keys fill two blocks, so the insertion needs a third. Index 41 is the last slot of block
    // 0, 42 the first of block 1, and 84 lies past the last key.
    for (int32_t at : {0, 40, 41, 42, 43, 83, 84}) {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve, Ramp(84));
        const double seconds = at - 0.5;
        ASSERT_EQ(curve->PutKeyAtTime(FbxTimeValue(Ticks(seconds)), Key(seconds, -1.0f)), at);
        ASSERT_EQ(curve->CountKeys(), 85);
        ExpectInOrder(*curve);
        for (int32_t i = 0; i < 85; ++i) {
            const float expected = i < at    ? static_cast<float>(i)
                                   : i == at ? -1.0f
                                             : static_cast<float>(i - 1);
            ASSERT_EQ(curve->GetKeyValue(i), expected) << at << " " << i;
        }
    }
}

TEST_F(KFCurveInsertionTest, AppendKeyAndSetKeyAt) {
    const int64_t attributes = LiveAttributes();
    FbxOwned<KFCurve> curve = KFCurve::Create();
    EXPECT_EQ(curve->AppendKey(FbxTimeValue(Ticks(1.0)), 1.0f), 0);
    EXPECT_EQ(curve->AppendKey(FbxTimeValue(Ticks(1.0)), 2.0f), 1);
    // An equal time may be appended, but an earlier one is refused with -1 and leaves the count at
    // 2.
    EXPECT_EQ(curve->AppendKey(FbxTimeValue(Ticks(0.5)), 3.0f), -1);
    EXPECT_EQ(curve->CountKeys(), 2);
    EXPECT_EQ(LiveAttributes(), attributes);  // both share the default attribute

    FbxOwned<KFCurve> keyed = KFCurve::Create();
    FillCurve(*keyed, Ramp(42));
    // A replacement must lie strictly between its neighbours: for key 5, 4.0 and 6.0 s are refused
    // and 5.5 s is accepted. Index 44 fails because it is beyond the count of 42, where appending
    // would be allowed.
    EXPECT_FALSE(keyed->SetKeyAt(5, Key(4.0, 0.0f)));
    EXPECT_FALSE(keyed->SetKeyAt(5, Key(6.0, 0.0f)));
    EXPECT_FALSE(keyed->SetKeyAt(44, Key(50.0, 0.0f)));
    EXPECT_TRUE(keyed->SetKeyAt(5, Key(5.5, 9.0f, kUser)));
    // At the count the key is appended, into a new block.
    EXPECT_TRUE(keyed->SetKeyAt(42, Key(50.0, 8.0f, kUser)));
    EXPECT_EQ(keyed->CountKeys(), 43);
    EXPECT_EQ(keyed->GetKeyValue(42), 8.0f);
    EXPECT_FALSE(keyed->SetKeyFromCurve(43, *keyed, 5));
    EXPECT_FALSE(keyed->SetKeyFromCurve(44, *keyed, 0));
    EXPECT_EQ(keyed->CountKeys(), 43);  // the copy of key 5 is earlier than key 42
    FbxOwned<KFCurve> other = KFCurve::Create();
    FillCurve(*other, {{60.0, 4.0f, kUser, 2.0f, 3.0f}});
    EXPECT_TRUE(keyed->SetKeyFromCurve(43, *other, 0));
    EXPECT_EQ(keyed->KeyRecordAt(43).attribute, other->KeyRecordAt(0).attribute);
    // One reference for the key in each of the two curves.
    EXPECT_EQ(other->KeyRecordAt(0).attribute->referenceCount, 2);
    ExpectInOrder(*keyed);
}

TEST_F(KFCurveInsertionTest, PutKeyFromCurveSharesTheAttribute) {
    FbxOwned<KFCurve> source = KFCurve::Create();
    FillCurve(*source, {{0.0, 1.0f, kUser, 2.0f, 3.0f}, {1.0, 5.0f, 0x4}});
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f}, {2.0, 0.0f}});
    // The key lands at the requested 1.0 s, although the source key is at 0.0 s.
    EXPECT_EQ(curve->PutKeyFromCurve(FbxTimeValue(Ticks(1.0)), *source, 0), 1);
    EXPECT_EQ(curve->KeyRecordAt(1).attribute, source->KeyRecordAt(0).attribute);
    EXPECT_EQ(curve->GetKeyValue(1), 1.0f);
    // Onto an existing key: its own attribute goes, the source's is shared.
    const int64_t attributes = LiveAttributes();
    EXPECT_EQ(curve->PutKeyFromCurve(FbxTimeValue(Ticks(2.0)), *source, 1), 2);
    EXPECT_EQ(LiveAttributes(), attributes - 1);
    EXPECT_EQ(source->KeyRecordAt(1).attribute->referenceCount, 2);
    EXPECT_EQ(curve->PutKeyFromCurve(FbxTimeValue(Ticks(3.0)), *source, 2), -1);
    // From itself.
    EXPECT_EQ(curve->PutKeyFromCurve(FbxTimeValue(Ticks(-1.0)), *curve, 2), 0);
    EXPECT_EQ(curve->KeyRecordAt(0).attribute, curve->KeyRecordAt(3).attribute);
    ExpectInOrder(*curve);
}

// A key's second data value holds the left slope of the key after it. Removing key 1 must
// therefore hand its 3.0 on to key 0, or the slope into the old key 2 would change; key 0's own
// right slope stays 1.0.
TEST_F(KFCurveInsertionTest, RemoveKeyKeepsTheNextKeysLeftSide) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f, kUser, 1.0f, -1.0f},
                       {1.0, 2.0f, kUser, 0.5f, 3.0f},
                       {2.0, 1.0f, 0xC08, 2.0f, 0.0f},
                       {3.0, 0.0f, kUser}});
    const float leftBefore = curve->KeyLeftDerivative(2);
    const float rightBefore = curve->KeyRightDerivative(2);
    ASSERT_TRUE(curve->RemoveKey(1));
    EXPECT_EQ(curve->CountKeys(), 3);
    EXPECT_FLOAT_EQ(curve->KeyLeftDerivative(1), leftBefore);
    EXPECT_FLOAT_EQ(curve->KeyRightDerivative(1), rightBefore);
    EXPECT_EQ(curve->KeyDataValue(0, 0), 1.0f);
    EXPECT_FALSE(curve->RemoveKey(3));
    EXPECT_FALSE(curve->RemoveKey(-1));

    FbxOwned<KFCurve> single = KFCurve::Create();
    FillCurve(*single, {{1.0, 4.5f}});
    ASSERT_TRUE(single->RemoveKey(0));
    EXPECT_EQ(single->CountKeys(), 0);
    // Removing the last remaining key keeps its value as the curve's static value.
    EXPECT_EQ(single->StaticValue(), 4.5f);
}

TEST_F(KFCurveInsertionTest, RemoveKeysInTimeRange) {
    // Both ends are exclusive: 1.0 to 3.0 removes just the key at 2.0. A reversed or zero-length
    // range removes nothing and still returns true; false is expected for a curve without keys.
    const struct {
        double start, stop;
        std::vector<float> left;
    } cases[] = {
        {1.0, 3.0, {0, 1, 3, 4}},    {0.5, 3.5, {0, 4}},          {-1.0, 5.0, {}},
        {3.0, 1.0, {0, 1, 2, 3, 4}}, {4.0, 9.0, {0, 1, 2, 3, 4}}, {2.0, 2.0, {0, 1, 2, 3, 4}},
        {1.5, 2.5, {0, 1, 3, 4}},
    };
    for (const auto& c : cases) {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve, Ramp(5));
        EXPECT_TRUE(curve->RemoveKeysInTimeRange(FbxTimeValue(Ticks(c.start)), FbxTimeValue(Ticks(c.stop))));
        ASSERT_EQ(curve->CountKeys(), static_cast<int32_t>(c.left.size())) << c.start << " " << c.stop;
        for (int32_t i = 0; i < curve->CountKeys(); ++i) EXPECT_EQ(curve->GetKeyValue(i), c.left[i]);
        if (c.left.empty()) {
            EXPECT_EQ(curve->StaticValue(), 0.0f);
        }
    }
    FbxOwned<KFCurve> empty = KFCurve::Create();
    EXPECT_FALSE(empty->RemoveKeysInTimeRange(FbxTimeValue(0), FbxTimeValue(1)));
    EXPECT_FALSE(empty->RemoveKeyRange(0, 0));
}

TEST_F(KFCurveInsertionTest, RemoveKeyRangeClampsAndGivesBlocksBack) {
    // Here both ends are inclusive and are clamped to the keys present: -5 .. 2 removes three
    // keys, 120 .. 200 the last six. A range wholly past the end, or reversed, removes none.
    const struct {
        int32_t first, last;
        int32_t removedFrom, removedCount;
    } cases[] = {
        {-5, 2, 0, 3},   {120, 200, 120, 6}, {130, 140, 0, 0}, {7, 3, 0, 0},
        {10, 10, 10, 1}, {30, 100, 30, 71},  {0, 125, 0, 126},
    };
    for (const auto& c : cases) {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve, Ramp(126));
        const int64_t attributes = LiveAttributes();
        const int64_t blocks = KFCurveKeyBlockPool::Get().HandedOut();
        EXPECT_TRUE(curve->RemoveKeyRange(c.first, c.last));
        ASSERT_EQ(curve->CountKeys(), 126 - c.removedCount) << c.first << " " << c.last;
        EXPECT_EQ(LiveAttributes(), attributes - c.removedCount);
        for (int32_t i = 0; i < curve->CountKeys(); ++i) {
            // Keys behind the gap move down by the removed count: after 30 .. 100 goes, index 30
            // holds the old key 101.
            const int32_t original = i < c.removedFrom ? i : i + c.removedCount;
            ASSERT_EQ(curve->GetKeyValue(i), static_cast<float>(original)) << c.first << " " << i;
        }
        ExpectInOrder(*curve);
        if (c.first == 30) {
            // 30 .. 100 fills block 1 (42 .. 83) wholly.
            EXPECT_EQ(KFCurveKeyBlockPool::Get().HandedOut(), blocks - 1);
        }
        // Keys added after a removal land in clean slots.
        const int32_t count = curve->CountKeys();
        EXPECT_EQ(curve->AppendKey(FbxTimeValue(Ticks(500.0)), 1.0f), count);
        EXPECT_TRUE(curve->SetKeyAt(count + 1, Key(600.0, 2.0f, kUser)));
        ExpectInOrder(*curve);
    }
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, Ramp(3));
    // The preset 9.0 shows that emptying the curve overwrites the static value; the 0.0 expected
    // is also key 0's value.
    curve->SetStaticValue(9.0f);
    EXPECT_TRUE(curve->RemoveKeyRange(0, 2));
    EXPECT_EQ(curve->StaticValue(), 0.0f);
}

}  // namespace
}  // namespace vuvuvu
