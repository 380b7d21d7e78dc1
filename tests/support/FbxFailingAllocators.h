#pragma once
// Memory handlers that fail on purpose, for the tests of what a failed allocation
// leaves behind.

#include <cstddef>
#include <cstdlib>

namespace vuvuvu::testing {

inline void* FailingRealloc(void*, size_t) {
    return nullptr;
}

// Allocations that succeed until the count runs out.
inline int gAllocationsLeft = 0;
inline void* CountedMalloc(size_t size) {
    return gAllocationsLeft-- > 0 ? std::malloc(size) : nullptr;
}
inline void* CountedRealloc(void* block, size_t size) {
    return gAllocationsLeft-- > 0 ? std::realloc(block, size) : nullptr;
}

}  // namespace vuvuvu::testing
