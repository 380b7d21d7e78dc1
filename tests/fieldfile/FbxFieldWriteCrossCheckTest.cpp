// The library's written bytes against the fixture writer's (tests/fixtures/
// fbxcrosscheck.py) for the same record trees: the script hands out each tree as
// write calls, the library writes it, and the script then writes the file it expects
// for the creation time the library put in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FbxFixtures.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

using namespace vuvuvu::testing;

// The arguments go to the shell as one string, so a caller must quote a path that may hold spaces,
// as the test below does. Only an exit status of 0 counts as success, so a script that stops with
// an error fails the ASSERT around the call.
bool RunCrossCheck(const std::string& arguments) {
    std::string command = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR "/fbxcrosscheck.py\" " + arguments;
    return std::system(command.c_str()) == 0;
}

// Rebuilds a value from its bytes in the host's byte order. The copy is bounded on both sides:
// short input leaves the rest of the value zero, and longer input is cut at sizeof(T). On a
// little-endian host the bytes 01 02 read as int32_t give 0x0201. Copying also avoids reading
// through a pointer that may not be aligned for T.
template <typename T>
T As(const std::vector<unsigned char>& bytes) {
    T value{};
    std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
    return value;
}

// Replays the script's write calls; the first line names version, form and compression.
void Replay(FbxFieldFile& f, std::istream& calls) {
    std::string line;
    // The caller has already taken the header line from the stream, so the first line read here
    // must be a call.
    while (std::getline(calls, line)) {
        std::istringstream words(line);
        // These are new for each line, so a word left out at the end stays empty instead of
        // keeping the last line's text.
        std::string op, code, hex;
        words >> op;
        if (op == "F") {
            words >> hex;
            // Names travel as hex, which keeps spaces and quotes in them from being split as
            // words: "F 41" begins the field "A".
            auto name = FromHex(hex);
            f.BeginWriteField(std::string(name.begin(), name.end()).c_str());
        } else if (op == "/") {
            f.EndWriteField();
        } else if (op == "B") {
            f.BeginWriteBlock();
        } else if (op == "E") {
            f.EndWriteBlock();
        } else if (op == "N") {
            // Ends the current section and starts the next in the same file; the calls that follow
            // write into the new one.
            f.CloseSection();
            EXPECT_TRUE(f.OpenSectionForWriting(false));
        } else if (op == "V") {
            words >> code >> hex;
            auto bytes = FromHex(hex);
            // A line without a code leaves the string empty, where code[0] is the terminating
            // zero, so it reaches the default and fails the test with the line shown.
            switch (code[0]) {
                case 'C':
                    f.WriteCharValue(As<char>(bytes));
                    break;
                case 'Z':
                    f.WriteByteValue(As<uint8_t>(bytes));
                    break;
                case 'Y':
                    f.WriteShortValue(As<int16_t>(bytes));
                    break;
                case 'I':
                    f.WriteIntValue(As<int32_t>(bytes));
                    break;
                case 'F':
                    f.WriteFloatValue(As<float>(bytes));
                    break;
                case 'L':
                    f.WriteInt64Value(As<int64_t>(bytes));
                    break;
                case 'D':
                    f.WriteDoubleValue(As<double>(bytes));
                    break;
                case 'S':
                    // Passed as a C string, so the text ends at its first zero byte; the raw value
                    // below carries its length and keeps such bytes.
                    f.WriteStringValue(std::string(bytes.begin(), bytes.end()).c_str());
                    break;
                case 'R':
                    f.WriteRawValue(bytes.data(), int64_t(bytes.size()));
                    break;
                default:
                    ADD_FAILURE() << line;
            }
        } else if (op == "A") {
            int32_t count = 0;
            // The count is in elements, not bytes: two entries of type i need 8 bytes of hex.
            words >> code >> count >> hex;
            auto bytes = FromHex(hex);
            // Eight zero bytes are added so that data() points at real storage even for an array
            // without entries. They are not written, because the count passed on is still the
            // script's.
            bytes.resize(bytes.size() + 8);
            const void* data = bytes.data();
            switch (code[0]) {
                case 'b':
                    // The bytes must be 0 or 1 here, since reading any other value as a bool is
                    // undefined.
                    f.WriteBoolArrayValue(count, static_cast<const bool*>(data));
                    break;
                case 'c':
                    f.WriteByteArrayValue(count, static_cast<const uint8_t*>(data));
                    break;
                case 'i':
                    f.WriteIntArrayValue(count, static_cast<const int32_t*>(data));
                    break;
                case 'f':
                    f.WriteFloatArrayValue(count, static_cast<const float*>(data));
                    break;
                case 'd':
                    f.WriteDoubleArrayValue(count, static_cast<const double*>(data));
                    break;
                case 'l':
                    f.WriteInt64ArrayValue(count, static_cast<const int64_t*>(data));
                    break;
                default:
                    ADD_FAILURE() << line;
            }
        } else {
            ADD_FAILURE() << line;
        }
    }
}

// The first offset where two files differ, with some bytes around it.
std::string FirstDifference(const std::vector<unsigned char>& got, const std::vector<unsigned char>& want) {
    // Stops at the first unequal byte or at the end of the shorter file, so a file that is only a
    // prefix of the other differs at its own length: 10 matching bytes against 12 give offset 10.
    // An empty result means that the files are equal.
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    if (at == got.size() && at == want.size()) return "";
    auto around = [&](const std::vector<unsigned char>& bytes) {
        // The test for 24 keeps the unsigned subtraction from wrapping near the start of the file.
        // Offset 10 shows from 0, and offset 100 shows bytes 76 up to 140, or up to the end of the
        // file if that comes first.
        size_t from = at > 24 ? at - 24 : 0;
        size_t to = std::min(bytes.size(), at + 40);
        return std::string(bytes.begin() + long(from), bytes.begin() + long(to));
    };
    return "first difference at " + std::to_string(at) + " of " + std::to_string(got.size()) + "/" +
           std::to_string(want.size()) + "\nlibrary: [" + around(got) + "]\nfixture: [" + around(want) + "]";
}

// The parameter is the tree's name: the script is asked for it, and it goes into the scratch file
// names, so the cases do not overwrite each other's files.
class CrossCheck : public ::testing::TestWithParam<const char*> {};

// The script runs twice because the creation time is known only once the library has written its
// file. The time is read back from that file's header and given to the second run, which leaves
// the tree's bytes as what is really compared.
TEST_P(CrossCheck, LibraryBytesEqualTheFixtureWriters) {
    const std::string name = GetParam();
    const std::string callsPath = ScratchPath("cross_" + name + ".calls");
    const std::string written = ScratchPath("cross_" + name + ".fbx");
    const std::string expected = ScratchPath("cross_" + name + ".expected");
    ASSERT_TRUE(RunCrossCheck("--calls " + name + " \"" + callsPath + "\""));
    std::ifstream calls(callsPath);
    std::string header;
    int32_t version = 0, binary = 0, compress = 0;
    calls >> header >> version >> binary >> compress;
    // Reading numbers stops before the line feed. Left there, it would give Replay an empty first
    // line, which it reports as an unknown call.
    calls.ignore(1);

    FbxErrorState status;
    {
        // The width follows the version, with 7500 itself already wide: 7400 gets narrow records,
        // 7500 and 7700 wide ones. The reader below must choose in the same way.
        FbxFieldFile f(version >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow, status);
        f.SetVersion7Mode(true);
        f.SetCompressArrays(compress != 0);
        ASSERT_TRUE(f.CreateFileFromName(written.c_str(), FbxFieldFile::WriterKind::FbxWriter, version,
                                         binary != 0, false, nullptr));
        Replay(f, calls);
        ASSERT_TRUE(f.Close()) << status.MessageText();
    }
    FbxFieldFile read(version >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow, status);
    read.SetVersion7Mode(true);
    FbxFileHeaderSummary summary;
    ASSERT_TRUE(read.OpenProject(written.c_str(), nullptr, false, false, &summary)) << status.MessageText();
    // Without a valid stamp the seven numbers below would mean nothing, and the comparison would
    // fail for the wrong reason.
    ASSERT_TRUE(summary.creationStampValid);
    // The order is fixed, from year down to millisecond, and the numbers are not padded: a minute
    // of 5 goes as "5".
    const std::string time = std::to_string(summary.year) + " " + std::to_string(summary.month) + " " +
                             std::to_string(summary.day) + " " + std::to_string(summary.hour) + " " +
                             std::to_string(summary.minute) + " " + std::to_string(summary.second) + " " +
                             std::to_string(summary.millisecond);
    read.Close();
    ASSERT_TRUE(RunCrossCheck("--expect " + name + " \"" + expected + "\" " + time));
    const std::vector<unsigned char> want = ReadWholeFile(expected);
    // Keeps the comparison from passing on an expected file that is empty or nearly so.
    ASSERT_GT(want.size(), 1000u);
    // Comparing the report with an empty string makes a failure print the offset and the bytes
    // around it.
    EXPECT_EQ("", FirstDifference(ReadWholeFile(written), want));
}

INSTANTIATE_TEST_SUITE_P(Trees, CrossCheck,
                         ::testing::Values("binary_7400", "binary_7500", "compressed_7400", "compressed_7700",
                                           "binary_6100", "text_7400", "text_7700"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and no two may be the same.
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace vuvuvu
