/*
 * Exercises the field file reader from opening to closing, on fixtures written by a Python script,
 * on files built here byte by byte or as text, and on streams in memory. Many tests open through
 * one helper struct that takes the record width from the file name, then open a field, enter its
 * block, read values in order, leave and close. A full walk is turned into a single string, so
 * binary, text and enciphered files can be held against one constant. The error state belongs to
 * the test, not to the reader; it is read after a refusal and cleared before reading goes on. The
 * later tests give malformed, deeply nested or oversized input and check that reading stops with
 * an error or a bounded result.
 */
#include "vuvuvu/fileio/fieldfile/FbxFieldFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FbxFixtures.h"
#include "vuvuvu/base/FbxDiskFile.h"
#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/base/FbxUserStream.h"
#include "vuvuvu/fileio/fieldfile/FbxMemoryFile.h"

namespace vuvuvu {
namespace {

using testing::FixtureFolder;

// Files from tests/fixtures/fbxfieldfiles.py, written once into the fixture folder.
std::string FieldFixture(const std::string& name) {
    // The static runs the script on the first call only and keeps its outcome, so after a failure
    // every later call reports it again. The paths are quoted in case a folder name has spaces.
    static const bool written = std::system(("python3 \"" VUVUVU_FIXTURES_DIR "/fbxfieldfiles.py\" \"" +
                                             FixtureFolder::Get().Path().string() + "\"")
                                                .c_str()) == 0;
    // This does not stop the caller: the path is returned either way, whether or not a file is
    // there. Tests of a missing file depend on that.
    EXPECT_TRUE(written) << "fbxfieldfiles.py failed";
    return (FixtureFolder::Get().Path() / name).string();
}

// Looks for a version number anywhere in the name, so "same_ascii_7500.fbx" is wide and
// "flipped_9_enciphered_7400.fbx" narrow. A name with none of the four numbers, such as
// "scene.fbx", counts as narrow. A new fixture must therefore carry its version in its name.
FbxRecordWidth WidthOf(const std::string& name) {
    for (const char* wide : {"7500", "7600", "7700", "8000"}) {
        if (name.find(wide) != std::string::npos) return FbxRecordWidth::eWide;
    }
    return FbxRecordWidth::eNarrow;
}

// Narrow records have 4-byte size fields and wide ones 8-byte. A reader of the wrong width refuses
// the file with code 7, text files included, as the table in OpeningFailures shows.
constexpr FbxRecordWidth kNarrow = FbxRecordWidth::eNarrow;
constexpr FbxRecordWidth kWide = FbxRecordWidth::eWide;

// Opens a fixture in its constructor and keeps the outcome in ok, which tests check before they
// use the file. A failed open still leaves status filled for its code and message.
struct Opened {
    explicit Opened(const std::string& name, bool version7 = true, bool checkCrc = true)
        : file(WidthOf(name), status) {
        // The mode has to be set before opening: without it a 7400 file is refused with code 6.
        file.SetVersion7Mode(version7);
        // The last flag also opens the first section, so the fields can be read at once. Tests
        // that pass false there start with no section open.
        ok = file.OpenProject(FieldFixture(name).c_str(), nullptr, checkCrc, true, &summary);
    }
    // Declared before the file because the file is built with a reference to it: members are built
    // in this order and destroyed in reverse, so the error state is there for the file's whole
    // life.
    FbxErrorState status;
    FbxFieldFile file{kNarrow, status};
    FbxFileHeaderSummary summary;
    bool ok = false;
};

// Writes two lower-case digits per byte, and nothing for length 0. Without the unsigned cast a
// byte from 0x80 up could be negative and become a large number before it is printed.
std::string Hex(const void* bytes, int32_t length) {
    std::string out;
    char two[3];
    for (int32_t i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", static_cast<const unsigned char*>(bytes)[i]);
        out += two;
    }
    return out;
}

// Gives the count, the first few items and, for a longer array, the last one: 2000 ints become
// "2000[-50000,-42081,-34162,-26243,..,-20393]". That catches a wrong length or a lost end without
// a huge constant. A count of 0 reads no item.
template <typename T>
std::string Join(const T* items, int32_t count, int32_t limit = 4) {
    std::ostringstream out;
    out << count << "[";
    // The unary plus turns uint8_t and bool into int, so a byte 127 prints as a number and not as
    // a character.
    for (int32_t i = 0; i < count && i < limit; ++i) out << (i ? "," : "") << +items[i];
    if (count > limit) out << ",..," << +items[count - 1];
    out << "]";
    return out.str();
}

// Everything same_content() of the fixture writer holds, read through the read API.
std::string Dump(FbxFieldFile& f) {
    std::ostringstream out;
    // Seventeen significant digits tell any two doubles apart, so a value changed in its last bit
    // alters the text.
    out.precision(17);
    if (f.OpenReadField("Values")) {
        // Each read moves the value cursor, so this chain needs its operands evaluated from left
        // to right, which C++17 guarantees for <<. With the strings and the binary value below it
        // takes 10 + 4 + 1 = 15 values.
        out << "Values " << f.ValueCount() << ": " << f.ReadCharValue() << " " << +f.ReadByteValue() << " "
            << f.ReadShortValue() << " " << f.ReadIntValue() << " " << f.ReadIntValue() << " "
            << f.ReadFloatValue() << " " << f.ReadFloatValue() << " " << f.ReadInt64Value() << " "
            << f.ReadDoubleValue() << " " << f.ReadDoubleValue();
        for (int i = 0; i < 4; ++i) out << " <" << f.ReadStringValue() << ">";
        int32_t length = 0;
        // The read fills length, so it stands in its own statement before Hex uses it. The count
        // printed after it must be 0, which shows that no value was skipped.
        const void* bytes = f.ReadBinaryValue(length);
        out << " " << Hex(bytes, length) << " left " << f.RemainingValueCount() << "\n";
        f.CloseReadField();
    }
    if (f.OpenReadField("Objects") && f.EnterReadBlock()) {
        // Counting does not consume the records: the loop that follows still meets all three.
        out << "Models " << f.CountFields("Model") << "\n";
        // The loop advances only through the CloseReadField at its end. Opening the same name
        // again without closing would start the same record over.
        while (f.OpenReadField("Model")) {
            out << "Model " << f.ReadInt64Value();
            // Models 1003 and 1004 have an id and nothing else, so the strings are read only if
            // values remain.
            if (f.RemainingValueCount() > 0) out << " " << f.ReadStringValue() << " " << f.ReadStringValue();
            if (f.EnterReadBlock()) {
                // The default of -1 would show in the text if "Version" were missing.
                out << " Version " << f.ReadIntField("Version", -1);
                if (f.OpenReadField("Properties70") && f.EnterReadBlock()) {
                    while (f.OpenReadField("P")) {
                        // A property has four strings and then as many numbers as its type needs:
                        // three for the translation, one for the visibility. The loop over the
                        // remaining values handles both.
                        out << " P(" << f.ReadStringValue() << "|" << f.ReadStringValue() << "|"
                            << f.ReadStringValue() << "|" << f.ReadStringValue();
                        while (f.RemainingValueCount() > 0) out << "|" << f.ReadDoubleValue();
                        out << ")";
                        f.CloseReadField();
                    }
                    f.LeaveReadBlock();
                }
                // Closes "Properties70" while the model's block is still current; only then is the
                // model's block left and the model itself closed further down.
                f.CloseReadField();
                f.LeaveReadBlock();
            }
            out << "\n";
            f.CloseReadField();
        }
        if (f.OpenReadField("Geometry")) {
            out << "Geometry " << f.ReadInt64Value() << " " << f.ReadStringValue() << " "
                << f.ReadStringValue();
            if (f.EnterReadBlock()) {
                // One count serves all the arrays, since each read sets it anew before Join uses
                // it.
                int32_t count = 0;
                if (f.OpenReadField("Vertices")) {
                    auto* items = f.ReadDoubleArrayValue(count);
                    out << " V" << Join(items, count);
                }
                f.CloseReadField();
                if (f.OpenReadField("PolygonVertexIndex")) {
                    auto* items = f.ReadIntArrayValue(count);
                    out << " I" << Join(items, count);
                }
                f.CloseReadField();
                if (f.OpenReadField("Floats")) {
                    auto* items = f.ReadFloatArrayValue(count);
                    out << " F" << Join(items, count);
                }
                f.CloseReadField();
                if (f.OpenReadField("Longs")) {
                    auto* items = f.ReadInt64ArrayValue(count);
                    out << " L" << Join(items, count);
                }
                f.CloseReadField();
                if (f.OpenReadField("Bools")) {
                    auto* items = f.ReadBoolArrayValue(count);
                    out << " B" << Join(items, count);
                }
                f.CloseReadField();
                if (f.OpenReadField("Bytes")) {
                    auto* items = f.ReadByteArrayValue(count);
                    out << " C" << Join(items, count);
                }
                f.CloseReadField();
                // Both calls print as 1, which gives the "Empty 11" of the expected text: a block
                // without records can still be entered. The left call must run first, because the
                // right one enters the field it opened.
                out << " Empty " << f.OpenReadField("EmptyList") << f.EnterReadBlock();
                f.LeaveReadBlock();
                f.CloseReadField();
                f.LeaveReadBlock();
            }
            out << "\n";
            f.CloseReadField();
        }
        f.LeaveReadBlock();
        f.CloseReadField();
    }
    if (f.OpenReadField("Takes") && f.EnterReadBlock()) {
        out << "Take " << f.ReadStringField("Current", "?") << "\n";
        f.LeaveReadBlock();
        f.CloseReadField();
    }
    // Sections of the walk that could not be opened leave nothing in the text, so a missing one
    // shows as a difference from the expected constant rather than as a crash.
    return out.str();
}

// Written from the fixture writer's values, not from the code under test.
const char kSameContent[] =
    "Values 15: x 200 -12345 -123456789 2147483647 1.5 -0.25 -1234567890123456789 3.1415926535897931 "
    "-2.5e-300 <hello> <> <Model::Cube> <say \"hi\"\nnext\rline & more> "
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021222324252627 left 0\n"
    "Models 3\n"
    "Model 1001 Model::Cube Mesh Version 232 P(Lcl Translation|Lcl Translation||A|1|2|3) "
    "P(Visibility|double|Number||1)\n"
    "Model 1003\n"
    "Model 1004\n"
    "Geometry 2002 Geometry::Cube Mesh V1500[-3,-2.75,-2.5,-2.25,..,371.75] "
    "I2000[-50000,-42081,-34162,-26243,..,-20393] F3[0.25,-8,0.001] "
    "L3[-4611686018427387904,7,1099511627776] B3[1,0,1] C3[0,127,255] Empty 11\n"
    "Take Take 001\n";

TEST(FbxFieldFileTest, BinaryAndTextFormsReadAlike) {
    // The list crosses versions 6100 to 7700 with binary, text, text with CRLF line ends and
    // enciphered files. All must give the very same string, numbers included.
    const char* files[] = {"same_7400.fbx",       "same_ascii_7400.fbx", "same_7500.fbx",
                           "same_ascii_7500.fbx", "same_7600.fbx",       "same_ascii_7600.fbx",
                           "same_7700.fbx",       "same_ascii_7700.fbx", "same_ascii_crlf_7400.fbx",
                           "same_6100.fbx",       "same_ascii_6100.fbx", "enciphered_7400.fbx",
                           "enciphered_7500.fbx"};
    for (const char* name : files) {
        Opened opened(name);
        ASSERT_TRUE(opened.ok) << name << ": " << opened.status.MessageText();
        EXPECT_EQ(Dump(opened.file), kSameContent) << name;
        // The loops in Dump end on an OpenReadField that finds nothing. That is an ordinary result
        // and must leave no error behind.
        EXPECT_EQ(opened.status.Code(), 0) << name << ": " << opened.status.MessageText();
    }
}

TEST(FbxFieldFileTest, OpensEveryKindWithItsVersionAndHeader) {
    struct Case {
        const char* name;
        bool binary;
        int32_t version;
        bool encrypted;
    };
    const Case cases[] = {
        {"same_7400.fbx", true, 7400, false},        {"same_ascii_7400.fbx", false, 7400, false},
        {"same_ascii_6100.fbx", false, 6100, false}, {"filmbox_ascii.fbx", false, 2001, false},
        {"enciphered_7500.fbx", true, 7500, true},   {"same_7700.fbx", true, 7700, false},
    };
    // Each case must report its kind through the file and through the summary alike, and must come
    // out of opening with section 0 current.
    for (const Case& c : cases) {
        Opened opened(c.name);
        ASSERT_TRUE(opened.ok) << c.name << ": " << opened.status.MessageText();
        EXPECT_EQ(opened.file.IsBinary(), c.binary) << c.name;
        EXPECT_EQ(opened.file.FileVersion(), c.version) << c.name;
        EXPECT_EQ(opened.file.IsEncrypted(), c.encrypted) << c.name;
        EXPECT_EQ(opened.summary.binary, c.binary) << c.name;
        EXPECT_EQ(opened.file.CurrentSection(), 0) << c.name;
    }
    // The header's details are checked on one text file. The camera and the creation stamp have
    // their own valid flags, so those are tested before the values they cover.
    Opened opened("same_ascii_7400.fbx");
    const FbxFileHeaderSummary& s = opened.summary;
    EXPECT_EQ(s.fbxVersion, 7400);
    EXPECT_TRUE(s.cameraResolution.valid);
    EXPECT_STREQ(s.cameraResolution.cameraName.Text(), "Producer Perspective");
    EXPECT_STREQ(s.cameraResolution.resolutionMode.Text(), "Window Size");
    EXPECT_EQ(s.cameraResolution.width, 960.0);
    EXPECT_EQ(s.cameraResolution.height, 540.0);
    EXPECT_TRUE(s.creationStampValid);
    // Putting the seven parts in one vector compares the whole stamp at once, from year down to
    // millisecond.
    EXPECT_EQ((std::vector<int32_t>{s.year, s.month, s.day, s.hour, s.minute, s.second, s.millisecond}),
              (std::vector<int32_t>{2024, 5, 1, 12, 30, 45, 123}));
    EXPECT_STREQ(s.creator.Text(), "fixture writer");
    EXPECT_TRUE(s.ioPlugin);
    EXPECT_FALSE(s.ple);
}

// Every failure of opening, with its code and message.
TEST(FbxFieldFileTest, OpeningFailures) {
    // The two ways differ in how strict they are: "not_fbx.txt" is refused with code 1 by
    // OpenProject, while OpenFileForRead takes it.
    enum Way { kProject, kForRead };
    struct Case {
        const char* name;
        Way way;
        // The width is given by hand here and not through WidthOf, because several cases pair a
        // file with the wrong one on purpose.
        FbxRecordWidth width;
        bool version7;
        bool opens;
        int32_t code;
        std::string message;
    };
    // The folder is part of the expected text: a file that cannot be opened is reported with its
    // full path, a corrupted one only with its file name.
    const std::string folder = FixtureFolder::Get().Path().string() + "/";
    // The returned paths are not needed. The calls make sure that the files of both fixture
    // writers exist before the loop builds its paths by hand.
    FieldFixture("same_7400.fbx");
    testing::FixturePath("header_extension_escapes_7400.fbx");
    const Case cases[] = {
        {"missing.fbx", kProject, kNarrow, true, false, 1, "Unable to open file '" + folder + "missing.fbx'"},
        {"missing.fbx", kForRead, kNarrow, true, false, 1, "Unable to open file '" + folder + "missing.fbx'"},
        {"not_fbx.txt", kProject, kNarrow, true, false, 1, "File is corrupted: 'not_fbx.txt'"},
        {"not_fbx.txt", kForRead, kNarrow, true, true, 0, ""},
        {"same_7500.fbx", kProject, kNarrow, true, false, 7, "File is corrupted: 'same_7500.fbx'"},
        {"same_7500.fbx", kProject, kWide, true, true, 0, ""},
        {"same_7400.fbx", kProject, kWide, true, false, 7, "File is corrupted: 'same_7400.fbx'"},
        {"same_ascii_7500.fbx", kProject, kNarrow, true, false, 7,
         "File is corrupted: 'same_ascii_7500.fbx'"},
        {"version_7450.fbx", kProject, kWide, true, false, 6,
         "FBX file version 7.4.50 is not supported in this product"},
        {"version_8000.fbx", kProject, kWide, true, false, 6,
         "FBX file version 8.0.0 is not supported in this product"},
        {"ascii_8000.fbx", kProject, kWide, true, false, 6,
         "FBX file version 8.0.0 is not supported in this product"},
        {"version_5500.fbx", kProject, kNarrow, true, false, 6,
         "FBX file version 5.5.0 is not supported in this product"},
        {"same_7400.fbx", kProject, kNarrow, false, false, 6,
         "FBX file version 7.4.0 is not supported in this product"},
        {"same_6100.fbx", kProject, kNarrow, false, true, 0, ""},
        {"encryption_type_2_7400.fbx", kProject, kNarrow, true, false, 1, "Encryption type is not supported"},
        {"fbxversion_differs_7400.fbx", kProject, kNarrow, true, false, 7,
         "File is corrupted: 'fbxversion_differs_7400.fbx'"},
        {"fbxversion_absent_7400.fbx", kProject, kNarrow, true, false, 7,
         "File is corrupted: 'fbxversion_absent_7400.fbx'"},
        {"fbxversion_differs_ascii_7400.fbx", kProject, kNarrow, true, false, 7,
         "File is corrupted: 'fbxversion_differs_ascii_7400.fbx'"},
        {"header_extension_broken_7400.fbx", kProject, kNarrow, true, false, 7,
         "File is corrupted: 'header_extension_broken_7400.fbx'"},
        {"header_extension_empty_7400.fbx", kProject, kNarrow, true, false, 7,
         "File is corrupted: 'header_extension_empty_7400.fbx'"},
        {"section_broken_7400.fbx", kProject, kNarrow, true, false, 7,
         "File is corrupted: 'section_broken_7400.fbx'"},
        // The extension's children run past its end into the section.
        {"header_extension_escapes_7400.fbx", kProject, kNarrow, true, false, 7,
         "File is corrupted: 'header_extension_escapes_7400.fbx'"},
    };
    for (const Case& c : cases) {
        // A new error state and reader for each case keep the code and message of one failure from
        // showing in the next.
        FbxErrorState status;
        FbxFieldFile file(c.width, status);
        file.SetVersion7Mode(c.version7);
        std::string path = folder + c.name;
        bool opened = c.way == kProject ? file.OpenProject(path.c_str(), nullptr, true, true, nullptr)
                                        : file.OpenFileForRead(path.c_str(), nullptr, true, true, nullptr);
        EXPECT_EQ(opened, c.opens) << c.name;
        EXPECT_EQ(status.Code(), c.code) << c.name;
        if (c.code != 0) {
            EXPECT_EQ(std::string(status.MessageText()), c.message) << c.name;
        }
        // After a refused open no section may remain current, whatever stage the failure came
        // from.
        if (!opened) {
            EXPECT_EQ(file.CurrentSection(), -1) << c.name;
        }
    }
}

// OpenFileForRead takes text without an FBX header line and gives it version 1000. Reading "A"
// shows that its fields are parsed like those of any text file.
TEST(FbxFieldFileTest, NonFbxTextReadsAsVersion1000) {
    FbxErrorState status;
    FbxFieldFile file(kNarrow, status);
    ASSERT_TRUE(file.OpenFileForRead(FieldFixture("not_fbx.txt").c_str(), nullptr, false, true, nullptr));
    EXPECT_FALSE(file.IsBinary());
    EXPECT_EQ(file.FileVersion(), 1000);
    EXPECT_EQ(file.ReadIntField("A", 0), 1);
}

// The header can be checked again while no section is open; the second check replaces
// what the first one built.
TEST(FbxFieldFileTest, CheckingATextHeaderAgain) {
    FbxErrorState status;
    FbxFieldFile file(kNarrow, status);
    file.SetVersion7Mode(true);
    // Opening with the last flag false leaves no section open, as the second check needs. That
    // check then opens the section itself, which is why "Values" can be read right after it.
    ASSERT_TRUE(
        file.OpenProject(FieldFixture("same_ascii_7400.fbx").c_str(), nullptr, false, false, nullptr));
    ASSERT_TRUE(file.CheckHeader(true, false, true, nullptr)) << status.MessageText();
    EXPECT_EQ(file.FileVersion(), 7400);
    EXPECT_EQ(file.ReadCharField("Values", 0), 'x');
}

// A stream that never opens, delivers nothing and always reports an error. It takes OpenStream
// down its failure path without any file behind it.
class FailingStream : public FbxUserStream {
public:
    int32_t GetState() override { return kStateClosed; }
    bool Open(void*) override { return false; }
    bool Close() override { return true; }
    bool Discard() override { return true; }
    uint64_t Write(const void*, uint64_t) override { return 0; }
    uint64_t Read(void*, uint64_t) override { return 0; }
    int32_t ReaderFormatId() override { return -1; }
    int32_t WriterFormatId() override { return -1; }
    bool Seek(int64_t, FbxSeekOrigin) override { return false; }
    int64_t Tell() override { return 0; }
    bool SetPosition(int64_t) override { return false; }
    int32_t GetError() override { return 1; }
    void ClearError() override {}
};

TEST(FbxFieldFileTest, OpeningCallerFilesAndStreams) {
    {
        // The caller opens the disk file and owns it. It is declared before the reader, so it is
        // still there when the reader is destroyed at the end of the block.
        FbxDiskFile disk;
        ASSERT_TRUE(disk.Open(FieldFixture("same_7400.fbx").c_str(), FbxOpenMode::eRead));
        FbxErrorState status;
        FbxFieldFile file(kNarrow, status);
        file.SetVersion7Mode(true);
        EXPECT_TRUE(file.OpenFile(&disk, nullptr, true, true, nullptr));
        EXPECT_EQ(file.ReadCharField("Values", 0), 'x');
    }
    {
        FbxDiskFile disk;
        // A file opened for writing as well is refused. The code is 1 and not the 6 of an
        // unsupported version, although the version 7 mode is not set here, so the refusal is
        // about the open mode.
        ASSERT_TRUE(disk.Open(FieldFixture("same_7400.fbx").c_str(), FbxOpenMode::eReadWrite));
        FbxErrorState status;
        FbxFieldFile file(kNarrow, status);
        EXPECT_FALSE(file.OpenFile(&disk, nullptr, true, true, nullptr));
        EXPECT_EQ(status.Code(), 1);
    }
    {
        // An enciphered file held in memory: the cipher's seeks ask the file object
        // for its error state, which a memory file answers without a stdio file.
        std::vector<unsigned char> bytes = testing::ReadWholeFile(FieldFixture("enciphered_7400.fbx"));
        // The vector is declared first and so outlives the memory file built on its bytes. The
        // result must equal that of the same file read from disk.
        FbxMemoryFile memory(bytes.data(), int64_t(bytes.size()));
        FbxErrorState status;
        FbxFieldFile file(kNarrow, status);
        file.SetVersion7Mode(true);
        ASSERT_TRUE(file.OpenFile(&memory, nullptr, true, true, nullptr)) << status.MessageText();
        EXPECT_EQ(Dump(file), kSameContent);
    }
    {
        FailingStream stream;
        FbxErrorState status;
        FbxFieldFile file(kNarrow, status);
        // Only the address of this variable matters: it is passed to the stream and has to come
        // back in the error message.
        int data = 0;
        EXPECT_FALSE(file.OpenStream(&stream, &data, nullptr, true, true, nullptr));
        EXPECT_EQ(status.Code(), 1);
        char expected[128];
        // The message prints both pointers as unsigned int, so the expected text cuts them the
        // same way; on a 64-bit platform only the low 32 bits appear.
        std::snprintf(expected, sizeof expected, "Unable to open stream %x with data %x",
                      unsigned(reinterpret_cast<uintptr_t>(&stream)),
                      unsigned(reinterpret_cast<uintptr_t>(&data)));
        EXPECT_STREQ(status.MessageText(), expected);
    }
}

TEST(FbxFieldFileTest, ProjectFolderOpensItsProjectFile) {
    namespace fs = std::filesystem;
    // Opening "scene.fbx" must find the folder "scene.fbd" beside it and read "Project.txt"
    // inside. No "scene.fbx" is written, so nothing but the folder can answer.
    fs::path folder = FixtureFolder::Get().Path() / "scene.fbd";
    fs::create_directories(folder);
    // Overwriting lets the test run again in a folder that still holds the earlier copy.
    fs::copy_file(FieldFixture("same_ascii_7400.fbx"), folder / "Project.txt",
                  fs::copy_options::overwrite_existing);
    Opened opened("scene.fbx");
    ASSERT_TRUE(opened.ok) << opened.status.MessageText();
    EXPECT_FALSE(opened.file.IsBinary());
    // The reported name is that of the file inside the folder, without its extension, and not the
    // name that was asked for.
    EXPECT_STREQ(opened.file.FileName().Text(), "Project");
    EXPECT_EQ(Dump(opened.file), kSameContent);
}

TEST(FbxFieldFileTest, TimeValuesInBothTickBases) {
    // 1.5 s is 211,680,000 ticks; the file base stores it as 69,279,237,000.
    // s is -1 where a text file holds seconds that its version reads as ticks.
    struct Case {
        const char* name;
        int64_t t, s, spanStop;
    };
    // Ticks per second in the library and in the file. A converted 1.5 s comes to 1.5 *
    // 141,120,000 = 211,680,000, an unconverted one to 1.5 * 46,186,158,000 = 69,279,237,000.
    const int64_t kSecond = 141120000, kFileSecond = 46186158000;
    // In the binary rows "S" gives 211,680,000 whichever tick base the file declares, while "T"
    // and the span change with it. Only stored ticks depend on the definition.
    const Case cases[] = {
        {"times_7400_tc127.fbx", 211680000, 211680000, kSecond},
        {"times_ascii_7400_tc127.fbx", 211680000, -1, kSecond},
        {"times_7700_tc127.fbx", 211680000, 211680000, kSecond},
        {"times_ascii_7700_tc127.fbx", 211680000, -1, kSecond},
        {"times_6100.fbx", 211680000, 211680000, kSecond},
        // Stored ticks are taken as they are; a header extension of version 1004 or
        // later without "TCDefinition" means 0.
        {"times_7400.fbx", kFileSecond * 3 / 2, 211680000, kFileSecond},
        {"times_ascii_7400.fbx", kFileSecond * 3 / 2, 1, kFileSecond},
        {"times_7600.fbx", kFileSecond * 3 / 2, 211680000, kFileSecond},
        {"times_ascii_7600.fbx", kFileSecond * 3 / 2, 1, kFileSecond},
        {"times_7400_tc0.fbx", kFileSecond * 3 / 2, 211680000, kFileSecond},
        {"times_ascii_7400_tc0.fbx", kFileSecond * 3 / 2, 1, kFileSecond},
    };
    for (const Case& c : cases) {
        Opened opened(c.name);
        ASSERT_TRUE(opened.ok) << c.name << ": " << opened.status.MessageText();
        EXPECT_EQ(opened.file.ReadTimeField("T").Ticks(), c.t) << c.name;
        if (c.s >= 0) {
            EXPECT_EQ(opened.file.ReadTimeField("S").Ticks(), c.s) << c.name;
        }
        FbxTimeValue start, stop;
        opened.file.ReadTimeSpanField("Span", start, stop);
        EXPECT_EQ(start.Ticks(), 0) << c.name;
        // The span ends after one second, so its stop is 141,120,000 where the ticks were
        // converted and 46,186,158,000 where they were taken as they are. Its start is 0 in both.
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
        // A definition of 0 means the file's ticks need no conversion, which agrees with the
        // unconverted "tc0" rows of the table.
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

// Writes a copy with one bit inverted and returns its bare name. A negative offset counts from the
// end, so -2 is the last byte but one; it must fall inside the file. The copy keeps the original
// name as its ending, so WidthOf still finds the version, and the offset in front keeps copies
// apart.
std::string FlipBit(const std::string& name, int64_t offset) {
    std::vector<unsigned char> bytes = testing::ReadWholeFile(FieldFixture(name));
    if (offset < 0) offset += int64_t(bytes.size());
    bytes[size_t(offset)] ^= 0x10;
    std::string flipped = "flipped_" + std::to_string(offset) + "_" + name;
    testing::WriteWholeFile(testing::ScratchPath(flipped), bytes);
    return flipped;
}

TEST(FbxFieldFileTest, EncipheredFilesCheckTheirCrcAndPassword) {
    Opened right("enciphered_7400.fbx");
    ASSERT_TRUE(right.ok) << right.status.MessageText();
    EXPECT_TRUE(right.file.HasPendingNodeId());
    // A wrong password, here one that differs only in upper case, leaves the check pending. The
    // order matters: once the right one has been given nothing is pending, and any text passes.
    EXPECT_FALSE(right.file.CheckNodeId("Open-Sesame 42"));
    EXPECT_FALSE(right.file.CheckNodeId(""));
    EXPECT_TRUE(right.file.HasPendingNodeId());
    EXPECT_TRUE(right.file.CheckNodeId("open-sesame 42"));
    EXPECT_FALSE(right.file.HasPendingNodeId());
    EXPECT_TRUE(right.file.CheckNodeId("anything now"));

    // One flipped bit fails the CRC: in the header extension, the enciphered body or
    // the trailer itself.
    std::vector<unsigned char> bytes = testing::ReadWholeFile(FieldFixture("enciphered_7400.fbx"));
    const std::string camera = "Producer";
    // The camera's name can be found in the raw bytes because the header extension is not
    // enciphered. The flip hits the first letter of that name, which shows that the CRC covers the
    // plain part too.
    int64_t inExtension =
        std::search(bytes.begin(), bytes.end(), camera.begin(), camera.end()) - bytes.begin();
    for (int64_t offset : {inExtension, int64_t(-2), int64_t(-60), int64_t(-700)}) {
        // The reader checks the CRC before anything else can complain, so all four places give the
        // same code and message, even where the damage would also break a record.
        Opened flipped(FlipBit("enciphered_7400.fbx", offset));
        EXPECT_FALSE(flipped.ok) << offset;
        EXPECT_EQ(flipped.status.Code(), 1) << offset;
        EXPECT_STREQ(flipped.status.MessageText(), "CRC check failed") << offset;
    }
    // Without the check, a flipped bit in the body is read as it comes: never a crash.
    for (int64_t offset : {int64_t(-60), int64_t(-700)}) {
        Opened unchecked(FlipBit("enciphered_7400.fbx", offset), true, false);
        // The damaged file may or may not open, and what it holds is not compared. The walk only
        // has to come to an end.
        if (unchecked.ok) Dump(unchecked.file);
    }

    // This file has no CRC to compare, so the check is switched off; the content must still be
    // deciphered in full.
    Opened noCrc("enciphered_nocrc_7400.fbx", true, false);
    ASSERT_TRUE(noCrc.ok) << noCrc.status.MessageText();
    EXPECT_EQ(Dump(noCrc.file), kSameContent);
}

// A section whose identity does not match still opens and the current code stays 0. The warning is
// found only in the history, so callers that look at the code alone will not notice it.
TEST(FbxFieldFileTest, SectionIdentityMismatchIsOnlyAWarning) {
    struct Case {
        const char* name;
        bool warned;
    };
    const Case cases[] = {
        {"identity_7400.fbx", false},   {"identity_three_7500.fbx", false}, {"no_identity_7400.fbx", false},
        {"enciphered_7400.fbx", false}, {"identity_bad_7400.fbx", true},    {"same_7400.fbx", true},
        {"param2a_7400.fbx", true},
    };
    for (const Case& c : cases) {
        Opened opened(c.name);
        ASSERT_TRUE(opened.ok) << c.name << ": " << opened.status.MessageText();
        EXPECT_EQ(opened.status.Code(), 0) << c.name;
        // A matching file must leave the history empty, which also shows that opening adds no
        // other message.
        EXPECT_EQ(opened.status.HistoryCount(), c.warned ? 1 : 0) << c.name;
        if (c.warned) {
            EXPECT_EQ(std::string(opened.status.HistoryAt(0)),
                      std::string("Section 0 of '") + c.name + "' has no identity of ours");
        }
    }
    // Reopening the kept first section checks nothing again.
    Opened reopened("identity_three_7500.fbx");
    // Only one section can be open at a time, so each step closes before the next opens. Section 0
    // is left and entered again to see whether its check is repeated.
    reopened.file.CloseSection();
    ASSERT_TRUE(reopened.file.OpenExtraSection(1));
    reopened.file.CloseSection();
    ASSERT_TRUE(reopened.file.OpenFirstSection());
    EXPECT_EQ(reopened.status.HistoryCount(), 0);

    Opened identity("identity_7400.fbx");
    EXPECT_EQ((std::vector<int32_t>(identity.file.CreationTime(), identity.file.CreationTime() + 7)),
              (std::vector<int32_t>{2024, 5, 1, 12, 30, 45, 123}));
    // The unscrambling byte and key are settings: others do not reveal the password.
    FbxNodeIdScrambling other;
    // Changing the first byte of the scrambling is enough to make the right password fail. Putting
    // the default settings back makes it pass again, so the stored bytes are kept and compared
    // anew on each call.
    other.initialByte = 0x05;
    identity.file.SetNodeIdScrambling(other);
    EXPECT_FALSE(identity.file.CheckNodeId("pw"));
    identity.file.SetNodeIdScrambling(FbxNodeIdScrambling());
    EXPECT_TRUE(identity.file.CheckNodeId("pw"));
    Opened older("param2a_7400.fbx");
    // This file was written with another password, so "pw" fails and "old" passes under the
    // default settings.
    EXPECT_FALSE(older.file.CheckNodeId("pw"));
    EXPECT_TRUE(older.file.CheckNodeId("old"));
}

// Scrambling may turn a password character into a byte 0 ("Q " is stored as "U\0"): the
// stored bytes count in full, not as a text cut at the 0.
TEST(FbxFieldFileTest, PasswordsCheckAgainstAllTheirStoredBytes) {
    // A std::string and not a C string, because the stored bytes may include a 0. The second case
    // builds it with an explicit length of 2 for the same reason.
    struct Case {
        std::string stored;
        const char* password;
        const char* wrong;
    };
    // Each wrong password is the right one without its last character. In the second case "Q" is
    // what a comparison stopping at the 0 would accept.
    const Case cases[] = {
        {"tv", "pw", "p"},
        {std::string("U\0", 2), "Q ", "Q"},
    };
    const std::vector<unsigned char> original = testing::ReadWholeFile(FieldFixture("identity_7400.fbx"));
    // The name "NodeId" (6 bytes), the type 'S' (1) and the length 2 as a little-endian int (4)
    // come to 11 bytes; the text follows. The explicit length keeps the zeros of the length field
    // in the search key.
    const std::string record = std::string("NodeIdS\x02\0\0\0", 11) + "tv";
    auto at = std::search(original.begin(), original.end(), record.begin(), record.end());
    ASSERT_NE(at, original.end());
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = original;
        // The iterator belongs to the original, so it is turned into an offset for the copy. Both
        // stored texts are 2 bytes long like the one they replace, so the length field and all
        // record offsets stay right.
        std::copy(c.stored.begin(), c.stored.end(), bytes.begin() + (at - original.begin()) + 11);
        const std::string name = "password_" + std::to_string(&c - cases) + "_7400.fbx";
        testing::WriteWholeFile(testing::ScratchPath(name), bytes);
        Opened opened(name);
        ASSERT_TRUE(opened.ok) << c.password << ": " << opened.status.MessageText();
        EXPECT_TRUE(opened.file.HasPendingNodeId()) << c.password;
        EXPECT_FALSE(opened.file.CheckNodeId(c.wrong)) << c.password;
        EXPECT_FALSE(opened.file.CheckNodeId("")) << c.password;
        EXPECT_TRUE(opened.file.CheckNodeId(c.password)) << c.password;
        EXPECT_FALSE(opened.file.HasPendingNodeId()) << c.password;
    }
}

TEST(FbxFieldFileTest, Sections) {
    Opened opened("identity_three_7500.fbx");
    ASSERT_TRUE(opened.ok);
    FbxFieldFile& f = opened.file;
    // The count leaves out the first section: three sections in the file are section 0 and two
    // extra ones.
    EXPECT_EQ(f.ExtraSectionCount(), 2);
    EXPECT_EQ(f.ReadIntField("Index", -1), 0);
    EXPECT_FALSE(f.OpenExtraSection(0));  // one is open
    f.CloseSection();
    EXPECT_EQ(f.CurrentSection(), -1);
    // With no section open a read by name gives the default instead of failing.
    EXPECT_EQ(f.ReadIntField("Index", -1), -1);
    // Extra sections are numbered from 0 behind the first, so extra section 1 is section 2 of the
    // file and holds the index 2.
    ASSERT_TRUE(f.OpenExtraSection(1));
    EXPECT_EQ(f.CurrentSection(), 2);
    EXPECT_EQ(f.CurrentSectionVersion(), 7500);
    EXPECT_EQ(f.ReadIntField("Index", -1), 2);
    f.CloseSection();
    // Only 0 and 1 are valid here. A number past the last extra section is refused with code 1 and
    // opens nothing.
    EXPECT_FALSE(f.OpenExtraSection(2));
    EXPECT_EQ(opened.status.Code(), 1);
    EXPECT_STREQ(opened.status.MessageText(), "Unknown error");

    // Section 0 stays loaded and comes back rewound.
    ASSERT_TRUE(f.OpenFirstSection());
    EXPECT_EQ(f.ReadIntField("Index", -1), 0);
    // Reading "Index" has moved past its only record, so it is not found again. Closing and
    // reopening the section puts the cursor back at the start.
    EXPECT_FALSE(f.OpenReadField("Index"));
    f.CloseSection();
    ASSERT_TRUE(f.OpenFirstSection());
    EXPECT_EQ(f.ReadIntField("Index", -1), 0);
}

// A section's record list ends before its footer (the first section's before the next
// section): one whose last record points on into the next section is refused instead of
// taking that section's records, and every later one's, for its own.
TEST(FbxFieldFileTest, SectionRecordsEndInTheirSection) {
    const std::vector<unsigned char> original =
        testing::ReadWholeFile(FieldFixture("identity_three_7500.fbx"));
    // Collects where each record of the given name begins. The key is the length byte and then the
    // name, for "Index" a 5 and the five letters, so the same letters inside a longer name do not
    // match.
    auto recordStarts = [&](const std::string& name) {
        std::vector<uint64_t> starts;
        const std::string key = char(name.size()) + name;
        for (auto at = original.begin();
             (at = std::search(at, original.end(), key.begin(), key.end())) != original.end(); ++at) {
            starts.push_back(uint64_t(at - original.begin()) - 24);  // behind three 8-byte fields
        }
        return starts;
    };
    // Every section begins with its "FileId" record, so the starts of those records are the starts
    // of the sections.
    const std::vector<uint64_t> sectionStarts = recordStarts("FileId");
    const std::vector<uint64_t> indexRecords = recordStarts("Index");
    ASSERT_EQ(sectionStarts.size(), 3u);
    ASSERT_EQ(indexRecords.size(), 3u);
    // Only sections 0 and 1 have a section after them to run into.
    for (int32_t section = 0; section < 2; ++section) {
        SCOPED_TRACE(section);
        std::vector<unsigned char> bytes = original;
        // A record's first field is the offset where it ends. Writing the next section's start
        // there, low byte first, makes the record list continue with that section's records.
        const uint64_t next = sectionStarts[size_t(section) + 1];
        for (int k = 0; k < 8; ++k)
            bytes[indexRecords[size_t(section)] + size_t(k)] = uint8_t(next >> (8 * k));
        const std::string name = "runs_on_" + std::to_string(section) + "_7500.fbx";
        testing::WriteWholeFile(testing::ScratchPath(name), bytes);

        FbxErrorState status;
        FbxFieldFile f(kWide, status);
        f.SetVersion7Mode(true);
        // Passing false leaves the sections closed, so the damaged one is first read by the
        // OpenSection call and the open itself succeeds.
        ASSERT_TRUE(f.OpenProject(testing::ScratchPath(name).c_str(), nullptr, true, false, nullptr));
        ASSERT_EQ(f.ExtraSectionCount(), 2);
        EXPECT_FALSE(f.OpenSection(section));
        EXPECT_EQ(status.Code(), 7);
        EXPECT_EQ(std::string(status.MessageText()), "File is corrupted: '" + name + "'");
        // Nothing of the refused section is kept: not even the "Index" record that came before the
        // false end can be counted.
        EXPECT_EQ(f.CountFields("Index"), 0);
        status.Clear();
        // The sections that follow read as before.
        ASSERT_TRUE(f.OpenExtraSection(1));
        // The last section still gives its own value, and exactly one such record, so the damage
        // before it has not shifted anything.
        EXPECT_EQ(f.ReadIntField("Index", -1), 2);
        EXPECT_EQ(f.CountFields("Index"), 1);
    }
}

TEST(FbxFieldFileTest, Navigation) {
    for (const char* name : {"same_7400.fbx", "same_ascii_7400.fbx"}) {
        Opened opened(name);
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        // Names match without regard to case: "objects" finds "Objects", and "MODEL" counts the
        // "Model" records.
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
        // After the close the next record of that name comes up. Once the third is closed the name
        // is used up, and with no field open a number reads as 0.
        ASSERT_TRUE(f.OpenReadField("Model"));
        EXPECT_EQ(f.ReadInt64Value(), 1003);
        f.CloseReadField();
        ASSERT_TRUE(f.OpenReadField("Model"));
        f.CloseReadField();
        EXPECT_FALSE(f.OpenReadField("Model"));
        EXPECT_EQ(f.ReadInt64Value(), 0);
        f.RewindReadBlock();
        // Access by number counts from 0 and does not depend on what has been read before. Three
        // models allow 0 to 2; 3 and -1 are refused.
        ASSERT_TRUE(f.OpenReadFieldAt("Model", 2));
        EXPECT_EQ(f.ReadInt64Value(), 1004);
        EXPECT_FALSE(f.OpenReadFieldAt("Model", 3));
        EXPECT_FALSE(f.OpenReadFieldAt("Model", -1));

        // An array read of the wrong type returns nothing and leaves the cursor.
        ASSERT_TRUE(f.OpenReadField("Geometry"));
        ASSERT_TRUE(f.EnterReadBlock());
        ASSERT_TRUE(f.OpenReadField("Vertices"));
        // A binary array reports the type of its elements, here 'd' for double. A text array has
        // no element type and reports 'a'.
        EXPECT_EQ(f.CurrentValueType(), f.IsBinary() ? 'd' : 'a');
        int32_t count = -1;
        // In the binary file the types do not match, so the result is a valid pointer with count 0
        // and the array is still waiting for the double read below. In the text file the elements
        // have no type, so only the binary outcome is compared.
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
        // Reading past the last value also gives a pointer that is not null, with count 0. Callers
        // can therefore rely on the count alone.
        doubles = f.ReadDoubleArrayValue(count);
        EXPECT_NE(doubles, nullptr);
        EXPECT_EQ(count, 0);
        // The first call leaves "Geometry", the second "Objects". The third has nothing to leave
        // and must not fail, and the root can still be read.
        f.LeaveReadBlock();
        f.LeaveReadBlock();
        f.LeaveReadBlock();  // the root stays
        EXPECT_EQ(f.BlockDepth(), 0);
        EXPECT_TRUE(f.OpenReadField("Takes"));
    }
}

TEST(FbxFieldFileTest, BrokenChildBlockReportsAndReturns) {
    Opened opened("child_broken_7400.fbx");
    ASSERT_TRUE(opened.ok) << opened.status.MessageText();
    FbxFieldFile& f = opened.file;
    // The damage lies in the child records only. Entering fails and the depth stays 0, while the
    // field's own value can still be read.
    ASSERT_TRUE(f.OpenReadField("Top"));
    EXPECT_FALSE(f.EnterReadBlock());
    EXPECT_EQ(opened.status.Code(), 7);
    EXPECT_STREQ(opened.status.MessageText(), "File is corrupted: 'child_broken_7400.fbx'");
    EXPECT_EQ(f.BlockDepth(), 0);
    EXPECT_EQ(f.ReadIntValue(), 1);

    // An extension without the closing null record is no damage: the file opens, and the first
    // field of its section reads as usual.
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
        // An intact record comes first, to show that the bound on child lists does not refuse
        // ordinary ones and leaves the code at 0.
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
        // Cleared so that the second refusal is seen to set the code itself.
        status.Clear();

        ASSERT_TRUE(f.OpenReadField("Holder"));
        ASSERT_TRUE(f.EnterReadBlock());
        // The same fault one level down. The record's own 7 is still readable, the refused block
        // leaves the reader inside "Holder", and after leaving that the following "Next" is found
        // in its place.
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
    // Only the header is kept from the fixture; the records built here take the place of
    // everything behind it.
    bytes.resize(27);  // the header of a version 7400 file
    const int64_t first = int64_t(bytes.size());
    // Runs to levels inclusive, so there are levels + 1 records and the innermost has no child.
    for (int32_t k = 0; k <= levels; ++k) {
        const int64_t start = first + 14 * int64_t(k);
        // A record ends after its own head and 14 + 13 = 27 bytes for each level below it. With
        // one level and the first record at 27, the outer runs from 27 to 27 + 14 + 27 = 68 and
        // the inner from 41 to 55.
        const int64_t end = start + 14 + 27 * int64_t(levels - k);
        // The head takes 14 bytes: the end offset in 4, low byte first, then 8 zeros for the value
        // count and value size, the name length 1 and the letter.
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(end >> shift));
        bytes.insert(bytes.end(), 8, 0);  // no values
        bytes.push_back(1);
        bytes.push_back('L');
    }
    // One null record closes each parent and one more closes the top list. In the example the
    // first fills 55 to 68, where the outer record ends, and the second 68 to 81.
    bytes.insert(bytes.end(), size_t(13) * size_t(levels + 1), 0);
    testing::WriteWholeFile(testing::ScratchPath(name), bytes);
    return name;
}

// However deep a binary file nests, a walk stops at the depth bound with an error, and
// closing frees what it entered.
TEST(FbxFieldFileTest, DeepBinaryNestingStopsAtTheDepthBound) {
    FixtureFolder::Get();
    // A nesting of 100,000 levels is far beyond the bound, so the walk can only end through the
    // depth check and not because the records run out.
    Opened opened(WriteDeepBinary("deep_binary_7400.fbx", 100000));
    ASSERT_TRUE(opened.ok) << opened.status.MessageText();
    FbxFieldFile& f = opened.file;
    int32_t entered = 0;
    while (f.OpenReadField("L") && f.EnterReadBlock()) ++entered;
    // The first 256 blocks are entered and the next is refused with code 7. The depth stays at
    // 256, so what was entered can still be left.
    EXPECT_EQ(entered, 256);
    EXPECT_EQ(opened.status.Code(), 7);
    EXPECT_EQ(f.BlockDepth(), 256);
    // Closes from the deepest level without leaving the blocks one by one.
    f.Close();
    EXPECT_EQ(f.CurrentSection(), -1);
}

// Text files written to order, each opened through the field file.
std::string WriteText(const std::string& name, const std::string& body) {
    // The comment line makes the text a version 7400 file. Names given here have no version
    // number, so Opened picks the narrow width, which fits.
    std::string text = "; FBX 7.4.0 project file\n" + body;
    testing::WriteWholeFile(testing::ScratchPath(name), std::vector<unsigned char>(text.begin(), text.end()));
    return name;
}

TEST(FbxFieldFileTest, HostileTextEndsWithAnErrorOrABoundedResult) {
    // 10,000 nested blocks: the walk goes down to the depth bound, then stops with an error.
    std::string deep;
    // The blocks are opened and never closed, so the text ends inside all of them.
    for (int i = 0; i < 10000; ++i) deep += "L: " + std::to_string(i) + " {\n";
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
    // The expected a is what "A" reads as despite the damage around it, and 0 where it cannot be
    // reached. The last member tells whether "A" has a block that can be entered.
    struct Case {
        const char* name;
        std::string body;
        int32_t a;
        bool aHasChildren;
    };
    // Each text breaks one thing: a quote or block left open, a stray marker, surplus closing
    // braces, and arrays whose stated length is too large, far too large or negative. In
    // "quote.fbx" the 3 stands before the damage and still reads.
    const Case cases[] = {
        {"quote.fbx", "A: 3, \"unterminated\nB: 4\n", 3, false},
        {"block.fbx", "A: 5 {\n\tB: 6\n", 5, true},
        {"at.fbx", "A: 7, 99@\nB: 8 {\n}\n", 7, false},
        {"at_only.fbx", "@@@@\nA: 9@1\n", 9, false},
        {"braces.fbx", std::string(5000, '}') + "\nA: 1\n", 0, false},
        {"array_lies.fbx", "A: 2\nV: *5 {\n\ta: 1,2,3\n}\nW: *99999999999 {\n\ta: 1\n}\nX: *-3 {\n}\n", 2,
         false},
    };
    for (const Case& c : cases) {
        Opened opened(WriteText(c.name, c.body));
        ASSERT_TRUE(opened.ok) << c.name;
        FbxFieldFile& f = opened.file;
        EXPECT_EQ(f.ReadIntField("A", 0), c.a) << c.name;
        for (const char* array : {"V", "W", "X"}) {
            // Only "array_lies.fbx" has these arrays; the other texts skip the loop.
            if (!f.OpenReadField(array)) continue;
            int32_t count = -1;
            EXPECT_NE(f.ReadDoubleArrayValue(count), nullptr);
            // An array that states five elements and holds three is not cut to three: it reads as
            // empty, with a pointer that is not null.
            EXPECT_EQ(count, 0) << c.name << " " << array;
            f.CloseReadField();
        }
        // Markers only come from nested blocks, so "99@" enters nothing.
        if (f.OpenReadField("A")) {
            EXPECT_EQ(f.EnterReadBlock(), c.aHasChildren) << c.name;
        }
    }
}

// Text in memory behind a stream that seeks only from the start, so the file's size is
// unknown.
class SizelessStream : public FbxUserStream {
public:
    explicit SizelessStream(std::string text) : mText(std::move(text)) {}
    int32_t GetState() override { return mOpen ? kStateOpen : kStateClosed; }
    // Sets the state and returns it in one expression, so opening always succeeds; Close does the
    // reverse and also returns true.
    bool Open(void*) override { return mOpen = true; }
    bool Close() override { return !(mOpen = false); }
    bool Discard() override { return Close(); }
    uint64_t Write(const void*, uint64_t) override { return 0; }
    uint64_t Read(void* buffer, uint64_t count) override {
        // Delivers at most what is left. The subtraction cannot wrap, because Seek never lets the
        // position pass the end of the text.
        uint64_t n = std::min<uint64_t>(count, mText.size() - mPosition);
        std::memcpy(buffer, mText.data() + mPosition, size_t(n));
        mPosition += n;
        return n;
    }
    int32_t ReaderFormatId() override { return -1; }
    int32_t WriterFormatId() override { return -1; }
    bool Seek(int64_t offset, FbxSeekOrigin origin) override {
        // Seeking from the end or from the current position is refused, so a caller cannot learn
        // the size that way. The position just behind the last byte is allowed, and a read there
        // returns 0.
        if (origin != FbxSeekOrigin::eBegin || offset < 0 || uint64_t(offset) > mText.size()) return false;
        mPosition = uint64_t(offset);
        return true;
    }
    int64_t Tell() override { return int64_t(mPosition); }
    bool SetPosition(int64_t position) override { return Seek(position, FbxSeekOrigin::eBegin); }
    int32_t GetError() override { return 0; }
    void ClearError() override {}

private:
    std::string mText;
    uint64_t mPosition = 0;
    bool mOpen = false;
};

// The largest single request since it was last set to 0, not a sum. One oversized array is enough
// to raise it.
size_t gLargestRequest = 0;
// Notes the size and passes the request on unchanged, so the library works as before while it is
// watched. The free handler is not replaced, so the blocks come straight from the standard heap.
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
    // The first array states 200 million elements and holds two; as doubles that would be 1.6 GB.
    // The second is honest and shows that reading still works after the first.
    const std::string text =
        "; FBX 7.4.0 project file\nLies: *200000000 {\n\ta: 1,2\n}\nTrue: *3 {\n\ta: 4,5,6\n}\n";
    SizelessStream stream(text);
    FbxErrorState status;
    FbxFieldFile f(kNarrow, status);
    f.SetVersion7Mode(true);
    ASSERT_TRUE(f.OpenStream(&stream, nullptr, nullptr, false, true, nullptr)) << status.MessageText();

    // Set to 0 only after the file has been opened, so the buffers taken for opening do not count.
    gLargestRequest = 0;
    FbxMallocHandler oldMalloc = FbxSetMallocHandler(&RecordingMalloc);
    FbxReallocHandler oldRealloc = FbxSetReallocHandler(&RecordingRealloc);
    int32_t lies = -1, truthful = -1;
    const double* items = nullptr;
    if (f.OpenReadField("Lies")) f.ReadDoubleArrayValue(lies);
    if (f.OpenReadField("True")) items = f.ReadDoubleArrayValue(truthful);
    // The old handlers go back before any expectation runs, so a failed one cannot leave the
    // recording in place for later tests.
    FbxSetMallocHandler(oldMalloc);
    FbxSetReallocHandler(oldRealloc);

    EXPECT_EQ(lies, 0);
    ASSERT_EQ(truthful, 3);
    EXPECT_EQ((std::vector<double>(items, items + 3)), (std::vector<double>{4, 5, 6}));
    // One MiB leaves ample room for reading three numbers and is far below the 1.6 GB that
    // trusting the stated count would ask for.
    EXPECT_LT(gLargestRequest, size_t(1) << 20);
}

// Decoded arrays held at once by one open file stay within its budget: an array past it
// reads as empty with code 7, reading goes on, and leaving a block gives its arrays back.
TEST(FbxFieldFileTest, DecodedArraysStayWithinTheFileBudget) {
    for (const char* name : {"same_7400.fbx", "same_ascii_7400.fbx"}) {
        SCOPED_TRACE(name);
        FixtureFolder::Get();
        FbxErrorState status;
        FbxFieldFile f(kNarrow, status);
        f.SetVersion7Mode(true);
        const std::string path = FieldFixture(name);
        ASSERT_TRUE(f.OpenProject(path.c_str(), nullptr, true, true, nullptr));
        const int64_t fileSize = int64_t(testing::ReadWholeFile(path).size());
        // The default budget grows with the file: 64 bytes for each byte of the file, on top of a
        // fixed 256 MiB.
        EXPECT_EQ(f.DecodeBudget(), 64 * fileSize + (int64_t(256) << 20));

        // 1500 doubles and 2000 ints do not fit in 15,000 bytes together.
        f.SetDecodeBudget(15000);
        ASSERT_TRUE(f.OpenProject(path.c_str(), nullptr, true, true, nullptr));
        EXPECT_EQ(f.DecodeBudget(), 15000);
        ASSERT_TRUE(f.OpenReadField("Objects") && f.EnterReadBlock());
        // The first round reads the vertices and so leaves no room for the indices. The second
        // skips the vertices and must get the indices, which works only if leaving the block gave
        // the 12,000 bytes back.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(f.OpenReadFieldAt("Geometry", 0) && f.EnterReadBlock());
            int32_t count = -1;
            if (round == 0) {
                ASSERT_TRUE(f.OpenReadField("Vertices"));
                EXPECT_EQ(f.ReadDoubleArrayValue(count)[1499], 371.75);
                EXPECT_EQ(count, 1500);
                ASSERT_TRUE(f.OpenReadField("PolygonVertexIndex"));
                EXPECT_NE(f.ReadIntArrayValue(count), nullptr);
                EXPECT_EQ(count, 0);
                EXPECT_EQ(status.Code(), 7);
                EXPECT_EQ(std::string(status.MessageText()),
                          std::string("File is corrupted: '") + name + "'");
                status.Clear();
            }
            // Tried once more in the first round after the error was cleared: the vertices are
            // still held, so the indices are still empty.
            ASSERT_TRUE(f.OpenReadField("PolygonVertexIndex"));
            const int32_t* indices = f.ReadIntArrayValue(count);
            EXPECT_EQ(count, round == 0 ? 0 : 2000);
            if (round == 1) {
                EXPECT_EQ(indices[0], -50000);
            }
            // Three floats take 12 bytes and fit beside the 12,000 of the vertices. A refused
            // array must not use up any of the budget.
            ASSERT_TRUE(f.OpenReadField("Floats"));
            EXPECT_EQ(f.ReadFloatArrayValue(count)[0], 0.25f);
            EXPECT_EQ(count, 3);
            f.LeaveReadBlock();
            f.CloseReadField();
        }
    }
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
    // Copies the items only after closing the field, which already relies on an array outliving
    // its open field.
    auto read = [&](const char* name, int32_t n) {
        int32_t count = -1;
        EXPECT_TRUE(f.OpenReadFieldAt(name, n)) << name << n;
        const double* items = f.ReadDoubleArrayValue(count);
        f.CloseReadField();
        return std::vector<double>(items, items + count);
    };
    int32_t count = -1;
    // Raw pointers on purpose: they are compared later, after other arrays and another level have
    // been read.
    const double* kept[3];
    for (int32_t n = 0; n < 3; ++n) {
        ASSERT_TRUE(f.OpenReadFieldAt("V", n));
        kept[n] = f.ReadDoubleArrayValue(count);
        ASSERT_EQ(count, 2);
        f.CloseReadField();
    }
    // Entering and leaving "M" twice takes and gives up arrays one level down, which must not
    // touch those held at the root.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(f.OpenReadFieldAt("M", 0));
        ASSERT_TRUE(f.EnterReadBlock());
        EXPECT_EQ(read("W", 0), std::vector<double>{9});
        f.LeaveReadBlock();
        f.CloseReadField();
    }
    // Reading the second "V" again ends the life of the pointer kept for it. The loop below
    // therefore looks only at the first and the third.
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
    // If the semicolon were taken for a comment, the closing brace would be lost with it and "B"
    // and "Other" would appear as children of "A".
    EXPECT_EQ(f.CountFields("B"), 0);
    EXPECT_EQ(f.CountFields("Other"), 0);
    f.LeaveReadBlock();
    f.CloseReadField();

    ASSERT_TRUE(f.OpenReadField("Vals"));
    int32_t count = -1;
    const int32_t* items = f.ReadIntArrayValue(count);
    // The array states two elements and has none, so its count is 0. Running on would pick up the
    // 7 and 8 of "Other"; the message then shows the first item taken.
    EXPECT_EQ(count, 0) << (count > 0 ? items[0] : 0);
    f.CloseReadField();
    EXPECT_EQ(f.ReadIntField("Other", 0), 7);
}

// Text arrays convert each element exactly as the matching getter converts a value text.
TEST(FbxFieldFileTest, TextArraysConvertLikeTheGetters) {
    const std::string texts = "99999999999,-2147483648,300,-9223372036854775808,1e-40,4.9e-324,7,0";
    // The eight texts are written once as plain values of "T" and once per element type as an
    // array, so both ways of reading start from the same characters.
    std::string body = "T: " + texts + "\n";
    for (const char* name : {"B", "C", "I", "U", "F", "D", "L"}) {
        body += std::string(name) + ": *8 {\n\ta: " + texts + "\n}\n";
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
    // One row per text, worked through per type. 99999999999 is 23 * 4294967296 + 1215752191, so
    // the uint keeps 1215752191 and the byte its low eight bits, 255; 300 leaves 300 - 256 = 44.
    // Whole-number types use only the leading digits, so 1e-40 gives 1 and 4.9e-324 gives 4.
    const Expected expected[8] = {
        {255, true, 2147483647, 1215752191u, 99999997952.0f, 99999999999.0, 99999999999LL},
        {0, true, 2147483647, 2147483648u, -2147483648.0f, -2147483648.0, -2147483648LL},
        {44, true, 300, 300u, 300.0f, 300.0, 300},
        {0, true, 2147483647, 0u, -9.223372036854775808e18f, -9.223372036854775808e18, INT64_MAX},
        {1, true, 1, 1u, 0.0f, 1e-40, 1},  // a denormal float reads as 0
        {4, true, 4, 4u, 0.0f, 0.0, 4},    // so does a denormal double
        {7, true, 7, 7u, 7.0f, 7.0, 7},
        {0, false, 0, 0u, 0.0f, 0.0, 0},
    };

    int32_t count = -1;
    // The reader function is passed as a member pointer, so one lambda serves all seven element
    // types. The pointer is returned after the field is closed; the arrays stay valid because the
    // root level is not left before the test ends.
    auto arrayOf = [&](const char* name, auto read) {
        EXPECT_TRUE(f.OpenReadField(name)) << name;
        auto* items = (f.*read)(count);
        EXPECT_EQ(count, 8) << name;
        f.CloseReadField();
        return items;
    };
    const uint8_t* bytes = arrayOf("C", &FbxFieldFile::ReadByteArrayValue);
    const bool* bools = arrayOf("B", &FbxFieldFile::ReadBoolArrayValue);
    const int32_t* ints = arrayOf("I", &FbxFieldFile::ReadIntArrayValue);
    const uint32_t* uints = arrayOf("U", &FbxFieldFile::ReadUIntArrayValue);
    const float* floats = arrayOf("F", &FbxFieldFile::ReadFloatArrayValue);
    const double* doubles = arrayOf("D", &FbxFieldFile::ReadDoubleArrayValue);
    const int64_t* int64s = arrayOf("L", &FbxFieldFile::ReadInt64ArrayValue);
    // Stops before the loop if the last array is short, since the loop indexes eight items.
    ASSERT_EQ(count, 8);

    for (int32_t k = 0; k < 8; ++k) {
        const Expected& e = expected[k];
        EXPECT_EQ(bytes[k], e.byteValue) << k;
        EXPECT_EQ(bools[k], e.boolValue) << k;
        EXPECT_EQ(ints[k], e.intValue) << k;
        EXPECT_EQ(uints[k], e.uintValue) << k;
        EXPECT_EQ(floats[k], e.floatValue) << k;
        EXPECT_EQ(doubles[k], e.doubleValue) << k;
        EXPECT_EQ(int64s[k], e.int64Value) << k;

        // The same text read as a single value gives the same number.
        auto single = [&](auto read) {
            EXPECT_TRUE(f.OpenReadFieldAt("T", 0));
            for (int32_t skip = 0; skip < k; ++skip) f.ReadStringValue();
            auto value = (f.*read)();
            f.CloseReadField();
            return value;
        };
        // Six types are compared through their single getters; bool is checked through its array
        // alone.
        EXPECT_EQ(single(&FbxFieldFile::ReadByteValue), e.byteValue) << k;
        EXPECT_EQ(single(&FbxFieldFile::ReadIntValue), e.intValue) << k;
        EXPECT_EQ(single(&FbxFieldFile::ReadUIntValue), e.uintValue) << k;
        EXPECT_EQ(single(&FbxFieldFile::ReadFloatValue), e.floatValue) << k;
        EXPECT_EQ(single(&FbxFieldFile::ReadDoubleValue), e.doubleValue) << k;
        EXPECT_EQ(single(&FbxFieldFile::ReadInt64Value), e.int64Value) << k;
    }
}

// Files of the binary fixture catalog, opened whole.
TEST(FbxFieldFileTest, BinaryCatalogFilesOpen) {
    struct Case {
        const char* name;
        FbxRecordWidth width;
        int32_t extraSections;
        const char* field;
        // Doubles as the choice of getter: the character 'x' means that the field is read as a
        // character, any other value as an int.
        int32_t value;
    };
    const Case cases[] = {
        {"values_swapped_7400.fbx", kNarrow, 0, "Values", 'x'},
        {"alt_magic_7300.fbx", kNarrow, 0, "A", 1},
        {"no_footer_7400.fbx", kNarrow, 0, "Only", 5},
        {"sections_7400.fbx", kNarrow, 2, "First", 1},
        {"sections_7500.fbx", kWide, 2, "First", 1},
        {"sections_unaligned_7400.fbx", kNarrow, 2, "First", 1},
        {"header_extension_7400.fbx", kNarrow, 0, "A", 1},
    };
    for (const Case& c : cases) {
        FbxErrorState status;
        FbxFieldFile file(c.width, status);
        file.SetVersion7Mode(true);
        ASSERT_TRUE(file.OpenProject(testing::FixturePath(c.name).c_str(), nullptr, true, true, nullptr))
            << c.name << ": " << status.MessageText();
        // The extra sections must be counted right even where they are not aligned, and a file
        // without a footer must count none.
        EXPECT_EQ(file.ExtraSectionCount(), c.extraSections) << c.name;
        // "Values" begins with a character, the others with an int.
        int32_t value = c.value == 'x' ? file.ReadCharField(c.field, 0) : file.ReadIntField(c.field, 0);
        EXPECT_EQ(value, c.value) << c.name;
    }
    FbxErrorState status;
    FbxFieldFile file(kNarrow, status);
    file.SetVersion7Mode(true);
    ASSERT_TRUE(
        file.OpenProject(testing::FixturePath("sections_7400.fbx").c_str(), nullptr, true, false, nullptr));
    // Opening without the first section still finds all the sections, so their versions can be
    // asked for before any of them is read.
    EXPECT_EQ(file.CurrentSection(), -1);
    EXPECT_EQ(file.SectionVersion(1), 7100);
    EXPECT_EQ(file.SectionVersion(2), 4000);  // a footer naming version 0
    // Extra section 1 is the third section of the file, which is why its field is "Third".
    ASSERT_TRUE(file.OpenExtraSection(1));
    EXPECT_EQ(file.ReadIntField("Third", 0), 3);
}

}  // namespace
}  // namespace vuvuvu
