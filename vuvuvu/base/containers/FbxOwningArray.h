#pragma once
// Growable array of objects it owns, one pointer each. Items come in and go out
// as owning pointers with the library's own deleters (FbxOwned's FbxDeleter, or
// FbxFreeDeleter for blocks), and whatever is still listed ends with the array,
// so a list of owned records needs no hand-written loop in its owner's destructor.

#include <cstdint>
#include <memory>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

template <typename T, typename Deleter = FbxDeleter>
class FbxOwningArray {
public:
    using Owned = std::unique_ptr<T, Deleter>;

    FbxOwningArray() = default;
    ~FbxOwningArray() { Clear(); }
    FbxOwningArray(const FbxOwningArray&) = delete;
    FbxOwningArray& operator=(const FbxOwningArray&) = delete;
    FbxOwningArray(FbxOwningArray&& other) noexcept = default;
    FbxOwningArray& operator=(FbxOwningArray&& other) noexcept {
        if (this != &other) {
            Clear();
            mItems = std::move(other.mItems);
        }
        return *this;
    }

    int32_t Count() const { return mItems.Count(); }
    int32_t Capacity() const { return mItems.Capacity(); }
    bool IsEmpty() const { return mItems.IsEmpty(); }
    // Unchecked: the caller keeps i within 0 ..< Count(). The array keeps the object.
    T* operator[](int32_t i) const { return mItems[i]; }
    T* const* begin() const { return mItems.begin(); }
    T* const* end() const { return mItems.end(); }

    // Takes the object and returns its index. When the array cannot grow, the
    // std::bad_alloc leaves the array as it was and the object is ended.
    int32_t Append(Owned item) {
        const int32_t index = mItems.Append(item.get());
        (void)item.release();  // listed now
        return index;
    }

    // As FbxDynArray::InsertAt: past the count appends; a negative index returns -1
    // and the object is ended.
    int32_t InsertAt(int32_t index, Owned item, bool growByOne = false) {
        const int32_t at = mItems.InsertAt(index, item.get(), growByOne);
        if (at >= 0) (void)item.release();
        return at;
    }

    // Grows a full array now, so that the next Append cannot throw: for owners
    // that must update another index together with this one.
    void ReserveOneMore() {
        if (mItems.Count() == mItems.Capacity()) {
            mItems.Reserve(detail::NextCapacity(mItems.Capacity(), false));
        }
    }
    // Drops spare capacity.
    void ShrinkToFit() {
        if (mItems.IsEmpty()) {
            mItems.Free();
        } else {
            mItems.Reserve(mItems.Count());
        }
    }

    // Takes object i out of the array and hands it to the caller; null for an
    // index outside the array.
    Owned TakeAt(int32_t index) {
        if (index < 0 || index >= mItems.Count()) return nullptr;
        Owned item(mItems[index]);
        mItems.RemoveAt(index);
        return item;
    }
    // Ends object i; false for an index outside the array.
    bool DestroyAt(int32_t index) { return TakeAt(index) != nullptr; }

    // Ends every object, in order, and frees the block. The objects leave the
    // array first, so none of them finds a half-ended list while it goes.
    void Clear() {
        FbxDynArray<T*> leaving(std::move(mItems));
        for (T* item : leaving) Deleter()(item);
    }

    // Hands every object to a caller's plain array (an API that fills one owned
    // by its caller) and leaves this array empty.
    FbxDynArray<T*> ReleaseAll() { return std::move(mItems); }

private:
    FbxDynArray<T*> mItems;
};

}  // namespace vuvuvu
