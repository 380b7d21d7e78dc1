#pragma once
// Fixed-size blocks carved from large chunks, taken back onto per-chunk free lists.
// The half-edge mesh keeps one pool per record kind. Freed blocks are reused, the
// most recently freed first and before untouched slots; chunks go back to the
// memory handlers only on Clear or destruction. One thread at a time.
// Internal to the library: the triangulator's record storage, not in vuvuvu/vuvuvu.h.

#include <cstdint>
#include <cstring>

#include "vuvuvu/base/containers/FbxDynArray.h"

// Under AddressSanitizer the blocks not handed out are poisoned, so a record used
// after its block went back to the pool is reported like any freed memory.
#if defined(__SANITIZE_ADDRESS__)
#define VUVUVU_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VUVUVU_POOL_POISONS 1
#endif
#endif
#ifdef VUVUVU_POOL_POISONS
#include <sanitizer/asan_interface.h>
#define VUVUVU_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VUVUVU_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VUVUVU_POOL_POISON(address, size) ((void)(address), (void)(size))
#define VUVUVU_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace vuvuvu {

// The base of the pools that are destroyed through a handle without knowing
// their kind.
class FbxAbstractAllocator {
public:
    virtual ~FbxAbstractAllocator() = default;

protected:
    FbxAbstractAllocator() = default;
    FbxAbstractAllocator(const FbxAbstractAllocator&) = delete;
    FbxAbstractAllocator& operator=(const FbxAbstractAllocator&) = delete;
};

class FbxChunkPool;

struct FbxChunkPoolHandle {
    FbxChunkPool* pool = nullptr;
    bool owns = false;

    inline void* Allocate();
    inline void Free(void* block);
};

class FbxChunkPool : public FbxAbstractAllocator {
public:
    struct ChunkRecord {
        char* start;  // chunk-size bytes from the memory handlers, not zeroed
        void*
            freeList;  // the most recently freed block of this chunk; each free block's first 8 bytes link on
        int32_t used;  // slots handed out from the start by counting upward
    };

    // A block size below 8 is raised to 8, so that a free block can hold its link.
    FbxChunkPool(uint64_t blockSize, uint64_t chunkSize);
    ~FbxChunkPool() override;

    // Sets the handle to a new pool that it owns. Refused (false, the handle
    // untouched) when not even one block fits in a chunk.
    static bool Create(FbxChunkPoolHandle& handle, uint64_t blockSize, uint64_t chunkSize);
    // Destroys the pool when the handle owns it; the handle's pool is null after.
    static void Destroy(FbxChunkPoolHandle& handle);

    // A block of the block size, not zeroed; null only from a pool whose chunk
    // holds no block.
    void* Allocate() {
        // The common case inline: the current chunk has room.
        if (mCurrent != mChunks.Count()) {
            ChunkRecord& chunk = mChunks[mCurrent];
            if (chunk.freeList) return TakeFreeBlock(chunk);
            if (uint64_t(chunk.used) + 1 < mBlocksPerChunk) {
                --mFreeCount;
                char* block = chunk.start + uint64_t(chunk.used++) * mBlockSize;
                VUVUVU_POOL_UNPOISON(block, mBlockSize);
                return block;
            }
        }
        return AllocateSlow();
    }
    // Takes back a block that this pool handed out (not checked).
    void Free(void* block) {
        if (mCurrent != mChunks.Count()) {
            ChunkRecord& chunk = mChunks[mCurrent];
            const char* address = static_cast<const char*>(block);
            if (chunk.start <= address && address < chunk.start + mChunkSize) {
                PushFreeBlock(chunk, block);
                return;
            }
        }
        FreeSlow(block);
    }
    // Returns every chunk to the memory handlers. Blocks handed out become invalid.
    void Clear();
    // Takes every block back at once and keeps the chunks, so a pool refilled for
    // every polygon stops asking the memory handlers. Blocks handed out become
    // invalid; the next ones come from the lowest chunk's start.
    void Reset();

    uint64_t BlockSize() const { return mBlockSize; }
    uint64_t ChunkSize() const { return mChunkSize; }
    uint64_t BlocksPerChunk() const { return mBlocksPerChunk; }
    uint64_t FreeCount() const { return mFreeCount; }
    int32_t ChunkCount() const { return mChunks.Count(); }
    // Sorted by start address.
    const ChunkRecord& Chunk(int32_t i) const { return mChunks[i]; }
    // The chunk allocation tries first; ChunkCount() when none is known to have room.
    int32_t CurrentChunk() const { return mCurrent; }

private:
    void* AllocateSlow();
    void FreeSlow(void* block);
    // Pops the chunk's newest free block, which is not its last room.
    void* TakeFreeBlock(ChunkRecord& chunk) {
        void* block = chunk.freeList;
        VUVUVU_POOL_UNPOISON(block, mBlockSize);
        std::memcpy(&chunk.freeList, block, sizeof(void*));
        --mFreeCount;
        if (!HasRoom(chunk)) mCurrent = mChunks.Count();
        return block;
    }
    void PushFreeBlock(ChunkRecord& chunk, void* block) {
        std::memcpy(block, &chunk.freeList, sizeof(void*));
        VUVUVU_POOL_POISON(block, mBlockSize);
        chunk.freeList = block;
        ++mFreeCount;
    }
    void AddChunk();
    bool HasRoom(const ChunkRecord& chunk) const {
        return chunk.freeList != nullptr || uint64_t(chunk.used) < mBlocksPerChunk;
    }
    int32_t ChunkOf(const void* block) const;

    uint64_t mBlockSize;
    uint64_t mChunkSize;
    uint64_t mBlocksPerChunk;
    uint64_t mFreeCount = 0;
    int32_t mCurrent = 0;
    FbxDynArray<ChunkRecord> mChunks;
};

void* FbxChunkPoolHandle::Allocate() {
    return pool->Allocate();
}

void FbxChunkPoolHandle::Free(void* block) {
    pool->Free(block);
}

}  // namespace vuvuvu
