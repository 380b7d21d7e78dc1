/*
 * Checks that the sections of a field file are found from its footers, and that a bad footer ends
 * the search without losing what was already found. Walk opens a file, collects its sections and
 * loads each as a block, so a wrong start offset shows up as a failed load or wrong group names.
 * One test compares whole fixtures; the other damages a copy's last bytes and counts what
 * survives.
 */
#include "vuvuvu/fileio/FbxFieldSections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FbxFixtures.h"
#include "vuvuvu/fileio/FbxFieldBlock.h"
#include "vuvuvu/fileio/FbxFieldValues.h"
#include "vuvuvu/fileio/FbxFileChannel.h"

namespace vuvuvu {
namespace {

using testing::FixturePath;

// The two vectors run in parallel: index i in both is the same section.
struct Found {
    std::vector<int32_t> versions;
    std::vector<std::string> firstRecords;  // name of the first group in each section
};

Found Walk(const std::string& path, int32_t version) {
    Found found;
    FbxFileChannel channel;
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning
    // Found cannot do.
    EXPECT_TRUE(channel.Open(path.c_str(), FbxDiskFile::kModeRead));
    FbxDynArray<FbxFieldSection> sections;
    FbxFindSections(channel, 27, version, false, sections);
    // The search must leave the channel at 27, the offset it was given, wherever the footers took
    // it.
    EXPECT_EQ(channel.Tell(), 27);
    for (const FbxFieldSection& section : sections) {
        found.versions.push_back(section.version);
        // The record width follows the file's version, not the section's: in the 7500 fixture the
        // 7100 and 4000 sections are read with 64-bit records too.
        FbxFieldBlock block(&channel, section.start, true, false,
                            version >= 7500 ? FbxFieldBlock::kRecordWidth64 : FbxFieldBlock::kRecordWidth32);
        EXPECT_TRUE(block.Load());
        std::string names;
        for (int32_t g = 0; g < block.GroupCount(); ++g) {
            // All the group names are joined, so a section with two groups gives "FileId,First".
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
    const size_t lastBlock = bytes.size() - 144;
    struct Case {
        const char* name;
        int32_t length;
        size_t sections;
    };
    // A length counts back from lastBlock to a section's start: lastBlock - 27 gives 27, the first
    // section again, and -4096 gives a start past the end.
    const Case cases[] = {
        {"start before the first section", 0x7FFFFFF0, 1},
        {"start at the first section", int32_t(lastBlock - 27), 1},
        {"negative length", -64, 1},
        {"start beyond the file", -4096, 1},
        {"length zero ends the walk", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one case's length never carries into the next.
        std::vector<unsigned char> edited = bytes;
        std::memcpy(&edited[lastBlock], &c.length, 4);
        std::string path = testing::ScratchPath("edited-sections.fbx");
        testing::WriteWholeFile(path, edited);
        Found found = Walk(path, 7400);
        EXPECT_EQ(found.versions.size(), c.sections);
    }
    // A damaged magic keeps what was found before it.
    std::vector<unsigned char> edited = bytes;
    // Flipping one bit of the last byte is enough: only the 7400 section is still reported.
    edited.back() ^= 1;
    std::string path = testing::ScratchPath("edited-magic.fbx");
    testing::WriteWholeFile(path, edited);
    EXPECT_EQ(Walk(path, 7400).versions, std::vector<int32_t>{7400});
}

}  // namespace
}  // namespace vuvuvu
