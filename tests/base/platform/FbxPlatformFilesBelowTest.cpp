#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using platform::CreateRule;
using testing_support::TempFolder;

// A file that cannot be opened reads as empty, so a match with non-empty text also proves that the
// file is there.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// False means either that no file was handed out or that closing it failed. Text this short waits
// in the stream's buffer, so a failed write shows at the close.
bool WriteBelow(const std::string& trusted, const char* relative, CreateRule rule, const char* text) {
    std::FILE* file = platform::CreateFileBelow(trusted.c_str(), relative, rule);
    if (!file) return false;
    std::fputs(text, file);
    return std::fclose(file) == 0;
}

TEST(FbxPlatformFilesBelowTest, NamesBelowATrustedFolderNeverPassALink) {
    TempFolder temp;
    const fs::path root = temp.Path();
    fs::create_directories(root / "trusted");
    fs::create_directories(root / "outside");
    temp.Write("outside/keep", "keep");
    const std::string trusted = (root / "trusted").string();
    fs::create_symlink(root / "outside/keep", root / "trusted/filelink");
    fs::create_symlink(root / "outside/none", root / "trusted/dangling");
    fs::create_directory_symlink(root / "outside", root / "trusted/folderlink");
    fs::create_hard_link(root / "outside/keep", root / "trusted/hard");
    // Nothing reads this fifo, so a plain blocking open for writing would hang the test instead of
    // failing.
    ASSERT_EQ(mkfifo((root / "trusted/fifo").c_str(), 0600), 0);

    struct Case {
        const char* relative;
        CreateRule rule;
        bool ok;
    };
    // The order matters: the first two cases make and rewrite "new", so the exclusive third finds
    // it taken. "sub/deeper/file" likewise makes "sub", which is enough to refuse "sub/again"
    // although "again" itself is new.
    const Case cases[] = {
        {"new", CreateRule::eReplace, true},           {"new", CreateRule::eReplace, true},  // rewritten
        {"new", CreateRule::eExclusive, false},        {"sub/deeper/file", CreateRule::eReplace, true},
        {"sub/again", CreateRule::eExclusive, false},  // "sub" exists
        {"fresh/file", CreateRule::eExclusive, true},  {"filelink", CreateRule::eReplace, false},
        {"dangling", CreateRule::eReplace, false},     {"folderlink/x", CreateRule::eReplace, false},
        {"hard", CreateRule::eReplace, false},         {"fifo", CreateRule::eReplace, false},
        {"../outside/x", CreateRule::eReplace, false}, {"./x", CreateRule::eReplace, false},
        {"a//b", CreateRule::eReplace, false},         {"", CreateRule::eReplace, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteBelow(trusted, c.relative, c.rule, "written"), c.ok) << c.relative;
    }
    EXPECT_EQ(Contents(root / "trusted/sub/deeper/file"), "written");
    // "filelink" and "hard" both lead to these bytes, so a write let through by either would show
    // here.
    EXPECT_EQ(Contents(root / "outside/keep"), "keep");
    EXPECT_FALSE(fs::exists(root / "outside/none"));
    EXPECT_FALSE(fs::exists(root / "outside/x"));

    EXPECT_TRUE(platform::MakeFoldersBelow(trusted.c_str(), "t/a/b"));
    EXPECT_TRUE(fs::is_directory(root / "trusted/t/a/b"));
    EXPECT_FALSE(platform::MakeFoldersBelow(trusted.c_str(), "folderlink/made"));
    EXPECT_FALSE(fs::exists(root / "outside/made"));
    // The file does exist behind the link, so false here comes from refusing the link, not from a
    // missing file.
    EXPECT_FALSE(platform::RemoveFileBelow(trusted.c_str(), "folderlink/keep"));
    EXPECT_TRUE(fs::exists(root / "outside/keep"));
    EXPECT_TRUE(platform::RemoveFileBelow(trusted.c_str(), "sub/deeper/file"));
    EXPECT_FALSE(fs::exists(root / "trusted/sub/deeper/file"));
}

// The file's emptying and its open made blocking again are the system's to refuse, as
// its open is: no file is handed out, and the system's reason is the one left.
TEST(FbxPlatformFilesBelowTest, ARefusedStepOfTheOpenGivesTheSystemsReason) {
    TempFolder temp;
    const std::string trusted = temp.Path().string();
    temp.Write("earlier", "earlier bytes");
    {
        // The refusal lasts only to the end of this block.
        const auto failingDisk = testing_support::Refused<&platform::SystemCalls::ftruncate>(EIO);
        EXPECT_EQ(platform::CreateFileBelow(trusted.c_str(), "earlier", CreateRule::eReplace), nullptr);
        EXPECT_EQ(platform::LastError(), EIO);
    }
    // The refused emptying must leave the earlier bytes whole.
    EXPECT_EQ(Contents(temp.Path() / "earlier"), "earlier bytes");
    {
        const auto refused = testing_support::Refused<&platform::SystemCalls::fcntl>(EACCES);
        EXPECT_EQ(platform::CreateFileBelow(trusted.c_str(), "new", CreateRule::eExclusive), nullptr);
        EXPECT_EQ(platform::LastError(), EACCES);
    }
}

}  // namespace
}  // namespace vuvuvu
