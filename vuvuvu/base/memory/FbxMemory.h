#pragma once
// Every allocation of the library goes through these four replaceable handlers.
// A failed allocation, or a count x size that overflows, throws std::bad_alloc;
// no function here returns null for a failure.

#include <cstddef>
#include <cstdint>
#include <new>

namespace vuvuvu {

using FbxMallocHandler = void* (*)(size_t size);
using FbxCallocHandler = void* (*)(size_t count, size_t size);
using FbxReallocHandler = void* (*)(void* block, size_t size);
using FbxFreeHandler = void (*)(void* block);

// The four handlers, set as one, so a caller never replaces malloc and leaves free, and
// replaced only as the rule at the end of this header says. A null member means the
// runtime library's function of that kind.
struct FbxMemoryHandlers {
    FbxMallocHandler malloc = nullptr;
    FbxCallocHandler calloc = nullptr;
    FbxReallocHandler realloc = nullptr;
    FbxFreeHandler free = nullptr;
};

// Replaces all four, under the rule at the end of this header; a caller that will put
// them back takes FbxGetMemoryHandlers first. False, with nothing replaced, while a
// memory line is open (FbxMemoryLine.h): its count holds only over the handlers it opened on.
bool FbxSetMemoryHandlers(const FbxMemoryHandlers& handlers);
FbxMemoryHandlers FbxGetMemoryHandlers();

void* FbxAllocMemory(size_t size);
void* FbxAllocZeroed(size_t count, size_t size);
// A null block allocates; callers never ask for 0 bytes (they free instead).
// On failure the old block stays valid and owned by the caller.
void* FbxReallocMemory(void* block, size_t size);
void FbxFreeMemory(void* block);
// FbxReallocMemory for a caller that writes the whole block right away. With the
// default handlers a fresh block's small pages are made present in one call
// rather than faulting in one by one, and it gets no spare room; a replaced handler
// gets the plain call.
void* FbxReallocMemoryToFill(void* block, size_t size);
// Whether FbxReallocMemory(block, size) would answer the block itself, its
// items where they are: true only for a large block with the room already.
bool FbxGrowsInPlace(void* block, size_t size);
// Gives the whole pages inside a block back to the system, the block staying the
// caller's: the bytes there then read as zeros, or as they were. True when a whole
// page lay inside, so the caller writes the bytes again before it reads them.
bool FbxReleaseWholePages(void* block, size_t size);

// A block of `size` bytes whose owner fills it from the front and has written only
// its first `inUse` bytes so far (a list given room for the most it may hold): under
// an open memory line a block the system maps by itself counts those alone, its other
// pages taking no memory until written, and the owner calls FbxUseMemory before it
// writes past them. Otherwise as FbxAllocMemory, but never with spare room: with
// `inUse` equal to `size` it is a block of exactly that room (a chunk that never
// grows, an array's first block sized by a known count).
void* FbxAllocMemoryInUse(size_t size, size_t inUse);
// Before the owner of a block from FbxAllocMemoryInUse writes it up to `size` bytes:
// the open line counts them, or throws std::bad_alloc, nothing changed, when they
// would pass it. Nothing to do for any other block, nor for bytes counted already.
void FbxUseMemory(void* block, size_t size);

// Blocks from this size on get large pages where the system has them, so a
// caller holding many small records may do better with them in one such block.
inline constexpr size_t kFbxLargeBlockBytes = size_t{4} << 20;

// count * size, or std::bad_alloc when the product overflows 64 bits.
uint64_t FbxCheckedSize(uint64_t count, uint64_t size);
void* FbxAllocPointerArray(uint64_t count);
void* FbxAllocBytes(uint64_t count);
char* FbxStrDup(const char* text);
void FbxFreeIfSet(void* block);

template <typename T>
void FbxFreeAndClear(T*& slot) {
    if (slot) {
        FbxFreeMemory(const_cast<void*>(static_cast<const void*>(slot)));
        slot = nullptr;
    }
}

namespace detail {
// Frees a block unless it was handed on; the owning pointers build on FbxNew, so
// FbxNew cannot use them.
struct PendingBlock {
    void* block;
    ~PendingBlock() {
        if (block) FbxFreeMemory(block);
    }
};
}  // namespace detail

// An object in memory from FbxAllocMemory; the memory is freed again when the
// constructor throws.
template <typename T, typename... Args>
T* FbxNew(Args&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "FbxAllocMemory aligns for the fundamental types");
    detail::PendingBlock pending{FbxAllocMemory(sizeof(T))};
    T* object = new (pending.block) T(static_cast<Args&&>(args)...);
    pending.block = nullptr;
    return object;
}

// As FbxNew, with `roomBytes` more in the same block, right after the object (at
// sizeof(T)) for the object's own use; FbxDelete frees them with it.
template <typename T, typename... Args>
T* FbxNewWithRoom(size_t roomBytes, Args&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "FbxAllocMemory aligns for the fundamental types");
    detail::PendingBlock pending{FbxAllocMemory(sizeof(T) + roomBytes)};
    T* object = new (pending.block) T(static_cast<Args&&>(args)...);
    pending.block = nullptr;
    return object;
}

// Destroys an object made by FbxNew, through its own type or a base that starts at
// the same address (a virtual destructor then finds the whole object). Null is allowed.
template <typename T>
void FbxDelete(T* object) {
    if (!object) return;
    object->~T();
    FbxFreeMemory(const_cast<void*>(static_cast<const void*>(object)));
}

// Hands out fixed-size items from chunks; items are never freed one by one,
// only all together by Reset (or the destructor).
class FbxItemArena {
    struct Chunk {
        Chunk* next;  // the chunk added before this one
        char* base;
        char* cursor;
        char* end;
    };

public:
    // With room for firstChunkItems at once, when not 0.
    explicit FbxItemArena(uint64_t itemSize, uint64_t firstChunkItems = 0) : mItemSize(itemSize) {
        if (firstChunkItems > 0) AddChunk(firstChunkItems);
    }
    ~FbxItemArena() { Reset(); }
    FbxItemArena(const FbxItemArena&) = delete;
    FbxItemArena& operator=(const FbxItemArena&) = delete;

    // Room for n consecutive items; grows by an eighth of what it already holds.
    void* Allocate(uint64_t n);
    void Reset();

    uint64_t ItemSize() const { return mItemSize; }
    uint64_t ReservedItems() const { return mReservedItems; }

private:
    // Adds a chunk of n items.
    void AddChunk(uint64_t n);

    uint64_t mItemSize;
    uint64_t mReservedItems = 0;
    Chunk* mChunks = nullptr;
};

}  // namespace vuvuvu

// Replacing the handlers, the one rule. One set serves the whole process, and a block
// goes back through the free of the set in force when it is freed: nothing notes which
// set made it. So a program replaces the handlers (FbxSetMemoryHandlers) only while no
// block of the set in force lives and no library code runs on any thread: before it
// first uses the library, or once all it made through the library is gone (its
// managers, their objects and documents, the blocks the library handed it to free),
// libxml2's global state included where libxml2 takes its blocks through the handlers
// (FbxXmlMemoryRouting.h; the last manager frees it). The library keeps none of its own
// blocks once its last manager is gone. A program's own operator new and delete
// (vuvuvu::program, FbxProgramStart.h) are blocks of no set: they take the default
// handlers' path whatever set is in force, so those made before main go back to the
// free that made them.
