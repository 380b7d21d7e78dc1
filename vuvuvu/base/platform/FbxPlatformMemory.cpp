#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "vuvuvu/base/platform/internal/FbxPlatformHeapChunks.h"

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

size_t PageBytes() {
    static const size_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? size_t(size) : size_t{4096};
    }();
    return page;
}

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

size_t MostResident(size_t mapped, size_t front) {
    constexpr size_t kLargePage = kLargePageBytes;
    const size_t page = PageBytes();
    if (front >= mapped) return mapped;
    const auto roundedUp = [](size_t bytes, size_t to) { return (bytes + to - 1) / to * to; };
    // Written pages before the first large page, then whole large pages: wherever that
    // one starts, the front ends at most a large page less a page past its last page.
    // The tail adds a page, or a whole large page where the mapping ends on one, which
    // sets where the first starts.
    const size_t firstWhereTailIsLarge = mapped % kLargePage;
    const size_t frontThen =
        front > firstWhereTailIsLarge
            ? firstWhereTailIsLarge + roundedUp(front - firstWhereTailIsLarge, kLargePage)
            : firstWhereTailIsLarge;
    const size_t frontPages = roundedUp(front, page);
    const size_t most = (frontPages > frontThen ? frontPages : frontThen) + kLargePage;
    return most < mapped ? most : mapped;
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

size_t BlockCost(size_t capacity) {
    return chunks::ChunkOf(capacity);
}

size_t FreshBlockCost(size_t size) {
    return chunks::FreshChunk(size, PageBytes());
}

bool TellsBlockCapacity() {
#if defined(VUVUVU_SANITIZER_HEAP) || defined(__GLIBC__)
    static const bool tells = [] {
#if !defined(VUVUVU_SANITIZER_HEAP)
        // A malloc put in glibc's place (LD_PRELOAD) without a malloc_usable_size of its
        // own would have glibc's read a chunk header glibc never wrote.
        Dl_info mallocFrom{};
        Dl_info sizeFrom{};
        void* const allocate = dlsym(RTLD_DEFAULT, "malloc");
        void* const capacity = dlsym(RTLD_DEFAULT, "malloc_usable_size");
        if (!allocate || !capacity || !dladdr(allocate, &mallocFrom) || !dladdr(capacity, &sizeFrom) ||
            mallocFrom.dli_fbase != sizeFrom.dli_fbase)
            return false;
#endif
        for (size_t size : {size_t{1}, size_t{100}, size_t{1000}, size_t{100000}}) {
            void* block = std::malloc(size);
            const size_t held = block ? malloc_usable_size(block) : 0;
            std::free(block);
            if (held < size || held - size > size + 4096) return false;
        }
        return true;
    }();
    return tells;
#else
    return false;
#endif
}

bool KnowsBlockCost() {
#if defined(VUVUVU_SANITIZER_HEAP) || defined(__GLIBC__)
    // A program may put another malloc in glibc's place; its blocks are then held
    // otherwise, which the rounding of a few small blocks shows.
    static const bool known = [] {
        if (!TellsBlockCapacity()) return false;
        for (size_t size : {size_t{1}, size_t{100}, size_t{1000}}) {
            void* block = std::malloc(size);
            const size_t held = block ? malloc_usable_size(block) : 0;
            std::free(block);
            // glibc may hand out a free chunk a little larger than asked, its rest too
            // small to be a chunk of its own (with its per-thread cache off, say).
            const size_t expected = chunks::ExpectedCapacity(size);
            if (held < expected || held - expected >= chunks::kLeastChunk || held % 16 != expected % 16)
                return false;
        }
        return true;
    }();
    return known;
#else
    return false;
#endif
}

bool FillsFreshBlocks() {
#if defined(VUVUVU_SANITIZER_HEAP)
    // The sanitizer fills only the first few KiB of a block (malloc_fill_byte).
    return false;
#elif defined(__GLIBC__)
    // glibc's perturb byte (MALLOC_PERTURB_, its tunable, mallopt) has malloc fill each
    // block it makes, all but those of its per-thread cache: a block too large for
    // that cache, written, freed and asked for again then no longer holds what was
    // written past the heap's own links. Two patterns, as the fill may be either; a
    // heap that hands out another chunk tells nothing. The barriers keep the compiler
    // from dropping the writing of a block that is freed unread.
    constexpr size_t kBytes = size_t{8} << 10;
    constexpr size_t kPastLinks = 32;
    constexpr size_t kLooked = 64;
    for (const unsigned char pattern : {0x5a, 0xc3}) {
        auto* block = static_cast<unsigned char*>(std::malloc(kBytes));
        if (!block) return false;
        std::memset(block, pattern, kLooked);
        __asm__ volatile("" : : "r"(block) : "memory");
        const uintptr_t was = reinterpret_cast<uintptr_t>(block);
        std::free(block);
        auto* again = static_cast<unsigned char*>(std::malloc(kBytes));
        if (!again) return false;
        __asm__ volatile("" : : "r"(again) : "memory");
        bool kept = true;
        for (size_t i = kPastLinks; i < kLooked; ++i) kept = kept && again[i] == pattern;
        const bool same = reinterpret_cast<uintptr_t>(again) == was;
        std::free(again);
        if (same && !kept) return true;
    }
    return false;
#else
    return false;
#endif
}

bool MapsUntouched(size_t capacity) {
#if defined(VUVUVU_SANITIZER_HEAP)
    (void)capacity;
    return true;
#elif defined(__GLIBC__)
    return !KnowsBlockCost() || chunks::MappedByItself(capacity);
#else
    (void)capacity;
    return true;
#endif
}

bool GrowsByMovingPages(size_t capacity) {
#if defined(__GLIBC__) && !defined(VUVUVU_SANITIZER_HEAP)
    // glibc's realloc of a mapped block is mremap; it copies only where that fails,
    // for want of the very room a copy would need, or for a mapping of huge pages,
    // whose size glibc then rounds to a whole number of them: a block past any
    // threshold glibc sets itself shows which.
    static const bool moves = [] {
        if (!KnowsBlockCost()) return false;
        constexpr size_t kAsked = (size_t{33} << 20) + 100;
        void* block = std::malloc(kAsked);
        if (!block) return false;
        const size_t held = malloc_usable_size(block);
        std::free(block);
        return chunks::MappedByItself(held) && (held + chunks::kMappedHeader) % kLargePageBytes != 0;
    }();
    return moves && chunks::MappedByItself(capacity);
#else
    (void)capacity;
    return false;
#endif
}

bool HoldAcrossFork(void (*take)(), void (*give)()) {
    return pthread_atfork(take, give, give) == 0;
}

}  // namespace vuvuvu::platform
