#include "vuvuvu/base/containers/FbxBlockPool.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace vuvuvu {
namespace {

TEST(FbxBlockPoolTest, ReleasedBlocksComeBackLastInFirstOut) {
    for (bool concurrent : {false, true}) {
        FbxBlockPool pool;
        pool.Init(24, 0, true, concurrent);
        EXPECT_EQ(pool.FreeCount(), 0);
        void* a = pool.Allocate();
        void* b = pool.Allocate();
        void* c = pool.Allocate();
        ASSERT_TRUE(a && b && c);
        pool.Release(a);
        EXPECT_EQ(pool.Allocate(), a);
        pool.Release(a);
        pool.Release(b);
        pool.Release(c);
        EXPECT_EQ(pool.FreeCount(), 3);
        EXPECT_EQ(pool.Allocate(), c);
        EXPECT_EQ(pool.Allocate(), b);
        EXPECT_EQ(pool.Allocate(), a);
        EXPECT_EQ(pool.FreeCount(), 0);
        for (void* block : {a, b, c}) pool.Release(block);
    }
}

TEST(FbxBlockPoolTest, FixedPoolsHandOutTheirBlocksThenNewOnesWhileBelowTheMaximum) {
    const struct {
        int64_t count;
        bool resizable;
        int requests;
        int expectedNonNull;
    } cases[] = {{2, false, 3, 3}, {0, false, 2, 0}, {0, true, 2, 2}, {3, true, 5, 5}};
    for (const auto& c : cases) {
        FbxBlockPool pool;
        pool.Init(16, c.count, c.resizable, false);
        EXPECT_EQ(pool.FreeCount(), c.count);
        std::vector<void*> blocks;
        for (int i = 0; i < c.requests; ++i) {
            if (void* block = pool.Allocate()) blocks.push_back(block);
        }
        EXPECT_EQ(static_cast<int>(blocks.size()), c.expectedNonNull) << "count " << c.count;
        for (void* block : blocks) pool.Release(block);
    }
}

TEST(FbxBlockPoolTest, ConcurrentPoolSharedBetweenThreadsLosesNoBlock) {
    FbxBlockPool pool;
    pool.Init(4, 64, true, true);  // concurrent blocks are widened to hold the link
    EXPECT_EQ(pool.BlockSize(), 8u);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool] {
            for (int round = 0; round < 2000; ++round) {
                void* block = pool.Allocate();
                ASSERT_NE(block, nullptr);
                pool.Release(block);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(pool.FreeCount(), 64);
    std::set<void*> distinct;
    for (int i = 0; i < 64; ++i) distinct.insert(pool.Allocate());
    EXPECT_EQ(distinct.size(), 64u);
    for (void* block : distinct) pool.Release(block);
}

// A plain pool takes back every block it made, by Init or by Allocate, without
// allocating: a teardown that gives blocks back must not fail for want of memory.
TEST(FbxBlockPoolTest, APlainPoolTakesItsBlocksBackWithoutAllocating) {
    for (int64_t prepared : {0, 3}) {
        FbxBlockPool pool;
        pool.Init(24, prepared, true, false);
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i) blocks.push_back(pool.Allocate());
        {
            const testing::FbxAllocationLimit none(0);
            for (void* block : blocks) pool.Release(block);
        }
        EXPECT_EQ(pool.FreeCount(), 100) << prepared;
    }
}

// The free list runs through the free blocks: a pool of many blocks held at once
// costs the blocks alone, so that a memory line counts nothing the process does not
// hold (a list with room for every block made would sit unwritten beside them).
TEST(FbxBlockPoolTest, APoolOfManyBlocksCostsTheBlocksAlone) {
    constexpr int kBlocks = 200000;
    FbxMemoryLine line(int64_t{1} << 30);
    ASSERT_TRUE(line.IsOpen());
    const int64_t before = line.Live();
    void* alone = FbxAllocMemory(24);
    const int64_t perBlock = line.Live() - before;
    FbxFreeMemory(alone);
    for (bool concurrent : {false, true}) {
        FbxBlockPool pool;
        pool.Init(24, 0, true, concurrent);
        std::vector<void*> blocks(kBlocks);
        const int64_t empty = line.Live();
        for (void*& block : blocks) block = pool.Allocate();
        EXPECT_EQ(line.Live() - empty, kBlocks * perBlock) << concurrent;
        for (void* block : blocks) pool.Release(block);
        EXPECT_EQ(line.Live() - empty, kBlocks * perBlock) << concurrent;
    }
    EXPECT_EQ(line.Live(), before);
}

TEST(FbxBlockPoolTest, FlushAndResetFreeTheFreeList) {
    // The leak checker reports any block the pool forgot.
    FbxBlockPool pool;
    pool.Init(32, 5, false, false);
    pool.Flush();
    EXPECT_EQ(pool.FreeCount(), 0);
    pool.Init(32, 5, false, true);
    pool.Init(32, 2, false, false);
    EXPECT_EQ(pool.FreeCount(), 2);
    pool.Reset();
    EXPECT_EQ(pool.Allocate(), nullptr);
}

}  // namespace
}  // namespace vuvuvu
