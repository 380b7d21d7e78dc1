// One grammar for a text value, whatever reads it: a value is what stands between its
// commas, blanks around it aside, so an empty one keeps its place and blanks inside one
// make it no number; a quoted one is all its bytes, a NUL among them; a whole number
// lies in the signed or the unsigned range of its field's width, read as its bits there.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FbxFieldFileTestSupport.h"
#include "FbxFixtures.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

using namespace fieldfiletest;

enum class Kind { eByte, eShort, eUShort, eInt, eUInt, eInt64, eUInt64, eBool, eDouble };

const char* KindName(Kind kind) {
    static const char* const kNames[] = {"byte",  "short",  "ushort", "int",   "uint",
                                         "int64", "uint64", "bool",   "double"};
    return kNames[int(kind)];
}

// The value at the cursor read as `kind`, widened to a double for the comparison.
double ReadAs(FbxFieldFile& f, Kind kind) {
    switch (kind) {
        case Kind::eByte:
            return f.ReadByteValue();
        case Kind::eShort:
            return f.ReadShortValue();
        case Kind::eUShort:
            return f.ReadUShortValue();
        case Kind::eInt:
            return f.ReadIntValue();
        case Kind::eUInt:
            return f.ReadUIntValue();
        case Kind::eInt64:
            return double(f.ReadInt64Value());
        case Kind::eUInt64:
            return double(f.ReadUInt64Value());
        case Kind::eBool:
            return f.ReadBoolValue();
        case Kind::eDouble:
            return f.ReadDoubleValue();
    }
    return -1;
}

// The second value of a list "L" read as an array of `kind`; -1 without one.
double ReadListAs(FbxFieldFile& f, Kind kind, int32_t& count) {
    count = 0;
    switch (kind) {
        case Kind::eByte: {
            const uint8_t* items = f.ReadByteArrayValue(count);
            return count > 1 ? items[1] : -1;
        }
        case Kind::eInt: {
            const int32_t* items = f.ReadIntArrayValue(count);
            return count > 1 ? items[1] : -1;
        }
        case Kind::eUInt: {
            const uint32_t* items = f.ReadUIntArrayValue(count);
            return count > 1 ? items[1] : -1;
        }
        case Kind::eInt64: {
            const int64_t* items = f.ReadInt64ArrayValue(count);
            return count > 1 ? double(items[1]) : -1;
        }
        case Kind::eBool: {
            const bool* items = f.ReadBoolArrayValue(count);
            return count > 1 ? items[1] : -1;
        }
        case Kind::eDouble: {
            const double* items = f.ReadDoubleArrayValue(count);
            return count > 1 ? items[1] : -1;
        }
        default:
            return -1;
    }
}

bool HasArrays(Kind kind) {
    return kind != Kind::eShort && kind != Kind::eUShort && kind != Kind::eUInt64;
}

// Each value text read as a field of its kind, alone ("V: 0,<text>,7") and in a list of
// the same values ("L: *3 { a: 0,<text>,7 }") where the kind has lists: the value it
// reads as, or damage said with the field and the value. The 7 after it stays the
// record's third value.
TEST(FbxTextValueGrammarTest, AValueReadsByOneGrammarAloneAndInAList) {
    testing::FixtureFolder::Get();
    const struct {
        std::string text;
        Kind kind;
        double read;                  // when `why` is null
        const char* why;              // what the refusal says after the value, null when it reads
        const char* shown = nullptr;  // the value as the refusal shows it, when not the text
    } cases[] = {
        // In the signed or the unsigned range of the width: its bits.
        {"255", Kind::eByte, 255, nullptr},
        {"-128", Kind::eByte, 128, nullptr},
        {"40000", Kind::eShort, -25536, nullptr},
        {"-1", Kind::eUShort, 65535, nullptr},
        {"3000000000", Kind::eInt, -1294967296.0, nullptr},
        {"-1", Kind::eUInt, 4294967295.0, nullptr},
        {"18446744073709551615", Kind::eInt64, -1, nullptr},
        {"4294967295", Kind::eBool, 1, nullptr},
        {"1e3", Kind::eInt, 1000, nullptr},
        // A real's spelling past 2^63, in the signed or unsigned range of 64 bits.
        {"1e19", Kind::eUInt64, 1e19, nullptr},
        {"9.3e18", Kind::eUInt64, 9.3e18, nullptr},
        {"9.3e18", Kind::eInt64, double(int64_t(9300000000000000000ull)), nullptr},
        {"-9223372036854775808.0", Kind::eInt64, double(INT64_MIN), nullptr},
        {"-9.2e18", Kind::eUInt64, double(uint64_t(0) - 9200000000000000000ull), nullptr},
        {"2e19", Kind::eUInt64, 0, "is out of range"},
        {"-9.3e18", Kind::eInt64, 0, "is out of range"},
        // Beyond both.
        {"300", Kind::eByte, 0, "is out of range"},
        {"-129", Kind::eByte, 0, "is out of range"},
        {"70000", Kind::eShort, 0, "is out of range"},
        {"-32769", Kind::eUShort, 0, "is out of range"},
        {"5000000000", Kind::eInt, 0, "is out of range"},
        {"-2147483649", Kind::eInt, 0, "is out of range"},
        {"4294967296", Kind::eUInt, 0, "is out of range"},
        {"3e9", Kind::eInt, -1294967296.0, nullptr},
        {"5e9", Kind::eInt, 0, "is out of range"},
        {"18446744073709551616", Kind::eUInt64, 0, "is out of range"},
        {"4294967296", Kind::eBool, 0, "is out of range"},
        // No whole number where one is read.
        {"2.5", Kind::eBool, 0, "is no whole number"},
        {"nan", Kind::eBool, 0, "is no whole number"},
        {"1e400", Kind::eBool, 0, "is no whole number"},
        // An empty value keeps its place; blanks inside a value are its own.
        {"", Kind::eInt, 0, "is no number"},
        {" ", Kind::eDouble, 0, "is no number", ""},
        {"2 3", Kind::eInt, 0, "is no number"},
        {"2\t3", Kind::eDouble, 0, "is no number"},
        {std::string("2\0"
                     "3",
                     3),
         Kind::eInt, 0, "is no number (it holds a NUL byte)", "2"},
        {std::string("\"2\0\"", 4), Kind::eDouble, 0, "is no number (it holds a NUL byte)", "2"},
        {" 2 ", Kind::eInt, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" as " + KindName(c.kind));
        const std::string body = "V: 0," + c.text + ",7\nL: *3 {\n\ta: 0," + c.text + ",7\n}\n";
        Opened opened(WriteText("grammar.fbx", body));
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        const auto said = [&](const char* field) {
            return std::string("field \"") + field + "\": \"" + (c.shown ? c.shown : c.text) + "\" " +
                   (c.why ? c.why : "");
        };

        ASSERT_TRUE(f.OpenReadField("V"));
        EXPECT_EQ(f.ValueCount(), 3);
        EXPECT_EQ(f.ReadIntValue(), 0);
        const double read = ReadAs(f, c.kind);
        EXPECT_EQ(opened.status.Code(), c.why ? 7 : 0);
        EXPECT_EQ(read, c.why ? 0 : c.read);
        EXPECT_EQ(f.ReadIntValue(), 7);
        f.CloseReadField();
        EXPECT_EQ(RefusalNote(f, opened.status), c.why ? said("V") : "");

        if (!HasArrays(c.kind)) continue;
        Opened list(WriteText("grammar.fbx", body));
        ASSERT_TRUE(list.ok);
        ASSERT_TRUE(list.file.OpenReadField("L"));
        int32_t count = 0;
        const double first = ReadListAs(list.file, c.kind, count);
        if (c.why) {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(list.status.Code(), 7);
            list.file.CloseReadField();
            EXPECT_EQ(RefusalNote(list.file, list.status), said("L"));
        } else {
            EXPECT_EQ(count, 3);
            EXPECT_EQ(first, c.kind == Kind::eBool ? double(c.read != 0) : c.read);
            EXPECT_EQ(list.status.Code(), 0);
        }
    }
}

// A list's values are what its commas and line breaks part, as the parse takes them
// whether the block is bare, as writers write it, or of any other layout (a quoted first
// value on a line of its own makes it so): an empty value keeps its place, blanks alone join two numbers into
// one, a comma after the colon or the last value parts nothing. Its count is the values
// so counted, both where a reader asks it first and where it reads the values; a list
// that does not hold is damage said with the field and its first value that is no
// number, or with the two counts.
TEST(FbxTextValueGrammarTest, AListsValuesAreWhatItsCommasPartAsTheyAreAlone) {
    testing::FixtureFolder::Get();
    const struct {
        const char* values;
        int32_t claimed;
        int32_t held;         // values by the parse's rule
        bool reads;           // the list is whole
        const char* refused;  // the value the refusal names, null when it names the counts
    } cases[] = {
        {"1,2,3", 3, 3, true, nullptr},     {"1,2,3,", 3, 3, true, nullptr},
        {",1,2,3", 3, 3, true, nullptr},    {"1 ,2 , 3", 3, 3, true, nullptr},
        {"1,\n2\n,3", 3, 3, true, nullptr}, {"1\n\t  2\r\n3", 3, 3, true, nullptr},
        {"0,,6", 3, 3, false, ""},          {"0,,6", 2, 3, false, ""},
        {",,7", 1, 2, false, ""},           {"2, ,7", 3, 3, false, ""},
        {"2,\n,7", 2, 3, false, ""},        {"2,7,,", 2, 3, false, ""},
        {"0 0", 2, 1, false, "0 0"},        {"0 0,6", 2, 2, false, "0 0"},
        {"2\t3,7", 3, 2, false, "2\t3"},    {"2,3 4", 3, 2, false, "3 4"},
        {"1,2", 3, 2, false, nullptr},      {"1,2,3,4", 3, 4, false, nullptr},
        {"1", 2, 1, false, nullptr},
    };
    for (const auto& c : cases) {
        for (const bool parsed : {false, true}) {
            SCOPED_TRACE(std::string(c.values) + " as " + std::to_string(c.claimed) +
                         (parsed ? ", parsed" : ", bare"));
            const std::string values = parsed ? std::string("\"1\"\n") + c.values : c.values;
            const int32_t claimed = c.claimed + (parsed ? 1 : 0);
            const int32_t held = c.held + (parsed ? 1 : 0);
            const std::string said =
                c.reads     ? ""
                : c.refused ? std::string("field \"L\": \"") + c.refused + "\" is no number"
                            : "field \"L\": its count is " + std::to_string(claimed) + ", its block holds " +
                                  std::to_string(held) + (held == 1 ? " value" : " values");
            const std::string block = " {\n\ta: " + values + "\n}\n";
            Opened opened(WriteText("list_grammar.fbx", "L: *" + std::to_string(claimed) + block));
            ASSERT_TRUE(opened.ok);
            FbxFieldFile& f = opened.file;
            ASSERT_TRUE(f.OpenReadField("L"));
            int32_t count = -1;
            f.ReadDoubleArrayValue(count);
            EXPECT_EQ(count, c.reads ? claimed : 0);
            EXPECT_EQ(opened.status.Code(), c.reads ? 0 : 7);
            f.CloseReadField();
            EXPECT_EQ(RefusalNote(f, opened.status), said);

            Opened first(WriteText("list_grammar.fbx", "L: *" + std::to_string(claimed) + block));
            ASSERT_TRUE(first.ok);
            ASSERT_TRUE(first.file.OpenReadField("L"));
            // Asked first, the count is the values the block holds, or none.
            const int32_t asked = first.file.ArrayValueCount();
            EXPECT_EQ(asked, held == claimed ? claimed : 0);
            std::vector<int32_t> ints(size_t(claimed), -1);
            if (asked > 0) {
                EXPECT_EQ(first.file.ReadIntArrayInto(ints.data(), asked), c.reads ? claimed : 0);
            }
            EXPECT_EQ(first.status.Code(), c.reads ? 0 : 7);
            first.file.CloseReadField();
            EXPECT_EQ(RefusalNote(first.file, first.status), said);
        }
    }
}

}  // namespace
}  // namespace vuvuvu
