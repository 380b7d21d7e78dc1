/*
 * Tests how a field file is opened: which forms, versions and sources are accepted, what the
 * header yields, and which code and message a refusal leaves. A typical test takes a fixture path,
 * hands an FbxErrorState to an FbxFieldFile, sets version 7 mode before opening, then reads fields
 * or compares a dump of the whole content with kSameContent. The status object is shared between
 * the test and the file, so codes, messages and history are read from it after the call. Some
 * tests first write their own input, by changing bytes of a good fixture, copying it into a
 * project folder or running the fixture script.
 */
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
#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxMemoryFile.h"
#include "vuvuvu/fieldfile/internal/FbxAsciiReader.h"

namespace vuvuvu {
namespace {

using namespace fieldfiletest;
using testing::FixtureFolder;

// Opening field files and checking their headers.

TEST(FbxFieldFileTest, BinaryAndTextFormsReadAlike) {
    // The same content in binary, text, CRLF text and enciphered form, from version 6100 to 7700.
    // Since each one is compared with the single string kSameContent, a new entry must hold
    // exactly that content.
    const char* files[] = {"same_7400.fbx",       "same_ascii_7400.fbx", "same_7500.fbx",
                           "same_ascii_7500.fbx", "same_7600.fbx",       "same_ascii_7600.fbx",
                           "same_7700.fbx",       "same_ascii_7700.fbx", "same_ascii_crlf_7400.fbx",
                           "same_6100.fbx",       "same_ascii_6100.fbx", "enciphered_7400.fbx",
                           "enciphered_7500.fbx"};
    for (const char* name : files) {
        Opened opened(name);
        ASSERT_TRUE(opened.ok) << name << ": " << opened.status.MessageText();
        EXPECT_EQ(Dump(opened.file), kSameContent) << name;
        // A matching dump is not enough: reading to the end must also leave no error behind, so
        // the code is checked after Dump has run.
        EXPECT_EQ(opened.status.Code(), 0) << name << ": " << opened.status.MessageText();
    }
}

// Checks the kind, version and encryption reported for several files, then the header summary of
// one text file value by value.
TEST(FbxFieldFileTest, OpensEveryKindWithItsVersionAndHeader) {
    struct Case {
        const char* name;
        bool binary;
        int32_t version;
        bool encrypted;
    };
    // The row with version 2001 is a text file that opens through the same helper as the 7000
    // versions. Opened gets only the name, so it is the helper that has to settle the record width
    // and mode fitting each version.
    const Case cases[] = {
        {"same_7400.fbx", true, 7400, false},        {"same_ascii_7400.fbx", false, 7400, false},
        {"same_ascii_6100.fbx", false, 6100, false}, {"filmbox_ascii.fbx", false, 2001, false},
        {"enciphered_7500.fbx", true, 7500, true},   {"same_7700.fbx", true, 7700, false},
    };
    for (const Case& c : cases) {
        Opened opened(c.name);
        ASSERT_TRUE(opened.ok) << c.name << ": " << opened.status.MessageText();
        EXPECT_EQ(opened.file.IsBinary(), c.binary) << c.name;
        EXPECT_EQ(opened.file.FileVersion(), c.version) << c.name;
        EXPECT_EQ(opened.file.IsEncrypted(), c.encrypted) << c.name;
        // The summary and the file object report the binary flag separately, and the two must
        // agree.
        EXPECT_EQ(opened.summary.binary, c.binary) << c.name;
        // A successful open leaves the first section current, so fields can be read without a
        // further call.
        EXPECT_EQ(opened.file.CurrentSection(), 0) << c.name;
    }
    Opened opened("same_ascii_7400.fbx");
    const FbxFileHeaderSummary& s = opened.summary;
    EXPECT_EQ(s.fbxVersion, 7400);
    EXPECT_TRUE(s.cameraResolution.valid);
    EXPECT_STREQ(s.cameraResolution.cameraName.Text(), "Producer Perspective");
    EXPECT_STREQ(s.cameraResolution.resolutionMode.Text(), "Window Size");
    EXPECT_EQ(s.cameraResolution.width, 960.0);
    EXPECT_EQ(s.cameraResolution.height, 540.0);
    EXPECT_TRUE(s.creationStampValid);
    // Compared as one list, so that a failure prints the whole stamp and a swap such as day for
    // month shows up at once.
    EXPECT_EQ((std::vector<int32_t>{s.year, s.month, s.day, s.hour, s.minute, s.second, s.millisecond}),
              (std::vector<int32_t>{2024, 5, 1, 12, 30, 45, 123}));
    EXPECT_STREQ(s.creator.Text(), "fixture writer");
    EXPECT_TRUE(s.ioPlugin);
    EXPECT_FALSE(s.ple);
}

// A record of a binary file's header extension, found by walking its headers here,
// apart from the library.
struct HeaderExtensionRecord {
    std::string name;
    // Offset of the record's first byte in the file, which is also the offset the error note is
    // expected to give.
    size_t start;
    // The number of values the record declares, taken from the second of its three leading fields.
    uint64_t count;
};

// Reads a little-endian number of `width` bytes: byte k is shifted up by 8 * k bits, so the bytes
// 1B 00 00 00 give 27. The caller must keep at + width within the bytes, as nothing is checked
// here.
uint64_t LoadRecordField(const std::vector<unsigned char>& bytes, size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t k = 0; k < width; ++k) value |= uint64_t(bytes[at + k]) << (8 * k);
    return value;
}

// The records of the list at `start` and below them, depth first, each after its parent.
void WalkHeaderRecords(const std::vector<unsigned char>& bytes, size_t start, size_t width,
                       std::vector<HeaderExtensionRecord>& records) {
    // A record starts with three fields of `width` bytes (end offset, value count, byte length of
    // the values) and one byte for the name's length: 13 bytes at width 4, 25 at width 8.
    const size_t header = 3 * width + 1;
    // The first field is the absolute offset where the record ends, which is where its next
    // sibling starts, so following it steps through the list. An end offset of 0 marks the end of
    // the list.
    for (size_t at = start; LoadRecordField(bytes, at, width) != 0; at = LoadRecordField(bytes, at, width)) {
        const size_t nameLength = bytes[at + 3 * width];
        // Nested records follow the header, the name and the value bytes, whose total length is
        // the third field.
        const size_t children = at + header + nameLength + LoadRecordField(bytes, at + 2 * width, width);
        records.push_back(
            {std::string(bytes.begin() + long(at + header), bytes.begin() + long(at + header + nameLength)),
             at, LoadRecordField(bytes, at + width, width)});
        // Bytes left between the values and the record's end are a nested list. Without any,
        // `children` equals the end offset, and recursing would walk the following siblings a
        // second time.
        if (children < LoadRecordField(bytes, at, width)) WalkHeaderRecords(bytes, children, width, records);
    }
}

// A record of the header extension whose value count is one more or one less than its
// values fails the open, whatever its depth, the extension's own record and the
// records below those that the open reads included, and the note names the record.
TEST(FbxFieldFileTest, ADamagedRecordOfTheHeaderExtensionFailsTheOpenWithItsName) {
    const vuvuvu::testing_support::TempFolder folder;
    for (const char* fixture : {"same_7400.fbx", "same_7500.fbx"}) {
        const std::vector<unsigned char> bytes = testing::ReadWholeFile(FieldFixture(fixture));
        // Wide records use 8-byte fields and narrow ones 4-byte fields; the walk and the patching
        // below both depend on this matching the fixture.
        const size_t width = WidthOf(fixture) == kWide ? 8 : 4;
        const size_t header = 3 * width + 1;
        // In both fixtures the extension is the first record and starts at byte 27.
        constexpr size_t kExtensionStart = 27;
        const size_t extensionNameLength = bytes[kExtensionStart + 3 * width];
        // The extension's own record is put in by hand, because the walk starts at its children
        // and would leave it out.
        std::vector<HeaderExtensionRecord> records = {
            {"FBXHeaderExtension", kExtensionStart, LoadRecordField(bytes, kExtensionStart + width, width)}};
        // The children start behind the extension's header, its 18-character name and its values:
        // at width 4 that is 27 + 13 + 18 = 58 plus the value bytes, at width 8 it is 70 plus
        // them.
        WalkHeaderRecords(bytes,
                          kExtensionStart + header + extensionNameLength +
                              LoadRecordField(bytes, kExtensionStart + 2 * width, width),
                          width, records);
        // Makes sure the walk got down to these nested records. If it stopped short, the loop
        // below would pass without having damaged them.
        for (const char* below : {"CameraName", "Millisecond", "FlagPLE"}) {
            EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                                    [&](const HeaderExtensionRecord& r) { return r.name == below; }))
                << below << " in " << fixture;
        }
        for (const HeaderExtensionRecord& record : records) {
            for (const int change : {1, -1}) {
                // A count of 0 has no "one less": it would wrap round to the largest number
                // instead.
                if (record.count == 0 && change < 0) continue;
                SCOPED_TRACE(std::string(fixture) + " " + record.name + (change > 0 ? " +1" : " -1"));
                std::vector<unsigned char> damaged = bytes;
                // The change is added modulo 2^64, so -1 turns a count of 3 into 2.
                const uint64_t count = record.count + uint64_t(int64_t(change));
                // Only the count field, `width` bytes into the record, is overwritten. The file
                // keeps its length and every other offset stays valid, so the count is the single
                // thing wrong with it.
                for (size_t k = 0; k < width; ++k)
                    damaged[record.start + width + k] = uint8_t(count >> (8 * k));
                testing::WriteWholeFile(folder.File("damaged.fbx"), damaged);
                // A new status for each damaged file keeps notes from an earlier open out of the
                // history searched below.
                FbxErrorState status;
                FbxFieldFile file(WidthOf(fixture), status);
                file.SetVersion7Mode(true);
                FbxFileHeaderSummary summary;
                EXPECT_FALSE(
                    file.OpenProject(folder.File("damaged.fbx").c_str(), nullptr, true, true, &summary));
                EXPECT_EQ(status.Code(), 7);
                // Only the start of the note is fixed here, the name and the byte offset; the
                // reason after the colon is left open. The offset tells apart records that share a
                // name.
                const std::string note =
                    "field \"" + record.name + "\" at byte " + std::to_string(record.start) + ": ";
                bool named = false;
                std::string history;
                // The note may stand anywhere in the history, so all entries are searched, and
                // they are collected as well for the failure output.
                for (int32_t i = 0; i < status.HistoryCount(); ++i) {
                    named = named || std::string(status.HistoryAt(i)).starts_with(note);
                    history += std::string(status.HistoryAt(i)) + "\n";
                }
                EXPECT_TRUE(named) << note << "\n" << history;
            }
        }
    }
}

// Records nested past the depth a read may enter (the converter's scene with a chain of
// 300 "Nest" records, tests/fixtures/fbxconverter.py --nested): the header extension
// holding them opens, as the section does, since its records deeper than that are read
// by nobody; entering one is refused, with the record and the depth it would take.
TEST(FbxFieldFileTest, RecordsNestedPastTheDepthReadsEnterAreRefusedOnlyWhereEntered) {
    // The folder lies inside the fixture folder so that Opened can be given names relative to it,
    // such as "nested300/nested_top_7400.fbx".
    const std::string folder = (FixtureFolder::Get().Path() / "nested300").string();
    // The macros are string literals joined at compile time. Program, script and folder are each
    // quoted, so paths with spaces stay one argument.
    const std::string write =
        "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR "/fbxconverter.py\" --nested 300 \"" + folder + "\"";
    ASSERT_EQ(std::system(write.c_str()), 0);
    for (const char* where : {"header", "top"}) {
        for (const char* form : {"_7400.fbx", "_ascii_7400.fbx"}) {
            const std::string name = std::string("nested300/nested_") + where + form;
            SCOPED_TRACE(name);
            Opened opened(name);
            ASSERT_TRUE(opened.ok) << opened.status.MessageText();
            FbxFieldFile& file = opened.file;
            EXPECT_EQ(opened.summary.fbxVersion, 7400);
            // With the chain in the header extension, the successful open and the filled summary
            // are the whole check; only the "top" files have the chain in the section, where it
            // can be entered.
            if (std::string(where) == "header") continue;
            // Each round opens the "Nest" record of the current block and enters it, one level
            // deeper, until a call refuses. Of the 300 levels 256 are entered, and the attempt at
            // level 257 ends the loop.
            int32_t entered = 0;
            while (file.OpenReadField("Nest") && file.EnterReadBlock()) ++entered;
            EXPECT_EQ(entered, kFbxAsciiMaxBlockDepth);
            // The refused entry must leave the depth as it was, not one too high. The limit is the
            // same for the binary and the text form.
            EXPECT_EQ(file.BlockDepth(), kFbxAsciiMaxBlockDepth);
            EXPECT_EQ(opened.status.Code(), 7);
            std::string history;
            for (int32_t i = 0; i < opened.status.HistoryCount(); ++i)
                history += std::string(opened.status.HistoryAt(i)) + "\n";
            EXPECT_NE(history.find("field \"Nest\": its children lie 257 deep, past the 256 a file may nest"),
                      std::string::npos)
                << history;
        }
    }
}

// Every failure of opening, with its code and message.
TEST(FbxFieldFileTest, OpeningFailures) {
    // Selects the call under test: OpenProject, or OpenFileForRead, which also takes text that is
    // no FBX file.
    enum Way { kProject, kForRead };
    struct Case {
        const char* name;
        Way way;
        FbxRecordWidth width;
        bool version7;
        bool opens;
        int32_t code;
        std::string message;
    };
    const std::string folder = FixtureFolder::Get().Path().string() + "/";
    // The returned paths are dropped. The two calls are made for what they leave in the fixture
    // folder, since the table's paths are put together from the folder and the name.
    FieldFixture("same_7400.fbx");
    testing::FixturePath("header_extension_escapes_7400.fbx");
    // A supported version with the wrong record width gives code 7, even in a text file (7500
    // opened as narrow), while an unsupported version gives code 6. So does 7400 with version 7
    // mode off, although its width fits. The message splits the version into thousands, hundreds
    // and the last two digits: 7450 becomes 7.4.50. The same not_fbx.txt is refused as a project
    // but opens for reading.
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
        FbxErrorState status;
        FbxFieldFile file(c.width, status);
        file.SetVersion7Mode(c.version7);
        std::string path = folder + c.name;
        bool opened = c.way == kProject ? file.OpenProject(path.c_str(), nullptr, true, true, nullptr)
                                        : file.OpenFileForRead(path.c_str(), nullptr, true, true, nullptr);
        EXPECT_EQ(opened, c.opens) << c.name;
        EXPECT_EQ(status.Code(), c.code) << c.name;
        // The message is compared only for failures; rows that open leave it empty in the table.
        if (c.code != 0) {
            EXPECT_EQ(std::string(status.MessageText()), c.message) << c.name;
        }
        // A refused open must not leave a section current, even when the fault is found late, as
        // in the section itself.
        if (!opened) {
            EXPECT_EQ(file.CurrentSection(), -1) << c.name;
        }
    }
}

// Text without an FBX header still gets a version, 1000, when opened with OpenFileForRead, and its
// fields can be read by name.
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
    // The fourth argument is false, so no section is opened yet, which is the state a second
    // header check needs.
    ASSERT_TRUE(
        file.OpenProject(FieldFixture("same_ascii_7400.fbx").c_str(), nullptr, false, false, nullptr));
    ASSERT_TRUE(file.CheckHeader(true, false, true, nullptr)) << status.MessageText();
    EXPECT_EQ(file.FileVersion(), 7400);
    // Reading a field shows that the second check also left a usable section, not just a version
    // number.
    EXPECT_EQ(file.ReadCharField("Values", 0), 'x');
}

// A stream whose Open fails every time; the remaining methods give neutral answers, as the test is
// only about how the field file reports that failure.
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
        // Declared before the field file that uses it, so it is destroyed after it. Callers
        // passing their own file object need the same order.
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
        // "r+" opens for reading and writing: the way to add a section to a file that
        // is there ("w+" empties it first).
        ASSERT_TRUE(disk.Open(FieldFixture("same_7400.fbx").c_str(), FbxOpenMode::eReadWrite));
        FbxErrorState status;
        FbxFieldFile file(kNarrow, status);
        file.SetVersion7Mode(true);
        EXPECT_TRUE(file.OpenFile(&disk, nullptr, true, true, nullptr));
        // The access mode follows the way the caller opened the file, not the call used here,
        // which is the same as for the read-only file above.
        EXPECT_EQ(file.GetAccessMode(), FbxFieldFile::AccessMode::ReadWrite);
    }
    {
        // An enciphered file held in memory: the cipher's seeks ask the file object
        // for its error state, which a memory file answers without a stdio file.
        std::vector<unsigned char> bytes = testing::ReadWholeFile(FieldFixture("enciphered_7400.fbx"));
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
        // Only the address of `data` matters, as it appears in the message.
        int data = 0;
        EXPECT_FALSE(file.OpenStream(&stream, &data, nullptr, true, true, nullptr));
        EXPECT_EQ(status.Code(), 1);
        // The message prints both pointers with %x, so the expected text narrows them to unsigned
        // too; on a 64-bit platform just the low 32 bits appear.
        char expected[128];
        std::snprintf(expected, sizeof expected, "Unable to open stream %x with data %x",
                      unsigned(reinterpret_cast<uintptr_t>(&stream)),
                      unsigned(reinterpret_cast<uintptr_t>(&data)));
        EXPECT_STREQ(status.MessageText(), expected);
    }
}

// The test creates no scene.fbx, only a folder scene.fbd with Project.txt in it. Asking for
// scene.fbx must find that file, and FileName then gives "Project", without folder or extension.
TEST(FbxFieldFileTest, ProjectFolderOpensItsProjectFile) {
    namespace fs = std::filesystem;
    fs::path folder = FixtureFolder::Get().Path() / "scene.fbd";
    fs::create_directories(folder);
    // Overwriting lets the test run again in a folder that already holds the copy.
    fs::copy_file(FieldFixture("same_ascii_7400.fbx"), folder / "Project.txt",
                  fs::copy_options::overwrite_existing);
    Opened opened("scene.fbx");
    ASSERT_TRUE(opened.ok) << opened.status.MessageText();
    EXPECT_FALSE(opened.file.IsBinary());
    EXPECT_STREQ(opened.file.FileName().Text(), "Project");
    EXPECT_EQ(Dump(opened.file), kSameContent);
}

// Files of the binary fixture catalog, opened whole.
TEST(FbxFieldFileTest, BinaryCatalogFilesOpen) {
    struct Case {
        const char* name;
        FbxRecordWidth width;
        // Sections beyond the first, so a file with three sections has 2 here.
        int32_t extraSections;
        const char* field;
        // The value 'x' also selects the character read further down. An int field expected to
        // hold the same number, 120, would therefore be read the wrong way.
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
    // With false as the fourth argument the file is open but no section is; the section versions
    // below can be asked for all the same.
    EXPECT_EQ(file.CurrentSection(), -1);
    EXPECT_EQ(file.SectionVersion(1), 7100);
    EXPECT_EQ(file.SectionVersion(2), 4000);  // a footer naming version 0
    // SectionVersion counts the first section as 0, while OpenExtraSection counts the extra ones
    // from 0. Index 1 here is therefore section 2, the one holding "Third".
    ASSERT_TRUE(file.OpenExtraSection(1));
    EXPECT_EQ(file.ReadIntField("Third", 0), 3);
}

}  // namespace
}  // namespace vuvuvu
