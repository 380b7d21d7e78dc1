/*
 * Keeps one process-wide count of live bytes for the allocator and holds it to a limit. Opening
 * takes the state from Closed through Changing to Open and stores the limit, counts and mark in
 * between. An allocation first spends the bytes it asks for, then settles to what its block costs;
 * a free refunds that cost. Settling is what raises the peak, so a spend refunded after a failed
 * allocation does not raise it by itself.
 */
#include "vuvuvu/base/FbxMemoryLine.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/base/internal/FbxMemoryLineCount.h"
#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformRandom.h"

namespace vuvuvu {

namespace memory_line {

constinit std::atomic<LineState> gState{LineState::Closed};

namespace {

// One line at a time, so its count is the allocator's own.
constinit std::atomic<int64_t> gLimit{0};
constinit std::atomic<int64_t> gLive{0};
constinit std::atomic<int64_t> gPeak{0};
constinit std::atomic<uint64_t> gMark{0};
// Tells this line's mark from the last one's should the system have no random bytes.
constinit uint64_t gLinesOpened = 0;

// A failed exchange reloads the peak, so the loop ends once another thread has stored one at least
// as high.
void RaisePeak(int64_t live) {
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

// The live count once `bytes` more are added, or -1 when they do not fit.
int64_t Added(size_t bytes) {
    const int64_t limit = gLimit.load(std::memory_order_relaxed);
    int64_t live = gLive.load(std::memory_order_relaxed);
    do {
        // With a limit of 100 and 70 live, 30 bytes fit and 31 do not. The count can already be
        // past the limit after SettleMoved; the first test catches that, as the negative
        // difference would turn into a huge unsigned one.
        if (live > limit || bytes > uint64_t(limit - live)) return -1;
    } while (!gLive.compare_exchange_weak(live, live + int64_t(bytes), std::memory_order_relaxed));
    return live + int64_t(bytes);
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

// On true the state is Changing and the caller must call EndChange, or every later opener spins
// here. False means a line is open already; a change under way on another thread is waited out.
bool BeginChange() {
    for (;;) {
        // Set anew each round, because a failed exchange overwrites it with the state it found.
        LineState state = LineState::Closed;
        if (gState.compare_exchange_weak(state, LineState::Changing, std::memory_order_acquire)) return true;
        if (state == LineState::Open) return false;
        std::this_thread::yield();
    }
}

// The release store publishes the relaxed stores made during the change to a thread that reads the
// new state with acquire.
void EndChange(LineState to) {
    gState.store(to, std::memory_order_release);
}

bool Spend(size_t bytes) {
    return Added(bytes) >= 0;
}

void Refund(size_t bytes) {
    gLive.fetch_sub(int64_t(bytes), std::memory_order_relaxed);
}

// Replaces the bytes charged by the block's cost. Charged 100 at a cost of 112, it adds 12 more;
// if those do not fit, the whole 100 is refunded, so after false the caller holds no charge.
bool Settle(size_t charged, size_t cost) {
    int64_t live;
    if (cost < charged) {
        // fetch_sub returns the count from before, so the difference comes off once more to give
        // the new one.
        live = gLive.fetch_sub(int64_t(charged - cost), std::memory_order_relaxed) - int64_t(charged - cost);
    } else if (cost > charged) {
        live = Added(cost - charged);
        if (live < 0) {
            Refund(charged);
            return false;
        }
    } else {
        live = gLive.load(std::memory_order_relaxed);
    }
    RaisePeak(live);
    return true;
}

// Counts the block even where it does not fit. A failed Settle has already refunded the charge, so
// the full cost is added without a limit check and may take the count past the limit.
void SettleMoved(size_t charged, size_t cost) {
    if (Settle(charged, cost)) return;
    RaisePeak(gLive.fetch_add(int64_t(cost), std::memory_order_relaxed) + int64_t(cost));
}

uint64_t Mark() {
    return gMark.load(std::memory_order_relaxed);
}

}  // namespace memory_line

namespace {

// A null handler counts as the default, since the allocator falls back to the C runtime for it.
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

// Only a snapshot: another thread may open a line right after, and the constructor decides for
// itself through BeginChange.
bool FbxMemoryLine::CanOpen() {
    return memory_line::gState.load() == memory_line::LineState::Closed && DefaultHandlers() &&
           platform::KnowsBlockCost();
}

FbxMemoryLine::FbxMemoryLine(int64_t limit) {
    using memory_line::LineState;
    // Before the state is taken: the first look allocates.
    const bool knowsCost = platform::KnowsBlockCost();
    if (!memory_line::BeginChange()) return;
    // It counts the default handlers' blocks only, at what the heap gives up for each.
    if (!DefaultHandlers() || !knowsCost) {
        // Without this the state would stay Changing and the next opener would wait for ever.
        memory_line::EndChange(LineState::Closed);
        return;
    }
    memory_line::gLimit.store(limit < 0 ? 0 : limit, std::memory_order_relaxed);
    memory_line::gLive.store(0, std::memory_order_relaxed);
    memory_line::gPeak.store(0, std::memory_order_relaxed);
    memory_line::gMark.store(memory_line::NewMark(), std::memory_order_relaxed);
    memory_line::EndChange(LineState::Open);
    mOpen = true;
}

// An object that opened no line must not close the one another object holds.
FbxMemoryLine::~FbxMemoryLine() {
    if (mOpen) memory_line::gState.store(memory_line::LineState::Closed, std::memory_order_release);
}

// These three read 0 from an object that opened no line, not the figures of another's.
int64_t FbxMemoryLine::Limit() const {
    return mOpen ? memory_line::gLimit.load(std::memory_order_relaxed) : 0;
}
int64_t FbxMemoryLine::Live() const {
    return mOpen ? memory_line::gLive.load(std::memory_order_relaxed) : 0;
}
int64_t FbxMemoryLine::Peak() const {
    return mOpen ? memory_line::gPeak.load(std::memory_order_relaxed) : 0;
}

// The threshold passed on is 4 << 20 = 4,194,304 bytes.
bool FbxReturnLargeBlocksOnFree() {
    return platform::MapBlocksFrom(size_t{4} << 20);
}

}  // namespace vuvuvu
