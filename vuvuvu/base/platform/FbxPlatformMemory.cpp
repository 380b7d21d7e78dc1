#include "vuvuvu/base/platform/FbxPlatformMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace vuvuvu::platform {

void AdviseLargeBlock(void* block, size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kPage = 4096;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kPage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace vuvuvu::platform
