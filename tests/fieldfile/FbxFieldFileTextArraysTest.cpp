#include "vuvuvu/fieldfile/FbxFieldFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FbxFieldFileTestSupport.h"
#include "FbxFixtures.h"
#include "tests/support/FbxMemoryReadStream.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxMemoryFile.h"

namespace vuvuvu {
namespace {

using namespace fieldfiletest;
using testing::FbxMemoryReadStream;
using testing::FixtureFolder;

// Arrays of text field files.

size_t gLargestRequest = 0;
void* RecordingMalloc(size_t size) {
    gLargestRequest = std::max(gLargestRequest, size);
    return std::malloc(size);
}
void* RecordingRealloc(void* block, size_t size) {
    gLargestRequest = std::max(gLargestRequest, size);
    return std::realloc(block, size);
}

// A text array takes memory for the elements its block holds, never for a count the
// block does not back, whether or not the file's size is known.
TEST(FbxFieldFileTest, TextArrayMemoryFollowsTheElementsThere) {
    const std::string text =
        "; FBX 7.4.0 project file\nLies: *200000000 {\n\ta: 1,2\n}\nTrue: *3 {\n\ta: 4,5,6\n}\n";
    // Seeking from the start only, so the file's size is unknown.
    FbxMemoryReadStream stream(text, FbxMemoryReadStream::Seeking::eFromStartOnly);
    FbxErrorState status;
    FbxFieldFile f(kNarrow, status);
    f.SetVersion7Mode(true);
    ASSERT_TRUE(f.OpenStream(&stream, nullptr, nullptr, false, true, nullptr)) << status.MessageText();

    gLargestRequest = 0;
    FbxMemoryHandlers recording = FbxGetMemoryHandlers();
    recording.malloc = &RecordingMalloc;
    recording.realloc = &RecordingRealloc;
    const FbxMemoryHandlers before = FbxGetMemoryHandlers();
    FbxSetMemoryHandlers(recording);
    int32_t lies = -1, truthful = -1;
    const double* items = nullptr;
    if (f.OpenReadField("Lies")) f.ReadDoubleArrayValue(lies);
    if (f.OpenReadField("True")) items = f.ReadDoubleArrayValue(truthful);
    FbxSetMemoryHandlers(before);

    EXPECT_EQ(lies, 0);
    ASSERT_EQ(truthful, 3);
    EXPECT_EQ((std::vector<double>(items, items + 3)), (std::vector<double>{4, 5, 6}));
    EXPECT_LT(gLargestRequest, size_t(1) << 20);
}

// A text array stays valid until its occurrence's array is read again or its level is
// left, however many other occurrences and levels are read meanwhile.
TEST(FbxFieldFileTest, TextArraysStayValidUntilTheirLevelIsLeft) {
    FixtureFolder::Get();
    Opened opened(WriteText("array_lifetimes.fbx",
                            "V: *2 {\n\ta: 1,2\n}\nV: *2 {\n\ta: 3,4\n}\nV: *2 {\n\ta: 5,6\n}\n"
                            "M:  {\n\tW: *1 {\n\t\ta: 9\n\t}\n}\n"));
    ASSERT_TRUE(opened.ok);
    FbxFieldFile& f = opened.file;
    auto read = [&](const char* name, int32_t n) {
        int32_t count = -1;
        EXPECT_TRUE(f.OpenReadFieldAt(name, n)) << name << n;
        const double* items = f.ReadDoubleArrayValue(count);
        f.CloseReadField();
        return std::vector<double>(items, items + count);
    };
    int32_t count = -1;
    const double* kept[3];
    for (int32_t n = 0; n < 3; ++n) {
        ASSERT_TRUE(f.OpenReadFieldAt("V", n));
        kept[n] = f.ReadDoubleArrayValue(count);
        ASSERT_EQ(count, 2);
        f.CloseReadField();
    }
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(f.OpenReadFieldAt("M", 0));
        ASSERT_TRUE(f.EnterReadBlock());
        EXPECT_EQ(read("W", 0), std::vector<double>{9});
        f.LeaveReadBlock();
        f.CloseReadField();
    }
    EXPECT_EQ(read("V", 1), (std::vector<double>{3, 4}));
    const std::vector<std::vector<double>> expected = {{1, 2}, {3, 4}, {5, 6}};
    for (int32_t n : {0, 2}) {
        EXPECT_EQ(std::vector<double>(kept[n], kept[n] + 2), expected[size_t(n)]) << n;
    }
    f.RewindReadBlock();
    for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(read("V", n), expected[size_t(n)]) << n;
}

// A ';' right after a brace is no comment, for blocks and text arrays alike: neither
// runs on into the records that follow its parent.
TEST(FbxFieldFileTest, TextChildrenEndAtTheirOwnBraceAfterASemicolon) {
    FixtureFolder::Get();
    Opened opened(WriteText("semicolon_child.fbx", "A: 1 {;}\nB: 2\nVals: *2 { ;}\nOther: 7,8\n"));
    ASSERT_TRUE(opened.ok);
    FbxFieldFile& f = opened.file;
    ASSERT_TRUE(f.OpenReadField("A"));
    ASSERT_TRUE(f.EnterReadBlock());
    EXPECT_EQ(f.CountFields("B"), 0);
    EXPECT_EQ(f.CountFields("Other"), 0);
    f.LeaveReadBlock();
    f.CloseReadField();

    ASSERT_TRUE(f.OpenReadField("Vals"));
    int32_t count = -1;
    const int32_t* items = f.ReadIntArrayValue(count);
    EXPECT_EQ(count, 0) << (count > 0 ? items[0] : 0);
    f.CloseReadField();
    EXPECT_EQ(f.ReadIntField("Other", 0), 7);
}

// A field holds one block: an array with a second array, or a block of fields, after it
// has no elements of its own to read. It reads empty and says the file is damaged; a
// value before or after a lone array does no harm.
TEST(FbxFieldFileTest, ATextArrayWithoutABlockOfItsOwnIsReported) {
    FixtureFolder::Get();
    const struct {
        const char* text;
        int32_t count;
        int32_t code;
    } cases[] = {
        {"A: *2 {\n\ta: 1,2\n} ,*1 {\n\ta: 9\n} \n", 0, eFbxInvalidFile},
        {"A: *2 {\n\ta: 1,2\n}  {\n\tX: 1\n}\n", 0, eFbxInvalidFile},
        {"A: 7,*2 {\n\ta: 1,2\n} ,5\n", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Opened opened(WriteText("array_not_alone.fbx", c.text));
        ASSERT_TRUE(opened.ok);
        ASSERT_TRUE(opened.file.OpenReadField("A"));
        int32_t count = -1;
        while (opened.file.RemainingValueCount() > 0 && opened.file.CurrentValueType() != 'a') {
            opened.file.ReadIntValue();
        }
        opened.file.ReadIntArrayValue(count);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(opened.status.Code(), c.code);
    }
}

// Text arrays convert each element exactly as the matching getter converts a value text,
// and refuse what it refuses: a real's spelling that is no whole number ("1e-40") is
// damage in an integer array (internal/FbxTextNumbers.h) and read by an integer getter.
// Whole numbers in a byte's signed or unsigned range read as their bits in every width.
TEST(FbxFieldFileTest, TextArraysConvertLikeTheGetters) {
    const std::string wholes = "-128,255,127,-1";
    const std::string texts = wholes + ",1e-40,4.9e-324,7,0";
    const std::string wholeTexts = wholes + ",7,0";
    constexpr int32_t kReals[] = {4, 5};  // the texts spelled as reals
    std::string body = "T: " + texts + "\n";
    for (const char* name : {"F", "D"}) body += std::string(name) + ": *8 {\n\ta: " + texts + "\n}\n";
    for (const char* name : {"B", "C", "I", "U", "L"}) {
        body += std::string(name) + ": *6 {\n\ta: " + wholeTexts + "\n}\n";
        body += std::string(name) + "Real: *8 {\n\ta: " + texts + "\n}\n";
    }
    FixtureFolder::Get();
    Opened opened(WriteText("array_texts.fbx", body));
    ASSERT_TRUE(opened.ok);
    FbxFieldFile& f = opened.file;

    struct Expected {
        uint8_t byteValue;
        bool boolValue;
        int32_t intValue;
        uint32_t uintValue;
        float floatValue;
        double doubleValue;
        int64_t int64Value;
    };
    const Expected expected[8] = {
        {128, true, -128, 4294967168u, -128.0f, -128.0, -128},
        {255, true, 255, 255u, 255.0f, 255.0, 255},
        {127, true, 127, 127u, 127.0f, 127.0, 127},
        {255, true, -1, 4294967295u, -1.0f, -1.0, -1},
        {1, true, 1, 1u, 0.0f, 1e-40, 1},  // a denormal float reads as 0
        {4, true, 4, 4u, 0.0f, 0.0, 4},    // so does a denormal double
        {7, true, 7, 7u, 7.0f, 7.0, 7},
        {0, false, 0, 0u, 0.0f, 0.0, 0},
    };

    int32_t count = -1;
    auto arrayOf = [&](const char* name, auto read, int32_t expectedCount) {
        EXPECT_TRUE(f.OpenReadField(name)) << name;
        auto* items = (f.*read)(count);
        EXPECT_EQ(count, expectedCount) << name;
        f.CloseReadField();
        return items;
    };
    const float* floats = arrayOf("F", &FbxFieldFile::ReadFloatArrayValue, 8);
    const double* doubles = arrayOf("D", &FbxFieldFile::ReadDoubleArrayValue, 8);
    const uint8_t* bytes = arrayOf("C", &FbxFieldFile::ReadByteArrayValue, 6);
    const bool* bools = arrayOf("B", &FbxFieldFile::ReadBoolArrayValue, 6);
    const int32_t* ints = arrayOf("I", &FbxFieldFile::ReadIntArrayValue, 6);
    const uint32_t* uints = arrayOf("U", &FbxFieldFile::ReadUIntArrayValue, 6);
    const int64_t* int64s = arrayOf("L", &FbxFieldFile::ReadInt64ArrayValue, 6);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(opened.status.Code(), 0);

    for (int32_t k = 0, whole = 0; k < 8; ++k) {
        const Expected& e = expected[k];
        EXPECT_EQ(floats[k], e.floatValue) << k;
        EXPECT_EQ(doubles[k], e.doubleValue) << k;
        if (k != kReals[0] && k != kReals[1]) {
            EXPECT_EQ(bytes[whole], e.byteValue) << k;
            EXPECT_EQ(bools[whole], e.boolValue) << k;
            EXPECT_EQ(ints[whole], e.intValue) << k;
            EXPECT_EQ(uints[whole], e.uintValue) << k;
            EXPECT_EQ(int64s[whole], e.int64Value) << k;
            ++whole;
        }

        // The same text read as a single value gives the same number.
        auto single = [&](auto read) {
            EXPECT_TRUE(f.OpenReadFieldAt("T", 0));
            for (int32_t skip = 0; skip < k; ++skip) f.ReadStringValue();
            auto value = (f.*read)();
            f.CloseReadField();
            return value;
        };
        if (k != kReals[0] && k != kReals[1]) {
            EXPECT_EQ(single(&FbxFieldFile::ReadByteValue), e.byteValue) << k;
            EXPECT_EQ(single(&FbxFieldFile::ReadIntValue), e.intValue) << k;
            EXPECT_EQ(single(&FbxFieldFile::ReadUIntValue), e.uintValue) << k;
            EXPECT_EQ(single(&FbxFieldFile::ReadInt64Value), e.int64Value) << k;
        }
        EXPECT_EQ(single(&FbxFieldFile::ReadFloatValue), e.floatValue) << k;
        EXPECT_EQ(single(&FbxFieldFile::ReadDoubleValue), e.doubleValue) << k;
    }
    EXPECT_EQ(opened.status.Code(), 0);

    // The reals read by an integer getter are damage, one by one.
    for (const int32_t k : kReals) {
        auto damages = [&](auto read) {
            EXPECT_TRUE(f.OpenReadFieldAt("T", 0));
            for (int32_t skip = 0; skip < k; ++skip) f.ReadStringValue();
            (f.*read)();
            f.CloseReadField();
            EXPECT_EQ(opened.status.Code(), 7) << k;
            opened.status.Clear();
        };
        damages(&FbxFieldFile::ReadIntValue);
        damages(&FbxFieldFile::ReadUIntValue);
        damages(&FbxFieldFile::ReadInt64Value);
    }

    // The same integer arrays with the reals among them are damage.
    arrayOf("CReal", &FbxFieldFile::ReadByteArrayValue, 0);
    arrayOf("BReal", &FbxFieldFile::ReadBoolArrayValue, 0);
    arrayOf("IReal", &FbxFieldFile::ReadIntArrayValue, 0);
    arrayOf("UReal", &FbxFieldFile::ReadUIntArrayValue, 0);
    arrayOf("LReal", &FbxFieldFile::ReadInt64ArrayValue, 0);
    EXPECT_EQ(opened.status.Code(), 7);
}

}  // namespace
}  // namespace vuvuvu
