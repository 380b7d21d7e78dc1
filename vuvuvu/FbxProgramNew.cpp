// The program's operator new and delete, through the library's handlers, so that an
// open memory line counts the program's own blocks with the library's. Only a program
// linking vuvuvu::program has them (the tests keep the runtime's).

#include <cstddef>
#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"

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
