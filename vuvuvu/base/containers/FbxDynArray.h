#pragma once
// Growable array of plain items held through one pointer. The heap block starts
// with a 16-byte header (int32 count, int32 capacity) followed by the items, so an
// empty array costs one null pointer. Items are moved as bytes and never
// constructed or destroyed: whatever an item owns is released by the array's user.
// An array may start in room its user owns (see UseRoom).

#include <cassert>
#include <cstdint>
#include <type_traits>

namespace vuvuvu {

namespace detail {

struct Header {
    int32_t count;
    int32_t capacity;
    int32_t inRoom;   // 1 when the block is room of the array's user: never freed
    int32_t padding;  // keeps the items 16-byte aligned
};

// The untyped operations behind FbxDynArray<T>; the block pointer may change.
// Every growth throws std::bad_alloc (leaving the block as it was) when the
// capacity would not fit a 32-bit count.
int32_t NextCapacity(int32_t capacity, bool growByOne);
void* ReserveBlock(void* block, int32_t capacity, uint64_t itemSize);
int32_t AppendSlow(void*& block, const void* item, uint64_t itemSize);
int32_t InsertAt(void*& block, int32_t index, const void* item, uint64_t itemSize, bool growByOne);
bool Resize(void*& block, int32_t n, bool growOnly, uint64_t itemSize);
bool RemoveAt(void* block, int32_t index, uint64_t itemSize);
void Assign(void*& destination, const void* source, uint64_t itemSize);
void Free(void*& block);
void* UseRoom(void* room, uint64_t bytes, uint64_t itemSize);

inline Header* HeaderOf(void* block) {
    return static_cast<Header*>(block);
}
inline const Header* HeaderOf(const void* block) {
    return static_cast<const Header*>(block);
}

}  // namespace detail

template <typename T>
class FbxDynArray {
    static_assert(std::is_trivially_copyable_v<T>, "items are moved as bytes");
    static_assert(alignof(T) <= 16, "items are 16-byte aligned");

public:
    FbxDynArray() = default;
    // The null test inline: most arrays of an object that dies never held anything.
    ~FbxDynArray() {
        if (mBlock) detail::Free(mBlock);
    }
    FbxDynArray(const FbxDynArray&) = delete;
    FbxDynArray& operator=(const FbxDynArray&) = delete;
    FbxDynArray(FbxDynArray&& other) noexcept : mBlock(other.mBlock) { other.mBlock = nullptr; }
    FbxDynArray& operator=(FbxDynArray&& other) noexcept {
        if (this != &other) {
            detail::Free(mBlock);
            mBlock = other.mBlock;
            other.mBlock = nullptr;
        }
        return *this;
    }

    int32_t Count() const { return mBlock ? detail::HeaderOf(mBlock)->count : 0; }
    int32_t Capacity() const { return mBlock ? detail::HeaderOf(mBlock)->capacity : 0; }
    bool IsEmpty() const { return Count() == 0; }
    bool IsNull() const { return mBlock == nullptr; }

    T* Data() { return mBlock ? reinterpret_cast<T*>(detail::HeaderOf(mBlock) + 1) : nullptr; }
    const T* Data() const {
        return mBlock ? reinterpret_cast<const T*>(detail::HeaderOf(mBlock) + 1) : nullptr;
    }
    // Unchecked: the caller keeps i within 0 ..< Count().
    T& operator[](int32_t i) { return Data()[i]; }
    const T& operator[](int32_t i) const { return Data()[i]; }
    T* begin() { return Data(); }
    T* end() { return Data() + Count(); }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + Count(); }

    // Stores the item after the last and returns its index. The item is taken by
    // value, so one read from this very array stays right when the block moves.
    int32_t Append(T item) {
        if (mBlock) {
            detail::Header* header = detail::HeaderOf(mBlock);
            if (header->count < header->capacity) {
                Data()[header->count] = item;
                return header->count++;
            }
        }
        return detail::AppendSlow(mBlock, &item, sizeof(T));
    }

    // Append for a caller that has made sure Count() < Capacity(): without the
    // growth path the item need not be built in memory first.
    int32_t AppendWithinCapacity(T item) {
        detail::Header* header = detail::HeaderOf(mBlock);
        assert(mBlock && header->count < header->capacity);
        Data()[header->count] = item;
        return header->count++;
    }

    // A negative index returns -1 and changes nothing; a larger one than the count
    // appends. A full block grows to twice its capacity, or by one with growByOne.
    int32_t InsertAt(int32_t index, T item, bool growByOne = false) {
        return detail::InsertAt(mBlock, index, &item, sizeof(T), growByOne);
    }

    // Reallocates to exactly `capacity` items (a shorter block drops the items
    // beyond it); a negative capacity changes nothing. Returns the items.
    T* Reserve(int32_t capacity) {
        if (capacity < 0) return Data();
        mBlock = detail::ReserveBlock(mBlock, capacity, sizeof(T));
        detail::Header* header = detail::HeaderOf(mBlock);
        header->capacity = capacity;
        if (header->count > capacity) header->count = capacity;
        return Data();
    }

    // Sets the count to n. 0 frees the block; a negative n returns false. With
    // growOnly the block is reallocated only when too small, otherwise to exactly
    // n items. When the block grew, the items from the old count on are zero.
    bool Resize(int32_t n, bool growOnly = false) { return detail::Resize(mBlock, n, growOnly, sizeof(T)); }

    // Drops item i and moves the later ones down; the block is never shrunk.
    // Returns false for an index outside the array.
    bool RemoveAt(int32_t index) { return detail::RemoveAt(mBlock, index, sizeof(T)); }

    // Makes this array an exact-size copy of the other's items.
    void Assign(const FbxDynArray& other) { detail::Assign(mBlock, other.mBlock, sizeof(T)); }

    void Free() {
        if (mBlock) detail::Free(mBlock);
    }

    // The array, empty and without a block, takes room of its user (suitably
    // aligned, `bytes` long, RoomBytes(n) for n items) as its block. It stays
    // there until it needs more; growing then moves the items to the heap, and
    // the room is never freed. The room must outlive the array's use of it.
    void UseRoom(void* room, uint64_t bytes) {
        assert(!mBlock && reinterpret_cast<uintptr_t>(room) % alignof(T) == 0 && bytes >= RoomBytes(1));
        mBlock = detail::UseRoom(room, bytes, sizeof(T));
    }
    // Whether the items sit in room of the user's: they cannot change hands.
    bool InRoom() const { return mBlock && detail::HeaderOf(mBlock)->inRoom != 0; }
    static constexpr uint64_t RoomBytes(int32_t items) {
        return sizeof(detail::Header) + static_cast<uint64_t>(items) * sizeof(T);
    }

    // The names the rest of the library calls, one per item kind.
    int32_t AppendInt(T item) requires(sizeof(T) == 4) { return Append(item); }
    int32_t AppendPointer(T item) requires(sizeof(T) == 8) { return Append(item); }
    int32_t AppendDouble(T item) requires(sizeof(T) == 8) { return Append(item); }
    int32_t AppendPropertyRef(T item) requires(sizeof(T) == 16) { return Append(item); }
    int32_t InsertPointerAt(int32_t index, T item, bool growByOne) requires(sizeof(T) == 8) {
        return InsertAt(index, item, growByOne);
    }
    T* ReserveInt(int32_t capacity) requires(sizeof(T) == 4) { return Reserve(capacity); }
    T* ReservePointer(int32_t capacity) requires(sizeof(T) == 8) { return Reserve(capacity); }
    bool ResizeInt(int32_t n, bool growOnly) requires(sizeof(T) == 4) { return Resize(n, growOnly); }
    bool ResizeDouble(int32_t n, bool growOnly) requires(sizeof(T) == 8) { return Resize(n, growOnly); }
    bool ResizeVec4(int32_t n, bool growOnly) requires(sizeof(T) == 32) { return Resize(n, growOnly); }
    void AssignVec4(const FbxDynArray& other) requires(sizeof(T) == 32) { Assign(other); }

private:
    void* mBlock = nullptr;
};

template <typename T>
int32_t FbxDynArrayAppendInt(FbxDynArray<T>& array, T item) requires(sizeof(T) == 4) {
    return array.Append(item);
}

}  // namespace vuvuvu
