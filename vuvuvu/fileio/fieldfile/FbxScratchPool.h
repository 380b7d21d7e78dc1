#pragma once
// Buffers of decoded arrays given back when their block is freed, kept for the next
// blocks read below the same root block. Readers enter and leave many child blocks
// of similar shape; reusing their buffers keeps the memory in the process instead of
// handing it back to the system and faulting it in again for every block.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/base/FbxDynArray.h"

namespace vuvuvu {

class FbxScratchPool {
public:
    // Smaller buffers come and go through the memory handlers directly.
    static constexpr uint64_t kMinPooledBytes = 65536;
    static constexpr int32_t kMaxBuffers = 256;

    FbxScratchPool() = default;
    ~FbxScratchPool();
    FbxScratchPool(const FbxScratchPool&) = delete;
    FbxScratchPool& operator=(const FbxScratchPool&) = delete;

    // A buffer of at least bytes (16-byte aligned); capacity receives its real size.
    void* Take(uint64_t bytes, uint64_t& capacity);
    void Give(void* buffer, uint64_t capacity);

    int32_t Count() const { return mEntries.Count(); }

private:
    struct Entry {
        void* buffer;
        uint64_t capacity;
    };
    FbxDynArray<Entry> mEntries;
};

}  // namespace vuvuvu
