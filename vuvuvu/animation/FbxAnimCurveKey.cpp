/*
 * Keeps animation curve keys as value objects, each owning a separate record that holds time,
 * value, flags and tangent data. Creating, copying and destroying a key go through process-wide
 * hooks when set, otherwise through the default record's CreateDefault, Clone and Release. The
 * default record packs weights and velocities into 16-bit fields, and the flags decide how those
 * fields are read: as fixed-point numbers, or for TCB keys as halves of raw floats. Flags
 * therefore have to be in place before the indexed floats are written. Descriptions carry the
 * packed fields unchanged to and from the curve store's format.
 */
#include "vuvuvu/animation/FbxAnimCurveKey.h"

#include <cmath>
#include <cstring>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {
namespace {

// Constant initialization makes these null before any dynamic initializer runs, so a key built
// during static start-up gets the default record instead of reading an unset pointer.
constinit FbxAnimCurveKey::CreateHook gCreateHook = nullptr;
constinit FbxAnimCurveKey::CopyHook gCopyHook = nullptr;
constinit FbxAnimCurveKey::ReleaseHook gReleaseHook = nullptr;

int16_t EncodeTimes9999(float value) {
    return KFCurveEncodeVelocity(value);
}

int16_t EncodeClampedWeight(float weight) {
    return KFCurveEncodeWeight(weight);
}

}  // namespace

// --- Implementation ---

FbxAnimCurveKeyImplementationBase* FbxAnimCurveKeyImplementation::CreateDefault() {
    return FbxNew<FbxAnimCurveKeyImplementation>();
}

// The result is always the default record type, even when the source is another implementation;
// Assign then decides how much can be carried over.
FbxAnimCurveKeyImplementationBase* FbxAnimCurveKeyImplementation::Clone(
    const FbxAnimCurveKeyImplementationBase& other) {
    FbxAnimCurveKeyImplementation* copy = FbxNew<FbxAnimCurveKeyImplementation>();
    copy->Assign(other);
    return copy;
}

// Counterpart of CreateDefault and Clone: the record must have come from FbxNew.
void FbxAnimCurveKeyImplementation::Release(FbxAnimCurveKeyImplementationBase* implementation) {
    FbxDelete(implementation);
}

void FbxAnimCurveKeyImplementation::Assign(const FbxAnimCurveKeyImplementationBase& other) {
    SetTime(other.GetTime());
    // The cast yields null for a foreign implementation, which has no description to copy and
    // takes the slower path through the interface below.
    if (const auto* record = dynamic_cast<const FbxAnimCurveKeyImplementation*>(&other)) {
        if (record != this) SetDescription(record->Description());
        SetTime(other.GetTime());
        return;
    }
    // Another implementation: carry over what its interface tells.
    mValue = other.GetValue();
    // The getters return their bits already in flag position, so they can be joined with OR. This
    // must precede the loop, because SetDataFloat asks IsTcb which layout to write.
    mFlags = static_cast<uint32_t>(other.GetInterpolation() | other.GetTangentMode(true) |
                                   other.GetTangentWeightMode() | other.GetTangentVelocityMode() |
                                   other.GetTangentVisibility());
    // For a TCB key the last two indexes are ignored on writing.
    for (int32_t i = 0; i < 6; ++i) SetDataFloat(i, other.GetDataFloat(i));
}

void FbxAnimCurveKeyImplementation::ResetWeightsAndVelocities() {
    mWeight0 = mWeight1 = kDefaultWeight;
    mVelocity0 = mVelocity1 = 0;
    mFlags &= ~(eKFWeightedMask | eKFVelocityMask);
}

// Leaves a cubic key with automatic, time-independent tangents, whatever the record held before.
// Flag bits outside the cleared masks survive.
void FbxAnimCurveKeyImplementation::Set(FbxTimeValue time, float value) {
    mTime = time;
    mValue = value;
    if (GetInterpolation() != eKFInterpolationCubic) ResetWeightsAndVelocities();
    mFlags = (mFlags & ~eKFInterpolationMask) | eKFInterpolationCubic;
    mData0 = mData1 = 0.0f;
    mFlags = (mFlags & ~(eKFTangentFieldMask | eKFWeightedMask | kVisibilityMask)) | eKFTangentAuto |
             eKFTangentTimeIndependent;
    mWeight0 = mWeight1 = kDefaultWeight;
    mVelocity0 = mVelocity1 = 0;
}

void FbxAnimCurveKeyImplementation::SetTcb(FbxTimeValue time, float value, float tension, float continuity,
                                           float bias) {
    mTime = time;
    mValue = value;
    if (GetInterpolation() != eKFInterpolationCubic) ResetWeightsAndVelocities();
    mFlags = (mFlags & ~0x7D06u & ~kVisibilityMask) | eKFInterpolationCubic | eKFTangentTcb;
    mData0 = tension;
    mData1 = continuity;
    // The bias is stored as its bit pattern, split over the two weight fields, which are not
    // weights in a TCB key. A bias of 1.0 is 0x3F800000, so mWeight0 gets 0x0000 and mWeight1 gets
    // 0x3F80; GetDataFloat(2) joins them again.
    uint32_t word = 0;
    std::memcpy(&word, &bias, sizeof word);
    mWeight0 = static_cast<int16_t>(word & 0xffff);
    mWeight1 = static_cast<int16_t>(word >> 16);
}

// The old mode has to be tested before TakeBits overwrites it. Only a change into cubic resets
// weights and velocities; setting cubic on a cubic key keeps them.
void FbxAnimCurveKeyImplementation::SetInterpolation(int32_t interpolation) {
    if (GetInterpolation() != eKFInterpolationCubic && interpolation == eKFInterpolationCubic) {
        ResetWeightsAndVelocities();
    }
    TakeBits(eKFInterpolationMask, interpolation);
}

// Accepts only the two weight indexes, 2 and 3. The curve store's encoder works on a temporary
// attribute and may adjust the tangent data along with the weight, so both are copied back; flags
// and velocities in the record stay as they were.
void FbxAnimCurveKeyImplementation::SetTangentWeightAdjusted(int32_t dataIndex, double weight) {
    if (dataIndex != 2 && dataIndex != 3) return;
    KFCurveKeyAttribute attribute = {mFlags, mData0, mData1, mWeight0, mWeight1, mVelocity0, mVelocity1, 1};
    KFCurve::EncodeKeyWeight(dataIndex, static_cast<float>(weight), attribute);
    mData0 = attribute.data0;
    mData1 = attribute.data1;
    mWeight0 = attribute.weight0;
    mWeight1 = attribute.weight1;
}

float FbxAnimCurveKeyImplementation::GetDataFloat(int32_t dataIndex) const {
    if (IsTcb()) {
        uint32_t word = 0;
        switch (dataIndex) {
            case 0:
                return mData0;
            case 1:
                return mData1;
            case 2:
                // Going through uint16_t stops sign extension: a low half of 0xFFFF is -1 as
                // int16_t and would otherwise fill the upper 16 bits with ones.
                word = static_cast<uint16_t>(mWeight0) |
                       static_cast<uint32_t>(static_cast<uint16_t>(mWeight1)) << 16;
                break;
            case 3:
                word = static_cast<uint16_t>(mVelocity0) |
                       static_cast<uint32_t>(static_cast<uint16_t>(mVelocity1)) << 16;
                break;
            default:
                return 0.0f;  // a TCB record has no fifth or sixth float
        }
        float value = 0.0f;
        std::memcpy(&value, &word, sizeof value);
        return value;
    }
    // Outside TCB the fields are fixed-point with 9999 standing for 1, so a stored 3333 reads back
    // as about 0.3333.
    switch (dataIndex) {
        case 0:
            return mData0;
        case 1:
            return mData1;
        case 2:
            return static_cast<float>(mWeight0 / 9999.0);
        case 3:
            return static_cast<float>(mWeight1 / 9999.0);
        case 4:
            return static_cast<float>(mVelocity0 / 9999.0);
        case 5:
            return static_cast<float>(mVelocity1 / 9999.0);
        default:
            return 0.0f;
    }
}

// Indexes 0 and 1 are plain floats in both layouts; the rest depend on the current flags, so
// changing a key to or from TCB afterwards changes what the stored bits mean.
void FbxAnimCurveKeyImplementation::SetDataFloat(int32_t dataIndex, float value) {
    if (dataIndex == 0) {
        mData0 = value;
        return;
    }
    if (dataIndex == 1) {
        mData1 = value;
        return;
    }
    if (IsTcb()) {
        if (dataIndex != 2 && dataIndex != 3) return;
        uint32_t word = 0;
        // Keeps the exact bits, low half first, matching the order in which GetDataFloat joins
        // them.
        std::memcpy(&word, &value, sizeof word);
        (dataIndex == 2 ? mWeight0 : mVelocity0) = static_cast<int16_t>(word & 0xffff);
        (dataIndex == 2 ? mWeight1 : mVelocity1) = static_cast<int16_t>(word >> 16);
        return;
    }
    switch (dataIndex) {
        case 2:
            mWeight0 = EncodeClampedWeight(value);
            break;
        case 3:
            mWeight1 = EncodeClampedWeight(value);
            break;
        case 4:
            mVelocity0 = EncodeTimes9999(value);
            break;
        case 5:
            mVelocity1 = EncodeTimes9999(value);
            break;
        default:
            break;
    }
}

// Copies the packed fields without decoding, so a round trip through SetDescription loses nothing
// and works for TCB keys too.
KFCurveKeyDescription FbxAnimCurveKeyImplementation::Description() const {
    KFCurveKeyDescription description;
    description.time = mTime.Ticks();
    description.value = mValue;
    description.flags = mFlags;
    description.data0 = mData0;
    description.data1 = mData1;
    description.weight0 = mWeight0;
    description.weight1 = mWeight1;
    description.velocity0 = mVelocity0;
    description.velocity1 = mVelocity1;
    return description;
}

void FbxAnimCurveKeyImplementation::SetDescription(const KFCurveKeyDescription& description) {
    mTime = FbxTimeValue(description.time);
    mValue = description.value;
    mFlags = description.flags;
    mData0 = description.data0;
    mData1 = description.data1;
    mWeight0 = description.weight0;
    mWeight1 = description.weight1;
    mVelocity0 = description.velocity0;
    mVelocity1 = description.velocity1;
}

// --- Key value object ---

void FbxAnimCurveKey::SetCreateHook(CreateHook hook) {
    gCreateHook = hook;
}

void FbxAnimCurveKey::SetCopyHook(CopyHook hook) {
    gCopyHook = hook;
}

void FbxAnimCurveKey::SetReleaseHook(ReleaseHook hook) {
    gReleaseHook = hook;
}

FbxAnimCurveKey::CreateHook FbxAnimCurveKey::GetCreateHook() {
    return gCreateHook;
}

FbxAnimCurveKey::FbxAnimCurveKey()
    : mImplementation(gCreateHook ? gCreateHook() : FbxAnimCurveKeyImplementation::CreateDefault()) {}

// Delegating first guarantees that a record exists before Set writes to it.
FbxAnimCurveKey::FbxAnimCurveKey(FbxTimeValue time, float value) : FbxAnimCurveKey() {
    Set(time, value);
}

// Copies deeply: the two keys never share a record, since each destructor releases its own.
FbxAnimCurveKey::FbxAnimCurveKey(const FbxAnimCurveKey& other)
    : FbxAnimCurveKeyBase(other),
      mImplementation(gCopyHook ? gCopyHook(*other.mImplementation)
                                : FbxAnimCurveKeyImplementation::Clone(*other.mImplementation)) {}

// Keeps this key's own record and overwrites its contents, so no hook is called and the record's
// type does not change.
FbxAnimCurveKey& FbxAnimCurveKey::operator=(const FbxAnimCurveKey& other) {
    if (this != &other) {
        mTime = other.mTime;
        mImplementation->Assign(*other.mImplementation);
    }
    return *this;
}

// The hook is looked up at destruction, not remembered from creation, so a release hook must also
// accept records made before it was installed.
FbxAnimCurveKey::~FbxAnimCurveKey() {
    // A hook removed while keys were alive: the record still came from our handlers.
    if (gReleaseHook) {
        gReleaseHook(mImplementation);
    } else {
        FbxAnimCurveKeyImplementation::Release(mImplementation);
    }
}

}  // namespace vuvuvu
