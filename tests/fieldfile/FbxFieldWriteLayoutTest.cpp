// What written files look like: versions, header extensions, record layout, array
// compression, the text layout, and sections added to files already there.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FbxFieldWriteTree.h"
#include "FbxFixtures.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

using namespace vuvuvu::testing;
using Writer = FbxFieldFile::WriterKind;

// Creates a scratch file, lets the body write its records, closes it and returns the bytes. The
// file stays on disk, so a test can open it again through ScratchPath(name + ".fbx"). The caller
// must pass a width that suits the version: wide for 7500 and up, narrow below, or creation is
// refused. A body may make calls that are turned down, but Close() must still succeed here.
template <typename Body>
std::vector<unsigned char> Written(const std::string& name, bool binary, int32_t version, Body body,
                                   Writer writer = Writer::FbxWriter,
                                   const FbxFileHeaderSummary* summary = nullptr, bool wide = false) {
    FbxErrorState status;
    FbxFieldFile f(WidthOf(wide), status);
    f.SetVersion7Mode(true);
    const std::string path = ScratchPath(name + ".fbx");
    // EXPECT rather than ASSERT: the fatal form returns from the function without a value, which a
    // function returning a vector can't do.
    EXPECT_TRUE(f.CreateFileFromName(path.c_str(), writer, version, binary, false, summary))
        << status.MessageText();
    body(f);
    EXPECT_TRUE(f.Close()) << status.MessageText();
    return ReadWholeFile(path);
}

std::string AsText(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Reads a little-endian integer by starting at the highest byte and shifting it up as lower ones
// join. The bytes 2C 01 give 1 first, then 1 * 256 + 44 = 300. At most 8 bytes fit the result.
uint64_t Little(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    for (int k = bytes - 1; k >= 0; --k) value = value << 8 | p[k];
    return value;
}

// The record of that name: offset of its header.
size_t FindRecord(const std::vector<unsigned char>& bytes, const std::string& name, int fieldBytes) {
    std::string text = AsText(bytes);
    // In the file a name follows its own length byte, so the key for "After" is the byte 5 and the
    // five letters. The first match wins: a name looked up here must not occur earlier in the file
    // with the same byte before it.
    std::string key = std::string(1, char(name.size())) + name;
    size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << name;
    // Three numbers of fieldBytes each stand before the length byte: end offset, value count and
    // value size in bytes. Stepping back over them gives the header, 12 bytes earlier in narrow
    // files and 24 in wide ones. A missing name yields 0 after the failure is recorded, so the
    // caller still gets an index it can use.
    return at == std::string::npos ? 0 : at - 3 * size_t(fieldBytes);
}

// Reads what the header extension says, from inside it.
struct ExtensionSummary : FbxFileHeaderSummary {
    // The header check has read these fields already: each is opened again.
    static int32_t Again(FbxFieldFile& f, const char* name) {
        // -1 stands for an absent field, which keeps it apart from a stored 0. The header test
        // relies on this: EncryptionType is 0 in its binary files and absent from its text files.
        return f.OpenReadFieldAt(name, 0) ? f.ReadIntValue() : -1;
    }
    bool ReadExtra(FbxFieldFile& f) override {
        headerVersion = Again(f, "FBXHeaderVersion");
        encryptionType = Again(f, "EncryptionType");
        if (f.OpenReadFieldAt("OtherFlags", 0)) {
            otherFlags = true;
            // Entering must be paired with leaving, or later reads would go on inside OtherFlags
            // and not in the extension around it.
            if (f.EnterReadBlock()) {
                tcDefinition = Again(f, "TCDefinition");
                ioPluginFlag = Again(f, "FlagIOPlugin");
                f.LeaveReadBlock();
            }
        }
        return true;
    }
    // These starting values show whether ReadExtra ran at all: headerVersion left at 0 matches
    // neither 1003 nor 1004, so the header test fails if the extension was not visited.
    int32_t headerVersion = 0, encryptionType = 0, tcDefinition = -1, ioPluginFlag = -1;
    bool otherFlags = false;
};

// Version 7 mode has to be set before the file is opened, as the writing side does before it
// creates one. The summary may be null when the test has no interest in the header.
bool OpenWritten(FbxFieldFile& f, const std::string& path, FbxFileHeaderSummary* summary) {
    f.SetVersion7Mode(true);
    return f.OpenProject(path.c_str(), nullptr, false, true, summary);
}

// Versions from 7000 to 7099 are raised to 7100, and 8000 comes down to 7700. Asking for 0 leaves
// the choice to the summary's version, or to 7700 without a summary.
TEST(WriteVersions, AskedVersionsMapToWrittenOnes) {
    FbxFileHeaderSummary summary7400;
    summary7400.fbxVersion = 7400;
    struct Case {
        int32_t asked;
        const FbxFileHeaderSummary* summary;
        int32_t written;
    } cases[] = {{7000, nullptr, 7100},
                 {7099, nullptr, 7100},
                 {8000, nullptr, 7700},
                 {0, nullptr, 7700},
                 {7400, nullptr, 7400},
                 {0, &summary7400, 7400},
                 // A version given is the one written, whatever the summary says.
                 {7300, &summary7400, 7300},
                 {6100, nullptr, 6100},
                 {5800, nullptr, 5800},
                 {7500, nullptr, 7500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // Taken from the written version, not the asked one: asking for 0 gives 7700, which needs
        // wide records although 0 is below 7500.
        const bool wide = c.written >= 7500;
        // Not "version_N": the fixtures of those names share the scratch folder.
        const std::string name = "written_version_" + std::to_string(c.asked) + (c.summary ? "_summary" : "");
        auto bytes = Written(
            name, true, c.asked, [](FbxFieldFile& f) { f.WriteIntField("A", 1); }, Writer::FbxWriter,
            c.summary, wide);
        // The version is the four bytes at offsets 23 to 26, so 27 bytes must be there before they
        // are read.
        ASSERT_GE(bytes.size(), 27u);
        EXPECT_EQ(uint64_t(c.written), Little(&bytes[23], 4));
        FbxErrorState status;
        FbxFieldFile f(WidthOf(wide), status);
        FbxFileHeaderSummary read;
        ASSERT_TRUE(OpenWritten(f, ScratchPath(name + ".fbx"), &read)) << status.MessageText();
        EXPECT_EQ(c.written, f.FileVersion());
        // The version is held twice, in the file's first bytes and in the header extension that
        // fills the summary. Both must agree with what was written.
        EXPECT_EQ(c.written, read.fbxVersion);
        EXPECT_EQ(1, f.ReadIntField("A", 0));
    }
    EXPECT_EQ(201400, FbxFieldFile::FileVersionTag("FBX201400"));
    // The number is not simply the run of digits after the prefix: here 200508 comes out as 2005,
    // while 201400 above is kept whole. A prefix in lower case, or an empty text, gives -1.
    EXPECT_EQ(2005, FbxFieldFile::FileVersionTag("FBX200508_MB70"));
    EXPECT_EQ(-1, FbxFieldFile::FileVersionTag("fbx201400"));
    EXPECT_EQ(-1, FbxFieldFile::FileVersionTag(""));
}

TEST(WriteVersions, RecordWidthMustFitTheVersion) {
    FbxErrorState status;
    FbxFieldFile f(FbxRecordWidth::eNarrow, status);
    // 7700 needs wide records, and the object was built narrow. The width is fixed at
    // construction, so creation is refused with a status and not quietly switched.
    EXPECT_FALSE(f.CreateFileFromName(ScratchPath("width.fbx").c_str(), Writer::FbxWriter, 7700, true, false,
                                      nullptr));
    EXPECT_EQ(eFbxInvalidParameter, status.Code());
}

// In this table -1 marks a record that must be absent. The header version and TCDefinition go with
// the file version, FlagIOPlugin goes with OtherWriter, and OtherFlags appears as soon as either
// of those two has something to put in it.
TEST(WriteHeader, ExtensionContentsFollowVersionAndWriter) {
    struct Case {
        int32_t version;
        Writer writer;
        bool binary;
        int32_t headerVersion;
        bool otherFlags;
        int32_t tcDefinition;
        int32_t ioPlugin;
    } cases[] = {
        // Files at 7700 carry the time-code definition whoever writes them.
        {7700, Writer::None, true, 1004, true, 127, -1},
        {7700, Writer::FbxWriter, false, 1004, true, 127, -1},
        {7700, Writer::OtherWriter, true, 1004, true, 127, 1},
        {7400, Writer::FbxWriter, true, 1003, false, -1, -1},
        {7400, Writer::OtherWriter, false, 1003, true, -1, 1},
    };
    for (const Case& c : cases) {
        const std::string name = "extension_" + std::to_string(c.version) + "_" +
                                 std::to_string(int(c.writer)) + (c.binary ? "_binary" : "_text");
        SCOPED_TRACE(name);
        FbxFileHeaderSummary camera;
        camera.cameraResolution.valid = true;
        camera.cameraResolution.cameraName = "Producer Perspective";
        camera.cameraResolution.resolutionMode = "Window Size";
        camera.cameraResolution.width = 960;
        // A height with a fraction shows that the resolution is carried as a floating-point
        // number: stored as an integer, 540.5 could not come back.
        camera.cameraResolution.height = 540.5;
        Written(
            name, c.binary, c.version, [](FbxFieldFile&) {}, c.writer, &camera, c.version >= 7500);
        FbxErrorState status;
        FbxFieldFile f(WidthOf(c.version >= 7500), status);
        ExtensionSummary read;
        ASSERT_TRUE(OpenWritten(f, ScratchPath(name + ".fbx"), &read)) << status.MessageText();
        EXPECT_EQ(c.headerVersion, read.headerVersion);
        EXPECT_EQ(c.binary ? 0 : -1, read.encryptionType);
        EXPECT_EQ(c.otherFlags, read.otherFlags);
        EXPECT_EQ(c.tcDefinition, read.tcDefinition);
        EXPECT_EQ(c.ioPlugin, read.ioPluginFlag);
        EXPECT_EQ(c.writer == Writer::OtherWriter, read.ioPlugin);
        EXPECT_TRUE(read.cameraResolution.valid);
        EXPECT_STREQ("Window Size", read.cameraResolution.resolutionMode.Text());
        EXPECT_EQ(540.5, read.cameraResolution.height);
        EXPECT_TRUE(read.creationStampValid);
        // The stamp comes from the time of writing, so no exact year can be expected, just a
        // plausible one.
        EXPECT_GE(read.year, 2000);
        EXPECT_STREQ("VUV UVU/DAZ Ovavida version 2020.3.7", read.creator.Text());
        if (c.binary) {
            // Binary files also hold a Creator record at top level, whose text is the extension's
            // creator with " build=0" added.
            EXPECT_STREQ("VUV UVU/DAZ Ovavida version 2020.3.7 build=0", f.ReadStringField("Creator"));
        }
    }
}

// Checks the raw bytes of both record widths. Offsets are computed from the field size, so the
// same expectations serve for 4-byte and 8-byte header numbers.
TEST(WriteBinary, RecordLayout) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const int field = wide ? 8 : 4;
        auto bytes = Written(
            wide ? "layout64" : "layout32", true, wide ? 7500 : 7400,
            [](FbxFieldFile& f) {
                f.WriteIntField("OneInt", 7);
                f.BeginWriteField("Strings");
                f.WriteStringValue("Model::Cube");
                f.WriteStringValue("Mesh");
                f.EndWriteField();
                f.BeginWriteField("EmptyBlock");
                f.BeginWriteBlock();
                f.EndWriteBlock();
                f.EndWriteField();
                f.WriteIntField("After", 1);
            },
            Writer::FbxWriter, nullptr, wide);
        const size_t one = FindRecord(bytes, "OneInt", field);
        const size_t strings = FindRecord(bytes, "Strings", field);
        // The first header number is the absolute offset of the record's end, which is where the
        // next record begins.
        EXPECT_EQ(strings, Little(&bytes[one], field));
        EXPECT_EQ(1u, Little(&bytes[one + field], field));
        // One type byte and a four-byte integer make 5. The size covers the values alone, not the
        // header or the name.
        EXPECT_EQ(5u, Little(&bytes[one + 2 * field], field));
        // Skips the three header numbers, the length byte and the 7 letters of "Strings": 20 bytes
        // in a narrow file, 32 in a wide one.
        const size_t values = strings + 3 * field + 1 + 7;
        EXPECT_EQ('S', bytes[values]);
        EXPECT_EQ(11u, Little(&bytes[values + 1], 4));
        // Binary files store "Model::Cube" turned round, as "Cube", the bytes 0 and 1, then
        // "Model". The length stays 11, since two bytes replace the two colons. memcmp is needed
        // because a C string comparison would stop at the 0 byte.
        EXPECT_EQ(0, std::memcmp(&bytes[values + 5], "Cube\0\1Model", 11));
        // A block holding no fields is its null record alone.
        const size_t empty = FindRecord(bytes, "EmptyBlock", field);
        const size_t after = FindRecord(bytes, "After", field);
        // The 10 is the length of "EmptyBlock". With no values in the record, its block starts
        // directly behind the name.
        const size_t nullRecord = empty + 3 * field + 1 + 10;
        EXPECT_EQ(after - nullRecord, size_t(3 * field + 1));
        // The end offset takes in the closing null record: 13 zero bytes in narrow files, 25 in
        // wide ones. A reader that jumps to it lands on "After".
        EXPECT_EQ(after, Little(&bytes[empty], field));
        EXPECT_EQ(0u, Little(&bytes[empty + field], field));
        for (size_t k = nullRecord; k < after; ++k) EXPECT_EQ(0, bytes[k]);
    }
}

// The threshold counts bytes, not elements: with 1024, 300 integers (1200 bytes) are compressed
// and 255 (1020 bytes) are not. A threshold of 0 doesn't mean that everything is compressed, since
// 200 integers stay plain while 300 do not.
TEST(WriteArrays, CompressionThresholdAndLengthRewrite) {
    std::vector<int32_t> ints(500);
    // A short repeating pattern shrinks well under compression, which the check that the stored
    // size is below the plain size depends on.
    for (size_t k = 0; k < ints.size(); ++k) ints[k] = int32_t(k % 7);
    struct Case {
        const char* name;
        int32_t count;
        int32_t threshold;
        bool compressed;
    } cases[] = {{"c300", 300, 1024, true},
                 {"c255", 255, 1024, false},
                 {"c500_t4096", 500, 4096, false},
                 {"c300_t0", 300, 0, true},
                 {"c200_t0", 200, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = Written(std::string("threshold_") + c.name, true, 7400, [&](FbxFieldFile& f) {
            f.SetCompressArrays(true);
            f.SetCompressionThreshold(c.threshold);
            f.BeginWriteField("ArrayUnderTest");
            f.WriteIntArrayValue(c.count, ints.data());
            f.EndWriteField();
        });
        const size_t record = FindRecord(bytes, "ArrayUnderTest", 4);
        // 13 bytes of narrow header and length byte, then the 14 letters of "ArrayUnderTest". From
        // here the array has its type byte, element count, encoding and stored size: 1 + 4 + 4 + 4
        // = 13 bytes before the data.
        const size_t value = record + 13 + 14;
        EXPECT_EQ('i', bytes[value]);
        EXPECT_EQ(uint64_t(c.count), Little(&bytes[value + 1], 4));
        EXPECT_EQ(c.compressed ? 1 : 0, bytes[value + 5]);
        const uint64_t stored = Little(&bytes[value + 9], 4);
        if (c.compressed) {
            EXPECT_LT(stored, uint64_t(c.count) * 4);
        } else {
            EXPECT_EQ(uint64_t(c.count) * 4, stored);
        }
        // The compressed size is not known until the data has been packed, so the record's own
        // size and end offset must match the final figure. For the plain 255 integers that is 13 +
        // 1020 = 1033 bytes of values.
        EXPECT_EQ(13 + stored, Little(&bytes[record + 8], 4));
        EXPECT_EQ(value + 13 + stored, Little(&bytes[record], 4));
    }
}

TEST(WriteText, Layout) {
    auto text = AsText(Written("text_layout", false, 7400, [](FbxFieldFile& f) {
        f.WriteIntField("Version", 232);
        f.BeginWriteField("Model");
        f.WriteStringValue("Model::Cube");
        f.WriteStringValue("Mesh");
        f.BeginWriteBlock();
        f.BeginWriteField("Numbers");
        f.WriteFloatValue(1.5f);
        f.WriteFloatValue(2.0f);
        // The same small number is written as a float and as a double. Both must come out as
        // 1e-07, without the extra digits a float shows when it is widened to double first.
        f.WriteFloatValue(1e-7f);
        f.WriteDoubleValue(0.1);
        f.WriteDoubleValue(1e-7);
        f.WriteInt64Value(INT64_MAX);
        f.WriteUInt64Value(UINT64_MAX);
        f.EndWriteField();
        f.BeginWriteField("Chars");
        f.WriteCharValue('a');
        f.WriteCharValue('"');
        f.EndWriteField();
        f.EndWriteBlock();
        f.EndWriteField();
        const int32_t pairs[6] = {1, 2, 3, 4, 5, 6};
        f.BeginWriteField("Pairs");
        // Three items of two components each: the text shows the total of 6 elements, not the item
        // count.
        f.WriteIntArrayValue(3, pairs, 2);
        f.EndWriteField();
        f.BeginWriteField("NoInts");
        f.WriteIntArrayValue(0, pairs);
        f.EndWriteField();
        // Written as they are: the text never serves as a format.
        f.WriteComment(" 100% %s %n done");
    }));
    // A result of 0 means that the file starts with this comment, so nothing may come before it.
    // The version 7400 is spelled 7.4.0.
    EXPECT_EQ(0u, text.find("; FBX 7.4.0 project file\n; " + std::string(52, '-') + "\n\n"));
    EXPECT_NE(std::string::npos, text.find("\nVersion: 232\n"));
    EXPECT_NE(std::string::npos,
              text.find("\nModel: \"Model::Cube\", \"Mesh\" {\n\tNumbers: 1.5,2,1e-07,0.1,1e-07,"
                        "9223372036854775807,18446744073709551615\n\tChars: a,&quot;\n}\n"));
    // The brace that closes an array is followed by a space, unlike the one that closes an
    // ordinary block above.
    EXPECT_NE(std::string::npos, text.find("\nPairs: *6 {\n\ta: 1,2,3,4,5,6\n} \n"));
    // The closing brace of an empty array stands on its own line, as every other one.
    EXPECT_NE(std::string::npos, text.find("\nNoInts: *0 {\n\ta: \n} \n"));
    EXPECT_NE(std::string::npos, text.find("\n; 100% %s %n done\n"));
}

// 2000 elements of 7 digits and a comma make about 16000 characters, far more than one line may
// hold. Reading the file back at the end shows that splitting the raw data into chunks keeps the
// values apart.
TEST(WriteText, ArraysWrapAndRawDataComesInChunks) {
    std::vector<int32_t> ints(2000, 1234567);
    // 2688 is a multiple of 3, so its base64 form has no padding: 2688 / 3 * 4 = 3584 characters.
    std::string chunk(2688, 'x');
    auto text = AsText(Written("text_wrap", false, 7400, [&](FbxFieldFile& f) {
        f.BeginWriteField("Wide");
        f.WriteIntArrayValue(int32_t(ints.size()), ints.data());
        f.EndWriteField();
        f.BeginWriteField("Data");
        for (int k = 0; k < 3; ++k) f.WriteRawValue(chunk.data(), int64_t(chunk.size()));
        f.EndWriteField();
    }));
    const size_t start = text.find("\ta: ");
    const size_t end = text.find("\n} ", start);
    ASSERT_NE(std::string::npos, end);
    size_t lines = 0;
    for (size_t at = start; at < end;) {
        size_t next = text.find('\n', at);
        if (next > end) next = end;
        // A line may run past 2048 by the element that crosses the limit, here 8 characters with
        // its comma, because elements are not cut in two.
        EXPECT_LE(next - at, 2048u + 8u);
        at = next + 1;
        ++lines;
    }
    EXPECT_GT(lines, 5u);
    const std::string base64(3584, 'x');
    const size_t data = text.find("Data: \"");
    ASSERT_NE(std::string::npos, data);
    const std::string one = text.substr(data + 7, 3584);
    // "eHh4" is the base64 form of "xxx".
    EXPECT_EQ(0u, one.find("eHh4"));
    // The quote must close right after 3584 characters, and the next chunk then opens on a new
    // line behind a space.
    EXPECT_EQ(data + 7 + 3584, text.find("\",\n \"", data));
    FbxErrorState status;
    FbxFieldFile f(FbxRecordWidth::eNarrow, status);
    ASSERT_TRUE(OpenWritten(f, ScratchPath("text_wrap.fbx"), nullptr));
    ASSERT_TRUE(f.OpenReadField("Data"));
    EXPECT_EQ(3, f.ValueCount());
    for (int k = 0; k < 3; ++k) {
        int32_t length = 0;
        const void* bytes = f.ReadBinaryValue(length);
        EXPECT_EQ(chunk, std::string(static_cast<const char*>(bytes), size_t(length)));
    }
}

// A file of two sections, "First" and "Second".
std::string TwoSections(const std::string& name) {
    // The first section has to be closed before another is opened. The second is left open on
    // purpose: the Close() in Written ends it.
    Written(name, true, 7400, [](FbxFieldFile& f) {
        f.WriteIntField("First", 1);
        f.CloseSection();
        EXPECT_TRUE(f.OpenSectionForWriting(false));
        f.WriteIntField("Second", 2);
    });
    return ScratchPath(name + ".fbx");
}

std::vector<std::string> SectionNames(const std::string& path) {
    FbxErrorState status;
    FbxFieldFile f(FbxRecordWidth::eNarrow, status);
    std::vector<std::string> names;
    // An empty list differs from whatever a test expects, so a file that can't be opened still
    // fails the comparison.
    if (!OpenWritten(f, path, nullptr)) return names;
    for (int32_t s = 0; s <= f.ExtraSectionCount(); ++s) {
        if (s > 0) {
            // Pass 0 looks at the section that OpenProject has opened. The extra ones are numbered
            // from 0, hence s - 1, and the current section must be closed before the next is
            // opened.
            f.CloseSection();
            f.OpenExtraSection(s - 1);
        }
        for (const char* name : {"First", "Second", "Third", "Added", "Only"}) {
            if (f.CountFields(name) > 0) names.push_back(name);
        }
    }
    // Probing for names that are absent must leave no trace in the status, not even in its
    // history.
    EXPECT_EQ(0, status.HistoryCount());
    EXPECT_FALSE(status.IsError()) << status.MessageText();
    return names;
}

bool AddSection(const std::string& path, bool replaceLast) {
    FbxDiskFile file;
    // The test opens the disk file itself, for reading and writing, and hands it to the field
    // file. That access is what makes the mode ReadWrite and lets a section be added to existing
    // content. The test also closes the file, after f.Close() has finished with it.
    EXPECT_TRUE(file.Open(path.c_str(), FbxOpenMode::eReadWrite));
    FbxErrorState status;
    FbxFieldFile f(FbxRecordWidth::eNarrow, status);
    f.SetVersion7Mode(true);
    EXPECT_TRUE(f.OpenFile(&file, nullptr, false, false, nullptr)) << status.MessageText();
    EXPECT_EQ(FbxFieldFile::AccessMode::ReadWrite, f.GetAccessMode());
    bool opened = f.OpenSectionForWriting(replaceLast);
    EXPECT_TRUE(opened);
    f.WriteIntField("Added", 3);
    bool closed = f.Close();
    file.Close();
    EXPECT_FALSE(status.IsError()) << status.MessageText();
    return opened && closed;
}

// Each case starts from a fresh file, because AddSection changes it in place. With replaceLast the
// last section gives way to "Added"; otherwise "Added" comes after it.
TEST(WriteSections, AddingToAFileThatIsThere) {
    std::string path = TwoSections("add_after");
    ASSERT_TRUE(AddSection(path, false));
    EXPECT_EQ((std::vector<std::string>{"First", "Second", "Added"}), SectionNames(path));

    path = TwoSections("add_replace");
    ASSERT_TRUE(AddSection(path, true));
    EXPECT_EQ((std::vector<std::string>{"First", "Added"}), SectionNames(path));

    // The first section is never replaced.
    Written("add_single", true, 7400, [](FbxFieldFile& f) { f.WriteIntField("First", 1); });
    path = ScratchPath("add_single.fbx");
    ASSERT_TRUE(AddSection(path, true));
    EXPECT_EQ((std::vector<std::string>{"First", "Added"}), SectionNames(path));

    // Content without a section end first gets one.
    path = ScratchPath("add_no_footer.fbx");
    // Works on a copy, so that the fixture itself is not changed.
    WriteWholeFile(path, ReadWholeFile(FixturePath("no_footer_7400.fbx")));
    ASSERT_TRUE(AddSection(path, false));
    FbxErrorState status;
    FbxFieldFile f(FbxRecordWidth::eNarrow, status);
    ASSERT_TRUE(OpenWritten(f, path, nullptr));
    // The old content stays as the main section with its value 5, and the added record is the one
    // extra section.
    EXPECT_EQ(1, f.ExtraSectionCount());
    EXPECT_EQ(5, f.ReadIntField("Only", 0));
    f.CloseSection();
    ASSERT_TRUE(f.OpenExtraSection(0));
    EXPECT_EQ(3, f.ReadIntField("Added", 0));
}

TEST(WriteSections, PasswordsOncePerSectionAtTopLevelInBinaryOnly) {
    // The call is refused, yet the file must still close well: Written expects Close() to succeed,
    // so a refused password does not spoil the file.
    Written("nodeid_text", false, 7400, [](FbxFieldFile& f) { EXPECT_FALSE(f.WriteNodeId("pw")); });
    Written("nodeid", true, 7400, [](FbxFieldFile& f) {
        EXPECT_FALSE(f.WriteNodeId(""));
        f.BeginWriteField("Holder");
        EXPECT_FALSE(f.WriteNodeId("pw"));
        f.BeginWriteBlock();
        EXPECT_FALSE(f.WriteNodeId("pw"));
        f.EndWriteBlock();
        f.EndWriteField();
        // Accepted at top level after the refusals above, so a refused call doesn't use up the
        // section's one password.
        EXPECT_TRUE(f.WriteNodeId("pw"));
        EXPECT_FALSE(f.WriteNodeId("pw"));
        f.CloseSection();
        EXPECT_TRUE(f.OpenSectionForWriting(false));
        // A new section may have a password of its own, although the first one already has.
        EXPECT_TRUE(f.WriteNodeId("second"));
    });
    FbxErrorState status;
    FbxFieldFile f(FbxRecordWidth::eNarrow, status);
    ASSERT_TRUE(OpenWritten(f, ScratchPath("nodeid.fbx"), nullptr));
    EXPECT_EQ(1, f.CountFields("NodeId"));
    EXPECT_TRUE(f.CheckNodeId("pw"));
    f.CloseSection();
    ASSERT_TRUE(f.OpenExtraSection(0));
    // The check goes by the section that is open: the first section's password is not valid in the
    // second.
    EXPECT_FALSE(f.CheckNodeId("pw"));
    EXPECT_TRUE(f.CheckNodeId("second"));
}

TEST(WriteFiles, ExtensionAndProjectFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(ScratchPath("create_paths"));
    // The project folder is given nested content, so removing it has to work through subfolders
    // and not just an empty directory.
    fs::create_directories(folder / "scene.fbd" / "inner");
    WriteWholeFile((folder / "scene.fbd" / "inner" / "x.txt").string(), {1, 2, 3});
    fs::create_directories(folder / "kept");
    WriteWholeFile((folder / "kept" / "y.txt").string(), {4});
    fs::create_symlink(folder / "kept", folder / "linked.fbd");

    FbxErrorState status;
    FbxFieldFile f(FbxRecordWidth::eNarrow, status);
    // No extension is given, so ".fbx" is added, and the folder "scene.fbd" beside the new file is
    // removed with its content.
    ASSERT_TRUE(f.CreateFileFromName((folder / "scene").string().c_str(), Writer::FbxWriter, 7400, true,
                                     false, nullptr));
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(fs::exists(folder / "scene.fbx"));
    EXPECT_FALSE(fs::exists(folder / "scene.fbd"));

    // An extension that is already there is kept as typed, capitals included.
    ASSERT_TRUE(f.CreateFileFromName((folder / "work.TMP").string().c_str(), Writer::FbxWriter, 7400, false,
                                     false, nullptr));
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(fs::exists(folder / "work.TMP"));

    // A link of the project folder's name is no project folder: what it points at stays.
    ASSERT_TRUE(f.CreateFileFromName((folder / "linked.fbx").string().c_str(), Writer::FbxWriter, 7400, true,
                                     false, nullptr));
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(fs::exists(folder / "kept" / "y.txt"));
    EXPECT_TRUE(fs::is_symlink(folder / "linked.fbd"));
}

}  // namespace
}  // namespace vuvuvu
