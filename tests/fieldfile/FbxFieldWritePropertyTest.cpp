// The write side's promise, over random write sequences in every form: what Close()
// accepts reads back equal, value for value and record for record; anything the form
// cannot carry fails with a status and a false Close(). Names, characters and texts
// are drawn with the characters that the text form gives a meaning to.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "FbxFieldWriteTree.h"
#include "FbxFixtures.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

using namespace vuvuvu::testing;

// Characters that mean something to the text form, and some that do not.
constexpr char kTouchy[] = "\"\":;,@{}*& \t\n\r\\'&quot;&lf;&cr;";

// Builds a random tree of records from one seeded generator. Comment() draws from the same
// generator, so the comment positions depend on the tree having been drawn first; an added or
// reordered draw changes what the later ones give.
class RandomRecords {
public:
    RandomRecords(uint32_t seed, const WriteForm& form) : mRandom(seed), mForm(form) {}

    // Gives up to 4 records at the top and up to 3 in a block, or none at all. Blocks can open at
    // depths 0 to 2, so the recursion ends at depth 3.
    std::vector<Record> Records(int32_t depth) {
        std::vector<Record> records;
        const int32_t count = Below(depth == 0 ? 5 : 4);
        for (int32_t i = 0; i < count; ++i) {
            // Braced initialisation evaluates from left to right, so name, values and block flag
            // are drawn in that order.
            Record record{Name(), Values(), depth < 3 && Below(4) == 0, {}};
            // The children may come back empty while block stays true: a block without fields is a
            // case of its own, different from having no block.
            if (record.block) record.children = Records(depth + 1);
            records.push_back(std::move(record));
        }
        return records;
    }

    // Where WriteWithComments puts a comment: after the nth call, one in this many.
    bool Comment() { return Below(12) == 0; }

private:
    // Gives 0 to n - 1, and n must be above 0. The slight unevenness of the remainder doesn't
    // matter here.
    int32_t Below(int32_t n) { return int32_t(mRandom() % uint32_t(n)); }

    // A quarter of the draws come from kTouchy, a quarter are any byte at all, and half are plain
    // letters. The byte case can return NUL, which Name and Bytes deal with themselves.
    char Character() {
        switch (Below(4)) {
            case 0:
                // The - 1 leaves out the NUL that ends the array.
                return kTouchy[Below(int32_t(sizeof kTouchy) - 1)];
            case 1:
                return char(Below(256));
            default:
                return char('a' + Below(26));
        }
    }

    std::string Name() {
        std::string name;
        // One name in six has 0 to 2 characters, so empty names turn up too; the others have 1 to
        // 10.
        const int32_t length = Below(6) == 0 ? Below(3) : 1 + Below(10);
        for (int32_t i = 0; i < length; ++i) {
            // A name is a C text: it stops at the first NUL.
            char c = Character();
            name += c == '\0' ? 'n' : c;
        }
        return name;
    }

    // The length runs from 0 to most inclusive. Without nul, a drawn NUL becomes 'z', so a text
    // value doesn't end early; raw data keeps it.
    std::string Bytes(int32_t most, bool nul) {
        std::string text;
        const int32_t length = Below(most + 1);
        for (int32_t i = 0; i < length; ++i) {
            char c = Character();
            text += c == '\0' && !nul ? 'z' : c;
        }
        return text;
    }

    template <typename T>
    T Bits() {
        // Copies the first bytes of 64 random bits into the value, so all bit patterns of a small
        // type can occur.
        T value;
        do {
            uint64_t bits = (uint64_t(mRandom()) << 32) | mRandom();
            std::memcpy(&value, &bits, sizeof value);
            // isnormal is false for zero, infinities, NaN and denormals alike. The comparison with
            // 0 keeps both zeros, and the rest are drawn again: continue goes to the loop
            // condition, which is true.
            if constexpr (std::is_floating_point_v<T>) {
                // Denormal numbers read as 0 by design; NaN has no one text.
                if (!std::isnormal(value) && value != 0) continue;
            }
            return value;
        } while (true);
    }

    // Integers near the ends of their range as often as anywhere.
    template <typename T>
    T Integer() {
        switch (Below(4)) {
            case 0:
                // The lowest value or the one above it: -128 or -127 for int8_t, 0 or 1 for
                // unsigned types.
                return std::numeric_limits<T>::min() + T(Below(2));
            case 1:
                return std::numeric_limits<T>::max() - T(Below(2));
            default:
                return Bits<T>();
        }
    }

    // Draws 1 to 3 components and, in a quarter of the cases, no items. The values are laid out
    // with or without gaps, while the expected content is kept packed.
    template <typename T>
    Value Array(Kind kind) {
        std::vector<T> elements;
        const int32_t components = 1 + Below(3);
        const int32_t items = Below(4) == 0 ? 0 : 1 + Below(30);
        for (int32_t i = 0; i < items * components; ++i) {
            if constexpr (std::is_same_v<T, bool>) {
                elements.push_back(Below(2) == 1);
            } else if constexpr (std::is_floating_point_v<T>) {
                elements.push_back(Bits<T>());
            } else {
                elements.push_back(Integer<T>());
            }
        }
        // 0 stands for items packed without gaps. Otherwise the stride is in bytes and leaves 0 to
        // 2 spare ones: two int32_t components give 8, 9 or 10, so items may also start at
        // unaligned addresses.
        const int32_t stride = Below(2) == 0 ? 0 : int32_t(sizeof(T)) * components + Below(3);
        // std::vector<bool> packs its elements as bits and has no array of bools to take a pointer
        // to, so this type is laid out by hand.
        if constexpr (std::is_same_v<T, bool>) {
            Value v(kind);
            v.components = components;
            v.count = items;
            v.stride = stride;
            const size_t step = stride ? size_t(stride) : size_t(components);
            // The filler 0xAB makes a gap byte taken for an element visible, and the extra byte
            // keeps the buffer from being empty when there are no items. Two items of 3 components
            // at stride 4 take 9 bytes, with elements at 0 to 2 and 4 to 6.
            v.laid.assign(step * size_t(items) + 1, 0xAB);
            for (int32_t i = 0; i < items; ++i)
                for (int32_t k = 0; k < components; ++k)
                    v.laid[step * i + k] = elements[size_t(i * components + k)];
            for (bool b : elements) v.packed.push_back(b ? 1 : 0);
            return v;
        } else {
            return ArrayOf(kind, elements, components, stride);
        }
    }

    Value OneValue() {
        // 22 reaches the default branch as number 21. 15 stops before the array kinds, which start
        // at case 15, for forms without version 7. A new kind must be numbered to fit both limits.
        const int32_t kinds = mForm.version7 ? 22 : 15;
        switch (Below(kinds)) {
            case 0:
                return Scalar(Kind::Bool, Below(2) == 1);
            case 1:
                return Scalar(Kind::SignedByte, Integer<int8_t>());
            case 2:
                return Scalar(Kind::Byte, Integer<uint8_t>());
            case 3:
                return Scalar(Kind::Short, Integer<int16_t>());
            case 4:
                return Scalar(Kind::UShort, Integer<uint16_t>());
            case 5:
                return Scalar(Kind::Int, Integer<int32_t>());
            case 6:
                return Scalar(Kind::UInt, Integer<uint32_t>());
            case 7:
                return Scalar(Kind::Int64, Integer<int64_t>());
            case 8:
                return Scalar(Kind::UInt64, Integer<uint64_t>());
            case 9:
                return Scalar(Kind::Float, Bits<float>());
            case 10:
                return Scalar(Kind::Double, Bits<double>());
            case 11:
                return Scalar(Kind::Char, Character());
            case 12:
                return Text(Bytes(40, false));
            case 13:
                return Raw(Bytes(60, true));
            // One millisecond is 141120 units, and the range is about 1000 seconds either way. The
            // cast comes before the multiplication, since 1000000 * 141120 doesn't fit 32 bits.
            case 14:
                // Times whole in milliseconds, which every form carries.
                return Scalar(Kind::Time, int64_t(Below(2000000) - 1000000) * 141120);
            case 15:
                return Array<uint8_t>(Kind::ByteArray);
            case 16:
                return Array<bool>(Kind::BoolArray);
            case 17:
                return Array<int32_t>(Kind::IntArray);
            case 18:
                return Array<uint32_t>(Kind::UIntArray);
            case 19:
                return Array<float>(Kind::FloatArray);
            case 20:
                return Array<double>(Kind::DoubleArray);
            default:
                return Array<int64_t>(Kind::Int64Array);
        }
    }

    std::vector<Value> Values() {
        std::vector<Value> values;
        const int32_t count = Below(5);
        for (int32_t i = 0; i < count; ++i) values.push_back(OneValue());
        return values;
    }

    std::mt19937 mRandom;
    WriteForm mForm;
};

// WriteRecords with comments dropped in between calls, inside fields as well.
void WriteWithComments(FbxFieldFile& f, const std::vector<Record>& records, RandomRecords& random) {
    // Comments must not count as records or values when the file is read back. The remark holds a
    // colon, a comma and braces, which would upset the text form if they were taken for syntax.
    const auto maybeComment = [&] {
        if (random.Comment()) f.WriteComment("a remark, with: marks {}");
    };
    for (const Record& r : records) {
        maybeComment();
        f.BeginWriteField(r.name.c_str());
        for (const Value& v : r.values) {
            maybeComment();
            WriteValue(f, v);
        }
        if (r.block) {
            f.BeginWriteBlock();
            WriteWithComments(f, r.children, random);
            f.EndWriteBlock();
        }
        f.EndWriteField();
    }
}

// The smallest cases of what random writes once found: characters with a meaning in the
// text form, and the ends of the short, int and int64 ranges, read back as written.
TEST(TextValues, EveryCharacterAndEveryRangeEndReadsBack) {
    std::vector<Value> characters;
    // The counter is an int because a char could never reach 256, and the loop would not end.
    for (int c = 0; c < 256; ++c) characters.push_back(Scalar(Kind::Char, char(c)));
    const std::vector<Record> records = {
        Leaf("Chars", characters),
        Leaf("Shorts", {Scalar(Kind::Short, int16_t(INT16_MIN)), Scalar(Kind::UShort, uint16_t(32768)),
                        Scalar(Kind::UShort, uint16_t(UINT16_MAX))}),
        Leaf("Ints", {Scalar(Kind::Int, int32_t(INT32_MIN)), Scalar(Kind::Int64, int64_t(INT64_MIN))}),
        Leaf("Arrays", {ArrayOf(Kind::IntArray, std::vector<int32_t>{INT32_MIN, INT32_MAX}),
                        Scalar(Kind::Int64, int64_t(INT64_MIN))}),
    };
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const std::string path = ScratchPath(binary ? "range_ends.fbx" : "range_ends_text.fbx");
        FbxErrorState status;
        {
            // The inner scope destroys the writer before the file is opened for reading. Both
            // sides share one status, so an error from either shows up in the last check.
            FbxFieldFile f(FbxRecordWidth::eNarrow, status);
            f.SetVersion7Mode(true);
            ASSERT_TRUE(f.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7400, binary,
                                             false, nullptr));
            WriteRecords(f, records);
            ASSERT_TRUE(f.Close()) << status.MessageText();
        }
        FbxFieldFile f(FbxRecordWidth::eNarrow, status);
        f.SetVersion7Mode(true);
        ASSERT_TRUE(f.OpenProject(path.c_str(), nullptr, false, true, nullptr));
        CheckRecords(f, records, "");
        EXPECT_FALSE(status.IsError()) << status.MessageText();
    }
}

class RandomWrites : public ::testing::TestWithParam<WriteForm> {};

// The records a section of the form holds besides the caller's: its header's.
int32_t HeaderRecordCount(const WriteForm& form) {
    // Writes a file with a single marker record and counts what is at top level. Measuring the
    // header's share this way keeps the test free of fixed numbers that differ from form to form.
    const std::string path = ScratchPath(std::string("property_empty_") + form.name + ".fbx");
    FbxErrorState status;
    {
        FbxFieldFile f(WidthOf(form.version >= 7500), status);
        f.SetVersion7Mode(form.version7);
        EXPECT_TRUE(f.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, form.version,
                                         form.binary, form.encrypt, nullptr));
        f.WriteIntField("Marker", 1);
        EXPECT_TRUE(f.Close());
    }
    FbxFieldFile f(WidthOf(form.version >= 7500), status);
    // Reading uses version 7 mode for all forms, also for those written without it.
    f.SetVersion7Mode(true);
    EXPECT_TRUE(f.OpenProject(path.c_str(), nullptr, false, true, nullptr)) << status.MessageText();
    // Takes off the marker, which is not part of the header.
    return f.FieldCount() - 1;
}

TEST_P(RandomWrites, RandomWritesReadBackEqualOrFailTheClose) {
    const WriteForm& form = GetParam();
    const int32_t headerRecords = HeaderRecordCount(form);
    int32_t accepted = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The version is mixed in, so forms of different versions draw from different seeds. Forms
        // that share a version and the version 7 setting get the same trees, which helps to
        // compare a failure between them.
        RandomRecords random(seed * 7919 + uint32_t(form.version), form);
        const std::vector<Record> records = random.Records(0);
        const std::string path = ScratchPath(std::string("property_") + form.name + ".fbx");
        FbxErrorState status;
        bool closed = false;
        {
            FbxFieldFile f(WidthOf(form.version >= 7500), status);
            f.SetVersion7Mode(form.version7);
            f.SetCompressArrays(form.compress);
            // The low threshold brings even the small arrays drawn here, at most 90 elements, to
            // compression in the forms that ask for it.
            f.SetCompressionThreshold(16);
            ASSERT_TRUE(f.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, form.version,
                                             form.binary, form.encrypt, nullptr));
            // Results of single calls are not looked at: a value the form can't carry has to make
            // the later Close() fail.
            WriteWithComments(f, records, random);
            closed = f.Close();
        }
        // A refusal is a valid outcome as long as the status says so. The file is then not read.
        if (!closed) {
            EXPECT_TRUE(status.IsError());
            continue;
        }
        ASSERT_FALSE(status.IsError()) << status.MessageText();
        ++accepted;
        FbxErrorState readStatus;
        FbxFieldFile f(WidthOf(form.version >= 7500), readStatus);
        f.SetVersion7Mode(true);
        ASSERT_TRUE(f.OpenProject(path.c_str(), nullptr, false, true, nullptr)) << readStatus.MessageText();
        // A record that was lost, or a comment taken for a record, would already show in this
        // count.
        EXPECT_EQ(int32_t(records.size()) + headerRecords, f.FieldCount());
        CheckRecords(f, records, "");
        EXPECT_FALSE(readStatus.IsError()) << readStatus.MessageText();
        // Stops at the first bad seed. All seeds of a form write to the same path, so the file
        // that failed is still there to look at.
        if (::testing::Test::HasFailure()) break;
    }
    // The sequences are not all refused: most are plain enough to be written.
    EXPECT_GT(accepted, 10);
}

// After the name come binary, version, encrypt, compress and version 7 mode. The name becomes part
// of the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, RandomWrites,
                         ::testing::Values(WriteForm{"binary32", true, 7400, false, false, true},
                                           WriteForm{"binary64_compressed", true, 7700, false, true, true},
                                           WriteForm{"enciphered32", true, 7400, true, true, true},
                                           WriteForm{"text_7400", false, 7400, false, false, true},
                                           WriteForm{"text_7700", false, 7700, false, false, true},
                                           WriteForm{"binary_6100", true, 6100, false, false, false},
                                           WriteForm{"text_6100", false, 6100, false, false, false}),
                         [](const ::testing::TestParamInfo<WriteForm>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vuvuvu
