// The program's operator new and delete, on the library's default handlers, so that an
// open memory line counts the program's own blocks with the library's. Only a program
// linking vuvuvu::program has them (the tests keep the runtime's).

#include <cstddef>
#include <new>

#include "vuvuvu/base/memory/internal/FbxRuntimeBlocks.h"

namespace {

// As the runtime's operator new: a refused block calls the new_handler, if one is set,
// and is asked for again.
void* Allocated(size_t size) {
    for (;;) {
        try {
            return vuvuvu::runtime_blocks::Allocate(size == 0 ? 1 : size);
        } catch (const std::bad_alloc&) {
            const std::new_handler handler = std::get_new_handler();
            if (!handler) throw;
            handler();
        }
    }
}

}  // namespace

void* operator new(size_t size) {
    return Allocated(size);
}
void* operator new[](size_t size) {
    return Allocated(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocated(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}

void operator delete(void* block) noexcept {
    vuvuvu::runtime_blocks::Free(block);
}
void operator delete[](void* block) noexcept {
    vuvuvu::runtime_blocks::Free(block);
}
void operator delete(void* block, size_t) noexcept {
    vuvuvu::runtime_blocks::Free(block);
}
void operator delete[](void* block, size_t) noexcept {
    vuvuvu::runtime_blocks::Free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    vuvuvu::runtime_blocks::Free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    vuvuvu::runtime_blocks::Free(block);
}
