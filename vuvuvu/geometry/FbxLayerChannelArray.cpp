/*
 * Stores the typed items of a layer element and guards them with a lock that admits several
 * readers or a writer. Item and sizing calls take the lock, do their work, release it and leave
 * the outcome in mStatus. GetBuffer instead keeps its lock and records the access in mAccessFlags
 * until ReleaseBuffer ends it. A caller asking for another value type gets a converted copy,
 * listed in mConvertedBuffers and, after write access, converted back into the storage on release.
 */
#include "vuvuvu/geometry/FbxLayerChannelArray.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/internal/FbxUndoOnThrow.h"
#include "vuvuvu/objects/FbxValueConvert.h"

namespace vuvuvu {

namespace {

uint32_t ItemSizeOf(FbxValueType valueType) {
    // A reference is stored as a bare pointer, so its size follows the platform's pointer size.
    return valueType == FbxValueType::Reference ? static_cast<uint32_t>(sizeof(void*))
                                                : TypedValueSize(valueType);
}

// Converted buffers are raw blocks: only types whose values are plain bytes may
// live in them (text, blobs and dates own memory of their own).
bool HasPlainItems(FbxValueType valueType) {
    const int32_t code = static_cast<int32_t>(valueType);
    return (code >= 1 && code <= 17) || code == -17 || valueType == FbxValueType::Reference;
}

int32_t BlocksFor(int64_t count) {
    // Capacity is counted in blocks of four items, rounded up and never below one: 0 or 4 items
    // need 1 block, 5 items need 2.
    const int64_t blocks = (count + 3) / 4;
    return blocks < 1 ? 1 : static_cast<int32_t>(blocks);
}

}  // namespace

FbxLayerChannelArray::FbxLayerChannelArray(FbxValueType valueType)
    : mValueType(valueType),
      mStorage(FbxMakeOwned<FbxLayerChannelStorage>(ItemSizeOf(valueType))),
      mBufferItemSize(ItemSizeOf(valueType)) {}

FbxLayerChannelArray::~FbxLayerChannelArray() {
    // Converted buffers that were never given back still belong to the list, so they are freed
    // with the array.
    for (ConvertedBuffer& converted : mConvertedBuffers) FbxFreeMemory(converted.buffer);
}

void FbxLayerChannelArray::ReplaceStorage(FbxOwned<FbxLayerChannelStorage> storage) {
    mStorage = std::move(storage);
    // The hook flag is a cached copy of what the storage reports, so it has to be refreshed
    // whenever the storage is exchanged.
    mStorageHasHooks = mStorage && mStorage->HasHooks();
}

bool FbxLayerChannelArray::SwapItems(FbxLayerChannelArray& other) {
    if (&other == this) return true;
    // Locks, access flags and converted buffers stay with the array object while the storage
    // moves, so a swap during any of them would leave them describing the wrong items. Storages
    // with hooks are refused too, which is why the cached hook flags need no swapping.
    const auto idle = [](const FbxLayerChannelArray& array) {
        return array.mStorage && !array.mStorageHasHooks && !array.mWriteLock && array.mReadLocks == 0 &&
               array.mAccessFlags == eNoAccess && array.mConvertedBuffers.Count() == 0;
    };
    if (mValueType != other.mValueType || !idle(*this) || !idle(other) ||
        mStorage->ItemSize() != other.mStorage->ItemSize())
        return false;
    std::swap(mStorage, other.mStorage);
    return true;
}

bool FbxLayerChannelArray::GrowsInPlaceTo(int32_t count) const {
    return mStorage && count >= 0 && count <= FbxLayerChannelStorage::kMaxItems &&
           mStorage->GrowsInPlaceTo(BlocksFor(count));
}

// --- Locks ---

int32_t FbxLayerChannelArray::AcquireRead() {
    // Returns the number of read locks now held, with 0 meaning refused. This refusal leaves
    // mStatus alone, which is why callers set eReadLockRefused beforehand.
    if (mWriteLock) return 0;
    if (mAccessFlags & eWrite) {
        mStatus = eBufferConflict;
        return 0;
    }
    if (mStorage) RunAcquireHook();
    return ++mReadLocks;
}

int32_t FbxLayerChannelArray::ReleaseRead() {
    if (mWriteLock) return -1;
    if (mAccessFlags & eWrite) {
        mStatus = eBufferConflict;
        return -1;
    }
    // The result is the number of read locks left; -1 reports that nothing was released.
    if (mReadLocks == 0) return -1;
    return --mReadLocks;
}

bool FbxLayerChannelArray::AcquireWrite() {
    if (mReadLocks > 0) return false;
    if (mAccessFlags & eRead) {
        mStatus = eBufferConflict;
        return false;
    }
    if (mStorage) RunAcquireHook();
    // The write lock is a flag and not a count, so a single ReleaseWrite ends it however often it
    // was taken.
    mWriteLock = true;
    return true;
}

void FbxLayerChannelArray::ReleaseWrite() {
    // The lock cannot be dropped while a buffer access is recorded. Code that ends such an access
    // must therefore clear mAccessFlags before calling this.
    if (mAccessFlags != eNoAccess) {
        mStatus = eBufferConflict;
        return;
    }
    if (mStorageHasHooks) mStorage->OnReleaseWrite();
    mWriteLock = false;
}

// --- Items ---

int32_t FbxLayerChannelArray::GetCountLocked() {
    if (!mStorage) {
        mStatus = eBadIndex;
        return 0;
    }
    mStatus = eReadLockRefused;
    // A refused lock gives -1, while a missing storage gives 0, so callers must be ready for a
    // negative count.
    if (AcquireRead() == 0) return -1;
    mStatus = eSuccess;
    const int32_t count = mStorage->Count();
    ReleaseRead();
    return count;
}

bool FbxLayerChannelArray::GetAtLocked(int32_t index, void* destination, size_t destinationSize,
                                       FbxValueType) {
    mStatus = eBadIndex;
    if (!mStorage || !destination) return false;
    const uint32_t itemSize = mStorage->ItemSize();
    // Checked before anything is written: a 32-byte item asked into 16 bytes fails with
    // eTypeMismatch and leaves the destination untouched.
    if (destinationSize < itemSize) {
        mStatus = eTypeMismatch;
        return false;
    }
    mStatus = eReadLockRefused;
    if (AcquireRead() == 0) return false;
    if (index < 0 || index >= mStorage->Count()) {
        // A bad index hands out zeros as well as failing, so a caller that ignores the result does
        // not read stale memory. The size check above has already shown that a whole item fits.
        std::memset(destination, 0, itemSize);
        mStatus = eBadIndex;
    } else {
        std::memcpy(destination, mStorage->ItemAt(index), itemSize);
        mStatus = eSuccess;
    }
    ReleaseRead();
    return mStatus == eSuccess;
}

bool FbxLayerChannelArray::GetLast(void* destination, size_t destinationSize, FbxValueType valueType) {
    // On an empty array the index becomes -1, which GetAt treats as a bad index.
    return GetAt(GetCount() - 1, destination, destinationSize, valueType);
}

void FbxLayerChannelArray::SetAt(int32_t index, const void* source, FbxValueType valueType) {
    mStatus = eBadIndex;
    if (!mStorage || !source || index < 0 || index >= mStorage->Count()) return;
    if (!IsOwnType(valueType)) {
        mStatus = eTypeMismatch;
        return;
    }
    mStatus = eWriteLockRefused;
    if (!AcquireWrite()) return;
    std::memcpy(mStorage->ItemAt(index), source, mStorage->ItemSize());
    mStatus = eSuccess;
    ReleaseWrite();
}

void FbxLayerChannelArray::SetLast(const void* source, FbxValueType valueType) {
    SetAt(GetCount() - 1, source, valueType);
}

int32_t FbxLayerChannelArray::InsertAt(int32_t index, const void* source, FbxValueType valueType) {
    mStatus = eBadIndex;
    if (!mStorage || !source || index < 0 || index > mStorage->Count()) return -1;
    if (!IsOwnType(valueType)) {
        mStatus = eTypeMismatch;
        return -1;
    }
    const int32_t count = mStorage->Count();
    // A full array is refused while mStatus still holds eBadIndex from the start of the call.
    if (count >= FbxLayerChannelStorage::kMaxItems) return -1;
    mStatus = eWriteLockRefused;
    if (!AcquireWrite()) return -1;
    const int32_t capacity = mStorage->Capacity();
    // Capacity is in blocks of four: with 2 blocks the first 8 items fit, and inserting the ninth
    // doubles the capacity to 4 blocks.
    if (!mStorage->HasBlock() || static_cast<int64_t>(count) >= 4 * static_cast<int64_t>(capacity)) {
        // Only growing may be refused: the common append pays nothing for the guard.
        const FbxUndoOnThrow unlock([this] { DropWriteLock(); });
        // Doubling is done in 64 bits and then capped at the blocks needed for kMaxItems, so the
        // new capacity stays within int32 and within the limit.
        const int64_t doubled = capacity == 0 ? 1 : 2 * static_cast<int64_t>(capacity);
        mStorage->SetCapacity(static_cast<int32_t>(doubled < BlocksFor(FbxLayerChannelStorage::kMaxItems)
                                                       ? doubled
                                                       : BlocksFor(FbxLayerChannelStorage::kMaxItems)));
    }
    const uint32_t itemSize = mStorage->ItemSize();
    // The address is taken after the growth step because a change of capacity may move the block.
    uint8_t* at = mStorage->ItemAt(index);
    // Source and target overlap, so this must be memmove. Inserting at 2 among 5 items shifts
    // items 2 to 4 up by one, into the room ensured above; at the end of the array it moves
    // nothing.
    std::memmove(at + itemSize, at, static_cast<size_t>(count - index) * itemSize);
    std::memcpy(at, source, itemSize);
    mStorage->SetCount(count + 1);
    mStatus = eSuccess;
    ReleaseWrite();
    return index;
}

int32_t FbxLayerChannelArray::Add(const void* source, FbxValueType valueType) {
    // Without a storage the index 0 is just a filler, as InsertAt then fails with eBadIndex.
    return InsertAt(mStorage ? mStorage->Count() : 0, source, valueType);
}

int32_t FbxLayerChannelArray::IndexOfValue(const void* value, FbxValueType valueType) {
    return IndexOfValueFrom(-1, value, valueType);
}

int32_t FbxLayerChannelArray::IndexOfValueFrom(int32_t after, const void* value, FbxValueType) {
    mStatus = eBadIndex;
    // The search begins one past this index, so -1 covers the whole array, and passing back the
    // last hit finds the next duplicate.
    if (!mStorage || !value || after < -1 || after >= mStorage->Count()) return -1;
    mStatus = eReadLockRefused;
    if (AcquireRead() == 0) return -1;
    int32_t found = -1;
    const uint32_t itemSize = mStorage->ItemSize();
    for (int32_t i = after + 1; i < mStorage->Count(); ++i) {
        // Values are compared byte by byte, not numerically: 0.0 and -0.0 count as different. The
        // caller's value must be at least one item long.
        if (std::memcmp(mStorage->ItemAt(i), value, itemSize) == 0) {
            found = i;
            mStatus = eSuccess;
            break;
        }
    }
    ReleaseRead();
    return found;
}

void* FbxLayerChannelArray::ItemAddress(int32_t index, FbxValueType valueType) {
    if (!mStorage) {
        mStatus = eBadIndex;
        return nullptr;
    }
    if (!IsOwnType(valueType)) {
        mStatus = eTypeMismatch;
        return nullptr;
    }
    mStatus = eWriteLockRefused;
    // The lock is held just long enough to look up the address, and its refusal shows that readers
    // are active. The returned pointer outlives it, so it must not be kept across calls that
    // resize or clear the array.
    if (!AcquireWrite()) return nullptr;
    void* address = nullptr;
    mStatus = eBadIndex;
    if (index >= 0 && index < mStorage->Count()) {
        address = mStorage->ItemAt(index);
        mStatus = eSuccess;
    }
    ReleaseWrite();
    return address;
}

void FbxLayerChannelArray::ItemAddressLocked(int32_t index, void*& address, FbxValueType valueType) {
    address = nullptr;
    if (!mStorage) {
        mStatus = eBadIndex;
        return;
    }
    if (!IsOwnType(valueType)) {
        mStatus = eTypeMismatch;
        return;
    }
    // Unlike ItemAddress, this neither takes nor releases the lock: the caller must already hold
    // it and keeps it afterwards.
    if (!mWriteLock) {
        mStatus = eWriteLockRefused;
        return;
    }
    mStatus = eBadIndex;
    if (index >= 0 && index < mStorage->Count()) {
        address = mStorage->ItemAt(index);
        mStatus = eSuccess;
    }
}

// --- Sizing ---

void FbxLayerChannelArray::Clear() {
    mStatus = eBadIndex;
    if (!mStorage) return;
    mStatus = eWriteLockRefused;
    if (!AcquireWrite()) return;
    mStorage->Free();
    mStatus = eSuccess;
    ReleaseWrite();
}

bool FbxLayerChannelArray::ReallocItems(int32_t count, bool noZero) {
    mStatus = eBadIndex;
    if (!mStorage) return false;
    // A negative count is treated as 0, whereas one above kMaxItems fails and leaves the items as
    // they were.
    if (count < 0) count = 0;
    if (count > FbxLayerChannelStorage::kMaxItems) return false;
    mStatus = eWriteLockRefused;
    if (!AcquireWrite()) return false;
    // SetCapacity may throw when memory runs out; without this guard the array would stay
    // write-locked for good.
    const FbxUndoOnThrow unlock([this] { DropWriteLock(); });
    const int32_t oldCount = mStorage->Count();
    const bool fresh = !mStorage->HasBlock();
    // The capacity is set to fit the count, so this call can shrink the block as well as grow it:
    // 10 items give 3 blocks, which is room for 12.
    mStorage->SetCapacity(BlocksFor(count), !noZero);
    mStorage->SetCount(count);
    if (!noZero && !fresh) {
        // Growing zeroes the new items; shrinking zeroes what the block keeps past the count.
        if (count > oldCount) {
            mStorage->ZeroItems(oldCount, count);
        } else {
            // Going from 10 items to 5 leaves 2 blocks, so items 5 to 7 are cleared.
            mStorage->ZeroItems(count, mStorage->Capacity() * 4);
        }
    }
    mStatus = eSuccess;
    ReleaseWrite();
    return true;
}

bool FbxLayerChannelArray::GrowLocked(int32_t n, bool noZero) {
    // The caller must hold the write lock, have checked the storage and guard against a throw. An
    // excessive total is refused before anything changes.
    const int32_t count = mStorage->Count();
    const int64_t newCount = static_cast<int64_t>(count) + n;
    if (newCount > FbxLayerChannelStorage::kMaxItems) return false;
    const int32_t blocks = BlocksFor(newCount);
    const bool fresh = !mStorage->HasBlock();
    // Capacity is only ever raised here: 6 items plus 5 need 3 blocks, and a block that already
    // has 4 is kept.
    if (fresh || blocks > mStorage->Capacity()) mStorage->SetCapacity(blocks, !noZero);
    mStorage->SetCount(static_cast<int32_t>(newCount));
    // Slots past the old count can still hold values from an earlier SetItemCount that merely
    // lowered the count, so they are cleared before becoming visible.
    if (!noZero && !fresh) mStorage->ZeroItems(count, static_cast<int32_t>(newCount));
    return true;
}

bool FbxLayerChannelArray::SetItemCount(int32_t count, bool noZero) {
    mStatus = eBadIndex;
    if (!mStorage) return false;
    mStatus = eWriteLockRefused;
    if (!AcquireWrite()) return false;
    const FbxUndoOnThrow unlock([this] { DropWriteLock(); });
    const int32_t oldCount = mStorage->Count();
    bool done = true;
    if (count > oldCount) {
        done = GrowLocked(count - oldCount, noZero);
    } else if (mStorage->HasBlock()) {
        // Shrinking lowers the count alone; the block and the bytes past the new end stay. A
        // negative count becomes 0.
        mStorage->SetCount(count < 0 ? 0 : count);
    }
    mStatus = done ? eSuccess : eBadIndex;
    ReleaseWrite();
    return done;
}

bool FbxLayerChannelArray::AddItems(int32_t n, bool noZero) {
    mStatus = eBadIndex;
    if (!mStorage || n <= 0) return false;
    mStatus = eWriteLockRefused;
    if (!AcquireWrite()) return false;
    const FbxUndoOnThrow unlock([this] { DropWriteLock(); });
    const bool done = GrowLocked(n, noZero);
    mStatus = done ? eSuccess : eBadIndex;
    ReleaseWrite();
    return done;
}

// --- Buffers ---

void* FbxLayerChannelArray::GetBuffer(int32_t flags, FbxValueType valueType) {
    if (!mStorage) {
        mStatus = eBadIndex;
        return nullptr;
    }
    // Other flag bits are dropped. If neither access bit is set, no lock is taken, yet a buffer
    // can still be handed out.
    const int32_t access = flags & eReadWrite;
    if (access == eRead) {
        if (mWriteLock) {
            mStatus = eLocked;
            return nullptr;
        }
        if (AcquireRead() == 0) return nullptr;
    } else if (access == eReadWrite) {
        if (!AcquireWrite()) return nullptr;
    } else if (access == eWrite) {
        if (mReadLocks > 0) {
            mStatus = eLocked;
            return nullptr;
        }
        if (!AcquireWrite()) return nullptr;
        // Write-only access starts from zeros, so the old values are lost even if the caller fills
        // in just some items. Callers that need them must ask for eReadWrite.
        mStorage->ZeroItems(0, mStorage->Count());
    }
    mAccessFlags = access;
    void* result = nullptr;
    if (IsOwnType(valueType)) {
        // For the array's own type the caller works directly on the storage, and no copy back is
        // needed.
        result = mStorage->Items();
        mBufferItemSize = mStorage->ItemSize();
    } else {
        // A converted buffer refused memory: the access ends as if never begun.
        const FbxUndoOnThrow endAccess([this, access] {
            mAccessFlags = eNoAccess;
            if (access == eRead) {
                --mReadLocks;
            } else if (access != eNoAccess) {
                DropWriteLock();
            }
        });
        size_t itemSize = 0;
        result = MakeConvertedBuffer(valueType, itemSize);
        if (result) mBufferItemSize = itemSize;
    }
    if (!result) {
        // The flags go first, because ReleaseRead and ReleaseWrite refuse to act while a
        // conflicting access is still recorded.
        mAccessFlags = eNoAccess;
        if (access == eRead) {
            ReleaseRead();
        } else if (access != eNoAccess) {
            ReleaseWrite();
        }
    }
    return result;
}

void* FbxLayerChannelArray::MakeConvertedBuffer(FbxValueType valueType, size_t& itemSize) {
    itemSize = ItemSizeOf(valueType);
    if (!HasPlainItems(valueType) || !HasPlainItems(mValueType) || itemSize == 0) return nullptr;
    const int32_t count = mStorage->Count();
    const uint64_t bytes = FbxCheckedSize(static_cast<uint64_t>(count), itemSize);
    // At least one byte is requested, so an empty array still yields a non-null buffer that can be
    // listed and released.
    FbxOwnedBlock<uint8_t> buffer(static_cast<uint8_t*>(FbxAllocZeroed(1, bytes > 0 ? bytes : 1)));
    if (!buffer) throw std::bad_alloc();
    for (int32_t i = 0; i < count; ++i) {
        if (!ConvertTypedValue(buffer.get() + static_cast<size_t>(i) * itemSize, valueType,
                               mStorage->ItemAt(i), mValueType)) {
            // One value that cannot be converted abandons the whole buffer; the owning block frees
            // it on return.
            return nullptr;
        }
    }
    // The block is listed before ownership is given up, so it is still freed if the list fails to
    // grow.
    mConvertedBuffers.Append({buffer.get(), count, valueType, static_cast<uint32_t>(itemSize)});
    return buffer.release();
}

void FbxLayerChannelArray::ReleaseBuffer(void*& buffer, FbxValueType) {
    // The access is remembered because the flags are cleared below, while the copy back further
    // down still depends on it.
    const int32_t access = mAccessFlags;
    if (access & eWrite) {
        mAccessFlags = eNoAccess;
        ReleaseWrite();
    } else if (access & eRead) {
        ReleaseRead();
        // The read flag stays set until the last read lock is gone, since other read buffers may
        // still be out.
        if (mReadLocks == 0) mAccessFlags &= ~eRead;
    }
    if (!buffer) return;
    int32_t listed = -1;
    for (int32_t i = 0; i < mConvertedBuffers.Count(); ++i) {
        if (mConvertedBuffers[i].buffer == buffer) listed = i;
    }
    if (listed < 0 && (!mStorage || buffer != mStorage->Items())) {
        mStatus = eNotHandedOut;
        return;
    }
    if (listed >= 0) {
        const ConvertedBuffer converted = mConvertedBuffers[listed];
        // Once off the list, the block belongs to the local owner below, which frees it on leaving
        // this scope whether or not the copy back succeeds.
        mConvertedBuffers.RemoveAt(listed);
        FbxOwnedBlock<uint8_t> owned(static_cast<uint8_t*>(converted.buffer));
        // The lock of the access was released above, so the copy back takes the write lock anew.
        // Read-only buffers skip this and their changes are discarded.
        if ((access & eWrite) && mStorage && AcquireWrite()) {
            // The array may have changed size since the buffer was made: with 8 converted items
            // and 5 stored now, 5 are copied back.
            const int32_t count = converted.count < mStorage->Count() ? converted.count : mStorage->Count();
            // Clearing first means that items beyond the copied ones, or after a failed
            // conversion, end up as zeros and not as old values.
            mStorage->ZeroItems(0, mStorage->Count());
            for (int32_t i = 0; i < count; ++i) {
                if (!ConvertTypedValue(mStorage->ItemAt(i), mValueType,
                                       owned.get() + static_cast<size_t>(i) * converted.itemSize,
                                       converted.valueType)) {
                    mStatus = eConversionFailed;
                    break;
                }
            }
            ReleaseWrite();
        }
    }
    buffer = nullptr;
    mBufferItemSize = ItemSizeOf(mValueType);
}

// --- Copies out ---

template <typename T>
void FbxLayerChannelArray::CopyOut(FbxValueType wanted, FbxDynArray<T>& out) {
    // The output is emptied before any check, so after a type mismatch the caller sees an empty
    // array and not earlier content.
    out.Free();
    if (mValueType != wanted) {
        mStatus = eTypeMismatch;
        return;
    }
    const int32_t count = GetCount();
    // Covers an empty array as well as the -1 of a refused read lock.
    if (count <= 0) return;
    out.Resize(count);
    for (int32_t i = 0; i < count; ++i) {
        // Four doubles hold the largest type copied here, a Vector4 of 32 bytes; a Vector2 fills
        // the first two and leaves the others 0.
        double components[4] = {0.0, 0.0, 0.0, 0.0};
        GetAt(i, components, sizeof components);
        if constexpr (std::is_same_v<T, FbxRgba>) {
            out[i].SetFromArray(components);
        } else if constexpr (std::is_same_v<T, FbxVec2d>) {
            out[i].Set(components[0], components[1]);
        } else {
            out[i].Assign(components);
        }
    }
    mStatus = eSuccess;
}

void FbxLayerChannelArray::CopyToRgbaArray(FbxDynArray<FbxRgba>& out) {
    CopyOut(FbxValueType::Vector4, out);
}

void FbxLayerChannelArray::CopyToVec2dArray(FbxDynArray<FbxVec2d>& out) {
    CopyOut(FbxValueType::Vector2, out);
}

void FbxLayerChannelArray::CopyToVec4dArray(FbxDynArray<FbxVec4>& out) {
    CopyOut(FbxValueType::Vector4, out);
}

}  // namespace vuvuvu
