// Curves made from other curves: sampling at a fixed period (plainly, or keeping
// the source's key kinds and slopes) and splicing one curve into another, with
// the small key edits they need.

#include <cmath>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyBits.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyPools.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveTicks.h"

namespace vuvuvu {
namespace {

using kfkey::IsCubic;
using kfkey::IsUserTangent;

constexpr uint32_t kThirdWeights = 3333u | 3333u << 16;

// The sample times start + k * period for k < count, and whether a key at stop
// comes after them; false when nothing is to be sampled or the keys would not
// fit one curve.
struct SampleSpan {
    int32_t count = 0;
    bool endKey = false;
};

// From 0 to 100 with a period of 30 there are 100 / 30 + 1 = 4 samples (0, 30, 60, 90), and the
// remainder of 10 calls for an end key at 100. With a stop of 90 the last sample already falls on
// it and no end key is added. `span` is meaningful only when the result is true.
bool PlanSamples(FbxTimeValue start, FbxTimeValue stop, FbxTimeValue period, bool addEndKey,
                 SampleSpan& span) {
    if (start.Ticks() >= stop.Ticks() || period.Ticks() <= 0) return false;
    // The distance between two 64-bit times can exceed 64 bits, hence the wide type. The limit is
    // checked before the count is narrowed to 32 bits.
    const KFWideTicks length = TickDifference(start.Ticks(), stop.Ticks());
    const KFWideTicks samples = length / period.Ticks() + 1;
    span.endKey = addEndKey && length % period.Ticks() != 0;
    if (samples + (span.endKey ? 1 : 0) > KFCurve::kMaxKeys) return false;
    span.count = static_cast<int32_t>(samples);
    return true;
}

// The product is formed in the wide type; for any k below the planned count the sum doesn't pass
// stop, so it fits 64 bits again.
int64_t SampleTime(FbxTimeValue start, FbxTimeValue period, int32_t k) {
    return static_cast<int64_t>(static_cast<KFWideTicks>(start.Ticks()) +
                                static_cast<KFWideTicks>(k) * period.Ticks());
}

}  // namespace

void KFCurve::SetKeyConstantNextBit(int32_t n, uint32_t bit) {
    if (n < 0 || n >= mKeyCount || !RecordSlot(n)->attribute) return;
    ChangeKeyFlags(n, bit, eKFConstantNext);
}

// Asking for the kind the key already has returns early, so no writable attribute is requested and
// no change is reported.
void KFCurve::SetKeyInterpolationBits(int32_t n, uint32_t interpolation) {
    if (n < 0 || n >= mKeyCount || !RecordSlot(n)->attribute) return;
    const uint32_t flags = RecordSlot(n)->attribute->flags;
    const uint32_t wanted = interpolation & eKFInterpolationMask;
    if ((flags & eKFInterpolationMask) == wanted) return;
    KFCurveKeyAttribute* attribute = KeyGetWritableAttribute(n);
    // A key that turns cubic starts with default weights of a third (stored as 3333) and no
    // velocity, and the flags that would put either in force are cleared. The slopes in data0 and
    // data1 are not touched.
    if (!IsCubic(flags) && wanted == eKFInterpolationCubic) {
        attribute->weight0 = attribute->weight1 = 3333;
        attribute->velocity0 = attribute->velocity1 = 0;
        attribute->flags &= ~(eKFWeightedMask | eKFVelocityMask);
    }
    attribute->flags = (attribute->flags & ~eKFInterpolationMask) | wanted;
    NotifyKeyChange(eKFChangeAttributes, n);
}

// `n` may lie just past the last key if its slot has been reserved, which is how the resampling
// functions add keys. Without a slot the result is false.
bool KFCurve::SetKeyFull(int32_t n, FbxTimeValue time, float value, uint32_t interpolation,
                         uint32_t tangentMode, float data0, float data1, uint32_t weightedMode, float weight0,
                         float weight1, float velocity0, float velocity1) {
    // Cleared before the checks, so even a call that fails drops the pending time.
    mPendingTime = kNoTime;
    if (n < 0 || !RecordSlot(n)) return false;
    KFCurveKeyDescription key;
    key.flags = n < mKeyCount && RecordSlot(n)->attribute ? RecordSlot(n)->attribute->flags : 0u;
    key.Set(time.Ticks(), value, interpolation, tangentMode, data0, data1, weightedMode, weight0, weight1,
            velocity0, velocity1);
    BeginKeyEdit();
    // A slot past the count holds nothing yet.
    if (n >= mKeyCount) RecordSlot(n)->attribute = nullptr;
    // The attribute goes first because it can fail; time and value are written only once it is in
    // place.
    const bool set =
        KeySetAttribute(n, {key.flags, key.data0, key.data1, key.WeightWord(), key.VelocityWord()});
    if (set) {
        KFCurveKeyRecord* record = KeyRecordForWrite(n);
        record->time = key.time;
        record->value = key.value;
        NotifyKeyChange(eKFChangeValues | eKFChangeTimes, n);
    }
    EndKeyEdit();
    return set;
}

// If the samples can't be planned, `destination` keeps its keys; if the room for them is refused,
// it is left empty.
void KFCurve::ResampleInto(const KFCurve& source, KFCurve& destination, FbxTimeValue start, FbxTimeValue stop,
                           FbxTimeValue period, uint32_t interpolation, uint32_t tangentMode,
                           bool addEndKey) {
    SampleSpan span;
    if (!PlanSamples(start, stop, period, addEndKey, span)) return;
    // Sampling a curve into itself reads from a copy of it.
    FbxOwned<KFCurve> copy;
    const KFCurve* from = &source;
    if (&source == &destination) {
        copy = Create();
        copy->CopyFrom(source, true);
        from = copy.get();
    }
    destination.BeginKeyEdit();
    destination.RemoveAllKeys();
    // The end key's slot is reserved along with the samples, as SetKeyFull needs it to exist.
    if (!destination.ReserveKeys(span.count + (span.endKey ? 1 : 0), false)) {
        destination.EndKeyEdit();
        return;
    }
    // Every sample has the same attribute: one record shared by all.
    KFCurveKeyDescription kind;
    kind.Set(0, 0.0f, interpolation, tangentMode, 0.0f, 0.0f, 0u, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
    // The records below store this pointer directly without counting it, so the reference count is
    // set to the number of samples at once. The end key is not included: it gets its attribute
    // through SetKeyFull.
    KFCurveKeyAttribute* shared = KFCurveKeyAttributePool::Get().Allocate();
    *shared = {kind.flags, 0.0f, 0.0f, 3333, 3333, 0, 0, span.count};
    int32_t hint = 0;
    destination.ForEachKeyRecord(
        [&](int32_t k, KFCurveKeyRecord& record) {
            const int64_t time = SampleTime(start, period, k);
            record = {time, shared, from->ValueAtTime(FbxTimeValue(time), &hint)};
        },
        0, span.count);
    // Filling the records directly bypasses the usual key edits, so the count, the change stamp
    // and the notifications are brought up to date here. Only the first and last samples are
    // reported.
    destination.mKeyCount = span.count;
    destination.BumpChangeStamp();
    destination.NotifyKeyChange(eKFChangeKeysAdded, 0);
    destination.NotifyKeyChange(eKFChangeKeysAdded, span.count - 1);
    if (span.endKey) {
        destination.SetKeyFull(span.count, stop, from->ValueAtTime(stop, &hint), interpolation, tangentMode,
                               0.0f, 0.0f, 0u, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
    }
    destination.EndKeyEdit();
}

// Unlike ResampleInto, each sample takes its interpolation and tangent mode from the source key
// that governs its time, so every key is set on its own.
void KFCurve::ResampleKeepingTangentsInto(const KFCurve& source, KFCurve& destination, FbxTimeValue start,
                                          FbxTimeValue stop, FbxTimeValue period, bool addEndKey) {
    SampleSpan span;
    if (!PlanSamples(start, stop, period, addEndKey, span)) return;
    FbxOwned<KFCurve> copy;
    const KFCurve* from = &source;
    // The destination is emptied before the first sample is read, so a curve sampled into itself
    // must be copied first.
    if (&source == &destination) {
        copy = Create();
        copy->CopyFrom(source, true);
        from = copy.get();
    }
    destination.BeginKeyEdit();
    destination.RemoveAllKeys();
    if (!destination.ReserveKeys(span.count + (span.endKey ? 1 : 0), false)) {
        destination.EndKeyEdit();
        return;
    }
    int32_t hint = 0;
    const auto sample = [&](int32_t k, FbxTimeValue time) {
        const double index = from->FractionalKeyIndex(time, &hint);
        // The whole part picks the key that begins the segment: an index of 2.4 uses the attribute
        // of key 2. Without such a key the sample stays cubic with auto tangents.
        const int32_t at = static_cast<int32_t>(index);
        uint32_t interpolation = eKFInterpolationCubic;
        uint32_t mode = eKFTangentAuto;
        float right = 0.0f;
        float left = 0.0f;
        bool slopes = false;
        if (at >= 0 && at < from->mKeyCount) {
            const uint32_t flags = from->KeyAttributeOrDefault(at).flags;
            interpolation = flags & eKFInterpolationMask;
            if (IsCubic(flags)) {
                // User slopes belong to the source key's own time, so they are measured afresh at
                // the sample time. Other modes are carried over without slopes, except that TCB
                // becomes auto.
                if (IsUserTangent(flags)) {
                    mode = flags & eKFTangentModeMask;
                    right = from->RightDerivativeAtTime(time);
                    left = from->LeftDerivativeAtTime(time);
                    slopes = true;
                } else if (flags & eKFTangentTcb) {
                    mode = eKFTangentAuto;
                } else {
                    mode = flags & eKFTangentModeMask;
                }
                mode |= flags & 0x7000u;
            } else {
                mode = 0;
            }
        }
        const float value = from->ValueAtTime(time, &hint);
        destination.SetKeyFull(k, time, value, interpolation, mode, right, left, 0u, 1.0f / 3.0f, 1.0f / 3.0f,
                               0.0f, 0.0f);
        // A key's second data value is the left slope of the key after it, so this sample's own
        // left slope has to be set separately, once the key exists.
        if (slopes) {
            destination.SetKeyRightDerivative(k, right);
            destination.SetKeyLeftDerivative(k, left);
        }
    };
    for (int32_t k = 0; k < span.count; ++k) sample(k, FbxTimeValue(SampleTime(start, period, k)));
    if (span.endKey) sample(span.count, stop);
    destination.EndKeyEdit();
}

// Replaces the part of `base` that `insert` spans. With base keys at 0, 10, 20, 30 and 40 and
// three insert keys from 12 to 25, h is 2 and l is 2: base keys 0 and 1, the three inserted keys,
// then base keys 3 and 4, 7 in all.
void KFCurve::SpliceInto(const KFCurve& base, const KFCurve& insert, KFCurve& destination) {
    // A destination that is also a source works from copies of the sources.
    FbxOwned<KFCurve> baseCopy;
    FbxOwned<KFCurve> insertCopy;
    const KFCurve* b = &base;
    const KFCurve* in = &insert;
    if (&base == &destination || &insert == &destination) {
        baseCopy = Create();
        baseCopy->CopyFrom(base, true);
        b = baseCopy.get();
        insertCopy = Create();
        insertCopy->CopyFrom(insert, true);
        in = insertCopy.get();
    }
    if (b->mKeyCount == 0) {
        if (in->mKeyCount > 0) destination.CopyFrom(*in, true);
        return;
    }
    if (in->mKeyCount == 0) {
        destination.CopyFrom(*b, true);
        return;
    }
    const FbxTimeValue first(in->RecordSlot(0)->time);
    const FbxTimeValue last(in->RecordSlot(in->mKeyCount - 1)->time);
    // An insert that reaches both ends of the base leaves none of its keys, so the result is
    // simply the insert.
    if (first.Ticks() <= b->RecordSlot(0)->time && last.Ticks() >= b->RecordSlot(b->mKeyCount - 1)->time) {
        destination.CopyFrom(*in, true);
        return;
    }
    // h is the number of base keys kept in front and l the last base key dropped. A base key
    // exactly at either end of the insert has a whole index and gives way to the inserted key.
    const int32_t h = static_cast<int32_t>(std::ceil(b->FractionalKeyIndex(first)));
    const int32_t l = static_cast<int32_t>(std::floor(b->FractionalKeyIndex(last)));
    destination.BeginKeyEdit();
    destination.RemoveAllKeys();
    // h keys in front, all inserted keys, and the mKeyCount - 1 - l base keys behind; in the
    // example above 4 + 2 + 3 - 2 = 7.
    if (!destination.ReserveKeys((b->mKeyCount - 1) + h + in->mKeyCount - l, false)) {
        destination.EndKeyEdit();
        return;
    }
    int32_t n = 0;
    for (int32_t i = 0; i < h; ++i) destination.SetKeyFromCurve(n++, *b, i);
    for (int32_t i = 0; i < in->mKeyCount; ++i) destination.SetKeyFromCurve(n++, *in, i);
    for (int32_t i = l + 1; i < b->mKeyCount; ++i) destination.SetKeyFromCurve(n++, *b, i);
    if (h >= 1) {
        const uint32_t flags = b->KeyAttributeOrDefault(h - 1).flags;
        if (IsCubic(flags) && IsUserTangent(flags)) {
            // Base key h - 1 now leads to the first inserted key instead of base key h, so its
            // next left slope is taken from the base at that time.
            destination.SetKeyDataValue(h - 1, eKFDataNextLeftSlope, b->RightDerivativeAtTime(first));
        }
    }
    // Needed only when base keys follow the insert; otherwise no segment leads back into the base.
    if (l >= 0 && l < b->mKeyCount - 1) {
        const uint32_t flags = b->KeyAttributeOrDefault(l).flags;
        if (IsCubic(flags) && IsUserTangent(flags)) {
            // The last inserted key now begins the segment back into the base. It is made cubic
            // with broken tangents to carry the base's slope at `last`, while its next left slope
            // is copied from base key l because the key at the far end is still l + 1.
            const int32_t end = h + in->mKeyCount - 1;
            destination.SetKeyInterpolationBits(end, eKFInterpolationCubic);
            destination.SetKeyTangentModeBits(end, eKFTangentUserBreak);
            destination.SetKeyDataValue(end, eKFDataRightSlope, b->LeftDerivativeAtTime(last));
            destination.SetKeyDataValue(end, eKFDataNextLeftSlope, b->KeyAttributeOrDefault(l).data1);
        }
    }
    destination.EndKeyEdit();
}

}  // namespace vuvuvu
