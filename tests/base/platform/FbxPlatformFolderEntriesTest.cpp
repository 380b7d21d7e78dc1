// A folder's entries read, and a folder removed with all below it, without memory:
// the same entries as the system lists, links as links, and a removal that stops at
// the system's first refusal, whatever a file system answers for a folder not empty.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxPermissionBitsBind.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// A tree of more entries than one read takes, a chain of folders deeper than any
// run's, links to what lies outside it, and an empty folder.
void WriteTree(const TempFolder& temp) {
    const fs::path tree = temp.Path() / "tree";
    fs::create_directories(tree / "empty");
    fs::create_directories(temp.Path() / "outside");
    temp.Write("outside/keep", "keep");
    for (int i = 0; i < 300; ++i) temp.Write("tree/media-file-with-a-long-name-" + std::to_string(i), "x");
    fs::path deep = tree;
    for (int level = 0; level < 40; ++level) {
        deep /= "level" + std::to_string(level);
        fs::create_directories(deep);
        std::ofstream(deep / "file") << level;
    }
    fs::create_directory_symlink(temp.Path() / "outside", tree / "folderlink");
    fs::create_symlink(temp.Path() / "outside/keep", deep / "filelink");
    fs::create_symlink(temp.Path() / "none", tree / "dangling");
}

TEST(FbxPlatformFolderEntriesTest, AReaderListsWhatTheSystemLists) {
    TempFolder temp;
    WriteTree(temp);
    std::map<std::string, std::string> listed;
    {
        platform::FolderReader reader((temp.Path() / "tree").c_str());
        ASSERT_TRUE(reader.IsOpen());
        platform::DirectoryEntry entry;
        while (reader.Next(entry))
            listed[entry.name] = entry.isLink ? "link" : entry.isFolder ? "folder" : "file";
        EXPECT_EQ(reader.Refusal(), 0);
    }
    std::map<std::string, std::string> expected;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp.Path() / "tree")) {
        expected[entry.path().filename()] = entry.is_symlink()     ? "link"
                                            : entry.is_directory() ? "folder"
                                                                   : "file";
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.size(), 304u);

    platform::FolderReader missing((temp.Path() / "none").c_str());
    EXPECT_FALSE(missing.IsOpen());
    platform::FolderReader link((temp.Path() / "tree/folderlink").c_str());
    EXPECT_FALSE(link.IsOpen());
}

TEST(FbxPlatformFolderEntriesTest, ATreeGoesWholeItsLinksNotFollowed) {
    TempFolder temp;
    WriteTree(temp);
    EXPECT_TRUE(platform::RemoveFolderTree((temp.Path() / "tree").c_str()));
    EXPECT_FALSE(fs::exists(temp.Path() / "tree"));
    EXPECT_TRUE(fs::exists(temp.Path() / "outside/keep"));
    EXPECT_FALSE(platform::RemoveFolderTree((temp.Path() / "tree").c_str()));
    EXPECT_EQ(platform::LastError(), ENOENT);
}

// A folder inside that the user may not write stops the removal there, with the
// system's reason; what it holds stays.
TEST(FbxPlatformFolderEntriesTest, ARemovalStopsAtTheFirstRefusal) {
    TempFolder temp;
    WriteTree(temp);
    const fs::path locked = temp.Path() / "tree/level0/level1";
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    bool removed = true;
    int error = 0;
    {
        const testing::PermissionBitsBind bind;
        removed = platform::RemoveFolderTree((temp.Path() / "tree").c_str());
        error = platform::LastError();
    }
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_FALSE(removed);
    EXPECT_EQ(error, EACCES);
    EXPECT_TRUE(fs::exists(locked / "file"));
    EXPECT_TRUE(fs::exists(temp.Path() / "outside/keep"));
}

// A folder's removal is asked again once it is emptied, whatever the file system
// answered while it held entries (vfat through FUSE: EPERM); a folder that still will
// not go stops the removal with the answer of its last removal.
TEST(FbxPlatformFolderEntriesTest, AFolderNotEmptyIsEmptiedWhateverItsRemovalAnswers) {
    for (const int answer : {ENOTEMPTY, EPERM, EACCES, EBUSY}) {
        SCOPED_TRACE(platform::ErrorText(answer));
        TempFolder temp;
        WriteTree(temp);
        const testing_support::FolderNotEmptyAnswers fileSystem(answer);
        EXPECT_TRUE(platform::RemoveFolderTree((temp.Path() / "tree").c_str())) << platform::LastError();
        EXPECT_FALSE(fs::exists(temp.Path() / "tree"));
        EXPECT_TRUE(fs::exists(temp.Path() / "outside/keep"));
    }
    // A folder below, or the top, that the system will not remove (EBUSY: a mount).
    for (const char* busy : {"tree/level0/level1", "tree"}) {
        SCOPED_TRACE(busy);
        TempFolder temp;
        WriteTree(temp);
        const fs::path busyPath = temp.Path() / busy;
        // The top goes by its path, a folder below by its name in the one above.
        const auto refusedRemoval = [&busyPath](int, const char* name, int flags) {
            return (flags & AT_REMOVEDIR) != 0 && (busyPath.filename() == name || busyPath == name);
        };
        const auto refused =
            testing_support::Refused<&platform::SystemCalls::unlinkat>(EBUSY, refusedRemoval);
        EXPECT_FALSE(platform::RemoveFolderTree((temp.Path() / "tree").c_str()));
        EXPECT_EQ(platform::LastError(), EBUSY);
        EXPECT_TRUE(fs::is_empty(busyPath));
    }
}

}  // namespace
}  // namespace vuvuvu
