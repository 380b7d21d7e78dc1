/*
 * Stores a curve's keys in fixed blocks behind a pointer table, finds where a time falls among
 * them, and reports changes to listeners. Each key record points to a reference-counted attribute
 * that several keys, even of different curves, may share, so the write paths detach or replace a
 * shared one first. Room is reserved before slots are filled and the key count raised. Changes
 * gather in one change record; while an edit is open they are only merged, and the outermost
 * EndKeyEdit shares equal neighbouring attributes and then delivers them. The change stamp moves
 * with each notification, which keeps cached evaluations honest.
 */
#include "vuvuvu/animation/kfcurve/KFCurve.h"

#include <algorithm>

#include <bit>
#include <cassert>
#include <cstring>

#include "vuvuvu/animation/kfcurve/internal/KFCurveAttributeWrites.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyPools.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveTicks.h"
#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {
namespace {

constexpr KFCurveKeyRecord kDefaultRecord = {0, nullptr, 0.0f};

// What a key without an attribute reads as. The weights are stored in units of 1/9999, so 3333
// reads as one third; the trailing 1 is the reference count.
constexpr KFCurveKeyAttribute kDefaultAttribute = {
    eKFInterpolationCubic | eKFTangentAuto | eKFTangentTimeIndependent, 0.0f, 0.0f, 3333, 3333, 0, 0, 1};

// data0 and data1 compare as numbers; the weight and velocity words bit for bit,
// since read as floats two different pairs of shorts (0 and -32768 against 0 and
// 0) compare equal and sharing them would lose a weight or a velocity.
bool SameContents(const KFCurveKeyAttribute& a, uint32_t flags, float data0, float data1, uint32_t weightWord,
                  uint32_t velocityWord) {
    // A NaN in data0 or data1 makes an attribute unequal even to itself, so it is merely not
    // shared. 0.0 and -0.0 count as equal here.
    return a.flags == flags && a.data0 == data0 && a.data1 == data1 && a.WeightWord() == weightWord &&
           a.VelocityWord() == velocityWord;
}

// The reference count is left out on purpose: it says who holds an attribute, not what the
// attribute contains.
bool SameContents(const KFCurveKeyAttribute& a, const KFCurveKeyAttribute& b) {
    return SameContents(a, b.flags, b.data0, b.data1, b.WeightWord(), b.VelocityWord());
}

}  // namespace

bool KFCurve::SameAttributeContents(const KFCurveKeyAttribute& a, const KFCurveKeyAttributeContents& b) {
    return SameContents(a, b.flags, b.data0, b.data1, b.weightWord, b.velocityWord);
}

FbxOwned<KFCurve> KFCurve::Create() {
    return FbxMakeOwned<KFCurve>();
}

KFCurve::~KFCurve() {
    RemoveAllKeys();
    // If the curve dies inside an open edit, RemoveAllKeys only batches its notice, because its
    // own begin and end are nested. Forcing the bit on makes the next notification go out at once,
    // with whatever was batched merged into the same record.
    mOptions |= 0x1;
    NotifyKeyChange(eKFChangeDestroyed, -1);
}

const KFCurveKeyRecord& KFCurve::DefaultKeyRecord() {
    return kDefaultRecord;
}

const KFCurveKeyAttribute& KFCurve::DefaultAttributeContents() {
    return kDefaultAttribute;
}

KFCurveKeyRecord* KFCurve::KeyRecordForWrite(int32_t n) {
    KFCurveKeyRecord* record = RecordSlot(n);
    if (record) BumpChangeStamp();
    return record;
}

// Works on slots past the key count too, as long as their block exists. The attribute pointer is
// left alone, and no listener is told: only the change stamp moves.
bool KFCurve::FillKey(int32_t n, FbxTimeValue time, float value) {
    KFCurveKeyRecord* record = KeyRecordForWrite(n);
    if (!record) return false;
    record->time = time.Ticks();
    record->value = value;
    return true;
}

bool KFCurve::RaiseKeyCount(int32_t n) {
    // Testing slot n - 1 covers all slots before it, because GrowKeyStorage allocates blocks in
    // order without gaps. A count equal to the present one is accepted and still moves the stamp.
    if (n < mKeyCount || (n > 0 && !RecordSlot(n - 1))) return false;
    mKeyCount = n;
    BumpChangeStamp();
    return true;
}

float KFCurve::KeyDataValue(int32_t n, int32_t i) const {
    const KFCurveKeyAttribute& attribute = KeyAttributeOrDefault(n);
    switch (i) {
        case 0:
            return attribute.data0;
        case 1:
            return attribute.data1;
        case 2:
            // Stored shorts become fractions: 3333 gives about 0.3333 and 9999 gives 1.0.
            return static_cast<float>(attribute.weight0) / 9999.0f;
        case 3:
            return static_cast<float>(attribute.weight1) / 9999.0f;
        case 4:
            return static_cast<float>(attribute.velocity0) / 9999.0f;
        case 5:
            return static_cast<float>(attribute.velocity1) / 9999.0f;
        default:
            return 0.0f;
    }
}

float KFCurve::KeyDataWord(int32_t n, int32_t i) const {
    const KFCurveKeyAttribute& attribute = KeyAttributeOrDefault(n);
    switch (i) {
        case 0:
            return attribute.data0;
        case 1:
            return attribute.data1;
        case 2:
            // The two packed shorts are passed on as a bit pattern, not converted to a number. The
            // result can be a NaN or a denormal, so compare it by its bits.
            return std::bit_cast<float>(attribute.WeightWord());
        case 3:
            return std::bit_cast<float>(attribute.VelocityWord());
        default:
            return 0.0f;
    }
}

KFCurveKeyDescription KFCurve::GetKeyDescription(int32_t n) const {
    // The record is looked up by allocated block and the attribute by key count. For a slot past
    // the count in an allocated block, the description therefore carries that slot's time and
    // value with the default attribute.
    const KFCurveKeyRecord& record = KeyRecordAt(n);
    const KFCurveKeyAttribute& attribute = KeyAttributeOrDefault(n);
    KFCurveKeyDescription description;
    description.time = record.time;
    description.value = record.value;
    description.flags = attribute.flags;
    description.data0 = attribute.data0;
    description.data1 = attribute.data1;
    description.weight0 = attribute.weight0;
    description.weight1 = attribute.weight1;
    description.velocity0 = attribute.velocity0;
    description.velocity1 = attribute.velocity1;
    return description;
}

namespace {

// Keys this close to the cursor are stepped through; farther ones are searched,
// so a read at a random time costs about log(keys) while sampling in order stays
// one step per key passed.
constexpr int32_t kNearKeys = 4;

}  // namespace

// Needs key times in increasing order, so that once one key passes, all later ones do. With
// reached set, a key at exactly t passes; without it, only a later key does.
int32_t KFCurve::FirstKeyPassing(int64_t t, bool reached, int32_t from, int32_t to) const {
    const auto passes = [&](int32_t n) {
        const int64_t keyTime = KeyTimeWithin(n);
        return reached ? keyTime >= t : keyTime > t;
    };
    // An empty range returns from, which equals to, so callers can hand over a range with nothing
    // left in it and read the answer as "none passes".
    if (from >= to || passes(from)) return from;
    if (!passes(to - 1)) return to;
    // Key from fails and key to - 1 passes, so their times differ. The first
    // probe is where t would sit among evenly spaced keys, as baked curves
    // mostly are; the search gallops from there, then bisects.
    const double first = static_cast<double>(KeyTimeWithin(from));
    // Example: keys 0 to 99 one second apart, t at 30.5 s. The share is 30.5 / 99, about 0.308,
    // times a spread of 98 is 30.2, so the guess is key 31. It passes, key 30 fails, and the
    // search ends after two probes.
    const double share =
        (static_cast<double>(t) - first) / (static_cast<double>(KeyTimeWithin(to - 1)) - first);
    const double spread = static_cast<double>(to - 2 - from);
    // The clamp keeps rounding in the double arithmetic from pushing the guess outside from + 1 to
    // to - 1, the only indexes still undecided.
    const int32_t guess = from + 1 + static_cast<int32_t>(std::clamp(share, 0.0, 1.0) * spread);
    int32_t low = from + 1;  // key low - 1 fails
    int32_t high = to - 1;   // key high passes
    if (passes(guess)) {
        high = guess;
        // Steps back by 1, 2, 4 and so on until a key fails, so the cost grows with the guess's
        // error and not with the curve's length. If it runs out of room, low stays at from + 1,
        // which is still right because key from is known to fail.
        for (int32_t step = 1; high - step > from; step *= 2) {
            if (!passes(high - step)) {
                low = high - step + 1;
                break;
            }
            high -= step;
        }
    } else {
        low = guess + 1;
        // The same gallop forwards. Each failing probe proves that all keys up to it fail, so low
        // jumps just past it; without a passing probe, high stays at to - 1, known to pass.
        for (int32_t step = 1; low + step - 1 < to - 1; step *= 2) {
            if (passes(low + step - 1)) {
                high = low + step - 1;
                break;
            }
            low += step;
        }
    }
    // Key low - 1 fails and key high passes throughout, so the two meet on the first passing key.
    // The middle is always below high, so each round shrinks the range.
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (passes(middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

double KFCurve::FractionalKeyIndex(FbxTimeValue time, int32_t* hint) const {
    if (mKeyCount <= 0) return -1.0;
    // Without a caller's hint this const method writes the curve's own cursor, so even plain reads
    // change shared state.
    int32_t& cursor = hint ? *hint : mSearchHint;
    const int64_t t = time.Ticks();
    // The cursor may be negative, equal to the count after a read past the end, or left from a
    // time when the curve had more keys, so it is brought back to an existing key before use.
    const int32_t h = cursor < 0 ? 0 : (cursor > mKeyCount - 1 ? mKeyCount - 1 : cursor);
    const int64_t keyTime = KeyTimeWithin(h);
    const auto between = [&](int32_t d) {
        // Key d + 1 is later than the time, so the segment has a positive length.
        cursor = d;
        const int64_t before = KeyTimeWithin(d);
        // Example: keys 3 and 4 at 1 s and 3 s, time 1.5 s: 3 + 0.5 / 2 = 3.25.
        return d + TickSpanSeconds(before, t) / TickSpanSeconds(before, KeyTimeWithin(d + 1));
    };
    if (t < keyTime) {
        // The last key at or before the time.
        const int32_t nearEnd = h > kNearKeys ? h - kNearKeys : 0;
        // With h = 10 this looks at keys 9, 8, 7 and 6; only then are keys 0 to 5 searched.
        for (int32_t d = h - 1; d >= nearEnd; --d) {
            if (KeyTimeWithin(d) <= t) return between(d);
        }
        // The first key strictly later than t, less one, is the last key at or before t. When even
        // key 0 is later, or no keys are left to search, this gives -1 and the time lies before
        // the curve.
        const int32_t d = FirstKeyPassing(t, false, 0, nearEnd) - 1;
        if (d < 0) {
            cursor = 0;
            return -0.5;
        }
        return between(d);
    }
    // When several keys share this time, the one the cursor stands on is the answer, so the index
    // then depends on where the search started.
    if (t == keyTime) {
        cursor = h;
        return h;
    }
    // The first key at or after the time.
    const int32_t nearEnd = mKeyCount - h - 1 > kNearKeys ? h + 1 + kNearKeys : mKeyCount;
    int32_t n = h + 1;
    while (n < nearEnd && KeyTimeWithin(n) < t) ++n;
    if (n == nearEnd) n = FirstKeyPassing(t, true, nearEnd, mKeyCount);
    if (n == mKeyCount) {
        cursor = mKeyCount;
        return mKeyCount - 0.5;
    }
    // Key n - 1 is earlier than t and key n is not, so the division is by a positive length. A
    // time exactly on key n gives a quotient of 1 and the index n itself.
    const double index = between(n - 1);
    // Overrides the n - 1 that between stored, so the next, later time starts from the key ahead
    // instead of passing it again.
    cursor = n;
    return index;
}

void KFCurve::ReleaseAttribute(KFCurveKeyAttribute* attribute) {
    // The attribute goes back to the pool with its last holder, so the caller must drop or
    // overwrite its pointer to it.
    if (attribute && --attribute->referenceCount <= 0) KFCurveKeyAttributePool::Get().Release(attribute);
}

KFCurveKeyAttribute* KFCurve::KeyDetachAttribute(int32_t n) {
    if (n < 0 || n >= mKeyCount) return nullptr;
    KFCurveKeyRecord* record = RecordSlot(n);
    assert(record);
    KFCurveKeyAttribute* current = record->attribute;
    if (!current) {
        record->attribute = KFCurveKeyAttributePool::Get().Allocate();
        record->attribute->referenceCount = 1;
    } else if (current->referenceCount >= 2) {
        KFCurveKeyAttribute* copy = KFCurveKeyAttributePool::Get().Allocate();
        *copy = *current;
        // The copy took over the original's count as well; only this key holds it, so the count
        // starts again at 1.
        copy->referenceCount = 1;
        // At least 2 before, so other holders remain and no release is needed.
        --current->referenceCount;
        record->attribute = copy;
    }
    BumpChangeStamp();
    return record->attribute;
}

KFCurveKeyAttribute* KFCurve::KeyGetWritableAttribute(int32_t n) {
    if (n < 0 || n >= mKeyCount) return nullptr;
    KFCurveKeyAttribute* current = RecordSlot(n)->attribute;
    // A sole holder may be written in place. The stamp moves before the write, as the caller is
    // expected to change the attribute at once.
    if (current && current->referenceCount < 2) {
        BumpChangeStamp();
        return current;
    }
    return KeyDetachAttribute(n);
}

KFCurveKeyAttribute* KFCurveAttributeWrites::Writable(KFCurve& curve, int32_t n) {
    return curve.KeyGetWritableAttribute(n);
}

KFCurveKeyAttribute* KFCurveAttributeWrites::Detach(KFCurve& curve, int32_t n) {
    return curve.KeyDetachAttribute(n);
}

bool KFCurve::KeySetAttribute(int32_t n, const KFCurveKeyAttributeContents& contents) {
    KFCurveKeyRecord* record = RecordSlot(n);
    if (!record) return false;
    KFCurveKeyAttribute* current = record->attribute;
    // Equal contents end here: the attribute stays shared as it is, the stamp does not move and no
    // listener is called.
    if (current && SameContents(*current, contents.flags, contents.data0, contents.data1, contents.weightWord,
                                contents.velocityWord)) {
        return true;
    }
    KFCurveKeyAttribute* target = current;
    if (!current || current->referenceCount > 1) {
        // The count was above 1, so the other holders keep the old attribute alive and it must not
        // be released here.
        if (current) --current->referenceCount;
        target = KFCurveKeyAttributePool::Get().Allocate();
        record->attribute = target;
    }
    target->flags = contents.flags;
    target->data0 = contents.data0;
    target->data1 = contents.data1;
    target->SetWeightWord(contents.weightWord);
    target->SetVelocityWord(contents.velocityWord);
    // Right for both cases: the target is either new or was held by this key alone.
    target->referenceCount = 1;
    if (n >= mKeyCount) {
        const int32_t oldCount = mKeyCount;
        mKeyCount = n + 1;
        KFCurveKeyAttribute* defaultAttribute = KFCurveKeyAttributePool::Get().DefaultAttribute();
        // Example: with 3 keys and n = 6, keys 3, 4 and 5 get the default attribute and the count
        // becomes 7. Their times and values stay as the slots hold them, so the caller must have
        // filled those.
        for (int32_t i = oldCount; i < n; ++i) {
            KFCurveKeyRecord* between = RecordSlot(i);
            ReleaseAttribute(between->attribute);
            between->attribute = defaultAttribute;
            ++defaultAttribute->referenceCount;
        }
        // Two notices, for the first and the last new key, so that inside an edit the merged
        // record spans all the added keys.
        NotifyKeyChange(eKFChangeKeysAdded, oldCount);
        NotifyKeyChange(eKFChangeKeysAdded, n);
    } else {
        NotifyKeyChange(eKFChangeAttributeReplaced, n);
    }
    return true;
}

void KFCurve::ShareIdenticalAttributes(int32_t from, int32_t to) {
    KFCurveKeyAttribute* defaultAttribute = KFCurveKeyAttributePool::Get().DefaultAttribute();
    const int32_t first = from < 0 ? 0 : from;
    // Key i is compared with key i + 1, so the last useful i is the count less 2; a curve with
    // fewer than two keys returns below.
    const int32_t last = to < mKeyCount - 2 ? to : mKeyCount - 2;
    if (first > last) return;
    // Walked block by block: reading whole curves runs this over every key.
    KFCurveKeyRecord* current = RecordSlot(first);
    for (int32_t i = first; i <= last; ++i) {
        // Records are contiguous only within a block: after key 41 the next one is slot 0 of block
        // 1.
        KFCurveKeyRecord* next = (i + 1) % kKeysPerBlock ? current + 1 : mBlockTable[(i + 1) / kKeysPerBlock];
        KFCurveKeyAttribute* a = current->attribute;
        current = next;
        KFCurveKeyAttribute* b = next->attribute;
        if (!a || !b || a == b || b == defaultAttribute) continue;
        KFCurveKeyAttribute* shared = nullptr;
        // The earlier key's attribute is preferred, and the next round compares against the one
        // just shared, so a whole run of equal keys ends up on a single attribute.
        if (SameContents(*b, *a)) {
            shared = a;
        } else if (SameContents(*b, *defaultAttribute)) {
            shared = defaultAttribute;
        }
        if (!shared) continue;
        // Releasing b before counting the new holder is sound because shared is never b: both
        // cases were ruled out above. b may be back in the pool after this and must not be read.
        ReleaseAttribute(b);
        next->attribute = shared;
        ++shared->referenceCount;
    }
}

uint64_t KFCurve::BlockTableBytes(int64_t n) {
    if (n <= 0 || n > kMaxKeys) return 0;
    // Example: 1344 keys need one step of 256 bytes, 1345 keys need two, 512 bytes. The 64-bit
    // parameter keeps the rounding sum from overflowing near kMaxKeys.
    return static_cast<uint64_t>((n + kKeysPerTableStep - 1) / kKeysPerTableStep) * 256;
}

void* KFCurve::AllocKeyMemory(uint64_t bytes) {
    // The size alone decides the source. A pointer table for 4033 to 5376 keys is also 1024 bytes
    // and so comes from the block pool, which is why FreeKeyMemory must be given the very size
    // that was allocated.
    if (bytes == kKeyBlockBytes) return KFCurveKeyBlockPool::Get().Acquire();
    return FbxAllocZeroed(1, bytes);
}

void KFCurve::FreeKeyMemory(void* block, uint64_t bytes) {
    if (!block) return;
    if (bytes == kKeyBlockBytes) {
        KFCurveKeyBlockPool::Get().Return(block);
    } else {
        FbxFreeMemory(block);
    }
}

bool KFCurve::ReserveKeys(int32_t n, bool release) {
    return GrowKeyStorage(n, release);
}

uint64_t KFCurve::KeyStorageGrowthBytes(int32_t n) const {
    if (n <= 0 || n > kMaxKeys) return 0;
    // Counts the whole new table, not the difference, as growing allocates a fresh one. Example:
    // an empty curve asked for 100 keys needs a 256-byte table and three 1024-byte blocks, 3328
    // bytes.
    uint64_t bytes = mKeyCapacity < n ? BlockTableBytes(n) : 0;
    const int32_t blocks = (n - 1) / kKeysPerBlock + 1;
    if (blocks > mLastBlock + 1) bytes += uint64_t(blocks - (mLastBlock + 1)) * kKeyBlockBytes;
    return bytes;
}

bool KFCurve::GrowKeyStorage(int32_t n, bool release) {
    if (n > kMaxKeys) return false;
    if (n < 0) n = 0;
    if (mKeyCapacity < n) {
        const uint64_t tableBytes = BlockTableBytes(n);
        auto* table = static_cast<KFCurveKeyRecord**>(AllocKeyMemory(tableBytes));
        if (mBlockTable) {
            std::memcpy(table, mBlockTable, sizeof(KFCurveKeyRecord*) * (mKeyCapacity / kKeysPerBlock));
            // The old table's size is worked out from the old capacity, so this has to happen
            // before mKeyCapacity changes.
            FreeKeyMemory(mBlockTable, BlockTableBytes(mKeyCapacity));
        }
        mBlockTable = table;
        mKeyCapacity = static_cast<int32_t>(tableBytes / sizeof(KFCurveKeyRecord*)) * kKeysPerBlock;
    }
    if (n > 0) {
        for (int32_t block = mLastBlock + 1; block <= (n - 1) / kKeysPerBlock; ++block) {
            mBlockTable[block] = static_cast<KFCurveKeyRecord*>(AllocKeyMemory(kKeyBlockBytes));
            // Moved with each block rather than after the loop, so that it names the last block
            // present at every step.
            mLastBlock = block;
        }
    }
    if (release) {
        // Keys mostly come in runs sharing one attribute: one release per run.
        KFCurveKeyAttribute* run = nullptr;
        int32_t runLength = 0;
        const auto releaseRun = [&] {
            // A run of 1000 keys on one attribute lowers its count by 1000 in one go. The same
            // attribute in a later, separate run is still counted there, so it goes back only
            // after its last run.
            if (run && (run->referenceCount -= runLength) <= 0) KFCurveKeyAttributePool::Get().Release(run);
        };
        ForEachKeyRecord([&](int32_t, KFCurveKeyRecord& record) {
            if (record.attribute != run) {
                releaseRun();
                run = record.attribute;
                runLength = 0;
            }
            ++runLength;
            record.attribute = nullptr;
        });
        // The walk releases a run only when the next one starts, so the final run is still open
        // here.
        releaseRun();
        // Blocks and table stay allocated for refilling, unlike in RemoveAllKeys, and listeners
        // are not told.
        mKeyCount = 0;
    }
    mPendingTime = kNoTime;
    BumpChangeStamp();
    return true;
}

void KFCurve::RemoveAllKeys() {
    mPendingTime = kNoTime;
    const int32_t oldCount = mKeyCount;
    if (mBlockTable) {
        // The attributes are reached through the blocks, so they are let go before any block is
        // freed.
        for (int32_t i = 0; i < mKeyCount; ++i) ReleaseAttribute(RecordSlot(i)->attribute);
        for (int32_t block = mLastBlock; block >= 0; --block) {
            FreeKeyMemory(mBlockTable[block], kKeyBlockBytes);
            mBlockTable[block] = nullptr;
        }
        FreeKeyMemory(mBlockTable, BlockTableBytes(mKeyCapacity));
    }
    mBlockTable = nullptr;
    mKeyCount = 0;
    mKeyCapacity = 0;
    mLastBlock = -1;
    // The curve is already empty and consistent when listeners run. The edit joins both notices
    // into one record from 0 to the old count, delivered here unless an outer edit is open.
    BeginKeyEdit();
    NotifyKeyChange(eKFChangeKeysRemoved, 0);
    NotifyKeyChange(eKFChangeKeysRemoved, oldCount);
    EndKeyEdit();
}

void KFCurve::SetStaticValue(float value) {
    mStaticValue = value;
    NotifyKeyChange(eKFChangeStaticValue, -1);
}

void KFCurve::SetColor(const float* rgb) {
    // A colour does not affect evaluation, so setting it moves no stamp and calls no listener.
    if (!rgb) return;
    std::memcpy(mColor, rgb, sizeof(mColor));
}

void KFCurve::SetExtrapolationField(int32_t& mode, int32_t& count, int32_t newMode, int32_t newCount) {
    mode = newMode;
    count = newCount;
    NotifyKeyChange(eKFChangeAttributes, -1);
}

void KFCurve::SetPreExtrapolation(int32_t mode, int32_t count) {
    SetExtrapolationField(mPreMode, mPreCount, mode, count);
}

void KFCurve::SetPostExtrapolation(int32_t mode, int32_t count) {
    SetExtrapolationField(mPostMode, mPostCount, mode, count);
}

void KFCurve::CopyFrom(const KFCurve& source, bool withKeys) {
    BeginKeyEdit();
    // Onto itself only the fields outside the keys are "copied": removing the
    // keys first would lose them, and copying the blocks onto themselves would
    // count every attribute twice.
    if (&source != this) {
        RemoveAllKeys();
        // With keys to copy, the static value is set without a notice of its own, since the key
        // notices below announce the change; otherwise SetStaticValue reports it.
        if (source.mKeyCount > 0 && withKeys) {
            mStaticValue = source.mStaticValue;
        } else {
            SetStaticValue(source.mStaticValue);
        }
        if (withKeys) {
            ReserveKeys(source.mKeyCount, false);
            NotifyKeyChange(eKFChangeKeysRemoved, 0);
            NotifyKeyChange(eKFChangeKeysRemoved, mKeyCount - 1);
            mKeyCount = source.mKeyCount;
            if (mKeyCount > 0) {
                for (int32_t block = 0; block <= (mKeyCount - 1) / kKeysPerBlock; ++block) {
                    // Copies the attribute pointers too, so both curves now point to the same
                    // attributes; the loop below must count this curve as a holder, or the first
                    // release would free them under the other curve.
                    std::memcpy(mBlockTable[block], source.mBlockTable[block], kKeyBlockBytes);
                }
                for (int32_t i = 0; i < mKeyCount; ++i) {
                    if (KFCurveKeyAttribute* attribute = RecordSlot(i)->attribute)
                        ++attribute->referenceCount;
                }
                // Slots past the count came along with the last block; they hold no key of ours.
                for (int32_t i = mKeyCount; i % kKeysPerBlock != 0; ++i) RecordSlot(i)->attribute = nullptr;
            }
            NotifyKeyChange(eKFChangeKeysAdded, 0);
            NotifyKeyChange(eKFChangeKeysAdded, mKeyCount - 1);
        }
        std::memcpy(mColor, source.mColor, sizeof(mColor));
        mTag = source.mTag;
        mPendingTime = source.mPendingTime;
        mPendingValue = source.mPendingValue;
        mPreMode = source.mPreMode;
        mPreCount = source.mPreCount;
        mPostMode = source.mPostMode;
        mPostCount = source.mPostCount;
    }
    NotifyKeyChange(eKFChangeAttributes, -1);
    EndKeyEdit();
}

FbxOwned<KFCurve> KFCurve::CloneForRange(FbxTimeValue start, FbxTimeValue stop) const {
    FbxOwned<KFCurve> clone = Create();
    // Both bounds must be exactly these open-ended values. A finite range gives a clone without
    // keys even when it covers every key.
    if (start.Ticks() == INT64_MIN + 1 && stop.Ticks() == INT64_MAX) {
        clone->CopyFrom(*this, true);
    } else {
        clone->mStaticValue = mStaticValue;
        clone->mTag = mTag;
        clone->mPendingTime = mPendingTime;
        clone->mPendingValue = mPendingValue;
        clone->mChangeStamp = mChangeStamp;
    }
    return clone;
}

void KFCurve::DeliverChangeRecord() {
    for (int32_t i = 0; i < mListeners.Count(); ++i) {
        // A copy, so the callback and its data stay valid for this call even if the callback
        // changes the listener list.
        const ChangeListener listener = mListeners[i];
        listener.callback(this, &mChangeRecord, listener.userData);
    }
    ResetChangeRecord();
}

std::atomic<uint64_t> KFCurve::sEditCount{0};

void KFCurve::NotifyKeyChange(uint32_t flags, int32_t index) {
    mChangeRecord.flags |= flags;
    mChangeRecord.count += 1;
    // A first of -1 is taken as unset and replaced by the next index, while an index of -1,
    // meaning no particular key, pulls first back down. Notices for 3, 7 and then -1 leave first
    // at -1 and last at 7.
    if (mChangeRecord.first == -1 || index < mChangeRecord.first) mChangeRecord.first = index;
    if (index > mChangeRecord.last) mChangeRecord.last = index;
    // Moved before delivery, so a listener that evaluates the curve does not get results cached
    // before the change.
    BumpChangeStamp();
    if (mOptions & 0x1) DeliverChangeRecord();
}

void KFCurve::ResetChangeRecord() {
    mChangeRecord = KFCurveChangeRecord();
}

void KFCurve::SetNotifyImmediately(bool on) {
    if (((mOptions & 0x1) != 0) == on) return;
    // What was batched goes out as one merged record before immediate delivery is switched back
    // on.
    if (on && mChangeRecord.count > 0) DeliverChangeRecord();
    if (on) {
        mOptions |= 0x1;
    } else {
        mOptions &= ~0x1u;
    }
}

void KFCurve::BeginKeyEdit() {
    ++mEditDepth;
    SetNotifyImmediately(false);
}

void KFCurve::EndKeyEdit() {
    if (mEditDepth <= 0) return;
    // Only the outermost end goes on; inner ones leave the batch to it.
    if (--mEditDepth > 0) return;
    // Sharing is worth the walk only on longer curves: with the threshold of 16, from 17 keys on.
    // It runs before delivery, so listeners see the attributes in their final place.
    if (mChangeRecord.count > 0 && mKeyCount > mSharingThreshold && (mOptions & 0x2) &&
        (mChangeRecord.flags & 0x8800)) {
        // Starts one key early so that the first changed key is also compared with its unchanged
        // neighbour: changes to keys 20 to 25 compare the pairs from 19 and 20 up to 25 and 26.
        ShareIdenticalAttributes(mChangeRecord.first - 1, mChangeRecord.last);
    }
    // A pending value belongs to the curve as it was before the edit, so it is dropped.
    mPendingTime = kNoTime;
    SetNotifyImmediately(true);
}

void KFCurve::AddChangeCallback(KFCurveChangeCallback callback, void* userData) {
    mListeners.Append({callback, userData});
}

bool KFCurve::RemoveChangeCallback(KFCurveChangeCallback callback, void* userData) {
    for (int32_t i = 0; i < mListeners.Count(); ++i) {
        if (mListeners[i].callback == callback && mListeners[i].userData == userData) {
            mListeners.RemoveAt(i);
            return true;
        }
    }
    return false;
}

}  // namespace vuvuvu
