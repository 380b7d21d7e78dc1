#include "vuvuvu/fileio/fieldfile/FbxScratchPool.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vuvuvu {
namespace {

TEST(FbxScratchPool, ReusesFittingBuffersAndFreesTheRest) {
    FbxScratchPool pool;
    uint64_t capacity = 0;
    void* big = pool.Take(1 << 20, capacity);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(capacity, uint64_t(1) << 20);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 16, 0u);
    pool.Give(big, capacity);
    EXPECT_EQ(pool.Count(), 1);

    struct Case {
        uint64_t bytes;
        bool reused;
    };
    const Case cases[] = {
        {(1 << 20) - 100, true},  // fits
        {(1 << 20) + 1, false},   // too large
        {(1 << 19) - 1, false},   // the pooled one would waste over half
        {100, false},             // small buffers never come from the pool
    };
    for (const Case& c : cases) {
        void* buffer = pool.Take(c.bytes, capacity);
        EXPECT_EQ(buffer == big, c.reused) << c.bytes;
        EXPECT_GE(capacity, c.bytes);
        pool.Give(buffer, capacity);
    }
    // Small buffers were freed, not kept; what stays is freed with the pool (leak check).
    EXPECT_LE(pool.Count(), 3);
    for (int i = 0; i < FbxScratchPool::kMaxBuffers + 10; ++i) {
        void* buffer = pool.Take(1 << 16, capacity);
        pool.Give(buffer, capacity);
    }
    EXPECT_LE(pool.Count(), FbxScratchPool::kMaxBuffers);
}

}  // namespace
}  // namespace vuvuvu
