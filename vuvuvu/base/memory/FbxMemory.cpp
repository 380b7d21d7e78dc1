#include "vuvuvu/base/memory/FbxMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/memory/internal/FbxMemoryLineCount.h"
#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

namespace vuvuvu {

static_assert(kFbxLargeBlockBytes == platform::kLargeBlockBytes);

namespace {

// Constant-initialised, so allocations made by other static initialisers
// already see the defaults.
constinit std::atomic<FbxMallocHandler> gMalloc{&std::malloc};
constinit std::atomic<FbxCallocHandler> gCalloc{&std::calloc};
constinit std::atomic<FbxReallocHandler> gRealloc{&std::realloc};
constinit std::atomic<FbxFreeHandler> gFree{&std::free};

// The handlers are replaced, and a memory line opened, one at a time: a line never
// counts over a handler replaced while it opens.
bool Replace(const FbxMemoryHandlers& handlers) {
    if (!memory_line::BeginChange()) return false;
    gMalloc.store(handlers.malloc, std::memory_order_relaxed);
    gCalloc.store(handlers.calloc, std::memory_order_relaxed);
    gRealloc.store(handlers.realloc, std::memory_order_relaxed);
    gFree.store(handlers.free, std::memory_order_relaxed);
    memory_line::EndChange(memory_line::LineState::Closed);
    return true;
}

void* Checked(void* block) {
    if (!block) throw std::bad_alloc();
    return block;
}

// Big arrays (points, corners, layer values) are filled right after they are
// made; with small pages the faults cost more than the filling.
void* Advised(void* block, size_t size) {
    if (size >= platform::kLargeBlockBytes) platform::AdviseLargeBlock(block, size);
    return block;
}

// A block of the open line carries the line's mark, mixed with its address, in
// its last 8 bytes, past what was asked: so a block made before the line opened,
// or under an earlier one, gives nothing back to its count when it is freed.
constexpr size_t kMarkBytes = sizeof(uint64_t);

uint64_t MarkOf(void* block) {
    return memory_line::Mark() ^ uint64_t(reinterpret_cast<uintptr_t>(block));
}

void PutMark(void* block, size_t capacity, uint64_t mark) {
    std::memcpy(static_cast<char*>(block) + capacity - kMarkBytes, &mark, kMarkBytes);
}

// A block leaving the line (freed, or moved by realloc) has its mark spoilt, so
// that no chunk the heap hands out again carries it.
void SpoilMark(void* block, size_t capacity) {
    PutMark(block, capacity, ~MarkOf(block));
}

// A block that counts on the heap's bound by its cost (not below the break) has the
// mark's lowest bit turned: an address is a multiple of 16, so no other block's mark
// reads so.
constexpr uint64_t kHeldByCost = 1;

enum class Counted { No, Yes, ByCost };

// Whether the open line counted the block, which can hold `capacity` bytes, and how.
Counted CountOf(void* block, size_t capacity) {
    if (capacity < kMarkBytes) return Counted::No;
    uint64_t found;
    std::memcpy(&found, static_cast<char*>(block) + capacity - kMarkBytes, kMarkBytes);
    if (found == MarkOf(block)) return Counted::Yes;
    return found == (MarkOf(block) ^ kHeldByCost) ? Counted::ByCost : Counted::No;
}

bool IsCounted(void* block, size_t capacity) {
    return CountOf(block, capacity) != Counted::No;
}

// Marks a block of the open line made or moved while a charge of `charged` bytes to
// the heap's bound was in flight: a block the arena's growth does not show counts by
// its cost, added before the charge is taken back.
void MarkNewBlock(void* block, size_t capacity, bool holdsHeap, size_t charged) {
    bool byCost = false;
    if (holdsHeap) {
        byCost = !platform::LiesBelowBreak(block, capacity);
        if (byCost) memory_line::Hold(platform::BlockCost(capacity));
        if (charged) memory_line::Unreserve(charged);
    }
    PutMark(block, capacity, MarkOf(block) ^ (byCost ? kHeldByCost : 0));
}

// The bytes a block holds for its owner: all it can hold but the mark.
size_t Room(void* block) {
    const size_t capacity = platform::BlockCapacity(block);
    return memory_line::IsOpen() && IsCounted(block, capacity) ? capacity - kMarkBytes : capacity;
}

// A fresh block of the open line from allocate(bytes): charged at what it will
// cost before it is asked for, settled at what it cost, and marked. Null when the
// line or the heap refuses it.
template <typename Allocate>
void* CountedBlock(size_t size, Allocate allocate) {
    if (size > SIZE_MAX - kMarkBytes) return nullptr;
    const size_t asked = size + kMarkBytes;
    const size_t charged = platform::FreshBlockCost(asked);
    if (!memory_line::Spend(charged)) return nullptr;
    const bool holdsHeap = memory_line::HoldsHeap();
    if (holdsHeap && !memory_line::Reserve(charged)) {
        memory_line::Refund(charged);
        return nullptr;
    }
    void* block = allocate(asked);
    const size_t capacity = block ? platform::BlockCapacity(block) : 0;
    if (!block || !memory_line::Settle(charged, platform::BlockCost(capacity))) {
        if (block) {
            std::free(block);
        } else {
            memory_line::Refund(charged);
        }
        if (holdsHeap) memory_line::Unreserve(charged);
        return nullptr;
    }
    MarkNewBlock(block, capacity, holdsHeap, charged);
    return block;
}

// Blocks from this size on get twice the room they ask for. The system maps
// such blocks on their own, and pages never written take no memory, so the
// spare room costs only address space; an array that grows into it (doubling,
// or a mesh's corners cut into triangles) keeps its block and its pages
// instead of copying them into fresh ones.
constexpr size_t kRoomyBlockBytes = size_t{32} << 20;

// A fresh block for `size` bytes from allocate(bytes), advised over all the room
// it has; under an open line, a block of the line. The spare room of a large
// block is taken only where the line has it.
template <typename Allocate>
void* FreshBlock(size_t size, Allocate allocate) {
    const bool counted = memory_line::IsOpen();
    if (size >= kRoomyBlockBytes && size <= SIZE_MAX / 2) {
        // Where twice the size is refused, the size alone may still be there.
        if (void* roomy = counted ? CountedBlock(2 * size, allocate) : allocate(2 * size))
            return Advised(roomy, 2 * size);
    }
    return Advised(Checked(counted ? CountedBlock(size, allocate) : allocate(size)), size);
}

void* FreshBlock(size_t size) {
    return FreshBlock(size, [](size_t bytes) { return std::malloc(bytes); });
}

void FreeBlock(void* block) {
    if (!memory_line::IsOpen()) return std::free(block);
    const size_t capacity = platform::BlockCapacity(block);
    const Counted counted = CountOf(block, capacity);
    if (counted != Counted::No) SpoilMark(block, capacity);
    std::free(block);
    // Taken back after the free: a block mapped by itself stays resident until free
    // has unmapped it, and no other thread's block may take its room before.
    if (counted != Counted::No) memory_line::Refund(platform::BlockCost(capacity));
    if (counted == Counted::ByCost) memory_line::Unhold(platform::BlockCost(capacity));
}

// Whether a block that already holds `size` bytes keeps serving them: it is
// roomy, and at most half of it would lie unused.
bool KeepsBlock(void* block, size_t size) {
    if (size < kRoomyBlockBytes / 2) return false;
    const size_t held = Room(block);
    return held >= kRoomyBlockBytes && size <= held && size >= held / 2;
}

// realloc under the open line. A block of the line that grows is charged for its
// new size before it is asked for (the moved block and the old are live together
// for a moment); one that shrinks is never refused. A block the line did not count
// stays uncounted where it takes no more room, and becomes the line's, charged
// whole, where it grows.
void* CountedRealloc(void* block, size_t size) {
    if (size > SIZE_MAX - kMarkBytes) throw std::bad_alloc();
    const size_t capacity = platform::BlockCapacity(block);
    const Counted count = CountOf(block, capacity);
    const bool counted = count != Counted::No;
    if (!counted && size <= capacity) return Checked(std::realloc(block, size));
    const size_t asked = size + kMarkBytes;
    const bool grows = asked > capacity;
    const size_t charged = grows ? platform::FreshBlockCost(asked) : 0;
    if (grows && !memory_line::Spend(charged)) throw std::bad_alloc();
    const bool holdsHeap = memory_line::HoldsHeap();
    if (grows && holdsHeap && !memory_line::Reserve(charged)) {
        memory_line::Refund(charged);
        throw std::bad_alloc();
    }
    uint64_t oldMark = 0;
    if (counted) std::memcpy(&oldMark, static_cast<char*>(block) + capacity - kMarkBytes, kMarkBytes);
    if (counted) SpoilMark(block, capacity);
    void* moved = std::realloc(block, asked);
    if (!moved) {
        if (counted) PutMark(block, capacity, oldMark);
        if (grows) memory_line::Refund(charged);
        if (grows && holdsHeap) memory_line::Unreserve(charged);
        throw std::bad_alloc();
    }
    const size_t movedCapacity = platform::BlockCapacity(moved);
    const size_t cost = platform::BlockCost(movedCapacity);
    const size_t oldCost = counted ? platform::BlockCost(capacity) : 0;
    if (grows) {
        memory_line::SettleMoved(charged, cost);
        memory_line::Refund(oldCost);
    } else {
        memory_line::SettleMoved(oldCost, cost);
    }
    MarkNewBlock(moved, movedCapacity, holdsHeap, charged);
    if (count == Counted::ByCost) memory_line::Unhold(oldCost);
    return moved;
}

// A block with room for the size stays where it is. A large block that must
// grow moves by hand into a fresh, advised block: realloc would copy it into
// one whose small pages each take a fault before any advice could reach them.
void* Reallocated(void* block, size_t size) {
    if (!block) return FreshBlock(size);
    if (KeepsBlock(block, size)) return block;
    if (size >= platform::kLargeBlockBytes) {
        const size_t room = Room(block);
        if (room != 0 && room < size) {
            void* grown = FreshBlock(size);
            std::memcpy(grown, block, room);
            FreeBlock(block);
            return grown;
        }
    }
    if (!memory_line::IsOpen()) return Advised(Checked(std::realloc(block, size)), size);
    return Advised(CountedRealloc(block, size), size);
}

}  // namespace

bool FbxSetMemoryHandlers(const FbxMemoryHandlers& handlers) {
    return Replace(handlers);
}

FbxMemoryHandlers FbxGetMemoryHandlers() {
    FbxMemoryHandlers handlers;
    handlers.malloc = gMalloc.load(std::memory_order_relaxed);
    handlers.calloc = gCalloc.load(std::memory_order_relaxed);
    handlers.realloc = gRealloc.load(std::memory_order_relaxed);
    handlers.free = gFree.load(std::memory_order_relaxed);
    return handlers;
}

void* FbxAllocMemory(size_t size) {
    FbxMallocHandler handler = gMalloc.load(std::memory_order_relaxed);
    if (handler && handler != &std::malloc) return Checked(handler(size));
    return FreshBlock(size);
}

void* FbxAllocZeroed(size_t count, size_t size) {
    FbxCallocHandler handler = gCalloc.load(std::memory_order_relaxed);
    if (handler && handler != &std::calloc) return Checked(handler(count, size));
    return FreshBlock(FbxCheckedSize(count, size), [](size_t bytes) { return std::calloc(1, bytes); });
}

void* FbxReallocMemory(void* block, size_t size) {
    FbxReallocHandler handler = gRealloc.load(std::memory_order_relaxed);
    if (handler && handler != &std::realloc) return Checked(handler(block, size));
    return Reallocated(block, size);
}

void* FbxReallocMemoryToFill(void* block, size_t size) {
    FbxReallocHandler handler = gRealloc.load(std::memory_order_relaxed);
    if (handler && handler != &std::realloc) return Checked(handler(block, size));
    void* filled = Reallocated(block, size);
    // A block grown in place or moved keeps the pages it had; only a fresh one
    // below the large-page size has them all still to fault in.
    if (!block && size >= platform::kPopulatedBlockBytes && size < platform::kLargeBlockBytes)
        platform::PopulateBlock(filled, size);
    return filled;
}

bool FbxGrowsInPlace(void* block, size_t size) {
    const FbxReallocHandler handler = gRealloc.load(std::memory_order_relaxed);
    return block && (!handler || handler == &std::realloc) && KeepsBlock(block, size);
}

void FbxFreeMemory(void* block) {
    if (!block) return;
    FbxFreeHandler handler = gFree.load(std::memory_order_relaxed);
    if (handler && handler != &std::free) return handler(block);
    FreeBlock(block);
}

uint64_t FbxCheckedSize(uint64_t count, uint64_t size) {
    uint64_t product;
    if (__builtin_mul_overflow(count, size, &product)) throw std::bad_alloc();
    return product;
}

void* FbxAllocPointerArray(uint64_t count) {
    return FbxAllocMemory(FbxCheckedSize(count, sizeof(void*)));
}

bool FbxReleaseWholePages(void* block, size_t size) {
    return platform::ReleaseWholePages(block, size);
}

void* FbxAllocBytes(uint64_t count) {
    return FbxAllocMemory(FbxCheckedSize(count, 1));
}

char* FbxStrDup(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(FbxAllocMemory(FbxCheckedSize(length + 1, 1)));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void FbxFreeIfSet(void* block) {
    if (block) FbxFreeMemory(block);
}

void FbxItemArena::AddChunk(uint64_t n) {
    const uint64_t bytes = FbxCheckedSize(n, mItemSize);
    FbxOwnedBlock<Chunk> owned(static_cast<Chunk*>(FbxAllocMemory(sizeof(Chunk))));
    owned->base = static_cast<char*>(FbxAllocMemory(bytes));
    Chunk* chunk = owned.release();  // the arena's now
    chunk->cursor = chunk->base;
    chunk->end = chunk->base + bytes;
    chunk->next = mChunks;
    mChunks = chunk;
    mReservedItems += n;
}

void* FbxItemArena::Allocate(uint64_t n) {
    const uint64_t bytes = FbxCheckedSize(n, mItemSize);
    for (;;) {
        for (Chunk* chunk = mChunks; chunk; chunk = chunk->next) {
            if (static_cast<uint64_t>(chunk->end - chunk->cursor) >= bytes) {
                char* item = chunk->cursor;
                chunk->cursor += bytes;
                return item;
            }
        }
        uint64_t growth = mReservedItems / 8;
        if (growth == 0) growth = 2;
        AddChunk(growth > n ? growth : n);
    }
}

void FbxItemArena::Reset() {
    while (mChunks) {
        Chunk* next = mChunks->next;
        FbxFreeMemory(mChunks->base);
        FbxFreeMemory(mChunks);
        mChunks = next;
    }
    mReservedItems = 0;
}

}  // namespace vuvuvu
