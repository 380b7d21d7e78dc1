#pragma once
// A hard limit on the bytes live in the library's allocator, whatever allocates
// them: while a line is open, a block of the default memory handlers that would
// take the count past the limit is refused (std::bad_alloc, as any failed
// allocation), on every thread, decode threads included. A block counts at what the
// heap gives up for it, its chunk header and rounding included, and is charged at
// that before it is asked for (a block grown by realloc beside the old one, or by
// its growth alone where the heap moves its pages instead of copying them), so the
// count never reads past the limit (a program
// that tunes glibc's heap to map small blocks may have a moved block pass it by
// the mapping's rounding); the spare room of a large block mapped by itself counts
// only as an array grows into it, pages never written taking no memory (by its
// sizes, wherever it lies; whole, under a line opened while malloc fills each block
// it hands out, as glibc's perturb byte has it). Under a malloc other than glibc's
// (one put in its place) a block counts at the bytes it can hold, which is all that
// can be counted there (CountsBlockCost). An FbxMemoryAccount is the early, named
// check a read or a stage makes before it builds; the line is what holds for any
// input.
//
// One line at a time, over the default handlers: opening is one step, which a
// second line or a handler being replaced cannot enter, and the handlers are not
// replaced while it is open (FbxSetMemoryHandlers answers false). It is opened and closed while no
// other thread allocates through the library, the program's own operator new included where it links
// vuvuvu::program: a block charged as one line closes may be freed under the next, off a count it never
// went on. A fork while another thread opens or closes a line waits for that to end. It counts the blocks
// made while it is open, each carrying the line's mark in 8 bytes past what was asked, so it is opened
// before the work it bounds: a block made earlier, or under an earlier line, gives nothing back when it is
// freed under it. A program that routes its own operator new through the library (vuvuvu::program) has
// the line count that too.

#include <cstddef>
#include <cstdint>

namespace vuvuvu {

class FbxMemoryLine {
public:
    // Opens a line of `limit` bytes (at least 0), the count starting at 0; refused,
    // the line stays closed and counts nothing (IsOpen false): when a line is open
    // already, a memory handler is replaced, or the system's heap does not tell what
    // a block holds (off glibc, or a malloc in its place without malloc_usable_size).
    explicit FbxMemoryLine(int64_t limit);
    // Closes the line, if it opened: the allocator counts nothing again.
    ~FbxMemoryLine();
    FbxMemoryLine(const FbxMemoryLine&) = delete;
    FbxMemoryLine& operator=(const FbxMemoryLine&) = delete;

    // Whether a line may open now: none is open, the handlers are the defaults, and
    // the heap tells what a block holds.
    static bool CanOpen();
    // Whether a line counts each block at what the heap gives up for it (glibc's heap,
    // or a sanitizer's), so that the heap can be held too (FbxHoldHeapToLines); false
    // under another malloc, where a line counts what the blocks hold and the
    // process's resident size is not held.
    static bool CountsBlockCost();

    bool IsOpen() const { return mOpen; }
    // Of an open line (else 0): its limit, the bytes live now, and the most that were
    // live at once since it opened.
    int64_t Limit() const;
    int64_t Live() const;
    int64_t Peak() const;

private:
    bool mOpen = false;
};

// Who refused the last block the library's allocator asked for and did not get,
// since the last line opened or the memory handlers were set (or the process
// started): the open line, at its limit, or the system (the heap, or a handler the
// program set, gave none, whatever the line had left); eNone while none was refused.
// A program says which, as only the line's is lifted by a higher limit.
enum class FbxMemoryRefusal : int { eNone, eLine, eSystem };
FbxMemoryRefusal FbxLastMemoryRefusal();

// Has every memory line opened from now on hold the heap, not only its live blocks:
// the heap's free room (chunks freed and kept for reuse, which stay resident) counts
// too, so that the process's resident heap stays under the line whatever sizes the
// blocks have and whatever order they are freed in. For that the heap is set for
// good: one arena for every thread, grown by the program break; blocks of 1 MiB
// and more mapped by themselves, their pages given back as they are freed; and a
// line, besides its live count, holds to its limit the blocks it made outside the
// arena and the arena's growth since it opened (what the arena holds, free room
// included, can be no more). Live() and Peak() keep counting the live blocks.
// The settings a user gave glibc's heap (MALLOC_TOP_PAD_, MALLOC_MMAP_MAX_,
// MALLOC_PERTURB_ and their GLIBC_TUNABLES) are set back for this, and each line, as
// it opens, gives the arena's free pages back to the system and counts the free room
// left in it from the start.
// Where glibc maps its arena instead of growing it at the break (glibc.malloc.hugetlb=2,
// or a break that cannot move), it never gives it back: a line then bounds what the
// arena can hold resident. Whenever that bound would refuse a block, it is first
// bounded by what the arenas took from the system (cheap: no call to the system),
// and only where that leaves too little measured (giving its free pages back to the
// system, the top's too, which glibc never gives back there), which costs time near
// the limit: glibc's trim takes a call to the system for each free chunk of every
// arena. Between two measures a block made there counts by the pages it can have
// written, each page once however many blocks are cut from it, so that measures are
// few.
// The break may stop moving at any time (a mapping placed just above it): a line
// turns to that bound as it finds the first block of the arena the break does not
// bound, and every line opened after starts with it.
// For that, a top a user's pad left on such an arena is taken for good by a block
// never written, and a system that backs any page with a large page unasked does so
// only where asked (or nowhere, before Linux 6.18): the process's setting
// (PR_SET_THP_DISABLE), which the processes it starts inherit and keep across execve,
// so that a program that starts others passes it on.
// Process-wide and for good: a program calls it once, before its work and before any
// thread starts, while no line is open; the library never does. False where the heap
// cannot be set (off glibc, under a sanitizer's heap, under another malloc put in
// glibc's place): lines then count the live blocks only.
bool FbxHoldHeapToLines();

// Whether FbxHoldHeapToLines has set the heap, so that lines hold it.
bool FbxHeapHeldToLines();

// Where lines hold the heap, the room its arena holds free now (blocks freed and kept
// for reuse, and its top), which blocks under 1 MiB take before the arena grows; 0
// elsewhere. Arenas threads made before the heap was held add theirs. Its cost grows
// with the free blocks: an occasional question.
size_t FbxHeapFreeRoom();

// The bytes the process holds resident now, all it holds counted (code, stacks, the
// heap, the system's libraries), or 0 where the system does not tell: where lines
// hold the heap, what a program takes off the memory it may hold before it opens a
// line over the rest.
int64_t FbxProcessResidentBytes();

// The most bytes the program has held resident at once since it started (before main
// included: a library's start-up, a preloaded one's), or 0 where the system does not
// tell: where lines hold the heap, a program whose peak already passed what it may
// hold cannot end under that, whatever it does next.
int64_t FbxProcessPeakResidentBytes();

}  // namespace vuvuvu
