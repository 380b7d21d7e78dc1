/*
 * Hands out blocks of one size cut from larger chunks, so many small requests need few heap
 * allocations. Chunk records stay sorted by start address, which lets a freed block find its owner
 * by binary search. mCurrent is the chunk serving requests, or the record count when none is
 * chosen, and mFreeCount totals the free blocks, so the two together decide between searching for
 * room and adding a chunk. Clear gives the memory back, while Reset keeps the chunks and makes
 * every block free again.
 */
#include "vuvuvu/geomconv/internal/FbxChunkPool.h"

#include <cassert>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

namespace {

constexpr uint64_t kLinkSize = sizeof(void*);

// A free block must have room for a pointer that links it into its chunk's free list. With 8-byte
// pointers a size of 3 becomes 8; a size of 0 is raised too, which keeps the divisions by it
// valid.
uint64_t RaisedBlockSize(uint64_t blockSize) {
    return blockSize < kLinkSize ? kLinkSize : blockSize;
}

}  // namespace

FbxChunkPool::FbxChunkPool(uint64_t blockSize, uint64_t chunkSize)
    : mBlockSize(RaisedBlockSize(blockSize)), mChunkSize(chunkSize), mBlocksPerChunk(chunkSize / mBlockSize) {
    // Slots are counted in 32 bits.
    if (mBlocksPerChunk > uint64_t{INT32_MAX}) mBlocksPerChunk = INT32_MAX;
}

FbxChunkPool::~FbxChunkPool() {
    Clear();
}

bool FbxChunkPool::Create(FbxChunkPoolHandle& handle, uint64_t blockSize, uint64_t chunkSize) {
    // A chunk too small for one block is refused and the handle stays as it was.
    if (chunkSize / RaisedBlockSize(blockSize) == 0) return false;
    handle.pool = FbxNew<FbxChunkPool>(blockSize, chunkSize);
    handle.owns = true;
    return true;
}

void FbxChunkPool::Destroy(FbxChunkPoolHandle& handle) {
    if (handle.owns) FbxDelete(static_cast<FbxAbstractAllocator*>(handle.pool));
    handle.pool = nullptr;
    handle.owns = false;
}

void FbxChunkPool::AddChunk() {
    FbxOwnedBlock<char> memory(static_cast<char*>(FbxAllocMemory(mChunkSize)));
    char* start = memory.get();
    // The first record whose start is not below the new one.
    int32_t low = 0;
    int32_t high = mChunks.Count();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (mChunks[middle].start < start) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // The owner holds the memory until the record is in the table, so an insertion that throws
    // does not leak it.
    mChunks.InsertAt(low, ChunkRecord{start, nullptr, 0});
    (void)memory.release();  // the table's now
    VUVUVU_POOL_POISON(start, mChunkSize);
    mCurrent = low;
    mFreeCount += mBlocksPerChunk;
}

void* FbxChunkPool::AllocateSlow() {
    if (mBlocksPerChunk == 0) return nullptr;
    if (mFreeCount == 0) {
        AddChunk();
    } else if (mCurrent == mChunks.Count()) {
        // The scan needs no end test: a nonzero free count means that some chunk has room.
        mCurrent = 0;
        while (!HasRoom(mChunks[mCurrent])) ++mCurrent;
    }
    ChunkRecord& chunk = mChunks[mCurrent];
    if (chunk.freeList) return TakeFreeBlock(chunk);
    char* block = chunk.start + uint64_t(chunk.used) * mBlockSize;
    VUVUVU_POOL_UNPOISON(block, mBlockSize);
    ++chunk.used;
    --mFreeCount;
    // A full chunk stops being current, and the record count serves as the mark for none.
    if (!HasRoom(chunk)) mCurrent = mChunks.Count();
    return block;
}

// The current chunk was tried already.
int32_t FbxChunkPool::ChunkOf(const void* block) const {
    const char* address = static_cast<const char*>(block);
    // The first record whose chunk ends past the block.
    int32_t low = 0;
    int32_t high = mChunks.Count();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        // For chunks of 1000 bytes at 1000 and 5000, address 5016 lies past the first end, 2000,
        // so the search gives record 1.
        if (mChunks[middle].start + mChunkSize > address) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

void FbxChunkPool::FreeSlow(void* block) {
    const int32_t owner = ChunkOf(block);
    assert(owner < mChunks.Count() && "the block is not from this pool");
    PushFreeBlock(mChunks[owner], block);
    if (mCurrent == mChunks.Count()) mCurrent = owner;
}

void FbxChunkPool::Clear() {
    for (const ChunkRecord& chunk : mChunks) {
        VUVUVU_POOL_UNPOISON(chunk.start, mChunkSize);
        FbxFreeMemory(chunk.start);
    }
    mChunks.Free();
    mCurrent = 0;
    mFreeCount = 0;
}

void FbxChunkPool::Reset() {
    for (ChunkRecord& chunk : mChunks) {
        chunk.freeList = nullptr;
        chunk.used = 0;
        VUVUVU_POOL_POISON(chunk.start, mChunkSize);
    }
    mCurrent = 0;
    mFreeCount = uint64_t(mChunks.Count()) * mBlocksPerChunk;
}

}  // namespace vuvuvu
