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
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"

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

// The first value of a list "L" read as an array of `kind`; -1 without one.
double ReadListAs(FbxFieldFile& f, Kind kind, int32_t& count) {
    count = 0;
    switch (kind) {
        case Kind::eByte: {
            const uint8_t* items = f.ReadByteArrayValue(count);
            return count > 0 ? items[0] : -1;
        }
        case Kind::eInt: {
            const int32_t* items = f.ReadIntArrayValue(count);
            return count > 0 ? items[0] : -1;
        }
        case Kind::eUInt: {
            const uint32_t* items = f.ReadUIntArrayValue(count);
            return count > 0 ? items[0] : -1;
        }
        case Kind::eInt64: {
            const int64_t* items = f.ReadInt64ArrayValue(count);
            return count > 0 ? double(items[0]) : -1;
        }
        case Kind::eBool: {
            const bool* items = f.ReadBoolArrayValue(count);
            return count > 0 ? items[0] : -1;
        }
        case Kind::eDouble: {
            const double* items = f.ReadDoubleArrayValue(count);
            return count > 0 ? items[0] : -1;
        }
        default:
            return -1;
    }
}

bool HasArrays(Kind kind) {
    return kind != Kind::eShort && kind != Kind::eUShort && kind != Kind::eUInt64;
}

// The note the read keeps of the first value it refused, "" for none.
std::string RefusalSaid(FbxFieldFile& f, FbxErrorState& status) {
    status.Clear();
    FbxFieldReadProtocol::CheckValuesIntact(f);
    for (int32_t i = 0; i < status.HistoryCount(); ++i) {
        const std::string said = status.HistoryAt(i);
        if (said.starts_with("field ")) return said;
    }
    return "";
}

// Each value text read as a field of its kind, alone ("V: 0,<text>,7") and first in a
// list of two ("L: *2 { a: <text>,7 }") where the kind has lists: the value it reads as,
// or damage said with the field and the value. The 7 after it stays the record's third
// value.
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
        const std::string body = "V: 0," + c.text + ",7\nL: *2 {\n\ta: " + c.text + ",7\n}\n";
        Opened opened(WriteText("grammar.fbx", body));
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        const std::string said =
            std::string("field \"V\": \"") + (c.shown ? c.shown : c.text) + "\" " + (c.why ? c.why : "");

        ASSERT_TRUE(f.OpenReadField("V"));
        EXPECT_EQ(f.ValueCount(), 3);
        EXPECT_EQ(f.ReadIntValue(), 0);
        const double read = ReadAs(f, c.kind);
        EXPECT_EQ(opened.status.Code(), c.why ? 7 : 0);
        EXPECT_EQ(read, c.why ? 0 : c.read);
        EXPECT_EQ(f.ReadIntValue(), 7);
        f.CloseReadField();
        EXPECT_EQ(RefusalSaid(f, opened.status), c.why ? said : "");

        if (!HasArrays(c.kind)) continue;
        Opened list(WriteText("grammar.fbx", body));
        ASSERT_TRUE(list.ok);
        ASSERT_TRUE(list.file.OpenReadField("L"));
        int32_t count = 0;
        const double first = ReadListAs(list.file, c.kind, count);
        if (c.why) {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(list.status.Code(), 7);
        } else {
            EXPECT_EQ(count, 2);
            EXPECT_EQ(first, c.kind == Kind::eBool ? double(c.read != 0) : c.read);
            EXPECT_EQ(list.status.Code(), 0);
        }
    }
}

// A list whose count agrees with its runs of number characters, but whose separators
// hold an empty value or join two numbers with blanks, is damage, bare as writers write
// it and parsed as any other layout is (a quoted first value makes it so).
TEST(FbxTextValueGrammarTest, AListsValuesAreWhatItsCommasPartAsTheyAreAlone) {
    testing::FixtureFolder::Get();
    const struct {
        const char* values;
        int32_t runs;  // of number characters: what a count by them says
    } cases[] = {
        {",,7", 1}, {"2,,7", 2}, {"2, ,7", 2}, {"2,\n,7", 2}, {"2 3,7", 3}, {"2\t3,7", 3}, {"2,3 4", 3},
    };
    for (const auto& c : cases) {
        for (const bool parsed : {false, true}) {
            SCOPED_TRACE(std::string(c.values) + (parsed ? ", parsed" : ", bare"));
            const std::string values = parsed ? std::string("\"1\",") + c.values : c.values;
            const int32_t claimed = c.runs + (parsed ? 1 : 0);
            Opened opened(WriteText("list_grammar.fbx",
                                    "L: *" + std::to_string(claimed) + " {\n\ta: " + values + "\n}\nM: *" +
                                        std::to_string(claimed) + " {\n\ta: " + values + "\n}\n"));
            ASSERT_TRUE(opened.ok);
            FbxFieldFile& f = opened.file;
            ASSERT_TRUE(f.OpenReadField("L"));
            int32_t count = -1;
            f.ReadDoubleArrayValue(count);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(opened.status.Code(), 7);
            f.CloseReadField();
            opened.status.Clear();
            ASSERT_TRUE(f.OpenReadField("M"));
            std::vector<int32_t> ints(size_t(claimed), -1);
            EXPECT_EQ(f.ReadIntArrayInto(ints.data(), claimed), 0);
            EXPECT_EQ(opened.status.Code(), 7);
        }
    }
}

}  // namespace
}  // namespace vuvuvu
