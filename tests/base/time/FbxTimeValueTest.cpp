/*
 * Tests a time value stored as a signed 64-bit count of ticks, 141,120,000 to the second. It
 * covers conversion from and to seconds, arithmetic, spans, whole frames of a time mode, and the
 * coarser or finer steps of file ticks. The largest values of either sign stand for infinity, and
 * conversions that leave the range end there instead of wrapping, while plain arithmetic does
 * wrap. The last test covers a global default mode for files.
 */
#include "vuvuvu/base/time/FbxTimeValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vuvuvu {
namespace {

TEST(FbxTimeValue, SecondsAndTheirRounding) {
    FbxTimeValue t;
    t.SetSeconds(1.0);
    EXPECT_EQ(t.Ticks(), 141120000);
    EXPECT_EQ(FbxTimeValue(70560000).Seconds(), 0.5);

    // The product is moved 0.005 tick away from zero, then truncated.
    const struct {
        // 99.9951 becomes 100.0001 and is cut to 100, while 99.994 becomes 99.999 and is cut to
        // 99. Negative times mirror this.
        double ticks;
        int64_t expected;
    } cases[] = {{99.9951, 100}, {99.994, 99}, {-99.9951, -100}, {-99.994, -99}, {0.0, 0}, {-1e-9, 0}};
    for (const auto& c : cases) {
        t.SetSeconds(c.ticks / 141120000.0);
        EXPECT_EQ(t.Ticks(), c.expected) << c.ticks;
    }

    // Beyond the 64-bit range: the infinities; NaN: 0.
    t.SetSeconds(1e12);
    // 1e12 seconds would be about 1.4e20 ticks, and 64 bits hold only about 9.2e18.
    EXPECT_EQ(t.Ticks(), FbxTimeValue::kInfinite);
    t.SetSeconds(-1e12);
    EXPECT_EQ(t.Ticks(), FbxTimeValue::kMinusInfinite);
    t.SetSeconds(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(t.Ticks(), 0);
}

// Sums and products wrap modulo 2^64, so 2^62 times 4 gives 0. Division truncates toward zero, so
// -7 / 2 is -3.
TEST(FbxTimeValue, ArithmeticWrapsAndDivisionRefusesWhatHasNoQuotient) {
    const FbxTimeValue max(INT64_MAX), min(INT64_MIN);
    EXPECT_EQ(max.Add(FbxTimeValue(1)).Ticks(), INT64_MIN);
    EXPECT_EQ(min.Subtract(FbxTimeValue(1)).Ticks(), INT64_MAX);
    EXPECT_EQ(FbxTimeValue(3).Multiply(FbxTimeValue(-7)).Ticks(), -21);
    EXPECT_EQ(FbxTimeValue(INT64_C(1) << 62).MultiplyInt(4).Ticks(), 0);
    EXPECT_EQ(FbxTimeValue(-5).MultiplyInt(-3).Ticks(), 15);

    int64_t quotient = 42;
    EXPECT_TRUE(FbxTimeValue(-7).Divide(FbxTimeValue(2), quotient));
    EXPECT_EQ(quotient, -3);
    quotient = 42;
    EXPECT_FALSE(FbxTimeValue(7).Divide(FbxTimeValue(0), quotient));
    // This quotient would be 2^63, one more than the largest 64-bit value. A refused division
    // leaves the output as it was, here 42.
    EXPECT_FALSE(min.Divide(FbxTimeValue(-1), quotient));
    EXPECT_EQ(quotient, 42);

    // The smallest value has no positive counterpart in 64 bits, so its absolute value is the
    // largest one.
    EXPECT_EQ(min.AbsoluteTicks().Ticks(), INT64_MAX);
    EXPECT_EQ(FbxTimeValue(-12).AbsoluteTicks().Ticks(), 12);
}

// CombineSpans changes its first argument. With 1 it takes the earlier start and the later stop,
// 10 to 90; with 0 it keeps the overlap, 30 to 50.
TEST(FbxTimeValue, SpansWidenOrNarrow) {
    const FbxTimeSpan a{FbxTimeValue(10), FbxTimeValue(50)};
    const FbxTimeSpan b{FbxTimeValue(30), FbxTimeValue(90)};
    FbxTimeSpan span = a;
    FbxTimeValue::CombineSpans(span, b, 1);
    EXPECT_EQ(span.start.Ticks(), 10);
    EXPECT_EQ(span.stop.Ticks(), 90);
    span = a;
    FbxTimeValue::CombineSpans(span, b, 0);
    EXPECT_EQ(span.start.Ticks(), 30);
    EXPECT_EQ(span.stop.Ticks(), 50);
}

// One tick past three frames is still 3, and the same time below zero is -3, not -4.
TEST(FbxTimeValue, WholeFramesTruncateTowardZero) {
    EXPECT_EQ(FbxTimeValue(3 * 4704000 + 1).WholeFrames(6), 3);
    EXPECT_EQ(FbxTimeValue(-(3 * 4704000 + 1)).WholeFrames(6), -3);
    EXPECT_EQ(FbxTimeValue(3 * 4704000).WholeFrames(0), 3);  // the default mode, 30 fps
    EXPECT_EQ(FbxTimeValue(141120000).WholeFrames(3), 60);
    // Modes 7 and 99 have 0 ticks per frame, so the result is 0 and no division by zero takes
    // place.
    EXPECT_EQ(FbxTimeValue(141120000).WholeFrames(7), 0);
    EXPECT_EQ(FbxTimeValue(141120000).WholeFrames(99), 0);
}

// Expected values are 141,120,000 / 46,186,158,000 of the input, rounded to the
// nearest tick, and the reverse truncated; worked out with exact integers.
TEST(FbxTimeValue, FromFileTicksCoversTheWholeRange) {
    // One tick is about 327.28 file ticks, so the rounding border lies near 163.64: 163 gives 0
    // and 164 gives 1. INT64_MIN is not minus infinity, which is one above it, so it is scaled
    // like any other number.
    const struct {
        int64_t fileTicks, ticks;
    } cases[] = {
        {46186158000LL, 141120000LL},
        {-46186158000LL, -141120000LL},
        {1LL, 0LL},
        {-1LL, 0LL},
        {163LL, 0LL},
        {164LL, 1LL},
        {46186157999LL, 141120000LL},
        {-46186157999LL, -141120000LL},
        {9223372036854775806LL, 28181652646685744LL},
        {INT64_MIN, -28181652646685744LL},
        {-9223372036854775806LL, -28181652646685744LL},
        {123456789012345678LL, 377217391960211LL},
        {0, 0},
        {FbxTimeValue::kInfinite, FbxTimeValue::kInfinite},
        {FbxTimeValue::kMinusInfinite, FbxTimeValue::kMinusInfinite},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FbxTimeValue::FromFileTicks(c.fileTicks).Ticks(), c.ticks) << c.fileTicks;
}

// Truncation here loses less than one file tick, which the rounding in FromFileTicks makes good: 1
// tick becomes 327 file ticks, and those become 1 tick again.
TEST(FbxTimeValue, ToFileTicksSaturatesBeyondTheFileRange) {
    // 28,181,652,646,685,744 ticks (about 6.3 years) is the largest time whose
    // file ticks fit in 64 bits; past it the infinity of the sign comes back.
    const struct {
        int64_t ticks, fileTicks;
    } cases[] = {
        {141120000LL, 46186158000LL},
        {-141120000LL, -46186158000LL},
        {1LL, 327LL},
        {-1LL, -327LL},
        {28181652646685744LL, 9223372036854775713LL},
        {28181652646685745LL, 9223372036854775807LL},
        {-28181652646685744LL, -9223372036854775713LL},
        {-28181652646685745LL, -9223372036854775807LL},
        {303052892405760000LL, 9223372036854775807LL},  // 2^31 seconds
        {9223372036854775806LL, 9223372036854775807LL},
        {INT64_MIN, -9223372036854775807LL},
        {0, 0},
        {FbxTimeValue::kInfinite, FbxTimeValue::kInfinite},
        {FbxTimeValue::kMinusInfinite, FbxTimeValue::kMinusInfinite},
    };
    for (const auto& c : cases) EXPECT_EQ(FbxTimeValue(c.ticks).ToFileTicks(), c.fileTicks) << c.ticks;
}

// Setting 5 reads back as 127. The setting is global, so ending on that call also puts the start
// value back for later tests.
TEST(FbxTimeValue, FieldFileDefaultModeIsEither127Or0) {
    EXPECT_EQ(FbxGetFieldFileDefaultMode(), 127);
    FbxSetFieldFileDefaultMode(0);
    EXPECT_EQ(FbxGetFieldFileDefaultMode(), 0);
    FbxSetFieldFileDefaultMode(5);
    EXPECT_EQ(FbxGetFieldFileDefaultMode(), 127);
}

}  // namespace
}  // namespace vuvuvu
