#include "vuvuvu/base/time/FbxDateTimeRecord.h"

#include <gtest/gtest.h>

#include <ctime>

namespace vuvuvu {
namespace {

TEST(FbxDateTimeRecord, NowIsTheLocalCalendarDate) {
    FbxDateTimeRecord record;
    const std::time_t before = std::time(nullptr);
    record.SetNow();
    std::tm local{};
    ASSERT_NE(localtime_r(&before, &local), nullptr);
    // Months and years as people count them, not as the C library stores them.
    EXPECT_EQ(record.year, local.tm_year + 1900);
    EXPECT_EQ(record.month, local.tm_mon + 1);
    EXPECT_GE(record.day, 1);
    EXPECT_LE(record.day, 31);
    EXPECT_LE(record.hour, 23);
    EXPECT_LE(record.second, 60);
    EXPECT_GE(record.millisecond, 0);
    EXPECT_LE(record.millisecond, 999);

    record.InitZero();
    EXPECT_EQ(record.year, 0);
    EXPECT_EQ(record.millisecond, 0);
}

}  // namespace
}  // namespace vuvuvu
