// Edits that keep the curve's shape where they join existing keys: keying the
// pending value, inserting a key without changing the curve, and replacing a time
// range by another curve's keys (plainly, offset or mirrored, or with a ramped
// scale). The slopes just outside a replaced range are measured before anything
// is removed and given back to the new keys at the joins.

#include <cmath>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyBits.h"

namespace vuvuvu {

// What a range replacement does to each copied key's value.
struct KFCurveRangeMode {
    enum class Kind { Plain, Offset, Scaled } kind = Kind::Plain;
    // With Offset, a copied value v becomes valueOffset + v, or valueOffset - v when mirror is
    // set: 10 and 3 give 13 or 7.
    float valueOffset = 0.0f;
    // Does the same to the keys already lying after the last copied one, mirrorAfter choosing the
    // sign; at a size of 1e-6 or less those keys are left alone.
    float afterOffset = 0.0f;
    bool mirror = false;
    bool mirrorAfter = false;
    float startFactor = 1.0f;
    float stopFactor = 1.0f;
};

namespace {

using kfkey::IsCubic;
using kfkey::IsUserTangent;

// These exact tick values mean no bound on that side. ReplaceRange then uses the source's first or
// last key time, if the source has keys, and restores no slope there.
constexpr int64_t kOpenStart = INT64_MIN + 1;
constexpr int64_t kOpenStop = INT64_MAX;

// Saturates instead of wrapping, so one tick added to INT64_MAX stays INT64_MAX. A sum can
// overflow only when both terms have the same sign, so the sign of b tells which end was passed.
int64_t AddTicks(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

KeyTangentRecord FlatRecord(float derivative) {
    KeyTangentRecord record;
    record.derivative = derivative;
    return record;
}

}  // namespace

void KFCurve::SetPendingValue(FbxTimeValue time, float value) {
    mPendingTime = time.Ticks();
    mPendingValue = value;
}

void KFCurve::ClearPendingValue() {
    mPendingTime = kNoTime;
    mPendingValue = 0.0f;
}

// Turns the pending pair into a key, overwriting a key already at that time. Tangents that must
// survive are read before the edit and written back after it. Returns false when nothing is
// pending or the key could not be placed.
bool KFCurve::KeyPendingValue(int32_t* hint, uint32_t interpolation, uint32_t tangentMode) {
    if (mPendingTime == kNoTime) return false;
    const int64_t time = mPendingTime;
    const float value = mPendingValue;
    const uint32_t b = interpolation & eKFInterpolationMask;
    const uint32_t c = tangentMode & eKFTangentFieldMask;
    const bool cubic = b == eKFInterpolationCubic;
    const bool tcb = cubic && (c & eKFTangentModeMask) == eKFTangentTcb;
    BeginKeyEdit();

    KFCurveKeyDescription description;
    description.time = time;
    description.value = value;
    if (tcb) {
        description.flags = eKFInterpolationCubic | eKFTangentTcb;
    } else if (cubic && (c & eKFTangentAuto)) {
        description.Set(time, value, eKFInterpolationCubic, c, 0.0f, 0.0f, 0, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f,
                        0.0f);
    } else {
        const uint32_t tangent = cubic && (c & eKFTangentAuto) ? c | eKFTangentTimeIndependent : c;
        description.flags = (cubic ? (tangent & eKFTangentFieldMask) : c) | b;
        description.weight0 = 3333;
        description.weight1 = 3333;
    }

    if (mKeyCount == 0) {
        PutKeyAtTime(FbxTimeValue(time), description, hint);
        EndKeyEdit();
        return true;
    }

    // The first key not before the time. With keys at 0, 10 and 20, time 10 gives index 1, which
    // exists and has neighbours 0 and 2; time 15 gives index 2, a new key between keys 1 and 2.
    const int32_t at = LowerKeyBound(time, false);
    const bool exists = at < mKeyCount && RecordSlot(at)->time == time;
    const int32_t previous = at - 1;
    const int32_t following = exists ? at + 1 : at;
    const bool hasPrevious = previous >= 0;
    const bool hasFollowing = following < mKeyCount;
    KeyTangentRecord previousSide;
    KeyTangentRecord followingSide;
    // A neighbour at the curve's end has a segment on one side only, so its inner side is read
    // when the new key goes beyond it.
    if (hasPrevious)
        previousSide = hasFollowing ? KeyRightTangentInfo(previous) : KeyLeftTangentInfo(previous);
    if (hasFollowing)
        followingSide = hasPrevious ? KeyLeftTangentInfo(following) : KeyRightTangentInfo(following);

    if (exists) {
        // Both branches below rewrite the key's tangent data, so its two sides are saved here and
        // restored afterwards.
        const KeyTangentRecord left = KeyLeftTangentInfo(at);
        const KeyTangentRecord right = KeyRightTangentInfo(at);
        if (tcb) {
            SetKeyTCB(at, FbxTimeValue(time), value, 0.0f, 0.0f, 0.0f);
        } else {
            KFCurveKeyRecord* record = KeyRecordForWrite(at);
            record->time = time;
            record->value = value;
            uint32_t flags = KeyAttributeOrDefault(at).flags;
            if (!IsCubic(flags) && cubic) flags &= ~(eKFWeightedMask | eKFVelocityMask);
            flags = (flags & ~eKFInterpolationMask) | b;
            uint32_t tangent = c;
            if (cubic && (c & eKFTangentAuto)) tangent |= eKFTangentTimeIndependent;
            flags = (flags & ~eKFTangentFieldMask) | tangent;
            flags &= ~(0x300000u | eKFWeightedMask);
            KFCurveKeyAttributeContents contents;
            contents.flags = flags;
            contents.weightWord = 3333u | 3333u << 16;
            KeySetAttribute(at, contents);
        }
        SetKeyLeftTangentInfo(at, left, false);
        SetKeyRightTangentInfo(at, right, false);
        if (hint) *hint = at;
        EndKeyEdit();
        return true;
    }

    // Measured while the curve still has its old shape, then given to both sides of the new key so
    // that they agree.
    const float slope = LeftDerivativeAtTime(FbxTimeValue(time));
    const int32_t key = PutKeyAtTime(FbxTimeValue(time), description, hint);
    if (key < 0) {
        EndKeyEdit();
        return false;
    }
    const KeyTangentRecord flat = FlatRecord(slope);
    SetKeyLeftTangentInfo(key, flat, false);
    SetKeyRightTangentInfo(key, flat, false);
    // A key's left side lives in data1 of the key before it. Until now that was the previous key's
    // attribute; after the insertion it is the new key's, so the saved side has to be written
    // again.
    if (hasFollowing) SetKeyLeftTangentInfo(key + 1, followingSide, false);
    if (mKeyCount > 1 && key == 0) {
        // A new first key: the key after it keeps the side it had.
        const uint32_t next = KeyAttributeOrDefault(1).flags;
        const bool asDerivative =
            (next & eKFTangentUser) || ((next & eKFTangentAuto) && KeyRightAuto(1, false) != 0.0f);
        SetKeyLeftTangentInfo(1, followingSide, asDerivative);
        if (asDerivative && !(next & eKFTangentBreak)) SetKeyRightTangentInfo(1, followingSide, asDerivative);
    } else if (mKeyCount > 1 && key == mKeyCount - 1) {
        // The opposite case, a new last key: the key before it was the end, so previousSide is its
        // old left side, now also given to its right.
        const int32_t before = key - 1;
        const uint32_t flags = KeyAttributeOrDefault(before).flags;
        const bool asDerivative =
            (flags & eKFTangentUser) || ((flags & eKFTangentAuto) && KeyLeftAuto(before, false) != 0.0f);
        SetKeyRightTangentInfo(before, previousSide, asDerivative);
        if ((flags & eKFTangentAutoBreak) == eKFTangentAutoBreak) SetKeyRightAuto(before, 100.0f);
        if (asDerivative && !(flags & eKFTangentBreak))
            SetKeyLeftTangentInfo(before, previousSide, asDerivative);
    }
    EndKeyEdit();
    return true;
}

// Keys the value the curve already has at the time. An empty curve or a time after the last key
// goes to AddKeyKeepingValue, and a key already at the time is returned as it is.
int32_t KFCurve::InsertKeyKeepingShape(FbxTimeValue time, int32_t* hint) {
    if (mKeyCount == 0 || time.Ticks() > RecordSlot(mKeyCount - 1)->time)
        return AddKeyKeepingValue(time, hint);
    int32_t at = LowerKeyBound(time.Ticks(), false);
    if (at > mKeyCount - 1) at = mKeyCount - 1;
    if (RecordSlot(at)->time == time.Ticks()) return at;
    // The new key takes its interpolation and tangent mode from the key whose segment it splits,
    // or from key 0 when it comes first.
    const uint32_t flags = KeyAttributeOrDefault(at < 1 ? 0 : at - 1).flags;
    // Called for the pending time and value it leaves behind, not for its result; KeyPendingValue
    // keys them next.
    EvaluateCached(time, hint);
    KeyPendingValue(hint, flags & eKFInterpolationMask, flags & eKFTangentModeMask);
    return at;
}

void KFCurve::ReplaceRangeFromCurve(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop, bool exact,
                                    bool boundaryKeys, FbxTimeValue offset) {
    ReplaceRange(source, start, stop, exact, boundaryKeys, offset, KFCurveRangeMode());
}

void KFCurve::ReplaceRangeFromCurveWithOffset(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                                              float valueOffset, float afterOffset, bool mirror,
                                              bool mirrorAfter, bool exact, bool boundaryKeys,
                                              FbxTimeValue offset) {
    KFCurveRangeMode mode;
    mode.kind = KFCurveRangeMode::Kind::Offset;
    mode.valueOffset = valueOffset;
    mode.afterOffset = afterOffset;
    mode.mirror = mirror;
    mode.mirrorAfter = mirrorAfter;
    ReplaceRange(source, start, stop, exact, boundaryKeys, offset, mode);
}

void KFCurve::ReplaceRangeFromCurveScaled(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                                          float startFactor, float stopFactor, bool exact, bool boundaryKeys,
                                          FbxTimeValue offset) {
    KFCurveRangeMode mode;
    mode.kind = KFCurveRangeMode::Kind::Scaled;
    mode.startFactor = startFactor;
    mode.stopFactor = stopFactor;
    ReplaceRange(source, start, stop, exact, boundaryKeys, offset, mode);
}

// The bounds are in the source's time, and the offset moves them to this curve's. The order
// matters: settle the bounds, measure the outside slopes, remove old keys, copy and adjust new
// ones, then restore the slopes at the joins. When the source has no key in the range,
// boundaryKeys asks for a flat stretch at its static value instead.
void KFCurve::ReplaceRange(const KFCurve& source, FbxTimeValue startTime, FbxTimeValue stopTime, bool exact,
                           bool boundaryKeys, FbxTimeValue offsetTime, const KFCurveRangeMode& mode) {
    if (mKeyCount == 0 && source.mKeyCount == 0) return;
    // Keys are copied while this curve changes: a curve replacing a range of
    // itself reads from a copy.
    if (&source == this) {
        FbxOwned<KFCurve> copy = Create();
        copy->CopyFrom(*this, true);
        ReplaceRange(*copy, startTime, stopTime, exact, boundaryKeys, offsetTime, mode);
        return;
    }
    BeginKeyEdit();
    int64_t start = startTime.Ticks();
    int64_t stop = stopTime.Ticks();
    const int64_t offset = offsetTime.Ticks();
    const bool openStart = start == kOpenStart;
    const bool openStop = stop == kOpenStop;
    const bool sourceKeyed = source.mKeyCount > 0;
    int32_t firstSource = -1;
    int32_t lastSource = -2;
    if (sourceKeyed) {
        if (openStart) start = source.RecordSlot(0)->time;
        if (openStop) stop = source.RecordSlot(source.mKeyCount - 1)->time;
        firstSource = source.LowerKeyBound(start, false);
        lastSource = source.LowerKeyBound(stop, true) - 1;
        // Unless exact is set, the range shrinks to the source keys inside it. With source keys at
        // 10, 20 and 30 and no offset, bounds 12 and 35 become 20 and 30, so this curve's key at
        // 15 survives; exact would remove it.
        if (firstSource < source.mKeyCount && firstSource <= lastSource && !exact) {
            start = source.RecordSlot(firstSource)->time;
            stop = source.RecordSlot(lastSource)->time;
        }
    }
    const int64_t targetStart = sourceKeyed ? AddTicks(start, offset) : start;
    const int64_t targetStop = sourceKeyed ? AddTicks(stop, offset) : stop;
    const bool keysInRange = sourceKeyed && firstSource < source.mKeyCount && firstSource <= lastSource;

    // Has to come before the removal, which can take away the keys these slopes depend on.
    const float leftSlope = LeftDerivativeAtTime(FbxTimeValue(targetStart));
    const float rightSlope = RightDerivativeAtTime(FbxTimeValue(targetStop));
    // One tick wider on both sides, so that keys exactly at the bounds go as well.
    RemoveKeysInTimeRange(FbxTimeValue(AddTicks(targetStart, -1)), FbxTimeValue(AddTicks(targetStop, 1)));
    mPendingTime = kNoTime;

    if (keysInRange) {
        int32_t last = -1;
        int32_t firstCopied = -1;
        const float span = static_cast<float>(static_cast<double>(stop) - static_cast<double>(start));
        for (int32_t i = firstSource; i <= lastSource; ++i) {
            const KFCurveKeyRecord& from = *source.RecordSlot(i);
            last = PutKeyFromCurve(FbxTimeValue(AddTicks(from.time, offset)), source, i);
            if (last < 0) continue;
            if (firstCopied < 0) firstCopied = last;
            if (mode.kind == KFCurveRangeMode::Kind::Offset) {
                if (mode.mirror) {
                    SetKeyValueRaw(last, mode.valueOffset - from.value);
                    // Mirroring turns the values over, so the slopes change sign too. Only user
                    // tangents are negated, because data0 and data1 hold auto values or TCB
                    // settings on the other kinds.
                    if (IsUserTangent(from.attribute->flags)) {
                        KFCurveKeyAttribute* attribute = KeyGetWritableAttribute(last);
                        attribute->data0 = -from.attribute->data0;
                        attribute->data1 = -from.attribute->data1;
                        NotifyKeyChange(eKFChangeAttributes, last);
                    }
                } else if (std::fabs(mode.valueOffset) > 1e-6f) {
                    SetKeyValueRaw(last, mode.valueOffset + from.value);
                }
            } else if (mode.kind == KFCurveRangeMode::Kind::Scaled) {
                // A range of no length takes the first factor alone.
                const float e =
                    span > 0.0f
                        ? static_cast<float>(static_cast<double>(from.time) - static_cast<double>(start)) /
                              span
                        : 0.0f;
                // With factors 1 and 3 over a range from 0 to 100, a key at 25 has e = 0.25 and is
                // multiplied by 0.75 * 1 + 0.25 * 3 = 1.5.
                SetKeyValueRaw(last, from.value * ((1.0f - e) * mode.startFactor + e * mode.stopFactor));
            }
        }
        // The first copied key's left slope sits in the attribute of the key before it, which the
        // loop did not negate, so it is turned over here.
        if (mode.kind == KFCurveRangeMode::Kind::Offset && mode.mirror && firstCopied > 0 &&
            IsUserTangent(KeyAttributeOrDefault(firstCopied - 1).flags)) {
            SetKeyDataValue(firstCopied - 1, eKFDataNextLeftSlope,
                            -KeyDataValue(firstCopied - 1, eKFDataNextLeftSlope));
        }
        // Gives the first key in the target range the slope the old curve had on arriving there,
        // provided its tangent is user or auto.
        if (!openStart && firstCopied >= 0) {
            int32_t joined = LowerKeyBound(targetStart, false);
            if (joined < mKeyCount && RecordSlot(joined)->time <= targetStop &&
                (KeyAttributeOrDefault(joined).flags & (eKFTangentUser | eKFTangentAuto))) {
                SetKeyLeftDerivative(joined, leftSlope);
            }
        }
        if (!openStop && last >= 0 &&
            (KeyAttributeOrDefault(last).flags & (eKFTangentUser | eKFTangentAuto))) {
            SetKeyRightDerivative(last, rightSlope);
        }
        if (mode.kind == KFCurveRangeMode::Kind::Offset && last >= 0 && std::fabs(mode.afterOffset) > 1e-6f) {
            // The left slope of the first key after the range is kept in the last copied key, so
            // it is negated here; the loop below covers the slopes stored from the next key on.
            if (mode.mirrorAfter && IsUserTangent(KeyAttributeOrDefault(last).flags)) {
                SetKeyDataValue(last, eKFDataNextLeftSlope, -KeyDataValue(last, eKFDataNextLeftSlope));
            }
            for (int32_t i = last + 1; i < mKeyCount; ++i) {
                const float value = RecordSlot(i)->value;
                SetKeyValueRaw(i, mode.mirrorAfter ? mode.afterOffset - value : mode.afterOffset + value);
                if (mode.mirrorAfter && IsUserTangent(KeyAttributeOrDefault(i).flags)) {
                    KFCurveKeyAttribute* attribute = KeyGetWritableAttribute(i);
                    attribute->data0 = -attribute->data0;
                    attribute->data1 = -attribute->data1;
                    NotifyKeyChange(eKFChangeAttributes, i);
                }
            }
        }
    } else if (boundaryKeys) {
        const uint32_t cubic = eKFInterpolationCubic;
        // Closed bounds 100 and 200 end up with keys at 99, 100, 200 and 201. The outer two hold
        // the curve's own values and are made first, before the static value keyed at the inner
        // two could affect the evaluation.
        if (!openStart) {
            EvaluateCached(FbxTimeValue(AddTicks(targetStart, -1)));
            KeyPendingValue(nullptr, cubic, eKFTangentUser);
        }
        if (!openStop) {
            EvaluateCached(FbxTimeValue(AddTicks(targetStop, 1)));
            KeyPendingValue(nullptr, cubic, eKFTangentUser);
        }
        // An open bound has no time to key at: the flat stretch runs to the
        // curve's end there.
        for (const int64_t bound : {openStart ? kNoTime : targetStart, openStop ? kNoTime : targetStop}) {
            if (bound == kNoTime) continue;
            SetPendingValue(FbxTimeValue(bound), source.mStaticValue);
            KeyPendingValue(nullptr, cubic, eKFTangentUser);
        }
        for (const int64_t bound : {openStart ? kNoTime : targetStart, openStop ? kNoTime : targetStop}) {
            if (bound == kNoTime) continue;
            // Runs after both bounds are keyed, since keying one rewrites the sides of its
            // neighbours. The right slope is in the key itself and the left one in the key before;
            // both become 0 to keep the stretch flat.
            const int32_t key = LowerKeyBound(bound, false);
            if (key >= mKeyCount || RecordSlot(key)->time != bound) continue;
            SetKeyDataValue(key, eKFDataRightSlope, 0.0f);
            if (key > 0) SetKeyDataValue(key - 1, eKFDataNextLeftSlope, 0.0f);
        }
    }
    EndKeyEdit();
}

}  // namespace vuvuvu
