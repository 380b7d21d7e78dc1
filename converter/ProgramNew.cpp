// The program's own allocations go through the library's allocator, so that the
// run's memory line counts them with the scene's. Linked into tarvik only: the
// tests that link the converter's steps keep the runtime's operator new.
// Over-aligned types keep the runtime's aligned forms, which the line does not see.

#include <cstddef>
#include <new>

#include "vuvuvu/base/FbxMemory.h"

void* operator new(size_t size) {
    return vuvuvu::FbxAllocMemory(size == 0 ? 1 : size);
}
void* operator new[](size_t size) {
    return ::operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}

void operator delete(void* block) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
void operator delete[](void* block) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
void operator delete(void* block, size_t) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
void operator delete[](void* block, size_t) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
