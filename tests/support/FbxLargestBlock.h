#pragma once
// The largest block asked of the library's allocator while a scope lasts, for the
// tests that bound what a step allocates beside its input.

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu::testing {

inline size_t gLargestBlockSeen = 0;
inline FbxMallocHandler gLargestBlockMalloc = nullptr;
inline FbxCallocHandler gLargestBlockCalloc = nullptr;
inline FbxReallocHandler gLargestBlockRealloc = nullptr;

inline void* LargestBlockMalloc(size_t size) {
    gLargestBlockSeen = std::max(gLargestBlockSeen, size);
    return gLargestBlockMalloc ? gLargestBlockMalloc(size) : std::malloc(size);
}

inline void* LargestBlockCalloc(size_t count, size_t size) {
    gLargestBlockSeen = std::max(gLargestBlockSeen, count * size);
    return gLargestBlockCalloc ? gLargestBlockCalloc(count, size) : std::calloc(count, size);
}

inline void* LargestBlockRealloc(void* block, size_t size) {
    gLargestBlockSeen = std::max(gLargestBlockSeen, size);
    return gLargestBlockRealloc ? gLargestBlockRealloc(block, size) : std::realloc(block, size);
}

// Watches allocations and reallocations until the scope ends; one thread at a
// time allocates meanwhile.
class FbxLargestBlock {
public:
    FbxLargestBlock() {
        gLargestBlockSeen = 0;
        gLargestBlockMalloc = FbxSetMallocHandler(&LargestBlockMalloc);
        gLargestBlockCalloc = FbxSetCallocHandler(&LargestBlockCalloc);
        gLargestBlockRealloc = FbxSetReallocHandler(&LargestBlockRealloc);
    }
    ~FbxLargestBlock() {
        FbxSetMallocHandler(gLargestBlockMalloc);
        FbxSetCallocHandler(gLargestBlockCalloc);
        FbxSetReallocHandler(gLargestBlockRealloc);
    }
    FbxLargestBlock(const FbxLargestBlock&) = delete;
    FbxLargestBlock& operator=(const FbxLargestBlock&) = delete;

    size_t Bytes() const { return gLargestBlockSeen; }
};

}  // namespace vuvuvu::testing
