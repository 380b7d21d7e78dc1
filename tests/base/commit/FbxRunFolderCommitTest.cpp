// The commit's steps as the user meets them: past its point it only goes forward (a
// refused step leaves a file the user saved meanwhile and the list for the next run),
// a refusal before it names what the user can act on, the names and new folders are
// flushed once each, and past the point nothing takes memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tests/base/commit/FbxRunFolderTesting.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxPermissionBitsBind.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/commit/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/FbxDiskFile.h"

// The flushes of the commit's system calls, watched: each one's path while gFlushes is
// set, and a failure (EIO) at the gFailAtFlush'th flush of a path gFlushFails takes;
// a file's or folder's flush and a file system's write-back alike.
namespace vuvuvu::run_folder_commit_test {

std::vector<std::string>* gFlushes = nullptr;
bool (*gFlushFails)(const std::string& path) = nullptr;
std::atomic<int32_t> gFailAtFlush{1};

std::string PathOfDescriptor(int descriptor) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char path[PATH_MAX];
    const ssize_t length = readlink(link, path, sizeof path);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

int WatchedFlush(int (*passOn)(int), int descriptor) {
    if (gFlushes || gFlushFails) {
        const std::string path = PathOfDescriptor(descriptor);
        if (gFlushes) gFlushes->push_back(path);
        if (gFlushFails && gFlushFails(path) && --gFailAtFlush == 0) {
            errno = EIO;
            return -1;
        }
    }
    return passOn(descriptor);
}

// Each test of the commit with its flushes watched.
class FbxRunFolderCommit : public ::testing::Test {
    testing_support::SystemCallStandIn<&platform::SystemCalls::fsync> mFsync{WatchedFlush};
    testing_support::SystemCallStandIn<&platform::SystemCalls::syncfs> mSyncfs{WatchedFlush};
};

}  // namespace vuvuvu::run_folder_commit_test

namespace vuvuvu::run_folder_commit_test {
namespace {

namespace fs = std::filesystem;
using Committed = FbxRunFolder::Committed;
using Recovered = FbxRunFolder::Recovered;
using run_folder_test::CommitWithHook;
using run_folder_test::Finals;
using run_folder_test::FolderEntries;
using run_folder_test::gSavedAt;
using run_folder_test::kEarlier;
using run_folder_test::kStem;
using run_folder_test::RecoverIn;
using run_folder_test::RunFolders;
using run_folder_test::SaveInTheWindowAndRefuseMemory;
using run_folder_test::StageModel;
using run_folder_test::TempFolder;
using run_folder_test::WriteAll;
using run_folder_test::WriteEarlier;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void StageIn(FbxRunFolder& run, const char* name, const std::string& bytes) {
    int descriptor = -1;
    ASSERT_GE(run.Stage(name, descriptor), 0) << name;
    WriteAll(descriptor, bytes);
}

// Over the earlier set: a model, its summary, a media file in two new folders and
// one over the earlier; the animation and its summary go.
void StageDeepSet(const TempFolder& folder, FbxRunFolder& run, bool ownMedia = false) {
    StageModel(folder, run, ownMedia);
    StageIn(run, "in.fbx.bin.txt", "new summary");
    StageIn(run, "in.fbm/a/b/x.png", "new x");
    StageIn(run, "in.fbm/skin.png", "new skin");
    run.Goes("in.fbx.anm");
    run.Goes("in.fbx.anm.txt");
}

// How often each path outside the run folders was flushed.
std::map<std::string, int> FlushedBesideTheRun(const std::vector<std::string>& flushes) {
    std::map<std::string, int> flushed;
    for (const std::string& path : flushes)
        if (path.find("/.in.fbx.tarvik-") == std::string::npos) ++flushed[path];
    return flushed;
}

// Once the run's model has its name, the user saves over it (a new file renamed onto
// the name, as an editor saves), and the media folder becomes read-only: the media
// file's earlier one cannot be set aside.
fs::path gInput;
void SaveOverTheModelAndLockTheMedia(int32_t) {
    if (gInput.empty() || ReadFile(gInput / "in.fbx.bin") != "new model") return;
    std::ofstream(gInput / "in.fbx.bin.saving") << "the user's save";
    fs::rename(gInput / "in.fbx.bin.saving", gInput / "in.fbx.bin");
    fs::permissions(gInput / "in.fbm", fs::perms::owner_read | fs::perms::owner_exec);
    gInput.clear();
}

// Taking a name back after the point would move whatever has it meanwhile into the
// run's folder and remove it with the folder: the user's save.
TEST_F(FbxRunFolderCommit, ARefusalPastThePointLeavesAUsersSaveAndTheListForTheNextRun) {
    TempFolder folder;
    WriteEarlier(folder);
    Committed committed;
    std::string said;
    std::string failedPath;
    std::string runPath;
    int error = 0;
    {
        FbxRunFolder run;
        StageModel(folder, run);
        StageIn(run, "in.fbm/skin.png", "new skin");
        runPath = run.Path();
        gInput = folder.Path();
        {
            const testing::PermissionBitsBind bind;
            committed = CommitWithHook(run, SaveOverTheModelAndLockTheMedia);
        }
        fs::permissions(folder.Path() / "in.fbm", fs::perms::owner_all);
        said = run.Said();
        failedPath = run.FailedPath();
        error = run.SystemError();
    }
    EXPECT_EQ(committed, Committed::eUnfinished);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(failedPath, folder.File("in.fbm/skin.png"));
    EXPECT_NE(said.find("could not move the earlier " + folder.File("in.fbm/skin.png") +
                        " aside: Permission denied"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("the next run finishes the commit from " + runPath), std::string::npos) << said;
    FolderEntries expected = kEarlier;
    expected["in.fbx.bin"] = "the user's save";
    EXPECT_EQ(Finals(folder), expected);
    EXPECT_TRUE(fs::exists(fs::path(runPath) / "list"));

    EXPECT_EQ(RecoverIn(folder), Recovered::eFinished);
    expected["in.fbm/skin.png"] = "new skin";
    EXPECT_EQ(Finals(folder), expected);
    EXPECT_TRUE(RunFolders(folder).empty());
}

// Once every name is taken and the anims let go, the run's folder becomes read-only:
// its removal is refused.
fs::path gRunToLock;
void LockTheRunOnceNamed(int32_t) {
    if (gRunToLock.empty() || ReadFile(gInput / "in.fbx.bin") != "new model" ||
        ReadFile(gInput / "in.fbm/skin.png") != "new skin" || fs::exists(gInput / "in.fbx.anm"))
        return;
    fs::permissions(gRunToLock, fs::perms::owner_read | fs::perms::owner_exec);
    gRunToLock.clear();
}

// The one run folder left, its list gone, with the new model and no animation at the
// names: the next run removes it, and says so.
void ExpectTheNextRunRemoves(const TempFolder& folder, const std::string& runPath) {
    ASSERT_EQ(RunFolders(folder).size(), 1u);
    std::string recoverySaid;
    EXPECT_EQ(RecoverIn(folder, &recoverySaid), Recovered::eRemoved);
    EXPECT_EQ(recoverySaid, "removed what an earlier run left: " + runPath);
    EXPECT_TRUE(RunFolders(folder).empty());
    EXPECT_EQ(Finals(folder).at("in.fbx.bin"), "new model");
    EXPECT_EQ(Finals(folder).count("in.fbx.anm"), 0u);
}

// A run that took every name but could not remove its folder says so, and that the
// next run removes it; the next run's recovery says only that it removed it, not that
// it finished a commit (as it does for a run whose flush was refused).
TEST_F(FbxRunFolderCommit, AFolderLeftPastAWholeCommitIsSaidRemovedOnly) {
    TempFolder folder;
    WriteEarlier(folder);
    Committed committed;
    std::string said;
    std::string runPath;
    {
        FbxRunFolder run;
        StageModel(folder, run);
        StageIn(run, "in.fbm/skin.png", "new skin");
        run.Goes("in.fbx.anm");
        runPath = run.Path();
        gInput = folder.Path();
        gRunToLock = runPath;
        {
            const testing::PermissionBitsBind bind;
            committed = CommitWithHook(run, LockTheRunOnceNamed);
        }
        fs::permissions(runPath, fs::perms::owner_all);
        said = run.Said();
    }
    EXPECT_EQ(committed, Committed::eDone) << said;
    EXPECT_NE(said.find("could not remove " + runPath), std::string::npos) << said;
    EXPECT_NE(said.find("(the next run removes it)"), std::string::npos) << said;
    ExpectTheNextRunRemoves(folder, runPath);
}

// Whether the path's last part is a run folder's name.
bool IsRunFolderPath(std::string_view path) {
    const size_t slash = path.rfind('/');
    return path.substr(slash == std::string_view::npos ? 0 : slash + 1).starts_with(".in.fbx.tarvik-");
}

// A run's folder whose own removal is refused once its list has gone (a file system
// answering EPERM, EBUSY or ENOTEMPTY for it): the run that took every name says so and
// that the next run removes it, and the next run removes it and says so. So after a
// recovery that finished a killed run's commit and could not remove its folder.
TEST_F(FbxRunFolderCommit, AFolderThatWouldNotGoIsSaidRemovedByTheNextRun) {
    const int32_t point = run_folder_test::ThePointsStep();
    ASSERT_GT(point, 0);
    for (const int answer : {EPERM, EBUSY, ENOTEMPTY}) {
        for (const bool byRecovery : {false, true}) {
            SCOPED_TRACE(std::string(platform::ErrorText(answer)) + (byRecovery ? ", by a recovery" : ""));
            TempFolder folder;
            WriteEarlier(folder);
            if (byRecovery) {
                ASSERT_TRUE(
                    run_folder_test::KilledAt(point, [&folder] { run_folder_test::RunOver(folder); }));
            }
            ASSERT_EQ(RunFolders(folder).size(), size_t(byRecovery));
            std::string said;
            std::string runPath = byRecovery ? folder.File(RunFolders(folder)[0]) : "";
            {
                const auto rmdirRefused = testing_support::Refused<&platform::SystemCalls::rmdir>(
                    answer, [](const char* path) { return IsRunFolderPath(path); });
                const auto unlinkatRefused = testing_support::Refused<&platform::SystemCalls::unlinkat>(
                    answer, [](int, const char* name, int flags) {
                        return (flags & AT_REMOVEDIR) != 0 && IsRunFolderPath(name);
                    });
                if (byRecovery) {
                    EXPECT_EQ(RecoverIn(folder, &said), Recovered::eUnfinished) << said;
                    EXPECT_NE(said.find("finished the commit of an earlier run: " + runPath),
                              std::string::npos)
                        << said;
                } else {
                    FbxRunFolder run;
                    StageModel(folder, run);
                    run.Goes("in.fbx.anm");
                    runPath = run.Path();
                    EXPECT_EQ(run.Commit(), Committed::eDone) << run.Said();
                    said = run.Said();
                    EXPECT_NE(said.find(" (the next run removes it)"), std::string::npos) << said;
                }
            }
            EXPECT_NE(said.find("could not remove " + runPath + ": " + platform::ErrorText(answer)),
                      std::string::npos)
                << said;
            ExpectTheNextRunRemoves(folder, runPath);
        }
    }
}

// The path below `below` in the folder's run folder (".in.fbx.tarvik-" and six
// letters) whose flush fails: "" for the run folder itself.
std::string gFailingRunsFolder;
std::string gFailingBelowRun;
bool IsTheFailingPath(const std::string& path) {
    const std::string& prefix = gFailingRunsFolder;
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() < prefix.size() + 6) return false;
    const std::string rest = path.substr(prefix.size() + 6);
    return gFailingBelowRun.empty() ? rest.empty() : rest == "/" + gFailingBelowRun;
}

// A flush refused before the point names what the user can still find: the final name
// a staged file or folder stands for, else the folder the run's folder lay in, which
// is gone by the time the line is read. Every name as it was, no run folder left.
TEST_F(FbxRunFolderCommit, ARefusalBeforeThePointNamesWhatTheUserCanFind) {
    const struct {
        const char* label;
        bool ownMedia;         // the media staged in a run folder inside the media folder
        const char* runIn;     // the failing run folder's folder
        const char* belowRun;  // the entry of it whose flush fails
        int32_t atFlush;       // of that entry's flushes
        const char* named;     // below the input's folder; "" for that folder
    } cases[] = {
        {"a staged file", false, "", "new/in.fbx.bin", 1, "in.fbx.bin"},
        {"a staged folder", false, "", "new/in.fbm/maps", 1, "in.fbm/maps"},
        {"the staged files' folder", false, "", "new", 1, ""},
        {"the run's folder", false, "", "", 1, ""},
        {"the list", false, "", "list.new", 1, ""},
        {"a staged folder in the media's own", true, "in.fbm", "new/maps", 1, "in.fbm/maps"},
        {"the media's own run folder", true, "in.fbm", "", 1, "in.fbm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        WriteEarlier(folder);
        Committed committed;
        std::string failedPath;
        int error = 0;
        {
            FbxRunFolder run;
            StageModel(folder, run, c.ownMedia);
            StageIn(run, "in.fbm/maps/normal.png", "new normal");
            gFailingRunsFolder = (fs::canonical(folder.Path()) / c.runIn / ".in.fbx.tarvik-").string();
            gFailingBelowRun = c.belowRun;
            gFailAtFlush = c.atFlush;
            gFlushFails = IsTheFailingPath;
            committed = run.Commit();
            gFlushFails = nullptr;
            failedPath = run.FailedPath();
            error = run.SystemError();
        }
        EXPECT_EQ(committed, Committed::eNotPointed);
        EXPECT_EQ(error, EIO);
        EXPECT_EQ(failedPath, *c.named ? folder.File(c.named) : folder.Path().string());
        EXPECT_EQ(Finals(folder), kEarlier);
        EXPECT_TRUE(RunFolders(folder).empty());
        EXPECT_TRUE(RunFolders(folder, "in.fbm").empty());
    }
}

// Past the point, the flush of one path refused: the run's folder right after the
// list's rename, or a folder of the names.
std::string gFlushRefusedPastPoint;
fs::path gRunOfTheRefusal;
bool IsRefusedPastThePoint(const std::string& path) {
    return path == gFlushRefusedPastPoint && fs::exists(gRunOfTheRefusal / "list");
}

// Past the list's rename the commit only goes forward: a flush the system refuses
// there (the run's folder's, or a folder of the names') leaves the list and says the
// folder, why and that the next run finishes the commit, which does so, said, unless
// its own flush of that folder is refused: then the folder stays with its list, said,
// for a later run. Each recovery flushes each folder of the names, and each above
// them, once.
TEST_F(FbxRunFolderCommit, AFlushRefusedPastThePointIsAnUnfinishedCommit) {
    const char* const cases[] = {"the run's folder", "", "in.fbm", "in.fbm/a", "in.fbm/a/b"};
    for (const char* refused : cases) {
        SCOPED_TRACE(*refused ? refused : "the input's folder");
        const bool atTheList = refused == cases[0];
        TempFolder folder;
        WriteEarlier(folder);
        const fs::path input = fs::canonical(folder.Path());
        Committed committed;
        std::string said;
        std::string failedPath;
        std::string runPath;
        int error = 0;
        {
            FbxRunFolder run;
            StageDeepSet(folder, run);
            runPath = run.Path();
            gRunOfTheRefusal = runPath;
            gFlushRefusedPastPoint = atTheList  ? fs::canonical(runPath).string()
                                     : *refused ? (input / refused).string()
                                                : input.string();
            gFailAtFlush = 1;
            gFlushFails = IsRefusedPastThePoint;
            committed = run.Commit();
            gFlushFails = nullptr;
            said = run.Said();
            failedPath = run.FailedPath();
            error = run.SystemError();
        }
        const std::string shown = atTheList  ? runPath
                                  : *refused ? folder.File(refused)
                                             : folder.Path().string();
        EXPECT_EQ(committed, Committed::eUnfinished);
        EXPECT_EQ(error, EIO);
        EXPECT_EQ(failedPath, shown);
        EXPECT_EQ(said, (atTheList ? std::string("could not flush the commit's list")
                                   : "could not flush " + shown) +
                            ": Input/output error; the next run finishes the commit from " + runPath);
        EXPECT_TRUE(fs::exists(fs::path(runPath) / "list"));
        if (atTheList) {
            EXPECT_EQ(Finals(folder), kEarlier);
        }

        FolderEntries expected = kEarlier;
        expected["in.fbx.bin"] = "new model";
        expected["in.fbx.bin.txt"] = "new summary";
        expected.erase("in.fbx.anm");
        expected.erase("in.fbx.anm.txt");
        expected["in.fbm/skin.png"] = "new skin";
        expected["in.fbm/a"] = "folder";
        expected["in.fbm/a/b"] = "folder";
        expected["in.fbm/a/b/x.png"] = "new x";
        if (!atTheList) {
            gFailAtFlush = 1;
            gFlushFails = IsRefusedPastThePoint;
            std::string recoverySaid;
            EXPECT_EQ(RecoverIn(folder, &recoverySaid), Recovered::eUnfinished);
            gFlushFails = nullptr;
            EXPECT_EQ(recoverySaid, "could not flush " + shown + ": Input/output error; " + runPath +
                                        " kept for the next run");
            EXPECT_TRUE(fs::exists(fs::path(runPath) / "list"));
            EXPECT_EQ(Finals(folder), expected);
        }

        std::vector<std::string> flushes;
        gFlushes = &flushes;
        std::string recoverySaid;
        EXPECT_EQ(RecoverIn(folder, &recoverySaid), Recovered::eFinished);
        gFlushes = nullptr;
        EXPECT_EQ(recoverySaid, "finished the commit of an earlier run: " + runPath);
        EXPECT_EQ(Finals(folder), expected);
        EXPECT_TRUE(RunFolders(folder).empty());
        EXPECT_EQ(FlushedBesideTheRun(flushes),
                  (std::map<std::string, int>{{input.string(), 1},
                                              {(input / "in.fbm").string(), 1},
                                              {(input / "in.fbm/a").string(), 1},
                                              {(input / "in.fbm/a/b").string(), 1}}));
    }
}

// A file kept in the window and a flush refused after it: the list stays for the next
// run, whose recovery finishes the commit and leaves the kept file for the user, said.
TEST_F(FbxRunFolderCommit, AFileKeptBeforeARefusedFlushOutlivesTheRecovery) {
    TempFolder folder;
    WriteEarlier(folder);
    gSavedAt = folder.File("in.fbx.bin");
    std::string runPath;
    {
        FbxRunFolder run;
        StageModel(folder, run);
        runPath = run.Path();
        gRunOfTheRefusal = runPath;
        gFlushRefusedPastPoint = fs::canonical(folder.Path()).string();
        gFailAtFlush = 1;
        gFlushFails = IsRefusedPastThePoint;
        EXPECT_EQ(CommitWithHook(run, run_folder_test::SaveInTheWindow), Committed::eUnfinished);
        gFlushFails = nullptr;
        EXPECT_EQ(std::string(run.Said()),
                  gSavedAt + " was made meanwhile and stays; the run's file stays as " + runPath +
                      "/kept/0; could not flush " + folder.Path().string() +
                      ": Input/output error; the next run finishes the commit from " + runPath);
    }
    const fs::path kept = fs::path(runPath) / "kept/0";
    std::string said;
    EXPECT_EQ(RecoverIn(folder, &said), Recovered::eFinished);
    EXPECT_NE(said.find("finished the commit of an earlier run: " + runPath), std::string::npos) << said;
    EXPECT_NE(said.find(kept.parent_path().string() + " holds files"), std::string::npos) << said;
    EXPECT_EQ(ReadFile(kept), "new model");
    EXPECT_EQ(ReadFile(gSavedAt), "the user's save");
    // Whatever a file system answers for the removal of the kept files' folder (vfat
    // through FUSE: EPERM), they stay for the user.
    for (const int answer : {ENOTEMPTY, EPERM, EACCES}) {
        SCOPED_TRACE(platform::ErrorText(answer));
        const testing_support::FolderNotEmptyAnswers fileSystem(answer);
        EXPECT_EQ(RecoverIn(folder), Recovered::eNothing);
        EXPECT_EQ(ReadFile(kept), "new model");
    }
}

// The set past its point with a folder's flush refused: not finished, and what stays
// names the folder and the next run's work (the library import answers false by it).
TEST_F(FbxRunFolderCommit, ASetWhoseFolderCannotBeFlushedIsNotFinished) {
    TempFolder folder;
    WriteEarlier(folder);
    FbxReplacingFileSet set;
    set.RunFolderStem(kStem);
    FbxDiskFile file;
    const int32_t entry = set.Create(folder.File("in.fbx.bin").c_str(), file);
    ASSERT_GE(entry, 0);
    ASSERT_EQ(file.Write("new model", 9), 9u);
    ASSERT_TRUE(set.Finish(entry, file));
    const std::vector<std::string> runs = RunFolders(folder);
    ASSERT_EQ(runs.size(), 1u);
    gRunOfTheRefusal = folder.Path() / runs[0];
    gFlushRefusedPastPoint = fs::canonical(folder.Path()).string();
    gFailAtFlush = 1;
    gFlushFails = IsRefusedPastThePoint;
    const FbxReplacingFileSet::Committed committed = set.Commit();
    gFlushFails = nullptr;
    EXPECT_EQ(committed, FbxReplacingFileSet::Committed::eNotFinished);
    EXPECT_EQ(set.SystemError(), EIO);
    EXPECT_EQ(std::string(set.LeftBehind()),
              "could not flush " + folder.Path().string() +
                  ": Input/output error; the next run finishes the commit from " + gRunOfTheRefusal.string());
    EXPECT_EQ(ReadFile(folder.Path() / "in.fbx.bin"), "new model");
    EXPECT_TRUE(fs::exists(gRunOfTheRefusal / "list"));
}

// A list of media only (an import's) names nothing in the input's folder, which holds
// the media folder the killed run made: the recovery flushes it too, once.
TEST_F(FbxRunFolderCommit, ARecoveryFlushesTheFolderHoldingAMediaFolderItMade) {
    TempFolder folder;
    const fs::path input = fs::canonical(folder.Path());
    std::string runPath;
    {
        FbxRunFolder run;
        ASSERT_TRUE(run.Make(folder.Path().c_str(), kStem));
        StageIn(run, "in.fbm/skin.png", "new skin");
        StageIn(run, "in.fbm/normal.png", "new normal");
        runPath = run.Path();
        gRunOfTheRefusal = runPath;
        gFlushRefusedPastPoint = fs::canonical(runPath).string();
        gFailAtFlush = 1;
        gFlushFails = IsRefusedPastThePoint;
        EXPECT_EQ(run.Commit(), Committed::eUnfinished);
        gFlushFails = nullptr;
    }
    EXPECT_FALSE(fs::exists(folder.Path() / "in.fbm"));
    std::vector<std::string> flushes;
    gFlushes = &flushes;
    EXPECT_EQ(RecoverIn(folder), Recovered::eFinished);
    gFlushes = nullptr;
    EXPECT_EQ(FlushedBesideTheRun(flushes),
              (std::map<std::string, int>{{input.string(), 1}, {(input / "in.fbm").string(), 1}}));
    EXPECT_EQ(ReadFile(folder.Path() / "in.fbm/normal.png"), "new normal");
}

// Flushes are watched from the point on: the list's rename is the step before the
// first one a commit makes once "list" is there.
std::string gWatchedRun;
std::vector<std::string> gPastThePoint;
void WatchFlushesPastThePoint(int32_t) {
    if (!gWatchedRun.empty() && fs::exists(fs::path(gWatchedRun) / "list")) gFlushes = &gPastThePoint;
}

// Past the point, each final name's folder and each folder holding a new one is
// flushed once, so that the names taken and the folders made (in.fbm/a, in.fbm/a/b for
// in.fbm/a/b/x.png) survive a power cut; the input's folder, holding four outputs,
// once too.
TEST_F(FbxRunFolderCommit, EachFolderANameOrANewFolderIsInIsFlushedOnce) {
    for (const bool ownMedia : {false, true}) {
        SCOPED_TRACE(ownMedia ? "the media in their own run folder" : "one run folder");
        TempFolder folder;
        WriteEarlier(folder);
        FbxRunFolder run;
        StageDeepSet(folder, run, ownMedia);
        gPastThePoint.clear();
        gWatchedRun = run.Path();
        EXPECT_EQ(CommitWithHook(run, WatchFlushesPastThePoint), Committed::eDone);
        gFlushes = nullptr;
        gWatchedRun.clear();
        const std::map<std::string, int> flushed = FlushedBesideTheRun(gPastThePoint);
        const fs::path input = fs::canonical(folder.Path());
        EXPECT_EQ(flushed, (std::map<std::string, int>{{input.string(), 1},
                                                       {(input / "in.fbm").string(), 1},
                                                       {(input / "in.fbm/a").string(), 1},
                                                       {(input / "in.fbm/a/b").string(), 1}}));
        EXPECT_EQ(ReadFile(folder.Path() / "in.fbm/a/b/x.png"), "new x");
    }
}

// The set's commit stands past its point, memory refused or not: it throws nothing,
// and names the name kept and where its own file stays.
TEST_F(FbxRunFolderCommit, ASetsCommitTakesNoMemoryPastItsPoint) {
    TempFolder folder;
    WriteEarlier(folder);
    gSavedAt = folder.File("in.fbx.bin");
    FbxReplacingFileSet set;
    set.RunFolderStem(kStem);
    FbxDiskFile file;
    const int32_t entry = set.Create(gSavedAt.c_str(), file);
    ASSERT_GE(entry, 0);
    ASSERT_EQ(file.Write("new model", 9), 9u);
    ASSERT_TRUE(set.Finish(entry, file));
    FbxReplacingFileSet::Committed committed = FbxReplacingFileSet::Committed::eInPlace;
    bool threw = false;
    {
        const testing::FbxAllocationLimit limit(testing::FbxAllocationLimit::kUnlimited);
        FbxSetRunFolderStepHook(SaveInTheWindowAndRefuseMemory);
        try {
            committed = set.Commit();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        FbxSetRunFolderStepHook(nullptr);
    }
    EXPECT_FALSE(threw);
    EXPECT_EQ(committed, FbxReplacingFileSet::Committed::eNotFinished);
    EXPECT_EQ(set.FailedPath(), gSavedAt);
    EXPECT_NE(std::string(set.LeftBehind()).find("/kept/0"), std::string::npos) << set.LeftBehind();
    EXPECT_EQ(Finals(folder).at("in.fbx.bin"), "the user's save");
}

// Before the commit's step gSwapAt, once: in the folder gSwapIn, the run folder's "new"
// moves out to gSwapAside and a link to gSwapTo, a folder of the user's, takes its
// place, as a process of the user's could do meanwhile.
fs::path gSwapIn;
fs::path gSwapAside;
fs::path gSwapTo;
int32_t gSwapAt = 0;
int32_t gCommitSteps = 0;
void SwapNewForALink(int32_t step) {
    gCommitSteps = step;
    if (step != gSwapAt) return;
    for (const auto& entry : fs::directory_iterator(gSwapIn)) {
        if (entry.path().filename().string().rfind(".in.fbx.tarvik-", 0) != 0) continue;
        // Once the run's folder has let "new" go, there is nothing to swap.
        std::error_code gone;
        fs::rename(entry.path() / "new", gSwapAside, gone);
        if (!gone) fs::create_directory_symlink(gSwapTo, entry.path() / "new");
    }
}

// The run's files move from its folders as it opened them, never by a path through
// them: "new" swapped for a link to the user's files at any step of a commit moves
// nothing of the user's. A swap before the run has opened its folders fails it before
// its point, saying why; one after leaves the run's own files to take the names.
TEST_F(FbxRunFolderCommit, ANewFolderSwappedForALinkMovesNothingOfTheUsers) {
    bool failed = false;
    // The first commit, swapped at no step, counts the steps.
    for (int32_t step = 0, last = 0; step <= last; ++step) {
        SCOPED_TRACE("swapped before step " + std::to_string(step));
        TempFolder folder;
        const TempFolder user;
        const TempFolder aside;
        WriteEarlier(folder);
        user.Write("in.fbx.bin", "the user's model");
        fs::create_directories(user.Path() / "in.fbm/maps");
        user.Write("in.fbm/maps/normal.png", "the user's normal");
        const FolderEntries users =
            testing_support::EntriesBelow(user.Path(), testing_support::BytesAsTheyAre);
        Committed committed = Committed::eDone;
        int error = 0;
        std::string failedPath;
        {
            FbxRunFolder run;
            StageModel(folder, run);
            StageIn(run, "in.fbm/maps/normal.png", "new normal");
            gSwapIn = folder.Path();
            gSwapAside = aside.Path() / "new";
            gSwapTo = user.Path();
            gSwapAt = step;
            committed = CommitWithHook(run, SwapNewForALink);
            if (step == 0) last = gCommitSteps;
            error = run.SystemError();
            failedPath = run.FailedPath();
        }
        EXPECT_EQ(testing_support::EntriesBelow(user.Path(), testing_support::BytesAsTheyAre), users);
        // The run's folder and the link in it, where they stay, are no final names.
        for (const std::string& run : RunFolders(folder))
            if (fs::is_symlink(folder.Path() / run / "new")) fs::remove(folder.Path() / run / "new");
        const FolderEntries finals = Finals(folder);
        EXPECT_NE(finals.at("in.fbx.bin"), "the user's model");
        EXPECT_NE(finals.count("in.fbm/maps/normal.png") ? finals.at("in.fbm/maps/normal.png") : "",
                  "the user's normal");
        if (committed == Committed::eNotPointed) {
            failed = true;
            EXPECT_EQ(error, ELOOP);
            EXPECT_EQ(failedPath, folder.Path().string());
            EXPECT_EQ(finals, kEarlier);
        }
    }
    EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace vuvuvu::run_folder_commit_test
