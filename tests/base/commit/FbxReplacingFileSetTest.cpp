// Files written beside their names and put in place together: what a set leaves
// when it is dropped, committed or refused, and how two commits over the same names
// take turns.

#include "vuvuvu/base/commit/FbxReplacingFileSet.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using Committed = FbxReplacingFileSet::Committed;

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
        EXPECT_EQ(set.Commit(), Committed::eNotWhole);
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
    EXPECT_EQ(set.Commit(), Committed::eInPlace);
    EXPECT_EQ(set.FailedPath(), std::string());
    EXPECT_EQ(ReplacingSetEntries(folder.Path()), (std::map<std::string, std::string>{{"out.bin", "new"}}));
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0666 & ~mask));
}

// A folder is no name to replace; an open file takes no second one; any number of
// new files wait at once (a signal's undo has no table to fill); an entry out of the
// set is refused.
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

    std::vector<FbxDiskFile> open(40);
    for (size_t i = 0; i < open.size(); ++i)
        EXPECT_GE(set.Create(folder.File("f" + std::to_string(i)).c_str(), open[i]), 0);
    // Beside "plain", only the run's folder, with every new file in it.
    const auto newFiles = [&folder] {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            if (entry.path().filename().string().rfind(".f0.tarvik-", 0) == 0)
                count = size_t(std::distance(fs::directory_iterator(entry.path() / "new"), {}));
        return count;
    };
    EXPECT_EQ(ReplacingSetEntries(folder.Path()).size(), 2u);
    EXPECT_EQ(newFiles(), open.size());

    // An entry the set never gave, or one dropped, finishes nothing.
    for (int32_t entry : {-1, int32_t(open.size()), 0}) {
        set.Drop(entry);
        EXPECT_FALSE(set.Finish(entry, open[0])) << entry;
    }
    EXPECT_EQ(newFiles(), open.size() - 1);
    // A path in another folder than the set's is refused.
    FbxDiskFile elsewhere;
    fs::create_directory(folder.Path() / "sub");
    EXPECT_EQ(set.Create(folder.File("sub/f").c_str(), elsewhere), -1);
    EXPECT_EQ(set.SystemError(), EXDEV);
}

// The paths of a set lie in one folder as the system finds it, whatever their spelling:
// each spelling of "sub" puts its file beside the first's, and commits with it. Where a
// link leads elsewhere, "sub/away/.." is that other folder's parent, though its text
// reads "sub": refused as another folder.
TEST(FbxReplacingFileSet, EverySpellingOfTheFolderIsTheOneFolder) {
    const testing_support::TempFolder folder;
    fs::create_directories(folder.Path() / "sub" / "x");
    fs::create_directories(folder.Path() / "far" / "deep");
    fs::create_directory_symlink("sub", folder.Path() / "link");
    fs::create_directory_symlink("../far/deep", folder.Path() / "sub" / "away");
    const std::string root = folder.Path().string();
    const struct {
        std::string second;
        bool sameFolder;
    } cases[] = {{"sub/", true},      {"sub//", true}, {"/sub///", true},      {"./sub/./", true},
                 {"sub/x/../", true}, {"link/", true}, {"sub/away/../", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        FbxReplacingFileSet set;
        WriteInReplacingSet(set, root + "/sub/first", "first");
        FbxDiskFile file;
        const int32_t entry = set.Create((root + "/" + c.second + "second").c_str(), file);
        if (!c.sameFolder || entry < 0) {
            EXPECT_FALSE(c.sameFolder);
            EXPECT_EQ(entry, -1);
            EXPECT_EQ(set.SystemError(), EXDEV);
            continue;
        }
        EXPECT_EQ(file.Write("second", 6), 6u);
        EXPECT_TRUE(set.Finish(entry, file));
        EXPECT_EQ(set.Commit(), Committed::eInPlace);
        EXPECT_EQ(ReplacingSetEntries(folder.Path() / "sub"),
                  (std::map<std::string, std::string>{
                      {"first", "first"}, {"second", "second"}, {"x", "folder"}, {"away", "folder"}}));
        fs::remove(folder.Path() / "sub" / "first");
        fs::remove(folder.Path() / "sub" / "second");
    }
}

// While another holds the lock file (through an open file description of its own), a
// commit touches no name: it goes on once the lock is let go, and fails after
// kLockWaitMilliseconds when it never is, with the names as they were.
TEST(FbxReplacingFileSet, ACommitWaitsABoundedTimeForTheLockOfAnother) {
    using Clock = std::chrono::steady_clock;
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "let go" : "held");
        const testing_support::TempFolder folder;
        folder.Write("input", "in");
        folder.Write("out", "old");
        const int held = open(folder.File("input").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        FbxReplacingFileSet set(folder.File("input").c_str());
        WriteInReplacingSet(set, folder.File("out"), "new");
        const Clock::time_point start = Clock::now();
        std::future<Committed> committed = std::async(std::launch::async, [&] { return set.Commit(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::ifstream out(folder.File("out"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "old");
        if (letGo) close(held);
        const bool ended = committed.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(ended);
        if (!letGo) close(held);
        EXPECT_EQ(committed.get(), letGo ? Committed::eInPlace : Committed::eLockHeld);
        if (letGo) {
            EXPECT_EQ(ReplacingSetEntries(folder.Path()),
                      (std::map<std::string, std::string>{{"input", "in"}, {"out", "new"}}));
            continue;
        }
        EXPECT_GE(Clock::now() - start,
                  std::chrono::milliseconds(FbxReplacingFileSet::kLockWaitMilliseconds));
        EXPECT_EQ(set.FailedPath(), folder.File("input"));
        std::map<std::string, std::string> left = ReplacingSetEntries(folder.Path());
        EXPECT_EQ(left.size(), 3u);  // the run folder waits until the set ends
        left.erase(left.begin());
        EXPECT_EQ(left, (std::map<std::string, std::string>{{"input", "in"}, {"out", "old"}}));
    }
}

// What a folder holds, links as links: a file by its text, a link as "-> target".
std::map<std::string, std::string> EntriesWithLinks(const fs::path& folder) {
    std::map<std::string, std::string> entries = ReplacingSetEntries(folder);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_symlink())
            entries[entry.path().filename()] = "-> " + fs::read_symlink(entry.path()).string();
    }
    return entries;
}

// A set over the four names of an earlier run's outputs, one of them (or a later
// one) taken at the commit by a folder that appeared after the set was made: every
// earlier entry is back as it was, a file byte for byte, a link as a link, a skipped
// path's file too, and nothing of the set is left.
TEST(FbxReplacingFileSet, ANameNotTakenPutsBackEveryEarlierFile) {
    struct Case {
        const char* label;
        std::vector<std::string> skipped;
        std::string folderAt;
    };
    const Case cases[] = {
        {"the third name", {}, "c"},
        {"the first name", {}, "a"},
        {"the last name, after a skipped one", {"b"}, "d"},
        {"the last name, after two skipped", {"a", "c"}, "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const testing_support::TempFolder folder;
        folder.Write("a", "earlier a");
        fs::create_symlink("elsewhere", folder.Path() / "b");
        folder.Write("c", "earlier c");
        // "d" had no earlier file.
        std::map<std::string, std::string> earlier = EntriesWithLinks(folder.Path());

        FbxReplacingFileSet set;
        for (const char* name : {"a", "b", "c", "d"}) {
            if (std::find(c.skipped.begin(), c.skipped.end(), name) != c.skipped.end()) {
                set.Skip(folder.File(name).c_str());
            } else {
                WriteInReplacingSet(set, folder.File(name), std::string("new ") + name);
            }
        }
        fs::remove(folder.Path() / c.folderAt);
        fs::create_directories(folder.Path() / c.folderAt / "inside");
        earlier.erase(c.folderAt);
        earlier[c.folderAt] = "folder";

        EXPECT_EQ(set.Commit(), Committed::eNotTaken);
        EXPECT_EQ(set.FailedPath(), folder.File(c.folderAt));
        EXPECT_EQ(EntriesWithLinks(folder.Path()), earlier);
    }
}

// The same set taken whole: links and files are replaced, never written through, and
// nothing set aside is left beside them.
TEST(FbxReplacingFileSet, ATakenSetLeavesNothingAside) {
    const testing_support::TempFolder folder;
    folder.Write("a", "earlier a");
    folder.Write("target", "target");
    fs::create_symlink("target", folder.Path() / "b");
    folder.Write("c", "earlier c");
    FbxReplacingFileSet set;
    WriteInReplacingSet(set, folder.File("a"), "new a");
    WriteInReplacingSet(set, folder.File("b"), "new b");
    set.Skip(folder.File("c").c_str());
    WriteInReplacingSet(set, folder.File("d"), "new d");
    EXPECT_EQ(set.Commit(), Committed::eInPlace);
    EXPECT_EQ(EntriesWithLinks(folder.Path()),
              (std::map<std::string, std::string>{
                  {"a", "new a"}, {"b", "new b"}, {"d", "new d"}, {"target", "target"}}));
}

// The user of a sticky shared folder may not replace another user's file there: the
// commit fails at that name, and the user's own earlier files, taken before it, come
// back. Needs root, to own files as two users.
TEST(FbxReplacingFileSet, AnotherUsersFileInAStickyFolderLeavesEveryEarlierFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
    constexpr uid_t kUser = 65534;
    const testing_support::TempFolder folder;
    fs::permissions(folder.Path(), fs::perms(01777));
    for (const char* name : {"out.bin", "out.bin.txt", "out.anm", "out.anm.txt"}) {
        folder.Write(name, std::string("earlier ") + name);
        // out.anm stays root's.
        if (std::string(name) != "out.anm") {
            ASSERT_EQ(chown(folder.File(name).c_str(), kUser, kUser), 0);
        }
    }
    const std::map<std::string, std::string> earlier = ReplacingSetEntries(folder.Path());
    const pid_t child = fork();
    constexpr int kCannotReach = 2;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0) _exit(kCannotReach);
        // The temporary folder may lie below one the user cannot enter.
        if (access(folder.Path().c_str(), W_OK | X_OK) != 0) _exit(kCannotReach);
        FbxReplacingFileSet set;
        std::vector<FbxDiskFile> files(4);
        int32_t i = 0;
        for (const char* name : {"out.bin", "out.bin.txt", "out.anm", "out.anm.txt"}) {
            const int32_t entry = set.Create(folder.File(name).c_str(), files[size_t(i)]);
            if (entry < 0 || files[size_t(i)].Write("new", 3) != 3 || !set.Finish(entry, files[size_t(i)]))
                _exit(3);
            ++i;
        }
        const bool refused =
            set.Commit() == Committed::eNotTaken && set.FailedPath() == folder.File("out.anm");
        _exit(refused ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotReach)
        GTEST_SKIP() << "the user cannot write here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReplacingSetEntries(folder.Path()), earlier);
}

// A Create refused at any allocation (a memory line at each size up to one that lets
// it through) leaves no new file, and the set goes on making them.
TEST(FbxReplacingFileSet, ACreateRefusedForMemoryLeavesNothing) {
    const testing_support::TempFolder folder;
    const std::string path = folder.File("out.bin");
    bool created = false;
    for (int64_t limit = 0; !created && limit <= 8192; limit += 8) {
        SCOPED_TRACE(limit);
        FbxReplacingFileSet set;
        FbxDiskFile file;
        int32_t entry = -1;
        {
            FbxMemoryLine line(limit);
            try {
                entry = set.Create(path.c_str(), file);
            } catch (const std::bad_alloc&) {
                entry = -1;
            }
        }
        created = entry >= 0;
        EXPECT_EQ(file.IsOpen(), created);
        // Nothing beside the run's folder, which goes with the set; in it, the one file.
        size_t besideRun = 0;
        size_t newFiles = 0;
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            if (entry.path().filename().string().rfind(".out.bin.tarvik-", 0) != 0) {
                ++besideRun;
            } else if (fs::exists(entry.path() / "new")) {
                newFiles += size_t(std::distance(fs::directory_iterator(entry.path() / "new"), {}));
            }
        }
        EXPECT_EQ(besideRun, 0u);
        EXPECT_EQ(newFiles, created ? 1u : 0u);
        if (created) {
            EXPECT_EQ(file.OpenPath().Text(), path);
        }
    }
    EXPECT_TRUE(created);
    EXPECT_TRUE(ReplacingSetEntries(folder.Path()).empty());
    FbxReplacingFileSet set;
    std::vector<FbxDiskFile> open(8);
    for (size_t i = 0; i < open.size(); ++i)
        EXPECT_GE(set.Create(folder.File("f" + std::to_string(i)).c_str(), open[i]), 0) << i;
}

}  // namespace
}  // namespace vuvuvu
