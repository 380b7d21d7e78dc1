#include "vuvuvu/base/memory/FbxMemoryLine.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/internal/FbxMemoryLineCount.h"
#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformRandom.h"

namespace vuvuvu {

namespace memory_line {

constinit std::atomic<LineState> gState{LineState::Closed};

namespace {

// Held for as long as the state is Changing, and across a fork: a child, whose only
// thread is the forking one, never finds a change another thread left halfway.
constinit std::mutex gChanging;

// One line at a time, so its count is the allocator's own.
constinit std::atomic<int64_t> gLimit{0};
constinit std::atomic<int64_t> gLive{0};
constinit std::atomic<int64_t> gPeak{0};
constinit std::atomic<uint64_t> gMark{0};
// Of gLive, the room reservations hold and have not drawn yet: counted against the
// limit, but live in no block.
constinit std::atomic<int64_t> gReserved{0};
constinit std::atomic<FbxMemoryRefusal> gLastRefusal{FbxMemoryRefusal::eNone};
// Tells this line's mark from the last one's should the system have no random bytes.
constinit uint64_t gLinesOpened = 0;
// Set for good by FbxHoldHeapToLines; a line opened after it holds the heap.
constinit std::atomic<bool> gHeapHeld{false};
constinit std::atomic<bool> gLineHoldsHeap{false};
constinit std::atomic<bool> gRoomWhole{false};
// The heap's bound but the arena's growth, and the break when the line opened with
// the arena's free room below it then, which blocks take without the break moving.
constinit std::atomic<int64_t> gHeld{0};
constinit std::atomic<uintptr_t> gBreakAtOpen{0};
constinit std::atomic<int64_t> gFreeAtOpen{0};

// An arena that grows by mappings (platform::ArenaGrowsByMapping) moves no break, and
// glibc gives none of it back: what it can hold resident is measured instead, which
// is slow, so between two measures it is bounded by what the blocks made and freed
// since can have made resident (the measure gives the free room back to the system).
// An arena that grew at the break when the line opened may take mappings later (its
// break blocked by a mapping above it): its first block found there turns the line
// to this bound for the rest of its life (FollowMappedArena).
constinit std::atomic<bool> gArenaMapped{false};
constinit std::atomic<int64_t> gArenaHeldAtOpen{0};
constinit std::atomic<int64_t> gArenaMeasured{0};
constinit std::atomic<int64_t> gArenaUnmeasured{0};
// Pages a block made in such an arena was noted on since the last trim (number + 1, 0
// for none), one slot for the pages of a number modulo their count: a block on such a
// page adds nothing resident, the page counted already (unmeasured, or by the measure
// since), so that blocks cut one after another from the same pages count those pages
// once rather than each block its own pages. Only a trim gives a page back.
constexpr size_t kNotedPages = 512;
constinit std::atomic<uintptr_t> gNotedPages[kNotedPages]{};

void ForgetNotedPages() {
    for (std::atomic<uintptr_t>& slot : gNotedPages) slot.store(0, std::memory_order_relaxed);
}

// Held, where the arena grows by mappings, to check the bound or measure the arena:
// a check never sees a measure halfway.
constinit std::mutex gMeasuring;

// What the arena may hold now past what it held for sure when the line opened, by
// the bound of an arena that grows by mappings (`mapped`, read once by the caller:
// the line may turn to it meanwhile) or by the break.
int64_t ArenaGrowth(bool mapped) {
    if (mapped) {
        const int64_t grown =
            gArenaMeasured.load(std::memory_order_relaxed) - gArenaHeldAtOpen.load(std::memory_order_relaxed);
        return (grown > 0 ? grown : 0) + gArenaUnmeasured.load(std::memory_order_acquire);
    }
    const uintptr_t now = platform::HeapBreak();
    const uintptr_t then = gBreakAtOpen.load(std::memory_order_relaxed);
    return gFreeAtOpen.load(std::memory_order_relaxed) + (now > then ? int64_t(now - then) : 0);
}

// Measures an arena that grows by mappings, gMeasuring held, giving its free pages
// back. What was noted before the measure began, it shows; what is noted while it
// runs stays unmeasured.
void MeasureArena() {
    const int64_t noted = gArenaUnmeasured.load(std::memory_order_acquire);
    gArenaMeasured.store(int64_t(platform::MeasureMappedArena().resident), std::memory_order_relaxed);
    ForgetNotedPages();
    gArenaUnmeasured.fetch_sub(noted, std::memory_order_release);
}

// Bounds the arena by what its arenas took from the system, gMeasuring held, where that
// shows more room than its bound has now: no page given back, and no call to the
// system, so that a line near its limit measures in full (MeasureArena) only where
// the arena's free room must go back for a block to fit. False, changing nothing,
// where it shows no more room.
bool BoundArenaBySystem() {
    const int64_t noted = gArenaUnmeasured.load(std::memory_order_acquire);
    const int64_t system = int64_t(platform::ArenaSystemBytes());
    if (system <= 0 || system >= gArenaMeasured.load(std::memory_order_relaxed) + noted) return false;
    gArenaMeasured.store(system, std::memory_order_relaxed);
    ForgetNotedPages();
    gArenaUnmeasured.fetch_sub(noted, std::memory_order_release);
    return true;
}

// Adds to what the arena may have made resident since it was last measured.
void NoteUnmeasured(int64_t bytes) {
    if (gArenaMapped.load(std::memory_order_relaxed))
        gArenaUnmeasured.fetch_add(bytes, std::memory_order_release);
}

}  // namespace

// The reservation this thread's blocks draw from, if any.
struct Drawing {
    static thread_local Reservation* tFrom;
    // Whether this thread's last charge was drawn from its reservation, whose room
    // the heap's bound holds already.
    static thread_local bool tDrawn;

    // Takes the bytes from this thread's reservation; false when it has not that many.
    static bool Take(size_t bytes) {
        Reservation* from = tFrom;
        tDrawn = false;
        if (!from || from->mLeft < 0 || bytes > uint64_t(from->mLeft)) return false;
        tDrawn = from->mHeapCharge > 0;
        from->mLeft -= int64_t(bytes);
        gReserved.fetch_sub(int64_t(bytes), std::memory_order_relaxed);
        return true;
    }
    // Gives the bytes to this thread's reservation; false when there is none.
    static bool Give(size_t bytes) {
        Reservation* to = tFrom;
        if (!to) return false;
        to->mLeft += int64_t(bytes);
        gReserved.fetch_add(int64_t(bytes), std::memory_order_relaxed);
        return true;
    }
};
thread_local Reservation* Drawing::tFrom = nullptr;
thread_local bool Drawing::tDrawn = false;

namespace {

// The bytes live in blocks, reserved room left out.
int64_t InBlocks(int64_t live) {
    return live - gReserved.load(std::memory_order_relaxed);
}

void RaisePeak(int64_t live) {
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

// Adds bytes to the line's count; false, adding nothing, when they do not fit.
bool AddToLine(size_t bytes, int64_t& live) {
    const int64_t limit = gLimit.load(std::memory_order_relaxed);
    live = gLive.load(std::memory_order_relaxed);
    do {
        if (live > limit || bytes > uint64_t(limit - live)) {
            NoteRefusal(FbxMemoryRefusal::eLine);
            return false;
        }
    } while (!gLive.compare_exchange_weak(live, live + int64_t(bytes), std::memory_order_relaxed));
    live += int64_t(bytes);
    return true;
}

// The bytes live in blocks once `bytes` more are added, drawn from this thread's
// reservation where it has them, or -1 when they do not fit.
int64_t Added(size_t bytes) {
    if (Drawing::Take(bytes)) return InBlocks(gLive.load(std::memory_order_relaxed));
    int64_t live = 0;
    return AddToLine(bytes, live) ? InBlocks(live) : -1;
}

void TakeOff(size_t bytes) {
    if (!Drawing::Give(bytes)) gLive.fetch_sub(int64_t(bytes), std::memory_order_relaxed);
}

uint64_t NewMark() {
    uint64_t random = 0;
    if (!platform::FillRandomBytes(&random, sizeof random))
        random = uint64_t(reinterpret_cast<uintptr_t>(&random));
    // splitmix64 of the line's number, so two lines never share a mark.
    uint64_t mixed = ++gLinesOpened * 0x9E3779B97F4A7C15u;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
    return random ^ mixed ^ (mixed >> 31);
}

}  // namespace

bool BeginChange() {
    static const bool heldAcrossFork = platform::HoldAcrossFork(
        [] {
            gChanging.lock();
            gMeasuring.lock();
        },
        [] {
            gMeasuring.unlock();
            gChanging.unlock();
        });
    (void)heldAcrossFork;
    gChanging.lock();
    if (gState.load(std::memory_order_relaxed) == LineState::Open) {
        gChanging.unlock();
        return false;
    }
    gState.store(LineState::Changing, std::memory_order_relaxed);
    return true;
}

void EndChange(LineState to) {
    gState.store(to, std::memory_order_release);
    gChanging.unlock();
}

void Close() {
    const std::lock_guard<std::mutex> changing(gChanging);
    gState.store(LineState::Closed, std::memory_order_release);
}

bool Spend(size_t bytes) {
    return Added(bytes) >= 0;
}

void Refund(size_t bytes) {
    TakeOff(bytes);
}

bool Settle(size_t charged, size_t cost) {
    int64_t live;
    if (cost < charged) {
        TakeOff(charged - cost);
        live = InBlocks(gLive.load(std::memory_order_relaxed));
    } else if (cost > charged) {
        live = Added(cost - charged);
        if (live < 0) {
            Refund(charged);
            return false;
        }
    } else {
        live = InBlocks(gLive.load(std::memory_order_relaxed));
    }
    RaisePeak(live);
    return true;
}

void SettleMoved(size_t charged, size_t cost) {
    if (Settle(charged, cost)) return;
    RaisePeak(InBlocks(gLive.fetch_add(int64_t(cost), std::memory_order_relaxed) + int64_t(cost)));
}

Reservation::Reservation(int64_t bytes) {
    mHeld = true;
    if (!IsOpen() || bytes <= 0) return;
    int64_t live = 0;
    if (!AddToLine(size_t(bytes), live)) {
        mHeld = false;
        return;
    }
    // Under a line that holds the heap the room is set aside in the heap's bound too,
    // so that no block drawn from it is refused there either. Checked against the
    // bound even when the thread's last block drew from an outer reservation.
    Drawing::tDrawn = false;
    if (HoldsHeap()) {
        if (!Reserve(size_t(bytes))) {
            gLive.fetch_sub(bytes, std::memory_order_relaxed);
            mHeld = false;
            return;
        }
        mHeapCharge = bytes;
    }
    gReserved.fetch_add(bytes, std::memory_order_relaxed);
    mLeft = bytes;
    mCounted = true;
    mOuter = Drawing::tFrom;
    Drawing::tFrom = this;
}

Reservation::~Reservation() {
    if (!mCounted) return;
    Drawing::tFrom = mOuter;
    // What the thread freed beyond what it drew came off no count yet: all of it
    // leaves the line now.
    gReserved.fetch_sub(mLeft, std::memory_order_relaxed);
    gLive.fetch_sub(mLeft, std::memory_order_relaxed);
    if (mHeapCharge > 0) Unreserve(size_t(mHeapCharge));
    Drawing::tDrawn = false;
}

int64_t RoomLeft() {
    if (!IsOpen()) return INT64_MAX;
    const int64_t limit = gLimit.load(std::memory_order_relaxed);
    int64_t room = limit - gLive.load(std::memory_order_relaxed);
    if (HoldsHeap()) {
        std::unique_lock<std::mutex> measuring(gMeasuring, std::defer_lock);
        const bool mapped = gArenaMapped.load(std::memory_order_acquire);
        if (mapped) {
            measuring.lock();
            MeasureArena();
        }
        // The heap's bound may have less left than the live count: its free room counts.
        const int64_t heapRoom = limit - ArenaGrowth(mapped) - gHeld.load(std::memory_order_acquire) -
                                 int64_t(platform::kHeapGrowthSlack);
        if (heapRoom < room) room = heapRoom;
    }
    return room < 0 ? 0 : room;
}

bool HoldsHeap() {
    return gLineHoldsHeap.load(std::memory_order_relaxed);
}

bool CountsRoomWhole() {
    return gRoomWhole.load(std::memory_order_relaxed);
}

void NoteRefusal(FbxMemoryRefusal by) {
    gLastRefusal.store(by, std::memory_order_relaxed);
}

bool Reserve(size_t bytes) {
    const int64_t limit = gLimit.load(std::memory_order_relaxed);
    if (uint64_t(limit) < platform::kHeapGrowthSlack ||
        bytes > uint64_t(limit) - platform::kHeapGrowthSlack) {
        NoteRefusal(FbxMemoryRefusal::eLine);
        return false;
    }
    const int64_t charge = int64_t(bytes + platform::kHeapGrowthSlack);
    if (Drawing::tDrawn) {
        // Within the room the thread's reservation holds in the bound.
        gHeld.fetch_add(charge, std::memory_order_acq_rel);
        return true;
    }
    // The break is read after the charges: a charge another thread has taken back
    // was taken back after its block grew the arena, so the break read then shows
    // that growth (or the growth noted for it, where the arena grows by mappings);
    // one not taken back yet still counts in full.
    std::unique_lock<std::mutex> measuring(gMeasuring, std::defer_lock);
    if (gArenaMapped.load(std::memory_order_acquire)) measuring.lock();
    int64_t held = gHeld.load(std::memory_order_acquire);
    // First the bound by the system's size of the arena, then, where that leaves too
    // little, the measure in full.
    for (bool bounded = false, measured = false;;) {
        // A charge taken back after the line turned to the mapped arena's bound was
        // taken back after its block was measured or noted: seen here, the bound is
        // the measured one, under the lock (the break shows nothing of the mapping).
        if (!measuring.owns_lock() && gArenaMapped.load(std::memory_order_acquire)) {
            measuring.lock();
            held = gHeld.load(std::memory_order_acquire);
            continue;
        }
        const int64_t growth = ArenaGrowth(measuring.owns_lock());
        if (held > limit - growth || charge > limit - growth - held) {
            // Only a measure of the arena may show the room its bound has not.
            if (!measuring.owns_lock() || measured) {
                NoteRefusal(FbxMemoryRefusal::eLine);
                return false;
            }
            if (!bounded) {
                bounded = true;
                if (BoundArenaBySystem()) {
                    held = gHeld.load(std::memory_order_acquire);
                    continue;
                }
            }
            MeasureArena();
            measured = true;
            held = gHeld.load(std::memory_order_acquire);
            continue;
        }
        if (gHeld.compare_exchange_weak(held, held + charge, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
            return true;
    }
}

void Unreserve(size_t bytes) {
    gHeld.fetch_sub(int64_t(bytes + platform::kHeapGrowthSlack), std::memory_order_release);
}

bool ArenaMapped() {
    return gArenaMapped.load(std::memory_order_acquire);
}

void FollowMappedArena() {
    const std::lock_guard<std::mutex> measuring(gMeasuring);
    if (gArenaMapped.load(std::memory_order_relaxed)) return;
    platform::NoteArenaMapped();
    // Turned before the measure: a block made after it (glibc's lock orders the two)
    // finds the line turned and notes itself; one made before, the measure shows.
    // Charges in flight meanwhile are still held, each past its block.
    gArenaMapped.store(true, std::memory_order_release);
    MeasureArena();
}

void NoteArenaBlock(void* block, size_t capacity) {
    if (!gArenaMapped.load(std::memory_order_relaxed)) return;
    const platform::PageSpan span = platform::ArenaBlockPages(block, capacity);
    const auto noted = [](uintptr_t page) {
        return gNotedPages[page % kNotedPages].load(std::memory_order_relaxed) == page + 1;
    };
    const bool firstNoted = noted(span.first);
    const bool lastNoted = span.last != span.first && noted(span.last);
    const uintptr_t pages = span.last - span.first + 1 - (firstNoted ? 1 : 0) - (lastNoted ? 1 : 0);
    if (pages == 0) return;
    gArenaUnmeasured.fetch_add(int64_t(pages * platform::PageBytes()), std::memory_order_release);
    // Marked after they are counted: another thread that finds them marked counts
    // nothing for them.
    gNotedPages[span.first % kNotedPages].store(span.first + 1, std::memory_order_relaxed);
    gNotedPages[span.last % kNotedPages].store(span.last + 1, std::memory_order_relaxed);
}

void NoteArenaFree(size_t charge) {
    NoteUnmeasured(int64_t(charge));
}

void Hold(size_t cost) {
    gHeld.fetch_add(int64_t(cost), std::memory_order_relaxed);
}

void Unhold(size_t cost) {
    gHeld.fetch_sub(int64_t(cost), std::memory_order_release);
}

uint64_t Mark() {
    return gMark.load(std::memory_order_relaxed);
}

}  // namespace memory_line

namespace {

template <typename Handler, typename Runtime>
bool IsDefault(Handler handler, Runtime runtime) {
    return !handler || handler == Handler(runtime);
}

bool DefaultHandlers() {
    const FbxMemoryHandlers handlers = FbxGetMemoryHandlers();
    return IsDefault(handlers.malloc, &std::malloc) && IsDefault(handlers.calloc, &std::calloc) &&
           IsDefault(handlers.realloc, &std::realloc) && IsDefault(handlers.free, &std::free);
}

}  // namespace

bool FbxMemoryLine::CanOpen() {
    return memory_line::gState.load() == memory_line::LineState::Closed && DefaultHandlers() &&
           platform::TellsBlockCapacity();
}

bool FbxMemoryLine::CountsBlockCost() {
    return platform::KnowsBlockCost();
}

FbxMemoryLine::FbxMemoryLine(int64_t limit) {
    using memory_line::LineState;
    // Before the state is taken: the first look allocates, and so do the heap's
    // answers on whether it fills what it hands out and moves what it grows.
    const bool tellsCapacity = platform::TellsBlockCapacity();
    const bool fills = platform::FillsFreshBlocks();
    (void)platform::GrowsByMovingPages(0);
    if (!memory_line::BeginChange()) return;
    // It counts the default handlers' blocks only, at what the heap gives up for each.
    if (!DefaultHandlers() || !tellsCapacity) {
        memory_line::EndChange(LineState::Closed);
        return;
    }
    memory_line::gLimit.store(limit < 0 ? 0 : limit, std::memory_order_relaxed);
    memory_line::gLive.store(0, std::memory_order_relaxed);
    memory_line::gPeak.store(0, std::memory_order_relaxed);
    memory_line::gLastRefusal.store(FbxMemoryRefusal::eNone, std::memory_order_relaxed);
    memory_line::gMark.store(memory_line::NewMark(), std::memory_order_relaxed);
    const bool holdsHeap = memory_line::gHeapHeld.load(std::memory_order_relaxed);
    memory_line::gLineHoldsHeap.store(holdsHeap, std::memory_order_relaxed);
    memory_line::gRoomWhole.store(fills, std::memory_order_relaxed);
    memory_line::gHeld.store(0, std::memory_order_relaxed);
    // The arena's free room counts from the start: a block may take it, and it may be
    // resident already. Trimmed first, so that it is no more than the heap must keep.
    const bool arenaMapped = holdsHeap && platform::ArenaGrowsByMapping();
    const platform::HeapRoom room = holdsHeap && !arenaMapped ? platform::TrimHeap() : platform::HeapRoom{};
    memory_line::gFreeAtOpen.store(room.free > size_t(INT64_MAX) ? INT64_MAX : int64_t(room.free),
                                   std::memory_order_relaxed);
    memory_line::gBreakAtOpen.store(holdsHeap ? platform::HeapBreak() : 0, std::memory_order_relaxed);
    // An arena the break does not bound, now or once it takes mappings, counts from
    // what it held then for sure: its blocks, and what the system held resident in
    // arenas threads made before, which the process's resident size counted already.
    const platform::ArenaMeasure arena =
        arenaMapped ? platform::MeasureMappedArena() : platform::ArenaMeasure{room.held, 0};
    memory_line::gArenaMapped.store(arenaMapped, std::memory_order_relaxed);
    memory_line::gArenaHeldAtOpen.store(int64_t(arena.held), std::memory_order_relaxed);
    memory_line::gArenaMeasured.store(int64_t(arena.resident), std::memory_order_relaxed);
    memory_line::gArenaUnmeasured.store(0, std::memory_order_relaxed);
    memory_line::ForgetNotedPages();
    memory_line::EndChange(LineState::Open);
    mOpen = true;
}

FbxMemoryLine::~FbxMemoryLine() {
    if (mOpen) memory_line::Close();
}

int64_t FbxMemoryLine::Limit() const {
    return mOpen ? memory_line::gLimit.load(std::memory_order_relaxed) : 0;
}
int64_t FbxMemoryLine::Live() const {
    return mOpen ? memory_line::InBlocks(memory_line::gLive.load(std::memory_order_relaxed)) : 0;
}
int64_t FbxMemoryLine::Peak() const {
    return mOpen ? memory_line::gPeak.load(std::memory_order_relaxed) : 0;
}

namespace {

// Blocks from this size on are mapped by themselves once the heap is held, so that
// the arena's free room, which the line then counts, stays small: a mesh's arrays
// freed as it is cut into triangles no longer leave holes there. 1 MiB measured no
// cost in time on the converter's bench scenes.
constexpr size_t kMappedFromBytes = size_t{1} << 20;

}  // namespace

FbxMemoryRefusal FbxLastMemoryRefusal() {
    return memory_line::gLastRefusal.load(std::memory_order_relaxed);
}

bool FbxHoldHeapToLines() {
    // Once only, before any line: a line that opened before it counts the live
    // blocks alone.
    if (memory_line::gHeapHeld.load(std::memory_order_relaxed)) return true;
    if (!platform::HoldHeap(kMappedFromBytes)) return false;
    memory_line::gHeapHeld.store(true, std::memory_order_relaxed);
    return true;
}

bool FbxHeapHeldToLines() {
    return memory_line::gHeapHeld.load(std::memory_order_relaxed);
}

size_t FbxHeapFreeRoom() {
    return FbxHeapHeldToLines() ? platform::HeapFreeRoom() : 0;
}

int64_t FbxProcessResidentBytes() {
    return platform::ResidentBytes();
}

int64_t FbxProcessPeakResidentBytes() {
    return platform::PeakResidentBytes();
}

}  // namespace vuvuvu
