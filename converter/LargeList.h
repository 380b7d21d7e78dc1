#pragma once
// The lists that grow with the meshes (vertex records, indices, per-point values).
// They take the scene library's allocator, which asks the system for large pages on
// big blocks: they are filled right after they are made, and with small pages every
// 4 KB of them took a fault of its own.
//
// A list counts on the memory line what its items fill, not the room it holds: room
// given for the most a list may take (the records a mesh may make, at most one per
// corner) costs address space until the items reach it, the line charged a step ahead
// of them (vuvuvu::FbxUseMemory), so a list that ends at half its room never held the
// rest. Items are plain records, moved by their bytes.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace tarvik {

template <typename T>
class LargeList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "items move by their bytes");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    LargeList() = default;
    explicit LargeList(size_t count) : LargeList(count, T()) {}
    LargeList(size_t count, const T& value) { assign(count, value); }
    LargeList(std::initializer_list<T> items) {
        MakeRoom(items.size());
        std::uninitialized_copy(items.begin(), items.end(), mItems);
        mSize = items.size();
    }
    LargeList(const LargeList& other) {
        MakeRoom(other.mSize);
        if (other.mSize) std::memcpy(mItems, other.mItems, other.mSize * sizeof(T));
        mSize = other.mSize;
    }
    LargeList(LargeList&& other) noexcept { swap(other); }
    LargeList& operator=(const LargeList& other) {
        if (this != &other) LargeList(other).swap(*this);
        return *this;
    }
    LargeList& operator=(LargeList&& other) noexcept {
        LargeList(std::move(other)).swap(*this);
        return *this;
    }
    ~LargeList() { vuvuvu::FbxFreeIfSet(mItems); }

    size_t size() const { return mSize; }
    size_t capacity() const { return mCapacity; }
    bool empty() const { return mSize == 0; }
    T* data() { return mItems; }
    const T* data() const { return mItems; }
    T* begin() { return mItems; }
    T* end() { return mItems + mSize; }
    const T* begin() const { return mItems; }
    const T* end() const { return mItems + mSize; }
    T& operator[](size_t index) { return mItems[index]; }
    const T& operator[](size_t index) const { return mItems[index]; }
    T& back() { return mItems[mSize - 1]; }
    const T& back() const { return mItems[mSize - 1]; }

    // Room for `count` items; the line counts none of it the items do not reach.
    void reserve(size_t count) {
        if (count > mCapacity) MoveTo(count, mSize);
    }
    void push_back(const T& item) {
        if (mSize == mCounted) {
            // The item may be one of the list's own, which a move would leave behind.
            const T copy = item;
            MakeRoom(mSize + 1);
            mItems[mSize++] = copy;
            return;
        }
        mItems[mSize++] = item;
    }
    void resize(size_t count) {
        if (count > mSize) {
            MakeRoom(count);
            std::uninitialized_fill(mItems + mSize, mItems + count, T());
        }
        mSize = count;
    }
    void assign(size_t count, const T& value) {
        const T copy = value;
        mSize = 0;
        MakeRoom(count);
        std::uninitialized_fill_n(mItems, count, copy);
        mSize = count;
    }
    void swap(LargeList& other) noexcept {
        std::swap(mItems, other.mItems);
        std::swap(mSize, other.mSize);
        std::swap(mCapacity, other.mCapacity);
        std::swap(mCounted, other.mCounted);
    }

    friend bool operator==(const LargeList& a, const LargeList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    // The line is charged this far ahead of the items: a call per 64 KiB they fill,
    // a few hundred instructions against the writing of them.
    static constexpr size_t kCountedStepItems = std::max<size_t>(1, (size_t{64} << 10) / sizeof(T));

    // Room for `count` items, and the line charged for them: a full list doubles.
    void MakeRoom(size_t count) {
        if (count <= mCounted) return;
        const size_t capacity = count > mCapacity ? std::max(count, 2 * mCapacity) : mCapacity;
        const size_t steps = (count + kCountedStepItems - 1) / kCountedStepItems;
        const size_t counted = std::min(capacity, steps * kCountedStepItems);
        if (capacity != mCapacity) return MoveTo(capacity, counted);
        vuvuvu::FbxUseMemory(mItems, counted * sizeof(T));
        mCounted = counted;
    }

    // A block for `capacity` items, the line charged for the first `counted` (at
    // least the items moved into it).
    void MoveTo(size_t capacity, size_t counted) {
        const size_t bytes = size_t(vuvuvu::FbxCheckedSize(capacity, sizeof(T)));
        T* items = static_cast<T*>(vuvuvu::FbxAllocMemoryInUse(bytes, counted * sizeof(T)));
        if (mSize) std::memcpy(items, mItems, mSize * sizeof(T));
        vuvuvu::FbxFreeIfSet(mItems);
        mItems = items;
        mCapacity = capacity;
        mCounted = counted;
    }

    T* mItems = nullptr;
    size_t mSize = 0;
    size_t mCapacity = 0;
    // The items the line is charged for (all the capacity where it counts blocks whole).
    size_t mCounted = 0;
};

}  // namespace tarvik
