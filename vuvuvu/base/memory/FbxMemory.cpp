#include "vuvuvu/base/memory/FbxMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/memory/internal/FbxMemoryLineCount.h"
#include "vuvuvu/base/memory/internal/FbxRuntimeBlocks.h"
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
    memory_line::NoteRefusal(FbxMemoryRefusal::eNone);
    memory_line::EndChange(memory_line::LineState::Closed);
    return true;
}

void* Checked(void* block) {
    if (!block) throw std::bad_alloc();
    return block;
}

// A block of a handler the program set, which no line counts: a refusal is its heap's.
void* CheckedHandlerBlock(void* block) {
    if (!block) memory_line::NoteRefusal(FbxMemoryRefusal::eSystem);
    return Checked(block);
}

// glibc's main arena, once its break has met a mapping and it has taken one instead,
// can answer null with nothing short: for a request above its top pad it takes a new
// top at the break, and freeing the old top trims the new one below the request. The
// second call finds that top where the break ends and grows it, or maps one.
template <typename Call>
void* AskedTwice(Call call) {
    void* block = call();
    if (!block) block = call();
    if (!block) memory_line::NoteRefusal(FbxMemoryRefusal::eSystem);
    return block;
}

void* HeapMalloc(size_t size) {
    return AskedTwice([size] { return std::malloc(size); });
}

void* HeapCalloc(size_t size) {
    return AskedTwice([size] { return std::calloc(1, size); });
}

// On null the block stays as it was, so the second call is the first again; but for no
// bytes glibc frees the block and answers null, which a second call would free again.
void* HeapRealloc(void* block, size_t size) {
    if (size == 0) return std::realloc(block, size);
    return AskedTwice([block, size] { return std::realloc(block, size); });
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

// How the open line counts a block, in the low bits of its mark (an address is a
// multiple of 16, so no other block's mark reads so): on the heap's bound by its cost
// (not below the break), and by the room its owner may write so far, kept in the 8
// bytes before the mark (a large block mapped by itself, whose other pages take no
// memory until written).
constexpr uint64_t kHeldByCost = 1;
constexpr uint64_t kByRoomInUse = 2;
constexpr uint64_t kCountBits = kHeldByCost | kByRoomInUse;

struct Counted {
    bool counted = false;
    bool byCost = false;
    bool byRoom = false;
};

// Whether the open line counted the block, which can hold `capacity` bytes, and how.
Counted CountOf(void* block, size_t capacity) {
    if (capacity < kMarkBytes) return {};
    uint64_t found;
    std::memcpy(&found, static_cast<char*>(block) + capacity - kMarkBytes, kMarkBytes);
    const uint64_t bits = found ^ MarkOf(block);
    if ((bits & ~kCountBits) != 0) return {};
    return {true, (bits & kHeldByCost) != 0, (bits & kByRoomInUse) != 0};
}

// Of a block counted by its room in use: the 8 bytes before the mark.
constexpr size_t kRoomTailBytes = 2 * kMarkBytes;

size_t RoomInUse(void* block, size_t capacity) {
    uint64_t room;
    std::memcpy(&room, static_cast<char*>(block) + capacity - kRoomTailBytes, sizeof room);
    return size_t(room);
}

void PutRoomInUse(void* block, size_t capacity, size_t room) {
    const uint64_t value = room;
    std::memcpy(static_cast<char*>(block) + capacity - kRoomTailBytes, &value, sizeof value);
}

// What a block mapped by itself takes while its owner writes only its first `room`
// bytes: those with the chunk's header, and the page of its tail, where the mark is,
// charged at the most any placement gives, so that a run's count does not follow
// where the system placed it.
constexpr size_t kChunkHeaderBytes = 16;

size_t InUseCost(size_t mapped, size_t room) {
    if (room > SIZE_MAX / 4) return SIZE_MAX;
    return platform::MostResident(mapped, room + kChunkHeaderBytes);
}

size_t TouchedCost(size_t capacity, size_t room) {
    return InUseCost(platform::BlockCost(capacity), room < capacity ? room : capacity);
}

// What the open line holds for a block it counted.
size_t ChargeOf(void* block, size_t capacity, Counted count) {
    return count.byRoom ? TouchedCost(capacity, RoomInUse(block, capacity)) : platform::BlockCost(capacity);
}

// Marks a block of the open line made or moved while a charge of `charged` bytes to
// the heap's bound was in flight: a block the arena's growth does not show counts by
// its cost, `cost`, added before the charge is taken back.
void MarkNewBlock(void* block, size_t capacity, bool holdsHeap, size_t charged, size_t cost, bool byRoom) {
    bool byCost = false;
    if (holdsHeap) {
        const platform::BlockPlace place = platform::PlaceOf(block, capacity, memory_line::ArenaMapped());
        if (place == platform::BlockPlace::ArenaMapping) memory_line::FollowMappedArena();
        byCost = place == platform::BlockPlace::Apart;
        if (byCost) {
            memory_line::Hold(cost);
        } else if (charged) {
            memory_line::NoteArenaBlock(block, capacity);
        }
        if (charged) memory_line::Unreserve(charged);
    }
    PutMark(block, capacity, MarkOf(block) ^ (byCost ? kHeldByCost : 0) ^ (byRoom ? kByRoomInUse : 0));
}

// The bytes a block holds for its owner: all it can hold but what the line keeps past it.
size_t Room(void* block) {
    const size_t capacity = platform::BlockCapacity(block);
    if (!memory_line::IsOpen()) return capacity;
    const Counted count = CountOf(block, capacity);
    if (!count.counted) return capacity;
    return capacity - (count.byRoom ? kRoomTailBytes : kMarkBytes);
}

// A fresh block of the open line from allocate(bytes): charged at what it will
// cost before it is asked for, settled at what it cost, and marked. Null when the
// line or the heap refuses it. With `inUse` below the size, a block mapped by itself
// counts the first `inUse` bytes alone, its owner writing no more before it grows
// (unless the heap writes it all itself).
template <typename Allocate>
void* CountedBlock(size_t size, Allocate allocate, size_t inUse = SIZE_MAX) {
    if (size > SIZE_MAX - kRoomTailBytes) return nullptr;
    const bool roomy = inUse < size && !memory_line::CountsRoomWhole();
    const size_t asked = size + (roomy ? kRoomTailBytes : kMarkBytes);
    const size_t whole = platform::FreshBlockCost(asked);
    const size_t charged = roomy ? InUseCost(whole, inUse) : whole;
    if (!memory_line::Spend(charged)) return nullptr;
    const bool holdsHeap = memory_line::HoldsHeap();
    if (holdsHeap && !memory_line::Reserve(charged)) {
        memory_line::Refund(charged);
        return nullptr;
    }
    void* block = allocate(asked);
    const size_t capacity = block ? platform::BlockCapacity(block) : 0;
    const bool byRoom = block && roomy && platform::MapsUntouched(capacity);
    const size_t cost = byRoom ? TouchedCost(capacity, inUse) : platform::BlockCost(capacity);
    if (!block || !memory_line::Settle(charged, cost)) {
        if (block) {
            std::free(block);
        } else {
            memory_line::Refund(charged);
        }
        if (holdsHeap) memory_line::Unreserve(charged);
        return nullptr;
    }
    if (byRoom) PutRoomInUse(block, capacity, inUse);
    MarkNewBlock(block, capacity, holdsHeap, charged, cost, byRoom);
    return block;
}

// Blocks from this size on get twice the room they ask for. The system maps
// such blocks on their own, and pages never written take no memory, so the
// spare room costs only address space; an array that grows into it (doubling,
// or a mesh's corners cut into triangles) keeps its block and its pages
// instead of copying them into fresh ones.
constexpr size_t kRoomyBlockBytes = size_t{32} << 20;

// A fresh block for `size` bytes from allocate(bytes), advised over all the room
// it has; under an open line, a block of the line, whose spare room counts as the
// block grows into it.
template <typename Allocate>
void* FreshBlock(size_t size, Allocate allocate) {
    const bool counted = memory_line::IsOpen();
    // Room the heap writes itself would be counted whole: not worth asking for.
    const bool asksRoom = !counted || !memory_line::CountsRoomWhole();
    if (asksRoom && size >= kRoomyBlockBytes && size <= SIZE_MAX / 2) {
        // Where twice the size is refused, the size alone may still be there: only
        // its refusal is the block's.
        const FbxMemoryRefusal before = FbxLastMemoryRefusal();
        if (void* roomy = counted ? CountedBlock(2 * size, allocate, size) : allocate(2 * size))
            return Advised(roomy, 2 * size);
        memory_line::NoteRefusal(before);
    }
    return Advised(Checked(counted ? CountedBlock(size, allocate) : allocate(size)), size);
}

void* FreshBlock(size_t size) {
    return FreshBlock(size, HeapMalloc);
}

// A fresh block of exactly the size, without spare room, advised; under an open line
// counted by its first `inUse` bytes where the system maps it by itself.
void* FreshBlockWithoutRoom(size_t size, size_t inUse = SIZE_MAX) {
    if (!memory_line::IsOpen()) return Advised(Checked(HeapMalloc(size)), size);
    return Advised(Checked(CountedBlock(size, HeapMalloc, inUse)), size);
}

void FreeBlock(void* block) {
    if (!memory_line::IsOpen()) return std::free(block);
    const size_t capacity = platform::BlockCapacity(block);
    const Counted count = CountOf(block, capacity);
    const size_t charge = count.counted ? ChargeOf(block, capacity, count) : 0;
    if (count.counted) SpoilMark(block, capacity);
    std::free(block);
    // Taken back after the free: a block mapped by itself stays resident until free
    // has unmapped it, and no other thread's block may take its room before.
    if (count.counted) memory_line::Refund(charge);
    if (count.byCost) {
        memory_line::Unhold(charge);
    } else if (count.counted) {
        memory_line::NoteArenaFree(charge);
    }
}

// A block of the open line counted by its room in use, which its owner is about to
// write up to `size`: charged for the new room first, std::bad_alloc (nothing
// changed) when the line or the heap refuses it.
void ChargeGrowth(void* block, size_t size) {
    if (!memory_line::IsOpen()) return;
    const size_t capacity = platform::BlockCapacity(block);
    const Counted count = CountOf(block, capacity);
    if (!count.byRoom) return;
    const size_t inUse = RoomInUse(block, capacity);
    if (size <= inUse) return;
    const size_t more = TouchedCost(capacity, size) - TouchedCost(capacity, inUse);
    if (more > 0) {
        if (!memory_line::Settle(0, more)) throw std::bad_alloc();
        if (count.byCost && memory_line::HoldsHeap()) {
            if (!memory_line::Reserve(more)) {
                memory_line::Refund(more);
                throw std::bad_alloc();
            }
            memory_line::Hold(more);
            memory_line::Unreserve(more);
        }
    }
    PutRoomInUse(block, capacity, size);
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
    const bool counted = count.counted;
    if (!counted && size <= capacity) return Checked(HeapRealloc(block, size));
    const size_t oldCost = counted ? ChargeOf(block, capacity, count) : 0;
    const size_t asked = size + kMarkBytes;
    const bool grows = asked > capacity;
    // A block whose pages move to the new one is never resident twice: its charge
    // carries over, and only the growth is asked for. Not where the arena is mapped,
    // which glibc may do with huge pages it cannot move.
    const bool moves =
        grows && counted && platform::GrowsByMovingPages(capacity) && !memory_line::ArenaMapped();
    const size_t fresh = grows ? platform::FreshBlockCost(asked) : 0;
    const size_t carried = moves ? oldCost : 0;
    const size_t charged = fresh > carried ? fresh - carried : 0;
    if (grows && !memory_line::Spend(charged)) throw std::bad_alloc();
    const bool holdsHeap = memory_line::HoldsHeap();
    if (grows && holdsHeap && !memory_line::Reserve(charged)) {
        memory_line::Refund(charged);
        throw std::bad_alloc();
    }
    uint64_t oldMark = 0;
    if (counted) std::memcpy(&oldMark, static_cast<char*>(block) + capacity - kMarkBytes, kMarkBytes);
    if (counted) SpoilMark(block, capacity);
    void* moved = HeapRealloc(block, asked);
    if (!moved) {
        if (counted) PutMark(block, capacity, oldMark);
        if (grows) memory_line::Refund(charged);
        if (grows && holdsHeap) memory_line::Unreserve(charged);
        throw std::bad_alloc();
    }
    const size_t movedCapacity = platform::BlockCapacity(moved);
    const size_t cost = platform::BlockCost(movedCapacity);
    if (grows) {
        memory_line::SettleMoved(charged + carried, cost);
        memory_line::Refund(oldCost - carried);
    } else {
        memory_line::SettleMoved(oldCost, cost);
    }
    MarkNewBlock(moved, movedCapacity, holdsHeap, charged, cost, false);
    if (count.byCost) {
        memory_line::Unhold(oldCost);
    } else if (counted) {
        memory_line::NoteArenaFree(oldCost);
    }
    return moved;
}

// A block with room for the size stays where it is. A large block that must
// grow moves by hand into a fresh, advised block: realloc would copy it into
// one whose small pages each take a fault before any advice could reach them.
void* Reallocated(void* block, size_t size) {
    if (!block) return FreshBlock(size);
    if (KeepsBlock(block, size)) {
        ChargeGrowth(block, size);
        return block;
    }
    if (size >= platform::kLargeBlockBytes) {
        const size_t room = Room(block);
        if (room != 0 && room < size) {
            void* grown = FreshBlock(size);
            std::memcpy(grown, block, room);
            FreeBlock(block);
            return grown;
        }
    }
    if (!memory_line::IsOpen()) return Advised(Checked(HeapRealloc(block, size)), size);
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
    if (handler && handler != &std::malloc) return CheckedHandlerBlock(handler(size));
    return FreshBlock(size);
}

void* FbxAllocZeroed(size_t count, size_t size) {
    FbxCallocHandler handler = gCalloc.load(std::memory_order_relaxed);
    if (handler && handler != &std::calloc) return CheckedHandlerBlock(handler(count, size));
    return FreshBlock(FbxCheckedSize(count, size), HeapCalloc);
}

void* FbxReallocMemory(void* block, size_t size) {
    FbxReallocHandler handler = gRealloc.load(std::memory_order_relaxed);
    if (handler && handler != &std::realloc) return CheckedHandlerBlock(handler(block, size));
    return Reallocated(block, size);
}

void* FbxReallocMemoryToFill(void* block, size_t size) {
    FbxReallocHandler handler = gRealloc.load(std::memory_order_relaxed);
    if (handler && handler != &std::realloc) return CheckedHandlerBlock(handler(block, size));
    // A fresh block written whole at once gets no spare room, as an array's first block
    // sized by a known count does not: a line would charge the large pages past it.
    void* filled = block ? Reallocated(block, size) : FreshBlockWithoutRoom(size);
    // A block grown in place or moved keeps the pages it had; only a fresh one
    // below the large-page size has them all still to fault in.
    if (!block && size >= platform::kPopulatedBlockBytes && size < platform::kLargeBlockBytes)
        platform::PopulateBlock(filled, size);
    return filled;
}

void* FbxAllocMemoryInUse(size_t size, size_t inUse) {
    FbxMallocHandler handler = gMalloc.load(std::memory_order_relaxed);
    if (handler && handler != &std::malloc) return CheckedHandlerBlock(handler(size));
    // No spare room of its own: the owner has given it all the room it will take.
    return FreshBlockWithoutRoom(size, inUse);
}

void FbxUseMemory(void* block, size_t size) {
    // The line counts only blocks of the default handlers.
    const FbxMallocHandler handler = gMalloc.load(std::memory_order_relaxed);
    if (block && (!handler || handler == &std::malloc)) ChargeGrowth(block, size);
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

namespace runtime_blocks {

void* Allocate(size_t size) {
    return FreshBlock(size);
}

void Free(void* block) {
    if (block) FreeBlock(block);
}

}  // namespace runtime_blocks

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
