// Which keys a curve holds: putting a key at a time, appending, overwriting by
// index, copying a key from another curve, and removing keys. Records move block
// by block; a key's left side lives in the attribute of the key before it, so
// removal saves the next key's left side and writes it back on its new
// predecessor.

#include <cassert>
#include <cstring>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyPools.h"

namespace vuvuvu {
namespace {

// Edits a time-ordered key list that is spread over fixed-size blocks. An insertion reserves room,
// finds its index with LowerKeyBound, shifts the later records with OpenKeySlot and then raises
// mKeyCount itself; a removal closes the gap, clears the slots past the new count and lowers it.
// Attributes are shared by reference count: moving a record leaves the count alone, while a second
// record pointing at the same attribute needs an increment and a dropped record a release.
KFCurveKeyAttributeContents ContentsOf(const KFCurveKeyDescription& description) {
    return {description.flags, description.data0, description.data1, description.WeightWord(),
            description.VelocityWord()};
}

}  // namespace

// Binary search over the first mKeyCount records, whose times must ascend. Returns the first index
// whose time is at or after ticks, or with strict the first one after it, and mKeyCount when there
// is none. With keys at 10, 20 and 30 and ticks 20 the result is 1, or 2 when strict.
int32_t KFCurve::LowerKeyBound(int64_t ticks, bool strict) const {
    int32_t low = 0;
    int32_t high = mKeyCount;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        const int64_t keyTime = RecordSlot(middle)->time;
        if (strict ? keyTime <= ticks : keyTime < ticks) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// Shifts record n and the later ones up by one. The slot at mKeyCount must already exist, so
// callers reserve mKeyCount + 1 keys first, and they raise mKeyCount afterwards.
void KFCurve::OpenKeySlot(int32_t n) {
    assert(n >= 0 && n <= mKeyCount && RecordSlot(mKeyCount));
    const int32_t slotBlock = n / kKeysPerBlock;
    // Goes from the last block down, so that a block's final record is carried into the next block
    // before its own shift overwrites it. With four records per block and five keys, opening slot
    // 1 moves record 4 to 5, then 3 to 4, then 1 and 2 to 2 and 3.
    for (int32_t block = mKeyCount / kKeysPerBlock; block > slotBlock; --block) {
        KFCurveKeyRecord* records = mBlockTable[block];
        std::memmove(records + 1, records, sizeof(KFCurveKeyRecord) * (kKeysPerBlock - 1));
        records[0] = mBlockTable[block - 1][kKeysPerBlock - 1];
    }
    const int32_t slot = n % kKeysPerBlock;
    KFCurveKeyRecord* records = mBlockTable[slotBlock];
    if (slot < kKeysPerBlock - 1) {
        std::memmove(records + slot + 1, records + slot,
                     sizeof(KFCurveKeyRecord) * (kKeysPerBlock - 1 - slot));
    }
    // The old bytes are still here after the shift; clearing them keeps two slots from holding one
    // counted attribute pointer.
    records[slot] = {0, nullptr, 0.0f};
}

// Moves the records down without touching mKeyCount or any attribute count. The vacated slots at
// the end still hold old copies, which the caller must clear.
void KFCurve::CloseKeyGap(int32_t to, int32_t from) {
    assert(to <= from && from <= mKeyCount);
    while (from < mKeyCount) {
        const int32_t toRoom = kKeysPerBlock - to % kKeysPerBlock;
        const int32_t fromRoom = kKeysPerBlock - from % kKeysPerBlock;
        // A run ends where either side reaches the end of its block. With four records per block,
        // six keys, to 1 and from 3, one record moves first (3 to 1), then two (4 and 5 to 2 and
        // 3).
        int32_t run = toRoom < fromRoom ? toRoom : fromRoom;
        if (run > mKeyCount - from) run = mKeyCount - from;
        std::memmove(RecordSlot(to), RecordSlot(from), sizeof(KFCurveKeyRecord) * run);
        to += run;
        from += run;
    }
}

// Overwrites the key at exactly this time or inserts a new one, and returns its index. On failure
// it returns -1 and leaves the hint alone. The time comes from the argument; description.time is
// not read.
int32_t KFCurve::PutKeyAtTime(FbxTimeValue time, const KFCurveKeyDescription& description, int32_t* hint) {
    mPendingTime = kNoTime;
    if (mKeyCount >= kMaxKeys || !ReserveKeys(mKeyCount + 1, false)) return -1;
    const int64_t ticks = time.Ticks();
    // The index comes from the exact times: a fractional index rounds to a whole
    // number next to a key at huge tick spans and would overwrite that key.
    const int32_t index = LowerKeyBound(ticks, false);
    if (index < mKeyCount && RecordSlot(index)->time == ticks) {
        KeyRecordForWrite(index)->value = description.value;
        KeySetAttribute(index, ContentsOf(description));
        if (hint) *hint = index;
        return index;
    }
    OpenKeySlot(index);
    ++mKeyCount;
    KFCurveKeyRecord* record = RecordSlot(index);
    record->time = ticks;
    record->value = description.value;
    BeginKeyEdit();
    KeySetAttribute(index, ContentsOf(description));
    if (hint) *hint = index;
    NotifyKeyChange(eKFChangeKeysAdded, index);
    EndKeyEdit();
    return index;
}

// Evaluates the curve before anything is inserted, so the new key takes the value the curve
// already had at that time.
int32_t KFCurve::AddKeyKeepingValue(FbxTimeValue time, int32_t* hint) {
    mPendingTime = kNoTime;
    KFCurveKeyDescription description;
    description.value = ValueAtTime(time, hint);
    description.flags = eKFInterpolationCubic | eKFTangentAuto | eKFTangentTimeIndependent;
    description.weight0 = 3333;
    description.weight1 = 3333;
    return PutKeyAtTime(time, description, hint);
}

// Shares the source key's attribute by raising its count instead of copying its contents. An index
// outside the source or a source key without an attribute gives -1.
int32_t KFCurve::PutKeyFromCurve(FbxTimeValue time, const KFCurve& source, int32_t sourceIndex,
                                 int32_t* hint) {
    mPendingTime = kNoTime;
    if (sourceIndex < 0 || sourceIndex >= source.mKeyCount) return -1;
    // Read before any record moves: the source may be this curve.
    KFCurveKeyAttribute* attribute = source.RecordSlot(sourceIndex)->attribute;
    const float value = source.RecordSlot(sourceIndex)->value;
    if (!attribute || mKeyCount >= kMaxKeys || !ReserveKeys(mKeyCount + 1, false)) return -1;
    const int64_t ticks = time.Ticks();
    const int32_t index = LowerKeyBound(ticks, false);
    if (hint) *hint = index;
    if (index < mKeyCount && RecordSlot(index)->time == ticks) {
        KFCurveKeyRecord* record = KeyRecordForWrite(index);
        record->value = value;
        // Takes the new reference first and then gives up the old one; when the key already holds
        // this attribute, neither count changes.
        if (record->attribute != attribute) {
            ++attribute->referenceCount;
            ReleaseAttribute(record->attribute);
            record->attribute = attribute;
        }
        return index;
    }
    OpenKeySlot(index);
    ++mKeyCount;
    ++attribute->referenceCount;
    *RecordSlot(index) = {ticks, attribute, value};
    NotifyKeyChange(eKFChangeKeysAdded, index);
    return index;
}

// Builds a curve in time order without a search or a shift; a time before the last key's gives -1.
// The key takes a counted reference to the shared default attribute.
int32_t KFCurve::AppendKey(FbxTimeValue time, float value) {
    const int64_t ticks = time.Ticks();
    if (mKeyCount > 0 && ticks < RecordSlot(mKeyCount - 1)->time) return -1;
    if (mKeyCount >= kMaxKeys || !ReserveKeys(mKeyCount + 1, false)) return -1;
    KFCurveKeyAttribute* defaultAttribute = KFCurveKeyAttributePool::Get().DefaultAttribute();
    ++defaultAttribute->referenceCount;
    *RecordSlot(mKeyCount) = {ticks, defaultAttribute, value};
    ++mKeyCount;
    mPendingTime = kNoTime;
    BumpChangeStamp();
    return mKeyCount - 1;
}

// The time must lie strictly between those of the neighbours: between keys at 10 and 30, 20 passes
// while 10 and 30 are refused.
bool KFCurve::SetKeyAt(int32_t n, const KFCurveKeyDescription& description) {
    mPendingTime = kNoTime;
    if (n < 0 || n > mKeyCount) return false;
    if (n > 0 && RecordSlot(n - 1)->time >= description.time) return false;
    if (n < mKeyCount - 1 && RecordSlot(n + 1)->time <= description.time) return false;
    // Appending writes a record past the count: make room first.
    if (n == mKeyCount && !ReserveKeys(n + 1, false)) return false;
    KFCurveKeyRecord* record = KeyRecordForWrite(n);
    // The slot held no key until now, so the attribute step below must not find a leftover pointer
    // in it.
    if (n == mKeyCount) record->attribute = nullptr;
    record->time = description.time;
    record->value = description.value;
    return KeySetAttribute(n, ContentsOf(description));
}

bool KFCurve::SetKeyFromCurve(int32_t n, const KFCurve& source, int32_t sourceIndex) {
    mPendingTime = kNoTime;
    if (sourceIndex < 0 || sourceIndex >= source.mKeyCount || n < 0 || n > mKeyCount) return false;
    // A copy, not a reference: the source may be this curve, whose record is about to be
    // overwritten.
    const KFCurveKeyRecord from = *source.RecordSlot(sourceIndex);
    if (n > 0 && RecordSlot(n - 1)->time >= from.time) return false;
    if (n < mKeyCount - 1 && RecordSlot(n + 1)->time <= from.time) return false;
    if (n == mKeyCount && !ReserveKeys(n + 1, false)) return false;
    KFCurveKeyRecord* record = KeyRecordForWrite(n);
    const bool appending = n == mKeyCount;
    if (appending) record->attribute = nullptr;
    // Raised before the release below, so that an attribute both records share cannot drop to zero
    // in between.
    if (from.attribute) ++from.attribute->referenceCount;
    ReleaseAttribute(record->attribute);
    *record = from;
    if (appending) {
        mKeyCount = n + 1;
        NotifyKeyChange(eKFChangeKeysAdded, n);
        NotifyKeyChange(eKFChangeKeysAdded, n);
    } else {
        NotifyKeyChange(eKFChangeAttributeReplaced, n);
    }
    return true;
}

bool KFCurve::RemoveKey(int32_t n) {
    if (n < 0 || n >= mKeyCount) return false;
    mPendingTime = kNoTime;
    BeginKeyEdit();
    // The last key is about to go: its value is handed to the static value while the record still
    // exists.
    if (mKeyCount == 1) SetStaticValue(RecordSlot(0)->value);
    KFCurveKeyAttribute* removed = RecordSlot(n)->attribute;
    const bool hasNext = n < mKeyCount - 1;
    KeyTangentRecord nextLeft;
    if (hasNext) nextLeft = KeyLeftTangentInfo(n + 1);
    // After the move the last slot holds a second copy of its record. It is cleared next,
    // addressed by the count before that is lowered.
    CloseKeyGap(n, n + 1);
    *RecordSlot(mKeyCount - 1) = {0, nullptr, 0.0f};
    --mKeyCount;
    BumpChangeStamp();
    ReleaseAttribute(removed);
    // The key that followed the removed one now has index n.
    if (hasNext) SetKeyLeftTangentInfo(n, nextLeft, false);
    NotifyKeyChange(eKFChangeKeysRemoved, n);
    EndKeyEdit();
    return true;
}

// Clamps the range to the existing keys, so -5 to 2 becomes 0 to 2. A range left empty by that
// removes nothing and still returns true; false means that the curve had no keys.
bool KFCurve::RemoveKeyRange(int32_t first, int32_t last) {
    if (mKeyCount <= 0) return false;
    mPendingTime = kNoTime;
    if (first < 0) first = 0;
    if (last > mKeyCount - 1) last = mKeyCount - 1;
    if (first > last) return true;
    const float firstValue = RecordSlot(0)->value;
    BeginKeyEdit();
    if (first == last) {
        RemoveKey(first);
    } else if (first == 0 && last == mKeyCount - 1) {
        RemoveAllKeys();
    } else {
        const bool hasNext = last + 1 < mKeyCount;
        KeyTangentRecord nextLeft;
        if (hasNext) nextLeft = KeyLeftTangentInfo(last + 1);
        for (int32_t i = first; i <= last; ++i) ReleaseAttribute(RecordSlot(i)->attribute);
        const int32_t oldCount = mKeyCount;
        CloseKeyGap(first, last + 1);
        mKeyCount = oldCount - (last - first + 1);
        // The blocks the removed run filled wholly go back to the pool.
        const int32_t keptBlock = (mKeyCount - 1) / kKeysPerBlock;
        // With four records per block, twelve keys and mLastBlock 2, removing 2 to 9 gives 2 - 0 -
        // 1 = 1: one block is freed and the other emptied one stays as room. keptBlock stops the
        // loop at the block of the last remaining key.
        int32_t emptied = (last + 1) / kKeysPerBlock - first / kKeysPerBlock - 1;
        for (; emptied > 0 && mLastBlock > keptBlock; --emptied) {
            FreeKeyMemory(mBlockTable[mLastBlock], kKeyBlockBytes);
            mBlockTable[mLastBlock] = nullptr;
            --mLastBlock;
        }
        // No slot past the count may keep a pointer to a released attribute.
        for (int32_t i = mKeyCount; i < (mLastBlock + 1) * kKeysPerBlock; ++i)
            *RecordSlot(i) = {0, nullptr, 0.0f};
        BumpChangeStamp();
        if (hasNext) SetKeyLeftTangentInfo(first, nextLeft, false);
        NotifyKeyChange(eKFChangeKeysRemoved, first);
        NotifyKeyChange(eKFChangeKeysRemoved, last);
    }
    if (mKeyCount == 0) SetStaticValue(firstValue);
    EndKeyEdit();
    return true;
}

// Both ends are exclusive. With keys at 10, 20 and 30, a range from 10 to 30 gives first 1 and
// last 1, so only the key at 20 goes.
bool KFCurve::RemoveKeysInTimeRange(FbxTimeValue start, FbxTimeValue stop) {
    if (mKeyCount <= 0) return false;
    const int32_t first = LowerKeyBound(start.Ticks(), true);
    const int32_t last = LowerKeyBound(stop.Ticks(), false) - 1;
    if (first <= last) return RemoveKeyRange(first, last);
    mPendingTime = kNoTime;
    return true;
}

// The array needs one byte for each key, nonzero for those to remove.
void KFCurve::RemoveFlaggedKeys(const uint8_t* flagged) {
    if (mKeyCount <= 0) return;
    mPendingTime = kNoTime;
    BeginKeyEdit();
    // The left side of the key after each removed run, read before anything
    // moves: it is stored in the last removed key's attribute.
    struct RunEnd {
        int32_t landing;  // the next key's index after compaction
        KeyTangentRecord left;
    };
    FbxDynArray<RunEnd> runEnds;
    const float firstValue = RecordSlot(0)->value;
    int32_t kept = 0;
    for (int32_t i = 0; i < mKeyCount; ++i) {
        if (!flagged[i]) {
            ++kept;
            continue;
        }
        // The keys kept so far give the index at which the next key will land. With flags 0 1 1 0
        // 1 0, key 3 lands at 1 and key 5 at 2. A run that reaches the last key has no follower
        // and needs no entry.
        if (i + 1 < mKeyCount && !flagged[i + 1]) runEnds.Append({kept, KeyLeftTangentInfo(i + 1)});
    }
    if (kept == mKeyCount) {
        EndKeyEdit();
        return;
    }
    int32_t to = 0;
    for (int32_t i = 0; i < mKeyCount; ++i) {
        KFCurveKeyRecord* record = RecordSlot(i);
        if (flagged[i]) {
            ReleaseAttribute(record->attribute);
            continue;
        }
        // The target trails i, so it is a slot whose record was already moved or released.
        if (to != i) *RecordSlot(to) = *record;
        ++to;
    }
    for (int32_t i = kept; i < mKeyCount; ++i) *RecordSlot(i) = {0, nullptr, 0.0f};
    const int32_t oldCount = mKeyCount;
    mKeyCount = kept;
    BumpChangeStamp();
    // Done after the count is lowered, because the landing indices refer to the compacted list.
    for (const RunEnd& end : runEnds) SetKeyLeftTangentInfo(end.landing, end.left, false);
    NotifyKeyChange(eKFChangeKeysRemoved, 0);
    NotifyKeyChange(eKFChangeKeysRemoved, oldCount - 1);
    if (mKeyCount == 0) SetStaticValue(firstValue);
    EndKeyEdit();
}

}  // namespace vuvuvu
