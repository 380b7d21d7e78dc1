/*
 * Checks the value classes directly, one class per group of tests: bit patterns of half floats,
 * shared buffers of blobs, unit words and unit changes of lengths, text and field limits of
 * calendar dates, and clamping of colours. Tables pair an input with its exact result, and the
 * failure message names the row. The tests share no state, so they can run alone or in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "vuvuvu/objects/FbxBlobValue.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxHalfFloat.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxRgba.h"

namespace vuvuvu {
namespace {

// Gives NaNs with a chosen sign and payload, which no float literal can express. The bytes are
// copied because reading them through a float pointer would be undefined.
float FloatOfBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(FbxHalfFloat, FromFloatCutsOffAndSaturatesToInfinity) {
    // A half keeps 10 fraction bits, so the step is 2^-10 at 1.0 and 32 just below 65536. Whatever
    // lies under a step is dropped: 65535 stays at 65504, and 65536 is the first value to become
    // infinity. Below 2^-14 the step is fixed at 2^-24, so 2^-25 drops to a zero that keeps its
    // sign. NaNs of either sign set all fraction bits.
    const struct {
        float value;
        uint16_t bits;
    } rows[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7BFF},  // cut off, not rounded up to infinity
        {65535.0f, 0x7BFF},
        {65536.0f, 0x7C00},
        {1e30f, 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {std::ldexp(1.0f, -14), 0x0400},  // smallest normal
        {std::ldexp(1.0f, -15), 0x0200},
        {std::ldexp(1.0f, -24), 0x0001},  // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0000},
        {-std::ldexp(1.0f, -25), 0x8000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0009765625f, 0x3C01},
        {1.00048828125f, 0x3C00},  // half an ulp: dropped
        {FloatOfBits(0x7FC00000), 0x7FFF},
        {FloatOfBits(0xFF800001), 0xFFFF},
    };
    for (const auto& row : rows) {
        // Bits are compared, not floats: a NaN never equals itself, and -0.0 equals 0.0, so a lost
        // sign would go unnoticed.
        EXPECT_EQ(FbxHalfFloat::FromFloat(row.value).Bits(), row.bits) << row.value;
    }
}

TEST(FbxHalfFloat, ToFloatIsExact) {
    EXPECT_EQ(FbxHalfFloat::FromBits(0x3C00).ToFloat(), 1.0f);
    EXPECT_EQ(FbxHalfFloat::FromBits(0x7BFF).ToFloat(), 65504.0f);
    EXPECT_EQ(FbxHalfFloat::FromBits(0x0001).ToFloat(), std::ldexp(1.0f, -24));
    // The largest subnormal: with a zero exponent field the value is the fraction times 2^-24,
    // here 1023 of them.
    EXPECT_EQ(FbxHalfFloat::FromBits(0x03FF).ToFloat(), std::ldexp(1023.0f, -24));
    EXPECT_EQ(FbxHalfFloat::FromBits(0x0200).ToFloat(), std::ldexp(1.0f, -15));
    EXPECT_EQ(FbxHalfFloat::FromBits(0x7C00).ToFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(FbxHalfFloat::FromBits(0xFC00).ToFloat(), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(FbxHalfFloat::FromBits(0x7C01).ToFloat()));
    EXPECT_TRUE(std::signbit(FbxHalfFloat::FromBits(0x8000).ToFloat()));
    // Every finite half survives the round trip through float.
    for (uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        // An exponent field of all ones means infinity or NaN. NaNs do not survive the round trip,
        // since 0x7C01 comes back as 0x7FFF. The counter is 32 bits wide because a 16-bit one
        // would wrap at 0xFFFF and the loop would not end.
        if ((bits & 0x7C00) == 0x7C00) continue;
        const FbxHalfFloat half = FbxHalfFloat::FromBits(static_cast<uint16_t>(bits));
        ASSERT_EQ(FbxHalfFloat::FromFloat(half.ToFloat()).Bits(), bits);
    }
    FbxHalfFloat cleared = FbxHalfFloat::FromBits(0x1234);
    cleared.Clear();
    EXPECT_TRUE(cleared.Equals(FbxHalfFloat()));
}

TEST(FbxBlobValue, NewBlobIsZeroed) {
    const FbxBlobValue blob(64);
    ASSERT_EQ(blob.GetSize(), 64);
    ASSERT_NE(blob.GetData(), nullptr);
    const unsigned char* bytes = static_cast<const unsigned char*>(blob.GetData());
    for (int i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(blob.ShareCount(), 1);

    // Below 1: no buffer, the size kept as given.
    const FbxBlobValue none(0);
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_EQ(none.ShareCount(), 0);
    const FbxBlobValue negative(-3);
    EXPECT_EQ(negative.GetData(), nullptr);
    EXPECT_EQ(negative.GetSize(), -3);
    EXPECT_TRUE(negative.Equals(FbxBlobValue(-3)));
    // Neither blob has a buffer, yet they differ, because the size counts in the comparison.
    EXPECT_FALSE(negative.Equals(none));
}

TEST(FbxBlobValue, CopiesShareUntilWritten) {
    FbxBlobValue original;
    original.AssignBytes("abcd", 4);
    FbxBlobValue first(original);
    FbxBlobValue second;
    second.Assign(first);
    EXPECT_EQ(original.ShareCount(), 3);
    EXPECT_EQ(second.GetData(), original.GetData());

    // Asking for writable bytes while others hold the buffer gives second a copy of its own, so
    // the count for original drops from 3 to 2 and the 'X' below stays out of the other two blobs.
    char* writable = static_cast<char*>(second.GetWritableData());
    EXPECT_NE(writable, original.GetData());
    EXPECT_EQ(original.ShareCount(), 2);
    EXPECT_EQ(second.ShareCount(), 1);
    writable[0] = 'X';
    EXPECT_EQ(std::memcmp(original.GetData(), "abcd", 4), 0);
    EXPECT_FALSE(second.Equals(original));
    EXPECT_TRUE(first.Equals(original));
    // A sole holder writes in place.
    EXPECT_EQ(second.GetWritableData(), writable);

    // Self-assignment and assigning its own bytes keep the content.
    second.Assign(second);
    // The source bytes lie in the buffer being replaced, so they must be copied before that buffer
    // is let go.
    second.AssignBytes(second.GetData(), second.GetSize());
    EXPECT_EQ(std::memcmp(second.GetData(), "Xbcd", 4), 0);

    first.ReleaseBuffer();
    EXPECT_EQ(first.GetData(), nullptr);
    EXPECT_EQ(first.GetSize(), 0);
    EXPECT_EQ(original.ShareCount(), 1);
    // A length of 0 drops the buffer even though the pointer is not null, which leaves the same
    // state as ReleaseBuffer.
    original.AssignBytes("zz", 0);
    EXPECT_EQ(original.GetData(), nullptr);
    EXPECT_TRUE(original.Equals(first));
}

TEST(FbxLength, UnitWordsIgnoreCase) {
    const struct {
        const char* word;
        double factor;
    } rows[] = {
        {"mm", 0.1},         {"Millimetres", 0.1},
        {"CM", 1.0},         {"centimeter", 1.0},
        {"decimetre", 10.0}, {"dm", 10.0},
        {"m", 100.0},        {"METERS", 100.0},
        {"km", 100000.0},    {"kilometres", 100000.0},
        {"Inch", 2.54},      {"\"", 2.54},
        {"inches", 2.54},    {"in", 2.54},
        {"ft", 30.48},       {"'", 30.48},
        {"Feet", 30.48},     {"yd", 91.44},
        {"yards", 91.44},    {"mi", 160934.4},
        {"Miles", 160934.4}, {"furlong", 1.0},
        {"", 1.0},           {"metre ", 1.0},
    };
    for (const auto& row : rows) {
        const FbxLength length(2.0f, row.word);
        // The factor is the unit's size in centimetres. An unknown word falls back to 1.0, and
        // words are not trimmed: "metre " with its trailing space gives 1.0, not 100.0. The unit
        // is attached without converting, so the value stays 2.
        EXPECT_EQ(length.GetUnit().GetScaleFactor(), row.factor) << row.word;
        EXPECT_EQ(length.GetUnit().GetMultiplier(), 1.0) << row.word;
        EXPECT_EQ(length.GetValue(), 2.0f);
    }
    EXPECT_TRUE(FbxLength(1.0f, nullptr).GetUnit().Equals(FbxUnitScale::cm));
}

TEST(FbxLength, ValuesInOtherUnits) {
    EXPECT_EQ(FbxLength(2.54f, "cm").ValueInInches(), 1.0f);
    EXPECT_EQ(FbxLength(1.0f, "in").ValueInInches(), 1.0f);
    // The value goes through centimetres: 3 * 30.48 = 91.44, and 91.44 / 2.54 = 36.
    EXPECT_EQ(FbxLength(3.0f, "ft").ValueIn(FbxUnitScale::Inch), 36.0f);
    EXPECT_EQ(FbxLength(1.5f, "km").ValueIn(FbxUnitScale::m), 1500.0f);
    EXPECT_STREQ(FbxLength(1.0f, "yards").GetUnitName().Text(), "yd");
    EXPECT_STREQ(FbxLength::FromUnit(1.0f, FbxUnitScale(3.0)).GetUnitName().Text(), "custom unit");
    EXPECT_TRUE(FbxLength(1.0f, "m").Equals(FbxLength::FromUnit(1.0f, FbxUnitScale::m)));
    // Equality compares value and unit as stored, not the physical length, so 1 m and 100 cm
    // differ.
    EXPECT_FALSE(FbxLength(1.0f, "m").Equals(FbxLength(100.0f, "cm")));
    FbxLength length(5.0f, "mi");
    length.InitDefault();
    EXPECT_TRUE(length.Equals(FbxLength()));
}

TEST(FbxCalendarTime, TextRoundTripAndValidity) {
    const struct {
        const char* text;
        bool accepted;
    } rows[] = {
        {"31/12/1999 23:59:59.999", true},
        {"30/02/2004 00:00:00.000", true},  // the day is not checked against the month
        {"01/01/0000 00:00:00.000", true},
        {"31/13/1999 23:59:59.999", false},
        {"00/12/1999 23:59:59.999", false},
        {"31/12/1999 24:00:00.000", false},
        {"31/12/1999 23:60:00.000", false},
        {"31/12/1999 23:59:60.000", false},
        {"31/12/1999 23:59:59", false},
        {"", false},
        {"not a date", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Starts from a valid date whose fields are all non-zero, so a refused text that had
        // already overwritten some of them would show in the comparison with before.
        FbxCalendarTime time = FbxCalendarTime::FromFields(2, 3, 2004, 5, 6, 7, 8);
        const FbxCalendarTime before = time;
        EXPECT_EQ(time.Parse(row.text), row.accepted);
        if (row.accepted) {
            EXPECT_STREQ(time.ToText().Text(), row.text);
        } else {
            EXPECT_TRUE(time.Equals(before));
        }
    }
    FbxCalendarTime time;
    EXPECT_FALSE(time.Parse(nullptr));
    // A default date has all fields 0, and day 0 and month 0 are out of range, so it is invalid
    // and its text is empty.
    EXPECT_FALSE(time.IsValid());
    EXPECT_STREQ(time.ToText().Text(), "");
}

TEST(FbxCalendarTime, InvalidFieldsGiveAllZero) {
    const FbxCalendarTime zero;
    EXPECT_TRUE(FbxCalendarTime::FromFields(1, 13, 2000, 0, 0, 0, 0).Equals(zero));
    EXPECT_TRUE(FbxCalendarTime::FromFields(1, 1, 2000, 0, 0, 0, 1000).Equals(zero));
    EXPECT_TRUE(FbxCalendarTime::FromFields(1, 1, -1, 0, 0, 0, 0).Equals(zero));
    // Numbers that would wrap into valid fields are refused, not narrowed.
    EXPECT_TRUE(FbxCalendarTime::FromFields(1, 257, 2000, 0, 0, 0, 0).Equals(zero));
    // Cut to 8 bits, 257 would become 1, and cut to 16 bits, 65536 + 2000 would become 2000. The
    // range check must therefore see the full numbers before they are stored.
    EXPECT_TRUE(FbxCalendarTime::FromFields(257, 1, 2000, 0, 0, 0, 0).Equals(zero));
    EXPECT_TRUE(FbxCalendarTime::FromFields(1, 1, 65536 + 2000, 0, 0, 0, 0).Equals(zero));
    const FbxCalendarTime valid = FbxCalendarTime::FromFields(9, 8, 2007, 6, 5, 4, 321);
    EXPECT_EQ(valid.Day(), 9);
    EXPECT_EQ(valid.Month(), 8);
    EXPECT_EQ(valid.Year(), 2007);
    EXPECT_EQ(valid.Millisecond(), 321);
    EXPECT_STREQ(valid.ToText().Text(), "09/08/2007 06:05:04.321");
    const FbxDateTimeRecord record = valid.ToRecord();
    EXPECT_EQ(record.year, 2007);
    EXPECT_EQ(record.month, 8);
    EXPECT_EQ(record.day, 9);
    EXPECT_EQ(record.hour, 6);
    EXPECT_EQ(record.minute, 5);
    EXPECT_EQ(record.second, 4);
    EXPECT_EQ(record.millisecond, 321);
    EXPECT_TRUE(FbxCalendarTime::FromRecord(record).Equals(valid));
    FbxDateTimeRecord outOfRange = record;
    outOfRange.year = 40000;
    EXPECT_TRUE(FbxCalendarTime::FromRecord(outOfRange).Equals(zero));
    FbxCalendarTime cleared = valid;
    cleared.Clear();
    EXPECT_TRUE(cleared.Equals(zero));
}

TEST(FbxRgba, ComponentsClampedToUnitRange) {
    const FbxRgba colour(1.5, -0.2, 0.5, 2.0);
    EXPECT_EQ(colour.Red(), 1.0);
    EXPECT_EQ(colour.Green(), 0.0);
    EXPECT_EQ(colour.Blue(), 0.5);
    EXPECT_EQ(colour.Alpha(), 1.0);
    const double rgb[3] = {0.25, 7.0, -1.0};
    const FbxRgba fromRgb = FbxRgba::FromRgbAlpha(rgb, 0.5);
    EXPECT_TRUE(fromRgb.NearlyEquals(FbxRgba(0.25, 1.0, 0.0, 0.5)));
    FbxRgba set;
    const double rgba[4] = {0.1, 0.2, 0.3, std::nan("")};
    set.SetFromArray(rgba);
    // Clamping lets a NaN through unchanged instead of turning it into 0 or 1.
    EXPECT_TRUE(std::isnan(set.Alpha()));
    EXPECT_FALSE(set.NearlyEquals(set));  // a NaN is near nothing
    set.InitWhite();
    EXPECT_TRUE(set.NearlyEquals(FbxRgba(1.0, 1.0, 1.0, 1.0)));
    // The two checks bracket the tolerance: a difference of 0.0000005 is near, one of 0.00001 is
    // not.
    EXPECT_TRUE(set.NearlyEquals(FbxRgba(1.0, 1.0, 1.0, 0.9999995)));
    EXPECT_FALSE(set.NearlyEquals(FbxRgba(1.0, 1.0, 1.0, 0.99999)));
}

}  // namespace
}  // namespace vuvuvu
