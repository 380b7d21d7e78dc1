#pragma once
// Recycles blocks of one size through a last-in first-out free list, so that the
// most recently freed block is reused first. The list runs through the free blocks
// themselves, so that it takes no memory of its own, and taking a block back never
// allocates. A concurrent pool may be shared between threads; a plain one belongs to
// one thread.

#include <cstdint>

#include "vuvuvu/base/threads/FbxSpinLock.h"

namespace vuvuvu {

// An intrusive stack under a spin lock: a free block's first 8 bytes hold the
// next free block.
class FbxLockedStack {
public:
    void Push(void* block);
    // Null when empty.
    void* Pop();

private:
    FbxSpinLock mLock;
    void* mHead = nullptr;
};

class FbxBlockPool {
public:
    FbxBlockPool() = default;
    ~FbxBlockPool() { Reset(); }
    FbxBlockPool(const FbxBlockPool&) = delete;
    FbxBlockPool& operator=(const FbxBlockPool&) = delete;

    // Makes count blocks of blockSize bytes ready (none when blockSize is 0). A
    // pool that is not resizable makes new blocks only while its free count is
    // below count. Blocks are at least 8 bytes, the room a free one holds its link
    // in. Re-initialising resets the pool first.
    void Init(uint64_t blockSize, int64_t count, bool resizable, bool concurrent);

    // The newest free block, else a new one when allowed, else null. Blocks are
    // not cleared.
    void* Allocate();
    // Hands a block back to the pool, without allocating; null is ignored.
    void Release(void* block);
    // Frees every block in the free list.
    void Flush();
    // Flushes and returns the pool to its uninitialised state. Blocks still
    // handed out are their holders' concern.
    void Reset();

    int64_t FreeCount() const;
    uint64_t BlockSize() const { return mBlockSize; }

private:
    // The newest free block, taken off the free list and its count; null when none.
    void* Pop();

    int64_t mMaximum = 0;
    int64_t mFreeCount = 0;
    void* mPlainHead = nullptr;  // a plain pool's newest free block
    FbxLockedStack mLockedStack;
    uint64_t mBlockSize = 0;
    bool mResizable = false;
    bool mConcurrent = false;
};

}  // namespace vuvuvu
