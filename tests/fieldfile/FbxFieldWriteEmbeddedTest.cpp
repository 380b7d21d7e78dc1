// Embedding files in a field being written: from disk (or the alternate path), from
// the media callback, once per path.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FbxFixtures.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxEmbeddedFileHandler.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

using namespace vuvuvu::testing;
using Source = FbxEmbeddedFileHandler::DataSource;

// A media callback whose answer the test sets before each field. It records the paths it was asked
// for and the last user data, so a test can check how often and with what it was called.
class Supplier : public FbxEmbeddedFileHandler {
public:
    // Extraction is left to the library; the tests here use this handler only while writing.
    Extraction EmbeddedFile(void*, const char*, const void*, uint64_t) override {
        return Extraction::eNotHandled;
    }
    DataSource FileData(void* userData, const char* path, const void*& data, uint64_t& size) override {
        asked.push_back(path);
        lastUserData = userData;
        // Data and size are filled in whatever the answer is, so a writer that used them without
        // looking at the answer would put the wrong bytes in the "Disk" field. The pointer leads
        // into the member below, which must stay unchanged while the writer uses it.
        data = bytes.data();
        size = bytes.size();
        return answer;
    }
    Source answer = Source::eInMemory;
    std::string bytes = "from the callback";
    std::vector<std::string> asked;
    void* lastUserData = nullptr;
};

// Every value of the field joined: text files carry an embedded file in pieces.
std::string FieldBytes(FbxFieldFile& f, const char* name) {
    // A missing field and a field without values both give an empty string. Where the difference
    // matters, the tests open the field themselves and look at ValueCount.
    std::string out;
    if (!f.OpenReadField(name)) return out;
    // The count is taken once, before the first read, and each pass takes the field's next value.
    for (int32_t k = f.ValueCount(); k > 0; --k) {
        int32_t length = 0;
        const void* data = f.ReadBinaryValue(length);
        if (data) out.append(static_cast<const char*>(data), size_t(length));
    }
    return out;
}

TEST(WriteEmbedded, FromDiskOncePerPathInBothForms) {
    std::string content(1200000, '\0');
    // The low byte of k * 31 alone repeats every 256 bytes; k / 977 shifts the pattern by one
    // every 977 bytes, so that lost or swapped pieces show. Byte 256 is 0 like byte 0, but byte
    // 1024 is 1. The data also holds zero bytes, quotes and line feeds, which a text file cannot
    // carry as they are.
    for (size_t k = 0; k < content.size(); ++k) content[k] = char((k * 31 + k / 977) & 0xFF);
    const std::string media = ScratchPath("embedded_media.bin");
    WriteWholeFile(media, std::vector<unsigned char>(content.begin(), content.end()));
    const std::string folder = ScratchPath("embedded_folder");
    // A path that exists but is not a file, for the second refusal in the "Nothing" field.
    std::filesystem::create_directories(folder);
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        const std::string path = ScratchPath(binary ? "embedded.fbx" : "embedded_text.fbx");
        FbxErrorState status;
        {
            FbxFieldFile f(FbxRecordWidth::eNarrow, status);
            f.SetVersion7Mode(true);
            ASSERT_TRUE(f.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7400, binary,
                                             false, nullptr));
            f.BeginWriteField("Content");
            EXPECT_TRUE(f.WriteEmbeddedFileValue(media.c_str(), nullptr, nullptr));
            f.EndWriteField();
            f.BeginWriteField("Again");
            // The second request for a path succeeds but writes no value, as the ValueCount of 0
            // for "Again" shows after reading.
            EXPECT_TRUE(f.WriteEmbeddedFileValue(media.c_str(), nullptr, nullptr));
            f.EndWriteField();
            f.BeginWriteField("Alternate");
            const std::string missing = ScratchPath("no such file.png");
            // The first path does not exist, so the bytes come from the second. They are written
            // in full although the same file was embedded under its own path above.
            EXPECT_TRUE(f.WriteEmbeddedFileValue(missing.c_str(), media.c_str(), nullptr));
            f.EndWriteField();
            f.BeginWriteField("Nothing");
            // A missing file and a folder are refused with false only. They set no error that
            // stops the writing, so the file still closes with true, and the field stays in it
            // without values.
            EXPECT_FALSE(f.WriteEmbeddedFileValue(ScratchPath("absent.png").c_str(), nullptr, nullptr));
            EXPECT_FALSE(f.WriteEmbeddedFileValue(folder.c_str(), nullptr, nullptr));
            f.EndWriteField();
            EXPECT_TRUE(f.Close()) << status.MessageText();
        }
        FbxFieldFile r(FbxRecordWidth::eNarrow, status);
        r.SetVersion7Mode(true);
        ASSERT_TRUE(r.OpenProject(path.c_str(), nullptr, false, true, nullptr)) << status.MessageText();
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print more than a million bytes on a
        // failure.
        EXPECT_TRUE(FieldBytes(r, "Content") == content);
        ASSERT_TRUE(r.OpenReadField("Again"));
        EXPECT_EQ(0, r.ValueCount());
        EXPECT_TRUE(FieldBytes(r, "Alternate") == content);
        ASSERT_TRUE(r.OpenReadField("Nothing"));
        EXPECT_EQ(0, r.ValueCount());
    }
}

TEST(WriteEmbedded, TheCallbackSuppliesOrRefuses) {
    const std::string media = ScratchPath("embedded_callback.bin");
    WriteWholeFile(media, {'d', 'i', 's', 'k'});
    const std::string path = ScratchPath("embedded_callback.fbx");
    Supplier supplier;
    int context = 0;
    FbxErrorState status;
    {
        FbxFieldFile f(FbxRecordWidth::eNarrow, status);
        // The field file is handed a plain pointer; the supplier is declared outside this block
        // and so outlives the writer.
        f.SetMediaHandler(&supplier);
        ASSERT_TRUE(f.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7400, true, false,
                                         nullptr));
        f.BeginWriteField("Memory");
        // No such file is needed, since the callback supplies the bytes. The address of context
        // serves only as a mark that must come back to the callback unchanged.
        EXPECT_TRUE(f.WriteEmbeddedFileValue("virtual.png", nullptr, &context));
        f.EndWriteField();
        EXPECT_EQ(&context, supplier.lastUserData);
        // The callback now sends the writer to the disk, so the field must hold the file's four
        // bytes and not the callback's text.
        supplier.answer = Source::eFromDisk;
        f.BeginWriteField("Disk");
        EXPECT_TRUE(f.WriteEmbeddedFileValue(media.c_str(), nullptr, nullptr));
        f.EndWriteField();
        supplier.answer = Source::eNone;
        // A refusal by the callback acts like a missing file: false for this value, but a good
        // close.
        f.BeginWriteField("Refused");
        EXPECT_FALSE(f.WriteEmbeddedFileValue("other.png", nullptr, nullptr));
        f.EndWriteField();
        EXPECT_TRUE(f.Close()) << status.MessageText();
    }
    // One question for each of the three paths, the refused one included.
    EXPECT_EQ(3u, supplier.asked.size());
    FbxFieldFile r(FbxRecordWidth::eNarrow, status);
    r.SetVersion7Mode(true);
    ASSERT_TRUE(r.OpenProject(path.c_str(), nullptr, false, true, nullptr)) << status.MessageText();
    EXPECT_EQ("from the callback", FieldBytes(r, "Memory"));
    EXPECT_EQ("disk", FieldBytes(r, "Disk"));
    ASSERT_TRUE(r.OpenReadField("Refused"));
    EXPECT_EQ(0, r.ValueCount());
}

TEST(WriteEmbedded, OutsideAFieldFails) {
    const std::string media = ScratchPath("embedded_outside.bin");
    // The file exists, so the failure can only come from there being no open field. Unlike a
    // missing file, this is misuse: it sets the status, and the close fails too.
    WriteWholeFile(media, {1, 2, 3});
    FbxErrorState status;
    FbxFieldFile f(FbxRecordWidth::eNarrow, status);
    ASSERT_TRUE(f.CreateFileFromName(ScratchPath("embedded_outside.fbx").c_str(),
                                     FbxFieldFile::WriterKind::FbxWriter, 7400, true, false, nullptr));
    EXPECT_FALSE(f.WriteEmbeddedFileValue(media.c_str(), nullptr, nullptr));
    EXPECT_EQ(eFbxInvalidParameter, status.Code());
    EXPECT_STREQ("Write field error : Field not opened", status.MessageText());
    EXPECT_FALSE(f.Close());
}

// What the field file embeds it extracts whole, in both forms: a text file's first
// piece follows a comma as every other does, which makes no empty chunk before it. A
// file of no bytes comes back as an empty file.
TEST(WriteEmbedded, WhatIsEmbeddedIsExtractedWhole) {
    std::string content(1100000, '\0');
    for (size_t k = 0; k < content.size(); ++k) content[k] = char((k * 13 + k / 101) & 0xFF);
    // The list holds its own copies, which live until the loop ends, so the reference stays good.
    // The second pass, with no bytes, covers the empty file.
    for (const std::string& bytes : {content, std::string()}) {
        const std::string media = ScratchPath("extracted_again.bin");
        WriteWholeFile(media, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(std::to_string(bytes.size()) + (binary ? " binary" : " text"));
            const std::string path = ScratchPath(binary ? "extracted_again.fbx" : "extracted_again_text.fbx");
            const std::string folder =
                ScratchPath(binary ? "extracted_again.fbm" : "extracted_again_text.fbm");
            // Removes what an earlier run or pass extracted. Otherwise an old again.bin could
            // satisfy the checks below even if nothing were extracted now.
            std::filesystem::remove_all(folder);
            FbxErrorState status;
            {
                FbxFieldFile f(FbxRecordWidth::eNarrow, status);
                f.SetVersion7Mode(true);
                ASSERT_TRUE(f.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7400,
                                                 binary, false, nullptr));
                f.BeginWriteField("Content");
                EXPECT_TRUE(f.WriteEmbeddedFileValue(media.c_str(), nullptr, nullptr));
                f.EndWriteField();
                EXPECT_TRUE(f.Close()) << status.MessageText();
            }
            FbxFieldFile r(FbxRecordWidth::eNarrow, status);
            r.SetVersion7Mode(true);
            ASSERT_TRUE(r.OpenProject(path.c_str(), nullptr, false, true, nullptr)) << status.MessageText();
            ASSERT_TRUE(r.OpenReadField("Content"));
            // The name goes in as a bare file name and comes back as the full path, in a folder
            // beside the project that has its name and the ending .fbm.
            FbxCharString name("again.bin"), relative;
            ASSERT_TRUE(r.ExtractEmbeddedFile(name, relative, nullptr, nullptr, nullptr))
                << status.MessageText();
            EXPECT_EQ(std::string(name.Text()), folder + "/again.bin");
            const std::vector<unsigned char> extracted = ReadWholeFile(name.Text());
            EXPECT_TRUE(std::string(extracted.begin(), extracted.end()) == bytes);
        }
    }
}

}  // namespace
}  // namespace vuvuvu
