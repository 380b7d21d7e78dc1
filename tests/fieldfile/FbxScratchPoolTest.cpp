#include "vuvuvu/fieldfile/internal/FbxScratchPool.h"

#include <gtest/gtest.h>

#include "vuvuvu/fieldfile/internal/FbxFileAccount.h"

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

// A file's pool lives as long as the file: its idle buffers and the arrays the account
// holds never pass the account's limit together.
TEST(FbxScratchPool, IdleBuffersStayWithinTheAccount) {
    constexpr int64_t kMegabyte = 1 << 20;
    FbxFileAccount account(3 * kMegabyte);
    FbxScratchPool pool;
    pool.SetAccount(&account);
    // The pool sees only what the account holds; each charge here starts a fresh read,
    // so what earlier ones spent does not refuse it.
    const auto take = [&account](int64_t bytes) {
        account.Restart(account.Limit());
        return account.SpendForBuffer(bytes);
    };
    uint64_t capacity = 0;
    void* taken[3];
    for (void*& buffer : taken) {
        ASSERT_TRUE(take(kMegabyte));
        buffer = pool.Take(kMegabyte, capacity);
    }
    // Given back as their arrays are: the charge first, then the buffer.
    for (void* buffer : taken) {
        account.BufferFreed(kMegabyte);
        pool.Give(buffer, uint64_t(kMegabyte));
    }
    EXPECT_EQ(pool.Count(), 3);
    EXPECT_EQ(pool.IdleBytes(), uint64_t(3 * kMegabyte));

    // An array that none of them fits: idle buffers make room for it, largest first.
    ASSERT_TRUE(take(5 * kMegabyte / 2));
    void* large = pool.Take(uint64_t(5 * kMegabyte / 2), capacity);
    EXPECT_LE(int64_t(pool.IdleBytes()) + account.BufferBytes(), account.Limit());
    EXPECT_EQ(pool.Count(), 0);
    // One that fits a kept buffer reuses it and frees nothing.
    account.BufferFreed(5 * kMegabyte / 2);
    pool.Give(large, capacity);
    ASSERT_TRUE(take(2 * kMegabyte));
    EXPECT_EQ(pool.Take(uint64_t(2 * kMegabyte), capacity), large);
    EXPECT_EQ(pool.IdleBytes(), 0u);
    account.BufferFreed(2 * kMegabyte);
    pool.Give(large, capacity);

    // With 2 MB in use elsewhere, the next fresh buffer leaves room only for 1 MB idle:
    // the idle 2.5 MB goes; a buffer given back past the room is freed, not kept.
    ASSERT_TRUE(take(2 * kMegabyte));
    void* small = pool.Take(uint64_t(kMegabyte / 2), capacity);
    EXPECT_EQ(pool.Count(), 0);
    void* other = pool.Take(uint64_t(3 * kMegabyte / 4), capacity);
    pool.Give(small, uint64_t(kMegabyte / 2));
    pool.Give(other, capacity);
    EXPECT_EQ(pool.Count(), 1);
    EXPECT_LE(int64_t(pool.IdleBytes()) + account.BufferBytes(), account.Limit());
    pool.Release();
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(pool.IdleBytes(), 0u);
}

}  // namespace
}  // namespace vuvuvu
