// A run's own folder and its one commit point: the final names hold the earlier set
// or the whole new one however a run or its recovery ends (a kill at each step, a
// torn list), a file saved at a final name meanwhile stays, and entries shaped like a
// run's that are not one are left as they are.

#include "vuvuvu/base/files/internal/FbxRunFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxFolderEntries.h"
#include "tests/support/FbxPermissionBitsBind.h"
#include "vuvuvu/base/files/internal/FbxRunFolderSteps.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

// A namespace of its own: the test sources are compiled together.
namespace vuvuvu::run_folder_test {

namespace fs = std::filesystem;
using testing_support::BytesAsTheyAre;
using testing_support::EntriesBelow;
using testing_support::FolderEntries;
using testing_support::TempFolder;
using Committed = FbxRunFolder::Committed;
using Recovered = FbxRunFolder::Recovered;

constexpr const char* kStem = "in.fbx";

bool IsOutputName(const char* name) {
    const std::string text = name;
    return text == "in.fbx.bin" || text == "in.fbx.bin.txt" || text == "in.fbx.anm" ||
           text == "in.fbx.anm.txt" || text.rfind("in.fbm/", 0) == 0;
}

// The folder's entries but the run folders, which RunFolders lists.
FolderEntries Finals(const TempFolder& folder) {
    FolderEntries entries;
    for (const auto& [name, what] : EntriesBelow(folder.Path(), BytesAsTheyAre))
        if (name.rfind(".in.fbx.tarvik-", 0) != 0) entries[name] = what;
    return entries;
}

std::vector<std::string> RunFolders(const TempFolder& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        if (entry.path().filename().string().rfind(".in.fbx.tarvik-", 0) == 0)
            found.push_back(entry.path().filename());
    return found;
}

void WriteAll(int descriptor, const std::string& bytes) {
    ASSERT_EQ(write(descriptor, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(descriptor);
}

const FolderEntries kEarlier = {{"in.fbx.bin", "old model"},
                                {"in.fbx.bin.txt", "old summary"},
                                {"in.fbx.anm", "old animation"},
                                {"in.fbx.anm.txt", "old animation summary"},
                                {"in.fbm", "folder"},
                                {"in.fbm/skin.png", "old skin"}};
const FolderEntries kNew = {{"in.fbx.bin", "new model"}, {"in.fbx.bin.txt", "new summary"},
                            {"in.fbm", "folder"},        {"in.fbm/skin.png", "new skin"},
                            {"in.fbm/maps", "folder"},   {"in.fbm/maps/normal.png", "new normal"}};

void WriteEarlier(const TempFolder& folder) {
    fs::create_directory(folder.Path() / "in.fbm");
    for (const auto& [name, bytes] : kEarlier)
        if (bytes != "folder") folder.Write(name, bytes);
}

// A run over the earlier set: a scene without animation, with a new texture in a new
// folder. The commit's answer.
Committed RunOver(const TempFolder& folder) {
    FbxRunFolder run;
    if (!run.Make(folder.Path().c_str(), kStem)) return Committed::eNotPointed;
    for (const auto& [name, bytes] : kNew) {
        if (bytes == "folder") continue;
        int descriptor = -1;
        if (run.Stage(name.c_str(), descriptor) < 0) return Committed::eNotPointed;
        WriteAll(descriptor, bytes);
    }
    run.Goes("in.fbx.anm");
    run.Goes("in.fbx.anm.txt");
    return run.Commit();
}

Recovered RecoverIn(const TempFolder& folder, std::string* said = nullptr) {
    FbxCharString text;
    const auto isOutputName = [](const char* name) { return IsOutputName(name); };
    const Recovered recovered = FbxRunFolder::Recover(folder.Path().c_str(), kStem, isOutputName, &text);
    if (said) *said = text.Text();
    return recovered;
}

std::atomic<int32_t> gKillAt{0};
std::atomic<int32_t> gLastStep{0};
void KillAtStep(int32_t step) {
    gLastStep = step;
    if (step == gKillAt) raise(SIGKILL);
}

// Runs `work` in a child killed at its step `step` (0: never); whether it was killed.
template <typename Work>
bool KilledAt(int32_t step, Work work) {
    const pid_t child = fork();
    if (child == 0) {
        gKillAt = step;
        FbxSetRunFolderStepHook(KillAtStep);
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The staged files flushed by one write-back of the file system, or, where the system
// would not tell that one failed, each file and folder (more steps): the same set.
TEST(FbxRunFolder, ACommitTakesEveryNameAndLeavesNoFolder) {
    int32_t steps[2] = {};
    for (const bool untold : {false, true}) {
        SCOPED_TRACE(untold ? "each file flushed" : "the file system flushed");
        TempFolder folder;
        WriteEarlier(folder);
        platform::SetFileSystemSyncUntoldForTests(untold);
        gKillAt = 0;
        FbxSetRunFolderStepHook(KillAtStep);
        EXPECT_EQ(RunOver(folder), Committed::eDone);
        FbxSetRunFolderStepHook(nullptr);
        platform::SetFileSystemSyncUntoldForTests(false);
        steps[untold] = gLastStep;
        EXPECT_EQ(Finals(folder), kNew);
        EXPECT_TRUE(RunFolders(folder).empty());
    }
    EXPECT_GT(steps[1], steps[0]);
}

// The run's folder made over the earlier set, with a new model staged.
void StageModel(const TempFolder& folder, FbxRunFolder& run) {
    ASSERT_TRUE(run.Make(folder.Path().c_str(), kStem));
    int descriptor = -1;
    ASSERT_GE(run.Stage("in.fbx.bin", descriptor), 0);
    WriteAll(descriptor, "new model");
}

TEST(FbxRunFolder, ARunEndedBeforeItsPointLeavesEveryNameAsItWas) {
    TempFolder folder;
    WriteEarlier(folder);
    {
        FbxRunFolder run;
        StageModel(folder, run);
        EXPECT_TRUE(fs::exists(run.Path()));
        EXPECT_EQ(fs::status(run.Path()).permissions(), fs::perms::owner_all);
    }
    EXPECT_EQ(Finals(folder), kEarlier);
    EXPECT_TRUE(RunFolders(folder).empty());
}

// Makes `to` hold what `from` holds, modes included.
void CopyFolder(const TempFolder& from, const TempFolder& to) {
    for (const auto& entry : fs::directory_iterator(to.Path())) fs::remove_all(entry.path());
    fs::copy(from.Path(), to.Path(), fs::copy_options::recursive);
}

// A kill at every step of a run, then, from that state, one at every step of the
// recovery that follows, then a whole recovery: the earlier set or the whole new one,
// no run folder left.
TEST(FbxRunFolder, AKillAtAnyStepOfARunOrItsRecoveryLeavesOneWholeSet) {
    bool sawNew = false;
    bool sawEarlier = false;
    for (int32_t step = 1;; ++step) {
        TempFolder killed;
        WriteEarlier(killed);
        if (!KilledAt(step, [&killed] { RunOver(killed); })) {
            EXPECT_EQ(Finals(killed), kNew);
            break;
        }
        for (int32_t recoveryStep = 1;; ++recoveryStep) {
            TempFolder folder;
            CopyFolder(killed, folder);
            const bool recoveryKilled = KilledAt(recoveryStep, [&folder] { RecoverIn(folder); });
            std::string said;
            const Recovered recovered = RecoverIn(folder, &said);
            const std::string where = "run killed at " + std::to_string(step) + ", recovery at " +
                                      std::to_string(recoveryKilled ? recoveryStep : 0);
            EXPECT_NE(recovered, Recovered::eUnfinished) << where << ": " << int(recovered) << " " << said;
            const FolderEntries finals = Finals(folder);
            EXPECT_TRUE(finals == kEarlier || finals == kNew) << where;
            sawNew = sawNew || finals == kNew;
            sawEarlier = sawEarlier || finals == kEarlier;
            EXPECT_TRUE(RunFolders(folder).empty()) << where;
            if (!recoveryKilled) break;
        }
    }
    EXPECT_TRUE(sawNew && sawEarlier);
}

// The step before which a run over the folder is killed with its list whole and no
// name taken: the first at which a kill leaves a list.
int32_t ThePointsStep() {
    for (int32_t step = 1;; ++step) {
        TempFolder folder;
        WriteEarlier(folder);
        if (!KilledAt(step, [&folder] { RunOver(folder); })) return 0;
        const std::vector<std::string> runs = RunFolders(folder);
        if (runs.size() == 1 && fs::exists(folder.Path() / runs[0] / "list")) return step;
    }
}

// A list cut at any byte is no list: the folder goes, every name as it was.
TEST(FbxRunFolder, ATornListIsNoList) {
    TempFolder model;
    const int32_t pointStep = ThePointsStep();
    ASSERT_GT(pointStep, 0);
    TempFolder folder;
    WriteEarlier(folder);
    ASSERT_TRUE(KilledAt(pointStep, [&folder] { RunOver(folder); }));
    const fs::path run = folder.Path() / RunFolders(folder).at(0);
    std::string list;
    {
        std::ifstream in(run / "list", std::ios::binary);
        list.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(list.size(), 20u);
    const fs::path kept = model.Path() / "run";
    fs::copy(run, kept, fs::copy_options::recursive);
    for (size_t cut = 0; cut < list.size(); ++cut) {
        fs::remove_all(run);
        fs::copy(kept, run, fs::copy_options::recursive);
        fs::resize_file(run / "list", cut);
        EXPECT_EQ(RecoverIn(folder), Recovered::eRemoved) << "cut at " << cut;
        EXPECT_EQ(Finals(folder), kEarlier) << "cut at " << cut;
        EXPECT_TRUE(RunFolders(folder).empty());
    }
    // Whole, the same list goes forward.
    fs::copy(kept, run, fs::copy_options::recursive);
    EXPECT_EQ(RecoverIn(folder), Recovered::eFinished);
    EXPECT_EQ(Finals(folder), kNew);
}

// A file saved at a final name between its earlier file's move and the staged file's
// naming stays; the run's file stays in the run's folder, both said.
std::string gSavedAt;
void SaveInTheWindow(int32_t) {
    const fs::path name = gSavedAt;
    const fs::path run = name.parent_path();
    for (const auto& entry : fs::directory_iterator(run))
        if (entry.path().filename().string().rfind(".in.fbx.tarvik-", 0) == 0 &&
            fs::exists(entry.path() / "old" / "0") && !fs::exists(name)) {
            std::ofstream(name) << "the user's save";
        }
}

TEST(FbxRunFolder, AFileSavedAtANameInTheWindowStays) {
    TempFolder folder;
    WriteEarlier(folder);
    gSavedAt = folder.File("in.fbx.bin");
    FbxRunFolder run;
    StageModel(folder, run);
    FbxSetRunFolderStepHook(SaveInTheWindow);
    const Committed committed = run.Commit();
    FbxSetRunFolderStepHook(nullptr);
    EXPECT_EQ(committed, Committed::eUnfinished);
    EXPECT_EQ(run.SystemError(), EEXIST);
    EXPECT_EQ(run.FailedPath(), gSavedAt);
    const std::string kept = std::string(run.Path()) + "/kept/0";
    EXPECT_NE(std::string(run.Said()).find(gSavedAt), std::string::npos) << run.Said();
    EXPECT_NE(std::string(run.Said()).find(kept), std::string::npos) << run.Said();
    FolderEntries expected = kEarlier;
    expected["in.fbx.bin"] = "the user's save";
    EXPECT_EQ(Finals(folder), expected);
    {
        // Closed before the recovery: FUSE keeps a file removed while open as another.
        std::ifstream in(kept);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "new model");
    }
    // The next recovery removes what is left, the user's file kept.
    std::string said;
    EXPECT_EQ(RecoverIn(folder, &said), Recovered::eRemoved) << said;
    EXPECT_EQ(Finals(folder), expected);
}

// A step refused after the point, before any staged file has its name, is taken back:
// the names as they were. Once one has its name, the rest is the next recovery's.
// The run's "old" folder turned into a file once the list is there: every move into it
// is refused (ENOTDIR), whoever runs.
fs::path gBlockedOld;
void BlockOldFolder(int32_t) {
    if (!gBlockedOld.empty() && fs::exists(gBlockedOld.parent_path() / "list")) {
        fs::remove(gBlockedOld);
        std::ofstream(gBlockedOld) << "no folder";
        gBlockedOld.clear();
    }
}

TEST(FbxRunFolder, ARefusedMoveAfterThePointFailsTheRunWithOneWholeSet) {
    TempFolder folder;
    WriteEarlier(folder);
    {
        FbxRunFolder run;
        StageModel(folder, run);
        run.Goes("in.fbx.anm");
        gBlockedOld = fs::path(run.Path()) / "old";
        FbxSetRunFolderStepHook(BlockOldFolder);
        const Committed committed = run.Commit();
        FbxSetRunFolderStepHook(nullptr);
        EXPECT_EQ(committed, Committed::eTakenBack);
        EXPECT_EQ(run.SystemError(), ENOTDIR);
        EXPECT_EQ(run.FailedPath(), folder.File("in.fbx.anm"));
    }
    EXPECT_EQ(Finals(folder), kEarlier);
    EXPECT_TRUE(RunFolders(folder).empty());
}

// Entries shaped like a run's that are none (the user's own, another's, a link, a
// folder without the mark, one others may write to) are left as they are; an empty
// folder at the pattern is a run killed as it made its folder.
TEST(FbxRunFolder, EntriesThatAreNoRunsAreLeftAsTheyAre) {
    TempFolder folder;
    WriteEarlier(folder);
    folder.Write("in.fbx.bin.backup", "the user's backup");
    folder.Write(".in.fbx.tarvik-file00", "a file at a run's name");
    fs::create_directory(folder.Path() / ".in.fbx.tarvik-nomark");
    folder.Write(".in.fbx.tarvik-nomark/in.fbx.bin", "the user's own");
    fs::create_directory_symlink(folder.Path() / "in.fbm", folder.Path() / ".in.fbx.tarvik-link00");
    fs::create_directory(folder.Path() / ".in.fbx.tarvik-mode00");
    folder.Write(".in.fbx.tarvik-mode00/tarvik-run", "");
    fs::permissions(folder.Path() / ".in.fbx.tarvik-mode00", fs::perms::all);
    fs::permissions(folder.Path(), fs::perms::owner_all);
    const FolderEntries before = EntriesBelow(folder.Path(), BytesAsTheyAre);
    fs::create_directory(folder.Path() / ".in.fbx.tarvik-empty0");
    std::string said;
    EXPECT_EQ(RecoverIn(folder, &said), Recovered::eRemoved);
    EXPECT_EQ(EntriesBelow(folder.Path(), BytesAsTheyAre), before);
    for (const char* left : {"file00", "nomark", "link00", "mode00"})
        EXPECT_NE(said.find(std::string(".in.fbx.tarvik-") + left), std::string::npos) << said;
}

// exFAT shows 0777 for every entry: a run folder as open as its parent is trusted, one
// more open than its parent is not.
TEST(FbxRunFolder, AFolderAsOpenAsItsParentIsTrusted) {
    const struct {
        fs::perms parent;
        Recovered recovered;
    } cases[] = {{fs::perms::all, Recovered::eFinished},
                 {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  Recovered::eNothing},
                 {fs::perms::all | fs::perms::sticky_bit, Recovered::eNothing}};
    for (const auto& c : cases) {
        TempFolder folder;
        WriteEarlier(folder);
        const int32_t pointStep = ThePointsStep();
        ASSERT_TRUE(KilledAt(pointStep, [&folder] { RunOver(folder); }));
        const fs::path run = folder.Path() / RunFolders(folder).at(0);
        for (const auto& entry : fs::recursive_directory_iterator(run))
            fs::permissions(entry.path(), fs::perms::all);
        fs::permissions(run, fs::perms::all);
        fs::permissions(folder.Path(), c.parent);
        std::string said;
        EXPECT_EQ(RecoverIn(folder, &said), c.recovered) << said;
        fs::permissions(folder.Path(), fs::perms::owner_all);
        if (c.recovered == Recovered::eFinished) {
            EXPECT_EQ(Finals(folder), kNew);
        } else {
            EXPECT_EQ(Finals(folder), kEarlier);
            EXPECT_NE(said.find("others may write to it"), std::string::npos) << said;
        }
    }
}

// A folder the user may write but not read hides its runs: the recovery is refused,
// not taken for one that found none, and the killed run's folder stays for a later one.
TEST(FbxRunFolder, AFolderThatCannotBeListedFailsTheRecovery) {
    TempFolder folder;
    WriteEarlier(folder);
    ASSERT_TRUE(KilledAt(ThePointsStep(), [&folder] { RunOver(folder); }));
    fs::permissions(folder.Path(), fs::perms::owner_write | fs::perms::owner_exec);
    std::string said;
    Recovered recovered;
    {
        const testing::PermissionBitsBind bind;
        recovered = RecoverIn(folder, &said);
    }
    fs::permissions(folder.Path(), fs::perms::owner_all);
    EXPECT_EQ(recovered, Recovered::eUnfinished);
    EXPECT_NE(said.find("could not read "), std::string::npos) << said;
    EXPECT_EQ(RunFolders(folder).size(), 1u);
    EXPECT_EQ(RecoverIn(folder), Recovered::eFinished);
    EXPECT_EQ(Finals(folder), kNew);
}

// Two names the run stages that the file system takes for one fail the second's
// staging, naming the first.
TEST(FbxRunFolder, ANameStagedTwiceIsRefusedNamingTheOther) {
    TempFolder folder;
    FbxRunFolder run;
    ASSERT_TRUE(run.Make(folder.Path().c_str(), kStem));
    int descriptor = -1;
    ASSERT_GE(run.Stage("in.fbm/Skin.png", descriptor), 0);
    close(descriptor);
    EXPECT_LT(run.Stage("in.fbm/Skin.png", descriptor), 0);
    EXPECT_EQ(run.SystemError(), EEXIST);
    EXPECT_STREQ(run.ClashingName(), "in.fbm/Skin.png");
    for (const char* refused : {"", "/abs", "in.fbm/../x", "in.fbm//x", "."}) {
        EXPECT_LT(run.Stage(refused, descriptor), 0) << refused;
        EXPECT_EQ(run.SystemError(), EINVAL);
    }
}

}  // namespace vuvuvu::run_folder_test
