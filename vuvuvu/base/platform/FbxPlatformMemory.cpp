#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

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

#if defined(__SANITIZE_ADDRESS__)
#define VUVUVU_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VUVUVU_SANITIZER_HEAP 1
#endif
#endif

namespace {

// size + more, rounded up to a multiple of `to` (a power of two); SIZE_MAX past it.
[[maybe_unused]] size_t RoundedUp(size_t size, size_t more, size_t to) {
    return size > SIZE_MAX - more - to ? SIZE_MAX : (size + more + to - 1) & ~(to - 1);
}

#if defined(VUVUVU_SANITIZER_HEAP)

// The address sanitizer's heap: a block holds exactly what was asked, after a
// 16-byte chunk header, rounded to 16. Its redzones past that and its quarantine
// are the sanitizer's own, as a test build's are.
size_t ExpectedCapacity(size_t size) {
    return size;
}
constexpr size_t kLeastChunk = 16;
size_t ChunkOf(size_t capacity) {
    return RoundedUp(capacity, 16, 16);
}
size_t FreshChunk(size_t size) {
    return ChunkOf(size);
}

#elif defined(__GLIBC__)

// glibc's heap: a chunk is the block and the 8-byte size before it, rounded to 16
// bytes, 32 at least; the block may also use the first 8 bytes of the next chunk,
// so it can hold the chunk less 8. A large block is a chunk mapped on its own:
// whole pages, of which it can hold all but a 16-byte header. The two are told
// apart by what they can hold: 8 past a multiple of 16, or a multiple of 16.
constexpr size_t kSizeField = 8;
constexpr size_t kMappedHeader = 16;
// Requests from here on may be mapped: the least of glibc's mapping thresholds,
// which only rises as mapped blocks are freed unless a program lowers it.
constexpr size_t kMappedFrom = size_t{128} << 10;

constexpr size_t kLeastChunk = 32;

size_t ArenaChunk(size_t size) {
    const size_t chunk = RoundedUp(size, kSizeField, 16);
    return chunk < kLeastChunk ? kLeastChunk : chunk;
}
size_t ExpectedCapacity(size_t size) {
    return ArenaChunk(size) - kSizeField;
}
bool MappedByItself(size_t capacity) {
    return capacity % 16 != kSizeField;
}
size_t ChunkOf(size_t capacity) {
    return MappedByItself(capacity) ? capacity + kMappedHeader : capacity + kSizeField;
}
size_t FreshChunk(size_t size) {
    const size_t chunk = ArenaChunk(size);
    return size < kMappedFrom ? chunk : RoundedUp(chunk, kSizeField, PageBytes());
}

#else

// A heap whose chunks are not known here: the line does not open over it.
size_t ChunkOf(size_t capacity) {
    return capacity;
}
size_t FreshChunk(size_t size) {
    return size;
}

#endif

}  // namespace

size_t BlockCost(size_t capacity) {
    return ChunkOf(capacity);
}

size_t FreshBlockCost(size_t size) {
    return FreshChunk(size);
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
            const size_t expected = ExpectedCapacity(size);
            if (held < expected || held - expected >= kLeastChunk || held % 16 != expected % 16) return false;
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
    return !KnowsBlockCost() || MappedByItself(capacity);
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
        return MappedByItself(held) && (held + kMappedHeader) % kLargePageBytes != 0;
    }();
    return moves && MappedByItself(capacity);
#else
    (void)capacity;
    return false;
#endif
}

bool HoldAcrossFork(void (*take)(), void (*give)()) {
    return pthread_atfork(take, give, give) == 0;
}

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
    const int file = open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    char text[128];
    const ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    if (got <= 0) return false;
    text[got] = 0;
    return std::strstr(text, "[always]") != nullptr;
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
    return !MappedByItself(capacity) && start >= gArenaStart && start + capacity <= HeapBreak();
}

// Of a free chunk the trim went through, the most of its bytes that stay on resident
// pages: those on the page it starts on (and the next, where its header and links
// cross into it) and on the page it ends on. Listed sizes carry the chunk's flag bits
// too, which the 16 bytes past its links cover.
size_t FreeChunkKeeps() {
    constexpr size_t kHeaderAndLinks = 6 * sizeof(size_t);
    return 2 * PageBytes() + kHeaderAndLinks + 16;
}

// The number after `name="` in the text, or SIZE_MAX where there is none.
size_t Field(std::string_view text, std::string_view name) {
    const size_t at = text.find(name);
    if (at == std::string_view::npos) return SIZE_MAX;
    size_t value = 0;
    for (size_t i = at + name.size(); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (SIZE_MAX - 9) / 10) return SIZE_MAX;
        value = value * 10 + size_t(text[i] - '0');
    }
    return value;
}

// glibc's heaps of the arenas other than the main one (threads' arenas): each mapped
// at a multiple of this size, reserved up to the next, its front read-write.
constexpr uintptr_t kOtherHeapBytes = uintptr_t{64} << 20;

// The bytes the system holds resident (mincore) in [start, end), whole pages.
size_t ResidentIn(uintptr_t start, uintptr_t end) {
    static unsigned char pages[4096];
    const size_t page = PageBytes();
    size_t resident = 0;
    for (uintptr_t at = start; at < end;) {
        const size_t count = std::min<size_t>((end - at) / page, sizeof pages);
        if (count == 0 || mincore(reinterpret_cast<void*>(at), count * page, pages) != 0) break;
        for (size_t i = 0; i < count; ++i) resident += (pages[i] & 1) * page;
        at += count * page;
    }
    return resident;
}

// Of the process's mappings, line by line, the other arenas' heaps: a read-write
// anonymous mapping at a multiple of kOtherHeapBytes, followed by the rest of that
// reservation unreadable (or the whole of it read-write).
struct OtherHeaps {
    size_t resident = 0;
    int found = 0;
    // The last line's mapping, where it may be a heap's front.
    uintptr_t frontStart = 0, frontEnd = 0;

    void Line(std::string_view line) {
        uintptr_t start = 0, end = 0;
        size_t at = 0;
        const auto hex = [&](uintptr_t& value) {
            for (; at < line.size(); ++at) {
                const char c = line[at];
                const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                if (digit < 0) break;
                value = value * 16 + uintptr_t(digit);
            }
        };
        hex(start);
        if (at >= line.size() || line[at] != '-') return;
        ++at;
        hex(end);
        if (line.size() < at + 5) return;
        const std::string_view access = line.substr(at + 1, 4);
        // Anonymous: the offset, the device and inode 0, then no name.
        std::string_view field;
        int fields = 0;
        size_t i = at + 5;
        for (; i < line.size() && fields < 3; ++fields) {
            while (i < line.size() && line[i] == ' ') ++i;
            const size_t from = i;
            while (i < line.size() && line[i] != ' ') ++i;
            field = line.substr(from, i - from);
        }
        while (i < line.size() && line[i] == ' ') ++i;
        const bool anonymous = fields == 3 && field == "0" && i == line.size();
        const uintptr_t frontStartWas = frontStart, frontEndWas = frontEnd;
        frontStart = frontEnd = 0;
        if (!anonymous) return;
        if (access == "---p" && frontEndWas == start && end == frontStartWas + kOtherHeapBytes) {
            resident += ResidentIn(frontStartWas, frontEndWas);
            ++found;
        } else if (access == "rw-p" && start % kOtherHeapBytes == 0 && end > start) {
            if (end - start == kOtherHeapBytes) {
                resident += ResidentIn(start, end);
                ++found;
            } else if (end - start < kOtherHeapBytes) {
                frontStart = start;
                frontEnd = end;
            }
        }
    }
};

// What the system holds resident in the other arenas' heaps, and how many it found;
// false where the list of mappings cannot be read.
bool MeasureOtherHeaps(OtherHeaps& heaps) {
    const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    static char text[16384];
    size_t held = 0;
    bool read = true;
    for (;;) {
        const ssize_t got = ::read(file, text + held, sizeof text - held);
        if (got < 0) {
            read = false;
            break;
        }
        held += size_t(got);
        size_t done = 0;
        for (size_t end;
             (end = std::string_view(text + done, held - done).find('\n')) != std::string_view::npos;
             done += end + 1)
            heaps.Line(std::string_view(text + done, end));
        if (got == 0) break;
        // A line longer than the text names a file: no heap.
        if (done == 0 && held == sizeof text) {
            held = 0;
            continue;
        }
        std::memmove(text, text + done, held - done);
        held -= done;
    }
    close(file);
    return read;
}

// Reads malloc_info's list as glibc writes it, line by line: of each arena, its
// blocks, and the most of it that can be resident, a size class's free chunks
// keeping no more than FreeChunkKeeps each (a single count over every chunk would
// price each small one at two pages).
struct ClassReader {
    size_t keeps = FreeChunkKeeps();
    char line[512];
    size_t length = 0;
    bool failed = false, inHeap = false, ended = false;
    int heaps = 0;
    // Of the main arena (the first listed), and of the others together, with the
    // heaps glibc mapped for those.
    ArenaMeasure main, others;
    size_t mainSystem = 0, mainTop = 0, otherHeaps = 0;
    // Of the arena being read: its size, its free bytes, those its size classes list
    // (all but the top) and what the trim gave back.
    size_t system = 0, fast = 0, rest = 0, listed = 0, givenBack = 0;

    void Take(const char* bytes, size_t size) {
        while (size > 0) {
            const auto* end = static_cast<const char*>(std::memchr(bytes, '\n', size));
            const size_t part = end ? size_t(end - bytes) : size;
            if (length == 0 && end) {
                // A whole line in the bytes: read where it lies.
                Line(std::string_view(bytes, part));
            } else {
                if (length + part <= sizeof line) std::memcpy(line + length, bytes, part);
                length += part;
                if (end) {
                    if (length > sizeof line) {
                        failed = true;
                    } else {
                        Line(std::string_view(line, length));
                    }
                    length = 0;
                }
            }
            if (!end) break;
            bytes += part + 1;
            size -= part + 1;
        }
    }

    void Line(std::string_view line) {
        if (line.starts_with("<heap ")) {
            inHeap = true;
            system = fast = rest = SIZE_MAX;
            listed = givenBack = 0;
        } else if (line == "</malloc>") {
            ended = true;
        } else if (!inHeap) {
            return;
        } else if (line.starts_with("  <size ") || line.starts_with("  <unsorted ")) {
            const size_t total = Field(line, "total=\""), count = Field(line, "count=\"");
            if (total == SIZE_MAX || count == SIZE_MAX || count > SIZE_MAX / keeps ||
                total > SIZE_MAX - listed)
                failed = true;
            if (failed) return;
            listed += total;
            if (total > count * keeps) givenBack += total - count * keeps;
        } else if (line.starts_with("<total type=\"fast\"")) {
            fast = Field(line, "size=\"");
        } else if (line.starts_with("<total type=\"rest\"")) {
            rest = Field(line, "size=\"");
        } else if (line.starts_with("<system type=\"current\"")) {
            system = Field(line, "size=\"");
        } else if (line.starts_with("<aspace type=\"subheaps\"")) {
            const size_t count = Field(line, "size=\"");
            if (count == SIZE_MAX) failed = true;
            if (!failed) otherHeaps += count;
        } else if (line == "</heap>") {
            if (system == SIZE_MAX || fast == SIZE_MAX || rest == SIZE_MAX || fast > system ||
                rest > system - fast || givenBack > system) {
                failed = true;
                return;
            }
            if (heaps == 0) {
                mainSystem = system;
                // Listed sizes carry flag bits: what is left is the top, or a little less.
                mainTop = fast + rest > listed ? fast + rest - listed : 0;
            }
            ArenaMeasure& arena = heaps == 0 ? main : others;
            arena.held += system - fast - rest;
            arena.resident += system - givenBack;
            inHeap = false;
            ++heaps;
        }
    }
};

ssize_t TakeInfo(void* reader, const char* bytes, size_t size) {
    static_cast<ClassReader*>(reader)->Take(bytes, size);
    return ssize_t(size);
}

// Has glibc list its arenas, each under its lock, to the reader; false where the list
// cannot be had whole.
bool ReadClasses(ClassReader& reader) {
    FILE* file = fopencookie(&reader, "w", {nullptr, &TakeInfo, nullptr, nullptr});
    if (!file) return false;
    // A buffer of the process's, not one the C library would make: the list reaches the
    // reader a buffer at a time.
    static char buffer[16384];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    const bool listed = malloc_info(0, file) == 0 && std::fflush(file) == 0;
    std::fclose(file);
    return listed && !reader.failed && reader.ended && !reader.inHeap && reader.heaps > 0;
}

// The main arena by size class, as malloc_info lists them, with the other arenas'
// heaps by what the system holds resident where every one is found in the list of
// mappings (their free chunks' pricing would count again what the process held when
// a line opened), else by size class too. The list of mappings is read once, and
// only where there are other arenas; `found` tells how many heaps it showed.
ArenaMeasure Measured(const ClassReader& reader, int* found = nullptr) {
    ArenaMeasure measure = reader.main;
    OtherHeaps others;
    const bool read = reader.heaps > 1 && MeasureOtherHeaps(others);
    if (found) *found = read ? others.found : 0;
    if (read && size_t(others.found) == reader.otherHeaps) {
        measure.held += others.resident;
        measure.resident += others.resident;
    } else {
        measure.held += reader.others.held;
        measure.resident += reader.others.resident;
    }
    return measure;
}

// glibc gives no top of an arena it maps back to the system: a block is made of the
// whole top but a minimal chunk, its whole pages given back, and freed, so that the top
// holds its first page and the one its rest is on, as a free chunk the trim went
// through does. Answers the size of the top so given back: 0 where the block was not
// the top's (glibc's own size of the top, read while the block is held, shows it;
// another thread may make a block meanwhile), but a free chunk's, which the trim
// passed already, or a mapping of its own. A top of a few pages is left as it is.
size_t GiveBackTop() {
    const size_t top = mallinfo2().keepcost;
    if (top < 4 * PageBytes()) return 0;
    void* block = std::malloc(top - 2 * kLeastChunk);
    if (!block) return 0;
    const size_t capacity = malloc_usable_size(block);
    bool wasTop = false;
    if (!MappedByItself(capacity)) {
        wasTop = mallinfo2().keepcost == top - ChunkOf(capacity);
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
        if (top > kLargePageBytes) gKeptTop = std::malloc(top - 2 * kLeastChunk);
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
    ClassReader reader;
    if (ReadClasses(reader)) {
        ArenaMeasure measure = Measured(reader);
        // Given back, the top counts as a free chunk the trim went through, else whole;
        // the list's top, where another thread made a block of it since, no more than
        // what was given back.
        const size_t givenBack = std::min(GiveBackTop(), reader.mainTop);
        const size_t keeps = FreeChunkKeeps();
        const size_t pastEnds = givenBack > keeps ? givenBack - keeps : 0;
        if (measure.resident >= pastEnds) measure.resident -= pastEnds;
        return measure;
    }
    const struct mallinfo2 info = mallinfo2();
    // The trim leaves each free chunk in a bin the pages at its two ends, which it may
    // share with its neighbours: of its bytes, those on them at most. It leaves the
    // fastbins' chunks and the top whole. (ordblks counts the top among the chunks.)
    const size_t blocks = info.arena - info.fordblks;
    const size_t inBins = info.fordblks - info.fsmblks - info.keepcost;
    const size_t binEnds = info.ordblks * FreeChunkKeeps();
    return {blocks, blocks + info.fsmblks + info.keepcost + (inBins < binEnds ? inBins : binEnds)};
}

PageSpan ArenaBlockPages(void* block, size_t capacity) {
    // The chunk's header before the block, and past it the next chunk's header and the
    // links glibc writes there when it is the rest of a free chunk the block was cut from.
    constexpr size_t kBefore = 2 * kSizeField, kAfter = 6 * sizeof(size_t);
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
    ClassReader reader;
    if (ReadClasses(reader) && reader.heaps > 1) {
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
    if (MappedByItself(capacity)) return BlockPlace::Apart;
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

int64_t ResidentBytes() {
    // The second field of statm: the resident pages, of every kind.
    const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    char text[128];
    const ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    if (got <= 0) return 0;
    text[got] = 0;
    const char* field = std::strchr(text, ' ');
    if (!field) return 0;
    int64_t pages = 0;
    for (++field; *field >= '0' && *field <= '9' && pages < (INT64_MAX >> 20); ++field)
        pages = pages * 10 + (*field - '0');
    const long page = sysconf(_SC_PAGESIZE);
    return pages * (page > 0 ? page : 4096);
}

}  // namespace vuvuvu::platform
