#include "vuvuvu/fieldfile/FbxFieldFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FbxFieldFileTestSupport.h"
#include "FbxFixtures.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxMemoryAccount.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxMemoryFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"

namespace vuvuvu {
namespace {

using namespace fieldfiletest;
using testing::FixtureFolder;

// Navigating blocks and reading values and arrays.

TEST(FbxFieldFileTest, TimeValuesInBothTickBases) {
    // 1.5 s is 211,680,000 ticks; the file base stores it as 69,279,237,000.
    // s is -1 where a text file holds seconds that its version does not read, and
    // kNotTicks where it reads them as ticks: "1.5" is no whole number of ticks, damage.
    struct Case {
        const char* name;
        int64_t t, s, spanStop;
    };
    const int64_t kSecond = 141120000, kFileSecond = 46186158000, kNotTicks = -2;
    const Case cases[] = {
        {"times_7400_tc127.fbx", 211680000, 211680000, kSecond},
        {"times_ascii_7400_tc127.fbx", 211680000, -1, kSecond},
        {"times_7700_tc127.fbx", 211680000, 211680000, kSecond},
        {"times_ascii_7700_tc127.fbx", 211680000, -1, kSecond},
        {"times_6100.fbx", 211680000, 211680000, kSecond},
        // Stored ticks are taken as they are; a header extension of version 1004 or
        // later without "TCDefinition" means 0.
        {"times_7400.fbx", kFileSecond * 3 / 2, 211680000, kFileSecond},
        {"times_ascii_7400.fbx", kFileSecond * 3 / 2, kNotTicks, kFileSecond},
        {"times_7600.fbx", kFileSecond * 3 / 2, 211680000, kFileSecond},
        {"times_ascii_7600.fbx", kFileSecond * 3 / 2, kNotTicks, kFileSecond},
        {"times_7400_tc0.fbx", kFileSecond * 3 / 2, 211680000, kFileSecond},
        {"times_ascii_7400_tc0.fbx", kFileSecond * 3 / 2, kNotTicks, kFileSecond},
    };
    for (const Case& c : cases) {
        Opened opened(c.name);
        ASSERT_TRUE(opened.ok) << c.name << ": " << opened.status.MessageText();
        EXPECT_EQ(opened.file.ReadTimeField("T").Ticks(), c.t) << c.name;
        if (c.s >= 0) {
            EXPECT_EQ(opened.file.ReadTimeField("S").Ticks(), c.s) << c.name;
        } else if (c.s == kNotTicks) {
            EXPECT_EQ(opened.file.ReadTimeField("S").Ticks(), 0) << c.name;
            EXPECT_EQ(opened.status.Code(), 7) << c.name;
        }
        FbxTimeValue start, stop;
        opened.file.ReadTimeSpanField("Span", start, stop);
        EXPECT_EQ(start.Ticks(), 0) << c.name;
        EXPECT_EQ(stop.Ticks(), c.spanStop) << c.name;
        EXPECT_EQ(opened.file.ReadTimeField("Absent").Ticks(), 0) << c.name;
    }
    // The definition counts without a summary as well.
    {
        FbxErrorState status;
        FbxFieldFile file(kNarrow, status);
        file.SetVersion7Mode(true);
        ASSERT_TRUE(
            file.OpenProject(FieldFixture("times_7400_tc0.fbx").c_str(), nullptr, true, true, nullptr));
        EXPECT_EQ(file.TimeCodeDefinition(), 0);
        EXPECT_FALSE(file.NeedsTimeConversion());
    }
    // Text files up to version 2000 store seconds; later ones ticks.
    Opened old("times_ascii_2000.fbx");
    ASSERT_TRUE(old.ok);
    EXPECT_EQ(old.file.ReadTimeField("T").Ticks(), 211680000);
    Opened later("times_ascii_2001.fbx");
    ASSERT_TRUE(later.ok);
    EXPECT_EQ(later.file.ReadTimeField("T").Ticks(), 211680000);
}

TEST(FbxFieldFileTest, Navigation) {
    for (const char* name : {"same_7400.fbx", "same_ascii_7400.fbx"}) {
        Opened opened(name);
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        ASSERT_TRUE(f.OpenReadField("objects"));
        ASSERT_TRUE(f.EnterReadBlock());
        EXPECT_EQ(f.BlockDepth(), 1);
        EXPECT_EQ(f.CountFields("MODEL"), 3);
        EXPECT_EQ(f.CountFields("Nothing"), 0);
        // Reopening without closing starts the same occurrence again.
        ASSERT_TRUE(f.OpenReadField("Model"));
        EXPECT_EQ(f.ReadInt64Value(), 1001);
        ASSERT_TRUE(f.OpenReadField("Model"));
        EXPECT_EQ(f.ReadInt64Value(), 1001);
        f.CloseReadField();
        ASSERT_TRUE(f.OpenReadField("Model"));
        EXPECT_EQ(f.ReadInt64Value(), 1003);
        f.CloseReadField();
        ASSERT_TRUE(f.OpenReadField("Model"));
        f.CloseReadField();
        EXPECT_FALSE(f.OpenReadField("Model"));
        EXPECT_EQ(f.ReadInt64Value(), 0);
        f.RewindReadBlock();
        ASSERT_TRUE(f.OpenReadFieldAt("Model", 2));
        EXPECT_EQ(f.ReadInt64Value(), 1004);
        EXPECT_FALSE(f.OpenReadFieldAt("Model", 3));
        EXPECT_FALSE(f.OpenReadFieldAt("Model", -1));

        // An array read of the wrong type returns nothing and leaves the cursor.
        ASSERT_TRUE(f.OpenReadField("Geometry"));
        ASSERT_TRUE(f.EnterReadBlock());
        ASSERT_TRUE(f.OpenReadField("Vertices"));
        EXPECT_EQ(f.CurrentValueType(), f.IsBinary() ? 'd' : 'a');
        int32_t count = -1;
        const int32_t* ints = f.ReadIntArrayValue(count);
        if (f.IsBinary()) {
            EXPECT_NE(ints, nullptr);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(f.RemainingValueCount(), 1);
        }
        const double* doubles = f.ReadDoubleArrayValue(count);
        if (f.IsBinary()) {
            EXPECT_EQ(count, 1500);
            EXPECT_EQ(doubles[1499], 371.75);
        }
        EXPECT_EQ(f.RemainingValueCount(), 0);
        doubles = f.ReadDoubleArrayValue(count);
        EXPECT_NE(doubles, nullptr);
        EXPECT_EQ(count, 0);
        f.LeaveReadBlock();
        f.LeaveReadBlock();
        f.LeaveReadBlock();  // the root stays
        EXPECT_EQ(f.BlockDepth(), 0);
        EXPECT_TRUE(f.OpenReadField("Takes"));
    }
}

// A number read as stored answers what the type lookup and the typed read of the same
// value answer; any other value stays at the cursor for the next read.
TEST(FbxFieldFileTest, NumbersReadAsStoredMatchTheTypedReads) {
    for (const char* name : {"same_7400.fbx", "same_7500.fbx"}) {
        SCOPED_TRACE(name);
        Opened stored(name), typed(name);
        ASSERT_TRUE(stored.ok && typed.ok);
        ASSERT_TRUE(stored.file.OpenReadField("Values"));
        ASSERT_TRUE(typed.file.OpenReadField("Values"));
        const int32_t count = typed.file.ValueCount();
        int32_t wholes = 0, reals = 0;
        for (int32_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            const char type = typed.file.CurrentValueType();
            int64_t whole = -7;
            double real = -7.0;
            ASSERT_EQ(stored.file.ReadNumberAsStored(whole, real), type);
            if (std::strchr("CZBYIL", type)) {
                EXPECT_EQ(whole, typed.file.ReadInt64Value());
                EXPECT_EQ(real, -7.0);
                ++wholes;
            } else if (type == 'F' || type == 'D') {
                EXPECT_EQ(real,
                          type == 'F' ? double(typed.file.ReadFloatValue()) : typed.file.ReadDoubleValue());
                EXPECT_EQ(whole, -7);
                ++reals;
            } else {
                EXPECT_EQ(whole, -7);
                EXPECT_EQ(real, -7.0);
                EXPECT_EQ(stored.file.RemainingValueCount(), count - i);
                EXPECT_EQ(std::string(stored.file.ReadStringValue()), typed.file.ReadStringValue());
            }
            EXPECT_EQ(stored.file.RemainingValueCount(), typed.file.RemainingValueCount());
        }
        EXPECT_EQ(wholes, 6);
        EXPECT_EQ(reals, 4);
        // Past the last value nothing is read.
        int64_t whole = -7;
        double real = -7.0;
        EXPECT_EQ(stored.file.ReadNumberAsStored(whole, real), 'S');
        EXPECT_EQ(whole, -7);
        EXPECT_EQ(real, -7.0);
    }
}

// Long lists of plain numbers, copied whole and so given back, read again after other
// records: value by value and by the copy, they answer as the first copy did.
TEST(FbxFieldFileTest, PlainListsReadAgainAnswerAsBefore) {
    for (const char* name : {"plain_lists_6100.fbx", "plain_lists_swapped_6100.fbx"}) {
        SCOPED_TRACE(name);
        Opened opened(name);
        ASSERT_TRUE(opened.ok) << opened.status.MessageText();
        FbxFieldFile& f = opened.file;
        ASSERT_TRUE(f.OpenReadField("Objects") && f.EnterReadBlock());
        ASSERT_TRUE(f.OpenReadField("Geometry") && f.EnterReadBlock());
        std::vector<double> points(30000), pointsAgain(30000);
        std::vector<int32_t> indices(55000), indicesAgain(55000);
        ASSERT_TRUE(f.OpenReadField("Points"));
        ASSERT_EQ(f.ReadUniformNumbers(points.data(), 30000), 30000);
        f.CloseReadField();
        ASSERT_TRUE(f.OpenReadField("Indices"));
        ASSERT_EQ(f.ReadUniformNumbers(indices.data(), 55000), 55000);
        f.CloseReadField();
        EXPECT_EQ(f.ReadIntField("After", 0), 7);
        EXPECT_EQ(points[29999], 29999 * 0.5 - 7000.25);
        EXPECT_EQ(indices[54999], (54999 * 7919) % 100003 - 50000);

        ASSERT_TRUE(f.OpenReadFieldAt("Points", 0));
        EXPECT_EQ(f.ValueCount(), 30000);
        EXPECT_EQ(f.CurrentValueType(), 'D');
        EXPECT_EQ(f.ReadDoubleValue(), points[0]);
        pointsAgain[0] = points[0];
        ASSERT_EQ(f.ReadUniformNumbers(pointsAgain.data() + 1, 30000), 29999);
        EXPECT_EQ(pointsAgain, points);
        f.CloseReadField();
        ASSERT_TRUE(f.OpenReadFieldAt("Indices", 0));
        EXPECT_EQ(f.ReadIntValue(), indices[0]);
        ASSERT_TRUE(f.OpenReadFieldAt("Indices", 0));
        ASSERT_EQ(f.ReadUniformNumbers(indicesAgain.data(), 55000), 55000);
        EXPECT_EQ(indicesAgain, indices);
        EXPECT_EQ(opened.status.Code(), 0);
    }
}

// The file changed in place between two reads of lists copied whole: a list read again
// answers what its first read did, or nothing and code 7 with the file's name, each
// time it is asked; never the file's new numbers, nor an empty list as a success.
TEST(FbxFieldFileTest, PlainListsChangedUnderTheReaderReadAsCorrupted) {
    const std::vector<unsigned char> original = testing::ReadWholeFile(FieldFixture("plain_lists_6100.fbx"));
    const size_t points = testing::OffsetAfter(original, "Points");  // the first type code
    ASSERT_LT(points + 9 * 30000, original.size());
    struct Case {
        const char* what;
        size_t cut;       // the file's new length; 0: its own
        size_t changeAt;  // a byte of a number given other bits; 0: none
        bool pointsKept, indicesKept;
    };
    const Case cases[] = {
        {"unchanged", 0, 0, true, true},
        {"a number changed", 0, points + 9 * 100 + 4, false, true},
        {"cut inside the points", points + 9 * 100, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::WriteWholeFile(testing::ScratchPath("plain_lists_changed.fbx"), original);
        Opened opened("plain_lists_changed.fbx");
        ASSERT_TRUE(opened.ok) << opened.status.MessageText();
        FbxFieldFile& f = opened.file;
        ASSERT_TRUE(f.OpenReadField("Objects") && f.EnterReadBlock());
        ASSERT_TRUE(f.OpenReadField("Geometry") && f.EnterReadBlock());
        std::vector<double> points(30000);
        std::vector<int32_t> indices(55000);
        ASSERT_TRUE(f.OpenReadField("Points"));
        ASSERT_EQ(f.ReadUniformNumbers(points.data(), 30000), 30000);
        ASSERT_TRUE(f.OpenReadField("Indices"));
        ASSERT_EQ(f.ReadUniformNumbers(indices.data(), 55000), 55000);
        ASSERT_EQ(opened.status.Code(), 0);

        std::vector<unsigned char> changed = original;
        if (c.cut) changed.resize(c.cut);
        if (c.changeAt) changed[c.changeAt] ^= 0x5A;
        testing::WriteWholeFile(testing::ScratchPath("plain_lists_changed.fbx"), changed);

        const auto expectCorrupted = [&opened](bool kept) {
            if (kept) {
                EXPECT_EQ(opened.status.Code(), 0);
            } else {
                EXPECT_EQ(opened.status.Code(), 7);
                EXPECT_STREQ(opened.status.MessageText(), "File is corrupted: 'plain_lists_changed.fbx'");
            }
            opened.status.Clear();
        };
        // Twice: a lost list says so again after the status was cleared.
        for (int round = 0; round < 2; ++round) {
            std::vector<double> pointsAgain(30000, -1.0);
            ASSERT_TRUE(f.OpenReadFieldAt("Points", 0));
            const int32_t read = f.ReadUniformNumbers(pointsAgain.data(), 30000);
            if (c.pointsKept) {
                EXPECT_EQ(read, 30000);
                EXPECT_EQ(pointsAgain, points);
            } else {
                EXPECT_LE(read, 0);
                EXPECT_EQ(pointsAgain[100], -1.0);
            }
            expectCorrupted(c.pointsKept);
            ASSERT_TRUE(f.OpenReadFieldAt("Indices", 0));
            const int32_t first = f.ReadIntValue();
            EXPECT_EQ(first, c.indicesKept ? indices[0] : 0);
            expectCorrupted(c.indicesKept);
        }
        EXPECT_EQ(FbxFieldReadProtocol::CheckValuesIntact(f), c.pointsKept && c.indicesKept);
    }
}

TEST(FbxFieldFileTest, BrokenChildBlockReportsAndReturns) {
    Opened opened("child_broken_7400.fbx");
    ASSERT_TRUE(opened.ok) << opened.status.MessageText();
    FbxFieldFile& f = opened.file;
    ASSERT_TRUE(f.OpenReadField("Top"));
    EXPECT_FALSE(f.EnterReadBlock());
    EXPECT_EQ(opened.status.Code(), 7);
    EXPECT_STREQ(opened.status.MessageText(), "File is corrupted: 'child_broken_7400.fbx'");
    EXPECT_EQ(f.BlockDepth(), 0);
    EXPECT_EQ(f.ReadIntValue(), 1);

    Opened noNull("extension_no_null_7400.fbx");
    ASSERT_TRUE(noNull.ok) << noNull.status.MessageText();
    EXPECT_EQ(noNull.file.ReadIntField("A", 0), 5);
}

// A child list running past its own record's end is refused like any broken block.
TEST(FbxFieldFileTest, ChildListRunningPastItsRecordIsCorrupted) {
    for (const char* name : {"child_escapes_7400.fbx", "child_escapes_7500.fbx"}) {
        FbxErrorState status;
        FbxFieldFile f(WidthOf(name), status);
        f.SetVersion7Mode(true);
        ASSERT_TRUE(f.OpenProject(testing::FixturePath(name).c_str(), nullptr, true, true, nullptr)) << name;
        ASSERT_TRUE(f.OpenReadField("Good"));
        ASSERT_TRUE(f.EnterReadBlock());
        EXPECT_EQ(f.ReadIntField("C", 0), 1);
        f.LeaveReadBlock();
        EXPECT_EQ(status.Code(), 0);

        ASSERT_TRUE(f.OpenReadField("Outer"));
        EXPECT_FALSE(f.EnterReadBlock());
        EXPECT_EQ(status.Code(), 7) << name;
        EXPECT_EQ(std::string(status.MessageText()), std::string("File is corrupted: '") + name + "'");
        EXPECT_EQ(f.BlockDepth(), 0);
        status.Clear();

        ASSERT_TRUE(f.OpenReadField("Holder"));
        ASSERT_TRUE(f.EnterReadBlock());
        ASSERT_TRUE(f.OpenReadField("NoNull"));
        EXPECT_EQ(f.ReadIntValue(), 7);
        EXPECT_FALSE(f.EnterReadBlock());
        EXPECT_EQ(status.Code(), 7) << name;
        EXPECT_EQ(f.BlockDepth(), 1);
        f.LeaveReadBlock();
        EXPECT_EQ(f.ReadIntField("Next", 0), 2);
    }
}

// A 32-bit binary file whose records "L" each hold the next, `levels` deep: per level a
// 14-byte record head before its child and a 13-byte null record after it.
std::string WriteDeepBinary(const std::string& name, int32_t levels) {
    std::vector<unsigned char> bytes = testing::ReadWholeFile(FieldFixture("same_7400.fbx"));
    bytes.resize(27);  // the header of a version 7400 file
    const int64_t first = int64_t(bytes.size());
    for (int32_t k = 0; k <= levels; ++k) {
        const int64_t start = first + 14 * int64_t(k);
        const int64_t end = start + 14 + 27 * int64_t(levels - k);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(end >> shift));
        bytes.insert(bytes.end(), 8, 0);  // no values
        bytes.push_back(1);
        bytes.push_back('L');
    }
    bytes.insert(bytes.end(), size_t(13) * size_t(levels + 1), 0);
    testing::WriteWholeFile(testing::ScratchPath(name), bytes);
    return name;
}

// However deep a binary file nests, a walk stops at the depth bound with an error, and
// closing frees what it entered.
TEST(FbxFieldFileTest, DeepBinaryNestingStopsAtTheDepthBound) {
    FixtureFolder::Get();
    Opened opened(WriteDeepBinary("deep_binary_7400.fbx", 100000));
    ASSERT_TRUE(opened.ok) << opened.status.MessageText();
    FbxFieldFile& f = opened.file;
    int32_t entered = 0;
    while (f.OpenReadField("L") && f.EnterReadBlock()) ++entered;
    EXPECT_EQ(entered, 256);
    EXPECT_EQ(opened.status.Code(), 7);
    EXPECT_EQ(f.BlockDepth(), 256);
    f.Close();
    EXPECT_EQ(f.CurrentSection(), -1);
}

TEST(FbxFieldFileTest, HostileTextEndsWithAnErrorOrABoundedResult) {
    // 10,000 nested blocks: the walk goes down to the depth bound, then stops with an error.
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "L: " + std::to_string(i) + " {\n";
    for (int i = 0; i < 10000; ++i) deep += "}\n";
    FixtureFolder::Get();
    {
        Opened opened(WriteText("deep.fbx", deep));
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        int32_t entered = 0;
        while (f.OpenReadField("L") && f.EnterReadBlock()) ++entered;
        EXPECT_EQ(entered, 256);
        EXPECT_EQ(opened.status.Code(), 7);
    }
    struct Case {
        const char* name;
        std::string body;
        bool opens;
        int32_t a;
        bool aHasChildren;
    };
    const Case cases[] = {
        {"quote.fbx", "A: 3, \"unterminated\nB: 4\n", true, 3, false},
        // The file ends inside a block: it is cut short, not whole.
        {"block.fbx", "A: 5 {\n\tB: 6\n", false, 5, true},
        {"at.fbx", "A: 7, 99@\nB: 8 {\n}\n", true, 7, false},
        {"at_only.fbx", "@@@@\nA: 9@1\n", true, 9, false},
        // A stray brace ends the root before any statement: no scene file.
        {"braces.fbx", std::string(5000, '}') + "\nA: 1\n", false, 0, false},
        {"array_lies.fbx", "A: 2\nV: *5 {\n\ta: 1,2,3\n}\nW: *99999999999 {\n\ta: 1\n}\nX: *-3 {\n}\n", true,
         2, false},
    };
    for (const Case& c : cases) {
        Opened opened(WriteText(c.name, c.body));
        ASSERT_EQ(opened.ok, c.opens) << c.name;
        if (!c.opens) {
            EXPECT_EQ(opened.status.Code(), 7) << c.name;
            continue;
        }
        FbxFieldFile& f = opened.file;
        EXPECT_EQ(f.ReadIntField("A", 0), c.a) << c.name;
        for (const char* array : {"V", "W", "X"}) {
            if (!f.OpenReadField(array)) continue;
            int32_t count = -1;
            EXPECT_NE(f.ReadDoubleArrayValue(count), nullptr);
            EXPECT_EQ(count, 0) << c.name << " " << array;
            f.CloseReadField();
        }
        // Markers only come from nested blocks, so "99@" enters nothing.
        if (f.OpenReadField("A")) {
            EXPECT_EQ(f.EnterReadBlock(), c.aHasChildren) << c.name;
        }
    }
}

// A text array's "*N" says how many values its block holds; any other count is damage
// (code 7), whether a reader first asks the count to size storage by or reads the
// values, said with the field and why. "*0" over a block without values is an empty
// array, no damage.
TEST(FbxFieldFileTest, TextArrayCountsThatLieAreDamage) {
    FixtureFolder::Get();
    const struct {
        const char* count;
        const char* why;
        const char* whyFirst = nullptr;  // asked first, with no element size known, when it differs
    } lies[] = {
        {"*0", "its count is 0, its block holds 3 values"},
        {"*-3", "its count \"*-3\" is no count (plain digits after its \"*\")"},
        {"*abc", "its count \"*abc\" is no count (plain digits after its \"*\")"},
        {"* 3", "its count \"* 3\" is no count (plain digits after its \"*\")"},
        {"*3000000000", "its count 3000000000 is more elements than an array holds"},
        {"*268435456", "its count 268435456 is more elements than an array holds",
         "its count 268435456 is more values than the file's bytes after it hold"},
        {"*2", "its count is 2, its block holds 3 values"},
        {"*4", "its count is 4, its block holds 3 values"},
    };
    for (const auto& lie : lies) {
        for (bool countFirst : {false, true}) {
            SCOPED_TRACE(std::string(lie.count) + (countFirst ? " (count first)" : ""));
            Opened opened(
                WriteText("count_lie.fbx", std::string("V: ") + lie.count + " {\n\ta: 1.5,2.5,3.5\n}\n"));
            ASSERT_TRUE(opened.ok);
            FbxFieldFile& f = opened.file;
            ASSERT_TRUE(f.OpenReadField("V"));
            int32_t read = -1;
            if (countFirst) {
                EXPECT_EQ(f.ArrayValueCount(), 0);
            } else {
                EXPECT_NE(f.ReadDoubleArrayValue(read), nullptr);
                EXPECT_EQ(read, 0);
            }
            f.CloseReadField();
            EXPECT_EQ(opened.status.Code(), 7);
            EXPECT_EQ(RefusalNote(f, opened.status),
                      std::string("field \"V\": ") + (countFirst && lie.whyFirst ? lie.whyFirst : lie.why));
        }
    }
    Opened opened(
        WriteText("count_honest.fbx", "E: *0 {\n\ta: \n}\nN: *0 {\n}\nV: *3 {\n\ta: 1.5,2.5,3.5\n}\n"));
    ASSERT_TRUE(opened.ok);
    FbxFieldFile& f = opened.file;
    for (const char* empty : {"E", "N"}) {
        ASSERT_TRUE(f.OpenReadField(empty));
        EXPECT_EQ(f.ArrayValueCount(), 0);
        int32_t read = -1;
        EXPECT_NE(f.ReadDoubleArrayValue(read), nullptr);
        EXPECT_EQ(read, 0);
        f.CloseReadField();
    }
    ASSERT_TRUE(f.OpenReadField("V"));
    EXPECT_EQ(f.ArrayValueCount(), 3);
    int32_t read = 0;
    const double* values = f.ReadDoubleArrayValue(read);
    ASSERT_EQ(read, 3);
    EXPECT_EQ(values[2], 3.5);
    f.CloseReadField();
    EXPECT_EQ(opened.status.Code(), 0) << opened.status.MessageText();
}

// A count is the plain digits writers write: one with anything more is no count and
// damage, whatever number its text might start with or spell.
TEST(FbxFieldFileTest, TextArrayCountsThatAreNoPlainNumberAreDamage) {
    FixtureFolder::Get();
    for (const char* count : {"3abc", "3.0", "3e0", "+3", "3 ", "0x3", "-0"}) {
        SCOPED_TRACE(count);
        Opened opened(
            WriteText("count_spelled.fbx", std::string("V: \"*") + count + "\" {\n\ta: 1.5,2.5,3.5\n}\n"));
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        ASSERT_TRUE(f.OpenReadField("V"));
        EXPECT_EQ(f.ArrayValueCount(), 0);
        f.CloseReadField();
        EXPECT_EQ(opened.status.Code(), 7);
        EXPECT_EQ(RefusalNote(f, opened.status), std::string("field \"V\": its count \"*") + count +
                                                     "\" is no count (plain digits after its \"*\")");
    }
}

// A text array "A" of `count` elements spelled as `elements`, read whole as a reader that
// asks the count first and reads into storage of its own does, or as one that takes the
// file's: the elements read, none when the read fails, and the status code after it.
template <typename T>
std::vector<T> ReadSpelledArray(const std::string& elements, int32_t count, bool countFirst,
                                const T* (FbxFieldFile::*readValue)(int32_t&),
                                int32_t (FbxFieldFile::*readInto)(T*, int32_t), int32_t& code) {
    Opened opened(
        WriteText("spelled.fbx", "A: *" + std::to_string(count) + " {\n\ta: " + elements + "\n}\n"));
    FbxFieldFile& f = opened.file;
    if (!opened.ok || !f.OpenReadField("A")) {
        ADD_FAILURE() << "no array to read";
        return {};
    }
    std::vector<T> into(static_cast<size_t>(count));
    const T* values = into.data();
    int32_t read = 0;
    if (countFirst) {
        EXPECT_EQ(f.ArrayValueCount(), count);
        read = (f.*readInto)(into.data(), count);
    } else {
        values = (f.*readValue)(read);
    }
    f.CloseReadField();
    code = opened.status.Code();
    return std::vector<T>(values, values + read);
}

// Every value of a text array is a number: one that is not ("x", an empty quoted text,
// a lone sign, a number with more after it, a quoted number with more beside its quotes,
// "nan" with more) is damage as a lying count is, in the bare layout writers use and in
// a layout only a parse reads (a quoted value beside it), whether the reader asks the
// count first and reads into its own storage or not. What exporters write for infinity
// and NaN reads as such, the Windows runtime's spellings included; so does a quoted
// number and one with a '+' sign.
TEST(FbxFieldFileTest, TextArrayValuesThatAreNoNumberAreDamage) {
    FixtureFolder::Get();
    const double inf = HUGE_VAL;
    const double nan = std::nan("");
    const struct {
        const char* value;
        bool number;
        double read;
    } cases[] = {
        {"x", false, 0},          {"\"\"", false, 0},       {"*", false, 0},
        {"-", false, 0},          {"e", false, 0},          {"1.0abc", false, 0},
        {"1-2", false, 0},        {"1e", false, 0},         {".", false, 0},
        {"+", false, 0},          {"1..5", false, 0},       {"0x10", false, 0},
        {"1.#INFx", false, 0},    {"\"2 x\"", false, 0},    {"inf", true, inf},
        {"-inf", true, -inf},     {"Infinity", true, inf},  {"nan", true, nan},
        {"1.#INF", true, inf},    {"-1.#INF", true, -inf},  {"1.#INF00", true, inf},
        {"-1.#IND", true, nan},   {"-1.#IND00", true, nan}, {"1.#QNAN", true, nan},
        {"1.#QNAN0", true, nan},  {"1.#SNAN", true, nan},   {"\"2.5\"", true, 2.5},
        {"\" 2.5 \"", true, 2.5}, {"+2.5", true, 2.5},      {"25e-1", true, 2.5},
        {"2.5E0", true, 2.5},     {"1e400", true, inf},     {"\"2.5\"abc", false, 0},
        {"abc\"2.5\"", false, 0}, {"\"2.5\"x", false, 0},   {"nan(1)", false, 0},
        {"NaN()", false, 0},      {"-nan(x)", false, 0},    {"\"nan(1)\"", false, 0},
    };
    for (const auto& c : cases) {
        for (const char* other : {"3.5", "\"3.5\""}) {
            for (bool countFirst : {false, true}) {
                SCOPED_TRACE(std::string(c.value) + " beside " + other +
                             (countFirst ? " (count first)" : ""));
                int32_t code = -1;
                const std::vector<double> values = ReadSpelledArray(
                    std::string("1.5,") + c.value + "," + other, 3, countFirst,
                    &FbxFieldFile::ReadDoubleArrayValue, &FbxFieldFile::ReadDoubleArrayInto, code);
                EXPECT_EQ(code, c.number ? 0 : 7);
                if (!c.number) {
                    EXPECT_EQ(values.size(), 0u);
                    continue;
                }
                ASSERT_EQ(values.size(), 3u);
                EXPECT_EQ(values[0], 1.5);
                if (std::isnan(c.read)) {
                    EXPECT_TRUE(std::isnan(values[1])) << values[1];
                    // The sign a spelling carries stays with it.
                    EXPECT_EQ(std::signbit(values[1]), c.value[0] == '-');
                } else {
                    EXPECT_EQ(values[1], c.read);
                }
                EXPECT_EQ(values[2], 3.5);
            }
        }
    }
}

// An integer array's values are whole numbers: spelled as such (a sign and digits,
// quoted or not), or as a real whose value is whole ("7.0", "7e0", "1e3" reads as
// 1000, not as the 1 its digits begin with). A real of another value ("7.9", "inf")
// is damage, as is anything else that is no number, in the bare layout and a parsed
// one alike. An unsigned array (key flags, reference counts) reads the same digits
// its own way: a negative value as its two's complement, "-1.0" as "-1".
TEST(FbxFieldFileTest, IntArrayValuesSpelledAsRealsAreTheirWholeValueOrDamage) {
    FixtureFolder::Get();
    const struct {
        const char* value;
        bool number;
        int32_t read;
        int64_t unsignedRead = -1;  // -1: the int's bits
    } cases[] = {
        {"7", true, 7},
        {"\"7\"", true, 7},
        {"+7", true, 7},
        {"-7", true, -7},
        {"\" 7 \"", true, 7},
        {"007", true, 7},
        {"7.9", false, 0},
        {"7.0", true, 7},
        {"7.", true, 7},
        {"1e3", true, 1000},
        {"7e0", true, 7},
        {"-2.9e1", true, -29},
        {"2.95e1", false, 0},
        {"-29.000", true, -29},
        {"+7.0E+0", true, 7},
        {"-0.0", true, 0},
        {"3e9", true, int32_t(3000000000u), 3000000000},
        {"-1.0", true, -1},
        {"-1e0", true, -1},
        {"\"-1.0\"", true, -1},
        {"4294967295.0", true, -1, 4294967295},
        {"-4294967295.000", false, 0},
        {"1e19", false, 0},
        {"7.038531e-26", false, 0},
        {"1e-400", false, 0},
        {"inf", false, 0},
        {"-inf", false, 0},
        {"Infinity", false, 0},
        {"nan", false, 0},
        {"nan(1)", false, 0},
        {"1.#INF", false, 0},
        {"-1.#IND", false, 0},
        {"\"7\"x", false, 0},
        {"x\"7\"", false, 0},
        {"\"7.0\"", true, 7},
        {"x", false, 0},
        {"7abc", false, 0},
        {"-", false, 0},
        {"0x7", false, 0},
        {"\"\"", false, 0},
        {"7.0.0", false, 0},
    };
    for (const auto& c : cases) {
        for (const char* other : {"1", "\"1\""}) {
            for (bool countFirst : {false, true}) {
                SCOPED_TRACE(std::string(c.value) + " beside " + other +
                             (countFirst ? " (count first)" : ""));
                const std::string elements = std::string(other) + "," + c.value;
                int32_t code = -1;
                const std::vector<int32_t> values =
                    ReadSpelledArray(elements, 2, countFirst, &FbxFieldFile::ReadIntArrayValue,
                                     &FbxFieldFile::ReadIntArrayInto, code);
                EXPECT_EQ(code, c.number ? 0 : 7);
                int32_t unsignedCode = -1;
                const std::vector<uint32_t> unsignedValues =
                    ReadSpelledArray(elements, 2, countFirst, &FbxFieldFile::ReadUIntArrayValue,
                                     &FbxFieldFile::ReadUIntArrayInto, unsignedCode);
                EXPECT_EQ(unsignedCode, code);
                ASSERT_EQ(values.size(), c.number ? 2u : 0u);
                ASSERT_EQ(unsignedValues.size(), values.size());
                if (c.number) {
                    EXPECT_EQ(values[0], 1);
                    EXPECT_EQ(values[1], c.read);
                    EXPECT_EQ(unsignedValues[1],
                              c.unsignedRead < 0 ? uint32_t(c.read) : uint32_t(c.unsignedRead));
                }
            }
        }
    }
}

// A quote that nothing closes on its line: the rest of the line is the value, and the
// records after it read as written. A string takes it; a number, single or in a list,
// refuses it as it refuses any value with more beside its quotes.
TEST(FbxFieldFileTest, AQuoteLeftOpenIsReadToItsLineEndButNoNumber) {
    FixtureFolder::Get();
    Opened opened(
        WriteText("open_quote.fbx", "S: \"Model::Cube\nD: \"2.5\nI: \"-7\nN: 3\nL: *2 {\n\ta: 1,\"2\n}\n"));
    ASSERT_TRUE(opened.ok);
    FbxFieldFile& f = opened.file;
    EXPECT_STREQ(f.ReadStringField("S", "none"), "Model::Cube");
    EXPECT_EQ(f.ReadIntField("N", 0), 3);
    EXPECT_EQ(opened.status.Code(), 0);
    f.ReadDoubleField("D", 0.0);
    EXPECT_EQ(opened.status.Code(), 7);
    opened.status.Clear();
    f.ReadIntField("I", 0);
    EXPECT_EQ(opened.status.Code(), 7);
    opened.status.Clear();
    ASSERT_TRUE(f.OpenReadField("L"));
    int32_t count = -1;
    f.ReadIntArrayValue(count);
    f.CloseReadField();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(opened.status.Code(), 7);
}

// A single value read as a number is one by the rule of a numeric list's values: a real
// where a real is read, a whole number (or a real of whole value) where a whole number
// is. Anything else is damage (code 7), and the first such value is named when the read
// ends, with its field; the read goes on.
TEST(FbxFieldFileTest, ASingleValueReadAsANumberIsOneAsInAList) {
    FixtureFolder::Get();
    const struct {
        const char* spelling;
        bool real;   // taken where a real is read
        bool whole;  // taken where a whole number is read
        double read;
    } cases[] = {
        {"2", true, true, 2},        {"+2", true, true, 2},           {"2.", true, true, 2},
        {"-0", true, true, 0},       {"1e3", true, true, 1000},       {"\"2\"", true, true, 2},
        {".5", true, false, 0.5},    {"2.5E-3", true, false, 0.0025}, {"inf", true, false, HUGE_VAL},
        {"--2", false, false, 0},    {"+-2", false, false, 0},        {".", false, false, 0},
        {"0x", false, false, 0},     {"1e", false, false, 0},         {"e1", false, false, 0},
        {"2x", false, false, 0},     {"nan(123)", false, false, 0},   {"2\"", false, false, 0},
        {"\"2\"x", false, false, 0}, {"\"\"", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelling);
        Opened opened(WriteText("single_value.fbx",
                                std::string("D: ") + c.spelling + "\nI: " + c.spelling + "\nE: 7\n"));
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        const double real = f.ReadDoubleField("D", -1.0);
        EXPECT_EQ(opened.status.Code(), c.real ? 0 : 7);
        if (c.real) {
            EXPECT_EQ(real, c.read);
        }
        opened.status.Clear();
        const int32_t whole = f.ReadIntField("I", -1);
        EXPECT_EQ(opened.status.Code(), c.whole ? 0 : 7);
        if (c.whole) {
            EXPECT_EQ(whole, int32_t(c.read));
        }
        EXPECT_EQ(f.ReadIntField("E", 0), 7);
        opened.status.Clear();
        EXPECT_EQ(FbxFieldReadProtocol::CheckValuesIntact(f), c.real && c.whole);
        bool named = false;
        for (int32_t i = 0; i < opened.status.HistoryCount(); ++i) {
            named |= std::string(opened.status.HistoryAt(i))
                         .starts_with(c.real ? "field \"I\": " : "field \"D\": ");
        }
        EXPECT_EQ(named, !(c.real && c.whole));
    }
}

// A text record's values are copied together once the record ends. They keep their
// order and their marks across a nested block, escapes, a NUL inside quotes and a list
// long enough to grow the room the texts are gathered in; the next record starts
// afresh. A quoted number with more beside its quotes stays no number at its own place.
TEST(FbxFieldFileTest, TextRecordValuesKeepTheirOrderAndMarks) {
    FixtureFolder::Get();
    std::string many = "G: ";
    for (int32_t k = 0; k < 100; ++k) many += (k ? "," : "") + std::to_string(k * 3);
    static const char kFirst[] = "A: 1,\"2\"y,3 {\n\tB: 5\n}\n,\"a&quot;b\",\"c\0d\",-4.5\nE: \nF: \"\",7\n";
    const std::string body = std::string(kFirst, sizeof kFirst - 1) + many + "\nH: 8\n";
    Opened opened(WriteText("text_values.fbx", body));
    ASSERT_TRUE(opened.ok);
    FbxFieldFile& f = opened.file;

    ASSERT_TRUE(f.OpenReadField("A"));
    std::vector<std::string> texts;
    for (int32_t i = f.ValueCount(); i > 0; --i) texts.push_back(f.ReadStringValue());
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3", "a\"b", "c", "-4.5"}));
    f.CloseReadField();
    ASSERT_TRUE(f.OpenReadFieldAt("A", 0));
    double reals[3] = {-7, -7, -7};
    EXPECT_EQ(f.ReadUniformNumbers(reals, 3), 3);
    EXPECT_EQ(std::vector<double>(reals, reals + 3), (std::vector<double>{1, 0, 3}));
    EXPECT_EQ(opened.status.Code(), 7);
    ASSERT_TRUE(f.EnterReadBlock());
    EXPECT_EQ(f.ReadIntField("B", 0), 5);
    f.LeaveReadBlock();
    f.CloseReadField();

    ASSERT_TRUE(f.OpenReadField("E"));
    EXPECT_EQ(f.ValueCount(), 0);
    f.CloseReadField();
    ASSERT_TRUE(f.OpenReadField("F"));
    ASSERT_EQ(f.ValueCount(), 2);
    EXPECT_STREQ(f.ReadStringValue(), "");
    EXPECT_EQ(f.ReadIntValue(), 7);
    f.CloseReadField();
    ASSERT_TRUE(f.OpenReadField("G"));
    std::vector<int32_t> ints(101, -1);
    ASSERT_EQ(f.ReadUniformNumbers(ints.data(), 101), 100);
    for (int32_t k = 0; k < 100; ++k) EXPECT_EQ(ints[size_t(k)], k * 3) << k;
    f.CloseReadField();
    EXPECT_EQ(f.ReadIntField("H", 0), 8);
}

// One read of a file decodes no more than its account allows in all: an array past what
// is left reads as empty with code 7 and reading goes on. Leaving a block releases its
// buffers but not what they spent, as a reader's copies of them stay. Without a caller's
// account each open opens the file's own.
TEST(FbxFieldFileTest, DecodedArraysStayWithinTheFileAccount) {
    for (const char* name : {"same_7400.fbx", "same_ascii_7400.fbx"}) {
        SCOPED_TRACE(name);
        FixtureFolder::Get();
        FbxErrorState status;
        FbxFieldFile f(kNarrow, status);
        f.SetVersion7Mode(true);
        const std::string path = FieldFixture(name);
        ASSERT_TRUE(f.OpenProject(path.c_str(), nullptr, true, true, nullptr));
        const int64_t fileSize = int64_t(testing::ReadWholeFile(path).size());
        EXPECT_EQ(f.MemoryAccount().Limit(), 64 * fileSize + (int64_t(256) << 20));

        // 1500 doubles (12,000 bytes) and 2000 ints (8,000) each fit in 15,000 bytes,
        // but not together; 3 floats fit beside either. Each opening is a read of its own.
        const std::string corrupted = std::string("File is corrupted: '") + name + "'";
        for (int opening = 0; opening < 2; ++opening) {
            FbxMemoryAccount account(15000);
            f.SetMemoryAccount(&account);
            ASSERT_TRUE(f.OpenProject(path.c_str(), nullptr, true, true, nullptr));
            EXPECT_EQ(&f.MemoryAccount(), &account);
            EXPECT_EQ(account.Spent(), 0);
            ASSERT_TRUE(f.OpenReadField("Objects") && f.EnterReadBlock());
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                ASSERT_TRUE(f.OpenReadFieldAt("Geometry", 0) && f.EnterReadBlock());
                int32_t count = -1;
                ASSERT_TRUE(f.OpenReadField("Vertices"));
                const double* vertices = f.ReadDoubleArrayValue(count);
                EXPECT_NE(vertices, nullptr);
                if (round == 0) {
                    EXPECT_EQ(count, 1500);
                    EXPECT_EQ(vertices[1499], 371.75);
                    EXPECT_EQ(status.Code(), 0);
                } else {
                    // Left and entered again: the vertices were spent.
                    EXPECT_EQ(count, 0);
                    EXPECT_EQ(status.Code(), 7);
                    EXPECT_EQ(std::string(status.MessageText()), corrupted);
                }
                status.Clear();
                ASSERT_TRUE(f.OpenReadField("PolygonVertexIndex"));
                EXPECT_NE(f.ReadIntArrayValue(count), nullptr);
                EXPECT_EQ(count, 0);
                EXPECT_EQ(status.Code(), 7);
                EXPECT_EQ(std::string(status.MessageText()), corrupted);
                status.Clear();
                ASSERT_TRUE(f.OpenReadField("Floats"));
                EXPECT_EQ(f.ReadFloatArrayValue(count)[0], 0.25f);
                EXPECT_EQ(count, 3);
                EXPECT_EQ(status.Code(), 0);
                f.LeaveReadBlock();
                f.CloseReadField();
            }
            EXPECT_EQ(account.Spent(), 12000 + 2 * 12);
            f.Close();
            f.SetMemoryAccount(nullptr);
        }
    }
}

// A read into storage the caller took first charges its bytes once, wherever they are
// counted first: held to a line, which counts the storage live already, the account
// asks no room for them again, and refuses only once what the line counts passes its
// limit; keeping a tally, it spends them then, and refuses them past its limit.
TEST(FbxFieldFileTest, AReadIntoTakenStorageIsChargedOnce) {
    constexpr int32_t kCorners = 2000;
    constexpr int64_t kBytes = kCorners * int64_t(sizeof(int32_t));
    const struct {
        const char* what;
        bool held;
        int64_t room;  // the account's limit less what the line counts, or what is spent
        bool reads;
    } cases[] = {
        {"held, half the array's room left", true, kBytes / 2, true},
        {"held, the line already past the limit", true, -1, false},
        {"a tally, half the array's room left", false, kBytes / 2, false},
        {"a tally, the array's room left", false, kBytes, true},
    };
    FixtureFolder::Get();
    FbxMemoryLine line(int64_t{256} << 20);
    ASSERT_TRUE(line.IsOpen());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FbxMemoryAccount account;
        if (c.held) account.HoldTo(&line);
        {
            Opened opened("same_7400.fbx", true, true, 0, &account);
            ASSERT_TRUE(opened.ok);
            FbxFieldFile& f = opened.file;
            ASSERT_TRUE(f.OpenReadField("Objects") && f.EnterReadBlock());
            ASSERT_TRUE(f.OpenReadFieldAt("Geometry", 0) && f.EnterReadBlock());
            ASSERT_TRUE(f.OpenReadField("PolygonVertexIndex"));
            ASSERT_EQ(f.ArrayValueCount(), kCorners);
            FbxDynArray<int32_t> taken;
            ASSERT_TRUE(taken.Resize(kCorners));
            const int64_t counted = c.held ? line.Live() : account.Spent();
            account.Reset(counted + c.room, account.Spent());
            EXPECT_EQ(f.ReadIntArrayInto(taken.Data(), kCorners), c.reads ? kCorners : 0);
            EXPECT_EQ(opened.status.Code(), c.reads ? 0 : 7);
            EXPECT_EQ(account.Refusals(), c.reads ? 0 : 1);
            f.CloseReadField();
        }
    }
}

}  // namespace
}  // namespace vuvuvu
