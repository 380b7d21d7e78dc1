// The memory line holds every block of the default handlers to its limit, on any
// thread, counting each at what the heap gives up for it, and gives back only what
// it counted as blocks go.

#include "vuvuvu/base/memory/FbxMemoryLine.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/internal/FbxMemoryLineCount.h"
#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

namespace vuvuvu {
namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

void* LineTestMalloc(size_t size) {
    return std::malloc(size);
}

TEST(FbxMemoryLine, RefusesWhatWouldPassItAndTakesBackWhatIsFreed) {
    FbxMemoryLine line(8 * kMiB);
    void* first = FbxAllocMemory(size_t(5 * kMiB));
    EXPECT_GE(line.Live(), 5 * kMiB);
    EXPECT_THROW(FbxAllocMemory(size_t(4 * kMiB)), std::bad_alloc);
    EXPECT_THROW(FbxAllocZeroed(4, size_t(kMiB)), std::bad_alloc);
    EXPECT_LT(line.Live(), 6 * kMiB);  // a refusal takes nothing
    FbxFreeMemory(first);
    EXPECT_EQ(line.Live(), 0);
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
    void* filler = FbxAllocMemory(size_t(3 * kMiB));
    block = static_cast<char*>(FbxReallocMemory(block, 100));
    EXPECT_EQ(block[99], 7);
    EXPECT_LT(line.Live(), 4 * kMiB);
    FbxFreeMemory(block);
    FbxFreeMemory(filler);
    EXPECT_EQ(line.Live(), 0);
}

// A block the heap grows by moving its pages to a larger mapping is never held twice:
// under a line with room for the grown block alone it grows, and where the heap would
// copy it (a sanitizer's heap, a block inside the arena) it is refused, still the
// caller's.
TEST(FbxMemoryLine, ABlockGrownByMovingItsPagesCountsOnce) {
    FbxMemoryLine line(4 * kMiB);
    char* block = static_cast<char*>(FbxAllocMemory(size_t(2 * kMiB)));
    std::memset(block, 7, size_t(2 * kMiB));
    const bool moves = platform::GrowsByMovingPages(platform::BlockCapacity(block));
    char* grown = nullptr;
    try {
        grown = static_cast<char*>(FbxReallocMemory(block, size_t(3 * kMiB)));
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(grown != nullptr, moves);
    if (grown) {
        block = grown;
        EXPECT_GE(line.Live(), 3 * kMiB);
        EXPECT_LT(line.Live(), 4 * kMiB);
    }
    EXPECT_EQ(block[2 * kMiB - 1], 7);
    FbxFreeMemory(block);
    EXPECT_EQ(line.Live(), 0);
}

// A large block gets twice the room it asks for, mapped and never written: the line
// counts what its owner may write, and the rest as an array grows into it in place.
TEST(FbxMemoryLine, ALargeBlockCountsItsSpareRoomAsItGrowsIntoIt) {
    const size_t size = size_t(40 * kMiB);
    // The room past what the owner writes that the line keeps for large pages.
    constexpr int64_t kSlack = 7 * kMiB;
    {
        FbxMemoryLine line(200 * kMiB);
        void* roomy = FbxAllocMemory(size);
        EXPECT_GE(line.Live(), 40 * kMiB);
        EXPECT_LT(line.Live(), 40 * kMiB + kSlack);
        ASSERT_TRUE(FbxGrowsInPlace(roomy, size_t(70 * kMiB)));
        EXPECT_EQ(FbxReallocMemory(roomy, size_t(70 * kMiB)), roomy);
        EXPECT_GE(line.Live(), 70 * kMiB);
        EXPECT_LT(line.Live(), 70 * kMiB + kSlack);
        EXPECT_EQ(FbxReallocMemory(roomy, size_t(60 * kMiB)), roomy);  // room once counted stays counted
        EXPECT_GE(line.Live(), 70 * kMiB);
        FbxFreeMemory(roomy);
        EXPECT_EQ(line.Live(), 0);
    }
    // Two such blocks under a line that holds them as asked, not at twice their size;
    // growing one past the line is refused, the block staying as it was.
    FbxMemoryLine line(100 * kMiB);
    char* first = static_cast<char*>(FbxAllocMemory(size));
    void* second = FbxAllocMemory(size);
    EXPECT_LT(line.Live(), 80 * kMiB + 2 * kSlack);
    ASSERT_TRUE(FbxGrowsInPlace(first, size_t(70 * kMiB)));
    first[size - 1] = 5;
    const int64_t before = line.Live();
    EXPECT_THROW(FbxReallocMemory(first, size_t(70 * kMiB)), std::bad_alloc);
    EXPECT_EQ(line.Live(), before);
    EXPECT_EQ(first[size - 1], 5);
    FbxFreeMemory(second);
    EXPECT_EQ(FbxReallocMemory(first, size_t(70 * kMiB)), first);
    FbxFreeMemory(first);
    EXPECT_EQ(line.Live(), 0);
}

// A block its owner fills from the front counts what the owner has said it writes,
// not its size: room for the most a list may take, more than the line could hold,
// is refused only where the writing would pass the line.
TEST(FbxMemoryLine, ABlockFilledFromTheFrontCountsWhatItsOwnerWrites) {
    // The large pages at the ends of what is written and the one of the tail.
    constexpr int64_t kSlack = 7 * kMiB;
    FbxMemoryLine line(60 * kMiB);
    char* block = static_cast<char*>(FbxAllocMemoryInUse(size_t(200 * kMiB), 0));
    EXPECT_LT(line.Live(), kSlack);
    FbxUseMemory(block, size_t(40 * kMiB));
    std::memset(block, 1, size_t(40 * kMiB));
    EXPECT_GE(line.Live(), 40 * kMiB);
    EXPECT_LT(line.Live(), 40 * kMiB + kSlack);
    const int64_t before = line.Live();
    EXPECT_THROW(FbxUseMemory(block, size_t(100 * kMiB)), std::bad_alloc);
    EXPECT_EQ(line.Live(), before);
    FbxUseMemory(block, size_t(20 * kMiB));  // counted already
    EXPECT_EQ(line.Live(), before);
    FbxFreeMemory(block);
    EXPECT_EQ(line.Live(), 0);
}

// Blocks alike cost alike wherever the system places them: a block's untouched room
// is charged by its sizes alone, so that a run near its smallest line passes or fails
// the same way each time, whatever the addresses it was given.
TEST(FbxMemoryLine, ABlockFilledFromTheFrontIsChargedByItsSizesNotItsPlace) {
    FbxMemoryLine line(1000 * kMiB);
    std::vector<void*> blocks;
    std::set<int64_t> made, grown;
    for (int i = 0; i < 24; ++i) {
        // Mapped blocks of other sizes between them, so that they start at other
        // offsets in the system's large pages.
        blocks.push_back(FbxAllocMemory(size_t(i + 1) * 123 * 4096));
        const int64_t before = line.Live();
        void* block = FbxAllocMemoryInUse(size_t(24 * kMiB), size_t(kMiB) + 100);
        blocks.push_back(block);
        const int64_t afterMade = line.Live();
        FbxUseMemory(block, size_t(5 * kMiB) + 300);
        made.insert(afterMade - before);
        grown.insert(line.Live() - afterMade);
    }
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(grown.size(), 1u);
    for (void* block : blocks) FbxFreeMemory(block);
    EXPECT_EQ(line.Live(), 0);
}

TEST(FbxMemoryLine, ThreadsRacingForTheLastRoomNeverPassIt) {
    constexpr int64_t kLimit = 16 * kMiB;
    constexpr size_t kBlock = 256 << 10;
    FbxMemoryLine line(kLimit);
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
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
    EXPECT_LE(line.Peak(), kLimit);
    EXPECT_GT(refused.load(), 0);  // 8 x 32 blocks of 256 KiB ask for 64 MiB
    for (std::vector<void*>& blocks : held)
        for (void* block : blocks) FbxFreeMemory(block);
    EXPECT_EQ(line.Live(), 0);
}

// Room set aside is taken whole or not at all; the thread that set it aside draws its
// blocks from it while other threads find the line that much shorter, and what it
// did not use goes back when it ends, the blocks it made staying counted.
TEST(FbxMemoryLine, AReservationIsTheReservingThreadsAlone) {
    FbxMemoryLine line(16 * kMiB);
    void* before = FbxAllocMemory(size_t(kMiB));
    EXPECT_FALSE(memory_line::Reservation(16 * kMiB).Held());
    EXPECT_GE(memory_line::RoomLeft(), 14 * kMiB);
    void* kept = nullptr;
    {
        const memory_line::Reservation reservation(12 * kMiB);
        ASSERT_TRUE(reservation.Held());
        EXPECT_LT(memory_line::RoomLeft(), 3 * kMiB);
        EXPECT_LT(line.Live(), 2 * kMiB);  // room set aside is in no block
        std::thread other([] { EXPECT_THROW(FbxAllocMemory(size_t(4 * kMiB)), std::bad_alloc); });
        other.join();
        // Freed room goes back to the reservation, and is drawn again.
        FbxFreeMemory(before);
        void* drawn = FbxAllocMemory(size_t(12 * kMiB));
        FbxFreeMemory(drawn);
        kept = FbxAllocMemory(size_t(6 * kMiB));
    }
    EXPECT_GE(line.Live(), 6 * kMiB);
    EXPECT_LT(line.Live(), 7 * kMiB);
    EXPECT_GE(memory_line::RoomLeft(), 9 * kMiB);
    FbxFreeMemory(kept);
    EXPECT_EQ(line.Live(), 0);
    EXPECT_LT(line.Peak(), 14 * kMiB);
}

TEST(FbxMemoryLine, ABlockCountsAtWhatTheHeapGivesUpForIt) {
    // The heap's chunks are whole 16-byte units with their header: a block always
    // takes more than it holds for its owner.
    for (size_t size : {size_t{1}, size_t{24}, size_t{100}, size_t{4000}, size_t{200000}}) {
        SCOPED_TRACE(size);
        FbxMemoryLine line(8 * kMiB);
        void* block = FbxAllocMemory(size);
        std::memset(block, 0xFF, size);  // the owner's bytes, all of them
        const int64_t cost = line.Live();
        EXPECT_GT(cost, int64_t(size));
        EXPECT_EQ(cost % 16, 0);
        EXPECT_EQ(line.Peak(), cost);
        FbxFreeMemory(block);
        EXPECT_EQ(line.Live(), 0);
    }
    // Many small blocks hold several times what was asked for them.
    FbxMemoryLine line(8 * kMiB);
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) blocks.push_back(FbxAllocMemory(1));
    EXPECT_GE(line.Live(), 1000 * 32);
    for (void* block : blocks) FbxFreeMemory(block);
    EXPECT_EQ(line.Live(), 0);
}

TEST(FbxMemoryLine, ABlockItDidNotCountGivesNothingBack) {
    void* madeBefore = FbxAllocMemory(1000);
    void* grownUnder = FbxAllocMemory(100);
    void* shrunkUnder = FbxAllocMemory(5000);
    void* madeUnderEarlier = nullptr;
    {
        FbxMemoryLine earlier(kMiB);
        madeUnderEarlier = FbxAllocMemory(1000);
    }
    FbxMemoryLine line(kMiB);
    void* own = FbxAllocMemory(1000);
    const int64_t ownCost = line.Live();
    FbxFreeMemory(madeBefore);
    FbxFreeMemory(madeUnderEarlier);
    EXPECT_EQ(line.Live(), ownCost);
    // Shrinking takes no new room: the block stays outside the count.
    shrunkUnder = FbxReallocMemory(shrunkUnder, 10);
    EXPECT_EQ(line.Live(), ownCost);
    // Growing does: the block is the line's from then on, counted whole.
    grownUnder = FbxReallocMemory(grownUnder, 50000);
    EXPECT_GT(line.Live(), ownCost + 50000);
    FbxFreeMemory(grownUnder);
    FbxFreeMemory(shrunkUnder);
    EXPECT_EQ(line.Live(), ownCost);
    // The heap hands the freed chunk out again; the block made there from malloc
    // is not the line's, though it lies where the line's block lay.
    FbxFreeMemory(own);
    void* again = std::malloc(1000);
    FbxFreeMemory(again);
    EXPECT_EQ(line.Live(), 0);
}

TEST(FbxMemoryLine, ARefusedRequestNeverMakesAnotherRefusedNorTheCountPassTheLimit) {
    constexpr int64_t kLimit = 4 * kMiB;
    constexpr int kRounds = 20000;
    FbxMemoryLine line(kLimit);
    void* half = FbxAllocMemory(size_t(kLimit / 2));
    std::atomic<bool> done{false};
    std::atomic<int> smallRefused{0};
    std::atomic<int64_t> mostSeen{0};
    // Never fits beside the half; the small block always does.
    std::thread large([&] {
        for (int i = 0; i < kRounds; ++i) {
            try {
                FbxFreeMemory(FbxAllocMemory(size_t(kLimit * 3 / 4)));
            } catch (const std::bad_alloc&) {
            }
        }
    });
    std::thread small([&] {
        for (int i = 0; i < kRounds; ++i) {
            try {
                FbxFreeMemory(FbxAllocMemory(1000));
            } catch (const std::bad_alloc&) {
                ++smallRefused;
            }
        }
    });
    std::thread watcher([&] {
        int64_t most = 0;
        while (!done.load()) most = std::max({most, line.Live(), line.Peak()});
        mostSeen = most;
    });
    large.join();
    small.join();
    done = true;
    watcher.join();
    EXPECT_EQ(smallRefused.load(), 0);
    EXPECT_LE(mostSeen.load(), kLimit);
    EXPECT_LE(line.Peak(), kLimit);
    FbxFreeMemory(half);
    EXPECT_EQ(line.Live(), 0);
}

TEST(FbxMemoryLine, OfLinesOpeningAtOnceExactlyOneOpens) {
    constexpr int kThreads = 4;
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> ready{0}, tried{0}, opened{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                std::optional<FbxMemoryLine> line;
                ++ready;
                while (ready.load() < kThreads) {
                }
                line.emplace(kMiB);
                if (line->IsOpen()) ++opened;
                // The winner's line stays open until every thread has tried.
                ++tried;
                while (tried.load() < kThreads) std::this_thread::yield();
            });
        }
        for (std::thread& thread : threads) thread.join();
        ASSERT_EQ(opened.load(), 1) << "round " << round;
    }
}

// A fork while another thread opens and closes lines: the child, its only thread the
// forking one, still opens (or finds open) a line of its own and ends, rather than
// waiting for ever on a change no thread of it will finish.
TEST(FbxMemoryLine, AForkWhileLinesOpenAndCloseLeavesTheChildAWholeLine) {
    std::atomic<bool> done{false};
    std::thread changer([&] {
        while (!done.load()) FbxMemoryLine line(kMiB);
    });
    int stuck = 0;
    for (int round = 0; round < 100; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(5);
            { const FbxMemoryLine line(kMiB); }
            { const FbxMemoryLine line(kMiB); }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFEXITED(status)) ++stuck;
    }
    done = true;
    changer.join();
    EXPECT_EQ(stuck, 0);
}

void* LineTestZeroed(size_t count, size_t size) {
    return std::calloc(count, size);
}
void* LineTestRealloc(void* block, size_t size) {
    return std::realloc(block, size);
}
void LineTestFree(void* block) {
    std::free(block);
}

TEST(FbxMemoryLine, NoHandlerIsReplacedWhileItIsOpen) {
    {
        FbxMemoryLine line(kMiB);
        EXPECT_FALSE(
            FbxSetMemoryHandlers({&LineTestMalloc, &LineTestZeroed, &LineTestRealloc, &LineTestFree}));
        EXPECT_FALSE(FbxSetMemoryHandlers({}));
        EXPECT_EQ(FbxGetMemoryHandlers().free, &std::free);
        // Still the line's: counted, and given back.
        FbxFreeMemory(FbxAllocMemory(100));
        EXPECT_GT(line.Peak(), 0);
        EXPECT_EQ(line.Live(), 0);
    }
    const FbxMemoryHandlers previous = FbxGetMemoryHandlers();
    EXPECT_TRUE(FbxSetMemoryHandlers({&LineTestMalloc, &LineTestZeroed, &LineTestRealloc, &LineTestFree}));
    EXPECT_EQ(FbxGetMemoryHandlers().free, &LineTestFree);
    EXPECT_TRUE(FbxSetMemoryHandlers(previous));
}

TEST(FbxMemoryLine, OpensOnceAndOverTheDefaultHandlersOnly) {
    {
        FbxMemoryLine line(kMiB);
        EXPECT_TRUE(line.IsOpen());
        EXPECT_FALSE(FbxMemoryLine::CanOpen());
        {
            // Refused, it counts nothing, and closing it leaves the open one open.
            const FbxMemoryLine second(kMiB);
            EXPECT_FALSE(second.IsOpen());
            EXPECT_EQ(second.Limit(), 0);
        }
        EXPECT_FALSE(FbxMemoryLine::CanOpen());
        EXPECT_THROW(static_cast<void>(FbxAllocMemory(size_t(2 * kMiB))), std::bad_alloc);
    }
    EXPECT_TRUE(FbxMemoryLine::CanOpen());
    FbxMemoryHandlers replaced = FbxGetMemoryHandlers();
    replaced.malloc = &LineTestMalloc;
    const FbxMemoryHandlers previous = FbxGetMemoryHandlers();
    FbxSetMemoryHandlers(replaced);
    EXPECT_FALSE(FbxMemoryLine::CanOpen());
    EXPECT_FALSE(FbxMemoryLine{kMiB}.IsOpen());
    FbxSetMemoryHandlers(previous);
    // Once closed, nothing is refused.
    void* block = FbxAllocMemory(size_t(2 * kMiB));
    FbxFreeMemory(block);
}

void* RefusingMalloc(size_t) {
    return nullptr;
}

// Who refused the last block is told apart, as only the line's refusal is lifted by a
// higher limit: the line at its limit, or the system (here a handler the program set
// that gives none); a block given changes nothing, and setting the handlers or
// opening a line starts afresh.
TEST(FbxMemoryLine, SaysWhetherItOrTheSystemRefusedTheLastBlock) {
    const FbxMemoryHandlers previous = FbxGetMemoryHandlers();
    FbxMemoryHandlers refusing = previous;
    refusing.malloc = &RefusingMalloc;
    ASSERT_TRUE(FbxSetMemoryHandlers(refusing));
    EXPECT_EQ(FbxLastMemoryRefusal(), FbxMemoryRefusal::eNone);
    EXPECT_THROW(static_cast<void>(FbxAllocMemory(100)), std::bad_alloc);
    EXPECT_EQ(FbxLastMemoryRefusal(), FbxMemoryRefusal::eSystem);
    ASSERT_TRUE(FbxSetMemoryHandlers(previous));
    EXPECT_EQ(FbxLastMemoryRefusal(), FbxMemoryRefusal::eNone);
    for (int line = 0; line < 2; ++line) {
        const FbxMemoryLine open(kMiB);
        ASSERT_TRUE(open.IsOpen());
        EXPECT_EQ(FbxLastMemoryRefusal(), FbxMemoryRefusal::eNone);
        EXPECT_THROW(static_cast<void>(FbxAllocMemory(size_t(2 * kMiB))), std::bad_alloc);
        EXPECT_EQ(FbxLastMemoryRefusal(), FbxMemoryRefusal::eLine);
        FbxFreeMemory(FbxAllocMemory(100));
        EXPECT_EQ(FbxLastMemoryRefusal(), FbxMemoryRefusal::eLine);
    }
}

// The resident size a program takes off its limit follows the pages the process
// writes, not what it maps: a mapping untouched adds nothing, the same written adds
// itself; the peak keeps them after they are given back.
TEST(FbxMemoryLine, TheResidentSizeFollowsThePagesWrittenAndThePeakKeepsThem) {
    constexpr size_t kBytes = size_t{32} << 20;
    const int64_t before = FbxProcessResidentBytes();
    ASSERT_GT(before, 0);
    void* block = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    const int64_t mapped = FbxProcessResidentBytes();
    std::memset(block, 1, kBytes);
    const int64_t written = FbxProcessResidentBytes();
    munmap(block, kBytes);
    EXPECT_LT(mapped - before, int64_t{4} << 20);
    EXPECT_GE(written - mapped, int64_t(kBytes));
    // The peak keeps what was written once it is given back: a run that passed its
    // limit before its line opened is seen to have. (The system's counts of a
    // process's pages are summed lazily: a few hundred KiB either way.)
    EXPECT_LT(FbxProcessResidentBytes(), written - int64_t(kBytes) / 2);
    EXPECT_GT(FbxProcessPeakResidentBytes(), written - int64_t(kBytes) / 8);
}

}  // namespace
}  // namespace vuvuvu
