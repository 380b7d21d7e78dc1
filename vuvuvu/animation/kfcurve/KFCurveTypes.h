#pragma once
// The records the keyed curve store keeps and passes: one key, the attribute that
// keys share, a whole key passed in or out, the change record and a key's tangent
// as the tangent queries report it. Flag, extrapolation and change codes are the
// numbers files and callers see.

#include <cmath>
#include <cstdint>

namespace vuvuvu {

class KFCurve;

// Attribute flag bits.
enum KFKeyFlag : uint32_t {
    eKFInterpolationConstant = 0x2,
    eKFInterpolationLinear = 0x4,
    eKFInterpolationCubic = 0x8,
    eKFInterpolationMask = 0xe,
    // With constant interpolation: hold the next key's value instead of this one's.
    eKFConstantNext = 0x100,
    eKFTangentAuto = 0x100,
    eKFTangentTcb = 0x200,
    eKFTangentUser = 0x400,
    eKFTangentBreak = 0x800,
    eKFTangentAutoBreak = 0x900,
    eKFTangentUserBreak = 0xC00,
    eKFTangentClamp = 0x1000,
    eKFTangentTimeIndependent = 0x2000,
    eKFTangentClampProgressive = 0x6000,
    eKFTangentModeMask = 0xf00,
    eKFTangentFieldMask = 0x7f00,
    eKFWeightedRight = 0x1000000,
    eKFWeightedNextLeft = 0x2000000,
    eKFWeightedMask = 0x3000000,
    eKFVelocityRight = 0x10000000,
    eKFVelocityNextLeft = 0x20000000,
    eKFVelocityMask = 0x30000000,
};

// The data slots of a key's attribute as KeyDataValue, KeyDataWord and the key
// implementation's GetDataFloat number them. Slots 0 and 1 are the key's right
// side and the next key's left side: slopes, or auto values for an automatic key;
// a TCB key reads slots 0 to 2 as tension, continuity and bias.
enum KFKeyDataSlot : int32_t {
    eKFDataRightSlope = 0,
    eKFDataNextLeftSlope = 1,
    eKFDataRightWeight = 2,
    eKFDataNextLeftWeight = 3,
    eKFDataRightVelocity = 4,
    eKFDataNextLeftVelocity = 5,
    eKFDataRightAuto = 0,
    eKFDataNextLeftAuto = 1,
    eKFDataTcbTension = 0,
    eKFDataTcbContinuity = 1,
    eKFDataTcbBias = 2,
};

// What a curve does before its first and after its last key.
enum class KFExtrapolation : int32_t {
    eConstant = 1,
    eRepetition = 2,
    eMirrorRepetition = 3,
    eKeepSlope = 4,
    eRelativeRepetition = 5,
};

// Flags of a change notification.
enum KFChangeFlag : uint32_t {
    eKFChangeStaticValue = 0x1,
    eKFChangeDestroyed = 0x200,
    eKFChangeKeysAdded = 0x810,
    eKFChangeKeysRemoved = 0x1010,
    eKFChangeValues = 0x2010,
    eKFChangeTimes = 0x4010,
    eKFChangeAttributes = 0x8010,
    eKFChangeAttributeReplaced = 0xE010,
};

// Shared by any number of keys through its reference count. data0 is the key's
// right side (slope, auto value or tension), data1 the NEXT key's left side (or
// continuity); weights and velocities are stored times 9999. A TCB key keeps its
// bias as a float in the 32 bits of the two weights.
struct KFCurveKeyAttribute {
    uint32_t flags;
    float data0;
    float data1;
    int16_t weight0;
    int16_t weight1;
    int16_t velocity0;
    int16_t velocity1;
    int32_t referenceCount;

    // weight0 in the low half, weight1 in the high half; likewise the velocities.
    uint32_t WeightWord() const {
        return static_cast<uint16_t>(weight0) | static_cast<uint32_t>(static_cast<uint16_t>(weight1)) << 16;
    }
    uint32_t VelocityWord() const {
        return static_cast<uint16_t>(velocity0) | static_cast<uint32_t>(static_cast<uint16_t>(velocity1))
                                                      << 16;
    }
    void SetWeightWord(uint32_t word) {
        weight0 = static_cast<int16_t>(word & 0xffff);
        weight1 = static_cast<int16_t>(word >> 16);
    }
    void SetVelocityWord(uint32_t word) {
        velocity0 = static_cast<int16_t>(word & 0xffff);
        velocity1 = static_cast<int16_t>(word >> 16);
    }
};
static_assert(sizeof(KFCurveKeyAttribute) == 24, "attributes are 24-byte pool items");

// What KFCurve::KeySetAttribute writes: the attribute without its count.
struct KFCurveKeyAttributeContents {
    uint32_t flags = 0;
    float data0 = 0.0f;
    float data1 = 0.0f;
    uint32_t weightWord = 0;
    uint32_t velocityWord = 0;
};

// One key. The attribute is null only in slots beyond the key count (and in the
// shared default record).
struct KFCurveKeyRecord {
    int64_t time;
    KFCurveKeyAttribute* attribute;
    float value;
};
static_assert(sizeof(KFCurveKeyRecord) * 42 <= 1024, "42 records fill one 1024-byte block");

// A weight as its stored short: clamped to 0.00010001 .. 0.99, times 9999, so
// 1 .. 9899.
inline int16_t KFCurveEncodeWeight(float weight) {
    float w = weight;
    if (!(w >= 0.00010001f)) w = 0.00010001f;  // NaN takes the low bound too
    if (w > 0.99f) w = 0.99f;
    return static_cast<int16_t>(std::trunc(w * 9999.0f));
}

// A velocity as its stored short (times 9999). Every place that stores a
// velocity goes through here: the product saturates to the short's range and NaN
// stores 0, where a plain conversion would be undefined.
inline int16_t KFCurveEncodeVelocity(float velocity) {
    const double scaled = std::trunc(static_cast<double>(velocity) * 9999.0);
    if (!(scaled == scaled)) return 0;
    if (scaled >= 32767.0) return INT16_MAX;
    if (scaled <= -32768.0) return INT16_MIN;
    return static_cast<int16_t>(scaled);
}

// A whole key passed in and out of the store.
struct KFCurveKeyDescription {
    int64_t time = 0;
    float value = 0.0f;
    uint32_t flags = 0;
    float data0 = 0.0f;
    float data1 = 0.0f;
    int16_t weight0 = 0;
    int16_t weight1 = 0;
    int16_t velocity0 = 0;
    int16_t velocity1 = 0;

    // The whole key at once. A key that becomes cubic drops its weighted and
    // velocity bits first; cubic auto keys always carry the time-independent bit.
    void Set(int64_t keyTime, float keyValue, uint32_t interpolation, uint32_t tangentMode, float rightData,
             float nextLeftData, uint32_t weightedBits, float rightWeight, float nextLeftWeight,
             float rightVelocity, float nextLeftVelocity);

    uint32_t WeightWord() const {
        return static_cast<uint16_t>(weight0) | static_cast<uint32_t>(static_cast<uint16_t>(weight1)) << 16;
    }
    uint32_t VelocityWord() const {
        return static_cast<uint16_t>(velocity0) | static_cast<uint32_t>(static_cast<uint16_t>(velocity1))
                                                      << 16;
    }
};

// The changes since the last delivery: all notified flags, the lowest and highest
// key index concerned (-1 when none) and the number of notifications.
struct KFCurveChangeRecord {
    uint32_t flags = 0;
    int32_t first = -1;
    int32_t last = -1;
    int32_t count = 0;
};

using KFCurveChangeCallback = void (*)(KFCurve* curve, const KFCurveChangeRecord* record, void* userData);

// The left or right tangent of one key.
struct KeyTangentRecord {
    float derivative = 0.0f;  // value per second
    float weight = 1.0f / 3.0f;
    float velocity = 0.0f;
    float autoValue = 0.0f;
    bool weighted = false;
    bool hasVelocity = false;
};

}  // namespace vuvuvu
