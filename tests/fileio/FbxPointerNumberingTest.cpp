#include "vuvuvu/fileio/internal/FbxPointerNumbering.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vuvuvu {
namespace {

// Addresses numbered in the order first met keep their numbers through every
// growth of the table, whatever the stride between them.
TEST(PointerNumberingTest, NumbersStayThroughGrowthForAnyStride) {
    for (const uintptr_t stride : {16u, 48u, 1024u, 4096u, 65536u}) {
        SCOPED_TRACE(stride);
        FbxPointerNumbering numbers;
        constexpr int32_t kCount = 5000;
        auto address = [&](int32_t i) { return reinterpret_cast<const void*>(0x100000 + stride * i); };
        for (int32_t i = 0; i < kCount; ++i) ASSERT_EQ(numbers.NumberOf(address(i)), i);
        for (int32_t i = kCount - 1; i >= 0; --i) ASSERT_EQ(numbers.NumberOf(address(i)), i);
        EXPECT_EQ(numbers.Count(), kCount);
    }
}

TEST(PointerNumberingTest, NullIsNeverNumbered) {
    FbxPointerNumbering numbers(4);
    int first = 0;
    EXPECT_EQ(numbers.NumberOf(nullptr), -1);
    EXPECT_EQ(numbers.NumberOf(&first), 0);
    EXPECT_EQ(numbers.NumberOf(nullptr), -1);
    EXPECT_EQ(numbers.Count(), 1);
}

}  // namespace
}  // namespace vuvuvu
