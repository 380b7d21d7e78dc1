// A run's own folder and its one commit point: the final names hold the earlier set
// or the whole new one however a run or its recovery ends (a kill at each step, a
// torn list), a file saved at a final name meanwhile stays, and entries shaped like a
// run's that are not one are left as they are.

#include "vuvuvu/base/commit/internal/FbxRunFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/base/commit/FbxRunFolderTesting.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxFolderEntries.h"
#include "tests/support/FbxPermissionBitsBind.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/commit/internal/FbxRunFolderSteps.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

// A namespace of its own: the test sources are compiled together.
namespace vuvuvu::run_folder_test {

// Many staged files flushed by one write-back of the file system, or, where the system
// would not tell that one failed (here: has no such call), each file and folder (more
// steps); a few flushed each either way: the same set.
TEST(FbxRunFolder, ACommitTakesEveryNameAndLeavesNoFolder) {
    for (const bool ownMedia : {false, true})
        for (const int32_t media : {0, 40}) {
            FolderEntries staged = kNew;
            for (int32_t i = 0; i < media; ++i)
                staged["in.fbm/maps/m" + std::to_string(i) + ".png"] = "map " + std::to_string(i);
            int32_t steps[2] = {};
            for (const bool untold : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << media << " more files, write-back " << (untold ? "untold" : "told")
                             << (ownMedia ? ", own media" : ""));
                TempFolder folder;
                WriteEarlier(folder);
                gKillAt = 0;
                FbxSetRunFolderStepHook(KillAtStep);
                {
                    const auto noWriteBack = testing_support::Refused<&platform::SystemCalls::syncfs>(
                        ENOSYS, [untold](int) { return untold; });
                    EXPECT_EQ(RunOver(folder, staged, ownMedia), Committed::eDone);
                }
                FbxSetRunFolderStepHook(nullptr);
                steps[untold] = gLastStep;
                EXPECT_EQ(Finals(folder), staged);
                EXPECT_TRUE(RunFolders(folder).empty());
            }
            if (media == 0) {
                EXPECT_EQ(steps[1], steps[0]);
            } else {
                EXPECT_GT(steps[1], steps[0]);
            }
        }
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

// A child that makes its run folder over the earlier set, stages the new model, then
// writes to ready[1] and waits for go[1] to close; it ends as a killed run does, its
// folder left.
pid_t RunThatStops(const TempFolder& folder, const int* ready, const int* go) {
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(go[1]);
        FbxRunFolder* run = new FbxRunFolder;
        StageModel(folder, *run);
        char byte = 'r';
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        if (read(go[0], &byte, 1) < 0) _exit(1);
        _exit(0);
    }
    return child;
}

// Where locks hold nothing, a second run's recovery must not take a live run's folder
// for a killed one's: the mark names the run's process and boot.
TEST(FbxRunFolder, AFolderWhoseRunIsGoingIsLeft) {
    TempFolder folder;
    WriteEarlier(folder);
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = RunThatStops(folder, ready, go);
    close(ready[1]);
    close(go[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    std::string said;
    EXPECT_EQ(RecoverIn(folder, &said), Recovered::eNothing);
    EXPECT_EQ(RunFolders(folder).size(), 1u);
    EXPECT_NE(said.find("process " + std::to_string(child) + ", is still going"), std::string::npos) << said;
    close(go[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(RecoverIn(folder), Recovered::eRemoved);
    EXPECT_TRUE(RunFolders(folder).empty());
    EXPECT_EQ(Finals(folder), kEarlier);

    // Marks written by hand over a run's left folder: only a running process of this
    // boot other than the recovery's own keeps its folder.
    TempFolder model;
    WriteEarlier(model);
    TempFolder left;
    {
        FbxRunFolder run;
        StageModel(model, run);
        CopyFolder(model, left);
    }
    const std::string boot = ThisBoot();
    ASSERT_EQ(boot.size(), 36u);
    std::string otherBoot = boot;
    otherBoot[0] = otherBoot[0] == '0' ? '1' : '0';
    const std::string self = std::to_string(getpid());
    const struct {
        std::string mark;
        Recovered recovered;
    } cases[] = {{"", Recovered::eRemoved},
                 {"tarvik-run 1 " + boot + "\n", Recovered::eNothing},
                 {"tarvik-run 1 " + otherBoot + "\n", Recovered::eRemoved},
                 {"tarvik-run " + self + " " + boot + "\n", Recovered::eRemoved},
                 {"tarvik-run 1 " + boot, Recovered::eRemoved},
                 {"tarvik-run 99999999999 " + boot + "\n", Recovered::eRemoved},
                 {"tarvik-run 1 " + boot + "\nfor in.fbx\n", Recovered::eNothing},
                 {"tarvik-run 1 " + otherBoot + "\nfor in.fbx\n", Recovered::eRemoved},
                 {"for in.fbx\n", Recovered::eRemoved}};
    for (const auto& c : cases) {
        CopyFolder(left, folder);
        const std::vector<std::string> runs = RunFolders(folder);
        ASSERT_EQ(runs.size(), 1u);
        {
            std::ofstream out(folder.Path() / runs[0] / "tarvik-run", std::ios::binary | std::ios::trunc);
            out << c.mark;
        }
        EXPECT_EQ(RecoverIn(folder, &said), c.recovered) << c.mark;
        if (c.recovered == Recovered::eNothing) fs::remove_all(folder.Path() / runs[0]);
        EXPECT_TRUE(RunFolders(folder).empty()) << c.mark;
        EXPECT_EQ(Finals(folder), kEarlier);
    }
}

// A kill at every step of a run, then a whole recovery; and from one kill of each
// phase of the run, one at every step of the recovery that follows, then a whole
// recovery: the earlier set or the whole new one, no run folder left, in the media
// folder either.
void CheckEveryKill(bool ownMedia) {
    bool sawNew = false;
    bool sawEarlier = false;
    const auto phases =
        SweepKills([ownMedia](const TempFolder& folder) { RunOver(folder, kNew, ownMedia); }, kNew,
                   [&](const TempFolder& folder, const std::string& where) {
                       const FolderEntries finals = Finals(folder);
                       EXPECT_TRUE(finals == kEarlier || finals == kNew) << where;
                       sawNew = sawNew || finals == kNew;
                       sawEarlier = sawEarlier || finals == kEarlier;
                       EXPECT_TRUE(RunFolders(folder).empty()) << where;
                   });
    EXPECT_TRUE(sawNew && sawEarlier);
    for (const Phase phase : {Phase::eFilling, Phase::eListed, Phase::eTaking, Phase::eTaken, Phase::eGoing})
        EXPECT_TRUE(phases.contains(phase)) << NameOf(phase);
}

TEST(FbxRunFolder, AKillAtAnyStepOfARunOrItsRecoveryLeavesOneWholeSet) {
    CheckEveryKill(false);
}

TEST(FbxRunFolder, AKillWithTheMediaInAFolderOfTheirOwnLeavesOneWholeSet) {
    CheckEveryKill(true);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// With the media folder taken for another file system, the names below it are staged
// in a run folder of the run's own inside it, as private and marked as the run's; a
// run that ends before its point leaves neither.
TEST(FbxRunFolder, AMediaFolderOfItsOwnGetsARunFolderInsideIt) {
    TempFolder folder;
    WriteEarlier(folder);
    {
        FbxRunFolder run;
        StageModel(folder, run, true);
        int descriptor = -1;
        const int32_t normal = run.Stage("in.fbm/maps/normal.png", descriptor);
        ASSERT_GE(normal, 0);
        WriteAll(descriptor, "new normal");
        const std::vector<std::string> own = RunFolders(folder, "in.fbm");
        ASSERT_EQ(own.size(), 1u);
        const fs::path ownPath = folder.Path() / "in.fbm" / own[0];
        EXPECT_EQ(fs::status(ownPath).permissions(), fs::perms::owner_all);
        EXPECT_EQ(ReadFile(ownPath / "new/maps/normal.png"), "new normal");
        EXPECT_EQ(ReadFile(ownPath / "tarvik-run"), ReadFile(fs::path(run.Path()) / "tarvik-run"));
        EXPECT_EQ(run.StagedPath(normal), (ownPath / "new/maps/normal.png").string());
        EXPECT_FALSE(fs::exists(fs::path(run.Path()) / "new/in.fbm"));
    }
    EXPECT_EQ(Finals(folder), kEarlier);
    EXPECT_TRUE(RunFolders(folder).empty());
}

// A list's folder inside the media folder is trusted as the run's own is: one that
// others may write to, or a link there, keeps the run's folder with its list and fails
// the recovery, every name as it was; put right, the next recovery goes forward.
TEST(FbxRunFolder, AListsFolderInTheMediaFolderIsTrustedAsTheRunsIs) {
    const int32_t pointStep = ThePointsStep(true);
    ASSERT_GT(pointStep, 0);
    TempFolder model;
    WriteEarlier(model);
    ASSERT_TRUE(KilledAt(pointStep, [&model] { RunOver(model, kNew, true); }));
    ASSERT_EQ(RunFolders(model, "in.fbm").size(), 1u);
    const std::string own = "in.fbm/" + RunFolders(model, "in.fbm")[0];
    const std::pair<const char*, void (*)(const fs::path&)> cases[] = {
        {"others may write to it", [](const fs::path& path) { fs::permissions(path, fs::perms::all); }},
        {"a symbolic link",
         [](const fs::path& path) {
             fs::rename(path, path.string() + "-moved");
             fs::create_directory_symlink(path.string() + "-moved", path);
         }},
    };
    for (const auto& [label, spoil] : cases) {
        SCOPED_TRACE(label);
        TempFolder folder;
        CopyFolder(model, folder);
        spoil(folder.Path() / own);
        std::string said;
        EXPECT_EQ(RecoverIn(folder, &said), Recovered::eUnfinished);
        EXPECT_NE(
            said.find("kept for the next run: its list names " + folder.File(own.c_str()) + ", " + label),
            std::string::npos)
            << said;
        EXPECT_EQ(RunFolders(folder).size(), 1u);
        for (const auto& [name, bytes] : kEarlier) EXPECT_EQ(Finals(folder).at(name), bytes) << name;
    }
    TempFolder folder;
    CopyFolder(model, folder);
    EXPECT_EQ(RecoverIn(folder), Recovered::eFinished);
    EXPECT_EQ(Finals(folder), kNew);
    EXPECT_TRUE(RunFolders(folder).empty());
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
// naming stays; the run's file stays in the run's folder, both said: an output's in
// the run's folder, a media file's in the media folder's own when it has one.
TEST(FbxRunFolder, AFileSavedAtANameInTheWindowStays) {
    const struct {
        const char* name;
        bool ownMedia;  // the media staged in a run folder inside the media folder
        const char* keptBelow;
        const char* staged;
    } cases[] = {{"in.fbx.bin", false, "", "new model"}, {"in.fbm/skin.png", true, "in.fbm", "new skin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteEarlier(folder);
        gSavedAt = folder.File(c.name);
        FbxRunFolder run;
        StageModel(folder, run, c.ownMedia);
        FolderEntries expected = kEarlier;
        int32_t entry = 1;
        if (c.ownMedia) {
            int descriptor = -1;
            entry = run.Stage(c.name, descriptor);
            ASSERT_GE(entry, 0);
            WriteAll(descriptor, c.staged);
            expected["in.fbx.bin"] = "new model";
        }
        const Committed committed = CommitWithHook(run, SaveInTheWindow);
        EXPECT_EQ(committed, Committed::eUnfinished);
        EXPECT_EQ(run.SystemError(), EEXIST);
        EXPECT_EQ(run.FailedPath(), gSavedAt);
        const std::vector<std::string> holding = RunFolders(folder, c.keptBelow);
        ASSERT_EQ(holding.size(), 1u);
        const fs::path keptFolder = folder.Path() / c.keptBelow / holding[0] / "kept";
        const std::string kept = (keptFolder / std::to_string(entry - 1)).string();
        EXPECT_NE(std::string(run.Said()).find(gSavedAt), std::string::npos) << run.Said();
        EXPECT_NE(std::string(run.Said()).find(kept), std::string::npos) << run.Said();
        expected[c.name] = "the user's save";
        const auto finals = [&folder] {
            FolderEntries entries = Finals(folder);
            std::erase_if(
                entries, [](const auto& entry) { return entry.first.starts_with("in.fbm/.in.fbx.tarvik-"); });
            return entries;
        };
        EXPECT_EQ(finals(), expected);
        {
            // Closed before the recovery: FUSE keeps a file removed while open as another.
            std::ifstream in(kept);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), c.staged);
        }
        // The run's file is the user's to take: later recoveries leave it and say where,
        // and remove the folder once it is taken (the run's own, emptied, at once).
        for (int recovery = 0; recovery < 2; ++recovery) {
            std::string said;
            const Recovered first = c.ownMedia ? Recovered::eRemoved : Recovered::eNothing;
            EXPECT_EQ(RecoverIn(folder, &said), recovery == 0 ? first : Recovered::eNothing) << said;
            EXPECT_NE(said.find(keptFolder.string()), std::string::npos) << said;
            EXPECT_TRUE(fs::exists(kept));
        }
        fs::remove(kept);
        EXPECT_EQ(RecoverIn(folder), Recovered::eRemoved);
        EXPECT_EQ(Finals(folder), expected);
        EXPECT_TRUE(RunFolders(folder).empty());
    }
}

// A step refused after the point stops the run there: the names as they are, the list
// kept, the name and the reason said; once the system lets the step be, the next
// recovery finishes forward. The run's "old" folder turned into a file once the list is
// there: every move into the folder the run opened is refused, as it is gone (ENOENT),
// whoever runs, and a recovery takes a folder with a file at "old" for no run's.
fs::path gBlockedOld;
void BlockOldFolder(int32_t) {
    if (!gBlockedOld.empty() && fs::exists(gBlockedOld.parent_path() / "list")) {
        fs::remove(gBlockedOld);
        std::ofstream(gBlockedOld) << "no folder";
        gBlockedOld.clear();
    }
}

TEST(FbxRunFolder, ARefusedMoveAfterThePointLeavesTheCommitToTheRecovery) {
    TempFolder folder;
    WriteEarlier(folder);
    fs::path old;
    {
        FbxRunFolder run;
        StageModel(folder, run);
        run.Goes("in.fbx.anm");
        old = fs::path(run.Path()) / "old";
        gBlockedOld = old;
        const Committed committed = CommitWithHook(run, BlockOldFolder);
        EXPECT_EQ(committed, Committed::eUnfinished);
        EXPECT_EQ(run.SystemError(), ENOENT);
        EXPECT_EQ(run.FailedPath(), folder.File("in.fbx.anm"));
        // The earlier file named once, with what could not be done to it.
        const std::string said = run.Said();
        EXPECT_EQ(said, "could not move the earlier " + folder.File("in.fbx.anm") +
                            " aside: No such file or directory; the next run finishes the commit from " +
                            run.Path());
    }
    EXPECT_EQ(Finals(folder), kEarlier);
    ASSERT_EQ(RunFolders(folder).size(), 1u);
    // A file at "old" is none of a run's: the folder is left as it is, said, and blocks
    // no run.
    std::string said;
    EXPECT_EQ(RecoverIn(folder, &said), Recovered::eNothing);
    EXPECT_NE(said.find(old.parent_path().string() + " left as it is: " + old.string() +
                        " is no folder, where a run makes one"),
              std::string::npos)
        << said;
    fs::remove(old);
    fs::create_directory(old);
    EXPECT_EQ(RecoverIn(folder), Recovered::eFinished);
    FolderEntries expected = kEarlier;
    expected["in.fbx.bin"] = "new model";
    expected.erase("in.fbx.anm");
    EXPECT_EQ(Finals(folder), expected);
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
    // A name no file system holds is refused as too long, not as a malformed one.
    const std::string tooLong = "in.fbm/" + std::string(256, 'L');
    EXPECT_LT(run.Stage(tooLong.c_str(), descriptor), 0);
    EXPECT_EQ(run.SystemError(), ENAMETOOLONG);
}

// The final name alone bounds a staged file: its staged path, longer by the run
// folder's name and "new/", is reached from the run's folder open, made, flushed and
// removed from it. A name whose final path is as long as the system takes is staged
// and takes its name, or goes with the run's folder when the run does; one a byte
// longer is refused as too long before anything is made.
TEST(FbxRunFolder, AFinalPathAsLongAsTheSystemTakesTakesItsName) {
    for (const bool commits : {true, false}) {
        SCOPED_TRACE(commits ? "committed" : "dropped with its run");
        TempFolder folder;
        // "in.fbm/" and parts of 200 letters, the final path `length` bytes long.
        const auto nameAt = [&folder](size_t length) {
            const size_t fixed = folder.Path().string().size() + 1;
            std::string name = "in.fbm";
            while (fixed + name.size() + 220 < length) name += "/" + std::string(200, 'd');
            return name + "/" + std::string(length - fixed - name.size() - 1, 'f');
        };
        const std::string longest = nameAt(platform::kPathRoom - 1);
        const std::string tooLong = nameAt(platform::kPathRoom);
        {
            FbxRunFolder run;
            ASSERT_TRUE(run.Make(folder.Path().c_str(), kStem));
            int descriptor = -1;
            EXPECT_LT(run.Stage(tooLong.c_str(), descriptor), 0);
            EXPECT_EQ(run.SystemError(), ENAMETOOLONG);
            EXPECT_TRUE(fs::is_empty(fs::path(run.Path()) / "new"));
            const int32_t entry = run.Stage(longest.c_str(), descriptor);
            ASSERT_GE(entry, 0) << std::strerror(run.SystemError());
            EXPECT_GT(std::strlen(run.Path()) + std::strlen("/new/") + longest.size(), platform::kPathRoom);
            // No path a reader could open names it.
            EXPECT_STREQ(run.StagedPath(entry), "");
            WriteAll(descriptor, "longest");
            if (commits) {
                EXPECT_EQ(run.Commit(), Committed::eDone) << run.FailedPath();
            }
        }
        EXPECT_TRUE(RunFolders(folder).empty());
        if (!commits) {
            EXPECT_FALSE(fs::exists(folder.Path() / "in.fbm"));
            continue;
        }
        std::ifstream taken(folder.Path() / longest);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "longest");
    }
}

// A look the system refuses inside a run's own folder (its mark, its list, the folder
// itself) says nothing of whether a run is there: the recovery fails and the folder
// stays. Taken for "no run", the next run commits, and a later recovery finishes the
// killed run's list over that run's names.
TEST(FbxRunFolder, ARefusedLookInARunsFolderFailsTheRecovery) {
    const struct {
        const char* entry;  // below the run's folder; empty for the folder itself
        fs::perms refused;
        fs::perms restored;
    } cases[] = {{"tarvik-run", fs::perms::none, fs::perms::owner_read | fs::perms::owner_write},
                 {"list", fs::perms::none, fs::perms::owner_read | fs::perms::owner_write},
                 {"", fs::perms::owner_write | fs::perms::owner_exec, fs::perms::owner_all}};
    const int32_t pointStep = ThePointsStep();
    for (const auto& c : cases) {
        TempFolder folder;
        WriteEarlier(folder);
        ASSERT_TRUE(KilledAt(pointStep, [&folder] { RunOver(folder); }));
        const fs::path run = folder.Path() / RunFolders(folder).at(0);
        const fs::path refused = *c.entry ? run / c.entry : run;
        fs::permissions(refused, c.refused);
        std::string said;
        Recovered recovered;
        {
            const testing::PermissionBitsBind bind;
            recovered = RecoverIn(folder, &said);
        }
        fs::permissions(refused, c.restored);
        EXPECT_EQ(recovered, Recovered::eUnfinished) << c.entry << ": " << said;
        EXPECT_EQ(RunFolders(folder).size(), 1u) << c.entry;
        EXPECT_EQ(RecoverIn(folder), Recovered::eFinished) << c.entry;
        EXPECT_EQ(Finals(folder), kNew) << c.entry;
    }
}

// The media folder that holds a killed run's folder of its own, unreadable: the look
// refused says nothing of what is in it, so the recovery fails and says why; put
// right, the next recovery removes it.
TEST(FbxRunFolder, ARefusedLookInTheMediaFolderFailsTheRecovery) {
    const int32_t pointStep = ThePointsStep(true);
    ASSERT_GT(pointStep, 1);
    TempFolder folder;
    WriteEarlier(folder);
    ASSERT_TRUE(KilledAt(pointStep - 1, [&folder] { RunOver(folder, kNew, true); }));
    ASSERT_EQ(RunFolders(folder, "in.fbm").size(), 1u);
    const fs::path media = folder.Path() / "in.fbm";
    const fs::perms was = fs::status(media).permissions();
    fs::permissions(media, fs::perms::owner_write | fs::perms::owner_exec);
    std::string said;
    Recovered recovered;
    {
        const testing::PermissionBitsBind bind;
        recovered = RecoverIn(folder, &said);
    }
    fs::permissions(media, was);
    EXPECT_EQ(recovered, Recovered::eUnfinished) << said;
    EXPECT_NE(said.find("could not examine " + media.string() + ": "), std::string::npos) << said;
    EXPECT_EQ(RunFolders(folder, "in.fbm").size(), 1u);
    EXPECT_EQ(RecoverIn(folder), Recovered::eRemoved);
    EXPECT_TRUE(RunFolders(folder, "in.fbm").empty());
    EXPECT_EQ(Finals(folder), kEarlier);
}

// Another user's folder at the pattern that this user may not open is theirs, told by
// its owner before it is opened: left and said, not a refused look that would fail
// every run beside it.
TEST(FbxRunFolder, AnotherUsersClosedFolderIsLeftAsTheirs) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's folder";
    TempFolder folder;
    WriteEarlier(folder);
    const fs::path theirs = folder.Path() / ".in.fbx.tarvik-other0";
    fs::create_directory(theirs);
    fs::permissions(theirs, fs::perms::owner_all);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    std::string said;
    Recovered recovered;
    {
        const testing::PermissionBitsBind bind;
        recovered = RecoverIn(folder, &said);
    }
    EXPECT_EQ(recovered, Recovered::eNothing) << said;
    EXPECT_NE(said.find(theirs.string() + " left as it is: another user's"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(theirs));
}

// Once the earlier animation is in old/ (the names that go are let go first), the
// input's folder refuses every rename: the model's earlier file cannot be set aside.
fs::path gLockedFolder;
void LockTheFolderAfterTheLetGo(int32_t) {
    if (gLockedFolder.empty()) return;
    for (const auto& entry : fs::directory_iterator(gLockedFolder)) {
        if (fs::exists(entry.path() / "old" / "1")) {
            fs::permissions(gLockedFolder, fs::perms::owner_read | fs::perms::owner_exec);
            gLockedFolder.clear();
            return;
        }
    }
}

// A rename refused after the point once an earlier file is in the run's folder keeps
// the list for the next recovery to go forward: the earlier file is not removed with
// the run's folder.
TEST(FbxRunFolder, AnEarlierFileSetAsideBeforeARefusalIsKept) {
    TempFolder folder;
    WriteEarlier(folder);
    Committed committed;
    {
        FbxRunFolder run;
        StageModel(folder, run);
        run.Goes("in.fbx.anm");
        gLockedFolder = folder.Path();
        FbxSetRunFolderStepHook(LockTheFolderAfterTheLetGo);
        {
            const testing::PermissionBitsBind bind;
            committed = run.Commit();
        }
        FbxSetRunFolderStepHook(nullptr);
        fs::permissions(folder.Path(), fs::perms::owner_all);
    }
    EXPECT_EQ(committed, Committed::eUnfinished);
    const FolderEntries all = EntriesBelow(folder.Path(), BytesAsTheyAre);
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const auto& entry) {
        return entry.second == "old animation";
    })) << ::testing::PrintToString(all);
    EXPECT_EQ(RecoverIn(folder), Recovered::eFinished);
    FolderEntries expected = kEarlier;
    expected["in.fbx.bin"] = "new model";
    expected.erase("in.fbx.anm");
    EXPECT_EQ(Finals(folder), expected);
}

// A folder at a final name after a run was killed past its point is no earlier file of
// the run's (before its point a commit refuses a folder at a name it takes and passes
// over one at a name that goes): the recovery leaves it, and does not move it into the
// run's folder to be removed with its contents.
TEST(FbxRunFolder, AFolderAtAFinalNameOutlivesTheRecovery) {
    const int32_t pointStep = ThePointsStep();
    for (const char* name : {"in.fbx.anm", "in.fbx.bin"}) {
        TempFolder folder;
        WriteEarlier(folder);
        ASSERT_TRUE(KilledAt(pointStep, [&folder] { RunOver(folder); }));
        fs::remove(folder.Path() / name);
        fs::create_directory(folder.Path() / name);
        folder.Write(std::string(name) + "/notes.txt", "the user's notes");
        std::string said;
        RecoverIn(folder, &said);
        const FolderEntries finals = Finals(folder);
        const auto notes = finals.find(std::string(name) + "/notes.txt");
        EXPECT_TRUE(notes != finals.end() && notes->second == "the user's notes") << name << ": " << said;
        // A name a staged file takes: both said, the run's file kept.
        if (std::string(name) == "in.fbx.bin") {
            EXPECT_NE(said.find(folder.File(name) + " is a folder and stays"), std::string::npos) << said;
            EXPECT_NE(said.find("/kept/"), std::string::npos) << said;
        }
    }
}

// A folder made at a name once the list is there, before the earlier file is moved.
fs::path gFolderAt;
void MakeAFolderOnceListed(int32_t) {
    if (gFolderAt.empty()) return;
    for (const auto& entry : fs::directory_iterator(gFolderAt.parent_path())) {
        if (fs::exists(entry.path() / "list")) {
            fs::remove(gFolderAt);
            fs::create_directory(gFolderAt);
            std::ofstream(gFolderAt / "notes.txt") << "the user's notes";
            gFolderAt.clear();
            return;
        }
    }
}

// The commit too leaves a folder made at a final name past its point, and keeps its
// own file.
TEST(FbxRunFolder, AFolderMadeAtANameAfterThePointStays) {
    TempFolder folder;
    WriteEarlier(folder);
    FbxRunFolder run;
    StageModel(folder, run);
    gFolderAt = folder.File("in.fbx.bin");
    const Committed committed = CommitWithHook(run, MakeAFolderOnceListed);
    EXPECT_EQ(committed, Committed::eUnfinished);
    EXPECT_EQ(run.SystemError(), EISDIR);
    EXPECT_EQ(run.FailedPath(), folder.File("in.fbx.bin"));
    EXPECT_NE(std::string(run.Said()).find(std::string(run.Path()) + "/kept/0"), std::string::npos)
        << run.Said();
    FolderEntries expected = kEarlier;
    expected["in.fbx.bin"] = "folder";
    expected["in.fbx.bin/notes.txt"] = "the user's notes";
    EXPECT_EQ(Finals(folder), expected);
}

// Folders made at many names once the list is there.
std::vector<fs::path> gFoldersAt;
void MakeFoldersOnceListed(int32_t) {
    if (gFoldersAt.empty()) return;
    for (const auto& entry : fs::directory_iterator(gFoldersAt[0].parent_path())) {
        if (!fs::exists(entry.path() / "list")) continue;
        for (const fs::path& at : gFoldersAt) fs::create_directory(at);
        gFoldersAt.clear();
        return;
    }
}

// What is said past the point has its room before it, which must not grow with the
// run's files: the first names kept are said in full, the rest counted.
TEST(FbxRunFolder, ManyNamesKeptPastThePointAreSaidFirstInFullThenCounted) {
    TempFolder folder;
    FbxRunFolder run;
    ASSERT_TRUE(run.Make(folder.Path().c_str(), kStem));
    const auto nameOf = [](int32_t i) { return "media" + std::to_string(i) + ".png"; };
    for (int32_t i = 0; i < 12; ++i) {
        int descriptor = -1;
        ASSERT_GE(run.Stage(nameOf(i).c_str(), descriptor), 0);
        WriteAll(descriptor, "new");
        gFoldersAt.push_back(folder.File(nameOf(i)));
    }
    EXPECT_EQ(CommitWithHook(run, MakeFoldersOnceListed), Committed::eUnfinished);
    EXPECT_EQ(run.SystemError(), EISDIR);
    EXPECT_EQ(run.FailedPath(), folder.File(nameOf(0)));
    std::string expected;
    for (int32_t i = 0; i < 8; ++i) {
        if (i > 0) expected += "; ";
        expected += folder.File(nameOf(i)) + " is a folder and stays; the run's file stays as " +
                    std::string(run.Path()) + "/kept/" + std::to_string(i);
    }
    expected += "; and 4 more names likewise";
    EXPECT_EQ(run.Said(), expected);
    // The counted ones are kept all the same.
    std::ifstream last(fs::path(run.Path()) / "kept" / "11");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(last), {}), "new");
}

// Past the point the commit stands, so memory refused there is no failure of it: no
// std::bad_alloc leaves Commit once a name may have been taken, though what it says of
// the user's save in the window would take memory after the point.
TEST(FbxRunFolder, MemoryRefusedAfterThePointThrowsNothing) {
    TempFolder folder;
    WriteEarlier(folder);
    gSavedAt = folder.File("in.fbx.bin");
    FbxRunFolder run;
    StageModel(folder, run);
    bool threw = false;
    {
        const testing::FbxAllocationLimit limit(testing::FbxAllocationLimit::kUnlimited);
        FbxSetRunFolderStepHook(SaveInTheWindowAndRefuseMemory);
        try {
            run.Commit();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        FbxSetRunFolderStepHook(nullptr);
    }
    EXPECT_FALSE(threw);
    EXPECT_EQ(Finals(folder).at("in.fbx.bin"), "the user's save");
    EXPECT_EQ(run.FailedPath(), gSavedAt);
    EXPECT_NE(std::string(run.Said()).find(std::string(run.Path()) + "/kept/0"), std::string::npos)
        << run.Said();
}

// The run folder's own name is flushed in its parent before the point: a folder whose
// names cannot be flushed (one the user may write but not read) fails the run there,
// every name as it was.
TEST(FbxRunFolder, AFolderWhoseNamesCannotBeFlushedFailsTheRunBeforeItsPoint) {
    TempFolder folder;
    WriteEarlier(folder);
    Committed committed;
    std::string failedPath;
    {
        FbxRunFolder run;
        StageModel(folder, run);
        fs::permissions(folder.Path(), fs::perms::owner_write | fs::perms::owner_exec);
        {
            const testing::PermissionBitsBind bind;
            committed = run.Commit();
        }
        fs::permissions(folder.Path(), fs::perms::owner_all);
        failedPath = run.FailedPath();
    }
    EXPECT_EQ(committed, Committed::eNotPointed);
    EXPECT_EQ(failedPath, folder.Path().string());
    EXPECT_EQ(Finals(folder), kEarlier);
    EXPECT_TRUE(RunFolders(folder).empty());
}

}  // namespace vuvuvu::run_folder_test
