#include "vuvuvu/fieldfile/internal/FbxFieldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "FbxFixtures.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"
#include "vuvuvu/base/threads/internal/FbxTaskPool.h"
#include "vuvuvu/fieldfile/internal/FbxArrayDecodeAhead.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {
namespace {

using testing::FixturePath;

// A fixture opened on a root channel with its top-level block loaded.
struct LoadedFile {
    FbxFileChannel channel;
    FbxFieldBlock* block = nullptr;
    bool swapped;
    bool loaded = false;

    LoadedFile(const std::string& name, int32_t version, bool byteSwapped = false, int64_t start = 27)
        : swapped(byteSwapped) {
        EXPECT_TRUE(channel.Open(FixturePath(name).c_str(), FbxOpenMode::eRead)) << name;
        FbxRecordWidth width = version >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow;
        block = new FbxFieldBlock(&channel, start, true, byteSwapped, width);
        loaded = block->Load();
    }
    ~LoadedFile() { delete block; }

    FbxFieldValues* Occurrence(FbxFieldBlock* in, const char* name, int32_t i = 0) {
        FbxFieldGroup* group = in->FindGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group ? group->At(i) : nullptr;
    }
    // The child block of a record, bounded by the record's end.
    static FbxFieldBlock* Enter(FbxFieldBlock* in, FbxFieldValues* record) {
        return in->OpenChildBlock(record->ChildOffset(), record->ChildEnd());
    }
};

struct FileCase {
    const char* name;
    int32_t version;
    bool swapped;
};

TEST(FbxFieldBlock, TypedValuesReadBackInBothWidthsAndByteOrders) {
    const FileCase files[] = {{"values_7400.fbx", 7400, false},
                              {"values_7500.fbx", 7500, false},
                              {"values_swapped_7400.fbx", 7400, true}};
    for (const FileCase& file : files) {
        SCOPED_TRACE(file.name);
        LoadedFile f(file.name, file.version, file.swapped);
        ASSERT_TRUE(f.loaded);
        FbxFieldValues* v = f.Occurrence(f.block, "vALUES");  // names match without regard to case
        ASSERT_NE(v, nullptr);
        const bool s = f.swapped;
        ASSERT_EQ(v->Count(), 16);
        EXPECT_EQ(std::string("CCZYIIFFLDDSSSRR"),
                  std::string({v->TypeCodeAt(0), v->TypeCodeAt(1), v->TypeCodeAt(2), v->TypeCodeAt(3),
                               v->TypeCodeAt(4), v->TypeCodeAt(5), v->TypeCodeAt(6), v->TypeCodeAt(7),
                               v->TypeCodeAt(8), v->TypeCodeAt(9), v->TypeCodeAt(10), v->TypeCodeAt(11),
                               v->TypeCodeAt(12), v->TypeCodeAt(13), v->TypeCodeAt(14), v->TypeCodeAt(15)}));
        EXPECT_EQ(v->CharAt(0, s), 'x');
        EXPECT_EQ(v->CharAt(1, s), 1);
        EXPECT_EQ(v->ByteAt(2, s), 200);
        EXPECT_EQ(v->ShortAt(3, s), -12345);
        EXPECT_EQ(v->IntAt(4, s), -123456789);
        EXPECT_EQ(v->IntAt(5, s), 2147483647);
        EXPECT_EQ(v->UIntAt(5, s), 2147483647u);
        EXPECT_EQ(v->FloatAt(6, s), 1.5f);
        EXPECT_EQ(v->DoubleAt(7, s), -0.25);
        EXPECT_EQ(v->Int64At(8, s), -1234567890123456789LL);
        EXPECT_EQ(v->DoubleAt(9, s), 3.141592653589793);
        EXPECT_EQ(v->FloatAt(9, s), 3.1415927f);
        EXPECT_EQ(v->DoubleAt(10, s), -2.5e-300);
        EXPECT_EQ(v->FloatAt(10, s), 0.0f);  // narrowed to a denormal, read as 0
        EXPECT_STREQ(v->StringAt(11, s), "hello");
        EXPECT_STREQ(v->StringAt(12, s), "");
        EXPECT_STREQ(v->StringAt(13, s), "Model::Cube");
        int32_t length = -1;
        bool complete = false;
        const auto* bytes = static_cast<const unsigned char*>(v->BinaryAt(14, length, complete, s));
        ASSERT_EQ(length, 16);
        EXPECT_TRUE(complete);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(bytes[k], k);
        EXPECT_EQ(v->BinaryAt(15, length, complete, s), nullptr);
        EXPECT_EQ(length, 0);

        // Integer getters read only inside their own value: narrower integers are
        // widened, other values too narrow for the getter answer 0.
        EXPECT_EQ(v->IntAt(0, s), 'x');
        EXPECT_EQ(v->ShortAt(2, s), 200);
        EXPECT_EQ(v->Int64At(3, s), -12345);
        EXPECT_EQ(v->Int64At(4, s), -123456789);
        EXPECT_EQ(v->Int64At(6, s), 0);
        EXPECT_EQ(v->CharAt(4, s), 0);
        EXPECT_EQ(v->FloatAt(4, s), 0.0f);
        EXPECT_STREQ(v->StringAt(4, s), "");
        for (int32_t outside : {-1, 16, 1000}) {
            EXPECT_EQ(v->IntAt(outside, s), 0);
            EXPECT_EQ(v->DoubleAt(outside, s), 0.0);
            EXPECT_STREQ(v->StringAt(outside, s), "");
            EXPECT_EQ(v->TypeCodeAt(outside), 'S');
        }

        if (file.swapped) continue;
        FbxFieldValues* empty = f.Occurrence(f.block, "Empty");
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->Count(), 0);
        FbxFieldValues* many = f.Occurrence(f.block, "Many");
        ASSERT_NE(many, nullptr);
        ASSERT_EQ(many->Count(), 300);
        for (int32_t i : {0, 7, 8, 9, 255, 299}) EXPECT_EQ(many->IntAt(i, s), i);
    }
}

TEST(FbxFieldValues, TextValuesConvertWithClamps) {
    FbxFieldValues v;
    const char* texts[] = {"99999999999", "-40000", "123", "-9223372036854775808",
                           "4.9e-324",    "1e-40",  "*3",  "abc"};
    for (const char* text : texts) v.AddText(text);
    ASSERT_EQ(v.Count(), 8);
    EXPECT_FALSE(v.IsBinary());
    EXPECT_EQ(v.IntAt(0, false), 2147483647);
    EXPECT_EQ(v.ShortAt(1, false), 32767);
    EXPECT_EQ(v.IntAt(1, false), -40000);
    EXPECT_EQ(v.ShortAt(2, false), 123);
    EXPECT_EQ(v.ByteAt(2, false), 123);
    EXPECT_EQ(v.ByteAt(0, false), 255);  // the low byte, as for any wider number
    EXPECT_EQ(v.ByteAt(1, false), 192);
    EXPECT_EQ(v.Int64At(3, false), INT64_MIN);  // the smallest value reads as itself
    EXPECT_EQ(v.UInt64At(2, false), 123u);
    EXPECT_EQ(v.DoubleAt(4, false), 0.0);  // denormal
    EXPECT_EQ(v.FloatAt(5, false), 0.0f);  // denormal once narrowed
    EXPECT_EQ(v.DoubleAt(5, false), 1e-40);
    EXPECT_EQ(v.TypeCodeAt(6), 'a');
    EXPECT_EQ(v.TypeCodeAt(7), 'S');
    EXPECT_EQ(v.TypeCodeAt(99), 'S');
    EXPECT_EQ(v.CharAt(7, false), 'a');
    EXPECT_STREQ(v.StringAt(7, false), "abc");
    EXPECT_STREQ(v.StringAt(8, false), "");
    EXPECT_EQ(v.IntAt(8, false), 0);

    FbxFieldValues encoded;
    encoded.AddText("YWJj");
    encoded.AddText("");
    encoded.AddText("Y!Jj");
    int32_t length = 0;
    bool complete = false;
    const void* bytes = encoded.BinaryAt(0, length, complete, false);
    ASSERT_EQ(length, 3);
    EXPECT_EQ(std::memcmp(bytes, "abc", 3), 0);
    EXPECT_EQ(encoded.BinaryAt(1, length, complete, false), nullptr);
    EXPECT_EQ(encoded.BinaryAt(2, length, complete, false), nullptr);
    EXPECT_EQ(length, 0);
}

TEST(FbxFieldValues, ParseRecordsLongerThanTheInlineOffsets) {
    // 300 value bytes: beyond what one-byte offsets reach.
    struct Case {
        const char* name;
        int32_t count;
        std::vector<unsigned char> bytes;
        int32_t binaryIndex;
        int32_t binaryLength;
    };
    auto record = [](std::initializer_list<std::vector<unsigned char>> values) {
        std::vector<unsigned char> bytes;
        for (const auto& value : values) bytes.insert(bytes.end(), value.begin(), value.end());
        return bytes;
    };
    auto raw = [](int32_t length) {
        std::vector<unsigned char> value = {'R'};
        for (int k = 0; k < 4; ++k) value.push_back(uint8_t(uint32_t(length) >> (8 * k)));
        value.resize(value.size() + size_t(length), 0xAB);
        return value;
    };
    const std::vector<unsigned char> int7 = {'I', 7, 0, 0, 0};
    const Case cases[] = {
        {"no values", 0, std::vector<unsigned char>(300, 0), -1, 0},
        {"one long value", 1, raw(295), 0, 295},
        {"a long value after a short one", 2, record({int7, raw(290)}), 1, 290},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bytes.size(), 300u);
        FbxFieldValues v;
        ASSERT_TRUE(v.Parse(c.count, 300, reinterpret_cast<const char*>(c.bytes.data()), false, false));
        EXPECT_EQ(v.Count(), c.count);
        if (c.binaryIndex < 0) continue;
        int32_t length = 0;
        bool complete = false;
        const auto* bytes =
            static_cast<const unsigned char*>(v.BinaryAt(c.binaryIndex, length, complete, false));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(length, c.binaryLength);
        EXPECT_TRUE(complete);
        EXPECT_EQ(bytes[0], 0xAB);
        EXPECT_EQ(bytes[length - 1], 0xAB);
        if (c.binaryIndex == 1) {
            EXPECT_EQ(v.IntAt(0, false), 7);
        }
    }
}

// A record of plain numbers all of one type is read in one pass; every number comes
// out as the getter of its kind reads it one at a time, denormals, NaN and numbers
// past int32 included, in both byte orders. Mixed or cut records are not uniform.
TEST(FbxFieldValues, UniformNumbersReadAsTheirOwnGetters) {
    struct Case {
        const char* name;
        char code;
        int32_t width;
        std::vector<double> numbers;  // stored as the code's type
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"bytes", 'C', 1, {0, 1, 200, 255, 7, 9, 3, 4, 5, 6}},
        {"shorts", 'Y', 2, {-32768, -1, 0, 1, 32767, 5, 6, 7, 8, 9}},
        {"ints", 'I', 4, {-2147483648.0, -5, 0, 5, 2147483647.0, 1, 2, 3, 4, 6}},
        {"int64s", 'L', 8, {-1e12, -2147483649.0, 2147483648.0, 1e12, -3, 3, 0, 1, 2, 4}},
        {"floats", 'F', 4, {1.5, -2.25, 1e-39, 3e38, -3e38, nan, 0.0, 2147483648.0, -0.5, 7.75}},
        {"doubles", 'D', 8, {1.5, -2.25, 1e-310, 1e300, -1e300, nan, -0.0, 2147483647.5, -2147483648.5, 0.1}},
    };
    for (const Case& c : cases) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swapped ? " swapped" : ""));
            std::vector<unsigned char> bytes;
            for (double number : c.numbers) {
                unsigned char stored[8];
                if (c.code == 'F') {
                    const float value = float(number);
                    std::memcpy(stored, &value, 4);
                } else if (c.code == 'D') {
                    std::memcpy(stored, &number, 8);
                } else {
                    const int64_t value = int64_t(number);
                    std::memcpy(stored, &value, size_t(c.width));  // little-endian host
                }
                if (swapped) std::reverse(stored, stored + c.width);
                bytes.push_back(uint8_t(c.code));
                bytes.insert(bytes.end(), stored, stored + c.width);
            }
            const int32_t count = int32_t(c.numbers.size());
            FbxFieldValues v;
            ASSERT_TRUE(v.Parse(count, int32_t(bytes.size()), reinterpret_cast<const char*>(bytes.data()),
                                swapped, false));
            std::vector<double> reals(size_t(count) + 1, -7.0);
            std::vector<int32_t> ints(size_t(count) + 1, -7);
            ASSERT_EQ(v.CopyUniformNumbers(1, reals.data(), count), count - 1);
            ASSERT_EQ(v.CopyUniformNumbers(0, ints.data(), 3), 3);
            ASSERT_EQ(v.CopyUniformNumbers(3, ints.data() + 3, count), count - 3);
            EXPECT_EQ(reals[size_t(count) - 1], -7.0);
            EXPECT_EQ(ints[size_t(count)], -7);
            for (int32_t i = 0; i < count; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(v.TypeCodeAt(i), c.code);
                const bool real = c.code == 'F' || c.code == 'D';
                if (!real) {
                    EXPECT_EQ(v.Int64At(i, swapped), int64_t(c.numbers[size_t(i)]));
                }
                const double one =
                    real ? (c.code == 'F' ? double(v.FloatAt(i, swapped)) : v.DoubleAt(i, swapped))
                         : double(v.Int64At(i, swapped));
                if (i > 0) {
                    EXPECT_EQ(std::memcmp(&reals[size_t(i) - 1], &one, 8), 0) << one;
                }
                const double clamped =
                    std::isnan(one) ? 0.0 : std::fmin(std::fmax(one, -2147483648.0), 2147483647.0);
                EXPECT_EQ(ints[size_t(i)], int32_t(clamped));
            }
        }
    }

    // Mixed types, a cut last value, and text values: no one-pass read, while the
    // getters still read every value there is.
    std::vector<unsigned char> mixed;
    for (int k = 0; k < 10; ++k) mixed.insert(mixed.end(), {'I', uint8_t(k), 0, 0, 0});
    mixed[25] = 'F';
    FbxFieldValues m;
    ASSERT_TRUE(
        m.Parse(10, int32_t(mixed.size()), reinterpret_cast<const char*>(mixed.data()), false, false));
    double out[10];
    EXPECT_EQ(m.CopyUniformNumbers(0, out, 10), -1);
    EXPECT_EQ(m.IntAt(9, false), 9);
    mixed[25] = 'I';
    FbxFieldValues cut;
    EXPECT_FALSE(
        cut.Parse(10, int32_t(mixed.size()) - 1, reinterpret_cast<const char*>(mixed.data()), false, false));
    EXPECT_EQ(cut.CopyUniformNumbers(0, out, 10), -1);
    FbxFieldValues ascii;
    for (int k = 0; k < 10; ++k) ascii.AddText("1");
    EXPECT_EQ(ascii.CopyUniformNumbers(0, out, 10), -1);
}

// A text quoted with more beside its quotes is one value that is no number, whatever
// it reads as, counted once: in a copy from the start and from past it alike.
TEST(FbxFieldValues, TextsQuotedWithMoreAreNoNumbersCountedOnce) {
    FbxFieldValues v;
    v.AddText("1");
    v.AddText("x", true);  // "x"y
    v.AddText("2", true);  // "2"y
    v.AddText("x");
    v.AddText("3");
    double reals[5] = {-7, -7, -7, -7, -7};
    int32_t ints[5] = {-7, -7, -7, -7, -7};
    int32_t notNumbers = -1;
    ASSERT_EQ(v.CopyTextNumbers(0, reals, 5, notNumbers), 5);
    EXPECT_EQ(notNumbers, 3);
    EXPECT_EQ(std::vector<double>(reals, reals + 5), (std::vector<double>{1, 0, 0, 0, 3}));
    ASSERT_EQ(v.CopyTextNumbers(2, ints, 5, notNumbers), 3);
    EXPECT_EQ(notNumbers, 2);
    EXPECT_EQ(std::vector<int32_t>(ints, ints + 5), (std::vector<int32_t>{0, 0, 3, -7, -7}));
}

// A base64 chunk's length alone: past the most bytes a value holds it is too long,
// not a length of no multiple of 4, and the padding counts in what it decodes to.
TEST(FbxFieldValues, TextChunkLengthsSayTheirOwnFault) {
    using Fault = FbxFieldValues::ChunkFault;
    const int64_t groups = 715827883;  // 3 bytes each: two more than INT32_MAX
    const struct {
        int64_t length;
        int32_t padding;
        Fault fault;
    } kCases[] = {
        {0, 0, Fault::eEmpty},
        {6, 0, Fault::eLength},
        {4, 2, Fault::eNone},
        {4 * (groups - 1), 0, Fault::eNone},
        {4 * groups, 2, Fault::eNone},  // INT32_MAX bytes exactly
        {4 * groups, 1, Fault::eTooLong},
        {4 * groups, 0, Fault::eTooLong},
        {int64_t{1} << 60, 0, Fault::eTooLong},
        {(int64_t{1} << 60) + 2, 0, Fault::eLength},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(FbxFieldValues::TextChunkLengthFault(c.length, c.padding), c.fault)
            << c.length << " " << c.padding;
}

// Texts added in a batch over one base, between texts added one by one, read in
// order, each as a string up to a NUL it holds and as a number with all its bytes; the
// batch's quoted marks land on their own values.
TEST(FbxFieldValues, TextsAddedInABatchReadInOrder) {
    static const char kBase[] = "7,5\0y,\"4\"z,";
    FbxFieldValues v;
    v.AddText("first");
    const FbxFieldValues::TextPlace places[] = {{0, 1}, {2, 3}, {7, 1}, {11, 0}};
    const int32_t quoted[] = {2};
    v.AddTexts(kBase, places, 4, quoted, 1);
    v.AddText("8", true);
    v.AddText("9");
    ASSERT_EQ(v.Count(), 7);
    std::vector<std::string> texts;
    std::vector<bool> marks;
    for (int32_t i = 0; i < v.Count(); ++i) {
        texts.push_back(v.StringAt(i, false));
        marks.push_back(v.IsQuotedWithMore(i));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "7", "5", "4", "", "8", "9"}));
    EXPECT_EQ(marks, (std::vector<bool>{false, false, false, true, false, true, false}));
    double reals[6] = {};
    int32_t notNumbers = -1;
    ASSERT_EQ(v.CopyTextNumbers(1, reals, 6, notNumbers), 6);
    EXPECT_EQ(notNumbers, 4);
    EXPECT_EQ(std::vector<double>(reals, reals + 6), (std::vector<double>{7, 0, 0, 0, 0, 9}));
}

// A long list of plain numbers copied whole gives its pages back and reads them again
// from the file, answering as before; its neighbours keep theirs. A file changed under
// the reader (cut short, a type code changed, a number changed in place) leaves the
// record lost and empty: it never answers other values than it first did, nor reads
// by a stale stride.
TEST(FbxFieldValues, ReleasedListsReadAgainFromTheFile) {
    const std::vector<unsigned char> original = testing::ReadWholeFile(FixturePath("plain_lists_6100.fbx"));
    const size_t points = testing::OffsetAfter(original, "Points");  // the first type code
    ASSERT_LT(points + 9 * 30000, original.size());
    struct Case {
        const char* name;
        size_t cut;  // the file's new length; 0: its own
        size_t at;   // where a type code is overwritten; 0: none
        char code;
    };
    const Case cases[] = {
        {"unchanged", 0, 0, 0},
        {"cut short", points + 9 * 100, 0, 0},
        {"the first type code", 0, points, 'I'},
        {"a later type code", 0, points + 9 * 20000, 'F'},
        {"a number's last byte", 0, points + 9 * 20000 + 8, '\x55'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WriteWholeFile(testing::ScratchPath("plain_lists_released.fbx"), original);
        LoadedFile f("plain_lists_released.fbx", 6100);
        ASSERT_TRUE(f.loaded);
        FbxFieldBlock* objects = f.Enter(f.block, f.Occurrence(f.block, "Objects"));
        ASSERT_TRUE(objects->Load());
        FbxFieldBlock* geometry = f.Enter(objects, f.Occurrence(objects, "Geometry"));
        ASSERT_TRUE(geometry->Load());
        FbxFieldValues* values = f.Occurrence(geometry, "Points");
        std::vector<double> first(30000), again(30000, -7.0);
        ASSERT_EQ(values->CopyUniformNumbers(0, first.data(), 30000), 30000);
        values->ReleaseValueBytes();
        ASSERT_TRUE(values->IsReleased());
        EXPECT_EQ(f.Occurrence(geometry, "After")->IntAt(0, false), 7);
        int32_t indices[2] = {};
        EXPECT_EQ(f.Occurrence(geometry, "Indices")->CopyUniformNumbers(54998, indices, 2), 2);
        EXPECT_EQ(indices[1], (54999 * 7919) % 100003 - 50000);

        std::vector<unsigned char> changed = original;
        if (c.cut) changed.resize(c.cut);
        if (c.at) changed[c.at] = uint8_t(c.code);
        testing::WriteWholeFile(testing::ScratchPath("plain_lists_released.fbx"), changed);
        const bool unchanged = c.at == 0 && c.cut == 0;
        EXPECT_EQ(values->Reload(f.channel), unchanged);
        EXPECT_FALSE(values->IsReleased());
        EXPECT_EQ(values->IsLost(), !unchanged);
        if (unchanged) {
            EXPECT_EQ(values->Count(), 30000);
            ASSERT_EQ(values->CopyUniformNumbers(0, again.data(), 30000), 30000);
            EXPECT_EQ(std::memcmp(first.data(), again.data(), sizeof(double) * 30000), 0);
            EXPECT_EQ(values->DoubleAt(29999, false), 29999 * 0.5 - 7000.25);
        } else {
            EXPECT_EQ(values->Count(), 0);
            EXPECT_EQ(values->CopyUniformNumbers(0, again.data(), 30000), 0);
            EXPECT_EQ(values->DoubleAt(0, false), 0.0);
        }
        EXPECT_EQ(f.Occurrence(geometry, "After")->IntAt(0, false), 7);
    }
}

// A text's view is the text StringAt copies: the record's own bytes where it holds the
// text whole, so the view outlives later decodes; the joined class-and-name text is
// StringAt's own.
TEST(FbxFieldValues, StringViewsReadAsTheCopiedTexts) {
    auto text = [](const std::string& characters) {
        std::vector<unsigned char> value = {'S'};
        for (int k = 0; k < 4; ++k) value.push_back(uint8_t(uint32_t(characters.size()) >> (8 * k)));
        value.insert(value.end(), characters.begin(), characters.end());
        return value;
    };
    std::vector<unsigned char> bytes;
    const std::vector<unsigned char> values[] = {
        text("Plain"),
        text(""),
        text(std::string("Cut\0rest", 8)),
        text(std::string("Name\0\x01"
                         "Class",
                         11)),
        {'I', 7, 0, 0, 0},
    };
    for (const auto& value : values) bytes.insert(bytes.end(), value.begin(), value.end());
    FbxFieldValues binary;
    ASSERT_TRUE(
        binary.Parse(5, int32_t(bytes.size()), reinterpret_cast<const char*>(bytes.data()), false, false));
    FbxFieldValues ascii;
    for (const char* value : {"Plain", "", "Cut", "Class::Name"}) ascii.AddText(value);

    for (FbxFieldValues* record : {&binary, &ascii}) {
        for (int32_t i = -1; i <= 5; ++i) {
            SCOPED_TRACE(i);
            const std::string copied = record->StringAt(i, false);
            EXPECT_EQ(std::string(record->StringViewAt(i, false)), copied);
        }
        const std::string_view plain = record->StringViewAt(0, false);
        EXPECT_STREQ(record->StringAt(3, false), "Class::Name");
        EXPECT_EQ(plain, "Plain");
    }
    EXPECT_EQ(binary.StringViewAt(0, false).data(), reinterpret_cast<const char*>(bytes.data()) + 5);

    // The parts as stored: a name and its class, or one text.
    const FbxStoredText twoParts = binary.StoredTextAt(3, false);
    EXPECT_TRUE(twoParts.twoParts);
    EXPECT_EQ(twoParts.text, "Name");
    EXPECT_EQ(twoParts.className, "Class");
    const FbxStoredText plain = binary.StoredTextAt(2, false);
    EXPECT_FALSE(plain.twoParts);
    EXPECT_EQ(plain.text, "Cut");
    EXPECT_EQ(ascii.StoredTextAt(3, false).text, "Class::Name");
    EXPECT_FALSE(ascii.StoredTextAt(3, false).twoParts);
}

template <typename T>
using ArrayGetter = const T* (FbxFieldValues::*)(int32_t, int32_t&, bool);

template <typename T>
std::vector<T> Decoded(FbxFieldValues* values, ArrayGetter<T> getter, int32_t i, bool byteSwapped) {
    int32_t n = -1;
    const T* data = (values->*getter)(i, n, byteSwapped);
    EXPECT_EQ(data == nullptr, n == 0);
    return data ? std::vector<T>(data, data + n) : std::vector<T>();
}

TEST(FbxFieldBlock, ArraysRawAndCompressedDecode) {
    std::vector<int32_t> zipInts;
    std::vector<double> zipDoubles;
    for (int k = 0; k < 5000; ++k) {
        zipInts.push_back(int32_t((int64_t(k) * 7919) % 100003 - 50000));
        zipDoubles.push_back(k * 0.5 - 3.0);
    }
    const FileCase files[] = {{"arrays_7400.fbx", 7400, false},
                              {"arrays_7500.fbx", 7500, false},
                              {"arrays_swapped_7500.fbx", 7500, true}};
    for (const FileCase& file : files) {
        SCOPED_TRACE(file.name);
        LoadedFile f(file.name, file.version, file.swapped);
        ASSERT_TRUE(f.loaded);
        const bool s = f.swapped;
        int32_t n = -1;
        EXPECT_EQ(Decoded(f.Occurrence(f.block, "RawInts"), &FbxFieldValues::IntArrayAt, 0, s),
                  (std::vector<int32_t>{1, -2, 3, 2147483647}));
        EXPECT_EQ(Decoded(f.Occurrence(f.block, "ZipInts"), &FbxFieldValues::IntArrayAt, 0, s), zipInts);
        EXPECT_EQ(Decoded(f.Occurrence(f.block, "RawDoubles"), &FbxFieldValues::DoubleArrayAt, 0, s),
                  (std::vector<double>{0.5, -1.25, 1e300}));
        EXPECT_EQ(Decoded(f.Occurrence(f.block, "ZipDoubles"), &FbxFieldValues::DoubleArrayAt, 0, s),
                  zipDoubles);
        EXPECT_EQ(Decoded(f.Occurrence(f.block, "ZipOne"), &FbxFieldValues::FloatArrayAt, 0, s),
                  (std::vector<float>{2.5f}));
        EXPECT_EQ(f.Occurrence(f.block, "ZipEmpty")->Int64ArrayAt(0, n, s), nullptr);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(f.Occurrence(f.block, "RawEmpty")->IntArrayAt(0, n, s), nullptr);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(Decoded(f.Occurrence(f.block, "Longs"), &FbxFieldValues::Int64ArrayAt, 0, s),
                  (std::vector<int64_t>{-(int64_t(1) << 62), 7, int64_t(1) << 40}));
        EXPECT_EQ(Decoded(f.Occurrence(f.block, "Floats"), &FbxFieldValues::FloatArrayAt, 0, s),
                  (std::vector<float>{0.25f, -8.0f}));
        FbxFieldValues* bytes = f.Occurrence(f.block, "Bytes");
        EXPECT_EQ(Decoded(bytes, &FbxFieldValues::ByteArrayAt, 0, s), (std::vector<uint8_t>{0, 127, 255}));
        EXPECT_EQ(Decoded(bytes, &FbxFieldValues::BoolArrayAt, 1, s), (std::vector<bool>{true, false, true}));

        // Values after an array are found past its header and data.
        FbxFieldValues* mixed = f.Occurrence(f.block, "Mixed");
        ASSERT_EQ(mixed->Count(), 5);
        EXPECT_EQ(mixed->IntAt(0, s), 7);
        EXPECT_EQ(Decoded(mixed, &FbxFieldValues::DoubleArrayAt, 1, s), (std::vector<double>{1.0, 2.0}));
        EXPECT_STREQ(mixed->StringAt(2, s), "after");
        EXPECT_EQ(Decoded(mixed, &FbxFieldValues::IntArrayAt, 3, s), (std::vector<int32_t>{9}));
        EXPECT_EQ(mixed->IntAt(4, s), -7);
        // Wrong element width or a value that is no array: empty.
        EXPECT_EQ(f.Occurrence(f.block, "RawInts")->DoubleArrayAt(0, n, s), nullptr);
        EXPECT_EQ(mixed->IntArrayAt(0, n, s), nullptr);
        EXPECT_EQ(n, 0);
    }
}

TEST(FbxFieldBlock, ChildBlocksShareTheParentBufferAndOccurrencesKeepFileOrder) {
    for (int32_t version : {7400, 7500}) {
        SCOPED_TRACE(version);
        LoadedFile f("nested_" + std::to_string(version) + ".fbx", version);
        ASSERT_TRUE(f.loaded);
        EXPECT_EQ(f.block->GroupCount(), 2);
        FbxFieldValues* objects = f.Occurrence(f.block, "Objects");
        ASSERT_NE(objects->ChildOffset(), 0);
        FbxFieldBlock* children = f.Enter(f.block, objects);
        EXPECT_EQ(children->Parent(), f.block);
        EXPECT_EQ(children->Capacity(), f.block->Capacity() - f.block->Used());
        ASSERT_TRUE(children->Load());

        // "Model" and "model" are occurrences of one field, in file order.
        FbxFieldGroup* models = children->FindGroup("MODEL");
        ASSERT_EQ(models->Count(), 2);
        EXPECT_EQ(models->At(0)->Int64At(0, false), 1001);
        EXPECT_STREQ(models->At(0)->StringAt(1, false), "Model::Cube");
        EXPECT_EQ(models->At(1)->Int64At(0, false), 1003);
        EXPECT_EQ(models->At(1)->ChildOffset(), 0);

        FbxFieldBlock* modelChildren = f.Enter(children, models->At(0));
        ASSERT_TRUE(modelChildren->Load());
        EXPECT_EQ(f.Occurrence(modelChildren, "Version")->IntAt(0, false), 232);
        FbxFieldBlock* properties = f.Enter(modelChildren, f.Occurrence(modelChildren, "Properties70"));
        ASSERT_TRUE(properties->Load());
        FbxFieldGroup* p = properties->FindGroup("P");
        ASSERT_EQ(p->Count(), 2);
        EXPECT_STREQ(p->At(0)->StringAt(0, false), "Lcl Translation");
        EXPECT_EQ(p->At(0)->DoubleAt(6, false), 3.0);
        EXPECT_STREQ(p->At(1)->StringAt(0, false), "Visibility");

        // Leaving a child and entering the next reuses the same buffer tail.
        FbxFieldBlock* geometry = f.Enter(children, f.Occurrence(children, "Geometry"));
        ASSERT_TRUE(geometry->Load());
        int32_t n = 0;
        const double* vertices = f.Occurrence(geometry, "Vertices")->DoubleArrayAt(0, n, false);
        ASSERT_EQ(n, 24);
        for (int k = 0; k < 24; ++k) EXPECT_EQ(vertices[k], k);
        FbxFieldValues* emptyList = f.Occurrence(geometry, "EmptyList");
        ASSERT_NE(emptyList->ChildOffset(), 0);
        FbxFieldBlock* none = f.Enter(geometry, emptyList);
        EXPECT_TRUE(none->Load());
        EXPECT_EQ(none->GroupCount(), 0);

        models->current = 1;
        children->SetCurrentGroup(1);
        children->Rewind();
        EXPECT_EQ(children->Child(), nullptr);
        EXPECT_EQ(children->CurrentGroup(), 0);
        EXPECT_EQ(models->current, 0);
    }
}

// A child list must end, null record included, inside its own record; one that would
// run on into the parent's later siblings is unreadable, and the parent stays readable.
TEST(FbxFieldBlock, ChildListsEndInsideTheirRecord) {
    for (int32_t version : {7400, 7500}) {
        SCOPED_TRACE(version);
        LoadedFile f("child_escapes_" + std::to_string(version) + ".fbx", version);
        ASSERT_TRUE(f.loaded);
        EXPECT_EQ(f.block->GroupCount(), 4);

        FbxFieldBlock* good = f.Enter(f.block, f.Occurrence(f.block, "Good"));
        ASSERT_TRUE(good->Load());
        EXPECT_EQ(f.Occurrence(good, "C")->IntAt(0, false), 1);

        FbxFieldValues* outer = f.Occurrence(f.block, "Outer");
        EXPECT_FALSE(f.Enter(f.block, outer)->Load());
        // Unbounded, the same list would take in "Holder" and "Next" as well.
        FbxFieldBlock* unbounded = f.block->OpenChildBlock(outer->ChildOffset(), 0);
        ASSERT_TRUE(unbounded->Load());
        EXPECT_NE(unbounded->FindGroup("Next"), nullptr);

        FbxFieldBlock* holder = f.Enter(f.block, f.Occurrence(f.block, "Holder"));
        ASSERT_TRUE(holder->Load());
        FbxFieldValues* noNull = f.Occurrence(holder, "NoNull");
        EXPECT_EQ(noNull->IntAt(0, false), 7);
        EXPECT_FALSE(f.Enter(holder, noNull)->Load());

        f.block->CloseChildBlock();
        EXPECT_EQ(f.Occurrence(f.block, "Next")->IntAt(0, false), 2);
    }
}

// Refuses any single allocation above 64 MB, so a lying size shows as an exception.
void* CappedMalloc(size_t size) {
    return size > (size_t(64) << 20) ? nullptr : std::malloc(size);
}

struct CappedHandlers {
    FbxMemoryHandlers previous = FbxGetMemoryHandlers();
    CappedHandlers() {
        FbxMemoryHandlers capped = previous;
        capped.malloc = &CappedMalloc;
        FbxSetMemoryHandlers(capped);
    }
    ~CappedHandlers() { FbxSetMemoryHandlers(previous); }
};

TEST(FbxFieldBlock, MalformedFilesAreUnreadableWithoutHugeAllocations) {
    FixturePath("values_7400.fbx");  // writes the catalog
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(testing::FixtureFolder::Get().Path())) {
        std::string name = entry.path().filename().string();
        if (name.rfind("broken_", 0) == 0) names.push_back(name);
    }
    ASSERT_GE(names.size(), 25u);
    CappedHandlers capped;
    for (const std::string& name : names) {
        int32_t version = name.find("_7500") != std::string::npos ? 7500 : 7400;
        bool loaded = true;
        EXPECT_NO_THROW({
            LoadedFile f(name, version);
            loaded = f.loaded;
        }) << name;
        EXPECT_FALSE(loaded) << name;
    }
}

TEST(FbxFieldBlock, LyingArraysReadEmpty) {
    CappedHandlers capped;
    for (int32_t version : {7400, 7500}) {
        SCOPED_TRACE(version);
        LoadedFile f("lying_arrays_" + std::to_string(version) + ".fbx", version);
        ASSERT_TRUE(f.loaded);
        for (int32_t g = 0; g < f.block->GroupCount(); ++g) {
            const char* name = nullptr;
            FbxFieldValues* values = f.block->GroupAt(g, &name)->At(0);
            int32_t n = -1;
            if (std::strcmp(name, "Good") == 0) {
                EXPECT_EQ(Decoded(values, &FbxFieldValues::IntArrayAt, 0, false),
                          (std::vector<int32_t>{1, 2, 3, 4}));
                continue;
            }
            const void* ints = values->IntArrayAt(0, n, false);
            EXPECT_EQ(ints, nullptr) << name;
            EXPECT_EQ(n, 0) << name;
            EXPECT_EQ(values->DoubleArrayAt(0, n, false), nullptr) << name;
        }
    }
}

// Below the root, the first array read decodes every compressed array from it to the
// end of the record entered on the pool; the damaged and the oversized ones fail or
// are left out there, and the reads still find what they decode themselves. Without a
// pool of several threads nothing is decoded ahead.
TEST(FbxFieldBlock, ArraysBelowTheRootDecodeAheadFromTheFirstRead) {
    for (int32_t threads : {0, 1, 4}) {
        SCOPED_TRACE(threads);
        FbxTaskPool pool(threads);
        LoadedFile f("decode_ahead_7400.fbx", 7400);
        ASSERT_TRUE(f.loaded);
        if (threads > 0) f.block->SetDecodePool(&pool);
        FbxFieldBlock* objects = LoadedFile::Enter(f.block, f.Occurrence(f.block, "Objects"));
        ASSERT_TRUE(objects->Load());
        const FbxArrayDecodeAhead* ahead = objects->DecodedAhead();
        ASSERT_EQ(ahead != nullptr, threads > 1);
        FbxFieldBlock* geometry = LoadedFile::Enter(objects, f.Occurrence(objects, "Geometry"));
        ASSERT_TRUE(geometry->Load());
        EXPECT_EQ(geometry->DecodedAhead(), ahead);
        if (ahead) {
            EXPECT_FALSE(ahead->HasRun());
        }
        const std::vector<int32_t> corners =
            Decoded(f.Occurrence(geometry, "PolygonVertexIndex"), &FbxFieldValues::IntArrayAt, 0, false);
        ASSERT_EQ(corners.size(), 6000u);
        EXPECT_EQ(corners[1], 7919 - 50000);
        if (ahead) {
            EXPECT_TRUE(ahead->HasRun());
            // From "PolygonVertexIndex" on: six of the eight lying arrays (the huge and
            // the bomb are left out), the normals and the deformer's two.
            EXPECT_EQ(ahead->Count(), 10);
        }
        // Arrays before the first read are decoded by their reads, as are the lying ones.
        EXPECT_EQ(
            Decoded(f.Occurrence(geometry, "Vertices"), &FbxFieldValues::DoubleArrayAt, 0, false).size(),
            6000u);
        for (const char* lie :
             {"ZipFewer", "ZipMore", "ZipGarbage", "ZipCut", "ZipTrailing", "ZipChecksum"}) {
            int32_t n = -1;
            EXPECT_EQ(f.Occurrence(geometry, lie)->IntArrayAt(0, n, false), nullptr) << lie;
            EXPECT_EQ(n, 0) << lie;
        }
    }
}

// A block wider than the shared-buffer limit keeps its records' own values in one buffer
// of their size, and its children load into buffers of their own. The file is written
// by hand here, sparse where nothing is stored.
TEST(FbxFieldBlock, HugeSpanKeepsOnlyItsOwnValuesInItsBuffer) {
    const uint32_t farRecord = uint32_t(FbxFieldBlock::kSharedBufferLimit) + 1000;
    std::string path = testing::ScratchPath("wide-span.fbx");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto intValue = [&](int32_t v) {
            out.put('I');
            out.write(reinterpret_cast<const char*>(&v), 4);
        };
        out.write("Razerod FBX Binary  \0\x1a\0", 23);
        u32(7400);
        u32(farRecord);  // A: its children end right away; a hole follows
        u32(1);
        u32(5);
        out.put(1);
        out.put('A');
        intValue(42);
        out.write(std::string(13, '\0').data(), 13);
        out.seekp(farRecord);
        u32(farRecord + 19);  // B
        u32(1);
        u32(5);
        out.put(1);
        out.put('B');
        intValue(7);
        out.write(std::string(13, '\0').data(), 13);
    }
    FbxFileChannel channel;
    ASSERT_TRUE(channel.Open(path.c_str(), FbxOpenMode::eRead));
    FbxFieldBlock block(&channel, 27, true, false, FbxRecordWidth::eNarrow);
    ASSERT_TRUE(block.Load());
    EXPECT_EQ(block.Capacity(), 5 + 5 + 1);
    EXPECT_EQ(block.FindGroup("A")->At(0)->IntAt(0, false), 42);
    EXPECT_EQ(block.FindGroup("B")->At(0)->IntAt(0, false), 7);
    FbxFieldValues* a = block.FindGroup("A")->At(0);
    ASSERT_NE(a->ChildOffset(), 0);
    FbxFieldBlock* children = block.OpenChildBlock(a->ChildOffset(), a->ChildEnd());
    EXPECT_EQ(children->Capacity(), 0);  // no room shared after the values
    EXPECT_TRUE(children->Load());
    EXPECT_EQ(children->GroupCount(), 0);
    std::filesystem::remove(path);
}

// Records keep their place while the arena grows, and every record, with whatever it
// owns (texts, decoded scratch), ends with the arena: the sanitizer sees any leak.
TEST(FbxFieldValuesArena, RecordsStayPutAndEndWithTheArena) {
    FbxFieldValuesArena arena;
    std::vector<FbxFieldValues*> records;
    for (int32_t i = 0; i < 100; ++i) {
        FbxFieldValues* values = arena.Add();
        values->SetCursor(i);
        values->AddText("QUJD");  // "ABC" in base64
        records.push_back(values);
    }
    EXPECT_EQ(arena.Count(), 100);
    // 8 first, then as many as it holds: 8, 16, 32 and 64 more.
    EXPECT_EQ(arena.ChunkCount(), 5);
    for (int32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(records[size_t(i)]->Cursor(), i);
        int32_t length = 0;
        bool complete = false;
        const void* bytes = records[size_t(i)]->BinaryAt(0, length, complete, false);
        ASSERT_EQ(length, 3);
        EXPECT_EQ(std::memcmp(bytes, "ABC", 3), 0);
    }
    arena.Clear();
    EXPECT_EQ(arena.Count(), 0);
    EXPECT_EQ(arena.ChunkCount(), 0);

    // Room reserved for a known count comes as one chunk, and a later record needs a new one.
    arena.Reserve(1000);
    for (int32_t i = 0; i < 1000; ++i) arena.Add();
    EXPECT_EQ(arena.ChunkCount(), 1);
    arena.Reserve(0);
    arena.Add();
    EXPECT_EQ(arena.ChunkCount(), 2);

    // A large count comes in chunks of the most records a chunk takes.
    FbxFieldValuesArena large;
    large.Reserve(10000);
    for (int32_t i = 0; i < 10000; ++i) large.Add();
    EXPECT_EQ(large.ChunkCount(),
              (10000 + FbxFieldValuesArena::kMaxChunkRecords - 1) / FbxFieldValuesArena::kMaxChunkRecords);

    // A count whose records fill a large block comes as one chunk, whose records keep
    // their place; the next record starts a small chunk again.
    FbxFieldValuesArena huge;
    const auto many = int32_t(kFbxLargeBlockBytes / sizeof(FbxFieldValues)) + 1;
    huge.Reserve(many);
    FbxFieldValues* first = huge.Add();
    first->SetCursor(7);
    for (int32_t i = 1; i < many; ++i) huge.Add();
    EXPECT_EQ(huge.ChunkCount(), 1);
    EXPECT_EQ(first->Cursor(), 7);
    huge.Add();
    EXPECT_EQ(huge.ChunkCount(), 2);
    EXPECT_EQ(huge.Count(), many + 1);
}

// A chunk never grows, so one for a count that fills a block of hundreds of megabytes
// is charged at what it holds, not at the room a large block is given to grow into.
TEST(FbxFieldValuesArena, AChunkForAKnownCountIsChargedAtWhatItHolds) {
    FbxMemoryLine line(int64_t{1} << 30);
    ASSERT_TRUE(line.IsOpen());
    const int64_t before = line.Live();
    FbxFieldValuesArena arena;
    const auto many = int32_t((int64_t{32} << 20) / int64_t(sizeof(FbxFieldValues))) + 1;
    arena.Reserve(many);
    EXPECT_EQ(arena.ChunkCount(), 1);
    EXPECT_LE(line.Live() - before, int64_t(many) * int64_t(sizeof(FbxFieldValues)) + (int64_t{1} << 20));
}

// A binary block counts its records before it reads them: one chunk holds them all.
TEST(FbxFieldBlock, LoadedRecordsShareOneChunk) {
    for (int32_t version : {7400, 7500}) {
        SCOPED_TRACE(version);
        LoadedFile f("nested_" + std::to_string(version) + ".fbx", version);
        ASSERT_TRUE(f.loaded);
        FbxFieldBlock* children = f.Enter(f.block, f.Occurrence(f.block, "Objects"));
        ASSERT_TRUE(children->Load());
        EXPECT_GE(children->RecordCount(), 3);
        EXPECT_EQ(children->Values().Count(), children->RecordCount());
        EXPECT_EQ(children->Values().ChunkCount(), 1);
        EXPECT_EQ(f.block->Values().Count(), f.block->RecordCount());
        EXPECT_EQ(f.block->Values().ChunkCount(), 1);
    }
}

TEST(FbxFieldBlock, ClosedChannelLoadsEmpty) {
    FbxFileChannel closed;
    FbxFieldBlock block(&closed, 27, true, false, FbxRecordWidth::eNarrow);
    EXPECT_TRUE(block.Load());
    EXPECT_EQ(block.GroupCount(), 0);
}

}  // namespace
}  // namespace vuvuvu
