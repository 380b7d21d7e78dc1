#pragma once
// The bytes the library's allocator holds while a scope lasts and their peak, the bytes
// asked of it in all and the largest block asked, for the tests that hold what a step
// keeps or makes to what it spent. A block weighs what
// malloc_usable_size gives for it, on allocation and on release alike, so a block made
// before the scope and freed inside it counts below zero: the figures are changes from
// the scope's start.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu::testing {

inline std::atomic<int64_t> gLiveBytesNow = 0;
inline std::atomic<int64_t> gLiveBytesPeak = 0;
inline std::atomic<int64_t> gLiveBytesAsked = 0;
inline std::atomic<int64_t> gLiveBytesLargest = 0;
inline FbxMemoryHandlers gLiveBytesBefore;

inline void LiveBytesAdd(int64_t bytes) {
    const int64_t now = gLiveBytesNow.fetch_add(bytes) + bytes;
    int64_t peak = gLiveBytesPeak.load();
    while (now > peak && !gLiveBytesPeak.compare_exchange_weak(peak, now)) {
    }
}

// A reallocation asks for its whole new size.
inline void LiveBytesAsk(size_t size) {
    gLiveBytesAsked += int64_t(size);
    int64_t largest = gLiveBytesLargest.load();
    while (int64_t(size) > largest && !gLiveBytesLargest.compare_exchange_weak(largest, int64_t(size))) {
    }
}

inline int64_t LiveBytesOf(void* block) {
    return block ? int64_t(malloc_usable_size(block)) : 0;
}

inline void* LiveBytesMalloc(size_t size) {
    LiveBytesAsk(size);
    void* block = gLiveBytesBefore.malloc ? gLiveBytesBefore.malloc(size) : std::malloc(size);
    LiveBytesAdd(LiveBytesOf(block));
    return block;
}

inline void* LiveBytesCalloc(size_t count, size_t size) {
    LiveBytesAsk(count * size);
    void* block = gLiveBytesBefore.calloc ? gLiveBytesBefore.calloc(count, size) : std::calloc(count, size);
    LiveBytesAdd(LiveBytesOf(block));
    return block;
}

// The old block is weighed before the call: after a move its size is no longer ours
// to ask. A failed call leaves it as it was.
inline void* LiveBytesRealloc(void* block, size_t size) {
    LiveBytesAsk(size);
    const int64_t before = LiveBytesOf(block);
    void* moved =
        gLiveBytesBefore.realloc ? gLiveBytesBefore.realloc(block, size) : std::realloc(block, size);
    if (moved) {
        LiveBytesAdd(-before);
        LiveBytesAdd(LiveBytesOf(moved));
    }
    return moved;
}

inline void LiveBytesFree(void* block) {
    LiveBytesAdd(-LiveBytesOf(block));
    if (gLiveBytesBefore.free) {
        gLiveBytesBefore.free(block);
    } else {
        std::free(block);
    }
}

// Counts until the scope ends, on every thread; one scope at a time.
class FbxLiveBytes {
public:
    FbxLiveBytes() {
        gLiveBytesNow = 0;
        gLiveBytesPeak = 0;
        gLiveBytesAsked = 0;
        gLiveBytesLargest = 0;
        gLiveBytesBefore = FbxGetMemoryHandlers();
        FbxSetMemoryHandlers({&LiveBytesMalloc, &LiveBytesCalloc, &LiveBytesRealloc, &LiveBytesFree});
    }
    ~FbxLiveBytes() { FbxSetMemoryHandlers(gLiveBytesBefore); }
    FbxLiveBytes(const FbxLiveBytes&) = delete;
    FbxLiveBytes& operator=(const FbxLiveBytes&) = delete;

    int64_t Now() const { return gLiveBytesNow; }
    int64_t Peak() const { return gLiveBytesPeak; }
    int64_t Asked() const { return gLiveBytesAsked; }
    int64_t Largest() const { return gLiveBytesLargest; }
};

}  // namespace vuvuvu::testing
