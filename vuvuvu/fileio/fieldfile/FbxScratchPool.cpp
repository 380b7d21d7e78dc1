/*
 * Keeps idle buffers for reuse: Take passes ownership to the caller, Give passes it back, and the
 * destructor frees only those not handed out.
 */
#include "vuvuvu/fileio/fieldfile/FbxScratchPool.h"

#include <new>

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {

FbxScratchPool::~FbxScratchPool() {
    for (const Entry& entry : mEntries) FbxFreeMemory(entry.buffer);
}

void* FbxScratchPool::Take(uint64_t bytes, uint64_t& capacity) {
    if (bytes >= kMinPooledBytes) {
        // The smallest buffer that fits, and not one far larger than needed.
        int32_t best = -1;
        for (int32_t i = 0; i < mEntries.Count(); ++i) {
            uint64_t c = mEntries[i].capacity;
            // For 100000 bytes, capacities from 100000 to 200001 qualify; on a tie the earlier
            // entry stays.
            if (c >= bytes && c / 2 <= bytes && (best < 0 || c < mEntries[best].capacity)) best = i;
        }
        if (best >= 0) {
            // Copied out first, because RemoveAt drops the entry.
            Entry entry = mEntries[best];
            mEntries.RemoveAt(best);
            capacity = entry.capacity;
            return entry.buffer;
        }
    }
    capacity = bytes;
    // A zero request still allocates one byte, though capacity reports 0.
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
    } catch (const std::bad_alloc&) {
        // The entry was not stored, so the buffer is freed here instead of leaking.
        FbxFreeMemory(buffer);
    }
}

}  // namespace vuvuvu
