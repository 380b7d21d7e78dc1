// The memory line holds every block of the default handlers to its limit, on any
// thread, and gives the room back as blocks go.

#include "vuvuvu/base/FbxMemoryLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {
namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

// Allocates just as std::malloc does, so when the last test finds the line shut to it, the cause
// is that it was installed and not how it behaves.
void* LineTestMalloc(size_t size) {
    return std::malloc(size);
}

TEST(FbxMemoryLine, RefusesWhatWouldPassItAndTakesBackWhatIsFreed) {
    FbxMemoryLine line(8 * kMiB);
    void* first = FbxAllocMemory(size_t(5 * kMiB));
    EXPECT_GE(line.Live(), 5 * kMiB);
    // With 5 MiB live under a limit of 8, another 4 would make 9. The zeroed request after it asks
    // for the same 4 MiB as a count times a size.
    EXPECT_THROW(FbxAllocMemory(size_t(4 * kMiB)), std::bad_alloc);
    EXPECT_THROW(FbxAllocZeroed(4, size_t(kMiB)), std::bad_alloc);
    EXPECT_LT(line.Live(), 6 * kMiB);  // a refusal takes nothing
    FbxFreeMemory(first);
    EXPECT_EQ(line.Live(), 0);
    // Seven MiB fit only because the first block's charge was given back; 5 + 7 would pass the
    // limit.
    void* second = FbxAllocZeroed(7, size_t(kMiB));
    EXPECT_GE(line.Peak(), 7 * kMiB);
    FbxFreeMemory(second);
    EXPECT_EQ(line.Live(), 0);
}

TEST(FbxMemoryLine, AGrowingBlockIsRefusedWholeAndAShrinkingOneNever) {
    FbxMemoryLine line(10 * kMiB);
    char* block = static_cast<char*>(FbxAllocMemory(size_t(6 * kMiB)));
    std::memset(block, 7, size_t(6 * kMiB));
    // The moved block and the old one would be live together.
    EXPECT_THROW(FbxReallocMemory(block, size_t(7 * kMiB)), std::bad_alloc);
    EXPECT_EQ(block[6 * kMiB - 1], 7);  // the old block stays the caller's
    // Brings the live total to about 9 of 10 MiB, so the shrink below runs with the line nearly
    // full.
    void* filler = FbxAllocMemory(size_t(3 * kMiB));
    block = static_cast<char*>(FbxReallocMemory(block, 100));
    EXPECT_EQ(block[99], 7);
    // The 3 MiB filler and a block of 100 bytes remain, which shows that the shrink returned most
    // of the 6 MiB.
    EXPECT_LT(line.Live(), 4 * kMiB);
    FbxFreeMemory(block);
    FbxFreeMemory(filler);
    EXPECT_EQ(line.Live(), 0);
}

TEST(FbxMemoryLine, ALargeBlockTakesItsSpareRoomOnlyWhereTheLineHasIt) {
    const size_t size = size_t(40 * kMiB);
    {
        FbxMemoryLine line(200 * kMiB);
        void* roomy = FbxAllocMemory(size);
        // The spare room is charged at once: a 40 MiB block counts as at least 80, and the growth
        // by 1 MiB asked about next falls within it.
        EXPECT_GE(line.Live(), 80 * kMiB);
        EXPECT_TRUE(FbxGrowsInPlace(roomy, size + size_t(kMiB)));
        FbxFreeMemory(roomy);
        EXPECT_EQ(line.Live(), 0);
    }
    // The first line had to close with its scope, as only one may be open. Under 60 MiB the block
    // fits but double its size does not, so it is charged at close to its plain size.
    FbxMemoryLine line(60 * kMiB);
    void* plain = FbxAllocMemory(size);
    EXPECT_GE(line.Live(), 40 * kMiB);
    EXPECT_LT(line.Live(), 41 * kMiB);
    FbxFreeMemory(plain);
}

TEST(FbxMemoryLine, ThreadsRacingForTheLastRoomNeverPassIt) {
    constexpr int64_t kLimit = 16 * kMiB;
    constexpr size_t kBlock = 256 << 10;
    FbxMemoryLine line(kLimit);
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread appends only to its own element, so no lock
    // is needed.
    std::vector<std::vector<void*>> held(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 32; ++k) {
                try {
                    held[size_t(t)].push_back(FbxAllocMemory(kBlock));
                } catch (const std::bad_alloc&) {
                    ++refused;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // The peak is checked, not just the final total, so that even a brief overshoot during the
    // race would show.
    EXPECT_LE(line.Peak(), kLimit);
    EXPECT_GT(refused.load(), 0);  // 8 x 32 blocks of 256 KiB ask for 64 MiB
    for (std::vector<void*>& blocks : held)
        for (void* block : blocks) FbxFreeMemory(block);
    EXPECT_EQ(line.Live(), 0);
}

TEST(FbxMemoryLine, OpensOnceAndOverTheDefaultHandlersOnly) {
    {
        FbxMemoryLine line(kMiB);
        EXPECT_FALSE(FbxMemoryLine::CanOpen());
        EXPECT_THROW(FbxMemoryLine{kMiB}, std::logic_error);
    }
    EXPECT_TRUE(FbxMemoryLine::CanOpen());
    // The line is closed by now, so the installed handler alone makes CanOpen false.
    const FbxMallocHandler previous = FbxSetMallocHandler(&LineTestMalloc);
    EXPECT_FALSE(FbxMemoryLine::CanOpen());
    EXPECT_THROW(FbxMemoryLine{kMiB}, std::logic_error);
    FbxSetMallocHandler(previous);
    // Once closed, nothing is refused.
    void* block = FbxAllocMemory(size_t(2 * kMiB));
    FbxFreeMemory(block);
}

}  // namespace
}  // namespace vuvuvu
