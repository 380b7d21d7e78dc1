#include "vuvuvu/fieldfile/internal/FbxFileAccount.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "vuvuvu/base/memory/FbxMemoryAccount.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace vuvuvu {
namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

// A caller's account held to the line lets a read decode array after array, each
// freed once read, but what one open decodes in all stays bounded: at the file's own
// limit, or the caller's where that is higher. An array that would not fit beside
// what is live is refused as before, and an account of a tally bounds as it did.
TEST(FbxFileAccount, HeldToALineWhatAnOpenDecodesStaysBounded) {
    FbxMemoryLine line(64 * kMiB);
    ASSERT_TRUE(line.IsOpen());
    const struct {
        const char* what;
        int64_t ownLimit, callersLimit;
        bool held;
        int64_t decodes;  // arrays of 4 MiB, each freed once read, before a refusal
    } cases[] = {
        {"held, the file's own limit higher", 32 * kMiB, 8 * kMiB, true, 8},
        {"held, the caller's limit higher", 8 * kMiB, 20 * kMiB, true, 5},
        {"a tally", 32 * kMiB, 8 * kMiB, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FbxMemoryAccount callers(c.callersLimit);
        if (c.held) callers.HoldTo(&line);
        FbxFileAccount account;
        for (int read = 0; read < 2; ++read) {  // a new open decodes again
            account.Restart(c.ownLimit, &callers);
            int64_t decoded = 0;
            while (decoded < 100 && account.SpendForBuffer(4 * kMiB)) {
                account.BufferFreed(4 * kMiB);
                ++decoded;
            }
            EXPECT_EQ(decoded, read == 0 || c.held ? c.decodes : 0);
            EXPECT_EQ(account.Refusals(), 1);
        }
        account.Restart(c.ownLimit, &callers);
        EXPECT_FALSE(account.SpendForBuffer(c.callersLimit + 1));
    }
}

}  // namespace
}  // namespace vuvuvu
