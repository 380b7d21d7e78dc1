#include "vuvuvu/base/containers/FbxBlockPool.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/threads/FbxAtomic.h"
#include "vuvuvu/base/threads/FbxMutex.h"

namespace vuvuvu {

void FbxLockedStack::Push(void* block) {
    FbxLockGuard<FbxSpinLock> guard(mLock);
    std::memcpy(block, &mHead, sizeof(void*));
    mHead = block;
}

void* FbxLockedStack::Pop() {
    // The head is read under the lock: another thread may take the last block
    // between a check outside it and the unlink.
    FbxLockGuard<FbxSpinLock> guard(mLock);
    void* block = mHead;
    if (block) std::memcpy(&mHead, block, sizeof(void*));
    return block;
}

void FbxBlockPool::Init(uint64_t blockSize, int64_t count, bool resizable, bool concurrent) {
    Reset();
    if (count < 0) count = 0;
    mMaximum = resizable ? std::numeric_limits<int64_t>::max() : count;
    mFreeCount = 0;
    mBlockSize = concurrent && blockSize < sizeof(void*) ? sizeof(void*) : blockSize;
    mResizable = resizable;
    mConcurrent = concurrent;
    if (blockSize == 0) return;
    if (!mConcurrent) MakePlainRoom(count);
    for (int64_t i = 0; i < count; ++i) {
        FbxOwnedBlock<void> block(FbxAllocMemory(mBlockSize));
        Release(block.get());
        (void)block.release();  // the pool's now
        if (!mConcurrent) ++mPlainMade;
    }
}

void FbxBlockPool::MakePlainRoom(int64_t blocks) {
    const int64_t capacity = mPlainList.Capacity();
    if (blocks <= capacity || blocks > INT32_MAX) return;
    mPlainList.Reserve(int32_t(std::clamp<int64_t>(capacity * 2, blocks, INT32_MAX)));
}

void* FbxBlockPool::Pop() {
    if (mConcurrent) return mLockedStack.Pop();
    const int32_t count = mPlainList.Count();
    if (count == 0) return nullptr;
    void* block = mPlainList[count - 1];
    mPlainList.RemoveAt(count - 1);
    return block;
}

void* FbxBlockPool::Allocate() {
    if (void* block = Pop()) {
        if (mConcurrent) {
            FbxAtomicDecrement(mFreeCount);
        } else {
            --mFreeCount;
        }
        return block;
    }
    if (!mResizable && FreeCount() >= mMaximum) return nullptr;
    if (mConcurrent) return FbxAllocMemory(mBlockSize);
    // The free list keeps room for every block made, so that giving one back, as
    // teardown does, never allocates.
    MakePlainRoom(mPlainMade + 1);
    void* block = FbxAllocMemory(mBlockSize);
    ++mPlainMade;
    return block;
}

void FbxBlockPool::Release(void* block) {
    if (!block) return;
    if (mConcurrent) {
        mLockedStack.Push(block);
        FbxAtomicIncrement(mFreeCount);
    } else {
        mPlainList.Append(block);
        ++mFreeCount;
    }
}

void FbxBlockPool::Flush() {
    while (void* block = Pop()) {
        if (mConcurrent) {
            FbxAtomicDecrement(mFreeCount);
        } else {
            --mFreeCount;
            if (mPlainMade > 0) --mPlainMade;
        }
        FbxFreeMemory(block);
    }
}

void FbxBlockPool::Reset() {
    Flush();
    mPlainList.Free();
    mPlainMade = 0;
    mMaximum = 0;
    mFreeCount = 0;
    mBlockSize = 0;
    mResizable = false;
    mConcurrent = false;
}

int64_t FbxBlockPool::FreeCount() const {
    return __atomic_load_n(&mFreeCount, __ATOMIC_SEQ_CST);
}

}  // namespace vuvuvu
