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
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxMemoryFile.h"

namespace vuvuvu {
namespace {

using namespace fieldfiletest;
using testing::FixtureFolder;

// Sections of field files: their identity, passwords and bounds.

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
    int64_t inExtension =
        std::search(bytes.begin(), bytes.end(), camera.begin(), camera.end()) - bytes.begin();
    for (int64_t offset : {inExtension, int64_t(-2), int64_t(-60), int64_t(-700)}) {
        Opened flipped(FlipBit("enciphered_7400.fbx", offset));
        EXPECT_FALSE(flipped.ok) << offset;
        EXPECT_EQ(flipped.status.Code(), 1) << offset;
        EXPECT_STREQ(flipped.status.MessageText(), "CRC check failed") << offset;
    }
    // Without the check, a flipped bit in the body is read as it comes: never a crash.
    for (int64_t offset : {int64_t(-60), int64_t(-700)}) {
        Opened unchecked(FlipBit("enciphered_7400.fbx", offset), true, false);
        if (unchecked.ok) Dump(unchecked.file);
    }

    Opened noCrc("enciphered_nocrc_7400.fbx", true, false);
    ASSERT_TRUE(noCrc.ok) << noCrc.status.MessageText();
    EXPECT_EQ(Dump(noCrc.file), kSameContent);
}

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
        EXPECT_EQ(opened.status.HistoryCount(), c.warned ? 1 : 0) << c.name;
        if (c.warned) {
            EXPECT_EQ(std::string(opened.status.HistoryAt(0)),
                      std::string("Section 0 of '") + c.name + "' has no identity of ours");
        }
    }
    // Reopening the kept first section checks nothing again.
    Opened reopened("identity_three_7500.fbx");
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
    other.initialByte = 0x05;
    identity.file.SetNodeIdScrambling(other);
    EXPECT_FALSE(identity.file.CheckNodeId("pw"));
    identity.file.SetNodeIdScrambling(FbxNodeIdScrambling());
    EXPECT_TRUE(identity.file.CheckNodeId("pw"));
    Opened older("param2a_7400.fbx");
    EXPECT_FALSE(older.file.CheckNodeId("pw"));
    EXPECT_TRUE(older.file.CheckNodeId("old"));
}

// Scrambling may turn a password character into a byte 0 ("Q " is stored as "U\0"): the
// stored bytes count in full, not as a text cut at the 0.
TEST(FbxFieldFileTest, PasswordsCheckAgainstAllTheirStoredBytes) {
    struct Case {
        std::string stored;
        const char* password;
        const char* wrong;
    };
    const Case cases[] = {
        {"tv", "pw", "p"},
        {std::string("U\0", 2), "Q ", "Q"},
    };
    const std::vector<unsigned char> original = testing::ReadWholeFile(FieldFixture("identity_7400.fbx"));
    const std::string record = std::string("NodeIdS\x02\0\0\0", 11) + "tv";
    auto at = std::search(original.begin(), original.end(), record.begin(), record.end());
    ASSERT_NE(at, original.end());
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = original;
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
    EXPECT_EQ(f.ExtraSectionCount(), 2);
    EXPECT_EQ(f.ReadIntField("Index", -1), 0);
    EXPECT_FALSE(f.OpenExtraSection(0));  // one is open
    f.CloseSection();
    EXPECT_EQ(f.CurrentSection(), -1);
    EXPECT_EQ(f.ReadIntField("Index", -1), -1);
    ASSERT_TRUE(f.OpenExtraSection(1));
    EXPECT_EQ(f.CurrentSection(), 2);
    EXPECT_EQ(f.CurrentSectionVersion(), 7500);
    EXPECT_EQ(f.ReadIntField("Index", -1), 2);
    f.CloseSection();
    EXPECT_FALSE(f.OpenExtraSection(2));
    EXPECT_EQ(opened.status.Code(), 1);
    EXPECT_STREQ(opened.status.MessageText(), "Unknown error");

    // Section 0 stays loaded and comes back rewound.
    ASSERT_TRUE(f.OpenFirstSection());
    EXPECT_EQ(f.ReadIntField("Index", -1), 0);
    EXPECT_FALSE(f.OpenReadField("Index"));
    f.CloseSection();
    ASSERT_TRUE(f.OpenFirstSection());
    EXPECT_EQ(f.ReadIntField("Index", -1), 0);
}

// A text with no statement at all (its header comment cut short, or whole and nothing
// after it) is no scene file: the open fails with code 7 instead of giving an empty
// section. One statement is enough.
TEST(FbxFieldFileTest, ATextWithoutAStatementDoesNotOpen) {
    const struct {
        const char* name;
        std::string text;
        bool opens;
    } cases[] = {
        {"header_cut_7400.fbx", "; FBX 7.4.0 project file\n; -----", false},
        {"header_whole_7400.fbx", "; FBX 7.4.0 project file\n; -----\n\n", false},
        {"one_statement_7400.fbx", "; FBX 7.4.0 project file\nA: 1\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WriteWholeFile(testing::ScratchPath(c.name),
                                std::vector<unsigned char>(c.text.begin(), c.text.end()));
        Opened opened(c.name);
        EXPECT_EQ(opened.ok, c.opens);
        EXPECT_EQ(opened.status.Code(), c.opens ? 0 : 7);
        if (c.opens) {
            EXPECT_EQ(opened.file.ReadIntField("A", 0), 1);
        }
    }
}

// A section's record list ends before its footer (the first section's before the next
// section): one whose last record points on into the next section is refused instead of
// taking that section's records, and every later one's, for its own.
TEST(FbxFieldFileTest, SectionRecordsEndInTheirSection) {
    const std::vector<unsigned char> original =
        testing::ReadWholeFile(FieldFixture("identity_three_7500.fbx"));
    auto recordStarts = [&](const std::string& name) {
        std::vector<uint64_t> starts;
        const std::string key = char(name.size()) + name;
        for (auto at = original.begin();
             (at = std::search(at, original.end(), key.begin(), key.end())) != original.end(); ++at) {
            starts.push_back(uint64_t(at - original.begin()) - 24);  // behind three 8-byte fields
        }
        return starts;
    };
    const std::vector<uint64_t> sectionStarts = recordStarts("FileId");
    const std::vector<uint64_t> indexRecords = recordStarts("Index");
    ASSERT_EQ(sectionStarts.size(), 3u);
    ASSERT_EQ(indexRecords.size(), 3u);
    for (int32_t section = 0; section < 2; ++section) {
        SCOPED_TRACE(section);
        std::vector<unsigned char> bytes = original;
        const uint64_t next = sectionStarts[size_t(section) + 1];
        for (int k = 0; k < 8; ++k)
            bytes[indexRecords[size_t(section)] + size_t(k)] = uint8_t(next >> (8 * k));
        const std::string name = "runs_on_" + std::to_string(section) + "_7500.fbx";
        testing::WriteWholeFile(testing::ScratchPath(name), bytes);

        FbxErrorState status;
        FbxFieldFile f(kWide, status);
        f.SetVersion7Mode(true);
        ASSERT_TRUE(f.OpenProject(testing::ScratchPath(name).c_str(), nullptr, true, false, nullptr));
        ASSERT_EQ(f.ExtraSectionCount(), 2);
        EXPECT_FALSE(f.OpenSection(section));
        EXPECT_EQ(status.Code(), 7);
        EXPECT_EQ(std::string(status.MessageText()), "File is corrupted: '" + name + "'");
        EXPECT_EQ(f.CountFields("Index"), 0);
        status.Clear();
        // The sections that follow read as before.
        ASSERT_TRUE(f.OpenExtraSection(1));
        EXPECT_EQ(f.ReadIntField("Index", -1), 2);
        EXPECT_EQ(f.CountFields("Index"), 1);
    }
}

}  // namespace
}  // namespace vuvuvu
