#pragma once
// Advice to the system on how a block of memory will be used. Internal to the library.

#include <cstddef>
#include <cstdint>

namespace vuvuvu::platform {

// Blocks from this size on are worth backing with large pages.
constexpr size_t kLargeBlockBytes = size_t{4} << 20;
// A large page: once any of its small pages is written, the system may make it all
// present.
constexpr size_t kLargePageBytes = size_t{2} << 20;

// The system's small page.
size_t PageBytes();

// Asks for large pages over the whole pages inside the block, so that filling it
// takes a fault per large page instead of one per small page; the small pages
// before the first large page are made present at once. Only advice: a system
// without large pages ignores it.
void AdviseLargeBlock(void* block, size_t size);

// The most a mapping of `mapped` bytes, advised as AdviseLargeBlock does, holds
// resident while only its first `front` bytes and its last page are written,
// wherever it lies: the system backs a large page only where one lies whole inside
// the mapping. Never more than `mapped`.
size_t MostResident(size_t mapped, size_t front);

// Blocks from this size on, below kLargeBlockBytes, are worth making present in
// one call when they are about to be written whole.
constexpr size_t kPopulatedBlockBytes = size_t{64} << 10;

// Makes the whole pages inside the block present and writable in one call, so
// that writing it takes no fault per small page. Only advice: a system that
// cannot do it leaves the pages to fault in as they are written.
void PopulateBlock(void* block, size_t size);

// Gives the whole pages inside the block back to the system; the bytes there read as
// zeros afterwards, or as they were where the system keeps them. False when no whole
// page lies inside, so nothing was given back.
bool ReleaseWholePages(void* block, size_t size);

// The bytes a block from std::malloc can hold, or 0 where the system cannot tell.
size_t BlockCapacity(void* block);

// Whether BlockCapacity answers for this process's malloc, whichever it is: the
// malloc_usable_size beside the malloc in use, which holds what was asked.
bool TellsBlockCapacity();
// Whether BlockCost and FreshBlockCost tell what the heap gives up for a block: true
// for the allocators whose chunks they know, checked on this process's malloc once.
// Under another malloc (one put in glibc's place) they tell the bytes a block can
// hold, with glibc's rounding, which is what can be counted there.
bool KnowsBlockCost();
// What the heap gave up for a block that can hold `capacity` bytes (BlockCapacity):
// the block with its chunk header and its rounding.
size_t BlockCost(size_t capacity);
// What a fresh block of `size` bytes will cost, at most, under the allocator's usual
// settings: a block past them may take more, which BlockCost then tells.
size_t FreshBlockCost(size_t size);

// Whether malloc writes every block it hands out (glibc's perturb byte), so that a
// block's pages all take memory at once, whether its owner writes them or not. Asked
// of the heap as it is set now: a couple of small blocks made and freed.
bool FillsFreshBlocks();

// Whether a block that can hold `capacity` bytes was mapped by itself, so that a page
// of it takes memory only once written: a large block of glibc's or of a sanitizer's
// heap. True under a malloc whose blocks are not known, where only the bytes asked
// can be counted.
bool MapsUntouched(size_t capacity);
// Whether realloc grows a block that can hold `capacity` bytes by moving its pages
// to a larger mapping, none of them copied, so that the old block and the new are
// never resident together: a block glibc mapped by itself, its mappings of small
// pages. False where it may copy (a sanitizer's heap, another malloc, glibc mapping
// the system's huge pages, glibc.malloc.hugetlb=2, whose sizes the move refuses).
bool GrowsByMovingPages(size_t capacity);

// Sets the heap for good so that its resident size can be bounded from outside: one
// arena for every thread, grown by the program break (HeapBreak) where glibc can,
// and every block from `mapFrom` bytes on mapped by itself, its pages given back to
// the system as soon as it is freed; the settings a user gave glibc for these
// (MALLOC_TOP_PAD_, MALLOC_MMAP_MAX_, MALLOC_PERTURB_ and their tunables) are set
// back. False, changing nothing, where the heap cannot be told (off glibc, under a
// sanitizer's heap, under another malloc).
bool HoldHeap(size_t mapFrom);
// Of a held heap: whether its arena grows by mappings of its own instead of at the
// break (glibc told to map it, glibc.malloc.hugetlb=2, or a break that could not
// move: glibc then takes mappings for good). glibc never gives such an arena back to
// the system, so the break bounds nothing there: MeasureMappedArena does instead.
// Once true it stays so; asked while no other thread allocates, it looks at the
// arena (slow: glibc walks its free chunks), and PlaceOf finds the change between.
bool ArenaGrowsByMapping();
// Tells a held heap that its arena was found in a mapping the break does not bound
// (PlaceOf): ArenaGrowsByMapping answers true from now on, and the system backs the
// arena's pages with large pages only where asked, as where glibc mapped it from the
// start. Any thread, any time.
void NoteArenaMapped();

// Of an arena that grows by mappings, after its free pages were given back, with the
// arenas threads made before the heap was held (a held heap makes no more).
struct ArenaMeasure {
    // What it holds for sure: its blocks, and what the system holds resident in the
    // other arenas' heaps where they are found (else their blocks).
    size_t held = 0;
    // The most of it that can be resident: its blocks, its top and, of each free chunk,
    // its bytes on the pages at its two ends; of the other arenas' heaps where found,
    // what the system holds resident. The top counts as a free chunk where its pages
    // were given back, else whole.
    size_t resident = 0;
};
// Gives the free pages of a held heap's arena back to the system, the top's included
// (glibc gives no top of a mapped arena back itself), and measures it. Slow: glibc's
// trim takes a call to the system for each free chunk of every arena, and glibc walks
// them all again for its list of size classes; the list of mappings is read where
// there are other arenas. Any thread; a line calls it under its measuring lock, or as
// it opens.
ArenaMeasure MeasureMappedArena();
// What the arenas of a held heap took from the system, which bounds what they can hold
// resident: no call to the system, and glibc walks no more than its lists of free
// chunks (under each arena's lock). Any thread.
size_t ArenaSystemBytes();
// The pages, by number (address / PageBytes()), from the first to the last, that making
// a block of an arena, which can hold `capacity` bytes, can write: the block, its chunk's
// header and the next chunk's, with the links of the free chunk it was cut from.
struct PageSpan {
    uintptr_t first = 0, last = 0;
};
PageSpan ArenaBlockPages(void* block, size_t capacity);

// Of a held heap's main arena: what it holds for sure, its blocks (with what the
// system holds resident in the heaps of arenas threads made before the heap was held,
// as ArenaMeasure), and its free room (free chunks and the top), which blocks may take
// without the arena growing.
struct HeapRoom {
    size_t held = 0;
    size_t free = 0;
};
// Of a held heap: gives the free pages of the arena back to the system, the top past
// a page included, and measures what is left. Any thread.
HeapRoom TrimHeap();
// Of a held heap: the free room of its arena now (free chunks and the top), without
// giving any back; with the arenas' threads made before the heap was held, theirs too.
// Any thread may ask: glibc walks the free chunks under each arena's lock.
size_t HeapFreeRoom();
// The program break: the arena's end, the most of it that can be resident.
uintptr_t HeapBreak();
// What the arena may grow by, past the chunk it was asked for, when it grows to make
// one block (its padding, a minimal chunk and the rounding to pages).
constexpr size_t kHeapGrowthSlack = (size_t{128} << 10) + (size_t{8} << 10);
// Where a block of a held heap lies.
enum class BlockPlace {
    // Mapped by itself, or placed outside the arena: only its own cost bounds it.
    Apart,
    // In the arena where its measured growth holds it: below the break, or anywhere
    // in an arena that grows by mappings.
    Arena,
    // In the arena, but in a mapping the break does not bound: the arena no longer
    // grows at the break (ArenaGrowsByMapping turns true).
    ArenaMapping,
};
// Where the block, which can hold `capacity` bytes, lies; `arenaMapped` tells that
// the arena is known to grow by mappings. Cheap: it reads the break at most.
BlockPlace PlaceOf(void* block, size_t capacity, bool arenaMapped);

// Has `take` run before the process forks and `give` after, in the parent and in the
// child, as pthread_atfork does: for a lock a thread of the parent may hold, which the
// child, its only thread the forking one, would otherwise find held for good.
bool HoldAcrossFork(void (*take)(), void (*give)());

// The bytes the process holds resident now, of every kind (code, stacks, heap,
// mappings), or 0 where the system does not tell.
int64_t ResidentBytes();
// The most bytes this program image has held resident at once since it started (its
// process before execve not counted), or 0 where the system does not tell.
int64_t PeakResidentBytes();

}  // namespace vuvuvu::platform
