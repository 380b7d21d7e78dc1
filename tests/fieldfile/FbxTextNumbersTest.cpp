#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxTextNumbers.h"

namespace vuvuvu {
namespace {

// Text numbers used to go through strto*; the fast path must give the same value for
// every text, the awkward ones included.
const char* const kTexts[] = {
    "0",
    "-0",
    "1",
    "-1",
    "42",
    "007",
    "+5",
    " 12",
    "12 ",
    "12abc",
    "",
    "-",
    ".",
    "abc",
    "0x1A",
    "0x1p3",
    "-0X1.8P1",
    "0x.8",
    "0x",
    "-0x",
    "0x.p1",
    "0x-1",
    "0xinf",
    "-0xnan",
    "0x1p-1080",
    "0x1p99999",
    "0x11p+-337",
    "0x1p+",
    "+-1",
    "1e-99999999999999999999",
    "-1e400",
    "1e5",
    "1E-5",
    "-2.5e+3",
    ".5",
    "-.5",
    "5.",
    "1.7976931348623157e308",
    "1e309",
    "-1e309",
    "4.9e-324",
    "2.2250738585072011e-308",
    "2.2250738585072014e-308",
    "1e-400",
    "1.17549435e-38",
    "1.4e-45",
    "3.4028235e38",
    "3.5e38",
    "0.1",
    "0.30000000000000004",
    "123456789012345678901234567890.123456789012345678901234567890",
    "0.000000000000000000000000000000000000000000000000000000000000000001234567890123456789",
    "9007199254740993",
    "1.00000005960464477539062500000000000000000000000000001",
    "inf",
    "-inf",
    "nan",
    "NaN",
    "infinity",
    "127",
    "128",
    "255",
    "256",
    "-129",
    "32767",
    "32768",
    "-32768",
    "2147483647",
    "2147483648",
    "-2147483647",
    "-2147483648",
    "4294967295",
    "4294967296",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775808",
    "-9223372036854775809",
    "18446744073709551615",
    "18446744073709551616",
    "99999999999999999999999",
    // Either side of the flush-to-zero bounds, 2^-1021 and 2^-125.
    "4.4501477170144028e-308",
    "4.4501477170144023e-308",
    "-4.4501477170144028e-308",
    "2.3509887016445750e-38",
    "2.3509885e-38",
    "-2.3509885e-38",
};

bool SameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

TEST(FbxTextNumbers, EveryGetterReadsLikeTheStandardConversions) {
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        double d = std::strtod(text, nullptr);
        // Values below the normal range's first binade are flushed to zero, as before.
        if (d != 0.0 && std::isfinite(d) && std::logb(d) < -1021) d = 0.0;
        EXPECT_TRUE(SameDouble(FbxFieldValues::DoubleFromText(text), d));
        float f = float(std::strtod(text, nullptr));
        if (f != 0.0f && std::isfinite(f) && std::logb(f) < -125) f = 0.0f;
        float got = FbxFieldValues::FloatFromText(text);
        EXPECT_TRUE(std::memcmp(&got, &f, sizeof f) == 0 || (std::isnan(got) && std::isnan(f)));

        long asLong = std::strtol(text, nullptr, 10);
        long long asLongLong = std::strtoll(text, nullptr, 10);
        EXPECT_EQ(FbxFieldValues::ByteFromText(text), uint8_t(asLong));
        // A value in the signed or the unsigned range of the width reads as its bits;
        // beyond both, as the largest value.
        EXPECT_EQ(FbxFieldValues::ShortFromText(text),
                  asLong < -32768 || asLong > 65535 ? int16_t(32767) : int16_t(uint16_t(asLong)));
        EXPECT_EQ(FbxFieldValues::UShortFromText(text),
                  asLong < -32768 || asLong > 65535 ? uint16_t(65535) : uint16_t(asLong));
        EXPECT_EQ(FbxFieldValues::IntFromText(text), asLongLong < -2147483648LL || asLongLong > 4294967295LL
                                                         ? INT32_MAX
                                                         : int32_t(uint32_t(asLongLong)));
        EXPECT_EQ(FbxFieldValues::UIntFromText(text), uint32_t(std::strtoul(text, nullptr, 10)));
        // strtoull reads a negative text beyond int64 as its negation, strtoll holds it.
        const unsigned long long unsignedBits = std::strtoull(text, nullptr, 10);
        const bool pastBoth = (asLongLong == LLONG_MIN && std::strcmp(text, "-9223372036854775808") != 0) ||
                              (asLongLong == LLONG_MAX && unsignedBits == ULLONG_MAX &&
                               std::strcmp(text, "18446744073709551615") != 0);
        EXPECT_EQ(FbxFieldValues::Int64FromText(text), pastBoth                  ? INT64_MAX
                                                       : asLongLong == LLONG_MAX ? int64_t(unsignedBits)
                                                                                 : int64_t(asLongLong));
        EXPECT_EQ(FbxFieldValues::UInt64FromText(text), uint64_t(std::strtoull(text, nullptr, 10)));

        // Text arrays hand the length over; the results are the same.
        const int64_t length = int64_t(std::strlen(text));
        EXPECT_TRUE(
            SameDouble(FbxFieldValues::DoubleFromText(text, length), FbxFieldValues::DoubleFromText(text)));
        float withLength = FbxFieldValues::FloatFromText(text, length);
        EXPECT_TRUE(std::memcmp(&withLength, &got, sizeof got) == 0 ||
                    (std::isnan(got) && std::isnan(withLength)));
        EXPECT_EQ(FbxFieldValues::IntFromText(text, length), FbxFieldValues::IntFromText(text));
        EXPECT_EQ(FbxFieldValues::UIntFromText(text, length), FbxFieldValues::UIntFromText(text));
        EXPECT_EQ(FbxFieldValues::Int64FromText(text, length), FbxFieldValues::Int64FromText(text));
        EXPECT_EQ(FbxFieldValues::ByteFromText(text, length), FbxFieldValues::ByteFromText(text));
    }
}

// A text handed over with its length is read from those bytes alone: what follows it
// (the next value of a list, a scratch buffer's old bytes) never joins its digits, and
// a text with nothing after it at all is read without a byte past its end.
TEST(FbxTextNumbers, AGivenLengthIsAllThatIsRead) {
    const char* const more[] = {"", "9", "77", "e5", "x10", "0x1p3", "(1)", "INF", ".5"};
    const char* const texts[] = {"-1",
                                 "+1",
                                 " 5",
                                 "-",
                                 "+",
                                 " ",
                                 "",
                                 "0",
                                 "+0",
                                 "-0",
                                 "1.#",
                                 "-1.#IND",
                                 "1e",
                                 "99999999999999999999",
                                 "-9223372036854775808",
                                 "1e400",
                                 "+inf",
                                 "nan"};
    std::vector<std::string> all(std::begin(kTexts), std::end(kTexts));
    all.insert(all.end(), std::begin(texts), std::end(texts));
    for (const std::string& text : all) {
        const int64_t length = int64_t(text.size());
        const char* alone = text.c_str();
        for (const char* after : more) {
            SCOPED_TRACE("\"" + text + "\" before \"" + after + "\"");
            // No terminator: a read past the text is a read past the block.
            std::unique_ptr<char[]> bytes(new char[text.size() + std::strlen(after)]);
            std::memcpy(bytes.get(), text.data(), text.size());
            std::memcpy(bytes.get() + text.size(), after, std::strlen(after));
            const char* given = bytes.get();
            EXPECT_TRUE(SameDouble(FbxFieldValues::DoubleFromText(given, length),
                                   FbxFieldValues::DoubleFromText(alone)));
            EXPECT_TRUE(SameDouble(double(FbxFieldValues::FloatFromText(given, length)),
                                   double(FbxFieldValues::FloatFromText(alone))));
            EXPECT_EQ(FbxFieldValues::ByteFromText(given, length), FbxFieldValues::ByteFromText(alone));
            EXPECT_EQ(FbxFieldValues::ShortFromText(given, length), FbxFieldValues::ShortFromText(alone));
            EXPECT_EQ(FbxFieldValues::UShortFromText(given, length), FbxFieldValues::UShortFromText(alone));
            EXPECT_EQ(FbxFieldValues::IntFromText(given, length), FbxFieldValues::IntFromText(alone));
            EXPECT_EQ(FbxFieldValues::UIntFromText(given, length), FbxFieldValues::UIntFromText(alone));
            EXPECT_EQ(FbxFieldValues::Int64FromText(given, length), FbxFieldValues::Int64FromText(alone));
            EXPECT_EQ(FbxFieldValues::UInt64FromText(given, length), FbxFieldValues::UInt64FromText(alone));
        }
    }
}

// Leaves digits on the stack where the next call's locals will lie, shifted by `shift`
// in a run of three, so that one of three shifts puts a digit after any byte there.
[[gnu::noinline]] void LeaveDigitsOnTheStack(int shift) {
    volatile char bytes[4096];
    for (int i = 0; i < 4096; ++i) bytes[i] = (i + shift) % 3 == 0 ? ',' : '9';
    static_cast<void>(bytes[0]);
}

// A real's spelling of a whole value in an unsigned list reads as its digits do there,
// whatever the stack held before: "-1.0" as "-1", the largest value, and past 2^63 as
// well. Digits beyond both the signed and the unsigned range of 32 bits are no number
// of a 32-bit list.
TEST(FbxTextNumbers, AWholeRealInAnUnsignedListReadsAsItsDigits) {
    const struct {
        const char* text;
        const char* digits;
        bool narrow = true;  // in 32 bits' signed or unsigned range
    } cases[] = {
        {"-1.0", "-1"},
        {"-1e0", "-1"},
        {"-2.9e1", "-29"},
        {"+7.0", "7"},
        {"-0.0", "0"},
        {"4294967295.0", "4294967295"},
        {"-2147483648.0", "-2147483648"},
        {"4294967296e0", "4294967296", false},
        {"-4294967295.0", "-4294967295", false},
        {"1e19", "10000000000000000000", false},
        {"9.3e18", "9300000000000000000", false},
        {"-9223372036854775808.0", "-9223372036854775808", false},
    };
    for (const auto& c : cases) {
        for (int shift = 0; shift < 3; ++shift) {
            SCOPED_TRACE(std::string(c.text) + ", shift " + std::to_string(shift));
            uint32_t narrow = 0;
            uint64_t wide = 0;
            LeaveDigitsOnTheStack(shift);
            ASSERT_EQ((FbxReadWholeTextNumber<uint32_t, FbxFieldValues::UIntFromText>(
                          c.text, int64_t(std::strlen(c.text)), narrow)),
                      c.narrow);
            if (c.narrow) {
                EXPECT_EQ(narrow, FbxFieldValues::UIntFromText(c.digits));
            }
            LeaveDigitsOnTheStack(shift);
            ASSERT_TRUE((FbxReadWholeTextNumber<uint64_t, FbxFieldValues::UInt64FromText>(
                c.text, int64_t(std::strlen(c.text)), wide)));
            EXPECT_EQ(wide, FbxFieldValues::UInt64FromText(c.digits));
        }
    }
    EXPECT_EQ(FbxFieldValues::UIntFromText("-1"), 4294967295u);
}

// The Windows runtime prints infinity and NaN as "1.#INF", "-1.#IND", "1.#QNAN" (and
// pads them with zeros at a precision); strtod reads those as 1 or -1. They read as
// infinity and NaN, with their sign, in every getter of a real.
TEST(FbxTextNumbers, TheWindowsSpellingsOfInfinityAndNaNReadAsSuch) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.#INF", HUGE_VAL},        {"-1.#INF", -HUGE_VAL},     {"1.#INF00", HUGE_VAL},
        {"+1.#INF", HUGE_VAL},       {"-1.#IND", -std::nan("")}, {"-1.#IND00", -std::nan("")},
        {"1.#IND", std::nan("")},    {"1.#QNAN", std::nan("")},  {"1.#QNAN0", std::nan("")},
        {"-1.#QNAN", -std::nan("")}, {"1.#SNAN", std::nan("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double read = FbxFieldValues::DoubleFromText(c.text);
        EXPECT_TRUE(SameDouble(read, c.value)) << read;
        EXPECT_EQ(std::signbit(read), std::signbit(c.value));
        const float single = FbxFieldValues::FloatFromText(c.text, int64_t(std::strlen(c.text)));
        EXPECT_TRUE(SameDouble(double(single), c.value)) << single;
        EXPECT_EQ(FbxNumberTextEnd(c.text, c.text + std::strlen(c.text)), c.text + std::strlen(c.text));
    }
}

// Which texts are numbers, and where a number ends: what strtod would take, but for a
// lone exponent mark, which ends the number before it.
TEST(FbxTextNumbers, ANumberEndsWhereStrtodStopsAndNothingElseIsOne) {
    const struct {
        const char* text;
        int32_t length;  // of the number at the start, -1 for none
    } cases[] = {
        {"0", 1},     {"-1.5", 4},   {"+.5", 3},   {"5.", 2},        {"1e5", 3}, {"1E-5x", 4}, {"1e", 1},
        {"1e+", 1},   {"2.5,3", 3},  {"inf", 3},   {"-Infinity", 9}, {"NaN", 3}, {"infx", 3},  {"1.#INFx", 6},
        {"1.#IN", 2}, {"x", -1},     {"", -1},     {"-", -1},        {"+", -1},  {".", -1},    {"e5", -1},
        {"*", -1},    {"\"1\"", -1}, {"-.e1", -1}, {"0x10", 1},      {"1-2", 1}, {" 1", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* end = FbxNumberTextEnd(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(end ? int32_t(end - c.text) : -1, c.length);
        if (c.length > 0 && std::strchr(c.text, '#') == nullptr) {
            char* stop = nullptr;
            std::strtod(c.text, &stop);
            // strtod reads hexadecimal; text files never carry it.
            if (std::strncmp(c.text, "0x", 2) != 0) {
                EXPECT_EQ(int32_t(stop - c.text), c.length);
            }
        }
    }
}

// A whole number, the only spelling of an integer element, ends at its last digit: a
// real's spelling is a whole number with more after it, or none.
TEST(FbxTextNumbers, AWholeNumberIsASignAndDigits) {
    const struct {
        const char* text;
        int32_t length;  // of the whole number at the start, -1 for none
    } cases[] = {
        {"7", 1},   {"-7", 2},  {"+7", 2},   {"007,", 3}, {"7.9", 1}, {"1e3", 1}, {"7.", 1},
        {"0x7", 1}, {".5", -1}, {"inf", -1}, {"nan", -1}, {"-", -1},  {"", -1},   {" 7", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* end = FbxWholeTextEnd(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(end ? int32_t(end - c.text) : -1, c.length);
    }
}

}  // namespace
}  // namespace vuvuvu
