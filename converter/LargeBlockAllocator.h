#pragma once
// The allocator of the converter's big lists (vertices, indices, the sharing
// table): they take memory through the scene library's allocator, which asks the
// system for large pages on big blocks. They are filled right after they are
// made, and with small pages every 4 KB of them took a fault of its own.

#include <cstddef>

#include "vuvuvu/base/FbxMemory.h"

namespace tarvik {

template <typename T>
struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) {}

    // Throws std::bad_alloc, also when n x sizeof(T) overflows.
    T* allocate(size_t n) {
        return static_cast<T*>(vuvuvu::FbxAllocMemory(size_t(vuvuvu::FbxCheckedSize(n, sizeof(T)))));
    }
    void deallocate(T* block, size_t) { vuvuvu::FbxFreeMemory(block); }

    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const {
        return true;
    }
};

}  // namespace tarvik
