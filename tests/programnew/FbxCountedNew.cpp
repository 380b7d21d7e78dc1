// The program's operator new, counted while an FbxCountedNew scope lasts; the
// blocks come from malloc, as the runtime's own operator new takes them.

#include "tests/programnew/FbxCountedNew.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Shared by the throwing and the nothrow forms below. An alignment of 0 stands for a plain request
// and leads to malloc.
void* Counted(size_t size, size_t alignment) {
    if (vuvuvu::testing::gNewCounting.load(std::memory_order_relaxed)) {
        // Counts the size as asked, before any rounding and before the block is known to exist, so
        // a refused request is counted too.
        vuvuvu::testing::gNewBytes += int64_t(size);
        ++vuvuvu::testing::gNewBlocks;
    }
    // malloc(0) may return null, which would be mistaken for a refusal below.
    if (size == 0) size = 1;
    // aligned_alloc wants a multiple of the alignment, so 100 bytes at 64 become 163 / 64 * 64 =
    // 128. Smaller alignments are met by malloc already.
    void* block = alignment > alignof(std::max_align_t)
                      ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                      : std::malloc(size);
    if (!block) throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(size_t size) {
    return Counted(size, 0);
}
void* operator new[](size_t size) {
    return Counted(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return Counted(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return Counted(size, size_t(alignment));
}
// The exception must be caught here, since one leaving a noexcept function ends the program.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Counted(size, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    // Passes on to the single-object form, which does the counting, so an array is counted once.
    return ::operator new(size, std::nothrow);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return Counted(size, size_t(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return ::operator new(size, alignment, std::nothrow);
}

// Every delete form ends in free, which takes blocks of malloc and aligned_alloc alike; size and
// alignment are not needed.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
