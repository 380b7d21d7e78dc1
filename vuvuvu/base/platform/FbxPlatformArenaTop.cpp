#include "vuvuvu/base/platform/internal/FbxPlatformArenaTop.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "vuvuvu/base/platform/internal/FbxPlatformHeapChunks.h"
#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

namespace vuvuvu::platform {

#if defined(__GLIBC__) && !defined(VUVUVU_SANITIZER_HEAP)

size_t GiveBackTop() {
    const size_t top = mallinfo2().keepcost;
    if (top < 4 * PageBytes()) return 0;
    void* block = std::malloc(top - 2 * chunks::kLeastChunk);
    if (!block) return 0;
    const size_t capacity = malloc_usable_size(block);
    bool wasTop = false;
    if (!chunks::MappedByItself(capacity)) {
        wasTop = mallinfo2().keepcost == top - chunks::ChunkOf(capacity);
        // Counted as given back only where the system took the advice: it refuses it
        // over the system's huge pages (glibc.malloc.hugetlb=2 where some are set aside).
        const uintptr_t page = PageBytes();
        const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + capacity) & ~(page - 1);
        const bool advised =
            end > start && madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0;
        wasTop = wasTop && advised;
    }
    std::free(block);
    return wasTop ? top : 0;
}

#else

size_t GiveBackTop() {
    return 0;
}

#endif

}  // namespace vuvuvu::platform
