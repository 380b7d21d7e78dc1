#include "vuvuvu/base/FbxMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vuvuvu/base/FbxOwned.h"
#include "vuvuvu/base/internal/FbxMemoryLineCount.h"
#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

namespace vuvuvu {

static_assert(kFbxLargeBlockBytes == platform::kLargeBlockBytes);

namespace {

// Constant-initialised, so allocations made by other static initialisers
// already see the defaults.
constinit FbxMallocHandler gMalloc = &std::malloc;
constinit FbxCallocHandler gCalloc = &std::calloc;
constinit FbxReallocHandler gRealloc = &std::realloc;
constinit FbxFreeHandler gFree = &std::free;

template <typename T>
T Exchange(T& slot, T value) {
    T old = slot;
    slot = value;
    return old;
}

void* Checked(void* block) {
    if (!block) throw std::bad_alloc();
    return block;
}

// A block taken on the line as `taken` bytes, counted at the room it has.
void* Counted(bool counted, size_t taken, void* block) {
    if (counted) memory_line::Settle(taken, platform::BlockCapacity(block));
    return block;
}

// Big arrays (points, corners, layer values) are filled right after they are
// made; with small pages the faults cost more than the filling.
void* Advised(void* block, size_t size) {
    if (size >= platform::kLargeBlockBytes) platform::AdviseLargeBlock(block, size);
    return block;
}

// Blocks from this size on get twice the room they ask for. The system maps
// such blocks on their own, and pages never written take no memory, so the
// spare room costs only address space; an array that grows into it (doubling,
// or a mesh's corners cut into triangles) keeps its block and its pages
// instead of copying them into fresh ones.
constexpr size_t kRoomyBlockBytes = size_t{32} << 20;

// A fresh block for `size` bytes from allocate(bytes), advised over all the
// room it has. Under an open line the bytes are taken on it before they are asked
// for, and the block counts at the room it was given.
template <typename Allocate>
void* FreshBlock(size_t size, Allocate allocate) {
    const bool counted = memory_line::IsOpen();
    if (size >= kRoomyBlockBytes && size <= SIZE_MAX / 2 && (!counted || memory_line::Spend(2 * size))) {
        // Where twice the size is refused, the size alone may still be there.
        if (void* roomy = allocate(2 * size)) return Advised(Counted(counted, 2 * size, roomy), 2 * size);
        if (counted) memory_line::Refund(2 * size);
    }
    if (counted && !memory_line::Spend(size)) throw std::bad_alloc();
    void* block = allocate(size);
    if (!block) {
        if (counted) memory_line::Refund(size);
        throw std::bad_alloc();
    }
    return Advised(Counted(counted, size, block), size);
}

void* FreshBlock(size_t size) {
    return FreshBlock(size, [](size_t bytes) { return std::malloc(bytes); });
}

void FreeBlock(void* block) {
    if (memory_line::IsOpen()) memory_line::Refund(platform::BlockCapacity(block));
    std::free(block);
}

// Whether a block that already holds `size` bytes keeps serving them: it is
// roomy, and at most half of it would lie unused.
bool KeepsBlock(void* block, size_t size) {
    if (size < kRoomyBlockBytes / 2) return false;
    const size_t held = platform::BlockCapacity(block);
    return held >= kRoomyBlockBytes && size <= held && size >= held / 2;
}

// A block with room for the size stays where it is. A large block that must
// grow moves by hand into a fresh, advised block: realloc would copy it into
// one whose small pages each take a fault before any advice could reach them.
void* Reallocated(void* block, size_t size) {
    if (!block) return FreshBlock(size);
    if (KeepsBlock(block, size)) return block;
    if (size >= platform::kLargeBlockBytes) {
        const size_t held = platform::BlockCapacity(block);
        if (held != 0 && held < size) {
            void* grown = FreshBlock(size);
            std::memcpy(grown, block, held);
            FreeBlock(block);
            return grown;
        }
    }
    if (!memory_line::IsOpen()) return Advised(Checked(std::realloc(block, size)), size);
    // A block that grows may move, and both are live for a moment; one that
    // shrinks is never refused.
    const size_t held = platform::BlockCapacity(block);
    const bool grows = size > held;
    if (grows && !memory_line::Spend(size)) throw std::bad_alloc();
    void* moved = std::realloc(block, size);
    if (!moved) {
        if (grows) memory_line::Refund(size);
        throw std::bad_alloc();
    }
    if (grows) {
        memory_line::Settle(size, platform::BlockCapacity(moved));
        memory_line::Refund(held);
    } else {
        memory_line::Settle(held, platform::BlockCapacity(moved));
    }
    return Advised(moved, size);
}

}  // namespace

FbxMallocHandler FbxSetMallocHandler(FbxMallocHandler handler) {
    return Exchange(gMalloc, handler);
}
FbxCallocHandler FbxSetCallocHandler(FbxCallocHandler handler) {
    return Exchange(gCalloc, handler);
}
FbxReallocHandler FbxSetReallocHandler(FbxReallocHandler handler) {
    return Exchange(gRealloc, handler);
}
FbxFreeHandler FbxSetFreeHandler(FbxFreeHandler handler) {
    return Exchange(gFree, handler);
}
FbxMallocHandler FbxGetMallocHandler() {
    return gMalloc;
}
FbxCallocHandler FbxGetCallocHandler() {
    return gCalloc;
}
FbxReallocHandler FbxGetReallocHandler() {
    return gRealloc;
}
FbxFreeHandler FbxGetFreeHandler() {
    return gFree;
}

void* FbxAllocMemory(size_t size) {
    FbxMallocHandler handler = gMalloc;
    if (handler && handler != &std::malloc) return Checked(handler(size));
    return FreshBlock(size);
}

void* FbxAllocZeroed(size_t count, size_t size) {
    FbxCallocHandler handler = gCalloc;
    if (handler && handler != &std::calloc) return Checked(handler(count, size));
    return FreshBlock(FbxCheckedSize(count, size), [](size_t bytes) { return std::calloc(1, bytes); });
}

void* FbxReallocMemory(void* block, size_t size) {
    FbxReallocHandler handler = gRealloc;
    if (handler && handler != &std::realloc) return Checked(handler(block, size));
    return Reallocated(block, size);
}

void* FbxReallocMemoryToFill(void* block, size_t size) {
    FbxReallocHandler handler = gRealloc;
    if (handler && handler != &std::realloc) return Checked(handler(block, size));
    void* filled = Reallocated(block, size);
    // A block grown in place or moved keeps the pages it had; only a fresh one
    // below the large-page size has them all still to fault in.
    if (!block && size >= platform::kPopulatedBlockBytes && size < platform::kLargeBlockBytes)
        platform::PopulateBlock(filled, size);
    return filled;
}

bool FbxGrowsInPlace(void* block, size_t size) {
    return block && (!gRealloc || gRealloc == &std::realloc) && KeepsBlock(block, size);
}

void FbxFreeMemory(void* block) {
    if (!block) return;
    FbxFreeHandler handler = gFree;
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

FbxItemArena::Chunk* FbxItemArena::AddChunk(uint64_t n) {
    const uint64_t bytes = FbxCheckedSize(n, mItemSize);
    FbxOwnedBlock<Chunk> owned(static_cast<Chunk*>(FbxAllocMemory(sizeof(Chunk))));
    owned->base = static_cast<char*>(FbxAllocMemory(bytes));
    Chunk* chunk = owned.release();  // the arena's now
    chunk->cursor = chunk->base;
    chunk->end = chunk->base + bytes;
    chunk->next = mChunks;
    Chunk* previous = mChunks;
    mChunks = chunk;
    mReservedItems += n;
    return previous;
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
