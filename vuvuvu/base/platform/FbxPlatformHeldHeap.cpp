#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vuvuvu/base/platform/internal/FbxPlatformArenaHeaps.h"
#include "vuvuvu/base/platform/internal/FbxPlatformArenaTop.h"
#include "vuvuvu/base/platform/internal/FbxPlatformHeapChunks.h"
#include "vuvuvu/base/platform/internal/FbxPlatformMallocInfo.h"
#include "vuvuvu/base/platform/internal/FbxPlatformResidentPages.h"

// The heap held to lines (HoldHeap) and its measures: glibc's settings, where its
// arena grows, and what it holds and can hold resident.

namespace vuvuvu::platform {

#if defined(__GLIBC__) && !defined(VUVUVU_SANITIZER_HEAP)

namespace {

// Where the arena started when the heap was held: its blocks lie between this and
// the break. 0 until then.
uintptr_t gArenaStart = 0;
// Set when the heap is held, and for good when the arena is found grown by mappings
// since (NoteArenaMapped, ArenaGrowsByMapping).
std::atomic<bool> gArenaMapped{false};
// Volatile, or the compiler drops the block no one reads.
void* volatile gKeptTop = nullptr;
// PR_SET_THP_DISABLE's flag for "but where madvise asks for them" (Linux 6.18 on).
constexpr unsigned long kThpDisableExceptAdvised = 1ul << 1;

// Whether the system backs any page of a mapping with a large page where it can
// ("always"), not only those advised to.
bool BacksAnyPageLarge() {
    char text[128];
    return ReadSystemFile("/sys/kernel/mm/transparent_hugepage/enabled", text, sizeof text) &&
           std::strstr(text, "[always]") != nullptr;
}

// A system that backs any touched page of an arena that grows by mappings with a
// large page would have a small block cost 2 MiB: large pages only where asked for,
// where the system can tell, else none. Only a held heap's arena grows so.
void KeepLargePagesToAdvised() {
    if (BacksAnyPageLarge() && prctl(PR_SET_THP_DISABLE, 1, kThpDisableExceptAdvised, 0, 0) != 0)
        prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
}

bool LiesBelowBreak(void* block, size_t capacity) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    return !chunks::MappedByItself(capacity) && start >= gArenaStart && start + capacity <= HeapBreak();
}

// The main arena by size class, as malloc_info lists them, with the other arenas'
// heaps by what the system holds resident where every one is found in the list of
// mappings (their free chunks' pricing would count again what the process held when
// a line opened), else by size class too. The list of mappings is read once, and
// only where there are other arenas; `found` tells how many heaps it showed.
ArenaMeasure Measured(const MallocInfoReader& reader, int* found = nullptr) {
    ArenaMeasure measure = reader.main;
    const ArenaHeaps others = reader.heaps > 1 ? MeasureArenaHeaps(reader.otherHeaps) : ArenaHeaps{};
    if (found) *found = others.found;
    if (others.found > 0 && size_t(others.found) == reader.otherHeaps) {
        measure.held += others.resident;
        measure.resident += others.resident;
    } else {
        measure.held += reader.others.held;
        measure.resident += reader.others.resident;
    }
    return measure;
}

}  // namespace

bool HoldHeap(size_t mapFrom) {
    // Under another malloc glibc's settings below would hold nothing.
    if (!KnowsBlockCost()) return false;
    // A fixed threshold also ends glibc's own: without it, the first large block
    // freed raises the threshold to its size, and later large blocks stay in the heap.
    // The pad is glibc's usual one, fixed so that kHeapGrowthSlack holds, and the
    // count of mapped blocks glibc's usual one, which a user's 0 would turn into
    // blocks of any size in the arena. A perturb byte is set back too: glibc would
    // fill every block it hands out with it, the room of a large one never written
    // by its owner included, which the line counts only as it is written.
    constexpr int kGlibcMappedBlocks = 65536;
    if (mapFrom > size_t(INT32_MAX) || mallopt(M_ARENA_MAX, 1) != 1 ||
        mallopt(M_MMAP_THRESHOLD, int(mapFrom)) != 1 || mallopt(M_TOP_PAD, 128 << 10) != 1 ||
        mallopt(M_MMAP_MAX, kGlibcMappedBlocks) != 1 || mallopt(M_PERTURB, 0) != 1)
        return false;
    // A user's pad has grown the arena already, before main: that room goes back.
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    gArenaStart = HeapBreak() - info.arena;
    // No setting takes back glibc's mapping of its arena: a block of it shows where
    // the arena grows.
    void* probe = std::malloc(1);
    gArenaMapped.store(!probe || !LiesBelowBreak(probe, malloc_usable_size(probe)),
                       std::memory_order_relaxed);
    std::free(probe);
    // glibc gives no top of such an arena back, and a user's pad may have made it
    // large: a block kept for good takes it, its pages never written, so that the top
    // (which a measure counts whole) is no more than the arena's growth leaves.
    if (gArenaMapped) {
        const size_t top = mallinfo2().keepcost;
        if (top > kLargePageBytes) gKeptTop = std::malloc(top - 2 * chunks::kLeastChunk);
    }
    if (gArenaMapped) KeepLargePagesToAdvised();
    return true;
}

void NoteArenaMapped() {
    if (gArenaMapped.exchange(true, std::memory_order_relaxed)) return;
    KeepLargePagesToAdvised();
}

bool ArenaGrowsByMapping() {
    // glibc counts every byte it took for the arena; past what lies below the break,
    // it took mappings (the break could not move), and keeps taking them.
    if (!gArenaMapped.load(std::memory_order_relaxed) && mallinfo2().arena > HeapBreak() - gArenaStart)
        NoteArenaMapped();
    return gArenaMapped.load(std::memory_order_relaxed);
}

ArenaMeasure MeasureMappedArena() {
    malloc_trim(0);
    MallocInfoReader reader(chunks::FreeChunkKeeps(PageBytes()));
    if (ReadMallocInfo(reader)) {
        ArenaMeasure measure = Measured(reader);
        // Given back, the top counts as a free chunk the trim went through, else whole;
        // the list's top, where another thread made a block of it since, no more than
        // what was given back.
        const size_t givenBack = std::min(GiveBackTop(), reader.mainTop);
        const size_t pastEnds = givenBack > reader.keeps ? givenBack - reader.keeps : 0;
        if (measure.resident >= pastEnds) measure.resident -= pastEnds;
        return measure;
    }
    const struct mallinfo2 info = mallinfo2();
    // The trim leaves each free chunk in a bin the pages at its two ends, which it may
    // share with its neighbours: of its bytes, those on them at most. It leaves the
    // fastbins' chunks and the top whole. (ordblks counts the top among the chunks.)
    const size_t blocks = info.arena - info.fordblks;
    const size_t inBins = info.fordblks - info.fsmblks - info.keepcost;
    const size_t binEnds = info.ordblks * chunks::FreeChunkKeeps(PageBytes());
    return {blocks, blocks + info.fsmblks + info.keepcost + (inBins < binEnds ? inBins : binEnds)};
}

size_t ArenaSystemBytes() {
    return mallinfo2().arena;
}

PageSpan ArenaBlockPages(void* block, size_t capacity) {
    // The chunk's header before the block, and past it the next chunk's header and the
    // links glibc writes there when it is the rest of a free chunk the block was cut from.
    constexpr size_t kBefore = 2 * chunks::kSizeField, kAfter = 6 * sizeof(size_t);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const size_t page = PageBytes();
    const uintptr_t end = start + capacity + kAfter;
    return {(start - kBefore) / page, (end - 1) / page};
}

uintptr_t HeapBreak() {
    return reinterpret_cast<uintptr_t>(sbrk(0));
}

HeapRoom TrimHeap() {
    malloc_trim(0);
    // Where threads made other arenas before the heap was held, the main arena's own
    // free room (a block in those turns a line to the measured bound, PlaceOf).
    MallocInfoReader reader(chunks::FreeChunkKeeps(PageBytes()));
    if (ReadMallocInfo(reader) && reader.heaps > 1) {
        int found = 0;
        const ArenaMeasure measure = Measured(reader, &found);
        if (found > 0) return {measure.held, reader.mainSystem - reader.main.held};
    }
    const struct mallinfo2 info = mallinfo2();
    return {info.arena - info.fordblks, info.fordblks};
}

size_t HeapFreeRoom() {
    return mallinfo2().fordblks;
}

BlockPlace PlaceOf(void* block, size_t capacity, bool arenaMapped) {
    if (chunks::MappedByItself(capacity)) return BlockPlace::Apart;
    if (arenaMapped || LiesBelowBreak(block, capacity)) return BlockPlace::Arena;
    // One arena for every thread: a chunk of it the break does not bound lies in a
    // mapping glibc took for it.
    return BlockPlace::ArenaMapping;
}

#else

bool HoldHeap(size_t) {
    return false;
}
bool ArenaGrowsByMapping() {
    return false;
}
ArenaMeasure MeasureMappedArena() {
    return {};
}
size_t ArenaSystemBytes() {
    return 0;
}
PageSpan ArenaBlockPages(void* block, size_t capacity) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    return {start / PageBytes(), (start + capacity) / PageBytes()};
}
HeapRoom TrimHeap() {
    return {};
}
size_t HeapFreeRoom() {
    return 0;
}
uintptr_t HeapBreak() {
    return 0;
}
BlockPlace PlaceOf(void*, size_t, bool) {
    return BlockPlace::Apart;
}
void NoteArenaMapped() {}

#endif

}  // namespace vuvuvu::platform
