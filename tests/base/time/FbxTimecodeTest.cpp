/*
 * Checks how FbxTimeValue converts between ticks, timecode parts and text, with 141,120,000 ticks
 * to a second. Expected ticks are literals or plain products of a frame's length, so composing,
 * splitting, printing and parsing are each held to fixed numbers and not merely to one another.
 * One table of modes feeds both the compose-and-split test and the final read-back test. Two small
 * helpers, one comparing split parts and one printing to a string, serve the tests. Calls that
 * must fail start from a marker value, which shows whether the time was left alone.
 */
#include "vuvuvu/base/time/FbxTimecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vuvuvu/base/time/FbxTimeMode.h"
#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {
namespace {

// Modes in which the second half of a frame is expected as field 1. In other modes the field stays
// 0 and a part frame shows in the hundredths alone.
bool HasFields(int32_t mode) {
    return mode == 6 || mode == 8 || mode == 9 || mode == 10 || mode == 13 || mode == 17 || mode == 18;
}

// One timecode per mode with its ticks, worked out from first principles: a
// timecode second holds the mode's nominal whole frames (30 for 29.97, 24 for
// 23.976 ...), a frame 141,120,000 / rate ticks and a field half of that; the
// drop-frame row counts SMPTE drop-frame numbers.
struct TimecodeCase {
    int32_t mode, hours, minutes, seconds, frames, field;
    int64_t ticks;
};

// Mode 5 as an example: 30 min 15 s is 1815 s, times 48 plus 47 gives 87,167 frames, times
// 2,940,000 ticks gives 256,270,980,000. The mode 8 row is frame 1800 plus half a frame: 1800 *
// 4,708,704 + 2,354,352. Keep new rows on a whole or half frame, since the read-back test prints
// only hundredths and expects the exact ticks again.
const TimecodeCase kEveryMode[] = {
    {1, 2, 3, 4, 119, 0, 1042170024000LL},   {2, 1, 59, 59, 99, 0, 1016062588800LL},
    {3, 0, 0, 1, 59, 0, 279888000LL},        {4, 3, 0, 0, 49, 0, 1524234297600LL},
    {5, 0, 30, 15, 47, 0, 256270980000LL},   {6, 1, 2, 3, 4, 1, 525410928000LL},
    {8, 0, 1, 0, 2, 1, 8478021552LL},        {9, 2, 10, 20, 29, 1, 1104800865168LL},
    {10, 0, 0, 0, 24, 1, 138297600LL},       {11, 5, 6, 7, 23, 0, 2592086280000LL},
    {12, 0, 0, 59, 999, 0, 8467058880LL},    {13, 1, 0, 0, 23, 1, 508678350180LL},
    {14, 0, 1, 2, 11, 0, 8873625600LL},      {15, 7, 8, 9, 95, 0, 3625371330000LL},
    {16, 0, 0, 3, 71, 0, 562520000LL},       {17, 1, 1, 1, 59, 1, 517297044264LL},
    {18, 0, 59, 59, 119, 1, 508539443412LL},
};

// Uses EXPECT, so one wrong part does not hide the others. Hundredths run over the whole frame and
// include the field: field 1 goes with 50 to 99.
void ExpectParts(const FbxTimecodeParts& p, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames,
                 int32_t field, int32_t hundredths) {
    EXPECT_EQ(p.hours, hours);
    EXPECT_EQ(p.minutes, minutes);
    EXPECT_EQ(p.seconds, seconds);
    EXPECT_EQ(p.frames, frames);
    EXPECT_EQ(p.field, field);
    EXPECT_EQ(p.hundredths, hundredths);
}

TEST(FbxTimecode, ComposeAndSplitInEveryMode) {
    for (const TimecodeCase& c : kEveryMode) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        FbxTimeValue t;
        // A failed ASSERT leaves the whole test, so the rows after it are not run.
        ASSERT_TRUE(t.ComposeFromParts(c.hours, c.minutes, c.seconds, c.frames, c.field, c.mode));
        EXPECT_EQ(t.Ticks(), c.ticks);
        FbxTimecodeParts p;
        ASSERT_TRUE(t.SplitIntoParts(p, c.mode));
        // Modes without fields ignore the field on the way in.
        const int32_t field = HasFields(c.mode) ? c.field : 0;
        ExpectParts(p, c.hours, c.minutes, c.seconds, c.frames, field, 50 * field);
    }
}

TEST(FbxTimecode, SplitRemaindersNegativeTimesAndModesWithoutFrames) {
    FbxTimecodeParts p;
    // A quarter frame past frame 5 at 60 fps (no fields), three quarters at 30.
    ASSERT_TRUE(FbxTimeValue(5 * 2352000 + 588000).SplitIntoParts(p, 3));
    ExpectParts(p, 0, 0, 0, 5, 0, 25);
    // 3,528,000 of 4,704,000 ticks is 75 hundredths: the second field, with the hundredths still
    // counted from the start of the frame, not of the field.
    ASSERT_TRUE(FbxTimeValue(5 * 4704000 + 3528000).SplitIntoParts(p, 6));
    ExpectParts(p, 0, 0, 0, 5, 1, 75);
    // One tick before zero: the last tick of hour -1.
    ASSERT_TRUE(FbxTimeValue(-1).SplitIntoParts(p, 0));
    // Only the hours carry the sign. The other parts count upward from the start of hour -1, and
    // the last of them is cut to 99, not rounded to 100.
    ExpectParts(p, -1, 59, 59, 29, 1, 99);
    // The far ends split without overflow.
    ASSERT_TRUE(FbxTimeValue(INT64_MIN).SplitIntoParts(p, 8));
    EXPECT_LT(p.hours, 0);

    const int32_t noFrames[] = {7, 19, -3};
    for (int32_t mode : noFrames) {
        // Puts a stale value in place, so the zeros expected below show that a failed split clears
        // the parts. A failed compose does the opposite and keeps the old ticks.
        p.hours = 5;
        EXPECT_FALSE(FbxTimeValue(123456789).SplitIntoParts(p, mode)) << mode;
        ExpectParts(p, 0, 0, 0, 0, 0, 0);
        FbxTimeValue unchanged(77);
        EXPECT_FALSE(unchanged.ComposeFromParts(1, 2, 3, 4, 0, mode));
        EXPECT_EQ(unchanged.Ticks(), 77);
    }
}

// SMPTE drop-frame numbering: the frame number and its timecode.
TEST(FbxTimecode, DropFrameCountsSkipTwoFrameNumbersPerMinute) {
    // Minute 0 holds 1800 frames and the next nine 1798 each, so ten minutes hold 1800 + 9 * 1798
    // = 17,982 and an hour 107,892. For 3:44:00;07 that is 3 * 107,892 + 4 * 17,982 + 1800 + 3 *
    // 1798 = 402,798, plus 5 because numbering in minute 44 starts at 2: 402,803.
    const struct {
        int64_t frameNumber;
        int32_t hours, minutes, seconds, frames;
    } cases[] = {
        {0LL, 0, 0, 0, 0},      {1799LL, 0, 0, 59, 29},    {1800LL, 0, 1, 0, 2},    {1801LL, 0, 1, 0, 3},
        {3597LL, 0, 1, 59, 29}, {3598LL, 0, 2, 0, 2},      {17981LL, 0, 9, 59, 29}, {17982LL, 0, 10, 0, 0},
        {17983LL, 0, 10, 0, 1}, {107891LL, 0, 59, 59, 29}, {107892LL, 1, 0, 0, 0},  {402803LL, 3, 44, 0, 7},
    };
    // One frame at 30000/1001 fps: 141,120,000 * 1001 / 30,000 ticks.
    constexpr int64_t kFrame = 4708704;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameNumber);
        FbxTimeValue t;
        ASSERT_TRUE(t.ComposeFromParts(c.hours, c.minutes, c.seconds, c.frames, 0, 8));
        EXPECT_EQ(t.Ticks(), c.frameNumber * kFrame);
        FbxTimecodeParts p;
        ASSERT_TRUE(FbxTimeValue(c.frameNumber * kFrame).SplitIntoParts(p, 8));
        ExpectParts(p, c.hours, c.minutes, c.seconds, c.frames, 0, 0);
    }
    // The skipped frame numbers 0 and 1 count as frame 2.
    FbxTimeValue t;
    ASSERT_TRUE(t.ComposeFromParts(0, 1, 0, 0, 0, 8));
    EXPECT_EQ(t.Ticks(), 1800 * kFrame);
    ASSERT_TRUE(t.ComposeFromParts(0, 1, 0, 1, 0, 8));
    EXPECT_EQ(t.Ticks(), 1800 * kFrame);
    // Every tenth minute skips nothing, so frame 0 exists here and is frame 17,982.
    ASSERT_TRUE(t.ComposeFromParts(0, 10, 0, 0, 0, 8));
    EXPECT_EQ(t.Ticks(), 84671915328LL);
}

TEST(FbxTimecode, ComposeRefusesTimesBeyond64Bits) {
    FbxTimeValue t(5);
    // An hour is 508,032,000,000 ticks, so 20 million hours come to about 1.02e19, past the
    // 9.22e18 that 64 bits hold. The 2 million hours further down fit.
    EXPECT_FALSE(t.ComposeFromParts(20000000, 0, 0, 0, 0, 6));
    // The frame number itself fits in 64 bits; its product with the ticks of a frame does not.
    EXPECT_FALSE(t.FromFrameNumber(INT64_MAX / 1000, 6));
    EXPECT_FALSE(t.ComposeFromParts(0, 0, 0, INT64_MAX, 0, 8));
    EXPECT_EQ(t.Ticks(), 5);
    ASSERT_TRUE(t.ComposeFromParts(2000000, 0, 0, 0, 0, 6));
    EXPECT_EQ(t.Ticks(), 1016064000000000000LL);
    // Hundredths round the partial frame up to a whole tick.
    ASSERT_TRUE(t.ComposeWithResidual(0, 0, 0, 1, 0, 1, 6));
    EXPECT_EQ(t.Ticks(), 4704000 + 47040);
    ASSERT_TRUE(t.ComposeWithResidual(0, 0, 0, 0, 0, 1, 13));
    EXPECT_EQ(t.Ticks(), 58859);  // 5,885,880 / 100 = 58,858.8
}

// Protocol 0 prints a timecode and 1 a frame count. Success is expected even where the text is
// empty, as for kind 7 or a mode without frames.
std::string Text(FbxTimeValue t, int32_t kind, int32_t mode, int32_t protocol) {
    char buffer[100];
    EXPECT_TRUE(t.ToText(buffer, sizeof buffer, kind, mode, protocol));
    return buffer;
}

TEST(FbxTimecode, TimecodeTexts) {
    const FbxTimeValue t(525410928000LL);  // 001:02:03:04 and a field at 30 fps
    const FbxTimeValue inf(FbxTimeValue::kInfinite), minusInf(FbxTimeValue::kMinusInfinite);
    // Kinds 1 to 4 each add a part, 5 marks the field with a star and 6 gives the hundredths
    // instead. Mode 8 puts a semicolon before the frames. A negative hour spends one of its three
    // places on the sign.
    const struct {
        FbxTimeValue time;
        int32_t kind, mode;
        const char* expected;
    } cases[] = {
        {FbxTimeValue(0), 4, 6, "000:00:00:00"},
        {FbxTimeValue(0), 4, 8, "000:00:00;00"},
        {FbxTimeValue(0), 5, 6, "000:00:00:00"},
        {t, 1, 6, "001"},
        {t, 2, 6, "001:02"},
        {t, 3, 6, "001:02:03"},
        {t, 4, 6, "001:02:03:04"},
        {t, 5, 6, "001:02:03:04*"},
        {t, 6, 6, "001:02:03:04 (50)"},
        {t, 7, 6, ""},
        {FbxTimeValue(8478021552LL), 6, 8, "000:01:00;02 (50)"},
        {FbxTimeValue(-1), 6, 6, "-01:59:59:29 (99)"},
        {inf, 5, 6, "---:--:--:--"},
        {minusInf, 5, 8, "- ---:--:--;--"},
        {inf, 6, 8, "---:--:--;-- (--)"},
        {minusInf, 6, 6, "- ---:--:--:-- (--)"},
        {t, 4, 7, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.time, c.kind, c.mode, 0), c.expected) << c.time.Ticks() << " kind " << c.kind;
    }
}

TEST(FbxTimecode, FrameCountTexts) {
    const FbxTimeValue inf(FbxTimeValue::kInfinite), minusInf(FbxTimeValue::kMinusInfinite);
    const FbxTimeValue oneAndAHalf(7056000);       // 1.5 frames at 30 fps
    const FbxTimeValue minusOneQuarter(-2940000);  // -1.25 frames at 60 fps
    // At -1.25 frames the frame is cut toward zero to 1, while the hundredths count up from frame
    // -2, hence "- 1 (75)". Kinds 1 and 4 print both infinities alike; 5 and 6 keep a sign column
    // that tells them apart.
    const struct {
        FbxTimeValue time;
        int32_t kind, mode;
        const char* expected;
    } cases[] = {
        {oneAndAHalf, 6, 6, "1 (50)"},
        {oneAndAHalf, 5, 6, "1*"},
        {oneAndAHalf, 4, 6, "1"},
        {minusOneQuarter, 6, 3, "- 1 (75)"},
        {minusOneQuarter, 5, 3, "- 1*"},
        {minusOneQuarter, 1, 3, "- 1"},
        {inf, 1, 6, "---"},
        {minusInf, 4, 6, "---"},
        {inf, 5, 6, "  ---"},
        {minusInf, 5, 6, "- ---"},
        {inf, 6, 6, "  --- (--)"},
        {minusInf, 6, 6, "- --- (--)"},
        {FbxTimeValue(141120000), 5, 12, "1000"},
        {oneAndAHalf, 9, 6, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.time, c.kind, c.mode, 1), c.expected) << c.time.Ticks() << " kind " << c.kind;
    }
    // Mode 0 and protocol 2 are the defaults: 30 fps, frame count.
    EXPECT_EQ(Text(oneAndAHalf, 5, 0, 2), "1*");
}

TEST(FbxTimecode, TextIsWrittenWholeOrNotAtAll) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(FbxTimeValue(7056000).ToText(buffer, 6, 6, 6, 1));  // "1 (50)" needs 7 bytes
    EXPECT_EQ(buffer[0], '\0');
    // Byte 6 lies beyond the size passed, so it must keep its filler.
    EXPECT_EQ(buffer[6], 'x');
    EXPECT_TRUE(FbxTimeValue(7056000).ToText(buffer, 7, 6, 6, 1));
    EXPECT_STREQ(buffer, "1 (50)");
    EXPECT_FALSE(FbxTimeValue(0).ToText(buffer, 12, 4, 6, 0));  // 12 characters and the NUL
    EXPECT_FALSE(FbxTimeValue(0).ToText(nullptr, 100, 4, 6, 0));
    EXPECT_FALSE(FbxTimeValue(0).ToText(buffer, 0, 4, 6, 0));
}

TEST(FbxTimecode, ParsesFrameCounts) {
    // For "-1 (75)" the hundredths become 75 - 100 = -25 of a 2,352,000-tick frame, or -588,000,
    // which rounding brings to -587,999.
    const struct {
        const char* text;
        int32_t mode;
        int64_t ticks;
    } cases[] = {
        {"12 (50)", 6, 58800000},
        {"12.5", 6, 58800000},
        {"000000000000000012", 6, 12 * 4704000},  // 18 characters is still accepted
        {"(50)", 6, 2352000},
        {"-(50)", 6, -2351999},  // -50 hundredths, rounded up toward zero
        // Parenthesised hundredths of a negative time count up from the frame
        // below; a decimal fraction is taken as written. Both are -1.25 frames.
        {"-1 (75)", 3, -2352000 - 587999},
        {"-1.25", 3, -2352000 - 587999},
        {"7", 12, 7 * 141120},
    };
    for (const auto& c : cases) {
        FbxTimeValue t(99);
        EXPECT_TRUE(t.FromText(c.text, c.mode, 1)) << c.text;
        EXPECT_EQ(t.Ticks(), c.ticks) << c.text;
    }
    // Length is limited apart from value: 19 characters are refused though they spell 12.
    // Seventeen nines fit in 64 bits, but not once turned into ticks. "inf", "nan" and "1e300" are
    // forms strtod would take.
    const char* refused[] = {"",      "0000000000000000012", "abc",          "(x)", "-abc", "inf", "nan",
                             "1e300", "99999999999999999",   "(99999999999)"};
    for (const char* text : refused) {
        FbxTimeValue t(99);
        EXPECT_FALSE(t.FromText(text, 6, 1)) << text;
        EXPECT_EQ(t.Ticks(), 99) << text;
    }
    FbxTimeValue t(99);
    EXPECT_FALSE(t.FromText(nullptr, 6, 1));
    EXPECT_FALSE(t.FromText("12", 7, 1));
    EXPECT_EQ(t.Ticks(), 99);
    // The defaults: 30 fps, frame count.
    ASSERT_TRUE(t.FromText("3"));
    EXPECT_EQ(t.Ticks(), 3 * 4704000);
}

TEST(FbxTimecode, ParsesTimecodes) {
    // Parts fill from the hours down, so a lone "2" is two hours. 1:2:3:4 is 3723 s * 30 + 4 =
    // 111,694 frames of 4,704,000 ticks. A point separates parts until all four are there; after
    // the frames it starts a fraction.
    const struct {
        const char* text;
        int64_t ticks;
    } cases[] = {
        {"1:2:3:4", 525408576000LL},      {"1;2;3;4", 525408576000LL},
        {" 1 : 2:3 :4", 525408576000LL},  {"1:2:3:4.5", 525410928000LL},  // ".5" is 50 hundredths: a field
        {"1:2:3:4 (50)", 525410928000LL}, {"1.5", 550368000000LL},        // '.' separates: 1 hour 5 minutes
        {"2", 2 * 508032000000LL},        {"0:0:0:1)", 4704000},
    };
    for (const auto& c : cases) {
        FbxTimeValue t(99);
        EXPECT_TRUE(t.FromText(c.text, 6, 0)) << c.text;
        EXPECT_EQ(t.Ticks(), c.ticks) << c.text;
    }
    // Spaces are accepted around parts but a tab is not, and the hours cannot be left out as in
    // ":1". "20000000:0" is well formed and fails on its size in ticks.
    const char* refused[] = {"a",   "",     "1*2",         "1+2",        "1,2", "1/2", "1!",
                             "1<2", "1\t2", "99999999999", "20000000:0", ":1",  "-",   "0000000000000000000"};
    for (const char* text : refused) {
        FbxTimeValue t(99);
        EXPECT_FALSE(t.FromText(text, 6, 0)) << text;
        EXPECT_EQ(t.Ticks(), 99) << text;
    }
}

TEST(FbxTimecode, TimecodeTextsReadBackInEveryMode) {
    for (const TimecodeCase& c : kEveryMode) {
        const FbxTimeValue time(c.ticks);
        // Kind 6 is the one that prints hundredths, so a time on a half frame survives the trip
        // through text.
        const std::string text = Text(time, 6, c.mode, 0);
        FbxTimeValue back;
        ASSERT_TRUE(back.FromText(text.c_str(), c.mode, 0)) << text;
        EXPECT_EQ(back.Ticks(), c.ticks) << "mode " << c.mode << " " << text;

        const std::string frames = Text(time, 6, c.mode, 1);
        ASSERT_TRUE(back.FromText(frames.c_str(), c.mode, 1)) << frames;
        EXPECT_EQ(back.Ticks(), c.ticks) << "mode " << c.mode << " " << frames;
    }
}

}  // namespace
}  // namespace vuvuvu
