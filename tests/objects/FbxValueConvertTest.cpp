/*
 * Checks ConvertTypedValue and TypedValueCanConvert for all pairs of the listed type codes against
 * one table of text. A row names a source code, a value and one expected result per destination,
 * in the order of kColumns. The main test sets a source cell, fills a destination cell with a
 * known start value, converts, and compares the text the cell shows. A second test checks that the
 * table itself is complete and consistent, and the last two cover codes outside the list, buffer
 * sharing and a value converted onto itself.
 */
#include "vuvuvu/objects/FbxValueConvert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxValueCellSupport.h"

namespace vuvuvu {
namespace {

using test::ValueCell;
using T = FbxValueType;

// Destination columns, in this order, in every row below.
constexpr T kColumns[] = {
    T::Byte, T::UByte,          T::Short,  T::UShort, T::UInteger,  T::LongLong, T::ULongLong, T::HalfFloat,
    T::Bool, T::Integer,        T::Float,  T::Number, T::Vector2,   T::Vector,   T::Vector4,   T::Matrix,
    T::Enum, T::StringListEnum, T::String, T::Time,   T::Reference, T::Blob,     T::Distance,  T::DateTime,
};
// Sizes the expected array of a row, so the columns and the rows must change together. A row with
// too few entries still compiles: the missing ones become null and read as refused pairs.
constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];

// A refused pair: false, destination untouched.
const char* const X = nullptr;
// A supported pair that fails on this value: false, destination untouched.
const char* const kFails = "<fails>";

// Every destination starts as this value, so a refused or failed conversion
// shows as the value unchanged, and a partial one (three doubles into four) as
// the part kept.
const char* Sentinel(T code) {
    // The start value should differ from the results in the table, or a conversion that did
    // nothing would pass as one that worked.
    switch (code) {
        case T::HalfFloat:
            // This is 7.0 as a half: exponent field 17 gives 2^2 = 4, and fraction 768 / 1024
            // gives 1.75, and 1.75 * 4 = 7.
            return "0x4700";
        case T::Vector2:
            return "7,7";
        case T::Vector:
            return "7,7,7";
        case T::Vector4:
            // Three doubles written into a Vector4 leave the last 7 in place, which is why a
            // Vector "1,2,3" is expected to show as "1,2,3,7" there.
            return "7,7,7,7";
        case T::Matrix:
            return "7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7";
        case T::String:
            return "seven";
        case T::Reference:
            return "7";
        case T::Blob:
            return "07";
        case T::Distance:
            return "7 cm";
        case T::DateTime:
            return "07/07/2007 07:07:07.007";
        // Covers the integers, the enums, Time, Float, Number and Bool. A Bool cell holds the raw
        // byte 7, which is neither 0 nor 1, so a written truth value is told apart from an
        // untouched cell.
        default:
            return "7";
    }
}

// One source value and what becomes of it in each destination. Where a pair narrows an integer,
// the low bits are kept: Integer 300 is 256 + 44, so Byte gets 44, and UInteger 4000000000 becomes
// 4000000000 - 4294967296 = -294967296 as an Integer. Not all narrowing is supported: Short to
// Byte is refused while Integer to Byte works.
struct Row {
    T source;
    // Text for ValueCell::Set, so its form depends on the source code: hex bits for a half, hex
    // digits for a reference or blob, and a number with a unit word for a distance.
    const char* value;
    // Entry i belongs to kColumns[i]. Null means the pair is refused, kFails that this one value
    // cannot be converted, and other text is what ValueCell::Show must give afterwards. It
    // therefore follows the form of Show, not of the input: a distance of "1 Inch" is expected as
    // "1 in".
    const char* expected[kColumnCount];
};

// clang-format off
const Row kConversionRows[] = {
    // source value       B      UB     S       US       UI            LL     ULL                     H         Bo   I      F      N      V2        V            V4  M   E      SE     Str     T  Ref Blob   D  DT
    {T::Byte, "-1",     {"-1", "255", "-1",   "65535", "4294967295", "-1",  "18446744073709551615", "0xBC00", "1", "-1",  "-1",  "-1",  "-1,-1",  "-1,-1,-1",  X,  X,  "-1",  "-1",  "-1",   X, X,  "ff",  X, X}},
    {T::Byte, "100",    {"100","100", "100",  "100",   "100",        "100", "100",                  "0x5640", "1", "100", "100", "100", "100,100","100,100,100",X, X,  "100", "100", "100",  X, X,  "64",  X, X}},
    {T::Byte, "0",      {"0",  "0",   "0",    "0",     "0",          "0",   "0",                    "0x0000", "0", "0",   "0",   "0",   "0,0",    "0,0,0",     X,  X,  "0",   "0",   "0",    X, X,  "00",  X, X}},
    {T::UByte, "255",   {"-1", "255", "255",  "255",   "255",        "255", "255",                  "0x5BF8", "1", "255", "255", "255", "255,255","255,255,255",X, X,  "255", "255", "255",  X, X,  "ff",  X, X}},
    {T::UByte, "1",     {"1",  "1",   "1",    "1",     "1",          "1",   "1",                    "0x3C00", "1", "1",   "1",   "1",   "1,1",    "1,1,1",     X,  X,  "1",   "1",   "1",    X, X,  "01",  X, X}},
    {T::Short, "-300",  {X,    X,     "-300", "65236", "4294966996", "-300","18446744073709551316", "0xDCB0", "1", "-300","-300","-300","-300,-300","-300,-300,-300",X,X,"-300","-300","-300", X, X,  "d4fe",X, X}},
    {T::Short, "32767", {X,    X,     "32767","32767", "32767",      "32767","32767",               "0x77FF", "1", "32767","32767","32767","32767,32767","32767,32767,32767",X,X,"32767","32767","32767",X,X,"ff7f",X,X}},
    {T::UShort, "65535",{X,    X,     X,      "65535", "65535",      "65535","65535",               "0x7BFF", "1", "65535","65535","65535","65535,65535","65535,65535,65535",X,X,"65535","65535","65535",X,X,"ffff",X,X}},
    {T::UInteger, "4000000000", {X, X, X,     X,       "4000000000", "4000000000", "4000000000",    "0x7C00", "1", "-294967296", "4e+09", "4000000000", "4000000000,4000000000", "4000000000,4000000000,4000000000", X, X, "-294967296", "-294967296", "4000000000", X, X, "00286bee", X, X}},
    {T::UInteger, "0",  {X,    X,     X,      X,       "0",          "0",   "0",                    "0x0000", "0", "0",   "0",   "0",   "0,0",    "0,0,0",     X,  X,  "0",   "0",   "0",    X, X,  "00000000", X, X}},
    {T::LongLong, "1099511627776", {X, X, X,  X,       "0",          "1099511627776", "1099511627776", "0x7C00", "1", "0", X, "1099511627776", "1099511627776,1099511627776", "1099511627776,1099511627776,1099511627776", X, X, "0", "0", "1099511627776", X, X, "0000000000010000", X, X}},
    {T::LongLong, "-1", {X,    X,     X,      X,       "4294967295", "-1",  "18446744073709551615", "0xBC00", "1", "-1",  X,     "-1",  "-1,-1",  "-1,-1,-1",  X,  X,  "-1",  "-1",  "-1",   X, X,  "ffffffffffffffff", X, X}},
    {T::ULongLong, "18446744073709551615", {X, X, X, X,    "4294967295", "-1",  "18446744073709551615", "0x7C00", "1", "-1",  X, "1.8446744073709552e+19", "1.8446744073709552e+19,1.8446744073709552e+19", "1.8446744073709552e+19,1.8446744073709552e+19,1.8446744073709552e+19", X, X, "-1", "-1", "18446744073709551615", X, X, "ffffffffffffffff", X, X}},
    {T::HalfFloat, "0x3E00", {X, X,   X,      X,       X,            X,     X,                      "0x3E00", X,   X,     "1.5", "1.5", "1.5,1.5","1.5,1.5,1.5",X, X,  X,     X,     "1.500000", X, X, "003e", X, X}},
    {T::HalfFloat, "0x7C01", {X, X,   X,      X,       X,            X,     X,                      "0x7C01", X,   X,     "nan", "nan", "nan,nan","nan,nan,nan",X, X,  X,     X,     "nan",  X, X,  "017c", X, X}},
    {T::Bool, "1",      {"1",  "1",   "1",    "1",     "1",          "1",   "1",                    "0x3C00", "1", "1",   "1",   "1",   "1,1",    "1,1,1",     X,  X,  "1",   "1",   "true", X, X,  "01",  X, X}},
    {T::Bool, "0",      {"0",  "0",   "0",    "0",     "0",          "0",   "0",                    "0x0000", "0", "0",   "0",   "0",   "0,0",    "0,0,0",     X,  X,  "0",   "0",   "false",X, X,  "00",  X, X}},
    // A stored byte of 2: integers take the byte, numbers and text its truth.
    {T::Bool, "2",      {"2",  "2",   "2",    "2",     "2",          "2",   "2",                    "0x3C00", "2", "2",   "1",   "1",   "1,1",    "1,1,1",     X,  X,  "2",   "2",   "true", X, X,  "02",  X, X}},
    {T::Integer, "300", {"44", "44",  "300",  "300",   "300",        "300", "300",                  "0x5CB0", "1", "300", "300", "300", "300,300","300,300,300",X, X,  "300", "300", "300",  X, X,  "2c010000", X, X}},
    {T::Integer, "-1",  {"-1", "255", "-1",   "65535", "4294967295", "-1",  "18446744073709551615", "0xBC00", "1", "-1",  "-1",  "-1",  "-1,-1",  "-1,-1,-1",  X,  X,  "-1",  "-1",  "-1",   X, X,  "ffffffff", X, X}},
    {T::Integer, "-2147483648", {"0", "0", "0",   "0",     "2147483648", "-2147483648", "18446744071562067968", "0xFC00", "1", "-2147483648", "-2.14748365e+09", "-2147483648", "-2147483648,-2147483648", "-2147483648,-2147483648,-2147483648", X, X, "-2147483648", "-2147483648", "-2147483648", X, X, "00000080", X, X}},
    {T::Float, "2.5",   {"2",  "2",   "2",    "2",     "2",          "2",   "2",                    "0x4100", "1", "2",   "2.5", "2.5", "2.5,2.5","2.5,2.5,2.5",X, X,  "2",   "2",   "2.500000", X, X, "00002040", X, X}},
    {T::Float, "-1.5",  {"-1", "255", "-1",   "65535", "4294967295", "-1",  "18446744073709551615", "0xBE00", "1", "-1",  "-1.5","-1.5","-1.5,-1.5","-1.5,-1.5,-1.5",X,X, "-1",  "-1",  "-1.500000", X, X, "0000c0bf", X, X}},
    {T::Float, "300",   {"44", "44",  "300",  "300",   "300",        "300", "300",                  "0x5CB0", "1", "300", "300", "300", "300,300","300,300,300",X, X,  "300", "300", "300.000000", X, X, "00009643", X, X}},
    // Out of range: the truncation saturates at 32 bits (then the low bits are
    // kept) or at 64 bits.
    {T::Float, "1e20",  {"-1", "255", "-1",   "65535", "4294967295", "9223372036854775807", "18446744073709551615", "0x7C00", "1", "2147483647", "1.00000002e+20", "1.0000000200408773e+20", "1.0000000200408773e+20,1.0000000200408773e+20", "1.0000000200408773e+20,1.0000000200408773e+20,1.0000000200408773e+20", X, X, "2147483647", "2147483647", "100000002004087734272.000000", X, X, "ec78ad60", X, X}},
    {T::Float, "-1e20", {"0",  "0",   "0",    "0",     "0",          "-9223372036854775808", "9223372036854775808", "0xFC00", "1", "-2147483648", "-1.00000002e+20", "-1.0000000200408773e+20", "-1.0000000200408773e+20,-1.0000000200408773e+20", "-1.0000000200408773e+20,-1.0000000200408773e+20,-1.0000000200408773e+20", X, X, "-2147483648", "-2147483648", "-100000002004087734272.000000", X, X, "ec78ade0", X, X}},
    {T::Float, "nan",   {"0",  "0",   "0",    "0",     "0",          "0",   "0",                    "0x7FFF", "1", "0",   "nan", "nan", "nan,nan","nan,nan,nan",X, X,  "0",   "0",   "nan",  X, X,  "0000c07f", X, X}},
    {T::Number, "-0.75",{"0",  "0",   "0",    "0",     "0",          "0",   "0",                    "0xBA00", "1", "0",   "-0.75","-0.75","-0.75,-0.75","-0.75,-0.75,-0.75",X,X,"0", "0",   "-0.750000", X, X, "000000000000e8bf", X, X}},
    {T::Number, "4294967296.5", {"-1", "255", "-1", "65535", "0",    "4294967296", "4294967296",    "0x7C00", "1", "2147483647", "4.2949673e+09", "4294967296.5", "4294967296.5,4294967296.5", "4294967296.5,4294967296.5,4294967296.5", X, X, "2147483647", "2147483647", "4294967296.500000", X, X, "000008000000f041", X, X}},
    {T::Number, "nan",  {"0",  "0",   "0",    "0",     "0",          "0",   "0",                    "0x7FFF", "1", "0",   "nan", "nan", "nan,nan","nan,nan,nan",X, X,  "0",   "0",   "nan",  X, X,  "000000000000f87f", X, X}},
    {T::Vector2, "1.5,-2", {X, X,     X,      X,       X,            X,     X,                      X,        X,   X,     X,     "1.5", "1.5,-2", X,           X,  X,  X,     X,     "1.500000,-2.000000", X, X, "000000000000f83f00000000000000c0", X, X}},
    {T::Vector, "1,2,3", {X,   X,     X,      X,       X,            X,     X,                      X,        X,   X,     X,     "1",   X,        "1,2,3",     "1,2,3,7", X, X, X,   "1.000000,2.000000,3.000000", X, X, "000000000000f03f00000000000000400000000000000840", X, X}},
    {T::Vector4, "1,2,3,4", {X, X,    X,      X,       X,            X,     X,                      X,        X,   X,     X,     "1",   X,        "1,2,3",     "1,2,3,4", X, X, X,   "1.000000,2.000000,3.000000,4.000000", X, X, "000000000000f03f000000000000004000000000000008400000000000001040", X, X}},
    {T::Matrix, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", {X, X, X, X, X, X, X,                     X,        X,   X,     X,     "1",   X,        X,           X,  "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", X, X,
        "1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,7.000000,8.000000,9.000000,10.000000,11.000000,12.000000,13.000000,14.000000,15.000000,16.000000", X, X,
        "000000000000f03f000000000000004000000000000008400000000000001040000000000000144000000000000018400000000000001c40000000000000204000000000000022400000000000002440000000000000264000000000000028400000000000002a400000000000002c400000000000002e400000000000003040", X, X}},
    // Text parses as atoi/strtoul/strtoll/atof would, but clamps what is too large.
    {T::String, "300",  {"44", "44",  "300",  "300",   "300",        "300", "300",                  X,        "0", "300", X,     "300", X,        X,           X,  X,  "300", "300", "300",  X, X,  "333030", X, kFails}},
    {T::String, "true", {"0",  "0",   "0",    "0",     "0",          "0",   "0",                    X,        "1", "0",   X,     "0",   X,        X,           X,  X,  "0",   "0",   "true", X, X,  "74727565", X, kFails}},
    {T::String, "True", {"0",  "0",   "0",    "0",     "0",          "0",   "0",                    X,        "0", "0",   X,     "0",   X,        X,           X,  X,  "0",   "0",   "True", X, X,  "54727565", X, kFails}},
    {T::String, "-1",   {"-1", "255", "-1",   "65535", "4294967295", "-1",  "18446744073709551615", X,        "0", "-1",  X,     "-1",  X,        X,           X,  X,  "-1",  "-1",  "-1",   X, X,  "2d31", X, kFails}},
    {T::String, "99999999999999999999999", {"-1", "255", "-1", "65535", "4294967295", "9223372036854775807", "18446744073709551615", X, "0", "2147483647", X, "9.9999999999999992e+22", X, X, X, X, "2147483647", "2147483647", "99999999999999999999999", X, X, "3939393939393939393939393939393939393939393939", X, kFails}},
    {T::String, "-99999999999999999999999", {"0", "0", "0", "0", "4294967295", "-9223372036854775808", "18446744073709551615", X, "0", "-2147483648", X, "-9.9999999999999992e+22", X, X, X, X, "-2147483648", "-2147483648", "-99999999999999999999999", X, X, "2d3939393939393939393939393939393939393939393939", X, kFails}},
    {T::String, "31/12/1999 23:59:59.999", {"31", "31", "31", "31", "31", "31", "31",           X,        "0", "31",  X,     "31",  X,        X,           X,  X,  "31",  "31",  "31/12/1999 23:59:59.999", X, X, "33312f31322f313939392032333a35393a35392e393939", X, "31/12/1999 23:59:59.999"}},
    {T::String, "  42abc", {"42", "42", "42", "42",    "42",         "42",  "42",                   X,        "0", "42",  X,     "42",  X,        X,           X,  X,  "42",  "42",  "  42abc", X, X, "20203432616263", X, kFails}},
    {T::String, "",     {"0",  "0",   "0",    "0",     "0",          "0",   "0",                    X,        "0", "0",   X,     "0",   X,        X,           X,  X,  "0",   "0",   "",     X, X,  "",   X, kFails}},
    {T::Time, "141120000", {X, X,     X,      X,       X,            X,     X,                      X,        X,   X,     X,     "1",   X,        X,           X,  X,  X,     X,     "30",   "141120000", X, "0052690800000000", X, X}},
    {T::Time, "7056000", {X,   X,     X,      X,       X,            X,     X,                      X,        X,   X,     X,     "0.050000000000000003", X, X,    X,  X,  X,     X,     "1*",   "7056000", X, "80aa6b0000000000", X, X}},
    {T::Reference, "1234", {X, X,     X,      X,       X,            X,     X,                      X,        X,   X,     X,     X,     X,        X,           X,  X,  X,     X,     X,      X, X,  X,     X, X}},
    {T::Blob, "0102ff", {X,    X,     X,      X,       X,            X,     X,                      X,        X,   X,     X,     X,     X,        X,           X,  X,  X,     X,     "<blob>", X, X, "0102ff", X, X}},
    {T::Blob, "",       {X,    X,     X,      X,       X,            X,     X,                      X,        X,   X,     X,     X,     X,        X,           X,  X,  X,     X,     "<blob>", X, X, "",   X, X}},
    {T::Distance, "2.54 cm", {X, X,   X,      X,       X,            X,     X,                      "0x3C00", X,   X,     "1",   "1",   X,        X,           X,  X,  X,     X,     "2.540000 cm", X, X, X, "2.54 cm", X}},
    {T::Distance, "1 Inch", {X, X,    X,      X,       X,            X,     X,                      "0x3C00", X,   X,     "1",   "1",   X,        X,           X,  X,  X,     X,     "1.000000 in", X, X, X, "1 in", X}},
    {T::Distance, "3 '", {X,   X,     X,      X,       X,            X,     X,                      "0x5080", X,   X,     "36",  "36",  X,        X,           X,  X,  X,     X,     "3.000000 ft", X, X, X, "3 ft", X}},
    {T::DateTime, "31/12/1999 23:59:59.999", {X, X, X,  X,       X,            X,     X,                      X,        X,   X,     X,     X,     X,        X,           X,  X,  X,     X,     "31/12/1999 23:59:59.999", X, X, X, X, "31/12/1999 23:59:59.999"}},
    // Never set: all fields 0, which is not a valid date.
    {T::DateTime, "",   {X,    X,     X,      X,       X,            X,     X,                      X,        X,   X,     X,     X,     X,        X,           X,  X,  X,     X,     "",     X, X,  X,     X, ""}},
};
// clang-format on

// The enum codes convert exactly as the 32-bit integer; float and double share rows.
std::vector<T> SourcesOf(const Row& row) {
    // An Integer row runs three times, once per code, and must give the same results and refusals
    // each time. The enum codes therefore need no rows of their own, and adding some would test
    // them twice.
    if (row.source == T::Integer) return {T::Integer, T::Enum, T::StringListEnum};
    return {row.source};
}

// Floating sources are cut toward zero, and the width at which they saturate depends on the
// destination. Number 4294967296.5 saturates to 2147483647 for Integer, and Byte takes the low 8
// bits of that, 0xFF, which is -1. UInteger goes through 64 bits instead: 4294967296 fits there,
// and its low 32 bits are 0. A NaN gives 0 for the integers but 1 for Bool, and -0.75 likewise
// counts as true although it is cut to 0.
TEST(ConvertTypedValue, EveryPairAsTheTableGives) {
    for (const Row& row : kConversionRows) {
        for (T source : SourcesOf(row)) {
            ValueCell from(source);
            from.Set(row.value);
            // The same source cell serves all the columns, so it must stay unchanged: a conversion
            // that altered it would spoil the columns after it. The text is taken before the first
            // conversion and compared after the last.
            const std::string sourceBefore = from.Show();
            for (int column = 0; column < kColumnCount; ++column) {
                const T destination = kColumns[column];
                // Adds the pair and the value to the message of a failure below, since the line
                // number alone would not tell which of the many table entries failed. The codes
                // appear as numbers.
                SCOPED_TRACE(::testing::Message() << "from " << static_cast<int>(source) << " \"" << row.value
                                                  << "\" to " << static_cast<int>(destination));
                // A new cell for each column, so that nothing an earlier conversion left behind
                // can make a later one pass.
                ValueCell to(destination);
                to.Set(Sentinel(destination));
                // Taken from the cell, not from Sentinel, so that both sides of the later
                // comparison have been through Show and a difference in formatting cannot count as
                // a change.
                const std::string untouched = to.Show();
                const char* expected = row.expected[column];
                const bool converted = ConvertTypedValue(to.Data(), destination, from.Data(), source);
                // Whether a pair is supported depends on the two codes and not on the value.
                // String to DateTime is supported even for "300", so a kFails entry, which is not
                // null, expects true here although the conversion itself returns false.
                EXPECT_EQ(TypedValueCanConvert(destination, source), expected != nullptr);
                // Compares pointers, not characters. A table entry must name kFails itself: the
                // same text written out as a literal would be taken for an expected result.
                if (expected == nullptr || expected == kFails) {
                    EXPECT_FALSE(converted);
                    // A failed conversion must not leave a partial result. Reading the text "300"
                    // as a date has to keep all fields at the start value.
                    EXPECT_EQ(to.Show(), untouched);
                } else {
                    EXPECT_TRUE(converted);
                    // Compares contents, as Show returns a std::string; the branch above keeps
                    // null away from it. Blob results are the bytes of the source in memory order,
                    // low byte first on a little-endian machine: Integer 300 is 0x0000012C and
                    // shows as "2c010000". Distances become numbers in inches, so 3 feet give 36,
                    // and a Time of 141120000 gives 1 as a Number, so 7056000 gives 0.05.
                    EXPECT_EQ(to.Show(), expected);
                }
            }
            EXPECT_EQ(from.Show(), sourceBefore);
        }
    }
}

// Every row of a source lists the same supported destinations, and every
// source code has rows: the rows are the whole pair table.
TEST(ConvertTypedValue, RowsCoverEverySourceConsistently) {
    for (T source : kColumns) {
        // The first row found for a source serves as the pattern. Comparing each later row with it
        // is enough, because rows that match the same pattern match one another.
        const Row* first = nullptr;
        for (const Row& row : kConversionRows) {
            bool matches = false;
            // Goes through SourcesOf so that Integer rows also count for Enum and StringListEnum,
            // which would otherwise seem to have no rows.
            for (T code : SourcesOf(row)) matches = matches || code == source;
            if (!matches) continue;
            if (!first) {
                first = &row;
                continue;
            }
            for (int column = 0; column < kColumnCount; ++column) {
                // Only null against not null is compared, as results may differ from row to row
                // but support may not. A kFails entry counts as supported, so the String rows
                // agree in the DateTime column whether or not their text is a date.
                EXPECT_EQ(first->expected[column] == nullptr, row.expected[column] == nullptr)
                    << "source " << static_cast<int>(source) << " \"" << row.value << "\" column " << column;
            }
        }
        // Still null only if no row matched, so a code added to kColumns without rows fails here
        // instead of going untested.
        EXPECT_NE(first, nullptr) << "no rows for source " << static_cast<int>(source);
    }
}

TEST(ConvertTypedValue, UnknownCodesConvertNothing) {
    // None of these numbers is the code of a column. The cast is needed because ValueCell and the
    // conversion take the enum type, and the values must be refused in either position, as source
    // and as destination.
    for (int32_t unknown : {0, 24, -1, -18, 100}) {
        const T code = static_cast<T>(unknown);
        for (T known : kColumns) {
            EXPECT_FALSE(TypedValueCanConvert(code, known));
            EXPECT_FALSE(TypedValueCanConvert(known, code));
        }
        ValueCell number(T::Number);
        number.Set("7");
        // Eight bytes of real storage stand on the side with the unknown code. Its 3.0 differs
        // from the 7 in the cell, so a copy made in either direction by mistake would show in the
        // two checks at the end of the loop.
        double unused = 3.0;
        EXPECT_FALSE(ConvertTypedValue(&unused, code, number.Data(), T::Number));
        EXPECT_FALSE(ConvertTypedValue(number.Data(), T::Number, &unused, code));
        EXPECT_EQ(number.Show(), "7");
        EXPECT_EQ(unused, 3.0);
    }
}

TEST(ConvertTypedValue, BlobToBlobSharesTheBuffer) {
    FbxBlobValue source;
    source.AssignBytes("abc", 3);
    // Starts with a buffer of its own, so that the conversion has to give one up before it shares
    // the other.
    FbxBlobValue destination(5);
    ASSERT_TRUE(ConvertTypedValue(&destination, T::Blob, &source, T::Blob));
    // Equal pointers show that the buffer is shared; equal bytes alone would also fit a copy. The
    // count of 2 then stands for source and destination.
    EXPECT_EQ(destination.GetData(), source.GetData());
    EXPECT_EQ(source.ShareCount(), 2);
    // A value converted onto itself stays as it was.
    FbxCharString text("same");
    // Source and destination are the same object here, so clearing the destination before reading
    // the source would lose the text.
    EXPECT_TRUE(ConvertTypedValue(&text, T::String, &text, T::String));
    EXPECT_STREQ(text.Text(), "same");
    EXPECT_TRUE(ConvertTypedValue(&source, T::Blob, &source, T::Blob));
    // The count must neither rise nor fall: 3 would mean a share taken and not returned, and 1 a
    // share given up while destination still holds the buffer.
    EXPECT_EQ(source.ShareCount(), 2);
}

}  // namespace
}  // namespace vuvuvu
