#pragma once
// The allocator's side of FbxMemoryLine: the count it keeps while a line is open,
// and the handlers' side of opening, which excludes replacing a handler.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace vuvuvu::memory_line {

// Closed, Changing (a line opening or closing, or a handler being replaced: one
// at a time), or Open. The allocator looks at nothing else when it is not Open.
enum class LineState : int { Closed, Changing, Open };
extern std::atomic<LineState> gState;

inline bool IsOpen() {
    return gState.load(std::memory_order_relaxed) == LineState::Open;
}

// Takes the state from Closed to Changing for the caller, waiting out another
// change (and a fork under way); false, taking nothing, while a line is open. The
// caller ends its change with EndChange.
bool BeginChange();
void EndChange(LineState to);
// Takes an open line's state to Closed, waiting out a fork under way.
void Close();

// Adds the bytes, or answers false, adding nothing, when they would take the count
// past the limit: a request is checked before it is added, so the count never
// reads past the limit and one refused never makes another refused.
bool Spend(size_t bytes);
// Takes the bytes off the count.
void Refund(size_t bytes);
// A block charged at `charged` bytes costs `cost`: gives back the difference, or
// spends it, answering false (the charge refunded whole) when it is refused.
bool Settle(size_t charged, size_t cost);
// As Settle, for a block that is the caller's either way (a block moved by
// realloc): the difference is added even where it is refused, which the allocators
// the line opens over never ask for at their usual settings.
void SettleMoved(size_t charged, size_t cost);

// Room of the open line set aside, for as long as it lives, for the blocks of the
// thread that made it: for work that must not meet a refusal midway (a library
// whose out-of-memory paths are not sound). The room is taken at once, or not at
// all; the thread's blocks then draw from it and its frees give back to it, and
// what is left goes back to the line at the end. A block past what is left is
// charged to the line as any other. With no line open it takes nothing and holds.
// Nested ones stack: an inner one takes its room from the line (and the heap's
// bound), not from the outer, and its blocks draw from it alone while it lives. One
// thread each, made and ended on that thread.
class Reservation {
public:
    explicit Reservation(int64_t bytes);
    ~Reservation();
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

    // False when the line had not the room, nothing taken.
    bool Held() const { return mHeld; }

private:
    friend struct Drawing;
    int64_t mLeft = 0;
    // The room also held in the heap's bound, under a line that holds the heap.
    int64_t mHeapCharge = 0;
    bool mHeld = false;
    bool mCounted = false;
    Reservation* mOuter = nullptr;
};

// What the open line has left to give (reserved room not counted as left), and
// INT64_MAX with no line open.
// Under a line that holds the heap, the heap's bound's room where that is less.
int64_t RoomLeft();

// Whether the open line holds the heap (FbxHoldHeapToLines): besides the live count,
// it keeps the heap's bound, the bytes of the blocks that count by their cost (mapped
// by themselves, or placed outside the arena) and of the charges in flight, plus the
// arena's growth since the line opened, and holds that to the limit too.
bool HoldsHeap();
// Keeps who refused a block, for FbxLastMemoryRefusal.
void NoteRefusal(FbxMemoryRefusal by);
// Charges a block of `bytes` to the heap's bound, with what the arena may grow by
// past it, before it is asked for; false, charging nothing, when the bound would pass
// the limit.
bool Reserve(size_t bytes);
// Takes back a charge of Reserve once the block is made (or refused).
void Unreserve(size_t bytes);
// Whether the open line bounds the arena as one that grows by mappings.
bool ArenaMapped();
// Turns the open line to the bound of an arena that grows by mappings, for the rest
// of its life: told by the thread that found a block of the arena in a mapping the
// break does not bound (platform::BlockPlace::ArenaMapping), before that block's
// charge of Reserve is taken back. Once only; slow (it measures the arena).
void FollowMappedArena();
// Where the arena grows by mappings, which the break does not show, what may have
// become resident since it was last measured: a block made in it, which can hold
// `capacity` bytes, under a charge of Reserve (told before the charge is taken back),
// by the pages it can have written that no block noted since the last trim wrote, or
// one charged `charge` freed there (told after it is freed), whose pages stay.
void NoteArenaBlock(void* block, size_t capacity);
void NoteArenaFree(size_t charge);
// Adds, or takes off, a block that counts by its cost (placed apart from the arena).
void Hold(size_t cost);
void Unhold(size_t cost);

// Whether the open line counts each block whole, the room its owner has not written
// included: where malloc fills every block it hands out (glibc's perturb byte), as it
// was set when the line opened.
bool CountsRoomWhole();

// The open line's mark: a block of the line carries it in its last 8 bytes, mixed
// with the block's address, and no block outside it does (each line draws its own).
uint64_t Mark();

}  // namespace vuvuvu::memory_line
