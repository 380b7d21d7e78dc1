/*
 * Keeps spent buffers for reuse, so that large blocks need not be allocated afresh each time. Take
 * hands out an idle buffer that fits or allocates one, and the caller owns it until Give returns
 * it with the capacity Take reported. The idle byte total must match the entries, because trimming
 * weighs it against the room left in the account.
 */
#include "vuvuvu/fieldfile/internal/FbxScratchPool.h"

#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/fieldfile/internal/FbxFileAccount.h"

namespace vuvuvu {

FbxScratchPool::~FbxScratchPool() {
    Release();
}

void FbxScratchPool::Release() {
    for (const Entry& entry : mEntries) FbxFreeMemory(entry.buffer);
    mEntries.Resize(0);
    mIdleBytes = 0;
}

void FbxScratchPool::TrimToAccount() {
    if (!mAccount) return;
    const int64_t room = mAccount->Limit() - mAccount->BufferBytes();
    // With the account already over its limit the room is negative, and the loop ends only when no
    // idle buffer is left. Freeing the largest first takes the fewest frees.
    while (!mEntries.IsEmpty() && int64_t(mIdleBytes) > room) {
        int32_t largest = 0;
        for (int32_t i = 1; i < mEntries.Count(); ++i) {
            if (mEntries[i].capacity > mEntries[largest].capacity) largest = i;
        }
        FbxFreeMemory(mEntries[largest].buffer);
        mIdleBytes -= mEntries[largest].capacity;
        mEntries.RemoveAt(largest);
    }
}

void* FbxScratchPool::Take(uint64_t bytes, uint64_t& capacity) {
    if (bytes >= kMinPooledBytes) {
        // The smallest buffer that fits, and not one far larger than needed.
        int32_t best = -1;
        for (int32_t i = 0; i < mEntries.Count(); ++i) {
            uint64_t c = mEntries[i].capacity;
            // Halving bounds the waste: a request for 100000 bytes accepts capacities from 100000
            // to 200001.
            if (c >= bytes && c / 2 <= bytes && (best < 0 || c < mEntries[best].capacity)) best = i;
        }
        if (best >= 0) {
            Entry entry = mEntries[best];
            mEntries.RemoveAt(best);
            mIdleBytes -= entry.capacity;
            capacity = entry.capacity;
            return entry.buffer;
        }
    }
    // The new array is spent by now: idle buffers make room for it first.
    TrimToAccount();
    capacity = bytes;
    // An empty request still gets a block of one byte, though the capacity reported is 0.
    return FbxAllocBytes(bytes ? bytes : 1);
}

void FbxScratchPool::Give(void* buffer, uint64_t capacity) {
    if (!buffer) return;
    if (capacity < kMinPooledBytes || mEntries.Count() >= kMaxBuffers) {
        FbxFreeMemory(buffer);
        return;
    }
    try {
        mEntries.Append(Entry{buffer, capacity});
        // Counted only after the append succeeded; if that throws, the buffer is freed and the
        // total stays right.
        mIdleBytes += capacity;
    } catch (const std::bad_alloc&) {
        FbxFreeMemory(buffer);
    }
    TrimToAccount();
}

}  // namespace vuvuvu
