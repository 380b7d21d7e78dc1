#pragma once
// Memory handlers that fail on purpose, for the tests of what a failed allocation
// leaves behind.

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdlib>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu::testing {

inline void* FailingRealloc(void*, size_t) {
    return nullptr;
}

// Allocations that succeed until the count runs out, on any thread.
inline std::atomic<int> gAllocationsLeft = 0;
inline void* CountedMalloc(size_t size) {
    return gAllocationsLeft-- > 0 ? std::malloc(size) : nullptr;
}
inline void* CountedRealloc(void* block, size_t size) {
    return gAllocationsLeft-- > 0 ? std::realloc(block, size) : nullptr;
}

// Lets the next `allowed` allocations and reallocations through and fails the rest,
// until the scope ends; without a limit it only counts them. Threads share the count,
// so which of their allocations fails first is theirs to race for.
class FbxAllocationLimit {
public:
    static constexpr int kUnlimited = INT_MAX;

    explicit FbxAllocationLimit(int allowed) : mAllowed(allowed), mBefore(FbxGetMemoryHandlers()) {
        FbxSetMemoryHandlers(Counted());
        gAllocationsLeft = allowed;
    }
    ~FbxAllocationLimit() { FbxSetMemoryHandlers(mBefore); }
    FbxAllocationLimit(const FbxAllocationLimit&) = delete;
    FbxAllocationLimit& operator=(const FbxAllocationLimit&) = delete;

    // The allocations let through so far.
    int Used() const {
        const int left = gAllocationsLeft;
        return mAllowed - (left < 0 ? 0 : left);
    }
    // Whether an allocation was refused.
    bool Refused() const { return gAllocationsLeft < 0; }

private:
    // The handlers in force, with malloc and realloc counted.
    static FbxMemoryHandlers Counted() {
        FbxMemoryHandlers counted = FbxGetMemoryHandlers();
        counted.malloc = &CountedMalloc;
        counted.realloc = &CountedRealloc;
        return counted;
    }

    int mAllowed;
    FbxMemoryHandlers mBefore;
};

}  // namespace vuvuvu::testing
