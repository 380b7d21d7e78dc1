/*
 * Checks the key object, which holds its data in a separate implementation record obtained, copied
 * and freed through static hooks. The tests set values through the key and read them back either
 * through its getters or from the raw record, where weights and velocities are 16-bit counts of
 * 1/9999. The hooks are shared by the keys of the process and are installed with the object
 * manager, so a test that changes them or destroys the manager has to put things back.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/animation/kfcurve/KFCurveTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurveKey.h"

namespace vuvuvu::testing {
namespace {

using KeyObjectTest = KFCurveTest;

// The hooks are plain functions without a context argument, so the counts have to live outside
// them. A test must zero both before use.
int32_t gCreated = 0;
int32_t gReleased = 0;

// Hands the work on to the default creator, so the key gets a real record and the matching default
// release can free it.
FbxAnimCurveKeyImplementationBase* CountingCreate() {
    ++gCreated;
    return FbxAnimCurveKeyImplementation::CreateDefault();
}

void CountingRelease(FbxAnimCurveKeyImplementationBase* implementation) {
    ++gReleased;
    FbxAnimCurveKeyImplementation::Release(implementation);
}

// Works only for keys whose record is the default implementation: the cast result is dereferenced
// at once, and another type would give null.
const FbxAnimCurveKeyImplementation& RecordOf(const FbxAnimCurveKey& key) {
    return *dynamic_cast<const FbxAnimCurveKeyImplementation*>(key.GetImplementation());
}

TEST_F(KeyObjectTest, NewKeyHasTheDefaultRecord) {
    FbxAnimCurveKey key;
    const KFCurveKeyDescription d = RecordOf(key).Description();
    EXPECT_EQ(key.GetTime().Ticks(), 0);
    EXPECT_EQ(d.time, 0);
    EXPECT_EQ(d.value, 0.0f);
    EXPECT_EQ(d.flags, 0x2108u);
    EXPECT_EQ(d.data0, 0.0f);
    EXPECT_EQ(d.data1, 0.0f);
    // A weight of 3333 stands for 3333 / 9999, one third.
    EXPECT_EQ(d.weight0, 3333);
    EXPECT_EQ(d.weight1, 3333);
    EXPECT_EQ(d.velocity0, 0);
    EXPECT_EQ(d.velocity1, 0);
}

TEST_F(KeyObjectTest, RegistrationInstallsTheHooksAndRemovesThemWithTheClasses) {
    EXPECT_EQ(FbxAnimCurveKey::GetCreateHook(), &FbxAnimCurveKeyImplementation::CreateDefault);
    // The hooks go away with the manager, so the scope below runs a constructor, a copy and two
    // destructors without them.
    mManager->Destroy();
    EXPECT_EQ(FbxAnimCurveKey::GetCreateHook(), nullptr);
    {
        // Without hooks the key still gets and frees its record (no null call).
        FbxAnimCurveKey key(FbxTimeValue(5), 2.0f);
        FbxAnimCurveKey copy(key);
        EXPECT_EQ(copy.GetValue(), 2.0f);
        EXPECT_EQ(copy.GetTime().Ticks(), 5);
    }
    // A new manager replaces the destroyed one in mManager, and creating it installs the hooks
    // again.
    mManager = FbxObjectManager::Create();
    EXPECT_NE(FbxAnimCurveKey::GetCreateHook(), nullptr);
}

TEST_F(KeyObjectTest, KeysGoThroughTheHooks) {
    gCreated = gReleased = 0;
    FbxAnimCurveKey::SetCreateHook(CountingCreate);
    FbxAnimCurveKey::SetReleaseHook(CountingRelease);
    {
        FbxAnimCurveKey a;
        FbxAnimCurveKey b(a);  // the copy hook, not create
        // Two keys exist but only one went through the create hook. Both still pass through the
        // release hook when the scope ends, which gives the count of 2.
        EXPECT_EQ(gCreated, 1);
    }
    EXPECT_EQ(gReleased, 2);
    // The hooks outlive this test's keys, so the defaults are restored; otherwise later keys would
    // keep running the counting functions.
    FbxAnimCurveKey::SetCreateHook(FbxAnimCurveKeyImplementation::CreateDefault);
    FbxAnimCurveKey::SetReleaseHook(FbxAnimCurveKeyImplementation::Release);
}

TEST_F(KeyObjectTest, SetAndSetTcb) {
    FbxAnimCurveKey key;
    key.SetInterpolation(eKFInterpolationLinear);
    key.SetTangentWeightMode(eKFWeightedRight);
    key.SetTangentVelocityMode(eKFVelocityRight);
    key.SetTangentVisibility(0x300000);
    key.SetDataFloat(2, 0.5f);
    // Set returns the key to its default modes besides storing time and value. The weight written
    // above as 0.5 is back at 3333, and the linear interpolation is gone from the flags.
    key.Set(FbxTimeValue(7), 3.0f);
    const KFCurveKeyDescription d = RecordOf(key).Description();
    EXPECT_EQ(key.GetTime().Ticks(), 7);
    EXPECT_EQ(d.time, 7);
    EXPECT_EQ(d.value, 3.0f);
    EXPECT_EQ(d.flags, 0x2108u);  // velocity bits also cleared: the key was not cubic
    EXPECT_EQ(d.weight0, 3333);

    key.SetTcb(FbxTimeValue(9), 1.0f, 0.25f, -0.5f, 0.75f);
    EXPECT_EQ(key.GetTangentMode(true), 0x200);
    EXPECT_EQ(key.GetInterpolation(), eKFInterpolationCubic);
    EXPECT_EQ(key.GetDataFloat(0), 0.25f);
    EXPECT_EQ(key.GetDataFloat(1), -0.5f);
    // In this mode index 2 is a plain float and comes back exactly. Stored as a weight it would be
    // cut to 7499 / 9999.
    EXPECT_EQ(key.GetDataFloat(2), 0.75f);
    EXPECT_EQ(key.GetTangentVisibility(), 0);
}

TEST_F(KeyObjectTest, InterpolationAndTangentSetters) {
    FbxAnimCurveKey key;
    key.SetDataFloat(2, 0.5f);
    key.SetInterpolation(eKFInterpolationCubic);  // cubic to cubic keeps the weights
    // 0.5 * 9999 is 4999.5, and the fraction is dropped.
    EXPECT_EQ(RecordOf(key).Description().weight0, 4999);
    key.SetInterpolation(eKFInterpolationLinear);
    key.SetTangentWeightMode(eKFWeightedMask);
    key.SetInterpolation(eKFInterpolationCubic);
    // Coming from linear, the change to cubic resets the weight to a third and clears the weight
    // mode set just before. Setting cubic on a key that is already cubic did neither.
    EXPECT_EQ(RecordOf(key).Description().weight0, 3333);
    EXPECT_EQ(key.GetTangentWeightMode(), 0);

    key.SetTangentMode(0x100);
    EXPECT_EQ(key.GetTangentMode(true), 0x100);  // no time-independent bit here
    key.SetBreak(true);
    EXPECT_TRUE(key.GetBreak());
    // Breaking the tangent adds 0x800 to the 0x100 set above.
    EXPECT_EQ(key.GetTangentMode(), 0x900);
    // The second argument limits which bits may change, so of the whole mask offered only the
    // next-left bit ends up set.
    key.SetTangentWeightMode(eKFWeightedMask, eKFWeightedNextLeft);
    EXPECT_EQ(key.GetTangentWeightMode(), static_cast<int32_t>(eKFWeightedNextLeft));
    key.SetConstantMode(0x100);
    EXPECT_EQ(key.GetConstantMode(), 0x100);
}

TEST_F(KeyObjectTest, DataIndexesByTangentMode) {
    struct Case {
        bool tcb;
        int32_t index;
        float written;
        float read;
    };
    // Outside the TCB mode, indices 2 and 3 are weights held between 1 and 9899 units, and 4 and 5
    // are velocities limited only by int16. 0.25 becomes 2499.75 and is stored as 2499, while -0.5
    // is cut toward zero to -4999. In TCB mode 2 and 3 are unscaled floats, and the velocity
    // indices read 0.
    const Case cases[] = {
        {false, 2, 1.5f, static_cast<float>(9899 / 9999.0)},
        {false, 2, 0.0f, static_cast<float>(1 / 9999.0)},
        {false, 3, 0.25f, static_cast<float>(2499 / 9999.0)},
        {false, 4, 5.0f, static_cast<float>(32767 / 9999.0)},  // held at the int16 limit
        {false, 5, -0.5f, static_cast<float>(-4999 / 9999.0)},
        {false, 6, 1.0f, 0.0f},
        {true, 2, 0.5f, 0.5f},
        {true, 3, -7.25f, -7.25f},
        {true, 4, 1.0f, 0.0f},
        {true, 5, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        FbxAnimCurveKey key;
        // The mode is switched before the snapshot, so the comparison below sees only what
        // SetDataFloat changed.
        if (c.tcb) key.SetTcb(FbxTimeValue(0), 0.0f, 0.0f, 0.0f, 0.0f);
        const KFCurveKeyDescription before = RecordOf(key).Description();
        key.SetDataFloat(c.index, c.written);
        EXPECT_FLOAT_EQ(key.GetDataFloat(c.index), c.read) << c.tcb << " " << c.index;
        if (c.tcb && c.index >= 4) {
            const KFCurveKeyDescription after = RecordOf(key).Description();
            EXPECT_EQ(after.weight0, before.weight0);
            EXPECT_EQ(after.velocity0, before.velocity0);
            EXPECT_EQ(after.velocity1, before.velocity1);
        }
    }
}

TEST_F(KeyObjectTest, AdjustedWeightKeepsSlopeTimesWeight) {
    FbxAnimCurveKey key;
    key.SetDataFloat(0, 10.0f);
    key.SetTangentWeightAdjusted(2, 0.00015);
    const KFCurveKeyDescription d = RecordOf(key).Description();
    // 0.00015 * 9999 is about 1.49985 and is stored as 1. To keep slope times weight at 0.0015,
    // the slope rises from 10 to about 14.9985.
    EXPECT_EQ(d.weight0, 1);
    EXPECT_NEAR(d.data0 * (1 / 9999.0), 10.0 * 0.00015, 1e-7);
    key.SetTangentWeightAdjusted(1, 0.5);  // no weight at index 1
    EXPECT_EQ(RecordOf(key).Description().data1, 0.0f);
}

TEST_F(KeyObjectTest, AssignmentCopiesTheWholeRecord) {
    FbxAnimCurveKey a(FbxTimeValue(100), 4.0f);
    a.SetTangentMode(eKFTangentUser);
    a.SetDataFloat(0, 2.0f);
    FbxAnimCurveKey b;
    b = a;
    EXPECT_EQ(b.GetTime().Ticks(), 100);
    EXPECT_EQ(b.GetValue(), 4.0f);
    EXPECT_EQ(b.GetTangentMode(true), static_cast<int32_t>(eKFTangentUser));
    EXPECT_EQ(b.GetDataFloat(0), 2.0f);
    // Each key releases its own record when destroyed, so the assignment must copy the contents
    // and not share the pointer.
    EXPECT_NE(a.GetImplementation(), b.GetImplementation());
}

}  // namespace
}  // namespace vuvuvu::testing
