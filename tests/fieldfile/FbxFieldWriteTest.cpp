/*
 * Builds record trees, writes them to scratch files and reads them back, so that a writer or
 * reader change that alters a stored value fails here. WriteFile and ReadBack are a pair: both
 * take the same form, sections and password, and ReadBack opens the path that WriteFile returned.
 * The form decides what goes in: without version-7 mode the arrays are left out, and a text file
 * gets a single section and no password. The trees come from fixed formulas and serve as both
 * input and expected result. A second test repeats the trip with several hundred larger arrays
 * inside blocks.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "FbxFieldWriteTree.h"
#include "FbxFixtures.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

using namespace vuvuvu::testing;

using Form = WriteForm;

// Stands for every password whose scrambled form holds a byte 0: its second byte
// is chosen to cancel the first scrambled byte and the key.
std::string PasswordWithScrambledZero() {
    // The key and the starting byte are taken from the scrambling itself, so the password still
    // yields its zero byte if those values change.
    FbxNodeIdScrambling scrambling;
    std::string password = "a";
    password += char(('a' ^ scrambling.initialByte) ^ scrambling.key[1]);
    // Bytes must follow the zero one: code that took the scrambled form for a C string would drop
    // them, and the test is there to notice.
    password += "::cd";
    return password;
}

// Groups scalars by kind and leans on awkward values: numbers near the ends of the float and
// double ranges, -0.0, text with quotes and line breaks, a record with no values, and names
// holding quotes or a colon. Integers are cast to the exact type of their kind because Scalar
// copies the raw bytes of whatever type it is given.
std::vector<Record> ScalarRecords() {
    std::string raw;
    // Gives 0, 7, 14 and so on; from i = 37 the product passes 255 and wraps, 259 becoming 3. The
    // very first byte is 0, so the length has to travel beside the data.
    for (int i = 0; i < 40; ++i) raw += char(i * 7);
    return {
        Leaf("Numbers",
             {Scalar(Kind::Bool, true), Scalar(Kind::Bool, false), Scalar(Kind::SignedByte, int8_t(-100)),
              Scalar(Kind::Byte, uint8_t(200)), Scalar(Kind::Short, int16_t(-12345)),
              Scalar(Kind::UShort, uint16_t(32000)), Scalar(Kind::Int, int32_t(-123456789)),
              Scalar(Kind::Int, int32_t(INT32_MAX)), Scalar(Kind::UInt, uint32_t(4000000000u)),
              Scalar(Kind::Int64, int64_t(-1234567890123456789)),
              Scalar(Kind::UInt64, uint64_t(18000000000000000000ull))}),
        // Small numbers in text files were once written as "0".
        Leaf("Floats", {Scalar(Kind::Float, 1.5f), Scalar(Kind::Float, 2.0f), Scalar(Kind::Float, 1e-7f),
                        Scalar(Kind::Float, 0.1f), Scalar(Kind::Float, 2 * FLT_MIN),
                        Scalar(Kind::Float, FLT_MAX), Scalar(Kind::Float, -0.0f),
                        Scalar(Kind::Float, 16777215.0f), Scalar(Kind::Float, 3.14159274f)}),
        Leaf("Doubles",
             {Scalar(Kind::Double, 0.1), Scalar(Kind::Double, 3.141592653589793),
              Scalar(Kind::Double, 1e-300), Scalar(Kind::Double, 1e-7), Scalar(Kind::Double, 4 * DBL_MIN),
              Scalar(Kind::Double, DBL_MAX), Scalar(Kind::Double, -0.0),
              Scalar(Kind::Double, 0.30000000000000004), Scalar(Kind::Double, 2.0 / 3.0)}),
        Leaf("Chars", {Scalar(Kind::Char, 'x'), Scalar(Kind::Char, '"'), Scalar(Kind::Char, 'Z')}),
        Leaf("Texts", {Text("hello"), Text(""), Text("Model::Cube"), Text("say \"hi\"\nnext\rline & more"),
                       Text(std::string(300, 'w')), Text("a::b::c")}),
        Leaf("Raw", {Raw(raw), Raw("")}),
        Leaf("Times", {Scalar(Kind::Time, int64_t(FbxTimeValue::kTicksPerSecond * 3 / 2)),
                       Scalar(Kind::Time, int64_t(-FbxTimeValue::kTicksPerSecond * 7))}),
        Leaf("Empty", {}),
        Leaf("Long",
             [] {
                 // Puts 300 values in one record, from 0 up to 299 * 1001 = 299299, so the value
                 // count is too large for one byte.
                 std::vector<Value> many;
                 for (int i = 0; i < 300; ++i) many.push_back(Scalar(Kind::Int, int32_t(i * 1001)));
                 return many;
             }()),
        Leaf("\"quoted name\"", {Scalar(Kind::Int, int32_t(1))}),
        Leaf("with: colon", {Scalar(Kind::Int, int32_t(2))}),
    };
}

// Covers what depends on structure: four levels of blocks under "Objects", a block with neither
// values nor children, a block with a value only, and siblings that share a name. "P" occurs
// twice, and "Model" and "model" differ only in case, which CheckRecords counts as two occurrences
// of one name.
std::vector<Record> NestedRecords() {
    return {
        Block("Objects", {},
              {Block("Model", {Scalar(Kind::Int64, int64_t(1001)), Text("Model::Cube"), Text("Mesh")},
                     {Leaf("Version", {Scalar(Kind::Int, int32_t(232))}),
                      Block("Properties70", {},
                            {Leaf("P", {Text("Lcl Translation"), Text(""), Scalar(Kind::Double, 1.0),
                                        Scalar(Kind::Double, 2.0), Scalar(Kind::Double, 3.0)}),
                             Leaf("P", {Text("Visibility"), Scalar(Kind::Double, 1.0)})})}),
               Block("EmptyBlock", {}, {}), Block("EmptyWithValue", {Scalar(Kind::Int, int32_t(5))}, {}),
               Leaf("model", {Scalar(Kind::Int64, int64_t(1003))}),
               Block("Deep", {},
                     {Block("Deeper", {}, {Block("Deepest", {}, {Leaf("X", {Scalar(Kind::Int, 9)})})})})}),
        Block("Takes", {}, {Leaf("Current", {Text("Take 001")})})};
}

// Used only by forms in version-7 mode. The arrays differ in element type, length, item size and
// spacing, and some share their record with a scalar or sit inside blocks, so that an array size
// recorded wrongly also upsets what comes after it.
std::vector<Record> ArrayRecords() {
    std::vector<int32_t> ints;
    // Scatters the values over -50000 to 50002 instead of counting up: k = 13 gives 102947 %
    // 100003 - 50000 = -47056.
    for (int k = 0; k < 5000; ++k) ints.push_back((k * 7919) % 100003 - 50000);
    std::vector<double> doubles;
    // The tiny term per step gives the numbers long decimal expansions, so a text form that rounds
    // would be caught.
    for (int k = 0; k < 1500; ++k) doubles.push_back(k * 0.25 - 3.0 + 1e-9 * k);
    std::vector<float> floats;
    for (int k = 0; k < 999; ++k) floats.push_back(float(k) * 0.1f - 7.3f);
    floats.push_back(1e-7f);
    // A float cannot hold 2^24 + 1, so the stored element is already 16777216; the comparison is
    // against that float and not against the literal.
    floats.push_back(16777217.0f);
    std::vector<int64_t> longs = {-(int64_t(1) << 62), 7, int64_t(1) << 40};
    for (int k = 0; k < 400; ++k) longs.push_back(int64_t(k) * 123456789012LL);
    std::vector<uint32_t> uints = {0, 1, 4000000000u, UINT32_MAX};
    std::vector<uint8_t> bytes;
    for (int k = 0; k < 3000; ++k) bytes.push_back(uint8_t(k * 13));
    std::vector<unsigned char> bools = {1, 0, 1, 1, 0, 0};
    // Filled by hand, since std::vector<bool> offers no pointer to plain bools. The items lie back
    // to back, so the bytes handed over and the bytes expected are the same.
    Value boolArray(Kind::BoolArray);
    boolArray.count = 6;
    boolArray.laid = bools;
    boolArray.packed = bools;
    std::vector<double> vectors;
    for (int k = 0; k < 600; ++k) vectors.push_back(k * 1.5);
    // Large enough to leave from the caller's memory in a plain binary file: the
    // record's header is filled in ahead, and must still be right when more follows.
    std::vector<int32_t> largeInts;
    // 12000 elements of 4 bytes make 48000 bytes, and the 9000 doubles below make 72000.
    for (int k = 0; k < 12000; ++k) largeInts.push_back(k * 31 - 7);
    std::vector<double> largeDoubles;
    for (int k = 0; k < 9000; ++k) largeDoubles.push_back(k * 0.125 + 1e-12 * k);
    return {
        Leaf("Large", {ArrayOf(Kind::IntArray, largeInts)}),
        Leaf("LargeThenMore", {ArrayOf(Kind::DoubleArray, largeDoubles), Scalar(Kind::Int, int32_t(5))}),
        Block("Holder", {Scalar(Kind::Int, int32_t(2))},
              {Leaf("Inner", {ArrayOf(Kind::DoubleArray, largeDoubles)}), Leaf("After", {Text("x")})}),
        Leaf("Ints", {ArrayOf(Kind::IntArray, ints)}),
        Leaf("Doubles", {ArrayOf(Kind::DoubleArray, doubles)}),
        Leaf("Floats", {ArrayOf(Kind::FloatArray, floats)}),
        Leaf("Longs", {ArrayOf(Kind::Int64Array, longs)}),
        Leaf("UInts", {ArrayOf(Kind::UIntArray, uints)}),
        Leaf("Bytes", {ArrayOf(Kind::ByteArray, bytes)}),
        Leaf("Bools", {boolArray}),
        // Three doubles per item, 32 bytes apart: the other 8 bytes are never written.
        Leaf("Strided", {ArrayOf(Kind::DoubleArray, vectors, 3, 32)}),
        Leaf("StridedInts",
             {ArrayOf(Kind::IntArray, std::vector<int32_t>(ints.begin(), ints.begin() + 1200), 2, 12)}),
        Leaf("StridedBytes",
             {ArrayOf(Kind::ByteArray, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2400), 3, 5)}),
        Leaf("EmptyInts", {ArrayOf(Kind::IntArray, std::vector<int32_t>())}),
        Leaf("EmptyDoubles", {ArrayOf(Kind::DoubleArray, std::vector<double>())}),
        Leaf("Before",
             {Scalar(Kind::Int, int32_t(7)), ArrayOf(Kind::DoubleArray, std::vector<double>{1.0, 2.0})}),
        Block("Geometry", {Scalar(Kind::Int64, int64_t(2002)), Text("Geometry::Cube")},
              {Leaf("Vertices",
                    {ArrayOf(Kind::DoubleArray, std::vector<double>(doubles.begin(), doubles.begin() + 24))}),
               Block("Layer", {}, {Leaf("Normals", {ArrayOf(Kind::FloatArray, floats, 4, 0)})})}),
    };
}

// Writes one file and returns its path for ReadBack. The checks are EXPECT_ and not ASSERT_
// because gtest's fatal checks can only stand in functions that return void. A failure here is
// therefore reported while the function carries on.
std::string WriteFile(const Form& form, const std::vector<std::vector<Record>>& sections,
                      const std::string& name, const std::string& password = "") {
    FbxErrorState status;
    FbxFieldFile f(WidthOf(form.version >= 7500), status);
    f.SetVersion7Mode(form.version7);
    f.SetCompressArrays(form.compress);
    const std::string path = ScratchPath(name + ".fbx");
    EXPECT_TRUE(f.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, form.version,
                                     form.binary, form.encrypt, nullptr))
        << status.MessageText();
    // The first section is ready once the file is created; for each later one the current section
    // has to be closed before the next is opened.
    for (size_t s = 0; s < sections.size(); ++s) {
        if (s > 0) {
            f.CloseSection();
            EXPECT_TRUE(f.OpenSectionForWriting(false));
        }
        WriteRecords(f, sections[s]);
        if (!password.empty()) {
            EXPECT_TRUE(f.WriteNodeId(password.c_str()));
            // Once per section.
            EXPECT_FALSE(f.WriteNodeId(password.c_str()));
        }
    }
    // Close is checked as well as the status, since data may still be on its way to the disk until
    // then.
    EXPECT_TRUE(f.Close()) << status.MessageText();
    EXPECT_FALSE(status.IsError()) << status.MessageText();
    return path;
}

// Must be given the same form, sections and password that WriteFile got. Its fatal checks end only
// this function, so the calling test goes on.
void ReadBack(const Form& form, const std::vector<std::vector<Record>>& sections, const std::string& path,
              const std::string& password = "") {
    FbxErrorState status;
    FbxFieldFile f(WidthOf(form.version >= 7500), status);
    // Stays on for every form, so files written with the mode off, such as the 6100 ones, are read
    // with it on.
    f.SetVersion7Mode(true);
    FbxFileHeaderSummary summary;
    ASSERT_TRUE(f.OpenProject(path.c_str(), nullptr, false, true, &summary)) << status.MessageText();
    EXPECT_EQ(form.binary, f.IsBinary());
    // A text file is expected to report no encryption even if the form asks for it.
    EXPECT_EQ(form.encrypt && form.binary, f.IsEncrypted());
    // The comparison goes through WrittenVersion because the version asked for need not be the one
    // the file reports.
    EXPECT_EQ(FbxFieldFile::WrittenVersion(form.version), f.FileVersion());
    EXPECT_EQ(int32_t(sections.size()) - 1, f.ExtraSectionCount());
    for (size_t s = 0; s < sections.size(); ++s) {
        // Section 0 is what OpenProject leaves open. Extra sections are numbered from 0 on their
        // own, so s = 1 opens extra section 0.
        if (s > 0) {
            f.CloseSection();
            ASSERT_TRUE(f.OpenExtraSection(int32_t(s) - 1));
        }
        // The wrong passwords go first, so a failed check must leave the right one still
        // acceptable. The prefix "a" shares its first scrambled byte with the full password, whose
        // next scrambled byte is 0; a comparison that stopped at a zero byte would accept it.
        if (!password.empty()) {
            EXPECT_TRUE(f.HasPendingNodeId());
            EXPECT_FALSE(f.CheckNodeId("wrong"));
            EXPECT_FALSE(f.CheckNodeId(password.substr(0, 1).c_str()));
            EXPECT_TRUE(f.CheckNodeId(password.c_str()));
            EXPECT_EQ(1, f.CountFields("NodeId"));
        }
        CheckRecords(f, sections[s], "section" + std::to_string(s));
    }
    // Our own sections carry our identity: no warning.
    EXPECT_EQ(0, status.HistoryCount()) << (status.HistoryCount() ? status.HistoryAt(0) : "");
    EXPECT_FALSE(status.IsError()) << status.MessageText();
    f.Close();
}

class RoundTrip : public ::testing::TestWithParam<Form> {};

// Scalars, nesting and arrays each get a section of their own in binary files, which also
// exercises moving between sections.
TEST_P(RoundTrip, EveryValueTypeNestedAndArraysReadBackBitForBit) {
    const Form& form = GetParam();
    std::vector<std::vector<Record>> sections = {ScalarRecords(), NestedRecords()};
    if (form.version7) sections.push_back(ArrayRecords());
    if (!form.binary) {
        // A text file has one section.
        std::vector<Record> all;
        // Merging brings the scalar and array records named "Doubles" and "Floats" together in one
        // section. CheckRecords tells them apart by occurrence, so the order of the sections has
        // to be kept.
        for (auto& section : sections) all.insert(all.end(), section.begin(), section.end());
        sections = {all};
    }
    const std::string password = form.binary ? PasswordWithScrambledZero() : "";
    const std::string path = WriteFile(form, sections, std::string("roundtrip_") + form.name, password);
    ReadBack(form, sections, path, password);
}

// Every block around an array that went straight to the file has its header completed
// after it left the buffer; more of them than are kept waiting at once. A record with
// an array and children of its own exists in binary files only.
TEST(RoundTripLarge, ManyBlocksAroundLargeArrays) {
    std::vector<int32_t> ints;
    for (int k = 0; k < 8192; ++k) ints.push_back(k ^ 0x5A5A);
    std::vector<Record> records = {
        Block("LargeWithChildren", {ArrayOf(Kind::IntArray, ints)}, {Leaf("Child", {Scalar(Kind::Int, 1)})})};
    // Each inner array holds 8192 * 4 = 32768 bytes, and compression is off in both forms below,
    // so the arrays alone come to nearly 10 MB.
    for (int k = 0; k < 300; ++k) {
        records.push_back(
            Block("Holder", {Scalar(Kind::Int, int32_t(k))},
                  {Leaf("Inner", {ArrayOf(Kind::IntArray, ints)}), Leaf("After", {Text("x")})}));
    }
    // One version lies on each side of 7500, where WriteFile and ReadBack switch from narrow to
    // wide records.
    for (const Form& form : {Form{"many_narrow", true, 7400, false, false, true},
                             Form{"many_wide", true, 7700, false, false, true}}) {
        SCOPED_TRACE(form.name);
        const std::string path = WriteFile(form, {records}, std::string("roundtrip_") + form.name);
        ReadBack(form, {records}, path);
    }
}

// Each name ends up in the test's name and in its scratch file's name, so it must be unique and
// hold only letters, digits and underscores, as gtest demands. The values after it are binary,
// version, encrypt, compress and version7, in that order.
INSTANTIATE_TEST_SUITE_P(
    Forms, RoundTrip,
    ::testing::Values(Form{"binary32_raw", true, 7400, false, false, true},
                      Form{"binary32_compressed", true, 7400, false, true, true},
                      Form{"binary64_raw", true, 7500, false, false, true},
                      Form{"binary64_compressed", true, 7700, false, true, true},
                      Form{"ascii_7400", false, 7400, false, false, true},
                      Form{"ascii_7700", false, 7700, false, true, true},
                      Form{"enciphered32_compressed", true, 7400, true, true, true},
                      Form{"enciphered64_raw", true, 7700, true, false, true},
                      Form{"binary_6100", true, 6100, false, false, false},
                      Form{"ascii_6100", false, 6100, false, false, false},
                      // Its header once said 3000, which no reader takes with "FBXVersion" 5800.
                      Form{"binary_5800", true, 5800, false, false, false}),
    [](const ::testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vuvuvu
