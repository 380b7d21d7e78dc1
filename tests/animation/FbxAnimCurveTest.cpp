/*
 * Checks a keyed animation curve through its public interface, with the KFCurve store behind it
 * used as the witness for what was really written. The fixture makes curves from the object
 * manager, tests fill them by key index, and results are read back either through the curve or as
 * raw key descriptions from the store. Two rules run through the cases: keys stay in ascending
 * time order, and a bad index or a curve without a store gives a fixed default answer.
 * Extrapolation is the state held twice, in the curve and in the store, and the curve's copy wins.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/animation/kfcurve/KFCurveTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveStateReads.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu::testing {
namespace {

// Shared setup for the curve tests. Curves are created through the interface class and then cast
// down, because the tests need Store(), SetTcbKey() and ReplaceKFCurve() on the concrete type.
class AnimCurveTest : public KFCurveTest {
protected:
    FbxAnimCurveKFCurve* NewCurve() {
        FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "c");
        // The cast gives null if the manager hands out some other class, so a broken class
        // registration shows up as a crash in the tests that use this helper; the first test
        // checks the cast explicitly.
        return dynamic_cast<FbxAnimCurveKFCurve*>(curve);
    }
    // Keys at 0, 1, 2 s valued 0, 1, 0.
    FbxAnimCurveKFCurve* ThreeKeys() {
        FbxAnimCurveKFCurve* curve = NewCurve();
        curve->ReserveKeys(3);
        for (int32_t i = 0; i < 3; ++i) {
            // No tangent mode is passed, so these cubic keys take the default one, which later
            // tests read back as 0x2100.
            curve->SetKey(i, FbxTimeValue(Ticks(i)), i == 1 ? 1.0f : 0.0f, eKFInterpolationCubic);
        }
        return curve;
    }
};

TEST_F(AnimCurveTest, CreatingTheInterfaceClassMakesTheStoreBackedCurve) {
    FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "c");
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(dynamic_cast<FbxAnimCurveKFCurve*>(curve), nullptr);
    EXPECT_EQ(curve->GetClassHandle(), FbxAnimCurve::ClassId);
    EXPECT_EQ(curve->KeyCount(), 0);
    EXPECT_EQ(curve->Evaluate(FbxTimeValue(Ticks(1))), 0.0f);
    EXPECT_EQ(curve->KeyInterpolation(0), 8);
    // A missing key answers the largest time and not 0, since 0 is a valid key time and would look
    // like a real first key.
    EXPECT_EQ(curve->KeyTime(0).Ticks(), INT64_MAX);
    FbxTimeSpan span;
    EXPECT_FALSE(curve->GetKeySpan(span));

    FbxObject* owner = FbxObject::Create(mManager, "owner");
    FbxAnimCurve* connected = FbxAnimCurve::CreateConnectedTo(owner, "d");
    ASSERT_NE(connected, nullptr);
    // The connection is made on the owner's root property, so that is where the new curve is found
    // as a source. A null owner gives no curve at all, not an unconnected one.
    EXPECT_TRUE(owner->RootProperty().HasSourceObject(connected));
    EXPECT_EQ(FbxAnimCurve::CreateConnectedTo(nullptr, "e"), nullptr);
}

TEST_F(AnimCurveTest, AppendingByIndexWithAndWithoutReservedRoom) {
    FbxAnimCurveKFCurve* curve = NewCurve();
    // On an empty curve this replacement is refused, whereas ReplaceCurveKey further down appends
    // when its index equals the key count.
    EXPECT_FALSE(curve->ReplaceKey(0, FbxAnimCurveKeyImplementation()));
    curve->ReserveKeys(3);
    for (int32_t i = 0; i < 3; ++i) curve->SetKey(i, FbxTimeValue(Ticks(i)), 1.0f, eKFInterpolationLinear);
    EXPECT_EQ(curve->KeyCount(), 3);
    FbxTimeSpan span;
    ASSERT_TRUE(curve->GetKeySpan(span));
    EXPECT_EQ(span.stop.Ticks(), Ticks(2));

    // No room reserved: the store grows, past a whole block too.
    FbxAnimCurveKFCurve* grown = NewCurve();
    for (int32_t i = 0; i < 100; ++i) {
        FbxAnimCurveKey key(FbxTimeValue(Ticks(i)), static_cast<float>(i));
        // Every index here equals the current count, so each call appends one key. The assertion
        // stops at the first failure, because after one missed append all following indexes would
        // lie past the count.
        ASSERT_TRUE(grown->ReplaceCurveKey(i, key)) << i;
    }
    grown->SetTcbKey(100, FbxTimeValue(Ticks(100)), 5.0f, 0.1f, 0.2f, 0.3f);
    ASSERT_EQ(grown->KeyCount(), 101);
    EXPECT_EQ(grown->KeyValue(99), 99.0f);
    // The three TCB arguments go to the key's data slots in order, so the last one, 0.3, is read
    // from slot 2. The tangent mode becomes 0x200 without being passed.
    EXPECT_EQ(grown->GetKey(100).GetDataFloat(2), 0.3f);
    EXPECT_EQ(grown->KeyTangentMode(100, true), 0x200);
    // Past the count is refused.
    grown->SetKey(102, FbxTimeValue(Ticks(102)), 1.0f, eKFInterpolationLinear);
    // With 101 keys the next index that can be appended is 101. Index 102 would leave a hole, so
    // the call leaves the count as it was.
    EXPECT_EQ(grown->KeyCount(), 101);
}

// Key times must ascend strictly. Replacing key 1 is accepted only between its neighbours at 0 s
// and 2 s: 0 s is refused because it equals key 0, and 1.5 s is taken.
TEST_F(AnimCurveTest, ReplacementKeepsTheKeysInOrder) {
    FbxAnimCurveKFCurve* curve = ThreeKeys();
    FbxAnimCurveKey key(FbxTimeValue(Ticks(0)), 9.0f);
    EXPECT_FALSE(curve->ReplaceCurveKey(1, key));  // equal to the neighbour's time
    // A refused replacement must not write part of the key: the value is still 1, not the 9 that
    // was offered.
    EXPECT_EQ(curve->KeyValue(1), 1.0f);
    key.Set(FbxTimeValue(Ticks(1.5)), 9.0f);
    EXPECT_TRUE(curve->ReplaceCurveKey(1, key));
    EXPECT_EQ(curve->KeyTime(1).Ticks(), Ticks(1.5));
    EXPECT_EQ(curve->KeyValue(1), 9.0f);
}

TEST_F(AnimCurveTest, BadIndexAndMissingStoreAnswerDefaults) {
    FbxAnimCurveKFCurve* keyed = ThreeKeys();
    FbxAnimCurveKFCurve* bare = NewCurve();
    // Handing over an empty owner leaves the curve with no store, the state in which each call has
    // to check for null before it delegates.
    bare->ReplaceKFCurve(FbxOwned<KFCurve>());
    ASSERT_EQ(bare->Store(), nullptr);
    // One row per reading method. Each answer is turned into a double so that times, floats, flags
    // and booleans fit in one table and run through the same loop.
    struct Probe {
        const char* name;
        std::function<double(FbxAnimCurve&, int32_t)> ask;
        double expected;
    };
    const std::vector<Probe> probes = {
        {"KeyTime", [](FbxAnimCurve& c, int32_t i) { return static_cast<double>(c.KeyTime(i).Ticks()); },
         static_cast<double>(INT64_MAX)},
        {"KeyValue", [](FbxAnimCurve& c, int32_t i) { return c.KeyValue(i); }, 0.0},
        {"KeyInterpolation", [](FbxAnimCurve& c, int32_t i) { return c.KeyInterpolation(i); }, 8.0},
        {"KeyConstantMode", [](FbxAnimCurve& c, int32_t i) { return c.KeyConstantMode(i); }, 0.0},
        {"KeyTangentMode", [](FbxAnimCurve& c, int32_t i) { return c.KeyTangentMode(i, true); }, 256.0},
        {"KeyBreak", [](FbxAnimCurve& c, int32_t i) { return c.KeyBreak(i) ? 1.0 : 0.0; }, 0.0},
        {"KeyLeftDerivative", [](FbxAnimCurve& c, int32_t i) { return c.KeyLeftDerivative(i); }, 0.0},
        {"KeyRightDerivative", [](FbxAnimCurve& c, int32_t i) { return c.KeyRightDerivative(i); }, 0.0},
        {"KeyLeftAuto", [](FbxAnimCurve& c, int32_t i) { return c.KeyLeftAuto(i, true); }, 0.0},
        {"KeyRightAuto", [](FbxAnimCurve& c, int32_t i) { return c.KeyRightAuto(i, true); }, 0.0},
        {"KeyLeftTangentRecord", [](FbxAnimCurve& c, int32_t i) { return c.KeyLeftTangentRecord(i).weight; },
         1.0f / 3.0f},
        {"KeyRightTangentRecord",
         [](FbxAnimCurve& c, int32_t i) { return c.KeyRightTangentRecord(i).derivative; }, 0.0},
        {"IsKeyLeftWeighted", [](FbxAnimCurve& c, int32_t i) { return c.IsKeyLeftWeighted(i) ? 1.0 : 0.0; },
         0.0},
        {"IsKeyRightWeighted", [](FbxAnimCurve& c, int32_t i) { return c.IsKeyRightWeighted(i) ? 1.0 : 0.0; },
         0.0},
        {"KeyLeftWeight", [](FbxAnimCurve& c, int32_t i) { return c.KeyLeftWeight(i); }, 0.0},
        {"KeyRightWeight", [](FbxAnimCurve& c, int32_t i) { return c.KeyRightWeight(i); }, 0.0},
        {"KeyLeftVelocity", [](FbxAnimCurve& c, int32_t i) { return c.KeyLeftVelocity(i); }, 0.0},
        {"KeyRightVelocity", [](FbxAnimCurve& c, int32_t i) { return c.KeyRightVelocity(i); }, 0.0},
        {"GetKey time",
         [](FbxAnimCurve& c, int32_t i) { return static_cast<double>(c.GetKey(i).GetTime().Ticks()); }, 0.0},
        {"GetKey flags",
         [](FbxAnimCurve& c, int32_t i) {
             // GetKey returns a whole default key, whose flags join tangent mode 0x2100 with
             // interpolation 8. That differs from KeyTangentMode, which answers 0x100 for a
             // missing key, and its time is 0 where KeyTime gives INT64_MAX.
             return c.GetKey(i).GetTangentMode(true) | c.GetKey(i).GetInterpolation();
         },
         static_cast<double>(0x2108)},
        {"ReplaceKey",
         [](FbxAnimCurve& c, int32_t i) {
             return c.ReplaceKey(i, FbxAnimCurveKeyImplementation()) ? 1.0 : 0.0;
         },
         0.0},
    };
    for (const Probe& probe : probes) {
        // The keyed curve holds three keys, so 3 is the first index past the end; -1 catches a
        // check that tests the upper bound alone.
        for (int32_t index : {-1, 3, 1000}) {
            // Both sides are narrowed to float, so one third and INT64_MAX are rounded alike
            // before they are compared.
            EXPECT_FLOAT_EQ(static_cast<float>(probe.ask(*keyed, index)), static_cast<float>(probe.expected))
                << probe.name << " index " << index;
        }
        EXPECT_FLOAT_EQ(static_cast<float>(probe.ask(*bare, 0)), static_cast<float>(probe.expected))
            << probe.name << " without store";
    }
    EXPECT_EQ(bare->KeyCount(), 0);
    EXPECT_EQ(bare->Evaluate(FbxTimeValue(0)), 0.0f);
    EXPECT_EQ(bare->EvaluateAtKeyIndex(0.5), 0.0f);
    // The answer is -1 because 0 would name the first key.
    EXPECT_EQ(bare->FindKeyIndex(FbxTimeValue(0)), -1.0);
    EXPECT_EQ(bare->EvaluateLeftDerivative(FbxTimeValue(0)), 0.0f);
    EXPECT_EQ(bare->GetKFCurve(), nullptr);
    EXPECT_FALSE(bare->SetChannelValue(1.0f));
    EXPECT_EQ(bare->ChannelValue(), 0.0f);
    // Writers on a bad index or without a store change nothing and do not crash.
    for (FbxAnimCurve* curve : {static_cast<FbxAnimCurve*>(keyed), static_cast<FbxAnimCurve*>(bare)}) {
        for (int32_t index : {-1, 3}) {
            curve->SetKeyValue(index, 5.0f);
            curve->AddToKeyValue(index, 5.0f);
            curve->MultiplyKeyValue(index, 5.0f);
            curve->MultiplyKeyTangents(index, 5.0f);
            curve->SetKeyTime(index, FbxTimeValue(0));
            curve->SetKeyInterpolation(index, eKFInterpolationLinear);
            curve->SetKeyTangentMode(index, eKFTangentUser);
            curve->SetKeyConstantMode(index, 0x100);
            curve->SetKeyBreak(index, true);
        }
        // These calls take no index. RemoveAllKeys really empties the keyed curve, so it has to
        // follow the loop above, where index 3 is meant to lie just past three keys.
        curve->BeginKeyEdit();
        curve->EndKeyEdit();
        curve->RemoveAllKeys();
        curve->PushExtrapolation();
    }
    // Index 0 on an empty curve would normally append; without a store there is nowhere to put the
    // key and the count stays 0.
    bare->SetKey(0, FbxTimeValue(0), 1.0f, eKFInterpolationLinear);
    EXPECT_EQ(bare->KeyCount(), 0);
}

TEST_F(AnimCurveTest, SetKeyMasksAndClampsWeights) {
    FbxAnimCurveKFCurve* curve = NewCurve();
    curve->SetKey(0, FbxTimeValue(0), 1.0f, eKFInterpolationCubic | 0x10, eKFTangentUser | 0x80000, 0.5f,
                  0.25f, eKFWeightedMask | 0x4000000, 0.0f, 1.0f, 0.5f, -0.5f);
    const KFCurveKeyDescription d = curve->Store()->GetKeyDescription(0);
    // The extra bits 0x10, 0x80000 and 0x4000000 lie outside the masks for interpolation, tangent
    // mode and weighting. Unmasked, they would end up in the one flag word that all three share.
    EXPECT_EQ(d.flags, eKFInterpolationCubic | eKFTangentUser | eKFWeightedMask);
    // Weights and velocities are kept as integers on a scale of 9999, cut toward zero: 0.5 gives
    // 4999.5 and is stored as 4999. Weights are also kept off both ends, so 0.0 becomes 1 and 1.0
    // becomes 9899, while velocities keep their sign.
    EXPECT_EQ(d.weight0, 1);
    EXPECT_EQ(d.weight1, 9899);
    EXPECT_EQ(d.velocity0, 4999);
    EXPECT_EQ(d.velocity1, -4999);
    EXPECT_EQ(d.data0, 0.5f);
    EXPECT_EQ(d.data1, 0.25f);
    // Auto on a cubic key gets the time-independent bit.
    curve->SetKey(0, FbxTimeValue(0), 1.0f, eKFInterpolationCubic, eKFTangentAuto);
    EXPECT_EQ(curve->KeyTangentMode(0, true), 0x2100);
}

TEST_F(AnimCurveTest, InterpolationSwitchesResetWeights) {
    FbxAnimCurveKFCurve* curve = NewCurve();
    curve->SetKey(0, FbxTimeValue(0), 1.0f, eKFInterpolationLinear, eKFTangentUser, 0, 0, eKFWeightedMask,
                  0.5f, 0.5f, 1.0f, 1.0f);
    curve->SetKey(1, FbxTimeValue(Ticks(1)), 1.0f, eKFInterpolationCubic);
    // Taken once both keys exist, so that only the interpolation calls below can move it. Key 1 is
    // cubic already, which makes the first of them a change to the same value.
    const int32_t stamp = KFCurveStateReads::ChangeStamp(*curve->Store());
    curve->SetKeyInterpolation(1, eKFInterpolationCubic);
    EXPECT_EQ(KFCurveStateReads::ChangeStamp(*curve->Store()), stamp);  // nothing changed, nothing reported
    curve->SetKeyInterpolation(0, eKFInterpolationCubic);
    const KFCurveKeyDescription d = curve->Store()->GetKeyDescription(0);
    // Going from linear to cubic drops the custom weights: 0.5 was stored as 4999 and returns to
    // the default third, 3333. The velocities go to 0 and their flag bits are cleared, so no stale
    // weighting shapes the new cubic segment.
    EXPECT_EQ(d.weight0, 3333);
    EXPECT_EQ(d.weight1, 3333);
    EXPECT_EQ(d.velocity0, 0);
    EXPECT_EQ(d.flags & (eKFWeightedMask | eKFVelocityMask), 0u);
    EXPECT_EQ(d.flags & eKFInterpolationMask, eKFInterpolationCubic);
}

TEST_F(AnimCurveTest, TangentModeWritesOnlyTheKeysOwnAttribute) {
    FbxAnimCurveKFCurve* curve = ThreeKeys();
    // Keys 0 to 2 hold equal attributes; let the store share them.
    curve->GetKFCurve()->ShareIdenticalAttributes(0, 2);
    // The rest of the test means something only if the attribute is really shared, so this is
    // asserted before any write.
    ASSERT_EQ(curve->Store()->KeyRecordAt(0).attribute, curve->Store()->KeyRecordAt(2).attribute);
    curve->SetKeyTangentMode(0, eKFTangentAuto);
    EXPECT_EQ(curve->KeyTangentMode(0, true), 0x2100);
    curve->SetKeyTangentMode(0, eKFTangentUser);
    EXPECT_EQ(curve->KeyTangentMode(0, true), static_cast<int32_t>(eKFTangentUser));
    // Key 0 must get an attribute of its own before it is written. Had the shared one been changed
    // in place, key 2 would now report the user mode too. The break on key 2 checks the same
    // against key 1.
    EXPECT_EQ(curve->KeyTangentMode(2, true), 0x2100);
    curve->SetKeyBreak(2, true);
    EXPECT_TRUE(curve->KeyBreak(2));
    EXPECT_FALSE(curve->KeyBreak(1));
    curve->SetKeyConstantMode(1, 0x100);
    EXPECT_EQ(curve->KeyConstantMode(1), 0x100);
}

// A key's data0 and data1 describe the two tangents of the segment that starts at it: its own
// right slope and the left slope of the next key. That is why the next key's mode matters here.
TEST_F(AnimCurveTest, MultiplyKeyTangents) {
    struct Case {
        uint32_t mode;
        uint32_t nextMode;
        uint32_t interpolation;
        float factor;
        float data0;
        float data1;
    };
    // A user mode on key 0 scales both slopes. With key 0 on auto and key 1 on user, only data1 is
    // scaled, from 1 to 2. Two auto keys, a TCB key and a linear key are left alone, and a factor
    // of 1 changes nothing.
    const Case cases[] = {
        {eKFTangentUser, eKFTangentAuto, eKFInterpolationCubic, 2.0f, 2.0f, 2.0f},
        {eKFTangentUserBreak, eKFTangentAuto, eKFInterpolationCubic, 2.0f, 2.0f, 2.0f},
        {eKFTangentAuto, eKFTangentUser, eKFInterpolationCubic, 2.0f, 1.0f, 2.0f},
        {eKFTangentAuto, eKFTangentAuto, eKFInterpolationCubic, 2.0f, 1.0f, 1.0f},
        {eKFTangentTcb, eKFTangentUser, eKFInterpolationCubic, 2.0f, 1.0f, 1.0f},
        {eKFTangentUser, eKFTangentUser, eKFInterpolationLinear, 2.0f, 1.0f, 1.0f},
        {eKFTangentUser, eKFTangentUser, eKFInterpolationCubic, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        FbxAnimCurveKFCurve* curve = NewCurve();
        curve->SetKey(0, FbxTimeValue(0), 0.0f, static_cast<int32_t>(c.interpolation),
                      static_cast<int32_t>(c.mode), 1.0f, 1.0f);
        curve->SetKey(1, FbxTimeValue(Ticks(1)), 0.0f, eKFInterpolationCubic,
                      static_cast<int32_t>(c.nextMode), 1.0f, 1.0f);
        curve->MultiplyKeyTangents(0, c.factor);
        const KFCurveKeyDescription d = curve->Store()->GetKeyDescription(0);
        EXPECT_EQ(d.data0, c.data0) << std::hex << c.mode << " " << c.nextMode << " " << c.interpolation;
        EXPECT_EQ(d.data1, c.data1) << std::hex << c.mode << " " << c.nextMode << " " << c.interpolation;
        // The slope leaving key 1 belongs to the next segment and must not be scaled along with
        // this one.
        EXPECT_EQ(curve->Store()->GetKeyDescription(1).data0, 1.0f);
    }
}

TEST_F(AnimCurveTest, ValuesTimesAndGetKey) {
    FbxAnimCurveKFCurve* curve = ThreeKeys();
    curve->AddToKeyValue(1, 2.0f);
    curve->MultiplyKeyValue(1, 3.0f);
    // Key 1 starts at 1, so adding 2 and then multiplying by 3 gives 9; the other order would give
    // 5.
    EXPECT_EQ(curve->KeyValue(1), 9.0f);
    EXPECT_EQ(curve->Evaluate(FbxTimeValue(Ticks(1))), 9.0f);
    curve->SetKeyTime(2, FbxTimeValue(Ticks(4)));
    EXPECT_EQ(curve->KeyTime(2).Ticks(), Ticks(4));
    EXPECT_DOUBLE_EQ(curve->FindKeyIndex(FbxTimeValue(Ticks(1))), 1.0);
    EXPECT_EQ(curve->EvaluateAtKeyIndex(1.0), 9.0f);
    const FbxAnimCurveKey key = curve->GetKey(1);
    EXPECT_EQ(key.GetTime().Ticks(), Ticks(1));
    // The key object and the implementation behind it both answer for the time, and GetKey has to
    // fill them alike.
    EXPECT_EQ(key.GetImplementation()->GetTime().Ticks(), Ticks(1));
    EXPECT_EQ(key.GetValue(), 9.0f);
    EXPECT_EQ(key.GetTangentMode(true), 0x2100);
}

TEST_F(AnimCurveTest, ExtrapolationIsPushedAndCopied) {
    FbxAnimCurveKFCurve* curve = ThreeKeys();
    curve->SetPreExtrapolation(2);
    curve->SetPreExtrapolationCount(-1);
    curve->SetPostExtrapolation(4);
    curve->SetPostExtrapolationCount(3);
    const KFCurve* store = curve->Store();
    // No explicit push was made: the setters themselves carry the mode and count to the store. The
    // count of -1 arrives unchanged.
    EXPECT_EQ(store->PreExtrapolation(), 2);
    EXPECT_EQ(store->PreExtrapolationCount(), -1);
    EXPECT_EQ(store->PostExtrapolation(), 4);
    EXPECT_EQ(store->PostExtrapolationCount(), 3);
    // A change made on the store behind the curve's back is undone when the
    // store is handed out again: the curve's fields lead.
    curve->GetKFCurve()->SetPostExtrapolation(1, 0);
    EXPECT_EQ(curve->GetKFCurve()->PostExtrapolation(), 4);

    FbxAnimCurveKFCurve* copy = NewCurve();
    copy->CopyFrom(*curve);
    EXPECT_EQ(copy->KeyCount(), 3);
    EXPECT_EQ(copy->GetPreExtrapolation(), 2);
    EXPECT_EQ(copy->GetPostExtrapolationCount(), 3);
    FbxAnimCurveKFCurve* noKeys = NewCurve();
    // With false for the keys, CopyCurve takes over the extrapolation but leaves the key list
    // empty.
    noKeys->CopyCurve(*curve, false);
    EXPECT_EQ(noKeys->KeyCount(), 0);
    EXPECT_EQ(noKeys->GetPostExtrapolation(), 4);
    // Another class copies nothing.
    FbxObject* other = FbxObject::Create(mManager, "o");
    copy->CopyFrom(*other);
    EXPECT_EQ(copy->KeyCount(), 3);
}

TEST_F(AnimCurveTest, ChannelValueFollowsTheDrivenProperty) {
    FbxAnimCurveKFCurve* curve = ThreeKeys();
    EXPECT_TRUE(curve->SetChannelValue(2.5f));
    EXPECT_EQ(curve->ChannelValue(), 2.5f);
    // The curve drives no property here, so the value is checked where it is kept, as the store's
    // static value.
    EXPECT_EQ(curve->Store()->StaticValue(), 2.5f);
}

TEST_F(AnimCurveTest, ReplaceKFCurveTakesTheNewStore) {
    FbxAnimCurveKFCurve* curve = ThreeKeys();
    FbxOwned<KFCurve> store = KFCurve::Create();
    // The address is taken before ownership moves to the curve, and stays valid afterwards because
    // the curve keeps this very store and makes no copy. The three old keys go with the store that
    // was replaced.
    KFCurve* raw = store.get();
    curve->ReplaceKFCurve(static_cast<FbxOwned<KFCurve>&&>(store));
    EXPECT_EQ(curve->Store(), raw);
    EXPECT_EQ(curve->KeyCount(), 0);
}

}  // namespace
}  // namespace vuvuvu::testing
