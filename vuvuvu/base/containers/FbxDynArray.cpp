#include "vuvuvu/base/containers/FbxDynArray.h"

#include <cstring>
#include <limits>
#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu::detail {
namespace {

constexpr int32_t kMaxCapacity = std::numeric_limits<int32_t>::max();

char* ItemsOf(void* block) {
    return reinterpret_cast<char*>(HeaderOf(block) + 1);
}
const char* ItemsOf(const void* block) {
    return reinterpret_cast<const char*>(HeaderOf(block) + 1);
}

// One reallocation at most, before anything is stored, so a refused growth
// leaves the array as it was.
void GrowIfFull(void*& block, uint64_t itemSize, bool growByOne) {
    const int32_t capacity = block ? HeaderOf(block)->capacity : 0;
    if (block && HeaderOf(block)->count < capacity) return;
    const int32_t grown = NextCapacity(capacity, growByOne);
    block = ReserveBlock(block, grown, itemSize);
    HeaderOf(block)->capacity = grown;
}

// A new block of exactly `capacity` items that its caller writes whole at once.
void* FreshBlockToFill(int32_t capacity, uint64_t itemSize) {
    const uint64_t bytes = FbxCheckedSize(static_cast<uint64_t>(capacity), itemSize) + sizeof(Header);
    void* block = FbxReallocMemoryToFill(nullptr, bytes);
    HeaderOf(block)->count = 0;
    HeaderOf(block)->capacity = capacity;
    HeaderOf(block)->inRoom = 0;
    return block;
}

}  // namespace

int32_t NextCapacity(int32_t capacity, bool growByOne) {
    // Counts come from files, so a capacity that cannot grow within 32 bits is an
    // out-of-memory refusal, never a wrap to a negative size.
    if (capacity >= kMaxCapacity) throw std::bad_alloc();
    if (capacity <= 0) return 1;
    if (growByOne) return capacity + 1;
    return capacity > kMaxCapacity / 2 ? kMaxCapacity : capacity * 2;
}

void* ReserveBlock(void* block, int32_t capacity, uint64_t itemSize) {
    const uint64_t bytes = FbxCheckedSize(static_cast<uint64_t>(capacity), itemSize) + sizeof(Header);
    if (block && HeaderOf(block)->inRoom) {
        // Out of the user's room: the items that fit move to a block of the heap.
        void* moved = FbxAllocMemory(bytes);
        const int32_t kept = HeaderOf(block)->count < capacity ? HeaderOf(block)->count : capacity;
        std::memcpy(moved, block, sizeof(Header) + static_cast<uint64_t>(kept) * itemSize);
        HeaderOf(moved)->count = kept;
        HeaderOf(moved)->inRoom = 0;
        return moved;
    }
    // A first block is sized by a count its caller knows: it gets no spare room, whose
    // large pages past the items a memory line would charge for growth that may never
    // come, crowding out blocks the run still needs.
    void* grown = block ? FbxReallocMemory(block, bytes) : FbxAllocMemoryInUse(bytes, bytes);
    if (!block) {
        HeaderOf(grown)->count = 0;
        HeaderOf(grown)->capacity = 0;
        HeaderOf(grown)->inRoom = 0;
    }
    return grown;
}

int32_t AppendSlow(void*& block, const void* item, uint64_t itemSize) {
    GrowIfFull(block, itemSize, false);
    Header* header = HeaderOf(block);
    std::memcpy(ItemsOf(block) + static_cast<uint64_t>(header->count) * itemSize, item, itemSize);
    return header->count++;
}

int32_t InsertAt(void*& block, int32_t index, const void* item, uint64_t itemSize, bool growByOne) {
    if (index < 0) return -1;
    GrowIfFull(block, itemSize, growByOne);
    Header* header = HeaderOf(block);
    if (index > header->count) index = header->count;
    char* at = ItemsOf(block) + static_cast<uint64_t>(index) * itemSize;
    std::memmove(at + itemSize, at, static_cast<uint64_t>(header->count - index) * itemSize);
    std::memcpy(at, item, itemSize);
    ++header->count;
    return index;
}

bool Resize(void*& block, int32_t n, bool growOnly, uint64_t itemSize) {
    const int32_t count = block ? HeaderOf(block)->count : 0;
    const int32_t capacity = block ? HeaderOf(block)->capacity : 0;
    if ((!block && n == 0) || (n == count && n == capacity)) return true;
    if (n == 0) {
        Free(block);
        return true;
    }
    if (n < 0) return false;
    if ((growOnly && capacity < n) || (!growOnly && capacity != n)) {
        // Every new item is zeroed below, so a fresh block is written whole.
        block = block ? ReserveBlock(block, n, itemSize) : FreshBlockToFill(n, itemSize);
        if (capacity < n) {
            char* items = ItemsOf(block);
            std::memset(items + static_cast<uint64_t>(count) * itemSize, 0,
                        static_cast<uint64_t>(n - count) * itemSize);
        }
        HeaderOf(block)->capacity = n;
    }
    HeaderOf(block)->count = n;
    return true;
}

bool RemoveAt(void* block, int32_t index, uint64_t itemSize) {
    if (!block || index < 0 || index >= HeaderOf(block)->count) return false;
    Header* header = HeaderOf(block);
    char* at = ItemsOf(block) + static_cast<uint64_t>(index) * itemSize;
    std::memmove(at, at + itemSize, static_cast<uint64_t>(header->count - index - 1) * itemSize);
    --header->count;
    return true;
}

void Assign(void*& destination, const void* source, uint64_t itemSize) {
    if (destination == source) return;
    const int32_t count = source ? HeaderOf(source)->count : 0;
    if (count == 0) {
        Resize(destination, 0, false, itemSize);
        return;
    }
    // Every item is copied over: a block of another size is replaced by a fresh one,
    // neither zeroed nor carrying the old items, and freed only once that exists.
    if (!destination || HeaderOf(destination)->capacity != count) {
        void* block = FreshBlockToFill(count, itemSize);
        Free(destination);
        destination = block;
    }
    HeaderOf(destination)->count = count;
    std::memcpy(ItemsOf(destination), ItemsOf(source), static_cast<uint64_t>(count) * itemSize);
}

void Free(void*& block) {
    if (block && HeaderOf(block)->inRoom) {
        block = nullptr;
        return;
    }
    FbxFreeAndClear(block);
}

void* UseRoom(void* room, uint64_t bytes, uint64_t itemSize) {
    Header* header = HeaderOf(room);
    header->count = 0;
    header->capacity = static_cast<int32_t>((bytes - sizeof(Header)) / itemSize);
    header->inRoom = 1;
    header->padding = 0;
    return room;
}

}  // namespace vuvuvu::detail
