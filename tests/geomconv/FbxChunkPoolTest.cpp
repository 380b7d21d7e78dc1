#include "vuvuvu/geomconv/internal/FbxChunkPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vuvuvu::chunk_pool_test {

char* PoolBytes(void* block) {
    return static_cast<char*>(block);
}

// The chunk whose memory holds the block, by address, -1 for none.
int32_t PoolOwningChunk(const FbxChunkPool& pool, void* block) {
    for (int32_t i = 0; i < pool.ChunkCount(); ++i) {
        const char* start = pool.Chunk(i).start;
        if (start <= PoolBytes(block) && PoolBytes(block) < start + pool.ChunkSize()) return i;
    }
    return -1;
}

TEST(FbxChunkPoolTest, SmallBlocksAreRaisedToHoldTheFreeLink) {
    FbxChunkPool pool(4, 64);
    EXPECT_EQ(pool.BlockSize(), 8u);
    EXPECT_EQ(pool.BlocksPerChunk(), 8u);
    void* first = pool.Allocate();
    void* second = pool.Allocate();
    EXPECT_EQ(PoolBytes(second) - PoolBytes(first), 8);
    EXPECT_EQ(first, pool.Chunk(0).start);
}

TEST(FbxChunkPoolTest, AChunkHoldsWholeBlocksOnlyAndTheNextOneOpensASecondChunk) {
    FbxChunkPool pool(40, 1048576);
    ASSERT_EQ(pool.BlocksPerChunk(), 26214u);
    EXPECT_EQ(pool.ChunkCount(), 0);
    void* last = nullptr;
    for (int32_t i = 0; i < 26214; ++i) last = pool.Allocate();
    EXPECT_EQ(pool.ChunkCount(), 1);
    EXPECT_EQ(pool.FreeCount(), 0u);
    // The last 16 bytes of the chunk are never handed out.
    EXPECT_EQ(PoolBytes(last) + 40, pool.Chunk(0).start + 1048576 - 16);
    EXPECT_EQ(pool.CurrentChunk(), pool.ChunkCount());
    void* next = pool.Allocate();
    EXPECT_EQ(pool.ChunkCount(), 2);
    EXPECT_EQ(pool.FreeCount(), 26213u);
    EXPECT_EQ(PoolOwningChunk(pool, next), pool.CurrentChunk());
    EXPECT_EQ(next, pool.Chunk(pool.CurrentChunk()).start);
}

TEST(FbxChunkPoolTest, FreedBlocksComeBackLastFirstBeforeUntouchedSlots) {
    FbxChunkPool pool(16, 160);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    pool.Free(a);
    pool.Free(c);
    EXPECT_EQ(pool.FreeCount(), 9u);
    EXPECT_EQ(pool.Allocate(), c);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_EQ(PoolBytes(b) + 16, PoolBytes(c));
    EXPECT_EQ(PoolBytes(pool.Allocate()), PoolBytes(c) + 16);
    // Allocate, free, allocate: the same block.
    void* d = pool.Allocate();
    pool.Free(d);
    EXPECT_EQ(pool.Allocate(), d);
}

TEST(FbxChunkPoolTest, BlocksGoBackToTheirOwnChunksWhateverTheOrder) {
    // Four blocks a chunk; the table stays sorted by address, whatever order the
    // memory handlers gave the chunks in.
    FbxChunkPool pool(16, 64);
    std::vector<void*> blocks;
    for (int32_t i = 0; i < 20; ++i) blocks.push_back(pool.Allocate());
    ASSERT_EQ(pool.ChunkCount(), 5);
    for (int32_t i = 1; i < pool.ChunkCount(); ++i) EXPECT_LT(pool.Chunk(i - 1).start, pool.Chunk(i).start);
    for (void* block : blocks) EXPECT_NE(PoolOwningChunk(pool, block), -1);
    EXPECT_EQ(pool.CurrentChunk(), pool.ChunkCount());

    // Freeing into a chunk while no chunk is current makes it current.
    const int32_t firstOwner = PoolOwningChunk(pool, blocks[17]);
    pool.Free(blocks[17]);
    EXPECT_EQ(pool.CurrentChunk(), firstOwner);
    // Freeing into a chunk that is not current leaves the current one.
    for (int32_t i : {2, 9, 5, 13}) {
        pool.Free(blocks[i]);
        const int32_t owner = PoolOwningChunk(pool, blocks[i]);
        EXPECT_EQ(pool.Chunk(owner).freeList, blocks[i]) << i;
        EXPECT_EQ(pool.CurrentChunk(), firstOwner) << i;
    }
    EXPECT_EQ(pool.FreeCount(), 5u);

    // The current chunk serves first; once it is full the lowest chunk with room
    // does, its newest free block first.
    EXPECT_EQ(pool.Allocate(), blocks[17]);
    EXPECT_EQ(pool.CurrentChunk(), pool.ChunkCount());
    std::vector<void*> freed{blocks[2], blocks[9], blocks[5], blocks[13]};
    std::sort(freed.begin(), freed.end(),
              [&](void* x, void* y) { return PoolOwningChunk(pool, x) < PoolOwningChunk(pool, y); });
    for (void* expected : freed) EXPECT_EQ(pool.Allocate(), expected);
    EXPECT_EQ(pool.FreeCount(), 0u);
    EXPECT_EQ(pool.ChunkCount(), 5);
    pool.Allocate();
    EXPECT_EQ(pool.ChunkCount(), 6);
}

TEST(FbxChunkPoolTest, ResetTakesEveryBlockBackAndKeepsTheChunks) {
    FbxChunkPool pool(16, 64);
    for (int32_t i = 0; i < 10; ++i) pool.Allocate();
    ASSERT_EQ(pool.ChunkCount(), 3);
    const char* lowest = pool.Chunk(0).start;
    pool.Reset();
    EXPECT_EQ(pool.ChunkCount(), 3);
    EXPECT_EQ(pool.FreeCount(), 12u);
    // The blocks come from the chunks already held, the lowest first, before any
    // new chunk is asked for.
    EXPECT_EQ(pool.Allocate(), lowest);
    for (int32_t i = 1; i < 12; ++i) pool.Allocate();
    EXPECT_EQ(pool.ChunkCount(), 3);
    pool.Allocate();
    EXPECT_EQ(pool.ChunkCount(), 4);

    pool.Clear();
    EXPECT_EQ(pool.ChunkCount(), 0);
    EXPECT_EQ(pool.FreeCount(), 0u);
    EXPECT_NE(pool.Allocate(), nullptr);
}

TEST(FbxChunkPoolTest, HandlesCreateAndDestroyOwnedPools) {
    FbxChunkPoolHandle handle;
    // No block fits: refused, the handle untouched.
    EXPECT_FALSE(FbxChunkPool::Create(handle, 64, 32));
    EXPECT_EQ(handle.pool, nullptr);
    ASSERT_TRUE(FbxChunkPool::Create(handle, 24, 4096));
    EXPECT_TRUE(handle.owns);
    void* block = handle.Allocate();
    handle.Free(block);
    EXPECT_EQ(handle.Allocate(), block);
    FbxChunkPool::Destroy(handle);
    EXPECT_EQ(handle.pool, nullptr);

    // A handle that does not own its pool only lets go of it.
    FbxChunkPool pool(8, 64);
    FbxChunkPoolHandle borrowed{&pool, false};
    borrowed.Allocate();
    FbxChunkPool::Destroy(borrowed);
    EXPECT_EQ(borrowed.pool, nullptr);
    EXPECT_EQ(pool.ChunkCount(), 1);

    // Made directly with a chunk too small, a pool hands out nothing.
    FbxChunkPool tooSmall(64, 32);
    EXPECT_EQ(tooSmall.Allocate(), nullptr);
    EXPECT_EQ(tooSmall.ChunkCount(), 0);
}

#ifdef VUVUVU_POOL_POISONS
TEST(FbxChunkPoolTest, IdleBlocksArePoisonedForTheSanitizer) {
    FbxChunkPool pool(40, 400);
    void* block = pool.Allocate();
    EXPECT_FALSE(__asan_address_is_poisoned(block));
    // Slots never handed out and blocks handed back are both off limits.
    EXPECT_TRUE(__asan_address_is_poisoned(PoolBytes(block) + 40));
    pool.Free(block);
    EXPECT_TRUE(__asan_address_is_poisoned(block));
    EXPECT_EQ(pool.Allocate(), block);
    EXPECT_FALSE(__asan_address_is_poisoned(PoolBytes(block) + 39));
    pool.Reset();
    EXPECT_TRUE(__asan_address_is_poisoned(block));
}
#endif

}  // namespace vuvuvu::chunk_pool_test
