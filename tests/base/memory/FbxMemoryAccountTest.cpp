#include "vuvuvu/base/memory/FbxMemoryAccount.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace vuvuvu {
namespace {

// What an account restarted with some bytes spent answers: spent bytes are held
// between nothing and the limit, so the room never passes the limit nor goes below
// nothing, and no question about the room overflows, however large the limit.
TEST(FbxMemoryAccountTest, ResetHoldsSpentBetweenNothingAndTheLimit) {
    const struct {
        int64_t limit, spent;
        int64_t heldSpent;
    } cases[] = {
        {1000, 400, 400},
        {1000, -1, 0},
        {1000, INT64_MIN, 0},
        {INT64_MAX, -1, 0},
        {INT64_MAX, INT64_MIN, 0},
        {1000, 1001, 1000},
        {1000, INT64_MAX, 1000},
        {-5, 3, 0},
        {0, -3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "limit " << c.limit << ", spent " << c.spent);
        FbxMemoryAccount account;
        account.Reset(c.limit, c.spent);
        EXPECT_EQ(account.Spent(), c.heldSpent);
        EXPECT_EQ(account.Room(), account.Limit() - c.heldSpent);
        EXPECT_GE(account.Room(), 0);
        EXPECT_LE(account.Room(), account.Limit());
        EXPECT_TRUE(account.Allows(account.Room()));
        if (account.Room() < INT64_MAX) {
            EXPECT_FALSE(account.Allows(account.Room() + 1));
        }
        EXPECT_FALSE(account.Allows(-1));
    }
}

// Held to an open line, an account answers by what the line counts live: what was
// spent and freed again no longer stands in the way, and what is live does, spent or
// not. Let go, or over a closed line, it answers by its tally again.
TEST(FbxMemoryAccountTest, HeldToALineItAnswersByWhatIsLive) {
    constexpr int64_t kMiB = int64_t{1} << 20;
    FbxMemoryLine line(16 * kMiB);
    ASSERT_TRUE(line.IsOpen());
    FbxMemoryAccount account(16 * kMiB);
    account.HoldTo(&line);
    // Spent and freed, four times over what the limit allows at once.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(account.Spend(10 * kMiB));
        FbxFreeMemory(FbxAllocMemory(size_t(10 * kMiB)));
    }
    EXPECT_EQ(account.Room(), 16 * kMiB - line.Live());
    // Live, though never spent.
    void* held = FbxAllocMemory(size_t(10 * kMiB));
    EXPECT_EQ(account.Room(), 16 * kMiB - line.Live());
    EXPECT_FALSE(account.Allows(7 * kMiB));
    EXPECT_TRUE(account.Allows(account.Room()));
    EXPECT_FALSE(account.Allows(account.Room() + 1));
    FbxFreeMemory(held);
    EXPECT_TRUE(account.Allows(7 * kMiB));
    account.HoldTo(nullptr);
    EXPECT_EQ(account.Room(), 0);
    EXPECT_FALSE(account.Allows(1));
}

}  // namespace
}  // namespace vuvuvu
