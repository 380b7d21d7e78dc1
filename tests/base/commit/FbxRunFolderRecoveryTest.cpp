// A recovery leaves nothing a later one cannot clear: a run folder cut short in its
// removal (a kill, a refusal) keeps its mark until the rest is gone; a mark naming a
// live process is a killed run's where the stem's lock holds; and a list is the run's
// only where it lets go what a run lets go.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/base/commit/FbxRunFolderTesting.h"
#include "tests/support/FbxPermissionBitsBind.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/commit/FbxReplacingFileSet.h"
#include "vuvuvu/base/commit/internal/FbxRunFolder.h"
#include "vuvuvu/base/commit/internal/FbxRunFolderSteps.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu::run_folder_test::recovery_test {

using StemLock = FbxRunFolder::StemLock;

// A run over the earlier set that fails before its point: its folder, and the media
// folder's own with `ownMedia`, removed with all they hold as the run object goes.
void RunThatFails(const TempFolder& folder, bool ownMedia) {
    FbxRunFolder run;
    if (!run.Make(folder.Path().c_str(), kStem)) return;
    if (ownMedia) run.StageInOwnFolder("in.fbm");
    for (const auto& [name, bytes] : kNew) {
        if (bytes == "folder") continue;
        int descriptor = -1;
        if (run.Stage(name.c_str(), descriptor) < 0) return;
        WriteAll(descriptor, bytes);
    }
}

// A kill at every step of a failed run's clean-up (and of its making), then a whole
// recovery, and from one kill while its folders fill and one while they go, a kill at
// every step of the recovery that follows, then a whole recovery: no run folder is
// left, in the media folder either, and every name is as it was.
TEST(FbxRunFolderRecovery, AKillAtAnyStepOfAFailedRunsCleanUpLeavesNoFolder) {
    for (const bool ownMedia : {false, true}) {
        SCOPED_TRACE(ownMedia ? "media in a folder of their own" : "one run folder");
        const auto phases =
            SweepKills([ownMedia](const TempFolder& folder) { RunThatFails(folder, ownMedia); }, kEarlier,
                       [](const TempFolder& folder, const std::string& where) {
                           EXPECT_TRUE(AllRunFolders(folder).empty()) << where;
                           EXPECT_EQ(Finals(folder), kEarlier) << where;
                       });
        EXPECT_EQ(phases.size(), 2u);
        EXPECT_TRUE(phases.contains(Phase::eFilling) && phases.contains(Phase::eGoing));
    }
}

// A folder of the run's the user made read-only, holding a file: its removal is
// refused while the permission bits bind.
void HoldBelow(const fs::path& run) {
    fs::create_directories(run / "new/held");
    std::ofstream(run / "new/held/file") << "held";
    fs::permissions(run / "new/held", fs::perms::owner_read | fs::perms::owner_exec);
}

// A failed run whose clean-up is refused part way.
void RefuseTheCleanUp(const TempFolder& folder) {
    const pid_t child = fork();
    if (child == 0) {
        FbxRunFolder* run = new FbxRunFolder;
        StageModel(folder, *run);
        HoldBelow(run->Path());
        const testing::PermissionBitsBind bind;
        run->Discard();
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}

// A failed run ended by a signal, whose handler's removal of a staged file is refused
// (its folder made read-only).
void RefuseTheSignalsUndo(const TempFolder& folder) {
    const pid_t child = fork();
    if (child == 0) {
        platform::InstallUndoOnSignal();
        FbxRunFolder* run = new FbxRunFolder;
        StageModel(folder, *run);
        int descriptor = -1;
        if (run->Stage("in.fbm/maps/normal.png", descriptor) < 0) _exit(1);
        WriteAll(descriptor, "new normal");
        fs::permissions(fs::path(run->Path()) / "new/in.fbm/maps",
                        fs::perms::owner_read | fs::perms::owner_exec);
        const testing::PermissionBitsBind bind;
        raise(SIGTERM);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

// A removal the system refuses part way (a folder of the run's the user made
// read-only) leaves the run folder with its mark: once the user puts it right, the next
// recovery removes it, where a folder that lost its mark first would be left as no
// run's for good. A failed run's own clean-up and a signal's, refused alike, leave the
// same.
TEST(FbxRunFolderRecovery, AFolderWhoseRemovalWasRefusedIsRemovedLater) {
    FolderEntries past = kEarlier;
    past["in.fbx.bin"] = "new model";
    past["in.fbm/maps"] = "folder";
    past["in.fbm/maps/normal.png"] = "new normal";
    enum class Left { eBeforeThePoint, eAtThePoint, eByTheCleanUp, eByASignal };
    const struct {
        Left left;
        FolderEntries finals;
    } cases[] = {{Left::eBeforeThePoint, kEarlier},
                 {Left::eAtThePoint, past},
                 {Left::eByTheCleanUp, kEarlier},
                 {Left::eByASignal, kEarlier}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.left));
        TempFolder folder;
        WriteEarlier(folder);
        const char* held = c.left == Left::eByASignal ? "new/in.fbm/maps" : "new/held";
        if (c.left == Left::eByTheCleanUp) {
            RefuseTheCleanUp(folder);
        } else if (c.left == Left::eByASignal) {
            RefuseTheSignalsUndo(folder);
        } else {
            if (c.left == Left::eAtThePoint) KillAtThePoint(folder, {});
            if (c.left == Left::eBeforeThePoint) KillBeforeThePoint(folder);
            ASSERT_EQ(RunFolders(folder).size(), 1u);
            HoldBelow(folder.Path() / RunFolders(folder)[0]);
            std::string said;
            Recovered recovered;
            {
                const testing::PermissionBitsBind bind;
                recovered = RecoverIn(folder, &said);
            }
            EXPECT_EQ(recovered, Recovered::eUnfinished) << said;
            EXPECT_NE(said.find("could not remove " + folder.File(RunFolders(folder)[0])), std::string::npos)
                << said;
        }
        ASSERT_EQ(RunFolders(folder).size(), 1u);
        const fs::path run = folder.Path() / RunFolders(folder)[0];
        EXPECT_TRUE(fs::exists(run / "tarvik-run"));
        fs::permissions(run / held, fs::perms::owner_all);
        std::string said;
        EXPECT_NE(RecoverIn(folder, &said), Recovered::eUnfinished) << said;
        EXPECT_TRUE(RunFolders(folder).empty()) << said;
        EXPECT_EQ(Finals(folder), c.finals);
    }
}

// Before a step, once a run folder in gLandIn has lost its mark: a file lands in it, as
// another process's could.
fs::path gLandIn;
bool gLanded = false;
void LandAFileOnceUnmarked(int32_t) {
    if (gLanded) return;
    for (const auto& entry : fs::directory_iterator(gLandIn)) {
        if (entry.path().filename().string().rfind(".in.fbx.tarvik-", 0) != 0 ||
            fs::exists(entry.path() / "tarvik-run"))
            continue;
        std::ofstream(entry.path() / "landed") << "landed";
        gLanded = true;
    }
}

// A file that lands in a run folder once its mark has gone, as the folder itself is
// about to go, keeps the folder from going: the mark is made again, so that the next
// recovery removes the folder as a run's, where one left without it would be no
// run's for good. So after a commit, a failed run's clean-up and a recovery's removal.
TEST(FbxRunFolderRecovery, AFileLandingAsTheFolderGoesLeavesItARunsFolder) {
    enum class Removal { eCommitted, eDiscarded, eRecovered };
    for (const Removal removal : {Removal::eCommitted, Removal::eDiscarded, Removal::eRecovered}) {
        SCOPED_TRACE(int(removal));
        TempFolder folder;
        WriteEarlier(folder);
        if (removal == Removal::eRecovered) KillBeforeThePoint(folder);
        gLandIn = folder.Path();
        gLanded = false;
        if (removal == Removal::eRecovered) {
            FbxSetRunFolderStepHook(LandAFileOnceUnmarked);
            std::string said;
            EXPECT_EQ(RecoverIn(folder, &said), Recovered::eUnfinished) << said;
        } else {
            FbxRunFolder run;
            StageModel(folder, run);
            FbxSetRunFolderStepHook(LandAFileOnceUnmarked);
            if (removal == Removal::eCommitted) {
                EXPECT_EQ(run.Commit(), Committed::eDone);
                EXPECT_NE(std::string(run.Said()).find("could not remove"), std::string::npos) << run.Said();
            }
        }
        FbxSetRunFolderStepHook(nullptr);
        ASSERT_TRUE(gLanded);
        ASSERT_EQ(RunFolders(folder).size(), 1u);
        EXPECT_TRUE(fs::exists(folder.Path() / RunFolders(folder)[0] / "tarvik-run"));
        std::string said;
        EXPECT_EQ(RecoverIn(folder, &said), Recovered::eRemoved) << said;
        EXPECT_TRUE(RunFolders(folder).empty()) << said;
    }
}

// A file system that answers the removal of a folder not empty as it likes (vfat
// through FUSE: EPERM): a run's folder is emptied and removed all the same, by a run
// that fails before its point and by the recovery of one killed while it staged.
TEST(FbxRunFolderRecovery, ARunsFolderGoesWhateverAFolderNotEmptyAnswers) {
    for (const int answer : {EPERM, EACCES, EBUSY}) {
        SCOPED_TRACE(platform::ErrorText(answer));
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(killed ? "killed while staging, recovered" : "failed before its point");
            TempFolder folder;
            WriteEarlier(folder);
            std::string said;
            if (killed) {
                KillBeforeThePoint(folder);
                ASSERT_EQ(RunFolders(folder).size(), 1u);
                const testing_support::FolderNotEmptyAnswers fileSystem(answer);
                EXPECT_EQ(RecoverIn(folder, &said), Recovered::eRemoved) << said;
            } else {
                const testing_support::FolderNotEmptyAnswers fileSystem(answer);
                RunThatFails(folder, false);
            }
            EXPECT_TRUE(RunFolders(folder).empty()) << said;
            EXPECT_EQ(Finals(folder), kEarlier);
        }
    }
}

// A recovery whose system calls are refused at any one of them (EIO) leaves a killed
// run's folder still known as a run's, and the next recovery removes it.
TEST(FbxRunFolderRecovery, ARecoveryRefusedAtAnyCallLeavesTheFolderToTheNext) {
    TempFolder killed;
    WriteEarlier(killed);
    KillBeforeThePoint(killed);
    ASSERT_EQ(RunFolders(killed).size(), 1u);
    int64_t calls = 0;
    {
        TempFolder folder;
        CopyFolder(killed, folder);
        const testing_support::StopAtCall counted(0, 0);
        EXPECT_EQ(RecoverIn(folder), Recovered::eRemoved);
        calls = counted.Calls();
    }
    ASSERT_GT(calls, 10);
    for (int64_t at = 1; at <= calls; ++at) {
        SCOPED_TRACE("refused at call " + std::to_string(at) + " of " + std::to_string(calls));
        TempFolder folder;
        CopyFolder(killed, folder);
        {
            const testing_support::StopAtCall refused(at, EIO);
            RecoverIn(folder);
        }
        std::string said;
        EXPECT_NE(RecoverIn(folder, &said), Recovered::eUnfinished) << said;
        EXPECT_TRUE(RunFolders(folder).empty()) << said;
        EXPECT_EQ(Finals(folder), kEarlier);
    }
}

// The mark of a run killed where process ids are reused (a container's run names
// process 2), or of one whose number a live process has now: while this run holds
// the stem's lock no other run of the stem is live, so a folder whose mark names the
// stem is a killed run's. The lock says nothing of a mark naming another stem, nor
// of an earlier build's, which names none: a live process keeps that folder, unless
// the earlier build's list names only the stem's names. Where no lock holds, a live
// process keeps any.
TEST(FbxRunFolderRecovery, AMarkNamingALiveProcessIsAKilledRunsWhileTheLockHolds) {
    const std::string boot = ThisBoot();
    ASSERT_EQ(boot.size(), 36u);
    enum class Of { eTheStem, eAnotherStem, eNoStem };
    const struct {
        pid_t named;
        Of of;
        bool listed;
        StemLock lock;
        Recovered recovered;
    } cases[] = {{1, Of::eTheStem, false, StemLock::eHeld, Recovered::eRemoved},
                 {getppid(), Of::eTheStem, false, StemLock::eHeld, Recovered::eRemoved},
                 {1, Of::eTheStem, false, StemLock::eNone, Recovered::eNothing},
                 {getppid(), Of::eTheStem, false, StemLock::eNone, Recovered::eNothing},
                 {1, Of::eAnotherStem, false, StemLock::eHeld, Recovered::eNothing},
                 {1, Of::eNoStem, false, StemLock::eHeld, Recovered::eNothing},
                 {1, Of::eNoStem, true, StemLock::eHeld, Recovered::eFinished},
                 {99999999, Of::eAnotherStem, false, StemLock::eHeld, Recovered::eRemoved},
                 {99999999, Of::eNoStem, false, StemLock::eHeld, Recovered::eRemoved}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "process " << c.named << ", of " << int(c.of) << (c.listed ? ", listed" : "")
                     << (c.lock == StemLock::eHeld ? ", locked" : ""));
        TempFolder folder;
        const fs::path run = KilledRunOverTheEarlier(folder, c.listed);
        ASSERT_FALSE(run.empty());
        std::ofstream mark(run / "tarvik-run", std::ios::binary | std::ios::trunc);
        mark << "tarvik-run " << c.named << " " << boot << "\n";
        if (c.of != Of::eNoStem) mark << "for " << (c.of == Of::eTheStem ? kStem : "in.fbx.") << "\n";
        mark.close();
        std::string said;
        EXPECT_EQ(RecoverIn(folder, &said, c.lock), c.recovered) << said;
        const bool left = c.recovered == Recovered::eNothing;
        EXPECT_EQ(RunFolders(folder).size(), left ? 1u : 0u);
        if (left) {
            EXPECT_NE(said.find("process " + std::to_string(c.named) + ", is still going"), std::string::npos)
                << said;
        }
        EXPECT_EQ(Finals(folder).at("in.fbx.bin"), c.listed ? "new model" : "old model");
    }
}

// Two inputs whose names share their first 240 bytes share their run folders' pattern,
// which holds no more, but not a lock: holding its own, a recovery for one leaves the
// other's folder while its run is going, and removes it once that run has ended.
TEST(FbxRunFolderRecovery, ALiveRunOfAnotherInputSharingThePatternKeepsItsFolder) {
    const std::string shared(240, 'n');
    const std::string stems[] = {shared + "-one.fbx", shared + "-two.fbx"};
    TempFolder folder;
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(go[1]);
        FbxRunFolder* run = new FbxRunFolder;  // left as a kill leaves it
        int descriptor = -1;
        if (!run->Make(folder.Path().c_str(), stems[0].c_str()) ||
            run->Stage((stems[0] + ".bin").c_str(), descriptor) < 0)
            _exit(1);
        close(descriptor);
        char byte = 'r';
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        if (read(go[0], &byte, 1) < 0) _exit(1);
        _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    const auto runFolders = [&folder] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            found.push_back(entry.path().filename());
        return found;
    };
    ASSERT_EQ(runFolders().size(), 1u);
    const auto recoverTheOther = [&folder, &stems](std::string& said) {
        const auto isOutputName = [&stems](const char* name, FbxRunFolder::NameUse) {
            return name == stems[1] + ".bin";
        };
        FbxCharString text;
        const Recovered recovered = FbxRunFolder::Recover(folder.Path().c_str(), stems[1].c_str(),
                                                          StemLock::eHeld, isOutputName, &text);
        said = text.Text();
        return recovered;
    };
    std::string said;
    EXPECT_EQ(recoverTheOther(said), Recovered::eNothing) << said;
    EXPECT_EQ(runFolders().size(), 1u);
    EXPECT_NE(said.find("process " + std::to_string(child) + ", is still going"), std::string::npos) << said;
    close(go[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(recoverTheOther(said), Recovered::eRemoved) << said;
    EXPECT_TRUE(runFolders().empty());
}

// A run lets go only its outputs: a list that lets a media file go is none of a run's,
// so a list of the user's own cannot remove a texture. Its folder is left and said; a
// list that lets an output go is the run's.
TEST(FbxRunFolderRecovery, AListThatLetsAMediaFileGoIsNotTheRuns) {
    static const char* const kOutputs[] = {"in.fbx.bin", "in.fbx.bin.txt", "in.fbx.anm", "in.fbx.anm.txt",
                                           nullptr};
    using SetRecovered = FbxReplacingFileSet::Recovered;
    const struct {
        const char* goes;
        SetRecovered recovered;
    } cases[] = {{"in.fbm/skin.png", SetRecovered::eNothing}, {"in.fbx.anm", SetRecovered::eFinished}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goes);
        TempFolder folder;
        WriteEarlier(folder);
        KillAtThePoint(folder, {c.goes});
        FbxCharString said;
        EXPECT_EQ(
            FbxReplacingFileSet::Recover(folder.Path().c_str(), kStem, FbxReplacingFileSet::StemLock::eHeld,
                                         kOutputs, "in.fbm", &said),
            c.recovered)
            << said.Text();
        const FolderEntries finals = Finals(folder);
        if (c.recovered == SetRecovered::eNothing) {
            EXPECT_EQ(finals, kEarlier);
            EXPECT_EQ(RunFolders(folder).size(), 1u);
            EXPECT_NE(std::string(said.Text()).find("its list names files no run of in.fbx writes"),
                      std::string::npos)
                << said.Text();
        } else {
            EXPECT_EQ(finals.count(c.goes), 0u);
            EXPECT_EQ(finals.at("in.fbm/skin.png"), "old skin");
            EXPECT_TRUE(RunFolders(folder).empty());
        }
    }
}

// A symbolic link anywhere in a killed run's folder, to a folder of the user's: a run
// makes none, so the folder is no run's, before its point as past it, whether or not
// its list names what is below the link. It is left as it is and said, and nothing is
// moved or removed through the link, nor the link itself.
TEST(FbxRunFolderRecovery, NoLinkInARunFolderIsFollowed) {
    const struct {
        const char* link;
        bool listed;
        Staged staged;
    } cases[] = {{"new", true, Staged::eModelAndMedia},   {"new/in.fbm", true, Staged::eModelAndMedia},
                 {"old", true, Staged::eModelAndMedia},   {"new", true, Staged::eNothing},
                 {"new/in.fbm", true, Staged::eModel},    {"new", false, Staged::eModelAndMedia},
                 {"kept", false, Staged::eModelAndMedia}, {"new/in.fbm/maps", false, Staged::eModelAndMedia}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + (c.listed ? ", past the point" : ", before it") + ", staged " +
                     std::to_string(int(c.staged)));
        TempFolder folder;
        const fs::path run = KilledRunOverTheEarlier(folder, c.listed, c.staged);
        ASSERT_FALSE(run.empty());
        const TempFolder user;
        user.Write("in.fbx.bin", "the user's model");
        fs::create_directories(user.Path() / "in.fbm/maps");
        user.Write("in.fbm/maps/normal.png", "the user's normal");
        fs::remove_all(run / c.link);
        fs::create_directory_symlink(user.Path(), run / c.link);
        const FolderEntries users = EntriesBelow(user.Path(), BytesAsTheyAre);
        std::string said;
        const Recovered recovered = RecoverIn(folder, &said);
        EXPECT_EQ(EntriesBelow(user.Path(), BytesAsTheyAre), users) << said;
        EXPECT_EQ(recovered, Recovered::eNothing) << said;
        EXPECT_EQ(RunFolders(folder).size(), 1u) << said;
        EXPECT_TRUE(fs::is_symlink(run / c.link)) << said;
        EXPECT_NE(said.find(run.string() + " left as it is: " + (run / c.link).string() +
                            " is a symbolic link, which no run makes"),
                  std::string::npos)
            << said;
        // The link left in the run folder is not listed with the final names.
        fs::remove(run / c.link);
        EXPECT_EQ(Finals(folder), kEarlier) << said;
    }
}

// A file system that shows another owner than the user for every entry (one fixed
// owner, as FUSE exFAT mounted with uid= or vfat shows; no `run`), or only for the run
// folder (another user's folder where each entry shows its maker).
class OwnersShown {
public:
    explicit OwnersShown(const fs::path& run = {})
        : mAnswers(
              [this](struct stat& status) {
                  if (Shows(status.st_dev, status.st_ino)) status.st_uid = mOther;
              },
              [this](struct statx& status) {
                  if (Shows(makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino))
                      status.stx_uid = mOther;
              }) {
        struct stat folder {};
        mEveryEntry = run.empty();
        EXPECT_TRUE(mEveryEntry || lstat(run.c_str(), &folder) == 0);
        mRunDevice = folder.st_dev;
        mRunInode = folder.st_ino;
    }

private:
    bool Shows(dev_t device, ino_t inode) const {
        return mEveryEntry || (device == mRunDevice && inode == mRunInode);
    }

    const uid_t mOther = geteuid() + 1;
    bool mEveryEntry = false;
    dev_t mRunDevice = 0;
    ino_t mRunInode = 0;
    testing_support::StatusAnswers mAnswers;
};

// Where every entry shows one owner, not the user, the owner says nothing: a killed
// run's folder is trusted as much as the user may write beside it, finished or removed
// as the user's own. Another user's folder where the file system shows each maker, or
// a folder beside which the user may make nothing, is left as it is, said.
TEST(FbxRunFolderRecovery, WhereTheFileSystemShowsOneOwnerTheOwnerSaysNothing) {
    enum class Shows { eOneOwner, eItsMaker };
    const struct {
        Shows shows;
        bool listed;
        bool holderWritable;
        Recovered recovered;
    } cases[] = {{Shows::eOneOwner, true, true, Recovered::eFinished},
                 {Shows::eOneOwner, false, true, Recovered::eRemoved},
                 {Shows::eItsMaker, true, true, Recovered::eNothing},
                 {Shows::eOneOwner, true, false, Recovered::eNothing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.shows == Shows::eOneOwner ? "one owner" : "its maker")
                     << (c.listed ? ", listed" : "") << (c.holderWritable ? "" : ", holder read-only"));
        TempFolder folder;
        const fs::path run = KilledRunOverTheEarlier(folder, c.listed);
        ASSERT_FALSE(run.empty());
        if (!c.holderWritable) fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        std::string said;
        Recovered recovered;
        {
            const OwnersShown shown(c.shows == Shows::eOneOwner ? fs::path() : run);
            const testing::PermissionBitsBind bind;
            recovered = RecoverIn(folder, &said, StemLock::eHeld);
        }
        fs::permissions(folder.Path(), fs::perms::owner_all);
        EXPECT_EQ(recovered, c.recovered) << said;
        const bool left = c.recovered == Recovered::eNothing;
        EXPECT_EQ(RunFolders(folder),
                  left ? std::vector<std::string>{run.filename()} : std::vector<std::string>{})
            << said;
        if (left) {
            EXPECT_NE(said.find(run.string() + " left as it is: another user's"), std::string::npos) << said;
        }
        EXPECT_EQ(Finals(folder).at("in.fbx.bin"),
                  c.recovered == Recovered::eFinished ? "new model" : "old model");
    }
}

// Another user who may remove the user's entries beside the names: their folder at the
// run's pattern shows them as its owner, and each entry the user's recovery makes at the
// pattern is swapped, as soon as it is made, for a folder of theirs.
class ProbeSwappedForAnothers {
public:
    explicit ProbeSwappedForAnothers(const fs::path& run)
        : mAnswers(
              [this](struct stat& status) {
                  if (IsTheirs(status.st_dev, status.st_ino)) status.st_uid = mOther;
              },
              [this](struct statx& status) {
                  if (IsTheirs(makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino))
                      status.stx_uid = mOther;
              }),
          mMkdirAt([this](auto passOn, int folder, const char* name, mode_t mode) {
              const int made = passOn(folder, name, mode);
              if (made == 0) Swap(folder, name, AT_REMOVEDIR);
              return made;
          }),
          mOpenAt([this](auto passOn, int folder, const char* name, int flags, mode_t mode) {
              const int made = passOn(folder, name, flags, mode);
              if (made >= 0 && (flags & O_CREAT) != 0) Swap(folder, name, 0);
              return made;
          }) {
        struct stat folder {};
        EXPECT_EQ(lstat(run.c_str(), &folder), 0);
        mTheirs.emplace_back(folder.st_dev, folder.st_ino);
    }

    // The folders of theirs put at the names the user made.
    size_t Swaps() const { return mTheirs.size() - 1; }

private:
    bool IsTheirs(dev_t device, ino_t inode) const {
        for (const auto& [theirDevice, theirInode] : mTheirs)
            if (device == theirDevice && inode == theirInode) return true;
        return false;
    }
    void Swap(int folder, const char* name, int removal) {
        if (std::string_view(name).rfind(".in.fbx.tarvik-", 0) != 0) return;
        struct stat theirs {};
        if (::unlinkat(folder, name, removal) != 0 || ::mkdirat(folder, name, 0777) != 0 ||
            ::fstatat(folder, name, &theirs, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        mTheirs.emplace_back(theirs.st_dev, theirs.st_ino);
    }

    const uid_t mOther = geteuid() + 1;
    std::vector<std::pair<dev_t, ino_t>> mTheirs;
    testing_support::StatusAnswers mAnswers;
    testing_support::SystemCallStandIn<&platform::SystemCalls::mkdirat> mMkdirAt;
    testing_support::SystemCallStandIn<&platform::SystemCalls::openat> mOpenAt;
};

// What the file system shows of an entry the user makes is read from what the user
// made, never by its name: another user's folder at the name meanwhile neither makes
// their run folder the user's nor is removed.
TEST(FbxRunFolderRecovery, AProbeSwappedForAnothersEntryTellsNoOneOwner) {
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "no list");
        TempFolder folder;
        const fs::path run = KilledRunOverTheEarlier(folder, listed);
        ASSERT_FALSE(run.empty());
        std::string said;
        Recovered recovered;
        size_t swaps = 0;
        {
            const ProbeSwappedForAnothers swapped(run);
            recovered = RecoverIn(folder, &said, StemLock::eHeld);
            swaps = swapped.Swaps();
        }
        EXPECT_EQ(swaps, 1u) << said;
        EXPECT_EQ(recovered, Recovered::eNothing) << said;
        EXPECT_NE(said.find(run.string() + " left as it is: another user's"), std::string::npos) << said;
        // Theirs and the folder put at the probe's name both stay.
        EXPECT_EQ(RunFolders(folder).size(), 1 + swaps) << said;
        EXPECT_TRUE(fs::is_directory(run));
        EXPECT_EQ(Finals(folder), kEarlier) << said;
    }
}

// A probe a kill left beside the names (an empty file of the user's at the pattern)
// goes with the next recovery, on a file system showing one owner too; any other file
// there stays, said.
TEST(FbxRunFolderRecovery, AProbeAKillLeftGoes) {
    const struct {
        const char* label;
        const char* bytes;
        bool secondName;
        bool oneOwner;
        bool goes;
    } cases[] = {{"a probe left", "", false, false, true},
                 {"a probe left, one owner shown", "", false, true, true},
                 {"a file with bytes", "notes", false, false, false},
                 {"an empty file with a second name", "", true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        WriteEarlier(folder);
        const std::string probe = ".in.fbx.tarvik-Ab3dE6";
        folder.Write(probe, c.bytes);
        if (c.secondName) fs::create_hard_link(folder.Path() / probe, folder.Path() / "elsewhere");
        std::string said;
        Recovered recovered;
        {
            std::optional<OwnersShown> shown;
            if (c.oneOwner) shown.emplace();
            recovered = RecoverIn(folder, &said, StemLock::eHeld);
        }
        EXPECT_EQ(recovered, c.goes ? Recovered::eRemoved : Recovered::eNothing) << said;
        EXPECT_EQ(fs::exists(folder.Path() / probe), !c.goes) << said;
        EXPECT_EQ(said, c.goes ? "" : folder.File(probe) + " left as it is: not a folder");
        EXPECT_EQ(RunFolders(folder).size(), c.goes ? 0u : 1u);
    }
}

// The look for links below a killed run's folder rewinds each folder it comes back up
// to: a rewind the system refuses is a look refused, said with its reason, and the
// folder stays with its list for a later run.
TEST(FbxRunFolderRecovery, ARefusedRewindIsALookRefused) {
    TempFolder folder;
    const fs::path run = KilledRunOverTheEarlier(folder, true);
    ASSERT_FALSE(run.empty());
    std::string said;
    Recovered recovered;
    {
        const auto failingDisk = testing_support::Refused<&platform::SystemCalls::lseek>(EIO);
        recovered = RecoverIn(folder, &said, StemLock::eHeld);
    }
    EXPECT_EQ(recovered, Recovered::eUnfinished) << said;
    EXPECT_NE(said.find("could not examine " + run.string() + ": " + platform::ErrorText(EIO)),
              std::string::npos)
        << said;
    EXPECT_TRUE(fs::exists(run / "list"));
    EXPECT_EQ(Finals(folder), kEarlier);
    EXPECT_EQ(RecoverIn(folder, &said, StemLock::eHeld), Recovered::eFinished) << said;
}

// Where every entry shows one owner, not the user, a run commits its set, the media
// in a run folder of their own too: its own folders show that owner as well.
TEST(FbxRunFolderRecovery, WhereTheFileSystemShowsOneOwnerARunCommits) {
    for (const bool ownMedia : {false, true}) {
        SCOPED_TRACE(ownMedia ? "media in a folder of their own" : "one run folder");
        TempFolder folder;
        WriteEarlier(folder);
        Committed committed;
        {
            const OwnersShown shown;
            committed = RunOver(folder, kNew, ownMedia);
        }
        EXPECT_EQ(committed, Committed::eDone);
        EXPECT_EQ(Finals(folder), kNew);
        EXPECT_TRUE(AllRunFolders(folder).empty());
    }
}

// Two recoveries whose stems share the pattern (an input's and its media folder's,
// their names sharing 240 bytes) see the same entries: given what the first said, the
// second says none of it again, and adds what it has of its own.
TEST(FbxRunFolderRecovery, RecoveriesSharingThePatternSayEachLineOnce) {
    const std::string shared(240, 'n');
    const std::string stems[] = {shared + ".fbx", shared + ".fbm"};
    TempFolder folder;
    std::string name;
    {
        FbxRunFolder run;
        ASSERT_TRUE(run.Make(folder.Path().c_str(), stems[0].c_str()));
        name = fs::path(run.Path()).filename();
    }
    folder.Write(name, "not a run's");
    const auto noNames = [](const char*, FbxRunFolder::NameUse) { return false; };
    FbxCharString said;
    said.AssignText("said before");
    for (const std::string& stem : stems) {
        EXPECT_EQ(FbxRunFolder::Recover(folder.Path().c_str(), stem.c_str(), StemLock::eHeld, noNames, &said),
                  Recovered::eNothing);
    }
    EXPECT_EQ(std::string(said.Text()), "said before; " + folder.File(name) + " left as it is: not a folder");
}

// A folder so deep that the longest final name, "in.fbm/skin.png", makes a path as long
// as the system takes: a run folder's own paths there (its name is longer) pass it.
fs::path DeepFolder(const TempFolder& folder) {
    const size_t length = platform::kPathRoom - 1 - std::strlen("/in.fbm/skin.png");
    fs::path deep = folder.Path();
    while (deep.string().size() + 201 < length) deep /= std::string(200, 'd');
    deep /= std::string(length - deep.string().size() - 1, 'e');
    fs::create_directories(deep);
    return deep;
}

// The run folders in the deep folder, and whether one holds a list: read from the
// folder open, as their own paths are too long for a look by path.
struct DeepRuns {
    size_t count = 0;
    bool listed = false;
};
DeepRuns LookInDeep(const fs::path& deep) {
    DeepRuns runs;
    const int folder = open(deep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return runs;
    for (const auto& entry : fs::directory_iterator(deep)) {
        const std::string name = entry.path().filename();
        if (name.rfind(".in.fbx.tarvik-", 0) != 0) continue;
        ++runs.count;
        runs.listed = runs.listed || faccessat(folder, (name + "/list").c_str(), F_OK, 0) == 0;
    }
    close(folder);
    return runs;
}

fs::path gDeep;
int32_t gDeepListedStep = 0;
void NoteTheDeepList(int32_t step) {
    if (gDeepListedStep == 0 && LookInDeep(gDeep).listed) gDeepListedStep = step;
}

// A new model and texture over an earlier model, committed in the deep folder.
void RunInDeep(const fs::path& deep) {
    FbxRunFolder run;
    if (!run.Make(deep.c_str(), kStem)) return;
    for (const char* name : {"in.fbx.bin", "in.fbm/skin.png"}) {
        int descriptor = -1;
        if (run.Stage(name, descriptor) < 0) return;
        WriteAll(descriptor, std::string("new ") + name);
    }
    run.Commit();
}

std::string BytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "none";
}

// A run killed before its point, at it and as it takes its names, in a folder where
// its run folder's own paths are longer than the system takes: the next recovery
// reaches the folder by name from the one holding it, as the run did, and removes it
// (the earlier model as it was) or finishes its commit (the new set in place).
TEST(FbxRunFolderRecovery, ARunFolderPastTheLongestPathIsRecovered) {
    int32_t point = 0;
    {
        TempFolder folder;
        gDeep = DeepFolder(folder);
        gDeepListedStep = 0;
        FbxSetRunFolderStepHook(NoteTheDeepList);
        RunInDeep(gDeep);
        FbxSetRunFolderStepHook(nullptr);
        point = gDeepListedStep;
        ASSERT_GT(point, 1);
        EXPECT_EQ(BytesOf(gDeep / "in.fbm/skin.png"), "new in.fbm/skin.png");
    }
    const struct {
        const char* what;
        int32_t step;
        Recovered recovered;
        const char* model;
        const char* texture;
    } kills[] = {
        {"before the point", point - 1, Recovered::eRemoved, "old model", "none"},
        {"at the point", point, Recovered::eFinished, "new in.fbx.bin", "new in.fbm/skin.png"},
        {"taking the names", point + 2, Recovered::eFinished, "new in.fbx.bin", "new in.fbm/skin.png"},
    };
    for (const auto& kill : kills) {
        SCOPED_TRACE(kill.what);
        TempFolder folder;
        const fs::path deep = DeepFolder(folder);
        std::ofstream(deep / "in.fbx.bin") << "old model";
        ASSERT_TRUE(KilledAt(kill.step, [&deep] { RunInDeep(deep); }));
        ASSERT_EQ(LookInDeep(deep).count, 1u);
        FbxCharString said;
        const auto isOutputName = [](const char* name, FbxRunFolder::NameUse use) {
            return IsOutputName(name, use);
        };
        EXPECT_EQ(FbxRunFolder::Recover(deep.c_str(), kStem, StemLock::eNone, isOutputName, &said, nullptr,
                                        nullptr, "in.fbm"),
                  kill.recovered)
            << said.Text();
        EXPECT_EQ(LookInDeep(deep).count, 0u) << said.Text();
        EXPECT_EQ(BytesOf(deep / "in.fbx.bin"), kill.model);
        EXPECT_EQ(BytesOf(deep / "in.fbm/skin.png"), kill.texture);
        // What a failed recovery leaves is past a path's reach for the folder's own removal.
        platform::RemoveFolderTree((folder.Path() / std::string(200, 'd')).c_str());
    }
}

}  // namespace vuvuvu::run_folder_test::recovery_test
