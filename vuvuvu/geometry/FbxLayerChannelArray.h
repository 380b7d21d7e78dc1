#pragma once
// The typed, lockable array behind a layer element: its direct values or its
// index items. Items of one value type lie contiguously; callers read and write
// them one at a time or take a buffer of all of them, in place or converted to
// another value type. The locks (many readers or one writer) only detect
// conflicting use on one thread and report it through the status: nothing waits.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geometry/FbxLayerChannelStorage.h"
#include "vuvuvu/objects/FbxRgba.h"
#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

// A value type argument of kOwnValueType stands for the array's own type.
inline constexpr FbxValueType kOwnValueType = static_cast<FbxValueType>(0);

class FbxLayerChannelArray {
public:
    enum Status : int32_t {
        eSuccess = 0,
        eTypeMismatch = 1,      // also: a destination too small for an item
        eConversionFailed = 2,  // a written converted buffer did not convert back
        eBadIndex = 3,          // no storage, a null argument or an index out of range
        eLocked = 4,
        eWriteLockRefused = 5,
        eReadLockRefused = 6,  // also left by a search that found nothing
        eNotHandedOut = 7,
        eBufferConflict = 8,
    };
    enum Access : int32_t {
        eNoAccess = 0,
        eRead = 1,
        eWrite = 2,
        eReadWrite = 3,
    };

    explicit FbxLayerChannelArray(FbxValueType valueType);
    FbxLayerChannelArray(const FbxLayerChannelArray&) = delete;
    FbxLayerChannelArray& operator=(const FbxLayerChannelArray&) = delete;
    virtual ~FbxLayerChannelArray();

    virtual void* GetBuffer(int32_t flags, FbxValueType valueType = kOwnValueType);
    // Ends the buffer access and, for a converted buffer, frees it (after
    // converting a written one back); the caller's pointer becomes null.
    virtual void ReleaseBuffer(void*& buffer, FbxValueType valueType = kOwnValueType);
    virtual size_t GetBufferItemSize() const { return mBufferItemSize; }
    // Null when an item does not convert or the type has no plain item form.
    virtual void* MakeConvertedBuffer(FbxValueType valueType, size_t& itemSize);

    FbxValueType GetValueType() const { return mValueType; }
    int32_t GetStatus() const { return mStatus; }
    int32_t GetReadLockCount() const { return mReadLocks; }
    bool IsWriteLocked() const { return mWriteLock; }
    int32_t GetAccessFlags() const { return mAccessFlags; }
    // Null after ReplaceStorage(null).
    FbxLayerChannelStorage* GetStorage() const { return mStorage.get(); }
    void ReplaceStorage(FbxOwned<FbxLayerChannelStorage> storage);
    // Exchanges the items with another array of the same value type, block and
    // all, so that one array takes over another's memory without a copy. False,
    // changing nothing, while either is locked or has a buffer out, or when
    // either has no storage or storage with hooks.
    bool SwapItems(FbxLayerChannelArray& other);
    // Whether ReallocItems(count) keeps the items where they are.
    bool GrowsInPlaceTo(int32_t count) const;
    uint32_t ItemSize() const { return mStorage ? mStorage->ItemSize() : 0; }

    // --- Locks ---
    // The new read count, 0 when refused.
    int32_t AcquireRead();
    // The new read count, -1 when refused or when no read lock is held.
    int32_t ReleaseRead();
    // Taking it again while held succeeds (there is no nesting count).
    bool AcquireWrite();
    void ReleaseWrite();

    // --- Items ---
    // -1 when the read lock is refused.
    int32_t GetCount() {
        // Taking and dropping a read lock that no hook watches changes nothing, so
        // the converter's item-by-item reads skip it.
        if (ReadsFreely()) {
            mStatus = eSuccess;
            return mStorage->Count();
        }
        return GetCountLocked();
    }
    // Copies the item into a destination of destinationSize bytes, which must hold
    // one item (the value type is not checked, only the size). Out of range: the
    // destination item is zero-filled and the answer is false.
    bool GetAt(int32_t index, void* destination, size_t destinationSize,
               FbxValueType valueType = kOwnValueType) {
        if (ReadsFreely() && destination && destinationSize >= mStorage->ItemSize() && index >= 0 &&
            index < mStorage->Count()) {
            CopyItem(destination, mStorage->ItemAt(index), mStorage->ItemSize());
            mStatus = eSuccess;
            return true;
        }
        return GetAtLocked(index, destination, destinationSize, valueType);
    }
    template <typename T>
    bool GetAt(int32_t index, T& destination) {
        return GetAt(index, &destination, sizeof(T));
    }
    bool GetLast(void* destination, size_t destinationSize, FbxValueType valueType = kOwnValueType);
    // The source points at one item of the array's value type.
    void SetAt(int32_t index, const void* source, FbxValueType valueType = kOwnValueType);
    void SetLast(const void* source, FbxValueType valueType = kOwnValueType);
    // The position, or -1.
    int32_t InsertAt(int32_t index, const void* source, FbxValueType valueType = kOwnValueType);
    int32_t Add(const void* source, FbxValueType valueType = kOwnValueType);
    // Byte comparison over one item; -1 when none.
    int32_t IndexOfValue(const void* value, FbxValueType valueType = kOwnValueType);
    int32_t IndexOfValueFrom(int32_t after, const void* value, FbxValueType valueType = kOwnValueType);
    // Valid until the array is resized; null for an index outside the items.
    void* ItemAddress(int32_t index, FbxValueType valueType = kOwnValueType);
    // For a caller that holds the write lock.
    void ItemAddressLocked(int32_t index, void*& address, FbxValueType valueType = kOwnValueType);

    // --- Sizing ---
    void Clear();
    // Sets the count exactly, with a capacity of just the blocks it needs.
    bool ReallocItems(int32_t count, bool noZero = false);
    // Grows by the difference; a smaller count only cuts the count.
    bool SetItemCount(int32_t count, bool noZero = false);
    bool AddItems(int32_t n, bool noZero = false);

    // --- Copies out, for readers that want plain arrays ---
    void CopyToRgbaArray(FbxDynArray<FbxRgba>& out);
    void CopyToVec2dArray(FbxDynArray<FbxVec2d>& out);
    void CopyToVec4dArray(FbxDynArray<FbxVec4>& out);

    // One item of itemSize bytes, for callers that move items between arrays.
    static void CopyItem(void* destination, const void* item, uint32_t itemSize) {
        // Fixed sizes let the compiler copy in registers.
        switch (itemSize) {
            case 32:
                std::memcpy(destination, item, 32);
                break;
            case 16:
                std::memcpy(destination, item, 16);
                break;
            case 8:
                std::memcpy(destination, item, 8);
                break;
            case 4:
                std::memcpy(destination, item, 4);
                break;
            default:
                std::memcpy(destination, item, itemSize);
                break;
        }
    }

private:
    struct ConvertedBuffer {
        void* buffer;
        int32_t count;
        FbxValueType valueType;
        uint32_t itemSize;
    };

    bool ReadsFreely() const {
        return mStorage && !mStorageHasHooks && !mWriteLock && (mAccessFlags & eWrite) == 0;
    }
    int32_t GetCountLocked();
    bool GetAtLocked(int32_t index, void* destination, size_t destinationSize, FbxValueType valueType);
    bool IsOwnType(FbxValueType valueType) const {
        return valueType == kOwnValueType || valueType == mValueType;
    }
    void RunAcquireHook() {
        if (mStorageHasHooks) mStorage->OnAcquire();
    }
    // Grows by n items under a write lock the caller holds.
    bool GrowLocked(int32_t n, bool noZero);
    // Lets go of the write lock of a step an exception left (an allocation refused):
    // the items are as they were, so the release hook has nothing to carry over.
    void DropWriteLock() noexcept { mWriteLock = false; }
    template <typename T>
    void CopyOut(FbxValueType wanted, FbxDynArray<T>& out);

    FbxValueType mValueType;
    int32_t mStatus = eSuccess;
    int32_t mReadLocks = 0;
    bool mWriteLock = false;
    FbxOwned<FbxLayerChannelStorage> mStorage;
    bool mStorageHasHooks = false;
    size_t mBufferItemSize;
    int32_t mAccessFlags = eNoAccess;
    FbxDynArray<ConvertedBuffer> mConvertedBuffers;
};

}  // namespace vuvuvu
