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

// The mark of a run killed where process ids are reused (a container's run names
// process 2), or of one whose number a live process has now: while this run holds
// the stem's lock no other run of the stem is live, so the folder is a killed run's.
// Only where no lock holds does a live process keep it.
TEST(FbxRunFolderRecovery, AMarkNamingALiveProcessIsAKilledRunsWhileTheLockHolds) {
    const std::string boot = ThisBoot();
    ASSERT_EQ(boot.size(), 36u);
    const struct {
        pid_t named;
        StemLock lock;
        Recovered recovered;
    } cases[] = {{1, StemLock::eHeld, Recovered::eRemoved},
                 {getppid(), StemLock::eHeld, Recovered::eRemoved},
                 {1, StemLock::eNone, Recovered::eNothing},
                 {getppid(), StemLock::eNone, Recovered::eNothing}};
    for (const auto& c : cases) {
        SCOPED_TRACE("process " + std::to_string(c.named) + (c.lock == StemLock::eHeld ? ", locked" : ""));
        TempFolder folder;
        WriteEarlier(folder);
        KillBeforeThePoint(folder);
        ASSERT_EQ(RunFolders(folder).size(), 1u);
        const fs::path run = folder.Path() / RunFolders(folder)[0];
        std::ofstream(run / "tarvik-run", std::ios::trunc) << "tarvik-run " << c.named << " " << boot << "\n";
        std::string said;
        EXPECT_EQ(RecoverIn(folder, &said, c.lock), c.recovered) << said;
        const bool left = c.recovered == Recovered::eNothing;
        EXPECT_EQ(RunFolders(folder).size(), left ? 1u : 0u);
        if (left) {
            EXPECT_NE(said.find("process " + std::to_string(c.named) + ", is still going"), std::string::npos)
                << said;
        }
        EXPECT_EQ(Finals(folder), kEarlier);
    }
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

}  // namespace vuvuvu::run_folder_test::recovery_test
