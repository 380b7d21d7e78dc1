#include "vuvuvu/base/FbxMemoryLine.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/base/internal/FbxMemoryLineCount.h"

namespace vuvuvu {

namespace memory_line {

constinit std::atomic<bool> gOpen{false};

namespace {

// One line at a time, so its count is the allocator's own.
constinit int64_t gLimit = 0;
constinit std::atomic<int64_t> gLive{0};
constinit std::atomic<int64_t> gPeak{0};

void RaisePeak(int64_t live) {
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

}  // namespace

bool Spend(size_t bytes) {
    if (bytes > uint64_t(gLimit)) return false;
    const int64_t live = gLive.fetch_add(int64_t(bytes), std::memory_order_relaxed) + int64_t(bytes);
    if (live > gLimit) {
        gLive.fetch_sub(int64_t(bytes), std::memory_order_relaxed);
        return false;
    }
    RaisePeak(live);
    return true;
}

void Refund(size_t bytes) {
    gLive.fetch_sub(int64_t(bytes), std::memory_order_relaxed);
}

void Settle(size_t taken, size_t held) {
    if (held > taken)
        RaisePeak(gLive.fetch_add(int64_t(held - taken), std::memory_order_relaxed));
    else if (held < taken)
        gLive.fetch_sub(int64_t(taken - held), std::memory_order_relaxed);
}

}  // namespace memory_line

namespace {

template <typename Handler, typename Runtime>
bool IsDefault(Handler handler, Runtime runtime) {
    return !handler || handler == Handler(runtime);
}

bool DefaultHandlers() {
    return IsDefault(FbxGetMallocHandler(), &std::malloc) && IsDefault(FbxGetCallocHandler(), &std::calloc) &&
           IsDefault(FbxGetReallocHandler(), &std::realloc) && IsDefault(FbxGetFreeHandler(), &std::free);
}

}  // namespace

bool FbxMemoryLine::CanOpen() {
    return !memory_line::gOpen.load() && DefaultHandlers();
}

FbxMemoryLine::FbxMemoryLine(int64_t limit) {
    if (!DefaultHandlers())
        throw std::logic_error("a memory line counts the default memory handlers' blocks only");
    if (memory_line::gOpen.load()) throw std::logic_error("a memory line is open already");
    memory_line::gLimit = limit < 0 ? 0 : limit;
    memory_line::gLive = 0;
    memory_line::gPeak = 0;
    memory_line::gOpen.store(true);
}

FbxMemoryLine::~FbxMemoryLine() {
    memory_line::gOpen.store(false);
}

int64_t FbxMemoryLine::Limit() const {
    return memory_line::gLimit;
}
int64_t FbxMemoryLine::Live() const {
    return memory_line::gLive.load(std::memory_order_relaxed);
}
int64_t FbxMemoryLine::Peak() const {
    return memory_line::gPeak.load(std::memory_order_relaxed);
}

}  // namespace vuvuvu
