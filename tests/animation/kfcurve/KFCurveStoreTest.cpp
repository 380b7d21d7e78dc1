/*
 * Checks how KFCurve stores its keys and reports changes. Keys lie in blocks of 42 records reached
 * through a table that grows by 32 slots; a key points to a reference-counted attribute from a
 * shared pool, which is detached before a write and may be shared again when an edit ends.
 * Searches turn a time into a fractional key index, starting from a hint. Changes move a stamp and
 * gather in one record, which goes to the callbacks at once or at the end of the outermost edit.
 * Further tests cover memory shortage and the life of the pools.
 */
#include <gtest/gtest.h>

#include <bit>
#include <new>
#include <vector>

#include "KFCurveTestSupport.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxLiveBytes.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveAttributeWrites.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyPools.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveStateReads.h"

namespace vuvuvu {
namespace {

using testing::FillCurve;
using testing::KeySpec;
using testing::kThirdWeights;
using testing::Ticks;

class KFCurveStoreTest : public testing::KFCurveTest {};

TEST_F(KFCurveStoreTest, NewCurveHasTheDefaults) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    EXPECT_EQ(curve->CountKeys(), 0);
    EXPECT_EQ(curve->StaticValue(), 0.0f);
    EXPECT_EQ(curve->Color()[0], 1.0f);
    EXPECT_EQ(curve->Color()[1], 1.0f);
    EXPECT_EQ(curve->Color()[2], 1.0f);
    EXPECT_EQ(curve->PreExtrapolation(), 1);
    EXPECT_EQ(curve->PreExtrapolationCount(), 0);
    EXPECT_EQ(curve->PostExtrapolation(), 1);
    EXPECT_EQ(curve->PostExtrapolationCount(), 0);
    EXPECT_EQ(KFCurveStateReads::OptionBits(*curve), 3u);
    EXPECT_EQ(KFCurveStateReads::PendingTime(*curve), INT64_MAX);
    EXPECT_EQ(curve->LastBlock(), -1);
    EXPECT_EQ(KFCurveStateReads::KeyCapacity(*curve), 0);
}

TEST_F(KFCurveStoreTest, FractionalKeyIndexOfTimes) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    int32_t hint = 0;
    EXPECT_EQ(curve->FractionalKeyIndex(FbxTimeValue(0), &hint), -1.0);
    FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}, {3.0, 2.0f}});
    // Between keys the fraction is the share of the segment passed: 2 s lies between keys 1 and 2
    // at 1 and 3 s, so 1 + (2 - 1) / (3 - 1) = 1.5, and 2.5 s gives 1.75. On a key the index is
    // whole. Before the first key the answer is -0.5, after the last it is the last index plus a
    // half, 2.5.
    const struct {
        double seconds;
        double index;
        int32_t hintAfter;
    } cases[] = {{2.0, 1.5, 2}, {1.0, 1.0, 1}, {-1.0, -0.5, 0}, {5.0, 2.5, 3},
                 {0.0, 0.0, 0}, {3.0, 2.0, 2}, {0.25, 0.25, 1}, {2.5, 1.75, 2}};
    // Every case from every starting hint. A walk up ends on the key after the
    // time, a walk down on the key before it; the hints listed are those of a walk up.
    for (const auto& c : cases) {
        // The hints -7 and 99 lie far outside the three keys. A hint sets where the search starts;
        // it must not change the result or lead the walk out of the keys.
        for (int32_t start : {-7, 0, 1, 2, 3, 99}) {
            hint = start;
            EXPECT_DOUBLE_EQ(curve->FractionalKeyIndex(FbxTimeValue(Ticks(c.seconds)), &hint), c.index)
                << c.seconds << " from " << start;
            if (start <= 0) {
                EXPECT_EQ(hint, c.hintAfter) << c.seconds << " from " << start;
            }
        }
    }
    // Without a hint the curve keeps its own.
    EXPECT_DOUBLE_EQ(curve->FractionalKeyIndex(FbxTimeValue(Ticks(2.0))), 1.5);
    EXPECT_EQ(KFCurveStateReads::SearchHint(*curve), 2);
}

TEST_F(KFCurveStoreTest, FractionalKeyIndexOverTheWholeTickRange) {
    // The difference of these times does not fit 64 bits; it must still give the
    // middle of the segment, not a wrapped or zero duration.
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f}, {0.0, 1.0f}});
    ASSERT_TRUE(curve->FillKey(0, FbxTimeValue(-INT64_MAX), 0.0f));
    ASSERT_TRUE(curve->FillKey(1, FbxTimeValue(INT64_MAX), 1.0f));
    int32_t hint = 0;
    // Time 0 is INT64_MAX ticks past key 0 in a segment of twice that length, hence 0.5.
    EXPECT_DOUBLE_EQ(curve->FractionalKeyIndex(FbxTimeValue(0), &hint), 0.5);
    // On the last key itself the answer is 1, not the 1.5 that a time after it would give.
    EXPECT_DOUBLE_EQ(curve->FractionalKeyIndex(FbxTimeValue(INT64_MAX), &hint), 1.0);
}

TEST_F(KFCurveStoreTest, KeysAtOneTimeNeverMakeAFraction) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}, {1.0, 2.0f}, {1.0, 3.0f}, {2.0, 4.0f}});
    for (int32_t start = 0; start <= 5; ++start) {
        int32_t hint = start;
        const double index = curve->FractionalKeyIndex(FbxTimeValue(Ticks(1.0)), &hint);
        // Which of the three keys at 1 s is found may depend on the side the walk comes from. A
        // fraction here would mean that a segment of zero length was divided.
        EXPECT_TRUE(index == 1.0 || index == 2.0 || index == 3.0) << index << " from " << start;
        hint = start;
        // Times beside the shared one see the outer keys of the group: 1.5 s is halfway from key 3
        // to key 4, and 0.5 s is halfway from key 0 to key 1.
        EXPECT_DOUBLE_EQ(curve->FractionalKeyIndex(FbxTimeValue(Ticks(1.5)), &hint), 3.5);
        hint = start;
        EXPECT_DOUBLE_EQ(curve->FractionalKeyIndex(FbxTimeValue(Ticks(0.5)), &hint), 0.5);
    }
}

TEST_F(KFCurveStoreTest, BlockAndTableBoundaries) {
    // A table grows in groups of 32 slots of 8 bytes, 256 bytes in all, and a slot serves a block
    // of 42 keys. A group therefore covers 32 x 42 = 1344 keys, and the 1,345th key doubles the
    // table. The largest table has 1,597,830 groups, which cover 2,147,483,520 keys, still below
    // INT32_MAX. Zero keys and counts past kMaxKeys give 0 bytes.
    const struct {
        int64_t keys;
        uint64_t bytes;
    } tables[] = {{1, 256},
                  {1344, 256},
                  {1345, 512},
                  {2688, 512},
                  {2689, 768},
                  {KFCurve::kMaxKeys, 1597830ull * 256},
                  {int64_t{KFCurve::kMaxKeys} + 1, 0},
                  {0, 0}};
    for (const auto& t : tables) EXPECT_EQ(KFCurve::BlockTableBytes(t.keys), t.bytes) << t.keys;

    FbxOwned<KFCurve> curve = KFCurve::Create();
    // 42 keys fill one block. The capacity counts the keys the table has slots for, 1344, and not
    // the blocks allocated so far, which LastBlock tells.
    ASSERT_TRUE(curve->ReserveKeys(42, false));
    EXPECT_EQ(curve->LastBlock(), 0);
    EXPECT_EQ(KFCurveStateReads::KeyCapacity(*curve), 1344);
    // Key 42 is within the capacity, but its block does not exist yet, so the fill is refused
    // until 43 keys are reserved.
    EXPECT_FALSE(curve->FillKey(42, FbxTimeValue(0), 0.0f));
    ASSERT_TRUE(curve->ReserveKeys(43, false));
    EXPECT_EQ(curve->LastBlock(), 1);
    EXPECT_TRUE(curve->FillKey(42, FbxTimeValue(0), 0.0f));
    // Key 41 ends block 0 and key 42 starts block 1.
    const auto record = [&](int32_t n) { return &curve->KeyRecordAt(n); };
    // Records follow one another inside a block, so stepping a record pointer works there, but it
    // must not be carried from key 41 to key 42.
    EXPECT_EQ(record(41), record(0) + 41);
    EXPECT_EQ(record(43), record(42) + 1);
    EXPECT_NE(record(42), record(0) + 42);

    // The 1,345th key needs a second group of 32 table slots; the keys before it
    // survive the move of the table.
    std::vector<KeySpec> keys;
    for (int i = 0; i < 1345; ++i) keys.push_back({i / 60.0, static_cast<float>(i)});
    FillCurve(*curve, std::vector<KeySpec>(keys.begin(), keys.begin() + 1344));
    EXPECT_EQ(KFCurveStateReads::KeyCapacity(*curve), 1344);
    ASSERT_TRUE(curve->ReserveKeys(1345, false));
    EXPECT_EQ(KFCurveStateReads::KeyCapacity(*curve), 2688);
    EXPECT_EQ(curve->LastBlock(), 1344 / 42);
    // Reserving makes room but leaves the count alone, and FillKey does not raise it either, so
    // the count is raised in a step of its own.
    ASSERT_TRUE(curve->RaiseKeyCount(1345));
    ASSERT_TRUE(curve->FillKey(1344, FbxTimeValue(Ticks(1344 / 60.0)), 1344.0f));
    for (int i : {0, 41, 42, 1343, 1344}) EXPECT_EQ(curve->GetKeyValue(i), static_cast<float>(i)) << i;
    EXPECT_EQ(curve->GetKeyTime(1343).Ticks(), Ticks(1343 / 60.0));
    EXPECT_FALSE(curve->RaiseKeyCount(33 * 42 + 1));  // block 33 was never allocated
    EXPECT_FALSE(curve->RaiseKeyCount(10));
}

TEST_F(KFCurveStoreTest, GrowthPastTheLargestTableIsRefused) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 1.0f}, {1.0, 2.0f}});
    // Both requests need more than the largest table. They must fail before touching anything, so
    // the count, the capacity and the values read as before.
    EXPECT_FALSE(curve->ReserveKeys(KFCurve::kMaxKeys + 1, true));
    EXPECT_FALSE(curve->GrowKeyStorage(INT32_MAX, false));
    EXPECT_EQ(curve->CountKeys(), 2);
    EXPECT_EQ(KFCurveStateReads::KeyCapacity(*curve), 1344);
    EXPECT_EQ(curve->GetKeyValue(1), 2.0f);
}

TEST_F(KFCurveStoreTest, OutOfRangeKeysReadTheDefaultsAndAreNeverWritten) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{1.0, 5.0f, 0x4}, {2.0, 6.0f, 0x4}});
    const KFCurveKeyRecord& low = curve->KeyRecordAt(-1);
    const KFCurveKeyRecord& high = curve->KeyRecordAt(curve->CountKeys() + 100);
    EXPECT_EQ(&low, &high);
    EXPECT_EQ(&low, &KFCurve::DefaultKeyRecord());
    EXPECT_EQ(low.time, 0);
    EXPECT_EQ(low.value, 0.0f);
    EXPECT_EQ(low.attribute, nullptr);
    // Indexes 2 and 41 lie past the count of 2 but inside block 0, so FillKey writes there and
    // still leaves the count at 2. Detach and Writable are stricter: they go by the key count and
    // return null for these two as well.
    for (int32_t n : {-1, 2, 41, 1000, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(curve->FillKey(n, FbxTimeValue(0), 0.0f), n == 2 || n == 41) << n;
        EXPECT_EQ(curve->KeyInterpolationBits(n), 0x8u) << n;
        EXPECT_EQ(curve->KeyTangentModeBits(n, true), 0x2100u) << n;
        EXPECT_FLOAT_EQ(curve->KeyDataValue(n, 2), 3333.0f / 9999.0f) << n;
        EXPECT_FLOAT_EQ(curve->KeyDataValue(n, 3), 3333.0f / 9999.0f) << n;
        EXPECT_EQ(KFCurveAttributeWrites::Detach(*curve, n), nullptr) << n;
        EXPECT_EQ(KFCurveAttributeWrites::Writable(*curve, n), nullptr) << n;
    }
    // Writes through indexes outside the allocated blocks are refused and leave
    // the shared default record as it was.
    for (int32_t n : {-1, 42, 5000}) EXPECT_FALSE(curve->KeySetAttribute(n, {0x2, 7.0f, 7.0f, 0, 0})) << n;
    EXPECT_EQ(KFCurve::DefaultKeyRecord().attribute, nullptr);
    EXPECT_EQ(KFCurve::DefaultKeyRecord().value, 0.0f);
    EXPECT_EQ(curve->CountKeys(), 2);
    // Data values are numbered 0 to 5 and data words 0 to 3; the next number up reads as 0.
    EXPECT_EQ(curve->KeyDataValue(0, 6), 0.0f);
    EXPECT_EQ(curve->KeyDataWord(0, 4), 0.0f);
}

TEST_F(KFCurveStoreTest, SettingAnAttributePastTheCountAddsDefaultKeysBetween) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    ASSERT_TRUE(curve->ReserveKeys(10, false));
    KFCurveKeyAttribute* defaultAttribute = KFCurveKeyAttributePool::Get().DefaultAttribute();
    EXPECT_TRUE(curve->KeySetAttribute(3, {0x4, 1.0f, 2.0f, 0, 0}));
    EXPECT_EQ(curve->CountKeys(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(curve->KeyRecordAt(i).attribute, defaultAttribute);
    // Three keys and the pool itself hold the default attribute: 3 + 1 = 4.
    EXPECT_EQ(defaultAttribute->referenceCount, 4);
    EXPECT_EQ(curve->KeyInterpolationBits(3), 0x4u);
    EXPECT_EQ(KFCurveStateReads::ChangeRecord(*curve).count, 0);  // delivered at once
    // The same contents again change nothing; the bias word travels whole.
    const int32_t stamp = KFCurveStateReads::ChangeStamp(*curve);
    EXPECT_TRUE(curve->KeySetAttribute(3, {0x4, 1.0f, 2.0f, 0, 0}));
    EXPECT_EQ(KFCurveStateReads::ChangeStamp(*curve), stamp);
    const float bias = 0.25f;
    // With flags 0x208 the third data word holds the bits of a float instead of two packed
    // weights, so it must come back bit for bit.
    EXPECT_TRUE(curve->KeySetAttribute(3, {0x208, 0.5f, 0.125f, std::bit_cast<uint32_t>(bias), 0}));
    EXPECT_EQ(curve->KeyDataWord(3, 2), bias);
    EXPECT_EQ(KFCurveStateReads::ChangeStamp(*curve), stamp + 1);
}

TEST_F(KFCurveStoreTest, AttributesThatDifferOnlyInASignWordAreNotShared) {
    // Weight words 0x80000000 and 0 read as floats are -0 and 0, which compare
    // equal; as attributes they differ (next-left weight -32768 against 0).
    FbxOwned<KFCurve> curve = KFCurve::Create();
    std::vector<KeySpec> keys;
    // Twenty keys, because equal attributes are shared at the end of an edit in curves of more
    // than 16 keys.
    for (int i = 0; i < 20; ++i) keys.push_back({static_cast<double>(i), 0.0f, 0x408, 0.0f, 0.0f, 0, 0});
    FillCurve(*curve, keys);
    curve->BeginKeyEdit();
    EXPECT_TRUE(curve->KeySetAttribute(6, {0x408, 0.0f, 0.0f, 0x80000000u, 0}));
    EXPECT_TRUE(curve->KeySetAttribute(7, {0x408, 0.0f, 0.0f, 0, 0x80000000u}));
    curve->EndKeyEdit();
    // A weight word packs two signed 16-bit weights scaled by 9999. 0x80000000 has 0x8000, that is
    // -32768, in its upper half, which is data value 3 for the first weight word and 5 for the
    // second.
    EXPECT_EQ(curve->KeyDataValue(6, 3), -32768.0f / 9999.0f);
    EXPECT_EQ(curve->KeyDataValue(7, 5), -32768.0f / 9999.0f);
    EXPECT_EQ(curve->KeyDataValue(5, 3), 0.0f);
    // Sharing must compare the weight words as integers. Compared as floats, keys 5 and 6 would
    // merge and one of them would lose its weight.
    EXPECT_NE(curve->KeyRecordAt(6).attribute, curve->KeyRecordAt(5).attribute);
    EXPECT_NE(curve->KeyRecordAt(7).attribute, curve->KeyRecordAt(5).attribute);
}

TEST_F(KFCurveStoreTest, CopiesShareAttributesUntilOneWrites) {
    FbxOwned<KFCurve> source = KFCurve::Create();
    FillCurve(*source, {{0.0, 1.0f, 0x408, 2.0f}, {1.0, 3.0f, 0x408, 4.0f}, {2.0, 5.0f, 0x4}});
    source->SetPreExtrapolation(2, -1);
    source->SetPostExtrapolation(5, 3);
    source->SetTag(77);
    const float red[3] = {0.5f, 0.25f, 0.125f};
    source->SetColor(red);
    const int64_t liveBefore = LiveAttributes();

    FbxOwned<KFCurve> copy = KFCurve::Create();
    // Copying adds a reference to the attributes of the source and makes no new ones, so the live
    // count does not move and the three attributes show 2 holders.
    copy->CopyFrom(*source, true);
    EXPECT_EQ(LiveAttributes(), liveBefore);
    ASSERT_EQ(copy->CountKeys(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->KeyRecordAt(i).attribute, source->KeyRecordAt(i).attribute);
        EXPECT_EQ(copy->KeyRecordAt(i).attribute->referenceCount, 2);
        EXPECT_EQ(copy->GetKeyValue(i), source->GetKeyValue(i));
        EXPECT_EQ(copy->GetKeyTime(i).Ticks(), source->GetKeyTime(i).Ticks());
    }
    EXPECT_EQ(copy->PreExtrapolation(), 2);
    EXPECT_EQ(copy->PreExtrapolationCount(), -1);
    EXPECT_EQ(copy->PostExtrapolation(), 5);
    EXPECT_EQ(copy->PostExtrapolationCount(), 3);
    EXPECT_EQ(copy->Tag(), 77);
    EXPECT_EQ(copy->Color()[2], 0.125f);

    // A write to the copy's key 1 detaches it; the source keeps its tangent.
    KFCurveKeyAttribute* written = KFCurveAttributeWrites::Writable(*copy, 1);
    ASSERT_NE(written, nullptr);
    written->data0 = 9.0f;
    EXPECT_EQ(LiveAttributes(), liveBefore + 1);
    EXPECT_EQ(source->KeyDataValue(1, 0), 4.0f);
    EXPECT_EQ(copy->KeyDataValue(1, 0), 9.0f);
    EXPECT_EQ(source->KeyRecordAt(1).attribute->referenceCount, 1);
    EXPECT_EQ(written->referenceCount, 1);
    EXPECT_EQ(KFCurveAttributeWrites::Writable(*copy, 1), written);  // already its own

    // Destroying the copy frees the attribute it detached and gives back its references to the
    // other two.
    copy.reset();
    EXPECT_EQ(LiveAttributes(), liveBefore);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(source->KeyRecordAt(i).attribute->referenceCount, 1);

    // Without keys only the static value and the settings come along.
    FbxOwned<KFCurve> settingsOnly = KFCurve::Create();
    source->SetStaticValue(6.5f);
    settingsOnly->CopyFrom(*source, false);
    EXPECT_EQ(settingsOnly->CountKeys(), 0);
    EXPECT_EQ(settingsOnly->StaticValue(), 6.5f);
    EXPECT_EQ(settingsOnly->PostExtrapolation(), 5);
}

TEST_F(KFCurveStoreTest, CopyOntoItselfKeepsKeysAndCounts) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    std::vector<KeySpec> keys;
    for (int i = 0; i < 50; ++i)
        keys.push_back({i * 0.5, static_cast<float>(i), 0x408, static_cast<float>(i)});
    FillCurve(*curve, keys);
    const int64_t live = LiveAttributes();
    curve->SetStaticValue(2.0f);
    // Source and target are one object here. Clearing the target before reading would lose the
    // keys and release their attributes, and the copy without keys must not empty the curve
    // either.
    curve->CopyFrom(*curve, true);
    curve->CopyFrom(*curve, false);
    EXPECT_EQ(curve->CountKeys(), 50);
    EXPECT_EQ(LiveAttributes(), live);
    EXPECT_EQ(curve->StaticValue(), 2.0f);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(curve->KeyRecordAt(i).attribute->referenceCount, 1) << i;
        EXPECT_EQ(curve->GetKeyValue(i), static_cast<float>(i)) << i;
        EXPECT_EQ(curve->KeyDataValue(i, 0), static_cast<float>(i)) << i;
    }
}

TEST_F(KFCurveStoreTest, CloneForRangeCopiesKeysOnlyForTheWholeTimeLine) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 1.0f}, {1.0, 2.0f}});
    curve->SetTag(5);
    curve->SetPostExtrapolation(2, -1);
    // For the whole time line the keys and the extrapolation come along. The range from 0 to 1 s
    // below also spans both keys and still yields none, with the extrapolation back at its default
    // 1.
    FbxOwned<KFCurve> whole = curve->CloneForRange(FbxTimeValue(INT64_MIN + 1), FbxTimeValue(INT64_MAX));
    EXPECT_EQ(whole->CountKeys(), 2);
    EXPECT_EQ(whole->PostExtrapolation(), 2);
    FbxOwned<KFCurve> part = curve->CloneForRange(FbxTimeValue(0), FbxTimeValue(Ticks(1.0)));
    EXPECT_EQ(part->CountKeys(), 0);
    EXPECT_EQ(part->Tag(), 5);
    EXPECT_EQ(part->PostExtrapolation(), 1);
    EXPECT_EQ(KFCurveStateReads::ChangeStamp(*part), KFCurveStateReads::ChangeStamp(*curve));
}

// Collects what a curve announces. Receive is static to fit the callback signature, so the
// collecting object comes in through the user data pointer. The record is copied because the curve
// starts its own afresh once it is delivered.
struct Delivery {
    std::vector<KFCurveChangeRecord> records;
    static void Receive(KFCurve*, const KFCurveChangeRecord* record, void* self) {
        static_cast<Delivery*>(self)->records.push_back(*record);
    }
};

TEST_F(KFCurveStoreTest, NestedEditsDeliverOneRecordAtTheOutermostEnd) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 2.0f}, {3.0, 3.0f}});
    Delivery delivery;
    curve->AddChangeCallback(&Delivery::Receive, &delivery);
    const int32_t stamp = KFCurveStateReads::ChangeStamp(*curve);

    // Changes gather while the edit depth is above 0. Key 2, the static value, key 1 and key 3 are
    // touched in that order, the middle two inside a nested edit whose end delivers nothing.
    curve->BeginKeyEdit();
    curve->KeySetAttribute(2, {0x4, 0, 0, 0, 0});
    curve->BeginKeyEdit();
    curve->SetStaticValue(3.0f);
    curve->KeySetAttribute(1, {0x2, 0, 0, 0, 0});
    curve->EndKeyEdit();
    EXPECT_TRUE(delivery.records.empty());
    curve->KeySetAttribute(3, {0x2, 0, 0, 0, 0});
    curve->EndKeyEdit();

    ASSERT_EQ(delivery.records.size(), 1u);
    const KFCurveChangeRecord& record = delivery.records[0];
    EXPECT_EQ(record.flags, 0xE011u);
    // The whole-curve index -1 of the static value resets the lowest index, so key
    // 1 then becomes the first.
    EXPECT_EQ(record.first, 1);
    EXPECT_EQ(record.last, 3);
    // Count and stamp go up by one for each of the four changes, although a single record is
    // delivered.
    EXPECT_EQ(record.count, 4);
    EXPECT_EQ(KFCurveStateReads::ChangeStamp(*curve), stamp + 4);
    EXPECT_EQ(KFCurveStateReads::ChangeRecord(*curve).count, 0);
    EXPECT_EQ(KFCurveStateReads::OptionBits(*curve) & 1u, 1u);

    // Outside an edit each change arrives alone; an unmatched end changes nothing.
    curve->EndKeyEdit();
    curve->SetPreExtrapolation(3, 2);
    ASSERT_EQ(delivery.records.size(), 2u);
    EXPECT_EQ(delivery.records[1].flags, 0x8010u);
    EXPECT_EQ(KFCurveStateReads::EditDepth(*curve), 0);

    // Switching immediate delivery back on delivers what piled up.
    curve->SetNotifyImmediately(false);
    curve->SetStaticValue(1.0f);
    curve->SetStaticValue(2.0f);
    EXPECT_EQ(delivery.records.size(), 2u);
    curve->SetNotifyImmediately(true);
    ASSERT_EQ(delivery.records.size(), 3u);
    EXPECT_EQ(delivery.records[2].count, 2);
    EXPECT_TRUE(curve->RemoveChangeCallback(&Delivery::Receive, &delivery));
    EXPECT_FALSE(curve->RemoveChangeCallback(&Delivery::Receive, &delivery));
}

TEST_F(KFCurveStoreTest, RemovingAndDestroyingAreAnnounced) {
    // Declared outside the block because the curve still calls it while being destroyed.
    Delivery delivery;
    {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}});
        curve->AddChangeCallback(&Delivery::Receive, &delivery);
        // The removal is announced once for both keys, with last as the old key count, 2, one past
        // the last index. The blocks are released at once, so LastBlock falls back to -1.
        curve->RemoveAllKeys();
        ASSERT_EQ(delivery.records.size(), 1u);
        EXPECT_EQ(delivery.records[0].flags, 0x1010u);
        EXPECT_EQ(delivery.records[0].first, 0);
        EXPECT_EQ(delivery.records[0].last, 2);
        EXPECT_EQ(curve->CountKeys(), 0);
        EXPECT_EQ(curve->LastBlock(), -1);
    }
    ASSERT_EQ(delivery.records.size(), 3u);
    EXPECT_EQ(delivery.records[2].flags, 0x200u);
    EXPECT_EQ(delivery.records[2].first, -1);
    // Every attribute and block went back: only the default attribute and the spare remain.
    EXPECT_EQ(LiveAttributes(), 1);
    EXPECT_EQ(KFCurveKeyBlockPool::Get().HandedOut(), 0);
    EXPECT_EQ(KFCurveKeyBlockPool::Get().SpareCount(), 1);
}

// A callback added while memory runs out is added whole or not at all: each change
// reaches every callback once, with its own data.
TEST_F(KFCurveStoreTest, ACallbackIsAddedWithItsDataOrNotAtAll) {
    // Each pass lets the given number of allocations succeed before the next one fails, so the
    // failure moves through the steps of adding a callback.
    for (int allowed = 0; allowed < 3; ++allowed) {
        SCOPED_TRACE(allowed);
        Delivery early;
        Delivery later;
        FbxOwned<KFCurve> curve = KFCurve::Create();
        bool added = false;
        {
            const testing::FbxAllocationLimit limit(allowed);
            try {
                curve->AddChangeCallback(&Delivery::Receive, &early);
                added = true;
            } catch (const std::bad_alloc&) {
            }
        }
        curve->AddChangeCallback(&Delivery::Receive, &later);
        curve->SetStaticValue(2.0f);
        EXPECT_EQ(early.records.size(), added ? 1u : 0u);
        EXPECT_EQ(later.records.size(), 1u);
        // Removal finds the early callback exactly when adding it succeeded; an entry left behind
        // by a failed call would be found here.
        EXPECT_EQ(curve->RemoveChangeCallback(&Delivery::Receive, &early), added);
    }
}

// A block pool made while memory runs out is made whole or gives back every block
// it took.
TEST_F(KFCurveStoreTest, ABlockPoolRefusedMemoryKeepsNoBlock) {
    for (int allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        ASSERT_LT(allowed, 100) << "the pool was never made";
        bool made = false;
        int64_t held = 0;
        {
            const testing::FbxAllocationLimit limit(allowed);
            // Counting starts before the pool is made and is read after the pool has left the try
            // block, so held must be 0 both when construction threw and when a finished pool was
            // destroyed.
            const testing::FbxLiveBytes counted;
            try {
                const KFCurveKeyBlockPool pool;
                made = pool.SpareCount() == KFCurveKeyBlockPool::kSpareLimit;
            } catch (const std::bad_alloc&) {
            }
            held = counted.Now();
        }
        EXPECT_EQ(held, 0);
        if (made) break;
    }
}

TEST_F(KFCurveStoreTest, EndOfEditSharesEqualNeighboursOnlyInLongCurves) {
    // 20 and 16 lie on the two sides of the limit: sharing at the end of an edit needs more than
    // 16 keys.
    for (int keyCount : {20, 16}) {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        std::vector<KeySpec> keys;
        for (int i = 0; i < keyCount; ++i) keys.push_back({static_cast<double>(i), 0.0f, 0x408, 1.0f});
        FillCurve(*curve, keys);
        // The fill itself left each key with its own attribute.
        EXPECT_NE(curve->KeyRecordAt(5).attribute, curve->KeyRecordAt(6).attribute);
        curve->BeginKeyEdit();
        for (int i = 5; i <= 9; ++i) curve->KeySetAttribute(i, {0x408, 2.0f, 2.0f, kThirdWeights, 0});
        curve->EndKeyEdit();
        const KFCurveKeyAttribute* fifth = curve->KeyRecordAt(5).attribute;
        for (int i = 6; i <= 9; ++i) {
            if (keyCount > 16) {
                EXPECT_EQ(curve->KeyRecordAt(i).attribute, fifth) << i;
            } else {
                EXPECT_NE(curve->KeyRecordAt(i).attribute, fifth) << i;
            }
        }
        // In the long curve keys 5 to 9 hold one attribute, which makes five references. Keys 4
        // and 10 have slope 1 rather than 2 and stay apart.
        EXPECT_EQ(fifth->referenceCount, keyCount > 16 ? 5 : 1);
        EXPECT_NE(curve->KeyRecordAt(4).attribute, fifth);
        EXPECT_NE(curve->KeyRecordAt(10).attribute, fifth);
        EXPECT_EQ(curve->KeyDataValue(9, 0), 2.0f);
    }
}

TEST_F(KFCurveStoreTest, SharingFoldsDefaultContentsIntoTheDefaultAttribute) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    std::vector<KeySpec> keys;
    for (int i = 0; i < 5; ++i) keys.push_back({static_cast<double>(i), 0.0f, 0x408, static_cast<float>(i)});
    keys[3] = {3.0, 0.0f};  // the default attribute's contents
    FillCurve(*curve, keys);
    KFCurveKeyAttribute* defaultAttribute = KFCurveKeyAttributePool::Get().DefaultAttribute();
    EXPECT_NE(curve->KeyRecordAt(3).attribute, defaultAttribute);
    // The range reaches beyond both ends and is cut to the keys that exist.
    curve->ShareIdenticalAttributes(-5, 100);
    EXPECT_EQ(curve->KeyRecordAt(3).attribute, defaultAttribute);
    EXPECT_NE(curve->KeyRecordAt(2).attribute, curve->KeyRecordAt(1).attribute);
    // A key on the default attribute is detached before a write.
    KFCurveKeyAttribute* own = KFCurveAttributeWrites::Writable(*curve, 3);
    ASSERT_NE(own, defaultAttribute);
    own->data0 = 4.0f;
    // Without the detach, the write of 4 would have changed the default for all keys and curves
    // that use it.
    EXPECT_EQ(defaultAttribute->data0, 0.0f);
    EXPECT_EQ(defaultAttribute->flags, 0x2108u);
}

TEST_F(KFCurveStoreTest, KeyWithoutAttributeGetsAZeroedOneOnDetach) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    ASSERT_TRUE(curve->ReserveKeys(2, false));
    // Raising the count leaves the new keys without an attribute, which reads as the default.
    ASSERT_TRUE(curve->RaiseKeyCount(2));
    EXPECT_EQ(curve->KeyInterpolationBits(1), 0x8u);  // read as the default
    KFCurveKeyAttribute* attribute = KFCurveAttributeWrites::Detach(*curve, 1);
    ASSERT_NE(attribute, nullptr);
    // The new attribute starts as zeros, not as a copy of the default. Being detached therefore
    // changes the flags of key 1 from 0x2108 to 0, while key 0, still without an attribute, goes
    // on reading the default.
    EXPECT_EQ(attribute->flags, 0u);
    EXPECT_EQ(attribute->referenceCount, 1);
    EXPECT_EQ(curve->GetKeyDescription(1).flags, 0u);
    EXPECT_EQ(curve->GetKeyDescription(0).flags, 0x2108u);
}

TEST(KFCurveKeyPoolsTest, FirstManagerMakesThePoolsAndLastReleasesThem) {
    // A plain TEST without the fixture, because the count of managers must start at none, with no
    // pools in place.
    ASSERT_FALSE(KFCurveKeyPoolsExist());
    FbxObjectManager* first = FbxObjectManager::Create();
    EXPECT_TRUE(KFCurveKeyPoolsExist());
    EXPECT_EQ(KFCurveKeyAttributePool::Get().LiveCount(), 1);
    EXPECT_EQ(KFCurveKeyBlockPool::Get().SpareCount(), 1);
    FbxObjectManager* second = FbxObjectManager::Create();
    KFCurveKeyAttribute* defaultAttribute = KFCurveKeyAttributePool::Get().DefaultAttribute();
    // The pools belong to no single manager: the first one goes and the default attribute keeps
    // its address, until the second goes too.
    first->Destroy();
    EXPECT_TRUE(KFCurveKeyPoolsExist());
    EXPECT_EQ(KFCurveKeyAttributePool::Get().DefaultAttribute(), defaultAttribute);
    second->Destroy();
    EXPECT_FALSE(KFCurveKeyPoolsExist());
}

// A record handed out for writing moves the change stamp when handed, not when
// written: kept and written later, it would leave every evaluator's cache
// stale. Filling writes and moves the stamp in one call instead.
template <class Curve>
concept CurveHandsOutWritableRecords = requires(Curve& curve) {
    curve.KeyRecordForWrite(0);
};
// Satisfied if either call compiles, so the check below needs both to be out of reach. The tests
// write attributes through KFCurveAttributeWrites instead.
template <class Curve>
concept CurveHandsOutWritableAttributes = requires(Curve& curve) {
    curve.KeyGetWritableAttribute(0);
}
|| requires(Curve& curve) {
    curve.KeyDetachAttribute(0);
};

TEST_F(KFCurveStoreTest, FillingAKeyIsOneChangeAndNoRecordIsHandedOutForLater) {
    EXPECT_FALSE(CurveHandsOutWritableRecords<KFCurve>);
    EXPECT_FALSE(CurveHandsOutWritableAttributes<KFCurve>);
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}});
    // The stamp belongs to this curve and the edit count to the class; both must move with the
    // fill.
    const int32_t stamp = KFCurveStateReads::ChangeStamp(*curve);
    const uint64_t edits = KFCurve::EditCount();
    ASSERT_TRUE(curve->FillKey(1, FbxTimeValue(Ticks(2.0)), 4.0f));
    EXPECT_NE(KFCurveStateReads::ChangeStamp(*curve), stamp);
    EXPECT_GT(KFCurve::EditCount(), edits);
    EXPECT_EQ(curve->GetKeyTime(1).Ticks(), Ticks(2.0));
    EXPECT_EQ(curve->GetKeyValue(1), 4.0f);
}

}  // namespace
}  // namespace vuvuvu
