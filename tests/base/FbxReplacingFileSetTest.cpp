// Files written beside their names and put in place together: what a set leaves
// when it is dropped, committed or refused, and how two commits over the same names
// take turns.

#include "vuvuvu/base/FbxReplacingFileSet.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/FbxTempFolder.h"
#include "vuvuvu/base/FbxDiskFile.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

// Every entry of the folder: a file by its text, a folder as "folder".
std::map<std::string, std::string> ReplacingSetEntries(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        entries[entry.path().filename()] =
            entry.is_directory() ? "folder" : std::string(std::istreambuf_iterator<char>(in), {});
    }
    return entries;
}

// Writes the text to a new file of the set for the path and finishes it.
void WriteInReplacingSet(FbxReplacingFileSet& set, const std::string& path, const std::string& text) {
    FbxDiskFile file;
    const int32_t entry = set.Create(path.c_str(), file);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(file.OpenPath().Text(), path);
    EXPECT_EQ(file.Write(text.data(), text.size()), text.size());
    EXPECT_TRUE(set.Finish(entry, file));
}

// A new file takes its name only at the commit, with the permissions of any new
// file; a set that ends uncommitted, or holds a file not finished, leaves the names
// as they were and nothing beside them.
TEST(FbxReplacingFileSet, ANameIsReplacedOnlyWhenTheSetIsCommitted) {
    const testing_support::TempFolder folder;
    folder.Write("out.bin", "old");
    folder.Write("gone.txt", "old");
    const std::string path = folder.File("out.bin");
    {
        FbxReplacingFileSet set;
        WriteInReplacingSet(set, path, "new");
        EXPECT_EQ(ReplacingSetEntries(folder.Path()).size(), 3u);
    }
    const std::map<std::string, std::string> before = {{"out.bin", "old"}, {"gone.txt", "old"}};
    EXPECT_EQ(ReplacingSetEntries(folder.Path()), before);
    {
        FbxReplacingFileSet set;
        FbxDiskFile file;
        ASSERT_GE(set.Create(path.c_str(), file), 0);
        EXPECT_FALSE(set.Commit());
        EXPECT_EQ(set.FailedPath(), path);
    }
    EXPECT_EQ(ReplacingSetEntries(folder.Path()), before);

    FbxReplacingFileSet set;
    FbxDiskFile text;
    const int32_t entry = set.Create(path.c_str(), text, false);
    ASSERT_GE(entry, 0);
    EXPECT_TRUE(text.Printf("%s", "new"));
    EXPECT_TRUE(set.Finish(entry, text));
    set.Skip(folder.File("gone.txt").c_str());
    EXPECT_EQ(ReplacingSetEntries(folder.Path()).size(), 3u);
    EXPECT_TRUE(set.Commit());
    EXPECT_EQ(set.FailedPath(), std::string());
    EXPECT_EQ(ReplacingSetEntries(folder.Path()), (std::map<std::string, std::string>{{"out.bin", "new"}}));
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0666 & ~mask));
}

// A folder is no name to replace; an open file takes no second one; no more new
// files wait at once than signals can remove; an entry out of the set is refused.
TEST(FbxReplacingFileSet, RefusedFilesLeaveNothing) {
    const testing_support::TempFolder folder;
    FbxReplacingFileSet set;
    FbxDiskFile file;
    EXPECT_EQ(set.Create(folder.Path().c_str(), file), -1);
    EXPECT_EQ(set.Create("", file), -1);
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Open(folder.File("plain").c_str(), FbxOpenMode::eCreate));
    EXPECT_EQ(set.Create(folder.File("other").c_str(), file), -1);
    EXPECT_TRUE(file.Close());

    std::vector<FbxDiskFile> open(FbxReplacingFileSet::kMaxNewFiles);
    for (size_t i = 0; i < open.size(); ++i)
        EXPECT_GE(set.Create(folder.File("f" + std::to_string(i)).c_str(), open[i]), 0);
    FbxDiskFile oneMore;
    EXPECT_EQ(set.Create(folder.File("more").c_str(), oneMore), -1);
    EXPECT_EQ(ReplacingSetEntries(folder.Path()).size(), 1 + open.size());

    // An entry the set never gave, or one dropped, finishes nothing.
    for (int32_t entry : {-1, int32_t(open.size()), 0}) {
        set.Drop(entry);
        EXPECT_FALSE(set.Finish(entry, open[0])) << entry;
    }
    EXPECT_EQ(ReplacingSetEntries(folder.Path()).size(), open.size());
}

// While another holds the lock file, a commit touches no name; it goes on once the
// lock is let go.
TEST(FbxReplacingFileSet, ACommitWaitsForTheLockOfAnother) {
    const testing_support::TempFolder folder;
    folder.Write("input", "in");
    folder.Write("out", "old");
    const int held = open(folder.File("input").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    FbxReplacingFileSet set(folder.File("input").c_str());
    WriteInReplacingSet(set, folder.File("out"), "new");
    bool committed = false;
    std::thread committer([&] { committed = set.Commit(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ifstream out(folder.File("out"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "old");
    close(held);
    committer.join();
    EXPECT_TRUE(committed);
    EXPECT_EQ(ReplacingSetEntries(folder.Path()),
              (std::map<std::string, std::string>{{"input", "in"}, {"out", "new"}}));
}

}  // namespace
}  // namespace vuvuvu
