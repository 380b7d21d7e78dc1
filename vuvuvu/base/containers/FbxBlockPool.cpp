#include "vuvuvu/base/containers/FbxBlockPool.h"

#include <cstring>
#include <limits>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/threads/FbxAtomic.h"
#include "vuvuvu/base/threads/FbxMutex.h"

namespace vuvuvu {
namespace {

// A free list through its blocks: a free block's first 8 bytes hold the next one.
void PushFree(void*& head, void* block) {
    std::memcpy(block, &head, sizeof(void*));
    head = block;
}

// Null when the list is empty.
void* PopFree(void*& head) {
    void* block = head;
    if (block) std::memcpy(&head, block, sizeof(void*));
    return block;
}

}  // namespace

void FbxLockedStack::Push(void* block) {
    FbxLockGuard<FbxSpinLock> guard(mLock);
    PushFree(mHead, block);
}

void* FbxLockedStack::Pop() {
    // The head is read under the lock: another thread may take the last block
    // between a check outside it and the unlink.
    FbxLockGuard<FbxSpinLock> guard(mLock);
    return PopFree(mHead);
}

void FbxBlockPool::Init(uint64_t blockSize, int64_t count, bool resizable, bool concurrent) {
    Reset();
    if (count < 0) count = 0;
    mMaximum = resizable ? std::numeric_limits<int64_t>::max() : count;
    mFreeCount = 0;
    mBlockSize = blockSize < sizeof(void*) ? sizeof(void*) : blockSize;
    mResizable = resizable;
    mConcurrent = concurrent;
    if (blockSize == 0) return;
    for (int64_t i = 0; i < count; ++i) Release(FbxAllocMemory(mBlockSize));
}

void* FbxBlockPool::Pop() {
    if (mConcurrent) {
        void* block = mLockedStack.Pop();
        if (block) FbxAtomicDecrement(mFreeCount);
        return block;
    }
    void* block = PopFree(mPlainHead);
    if (block) --mFreeCount;
    return block;
}

void* FbxBlockPool::Allocate() {
    if (void* block = Pop()) return block;
    if (!mResizable && FreeCount() >= mMaximum) return nullptr;
    return FbxAllocMemory(mBlockSize);
}

void FbxBlockPool::Release(void* block) {
    if (!block) return;
    if (mConcurrent) {
        mLockedStack.Push(block);
        FbxAtomicIncrement(mFreeCount);
    } else {
        PushFree(mPlainHead, block);
        ++mFreeCount;
    }
}

void FbxBlockPool::Flush() {
    while (void* block = Pop()) FbxFreeMemory(block);
}

void FbxBlockPool::Reset() {
    Flush();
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
