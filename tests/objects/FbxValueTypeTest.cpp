/*
 * Exercises the functions that treat a value as raw storage plus a type code: size, component
 * count, type name, construction, destruction, equality, and the parsing of text into numbers. One
 * table of codes drives the first two tests, which check what each code reports and then build and
 * release a value of it in a small cell. Equality is driven by pairs of texts loaded through
 * ValueCell, so it depends on that helper's reading of text. The parsing test stands apart and
 * fixes how each integer width treats junk, signs and overflow.
 */
#include "vuvuvu/objects/FbxValueType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "FbxValueCellSupport.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/FbxValueParse.h"

namespace vuvuvu {
namespace {

using test::ValueCell;
using T = FbxValueType;

// What one type code has to report. StringListEnum and Enum share the name "Enum", so a data type
// name does not lead back to a single code.
struct CodeRow {
    T code;
    // Bytes of the value itself, not of memory it owns: a String is 8 and a Blob 24 whatever they
    // hold. The construction test uses this to tell whether the value fits its cell.
    uint32_t size;
    // Count of numbers in the value: 1 for scalars, 16 for a Matrix (16 doubles of 8 bytes make
    // its 128), and 0 for the kinds that are not plain numbers, Time and Reference among them.
    int32_t components;
    const char* dataType;
    const char* zero;  // as ValueCell shows it
};

const CodeRow kCodeRows[] = {
    {T::Byte, 1, 1, "Byte", "0"},
    {T::UByte, 1, 1, "UByte", "0"},
    {T::Short, 2, 1, "Short", "0"},
    {T::UShort, 2, 1, "UShort", "0"},
    {T::UInteger, 4, 1, "UInteger", "0"},
    {T::LongLong, 8, 1, "LongLong", "0"},
    {T::ULongLong, 8, 1, "ULongLong", "0"},
    {T::HalfFloat, 2, 1, "HalfFloat", "0x0000"},
    {T::Bool, 1, 1, "Bool", "0"},
    {T::Integer, 4, 1, "Integer", "0"},
    {T::Float, 4, 1, "Float", "0"},
    {T::Number, 8, 1, "Number", "0"},
    {T::Vector2, 16, 2, "Vector2", "0,0"},
    {T::Vector, 24, 3, "Vector", "0,0,0"},
    {T::Vector4, 32, 4, "Vector4", "0,0,0,0"},
    {T::Matrix, 128, 16, "Matrix", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
    {T::Enum, 4, 1, "Enum", "0"},
    {T::StringListEnum, 4, 1, "Enum", "0"},
    {T::String, 8, 0, "KString", ""},
    {T::Time, 8, 0, "Time", "0"},
    {T::Reference, 8, 0, "Reference", "0"},
    {T::Blob, 24, 0, "Blob", ""},
    {T::Distance, 24, 0, "Distance", "0 cm"},
    {T::DateTime, 10, 0, "DateTime", ""},
};

TEST(TypedValue, CodeTable) {
    for (const CodeRow& row : kCodeRows) {
        SCOPED_TRACE(row.dataType);
        EXPECT_TRUE(TypedValueIsKnown(row.code));
        EXPECT_EQ(TypedValueSize(row.code), row.size);
        EXPECT_EQ(TypedValueComponentCount(row.code), row.components);
        EXPECT_STREQ(TypedValueDataTypeName(row.code), row.dataType);
        ValueCell cell(row.code);
        EXPECT_EQ(cell.Show(), row.zero);
    }
    // Codes without a type must give neutral answers (size 0, no components, an empty name rather
    // than null) and must be refused by every operation below.
    for (int32_t unknown : {0, 24, -1, -16, -18, 1000}) {
        const T code = static_cast<T>(unknown);
        EXPECT_FALSE(TypedValueIsKnown(code));
        EXPECT_EQ(TypedValueSize(code), 0u);
        EXPECT_EQ(TypedValueComponentCount(code), 0);
        EXPECT_STREQ(TypedValueDataTypeName(code), "");
        EXPECT_EQ(TypedValueAlloc(code), nullptr);
        // Sixteen bytes would hold many of the known values, so a refusal here comes from the code
        // and not from a lack of room.
        unsigned char storage[16] = {};
        EXPECT_FALSE(TypedValueConstruct(code, storage, sizeof storage));
        EXPECT_FALSE(TypedValueDestroy(code, storage, sizeof storage));
        // Both sides are the same bytes, so only the unknown code can make them unequal.
        EXPECT_FALSE(TypedValueEquals(storage, storage, code));
    }
}

// A cell of 8 bytes keeps the large values on the heap; every value is
// released again (the leak checker sees what is not).
TEST(TypedValue, ConstructInPlaceOrOnTheHeap) {
    for (const CodeRow& row : kCodeRows) {
        SCOPED_TRACE(row.dataType);
        // Eight bytes hold a String or a Number in place. Anything larger, even the 10 bytes of a
        // DateTime, goes to the heap and leaves its pointer in the cell.
        alignas(16) unsigned char cell[8];
        // Garbage goes in first, so the zeros found later must have been written by the
        // construction.
        std::memset(cell, 0xAB, sizeof cell);
        ASSERT_TRUE(TypedValueConstruct(row.code, cell, sizeof cell));
        void* value = cell;
        // The same size test the construction applies: above 8 bytes the cell holds a pointer to
        // the value. It is copied out with memcpy because the cell is only an array of bytes.
        if (row.size > sizeof cell) std::memcpy(&value, cell, sizeof value);
        EXPECT_NE(value, nullptr);
        // The zero value, wherever it lives.
        const unsigned char* bytes = static_cast<const unsigned char*>(value);
        // Distance, Blob and String are checked through their own members. The other kinds must be
        // zero in every one of their bytes.
        if (row.code == T::Distance) {
            EXPECT_TRUE(static_cast<FbxLength*>(value)->Equals(FbxLength()));
        } else if (row.code == T::Blob) {
            EXPECT_EQ(static_cast<FbxBlobValue*>(value)->GetData(), nullptr);
            EXPECT_EQ(static_cast<FbxBlobValue*>(value)->GetSize(), 0);
        } else if (row.code != T::String) {
            for (uint32_t i = 0; i < row.size; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
        } else {
            EXPECT_STREQ(static_cast<FbxCharString*>(value)->Text(), "");
        }
        // Values with owned memory get some, so destruction has something to free.
        if (row.code == T::String)
            *static_cast<FbxCharString*>(value) = "a text long enough to be on the heap";
        if (row.code == T::Blob) static_cast<FbxBlobValue*>(value)->AssignBytes("xyz", 3);
        // Destruction gets the cell, not the value, and works out again from code and cell size
        // whether to follow a pointer. It therefore needs the same size that the construction was
        // given.
        EXPECT_TRUE(TypedValueDestroy(row.code, cell, sizeof cell));
    }
    // A value from TypedValueAlloc can be handed over to a cell: once its pointer is stored there,
    // the cell looks as if a construction had put a large value on the heap, and TypedValueDestroy
    // releases it. The zero of a Matrix is sixteen zeros, not the identity.
    void* matrix = TypedValueAlloc(T::Matrix);
    FbxAffineMatrix zero = FbxAffineMatrix::ConstructZero();
    EXPECT_EQ(std::memcmp(matrix, &zero, sizeof zero), 0);
    alignas(16) unsigned char cell[8];
    std::memcpy(cell, &matrix, sizeof matrix);
    EXPECT_TRUE(TypedValueDestroy(T::Matrix, cell, sizeof cell));
}

// Two texts, each read into a cell of its own under the same code, and whether the resulting
// values compare equal.
struct EqualityRow {
    T code;
    const char* a;
    const char* b;
    bool equal;
};

TEST(TypedValue, EqualityByCode) {
    // Floating kinds compare as numbers, so 0 equals -0 and one NaN component makes a whole vector
    // unequal, while HalfFloat compares its bits. A Distance compares amount and unit without
    // converting: "1 m" differs from "100 cm", but "in" and "inches" name the same unit.
    const EqualityRow rows[] = {
        {T::Byte, "-1", "-1", true},
        {T::UByte, "1", "2", false},
        {T::Short, "300", "300", true},
        {T::UShort, "1", "65535", false},
        {T::UInteger, "7", "7", true},
        {T::LongLong, "-5", "5", false},
        {T::ULongLong, "9", "9", true},
        {T::Time, "141120000", "141120000", true},
        {T::HalfFloat, "0x7E00", "0x7E00", true},   // the bits: one NaN equals itself
        {T::HalfFloat, "0x0000", "0x8000", false},  // +0 and -0 differ as bits
        {T::Bool, "1", "0", false},
        {T::Integer, "-3", "-3", true},
        {T::Enum, "2", "3", false},
        {T::StringListEnum, "4", "4", true},
        {T::Float, "0", "-0", true},
        {T::Float, "nan", "nan", false},
        {T::Number, "0.5", "0.5", true},
        {T::Number, "nan", "nan", false},
        {T::Vector2, "1,2", "1,2", true},
        {T::Vector, "1,2,3", "1,2,4", false},
        {T::Vector4, "1,2,3,4", "1,2,3,4", true},
        {T::Vector4, "1,2,3,nan", "1,2,3,nan", false},
        {T::Matrix, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", true},
        {T::Matrix, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,17",
         false},
        {T::String, "abc", "abc", true},
        {T::String, "abc", "Abc", false},
        {T::Blob, "0102", "0102", true},
        {T::Blob, "0102", "0103", false},
        {T::Blob, "", "", true},
        {T::Blob, "01", "", false},
        {T::Distance, "1 m", "100 cm", false},
        {T::Distance, "2 in", "2 inches", true},
        {T::DateTime, "01/02/2003 04:05:06.007", "01/02/2003 04:05:06.007", true},
        {T::DateTime, "01/02/2003 04:05:06.007", "01/02/2003 04:05:06.008", false},
    };
    for (const EqualityRow& row : rows) {
        // Separate cells give the two sides different addresses, so a String or Blob can be equal
        // only by its content.
        ValueCell a(row.code);
        ValueCell b(row.code);
        a.Set(row.a);
        b.Set(row.b);
        EXPECT_EQ(TypedValueEquals(a.Data(), b.Data(), row.code), row.equal)
            << static_cast<int>(row.code) << " " << row.a << " vs " << row.b;
    }
    // References are never equal, not even to themselves.
    ValueCell reference(T::Reference);
    reference.Set("1234");
    EXPECT_FALSE(TypedValueEquals(reference.Data(), reference.Data(), T::Reference));
}

// Fixes the result for each width. The 8 and 16 bit values are the low bits of the clamped 32 bit
// one: 70000 gives 70000 - 273 * 256 = 112, and 2147483648 clamps to 0x7FFFFFFF, whose low byte
// reads as -1. Unsigned widths wrap a negative number, so -7 becomes 4294967289, but go to their
// maximum when the magnitude does not fit. Integers stop at the first character that is no digit,
// so "1e3" is 1 there and 1000 as a double.
TEST(TypedValueParse, NeverFailsAndClamps) {
    const struct {
        const char* text;
        int32_t int32;
        int8_t int8;
        int16_t int16;
        uint32_t uint32;
        int64_t int64;
        uint64_t uint64;
        double number;
    } rows[] = {
        {"42", 42, 42, 42, 42u, 42, 42u, 42.0},
        {"  -7 apples", -7, -7, -7, 4294967289u, -7, 18446744073709551609u, -7.0},
        {"+12", 12, 12, 12, 12u, 12, 12u, 12.0},
        {"apples", 0, 0, 0, 0u, 0, 0u, 0.0},
        {"", 0, 0, 0, 0u, 0, 0u, 0.0},
        {"70000", 70000, 112, 4464, 70000u, 70000, 70000u, 70000.0},
        {"2147483648", INT32_MAX, -1, -1, 2147483648u, 2147483648, 2147483648u, 2147483648.0},
        {"-2147483649", INT32_MIN, 0, 0, 2147483647u, -2147483649LL, 18446744071562067967u, -2147483649.0},
        {"4294967296", INT32_MAX, -1, -1, UINT32_MAX, 4294967296, 4294967296u, 4294967296.0},
        {"9223372036854775808", INT32_MAX, -1, -1, UINT32_MAX, INT64_MAX, 9223372036854775808u,
         9223372036854775808.0},
        {"-9223372036854775809", INT32_MIN, 0, 0, UINT32_MAX, INT64_MIN, 9223372036854775807u,
         -9223372036854775808.0},
        {"18446744073709551616", INT32_MAX, -1, -1, UINT32_MAX, INT64_MAX, UINT64_MAX,
         18446744073709551616.0},
        {"1e3", 1, 1, 1, 1u, 1, 1u, 1000.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const FbxCharString text(row.text);
        // No row expects 99, so a parser that leaves its output untouched is caught, also for the
        // texts that must give 0.
        int32_t int32 = 99;
        int8_t int8 = 99;
        int16_t int16 = 99;
        uint32_t uint32 = 99;
        int64_t int64 = 99;
        uint64_t uint64 = 99;
        double number = 99;
        TypedValueParseInt32(text, &int32);
        TypedValueParseInt8(text, &int8);
        TypedValueParseInt16(text, &int16);
        TypedValueParseUInt32(text, &uint32);
        TypedValueParseInt64(text, &int64);
        TypedValueParseUInt64(text, &uint64);
        TypedValueParseDouble(text, &number);
        EXPECT_EQ(int32, row.int32);
        EXPECT_EQ(int8, row.int8);
        EXPECT_EQ(int16, row.int16);
        EXPECT_EQ(uint32, row.uint32);
        EXPECT_EQ(int64, row.int64);
        EXPECT_EQ(uint64, row.uint64);
        EXPECT_EQ(number, row.number);
    }
    // Just the exact lower case "true" counts as true. "1", other capitals and a trailing space
    // all give 0.
    for (const char* word : {"true", "True", "TRUE", "true ", "1", ""}) {
        uint8_t flag = 99;
        TypedValueParseBool(FbxCharString(word), &flag);
        EXPECT_EQ(flag, std::strcmp(word, "true") == 0 ? 1 : 0) << word;
    }
}

}  // namespace
}  // namespace vuvuvu
