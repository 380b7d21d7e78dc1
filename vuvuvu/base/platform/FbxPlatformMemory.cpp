#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

namespace vuvuvu::platform {
namespace {

// Passes the whole pages inside the block to madvise, the advice ignored where it
// fails; true when there were any to pass.
bool AdviseWholePages(void* block, size_t size, int advice) {
    constexpr uintptr_t kPage = 4096;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kPage - 1);
    if (end <= start) return false;
    madvise(reinterpret_cast<void*>(start), end - start, advice);
    return true;
}

}  // namespace

void AdviseLargeBlock(void* block, size_t size) {
#ifdef MADV_HUGEPAGE
    AdviseWholePages(block, size, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // Large pages start on 2 MB boundaries: the small pages before the first
    // one would each take a fault, and a block is filled from its start.
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t firstLargePage = (start + kLargePage - 1) & ~(kLargePage - 1);
    if (firstLargePage > start && firstLargePage - start < size)
        AdviseWholePages(block, firstLargePage - start, MADV_POPULATE_WRITE);
#endif
#else
    (void)block;
    (void)size;
#endif
}

void PopulateBlock(void* block, size_t size) {
#ifdef MADV_POPULATE_WRITE
    AdviseWholePages(block, size, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)size;
#endif
}

bool ReleaseWholePages(void* block, size_t size) {
    // Even a refused call may have dropped some of the pages: the caller takes them as gone.
    return AdviseWholePages(block, size, MADV_DONTNEED);
}

size_t BlockCapacity(void* block) {
#ifdef __GLIBC__
    return block ? malloc_usable_size(block) : 0;
#else
    (void)block;
    return 0;
#endif
}

}  // namespace vuvuvu::platform
