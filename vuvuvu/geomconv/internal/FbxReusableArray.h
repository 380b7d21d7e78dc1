#pragma once
// A growable array of plain items whose Clear keeps the block, so that a list
// refilled for every polygon of a mesh stops allocating once it has grown to the
// largest polygon. Memory comes from the library's handlers.
// Internal to the library: the triangulator's scratch and output lists, not in vuvuvu/vuvuvu.h.

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

template <typename T>
class FbxReusableArray {
    static_assert(std::is_trivially_copyable_v<T>, "items are moved as bytes");

public:
    FbxReusableArray() = default;
    ~FbxReusableArray() { FbxFreeIfSet(mItems); }
    FbxReusableArray(const FbxReusableArray&) = delete;
    FbxReusableArray& operator=(const FbxReusableArray&) = delete;

    int32_t Count() const { return mCount; }
    int32_t Capacity() const { return mCapacity; }
    bool IsEmpty() const { return mCount == 0; }
    T* Data() { return mItems; }
    const T* Data() const { return mItems; }
    T& operator[](int32_t i) {
        assert(i >= 0 && i < mCount);
        return mItems[i];
    }
    const T& operator[](int32_t i) const {
        assert(i >= 0 && i < mCount);
        return mItems[i];
    }
    T* begin() { return mItems; }
    T* end() { return mItems + mCount; }
    const T* begin() const { return mItems; }
    const T* end() const { return mItems + mCount; }
    T& Back() { return (*this)[mCount - 1]; }

    void Clear() { mCount = 0; }
    void Append(T item) {
        if (mCount == mCapacity) Grow(int64_t{mCount} + 1);
        mItems[mCount++] = item;
    }
    T PopBack() {
        assert(mCount > 0);
        return mItems[--mCount];
    }
    // Room for `capacity` items without changing the count.
    void Reserve(int32_t capacity) {
        if (capacity > mCapacity) Grow(capacity);
    }
    // Sets the count; items past the old count are zero.
    void Resize(int32_t count) {
        assert(count >= 0);
        Reserve(count);
        if (count > mCount) std::memset(static_cast<void*>(mItems + mCount), 0, sizeof(T) * (count - mCount));
        mCount = count;
    }

private:
    void Grow(int64_t needed) {
        int64_t capacity = mCapacity < 8 ? 8 : int64_t{mCapacity} * 2;
        if (capacity < needed) capacity = needed;
        if (capacity > INT32_MAX) capacity = INT32_MAX;
        if (capacity < needed) throw std::bad_alloc();
        mItems = static_cast<T*>(FbxReallocMemory(mItems, FbxCheckedSize(uint64_t(capacity), sizeof(T))));
        mCapacity = int32_t(capacity);
    }

    T* mItems = nullptr;
    int32_t mCount = 0;
    int32_t mCapacity = 0;
};

}  // namespace vuvuvu
