/*
 * Describes one curve key as a time, a value, two data floats, weights and velocities, with the
 * mode settings packed into a single flag word. FbxAnimCurveKey is the handle that callers use:
 * apart from its own time it keeps no key data and forwards the calls to the record behind
 * mImplementation. In the concrete record the inline setters replace just the bits under their own
 * mask, so one setting can change while its neighbours stay as they were. Mode values travel as
 * bits already in their place in the flag word, not as small ordinals.
 */
#pragma once
// A key of an animation curve as it travels between a curve and its callers: a
// time plus an implementation holding the whole key record. Implementations are
// made, copied and released only through three process-wide hooks that class
// registration installs, so a key object may live on a caller's stack while its
// record always comes from the library's memory handlers.

#include <cstdint>

#include "vuvuvu/animation/kfcurve/KFCurveTypes.h"
#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

class FbxAnimCurveKeyImplementationBase {
public:
    // Virtual because records are handled and destroyed through pointers to this base.
    virtual ~FbxAnimCurveKeyImplementationBase() = default;
    virtual void Assign(const FbxAnimCurveKeyImplementationBase& other) = 0;
    virtual void Set(FbxTimeValue time, float value) = 0;
    virtual void SetTcb(FbxTimeValue time, float value, float tension, float continuity, float bias) = 0;
    virtual float GetValue() const = 0;
    virtual void SetValue(float value) = 0;
    virtual int32_t GetInterpolation() const = 0;
    virtual void SetInterpolation(int32_t interpolation) = 0;
    virtual int32_t GetTangentMode(bool includeOverrides) const = 0;
    virtual void SetTangentMode(int32_t mode) = 0;
    virtual int32_t GetTangentWeightMode() const = 0;
    virtual void SetTangentWeightMode(int32_t mode, int32_t mask) = 0;
    virtual void SetTangentWeightAdjusted(int32_t dataIndex, double weight) = 0;
    virtual int32_t GetTangentVelocityMode() const = 0;
    virtual void SetTangentVelocityMode(int32_t mode, int32_t mask) = 0;
    virtual int32_t GetConstantMode() const = 0;
    virtual void SetConstantMode(int32_t mode) = 0;
    virtual float GetDataFloat(int32_t dataIndex) const = 0;
    virtual void SetDataFloat(int32_t dataIndex, float value) = 0;
    virtual void SetTangentVisibility(int32_t visibility) = 0;
    virtual int32_t GetTangentVisibility() const = 0;
    virtual void SetBreak(bool on) = 0;
    virtual bool GetBreak() const = 0;
    virtual FbxTimeValue GetTime() const = 0;
    virtual void SetTime(FbxTimeValue time) = 0;
};

// The one concrete implementation; the part after the time is laid out as the
// store's key attribute without its reference count.
class FbxAnimCurveKeyImplementation final : public FbxAnimCurveKeyImplementationBase {
public:
    static constexpr uint32_t kDefaultFlags = 0x2108;  // cubic, auto, time-independent
    static constexpr int16_t kDefaultWeight = 3333;

    // A record with the defaults above (time 0, value 0).
    static FbxAnimCurveKeyImplementationBase* CreateDefault();
    // CreateDefault, Clone and Release have the same signatures as CreateHook, CopyHook and
    // ReleaseHook below, so they can be installed as those hooks unchanged.
    static FbxAnimCurveKeyImplementationBase* Clone(const FbxAnimCurveKeyImplementationBase& other);
    static void Release(FbxAnimCurveKeyImplementationBase* implementation);

    // The member initialisers have already run when the body calls Set. The class is final, so
    // this virtual call made during construction can only mean the Set declared here.
    FbxAnimCurveKeyImplementation() { Set(FbxTimeValue(0), 0.0f); }

    void Assign(const FbxAnimCurveKeyImplementationBase& other) override;
    void Set(FbxTimeValue time, float value) override;
    void SetTcb(FbxTimeValue time, float value, float tension, float continuity, float bias) override;
    float GetValue() const override { return mValue; }
    void SetValue(float value) override { mValue = value; }
    // The result is masked but not shifted, so it compares directly with the eKF constants.
    int32_t GetInterpolation() const override { return static_cast<int32_t>(mFlags & eKFInterpolationMask); }
    void SetInterpolation(int32_t interpolation) override;
    // With includeOverrides false the answer is cut down to the mode mask. SetTangentMode replaces
    // the whole tangent field, so a mode read without the overrides and written back clears
    // whatever override bits the key had.
    int32_t GetTangentMode(bool includeOverrides) const override {
        return static_cast<int32_t>(mFlags & (includeOverrides ? eKFTangentFieldMask : eKFTangentModeMask));
    }
    void SetTangentMode(int32_t mode) override { TakeBits(eKFTangentFieldMask, mode); }
    int32_t GetTangentWeightMode() const override { return static_cast<int32_t>(mFlags & eKFWeightedMask); }
    // The caller's mask is cut to the weight field first, so no mask can disturb other settings. A
    // mask of 0 changes nothing, and mode bits outside the mask are dropped.
    void SetTangentWeightMode(int32_t mode, int32_t mask) override {
        TakeBits(eKFWeightedMask & static_cast<uint32_t>(mask), mode);
    }
    void SetTangentWeightAdjusted(int32_t dataIndex, double weight) override;
    int32_t GetTangentVelocityMode() const override { return static_cast<int32_t>(mFlags & eKFVelocityMask); }
    // Works as SetTangentWeightMode does, limited to the velocity field: a partial mask changes
    // one part of the field and keeps the rest.
    void SetTangentVelocityMode(int32_t mode, int32_t mask) override {
        TakeBits(eKFVelocityMask & static_cast<uint32_t>(mask), mode);
    }
    int32_t GetConstantMode() const override { return static_cast<int32_t>(mFlags & eKFConstantNext); }
    void SetConstantMode(int32_t mode) override { TakeBits(eKFConstantNext, mode); }
    float GetDataFloat(int32_t dataIndex) const override;
    void SetDataFloat(int32_t dataIndex, float value) override;
    // Takes bits in place. With flags 0x2108, a visibility of 0x100000 gives 0x102108, while a
    // visibility of 1 lies outside the mask and just clears both visibility bits.
    void SetTangentVisibility(int32_t visibility) override { TakeBits(kVisibilityMask, visibility); }
    int32_t GetTangentVisibility() const override { return static_cast<int32_t>(mFlags & kVisibilityMask); }
    // TakeBits wants the flag's own bit and not a 0 or 1, so the constant itself is passed to turn
    // the break on.
    void SetBreak(bool on) override {
        TakeBits(eKFTangentBreak, on ? static_cast<int32_t>(eKFTangentBreak) : 0);
    }
    bool GetBreak() const override { return (mFlags & eKFTangentBreak) != 0; }
    FbxTimeValue GetTime() const override { return mTime; }
    void SetTime(FbxTimeValue time) override { mTime = time; }

    // The whole record, as the store passes keys in and out.
    KFCurveKeyDescription Description() const;
    void SetDescription(const KFCurveKeyDescription& description);
    uint32_t Flags() const { return mFlags; }

private:
    static constexpr uint32_t kVisibilityMask = 0x300000;

    // Clears the masked bits, then puts in those of the new bits that fall under the mask. The
    // second masking is what stops a stray bit in the argument from leaking into another field.
    void TakeBits(uint32_t mask, int32_t bits) {
        mFlags = (mFlags & ~mask) | (static_cast<uint32_t>(bits) & mask);
    }
    void ResetWeightsAndVelocities();
    // Compares the whole mode field for equality, so a mode that merely shares a bit with the TCB
    // mode does not count as TCB.
    bool IsTcb() const { return (mFlags & eKFTangentModeMask) == eKFTangentTcb; }

    FbxTimeValue mTime;
    float mValue = 0.0f;
    // One word shared by interpolation, tangent mode, break, weight, velocity, constant and
    // visibility settings. Change it through TakeBits so that the other fields survive.
    uint32_t mFlags = kDefaultFlags;
    float mData0 = 0.0f;
    float mData1 = 0.0f;
    int16_t mWeight0 = kDefaultWeight;
    int16_t mWeight1 = kDefaultWeight;
    int16_t mVelocity0 = 0;
    int16_t mVelocity1 = 0;
};

// Holds a time of its own, separate from the time inside a record. Set and SetTcb of
// FbxAnimCurveKey write both.
class FbxAnimCurveKeyBase {
public:
    virtual ~FbxAnimCurveKeyBase() = default;
    virtual FbxTimeValue GetTime() const { return mTime; }
    virtual void SetTime(FbxTimeValue time) { mTime = time; }

protected:
    FbxTimeValue mTime;
};

// Has value semantics over a record held by pointer. Copying, assignment and destruction are
// declared by hand because a memberwise copy would leave two keys pointing at one record that each
// of them would release.
class FbxAnimCurveKey : public FbxAnimCurveKeyBase {
public:
    using CreateHook = FbxAnimCurveKeyImplementationBase* (*)();
    using CopyHook = FbxAnimCurveKeyImplementationBase* (*)(const FbxAnimCurveKeyImplementationBase& other);
    using ReleaseHook = void (*)(FbxAnimCurveKeyImplementationBase* implementation);

    // Installed by class registration and removed again when the classes go;
    // without them the default implementation is made and released directly.
    static void SetCreateHook(CreateHook hook);
    static void SetCopyHook(CopyHook hook);
    static void SetReleaseHook(ReleaseHook hook);
    static CreateHook GetCreateHook();

    FbxAnimCurveKey();
    FbxAnimCurveKey(FbxTimeValue time, float value);
    FbxAnimCurveKey(const FbxAnimCurveKey& other);
    FbxAnimCurveKey& operator=(const FbxAnimCurveKey& other);
    ~FbxAnimCurveKey() override;

    // Hands out the key's own record, not a copy, so it must not be released by the caller or used
    // after the key is gone. Writing a time through this pointer does not reach the time held by
    // the key's base.
    FbxAnimCurveKeyImplementationBase* GetImplementation() const { return mImplementation; }

    // The time goes to two places: GetTime on the key reads the base's copy, while the record
    // keeps its own next to the value.
    void Set(FbxTimeValue time, float value) {
        mTime = time;
        mImplementation->Set(time, value);
    }
    void SetTcb(FbxTimeValue time, float value, float tension, float continuity, float bias) {
        mTime = time;
        mImplementation->SetTcb(time, value, tension, continuity, bias);
    }
    float GetValue() const { return mImplementation->GetValue(); }
    void SetValue(float value) { mImplementation->SetValue(value); }
    int32_t GetInterpolation() const { return mImplementation->GetInterpolation(); }
    void SetInterpolation(int32_t interpolation) { mImplementation->SetInterpolation(interpolation); }
    int32_t GetTangentMode(bool includeOverrides = false) const {
        return mImplementation->GetTangentMode(includeOverrides);
    }
    void SetTangentMode(int32_t mode) { mImplementation->SetTangentMode(mode); }
    int32_t GetTangentWeightMode() const { return mImplementation->GetTangentWeightMode(); }
    // The default mask covers the whole weight field; pass a narrower one to change part of it.
    void SetTangentWeightMode(int32_t mode, int32_t mask = eKFWeightedMask) {
        mImplementation->SetTangentWeightMode(mode, mask);
    }
    void SetTangentWeightAdjusted(int32_t dataIndex, double weight) {
        mImplementation->SetTangentWeightAdjusted(dataIndex, weight);
    }
    int32_t GetTangentVelocityMode() const { return mImplementation->GetTangentVelocityMode(); }
    void SetTangentVelocityMode(int32_t mode, int32_t mask = eKFVelocityMask) {
        mImplementation->SetTangentVelocityMode(mode, mask);
    }
    int32_t GetConstantMode() const { return mImplementation->GetConstantMode(); }
    void SetConstantMode(int32_t mode) { mImplementation->SetConstantMode(mode); }
    float GetDataFloat(int32_t dataIndex) const { return mImplementation->GetDataFloat(dataIndex); }
    void SetDataFloat(int32_t dataIndex, float value) { mImplementation->SetDataFloat(dataIndex, value); }
    void SetTangentVisibility(int32_t visibility) { mImplementation->SetTangentVisibility(visibility); }
    int32_t GetTangentVisibility() const { return mImplementation->GetTangentVisibility(); }
    void SetBreak(bool on) { mImplementation->SetBreak(on); }
    bool GetBreak() const { return mImplementation->GetBreak(); }

private:
    // The forwarding methods use this without a null test, so it has to point at a record for as
    // long as the key is in use.
    FbxAnimCurveKeyImplementationBase* mImplementation;
};

}  // namespace vuvuvu
