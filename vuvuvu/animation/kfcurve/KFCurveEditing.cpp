// The write side of a key's data: raw data values and words, the flag fields,
// the two sides of a key, whole tangent records, and scaling.

#include <bit>
#include <cmath>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyBits.h"

namespace vuvuvu {
namespace {

using kfkey::Interpolation;
using kfkey::IsCubic;
using kfkey::IsUserTangent;

// Compares the whole mode field, so the auto bit in any other combination does not count. It does
// not look at the interpolation, so callers test IsCubic first.
bool IsAutoMode(uint32_t flags) {
    const uint32_t mode = flags & eKFTangentModeMask;
    return mode == eKFTangentAuto || mode == eKFTangentAutoBreak;
}

// Looser than IsAutoMode: the auto bit alone decides, whatever else the mode field holds, but the
// key must be cubic. The setters below use it to tell whether a slot is read as an auto value or
// as a slope.
bool IsCubicAuto(uint32_t flags) {
    return IsCubic(flags) && (flags & eKFTangentAuto);
}

}  // namespace

void KFCurveKeyDescription::Set(int64_t keyTime, float keyValue, uint32_t interpolation, uint32_t tangentMode,
                                float rightData, float nextLeftData, uint32_t weightedBits, float rightWeight,
                                float nextLeftWeight, float rightVelocity, float nextLeftVelocity) {
    time = keyTime;
    value = keyValue;
    const uint32_t newInterpolation = interpolation & eKFInterpolationMask;
    // Must run while flags still holds the old interpolation. A key turning cubic drops its old
    // velocity bits, which would otherwise come into force now; a key that was cubic already keeps
    // them, since nothing below touches them.
    if (!IsCubic(flags) && newInterpolation == eKFInterpolationCubic) {
        flags &= ~(eKFWeightedMask | eKFVelocityMask);
    }
    // The shift by 8 here and back at the end drops the low byte of tangentMode, so stray bits
    // there cannot reach the interpolation. A cubic auto key also gets 0x20, which lands as 0x2000
    // in flags.
    uint32_t tangentByte = tangentMode >> 8;
    if ((newInterpolation & eKFInterpolationCubic) && (tangentMode & eKFTangentAuto)) tangentByte |= 0x20;
    flags = (flags & ~eKFInterpolationMask) | newInterpolation;
    // The fields are cleared before the OR below, because OR can add bits but not remove those
    // left from the previous settings.
    flags &= ~(eKFTangentFieldMask | 0x300000u | eKFWeightedMask);
    flags |= (weightedBits & eKFWeightedMask) | ((tangentByte << 8) & eKFTangentFieldMask);
    data0 = rightData;
    data1 = nextLeftData;
    weight0 = KFCurveEncodeWeight(rightWeight);
    weight1 = KFCurveEncodeWeight(nextLeftWeight);
    velocity0 = KFCurveEncodeVelocity(rightVelocity);
    velocity1 = KFCurveEncodeVelocity(nextLeftVelocity);
}

// Writes one value of the attribute as a plain float; weights and velocities are encoded to their
// stored integers on the way. A key without an attribute is left alone. data0 and data1 hold a
// slope or an auto value depending on the tangent mode, so the caller must pass the kind that fits
// the mode.
void KFCurve::SetKeyDataValue(int32_t n, int32_t i, float value) {
    if (n < 0 || n >= mKeyCount || i < 0 || i > eKFDataNextLeftVelocity || !RecordSlot(n)->attribute) return;
    // Comparing first means that an unchanged value asks for no writable attribute and sends no
    // notification. A NaN compares unequal to everything, so it is written every time.
    if (KeyDataValue(n, i) == value) return;
    KFCurveKeyAttribute* attribute = KeyGetWritableAttribute(n);
    switch (i) {
        case eKFDataRightSlope:
            attribute->data0 = value;
            break;
        case eKFDataNextLeftSlope:
            attribute->data1 = value;
            break;
        case eKFDataRightWeight:
            attribute->weight0 = KFCurveEncodeWeight(value);
            break;
        case eKFDataNextLeftWeight:
            attribute->weight1 = KFCurveEncodeWeight(value);
            break;
        case eKFDataRightVelocity:
            attribute->velocity0 = KFCurveEncodeVelocity(value);
            break;
        default:
            attribute->velocity1 = KFCurveEncodeVelocity(value);
            break;
    }
    NotifyKeyChange(eKFChangeAttributes, n);
}

// Raw access to the four 32-bit words: index 2 covers both weights at once and index 3 both
// velocities, with no encoding. For a TCB key word 2 is the bias.
void KFCurve::SetKeyDataWord(int32_t n, int32_t i, float value) {
    if (n < 0 || n >= mKeyCount || i < 0 || i > 3 || !RecordSlot(n)->attribute) return;
    // Bits are compared instead of floats because the packed words may look like NaN or negative
    // zero. 0x80000000 and 0x00000000 are equal as floats, yet they are different words and the
    // write must go through.
    if (std::bit_cast<uint32_t>(KeyDataWord(n, i)) == std::bit_cast<uint32_t>(value)) return;
    KFCurveKeyAttribute* attribute = KeyGetWritableAttribute(n);
    switch (i) {
        case 0:
            attribute->data0 = value;
            break;
        case 1:
            attribute->data1 = value;
            break;
        case 2:
            attribute->SetWeightWord(std::bit_cast<uint32_t>(value));
            break;
        default:
            attribute->SetVelocityWord(std::bit_cast<uint32_t>(value));
            break;
    }
    NotifyKeyChange(eKFChangeAttributes, n);
}

// Replaces just the bits under mask. With flags 1010, bits 0001 and mask 0011 in binary, the
// result is 0001 | 1000 = 1001. If nothing changes, the key is not touched and no change is
// reported.
void KFCurve::ChangeKeyFlags(int32_t n, uint32_t bits, uint32_t mask) {
    if (n < 0 || n >= mKeyCount || !RecordSlot(n)->attribute) return;
    const uint32_t flags = RecordSlot(n)->attribute->flags;
    const uint32_t changed = (bits & mask) | (flags & ~mask);
    if (changed == flags) return;
    KeyGetWritableAttribute(n)->flags = changed;
    NotifyKeyChange(eKFChangeAttributes, n);
}

// Replaces the whole tangent field: a field bit missing from mode is cleared. The interpolation
// has to be set before this call, because a cubic auto key also gets the time-independent bit,
// which lets evaluation use the secant through the neighbours when the auto value is near zero.
void KFCurve::SetKeyTangentModeBits(int32_t n, uint32_t mode) {
    if (n < 0 || n >= mKeyCount || !RecordSlot(n)->attribute) return;
    uint32_t bits = mode & eKFTangentFieldMask;
    if (IsCubic(RecordSlot(n)->attribute->flags) && (bits & eKFTangentAuto))
        bits |= eKFTangentTimeIndependent;
    ChangeKeyFlags(n, bits, eKFTangentFieldMask);
}

// Cutting the mask down to the weighted bits keeps a careless mask from changing the interpolation
// or tangent mode. SetKeyVelocityBits does the same for its own bits.
void KFCurve::SetKeyWeightedBits(int32_t n, uint32_t bits, uint32_t mask) {
    ChangeKeyFlags(n, bits, mask & eKFWeightedMask);
}

void KFCurve::SetKeyVelocityBits(int32_t n, uint32_t bits, uint32_t mask) {
    ChangeKeyFlags(n, bits, mask & eKFVelocityMask);
}

// Writes time, value and a fresh cubic TCB attribute. The index may equal mKeyCount, which fills
// the slot just past the last key; this method does not raise the count itself.
void KFCurve::SetKeyTCB(int32_t n, FbxTimeValue time, float value, float tension, float continuity,
                        float bias) {
    if (n < 0 || n > mKeyCount) return;
    KFCurveKeyRecord* record = KeyRecordForWrite(n);
    if (!record) return;
    BeginKeyEdit();
    // A slot past the end may hold a leftover attribute pointer. Clearing it keeps KeySetAttribute
    // from taking it for an attribute this key owns.
    if (n == mKeyCount) record->attribute = nullptr;
    record->time = time.Ticks();
    record->value = value;
    KFCurveKeyAttributeContents contents;
    contents.flags = eKFInterpolationCubic | eKFTangentTcb;
    contents.data0 = tension;
    contents.data1 = continuity;
    // The bias is a full float kept bit for bit in the word that otherwise holds the two 16-bit
    // weights. A TCB key therefore cannot have weights, and the weight setters below turn such
    // keys away.
    contents.weightWord = std::bit_cast<uint32_t>(bias);
    KeySetAttribute(n, contents);
    EndKeyEdit();
}

// Writes the time without comparing it to the neighbours and without moving the key, so the caller
// must keep the keys in time order.
void KFCurve::SetKeyTimeRaw(int32_t n, FbxTimeValue time) {
    if (n < 0 || n >= mKeyCount) return;
    KeyRecordForWrite(n)->time = time.Ticks();
    NotifyKeyChange(eKFChangeTimes, n);
}

// Changes the value alone; stored slopes and auto values stay as they are.
void KFCurve::SetKeyValueRaw(int32_t n, float value) {
    if (n < 0 || n >= mKeyCount) return;
    KeyRecordForWrite(n)->value = value;
    NotifyKeyChange(eKFChangeValues, n);
}

// Stores a weight as an integer in units of 1/9999 and may correct the slope beside it. It works
// on the attribute directly and reports nothing, so the caller sends the notification.
void KFCurve::EncodeKeyWeight(int32_t i, float value, KFCurveKeyAttribute& attribute) {
    if (i != 2 && i != 3) return;
    // The cap also catches NaN, since the comparison is then false. The largest stored number is
    // trunc(0.99 * 9999) = 9899, and the next step raises anything below 1, zero and negatives
    // included, to 1.
    const float w = value < 0.99f ? value : 0.99f;
    float scaled = std::trunc(w * 9999.0f);
    if (!(scaled >= 1.0f)) scaled = 1.0f;
    // A small weight loses most of itself to the rounding: the slope takes the
    // difference back so that slope times weight stays what was asked.
    if (w < 0.010001f) {
        // For a weight of 0.00025, w * 9999 is 2.49975 and 2 is stored, so the factor is about
        // 1.25. A slope of 10 becomes 12.5, and 12.5 * 2 / 9999 is again 0.0025 = 10 * 0.00025. A
        // weight of zero makes the slope zero.
        const float correction = w * 9999.0f / scaled;
        if (i == 2) {
            attribute.data0 *= correction;
        } else {
            attribute.data1 *= correction;
        }
    }
    if (i == 2) {
        attribute.weight0 = static_cast<int16_t>(scaled);
    } else {
        attribute.weight1 = static_cast<int16_t>(scaled);
    }
}

// The last key has no segment to its right and is refused. All the tests stand before
// BeginKeyEdit, so that no early return leaves an edit open; the other setters follow the same
// order.
void KFCurve::SetKeyRightWeight(int32_t n, float weight, bool adjustSlope) {
    if (n < 0 || n >= mKeyCount - 1) return;
    const uint32_t flags = KeyAttributeOrDefault(n).flags;
    if (!IsCubic(flags) || (flags & eKFTangentTcb)) return;
    BeginKeyEdit();
    SetKeyWeightedBits(n, eKFWeightedRight, eKFWeightedRight);
    if (adjustSlope) {
        EncodeKeyWeight(eKFDataRightWeight, weight, *KeyGetWritableAttribute(n));
        NotifyKeyChange(eKFChangeAttributes, n);
    } else {
        SetKeyDataValue(n, eKFDataRightWeight, weight);
    }
    EndKeyEdit();
}

// The left side of key n is stored in the attribute of key n - 1, which owns the segment between
// them. Hence n may be mKeyCount, to prepare the side of a key still to be added, but not 0.
void KFCurve::SetKeyLeftWeight(int32_t n, float weight, bool adjustSlope) {
    if (n < 1 || n > mKeyCount) return;
    const uint32_t flags = KeyAttributeOrDefault(n - 1).flags;
    if (!IsCubic(flags) || (flags & eKFTangentTcb)) return;
    BeginKeyEdit();
    SetKeyWeightedBits(n - 1, eKFWeightedNextLeft, eKFWeightedNextLeft);
    if (adjustSlope) {
        EncodeKeyWeight(eKFDataNextLeftWeight, weight, *KeyGetWritableAttribute(n - 1));
        NotifyKeyChange(eKFChangeAttributes, n - 1);
    } else {
        SetKeyDataValue(n - 1, eKFDataNextLeftWeight, weight);
    }
    EndKeyEdit();
}

// Turning the flag off leaves the stored weight in place: reads then give one third, and turning
// it on again brings the old weight back.
void KFCurve::SetKeyRightWeightedFlag(int32_t n, bool on) {
    if (n < 0 || n >= mKeyCount - 1 || !IsCubic(KeyAttributeOrDefault(n).flags)) return;
    SetKeyWeightedBits(n, on ? eKFWeightedRight : 0u, eKFWeightedRight);
}

void KFCurve::SetKeyLeftWeightedFlag(int32_t n, bool on) {
    if (n < 1 || n > mKeyCount || !IsCubic(KeyAttributeOrDefault(n - 1).flags)) return;
    SetKeyWeightedBits(n - 1, on ? eKFWeightedNextLeft : 0u, eKFWeightedNextLeft);
}

void KFCurve::SetKeyRightVelocity(int32_t n, float velocity) {
    if (n < 0 || n >= mKeyCount - 1 || !IsCubic(KeyAttributeOrDefault(n).flags)) return;
    BeginKeyEdit();
    SetKeyVelocityBits(n, eKFVelocityRight, eKFVelocityRight);
    SetKeyDataValue(n, eKFDataRightVelocity, velocity);
    EndKeyEdit();
}

// Sets the flag along with the number, because KeyLeftVelocity reports 0 while the flag is off.
void KFCurve::SetKeyLeftVelocity(int32_t n, float velocity) {
    if (n < 1 || n > mKeyCount) return;
    const uint32_t flags = KeyAttributeOrDefault(n - 1).flags;
    if (!IsCubic(flags) || (flags & eKFTangentTcb)) return;
    BeginKeyEdit();
    SetKeyVelocityBits(n - 1, eKFVelocityNextLeft, eKFVelocityNextLeft);
    SetKeyDataValue(n - 1, eKFDataNextLeftVelocity, velocity);
    EndKeyEdit();
}

void KFCurve::SetKeyRightVelocityFlag(int32_t n, bool on) {
    if (n < 0 || n >= mKeyCount - 1 || !IsCubic(KeyAttributeOrDefault(n).flags)) return;
    SetKeyVelocityBits(n, on ? eKFVelocityRight : 0u, eKFVelocityRight);
}

void KFCurve::SetKeyLeftVelocityFlag(int32_t n, bool on) {
    if (n < 1 || n > mKeyCount || !IsCubic(KeyAttributeOrDefault(n - 1).flags)) return;
    SetKeyVelocityBits(n - 1, on ? eKFVelocityNextLeft : 0u, eKFVelocityNextLeft);
}

void KFCurve::SetKeyRightDerivative(int32_t n, float derivative) {
    // Drops the value EvaluateCached remembers, even if the call then changes nothing.
    mPendingTime = kNoTime;
    if (n < 0 || n >= mKeyCount - 1) return;
    const uint32_t flags = KeyAttributeOrDefault(n).flags;
    if (!IsCubic(flags)) return;
    // An auto key keeps an auto value in data0, so the slope is converted first; a user key keeps
    // the slope itself. TCB keys hold their tension there and are left unchanged.
    if (IsAutoMode(flags)) {
        SetKeyDataValue(n, eKFDataRightAuto, static_cast<float>(KeyRightAutoFromDerivative(n, derivative)));
    } else if (IsUserTangent(flags)) {
        SetKeyDataValue(n, eKFDataRightSlope, derivative);
    }
}

void KFCurve::SetKeyRightAuto(int32_t n, float autoValue) {
    mPendingTime = kNoTime;
    if (n < 0 || n >= mKeyCount) return;
    const uint32_t flags = KeyAttributeOrDefault(n).flags;
    if (!IsCubic(flags)) return;
    // Converting an auto value to a slope is done just where a next key exists. On the last key an
    // auto key still stores its value, while a user key is left alone.
    if (n < mKeyCount - 1) {
        if (IsAutoMode(flags)) {
            SetKeyDataValue(n, eKFDataRightAuto, autoValue);
        } else if (IsUserTangent(flags)) {
            SetKeyDataValue(n, eKFDataRightSlope, KeyRightDerivativeFromAuto(n, autoValue));
        }
    } else if (IsAutoMode(flags)) {
        SetKeyDataValue(n, eKFDataRightAuto, autoValue);
    }
}

void KFCurve::SetKeyLeftDerivative(int32_t n, float derivative) {
    mPendingTime = kNoTime;
    if (n < 1 || n > mKeyCount) return;
    const uint32_t previous = KeyAttributeOrDefault(n - 1).flags;
    const bool hasKey = n < mKeyCount;
    const uint32_t key = hasKey ? KeyAttributeOrDefault(n).flags : 0u;
    BeginKeyEdit();
    // A lambda, so that the conversion runs only in the branches that store an auto value.
    const auto autoValue = [&] { return static_cast<float>(KeyLeftAutoFromDerivative(n, derivative)); };
    // data1 of the previous key is read as a slope or as an auto value depending on both keys, and
    // the choice here must match KeyLeftDerivative. A cubic user key reads a slope and a cubic
    // auto key an auto value. A key that is not cubic leaves the choice to the previous key's
    // mode. If the previous key is TCB nothing is stored, because data1 is then its continuity.
    if (!IsCubic(previous)) {
        if (Interpolation(previous) != 0) SetKeyDataValue(n - 1, eKFDataNextLeftSlope, derivative);
    } else if (IsAutoMode(previous)) {
        const bool slope = !hasKey || (IsCubic(key) && (key & eKFTangentUser));
        SetKeyDataValue(n - 1, eKFDataNextLeftSlope, slope ? derivative : autoValue());
    } else if (IsUserTangent(previous)) {
        const bool slope = !hasKey || !(IsCubic(key) && !(key & eKFTangentUser));
        SetKeyDataValue(n - 1, eKFDataNextLeftSlope, slope ? derivative : autoValue());
    }
    // A user key without break has one slope for both sides.
    if (hasKey && IsCubic(key) && (key & eKFTangentModeMask) == eKFTangentUser)
        SetKeyRightDerivative(n, derivative);
    EndKeyEdit();
}

void KFCurve::SetKeyLeftAuto(int32_t n, float autoValue) {
    mPendingTime = kNoTime;
    if (n < 1 || n > mKeyCount) return;
    const uint32_t previous = KeyAttributeOrDefault(n - 1).flags;
    const bool hasKey = n < mKeyCount;
    const uint32_t key = hasKey ? KeyAttributeOrDefault(n).flags : 0u;
    BeginKeyEdit();
    const auto derivative = [&] { return KeyLeftDerivativeFromAuto(n, autoValue); };
    // The same choice as in SetKeyLeftDerivative seen from the other side: here the auto value is
    // at hand, and it is turned into a slope where the reader expects one. Without a key at n
    // there is nothing to convert against, so the auto value is stored as given.
    if (!IsCubic(previous)) {
        if (Interpolation(previous) != 0) SetKeyDataValue(n - 1, eKFDataNextLeftAuto, autoValue);
    } else if (IsAutoMode(previous)) {
        const bool slope = hasKey && IsCubic(key) && !(key & eKFTangentAuto);
        SetKeyDataValue(n - 1, eKFDataNextLeftSlope, slope ? derivative() : autoValue);
    } else if (IsUserTangent(previous)) {
        const bool slope = hasKey && !IsCubicAuto(key);
        SetKeyDataValue(n - 1, eKFDataNextLeftSlope, slope ? derivative() : autoValue);
    }
    // A user key without break has one slope for both sides, so its right side has to follow.
    if (hasKey && IsCubic(key) && (key & eKFTangentModeMask) == eKFTangentUser) SetKeyRightAuto(n, autoValue);
    EndKeyEdit();
}

void KFCurve::SetKeyLeftTangentInfo(int32_t n, const KeyTangentRecord& record, bool asDerivative) {
    if (n <= 0 || n >= mKeyCount) return;
    const uint32_t key = KeyAttributeOrDefault(n).flags;
    if (key & eKFTangentTcb) return;
    BeginKeyEdit();
    // In this order, so that the record's flags decide the final bits.
    SetKeyLeftWeight(n, record.weight, false);
    // SetKeyLeftWeight has just switched the flag on. This puts it to what the record says and
    // keeps the weight number.
    SetKeyLeftWeightedFlag(n, record.weighted);
    SetKeyLeftVelocity(n, record.velocity);
    SetKeyLeftVelocityFlag(n, record.hasVelocity);
    const uint32_t previous = KeyAttributeOrDefault(n - 1).flags;
    // Tells whether the slot will be read as an auto value: the key's own mode decides if it is
    // cubic, otherwise the previous key's. Storing the record's auto value directly then avoids a
    // round trip through the slope.
    const bool autoSlot = IsCubicAuto(key) || (!IsCubic(key) && IsCubicAuto(previous));
    if (!asDerivative && autoSlot) {
        SetKeyLeftAuto(n, record.autoValue);
    } else {
        SetKeyLeftDerivative(n, record.derivative);
    }
    EndKeyEdit();
}

void KFCurve::SetKeyRightTangentInfo(int32_t n, const KeyTangentRecord& record, bool asDerivative) {
    if (n < 0 || n >= mKeyCount) return;
    const uint32_t key = KeyAttributeOrDefault(n).flags;
    if (key & eKFTangentTcb) return;
    BeginKeyEdit();
    if (n < mKeyCount - 1) {
        SetKeyRightWeight(n, record.weight, false);
        SetKeyRightWeightedFlag(n, record.weighted);
        SetKeyRightVelocity(n, record.velocity);
        SetKeyRightVelocityFlag(n, record.hasVelocity);
        // SetKeyRightDerivative still converts to an auto value for an auto key, so asDerivative
        // changes which number of the record is trusted, not how it is stored.
        if (asDerivative || !IsCubicAuto(key)) {
            SetKeyRightDerivative(n, record.derivative);
        } else {
            SetKeyRightAuto(n, record.autoValue);
        }
    } else if (IsCubicAuto(key)) {
        // The last key has no outgoing segment, so weight and velocity are skipped; its auto value
        // is kept all the same.
        SetKeyDataValue(n, eKFDataRightAuto, record.autoValue);
    }
    EndKeyEdit();
}

// Scales the static value as well, which is what an empty curve returns. Stored slopes stay, so
// cubic user tangents keep their old steepness.
void KFCurve::ScaleValues(float factor) {
    mPendingTime = kNoTime;
    BeginKeyEdit();
    SetStaticValue(mStaticValue * factor);
    for (int32_t i = 0; i < mKeyCount; ++i) {
        KeyRecordForWrite(i)->value *= factor;
        NotifyKeyChange(eKFChangeValues, i);
    }
    EndKeyEdit();
}

void KFCurve::ScaleValuesAndTangents(float factor) {
    BeginKeyEdit();
    // This opens an edit inside the one above, so BeginKeyEdit and EndKeyEdit have to nest.
    ScaleValues(factor);
    if (factor != 1.0f) {
        for (int32_t i = 0; i < mKeyCount; ++i) {
            const uint32_t flags = KeyAttributeOrDefault(i).flags;
            // Skipped keys need no work. Linear and TCB slopes are computed from the key values,
            // which have been scaled already, and tension, continuity and bias have no unit.
            if (!IsCubic(flags) || !(IsUserTangent(flags) || IsAutoMode(flags))) continue;
            const bool hasNext = i + 1 < mKeyCount;
            const uint32_t next = hasNext ? KeyAttributeOrDefault(i + 1).flags : 0u;
            // data1 is the next key's left side: a slope scales, an auto value
            // (the next key cubic auto) is a ratio and stays.
            const bool leftSlope =
                (IsUserTangent(flags) || (hasNext && IsUserTangent(next))) && !IsCubicAuto(next);
            if (!IsUserTangent(flags) && !leftSlope) continue;
            KFCurveKeyAttribute* attribute = KeyGetWritableAttribute(i);
            // The slopes are multiplied in place, so an attribute must be reached through one key
            // alone; one shared by two keys would be scaled twice.
            if (IsUserTangent(flags)) attribute->data0 *= factor;
            if (leftSlope) attribute->data1 *= factor;
            NotifyKeyChange(eKFChangeAttributes, i);
        }
    }
    EndKeyEdit();
}

}  // namespace vuvuvu
