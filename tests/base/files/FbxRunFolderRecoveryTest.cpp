// A recovery leaves nothing a later one cannot clear: a run folder cut short in its
// removal (a kill, a refusal) keeps its mark until the rest is gone; a mark naming a
// live process is a killed run's where the stem's lock holds; and a list is the run's
// only where it lets go what a run lets go.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/base/files/FbxRunFolderTesting.h"
#include "tests/support/FbxPermissionBitsBind.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/files/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/internal/FbxRunFolder.h"
#include "vuvuvu/base/files/internal/FbxRunFolderSteps.h"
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

std::vector<std::string> AllRunFolders(const TempFolder& folder) {
    std::vector<std::string> found = RunFolders(folder);
    if (fs::is_directory(folder.Path() / "in.fbm"))
        for (const std::string& own : RunFolders(folder, "in.fbm")) found.push_back("in.fbm/" + own);
    return found;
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

// Kills the process once a run folder beside the names holds its list: a run killed at
// its point, no name touched.
fs::path gListedIn;
void KillOnceListed(int32_t) {
    for (const auto& entry : fs::directory_iterator(gListedIn))
        if (fs::exists(entry.path() / "list")) raise(SIGKILL);
}

// A run killed at its point over the earlier set: its new model and media staged, the
// names given let go.
void KillAtThePoint(const TempFolder& folder, const std::vector<std::string>& goes) {
    gListedIn = folder.Path();
    ASSERT_TRUE(KilledAt(0, [&folder, &goes] {
        FbxRunFolder* run = new FbxRunFolder;  // left as a kill leaves it
        StageModel(folder, *run);
        int descriptor = -1;
        if (run->Stage("in.fbm/maps/normal.png", descriptor) < 0) _exit(1);
        WriteAll(descriptor, "new normal");
        for (const std::string& name : goes) run->Goes(name.c_str());
        FbxSetRunFolderStepHook(KillOnceListed);
        run->Commit();
    }));
    ASSERT_EQ(RunFolders(folder).size(), 1u);
}

// A folder of the run's the user made read-only, holding a file: its removal is
// refused while the permission bits bind.
void HoldBelow(const fs::path& run) {
    fs::create_directories(run / "new/held");
    std::ofstream(run / "new/held/file") << "held";
    fs::permissions(run / "new/held", fs::perms::owner_read | fs::perms::owner_exec);
}

// A run folder left by a run killed before its point, holding the new model and media.
void KillBeforeThePoint(const TempFolder& folder) {
    ASSERT_TRUE(KilledAt(0, [&folder] {
        FbxRunFolder* run = new FbxRunFolder;  // left as a kill leaves it
        StageModel(folder, *run);
        int descriptor = -1;
        if (run->Stage("in.fbm/maps/normal.png", descriptor) < 0) _exit(1);
        WriteAll(descriptor, "new normal");
        raise(SIGKILL);
    }));
}

// A failed run whose clean-up is refused part way.
// The one folder a run over the earlier set leaves, killed once its list is whole or
// before it; empty where it left none or more.
fs::path KilledRunOverTheEarlier(const TempFolder& folder, bool listed) {
    WriteEarlier(folder);
    if (listed) {
        KillAtThePoint(folder, {});
    } else {
        KillBeforeThePoint(folder);
    }
    const std::vector<std::string> runs = RunFolders(folder);
    return runs.size() == 1 ? folder.Path() / runs[0] : fs::path();
}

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

// A symbolic link in a killed run's folder, where its steps would pass, to a folder of
// the user's (at "new", at "new/in.fbm", at "old"): a run makes none, so the folder is
// no run's. Past its point it is left as it is and said, and nothing is moved through
// the link, the user's files staying where they are; before it the folder goes, the
// link with it and nothing behind it.
TEST(FbxRunFolderRecovery, NoLinkInARunFolderIsFollowed) {
    const struct {
        const char* link;
        bool listed;
    } cases[] = {{"new", true}, {"new/in.fbm", true}, {"old", true}, {"new", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + (c.listed ? ", past the point" : ", before it"));
        TempFolder folder;
        const fs::path run = KilledRunOverTheEarlier(folder, c.listed);
        ASSERT_FALSE(run.empty());
        const TempFolder user;
        const std::string linked = c.link;
        if (linked == "new") {
            user.Write("in.fbx.bin", "the user's model");
            fs::create_directories(user.Path() / "in.fbm/maps");
            user.Write("in.fbm/maps/normal.png", "the user's normal");
        } else if (linked == "new/in.fbm") {
            fs::create_directories(user.Path() / "maps");
            user.Write("maps/normal.png", "the user's normal");
        }
        fs::remove_all(run / linked);
        fs::create_directory_symlink(user.Path(), run / linked);
        const FolderEntries users = EntriesBelow(user.Path(), BytesAsTheyAre);
        std::string said;
        const Recovered recovered = RecoverIn(folder, &said);
        EXPECT_EQ(EntriesBelow(user.Path(), BytesAsTheyAre), users) << said;
        // The link left in the run folder is not listed with the final names.
        if (c.listed) fs::remove(run / linked);
        EXPECT_EQ(Finals(folder), kEarlier) << said;
        if (c.listed) {
            EXPECT_EQ(recovered, Recovered::eNothing) << said;
            EXPECT_EQ(RunFolders(folder).size(), 1u);
            EXPECT_NE(said.find(run.string() + " left as it is: " + (run / linked).string() +
                                " is a symbolic link, which no run makes"),
                      std::string::npos)
                << said;
        } else {
            EXPECT_EQ(recovered, Recovered::eRemoved) << said;
            EXPECT_TRUE(RunFolders(folder).empty());
        }
    }
}

}  // namespace vuvuvu::run_folder_test::recovery_test
