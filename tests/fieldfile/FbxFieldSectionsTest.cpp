/*
 * Checks how the sections of a file are found through the footers that close them: which starts,
 * ends and versions come back, and in what order. Fixture files and edited copies go through one
 * helper, which finds the sections and then loads a block at each start, so a wrong start shows up
 * as a failed load or wrong record names. The last test builds its file in memory and compares the
 * bounds directly, without loading any block.
 */
#include "vuvuvu/fieldfile/internal/FbxFieldSections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FbxFixtures.h"
#include "vuvuvu/fieldfile/FbxMemoryFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldBlock.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {
namespace {

using testing::FixturePath;

// The two vectors run in parallel, one entry per section found. An entry of firstRecords joins the
// names of all the section's top-level groups with commas, as in "FileId,First".
struct Found {
    std::vector<int32_t> versions;
    std::vector<std::string> firstRecords;  // name of the first group in each section
};

// Uses EXPECT rather than ASSERT because a function that returns a value cannot hold a fatal gtest
// assertion; after a failure it still goes on to the end.
Found Walk(const std::string& path, int32_t version) {
    Found found;
    FbxFileChannel channel;
    EXPECT_TRUE(channel.Open(path.c_str(), FbxOpenMode::eRead));
    FbxDynArray<FbxFieldSection> sections;
    FbxFindSections(channel, 27, version, false, sections);
    // The search has to leave the channel at the first section's start, wherever its reading of
    // footers took it.
    EXPECT_EQ(channel.Tell(), 27);
    for (const FbxFieldSection& section : sections) {
        found.versions.push_back(section.version);
        // The record width follows the version passed in for the whole file, not section.version:
        // the 7100 section inside a 7500 file is still read with wide records.
        FbxFieldBlock block(&channel, section.start, true, false,
                            version >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow);
        EXPECT_TRUE(block.Load());
        std::string names;
        for (int32_t g = 0; g < block.GroupCount(); ++g) {
            const char* name = nullptr;
            block.GroupAt(g, &name);
            names += std::string(names.empty() ? "" : ",") + name;
        }
        found.firstRecords.push_back(names);
    }
    return found;
}

TEST(FbxFieldSections, FootersListEverySectionInFileOrder) {
    struct Case {
        const char* file;
        int32_t version;
        std::vector<int32_t> versions;
        std::vector<std::string> records;
    };
    const std::vector<std::string> three = {"FileId,First", "Second", "Third"};
    const Case cases[] = {
        {"sections_7400.fbx", 7400, {7400, 7100, 4000}, three},
        {"sections_7500.fbx", 7500, {7500, 7100, 4000}, three},
        {"sections_unaligned_7400.fbx", 7400, {7400, 7100, 4000}, three},
        {"sections_crc_7400.fbx", 7400, {7400, 7100, 4000}, three},
        {"no_footer_7400.fbx", 7400, {7400}, {"Only"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Found found = Walk(FixturePath(c.file), c.version);
        EXPECT_EQ(found.versions, c.versions);
        EXPECT_EQ(found.firstRecords, c.records);
    }
}

TEST(FbxFieldSections, BadSectionLengthsEndTheWalk) {
    std::vector<unsigned char> bytes = testing::ReadWholeFile(FixturePath("sections_7400.fbx"));
    ASSERT_EQ(bytes.size() % 16, 0u);
    // The last footer block fills the file's final 144 bytes, and its first four hold the section
    // length. A section starts at its footer block minus that length.
    const size_t lastBlock = bytes.size() - 144;
    struct Case {
        const char* name;
        int32_t length;
        size_t sections;
    };
    const Case cases[] = {
        {"start before the first section", 0x7FFFFFF0, 1},
        {"start at the first section", int32_t(lastBlock - 27), 1},
        {"negative length", -64, 1},
        {"start beyond the file", -4096, 1},
        {"length zero ends the walk", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits a fresh copy, so only one length is wrong at a time.
        std::vector<unsigned char> edited = bytes;
        std::memcpy(&edited[lastBlock], &c.length, 4);
        std::string path = testing::ScratchPath("edited-sections.fbx");
        testing::WriteWholeFile(path, edited);
        Found found = Walk(path, 7400);
        EXPECT_EQ(found.versions.size(), c.sections);
    }
    // A damaged magic keeps what was found before it.
    std::vector<unsigned char> edited = bytes;
    // The magic ends the block, so flipping one bit of the file's last byte breaks it.
    edited.back() ^= 1;
    std::string path = testing::ScratchPath("edited-magic.fbx");
    testing::WriteWholeFile(path, edited);
    EXPECT_EQ(Walk(path, 7400).versions, std::vector<int32_t>{7400});
}

TEST(FbxFieldSections, ManySmallSectionsComeBackInFileOrder) {
    // A first section up to 160, then sections of 16 content bytes, each followed by
    // its 144-byte footer block (length, version, then the magic at 128).
    const unsigned char magic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                     0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
    const int32_t extra = 3000;
    std::vector<unsigned char> bytes(160);
    std::vector<int64_t> starts = {27};
    std::vector<int32_t> versions = {7400};
    // Each section's records end by its footer block; the first one's by the next section.
    std::vector<int64_t> ends = {160};
    for (int32_t k = 0; k < extra; ++k) {
        // Taken before the resize, while the size is still this section's start: for k = 0 the
        // start is 160, the end 176, and the file grows to 320.
        starts.push_back(int64_t(bytes.size()));
        ends.push_back(int64_t(bytes.size()) + 16);
        versions.push_back(7000 + k);
        bytes.resize(bytes.size() + 16 + 144);
        // Fetched after the resize, which may move the storage.
        unsigned char* footer = &bytes[bytes.size() - 144];
        const int32_t fields[2] = {16, 7000 + k};
        std::memcpy(footer, fields, sizeof fields);
        std::memcpy(footer + 128, magic, sizeof magic);
    }
    FbxMemoryFile file(bytes.data(), int64_t(bytes.size()));
    FbxFileChannel channel;
    ASSERT_TRUE(channel.Attach(&file));
    FbxDynArray<FbxFieldSection> sections;
    FbxFindSections(channel, 27, 7400, false, sections);
    // The first 160 bytes are all zero, so the extra section's start and version can come only
    // from the arguments 27 and 7400.
    ASSERT_EQ(sections.Count(), extra + 1);
    std::vector<int64_t> foundStarts, foundEnds;
    std::vector<int32_t> foundVersions;
    for (const FbxFieldSection& section : sections) {
        foundStarts.push_back(section.start);
        foundEnds.push_back(section.end);
        foundVersions.push_back(section.version);
    }
    EXPECT_EQ(foundStarts, starts);
    EXPECT_EQ(foundEnds, ends);
    EXPECT_EQ(foundVersions, versions);
    EXPECT_EQ(channel.Tell(), 27);
}

}  // namespace
}  // namespace vuvuvu
