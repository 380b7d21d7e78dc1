#pragma once
// What the run folder's tests share: an earlier set and a new one over it, a run of the
// new set, its recovery, a child process killed at a counted step, and a user saving
// at a final name in a commit's window.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxFolderEntries.h"
#include "vuvuvu/base/commit/internal/FbxRunFolder.h"
#include "vuvuvu/base/commit/internal/FbxRunFolderSteps.h"

namespace vuvuvu::run_folder_test {

namespace fs = std::filesystem;
using testing_support::BytesAsTheyAre;
using testing_support::EntriesBelow;
using testing_support::FolderEntries;
using testing_support::TempFolder;
using Committed = FbxRunFolder::Committed;
using Recovered = FbxRunFolder::Recovered;

inline constexpr const char* kStem = "in.fbx";

// As the converter's: its outputs taken or let go, its media only taken.
inline bool IsOutputName(const char* name, FbxRunFolder::NameUse use) {
    const std::string text = name;
    return text == "in.fbx.bin" || text == "in.fbx.bin.txt" || text == "in.fbx.anm" ||
           text == "in.fbx.anm.txt" ||
           (use == FbxRunFolder::NameUse::eTaken && text.rfind("in.fbm/", 0) == 0);
}

// The folder's entries but the run folders, which RunFolders lists.
inline FolderEntries Finals(const TempFolder& folder) {
    FolderEntries entries;
    for (const auto& [name, what] : EntriesBelow(folder.Path(), BytesAsTheyAre))
        if (name.rfind(".in.fbx.tarvik-", 0) != 0) entries[name] = what;
    return entries;
}

// The run folders in the folder, or in its folder `below`.
inline std::vector<std::string> RunFolders(const TempFolder& folder, const char* below = "") {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder.Path() / below))
        if (entry.path().filename().string().rfind(".in.fbx.tarvik-", 0) == 0)
            found.push_back(entry.path().filename());
    return found;
}

inline void WriteAll(int descriptor, const std::string& bytes) {
    ASSERT_EQ(write(descriptor, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(descriptor);
}

inline const FolderEntries kEarlier = {{"in.fbx.bin", "old model"},
                                       {"in.fbx.bin.txt", "old summary"},
                                       {"in.fbx.anm", "old animation"},
                                       {"in.fbx.anm.txt", "old animation summary"},
                                       {"in.fbm", "folder"},
                                       {"in.fbm/skin.png", "old skin"}};
inline const FolderEntries kNew = {{"in.fbx.bin", "new model"}, {"in.fbx.bin.txt", "new summary"},
                                   {"in.fbm", "folder"},        {"in.fbm/skin.png", "new skin"},
                                   {"in.fbm/maps", "folder"},   {"in.fbm/maps/normal.png", "new normal"}};

inline void WriteEarlier(const TempFolder& folder) {
    fs::create_directory(folder.Path() / "in.fbm");
    for (const auto& [name, bytes] : kEarlier)
        if (bytes != "folder") folder.Write(name, bytes);
}

// A run over the earlier set: a scene without animation, with a new texture in a new
// folder; with `ownMedia` the media folder taken for another file system, its media
// staged in a run folder inside it. The commit's answer.
inline Committed RunOver(const TempFolder& folder, const FolderEntries& staged = kNew,
                         bool ownMedia = false) {
    FbxRunFolder run;
    if (!run.Make(folder.Path().c_str(), kStem)) return Committed::eNotPointed;
    if (ownMedia) run.StageInOwnFolder("in.fbm");
    for (const auto& [name, bytes] : staged) {
        if (bytes == "folder") continue;
        int descriptor = -1;
        if (run.Stage(name.c_str(), descriptor) < 0) return Committed::eNotPointed;
        WriteAll(descriptor, bytes);
    }
    run.Goes("in.fbx.anm");
    run.Goes("in.fbx.anm.txt");
    return run.Commit();
}

// The recovery of the folder's runs, by default as where no lock of the stem holds.
inline Recovered RecoverIn(const TempFolder& folder, std::string* said = nullptr,
                           FbxRunFolder::StemLock lock = FbxRunFolder::StemLock::eNone) {
    FbxCharString text;
    const auto isOutputName = [](const char* name, FbxRunFolder::NameUse use) {
        return IsOutputName(name, use);
    };
    const Recovered recovered = FbxRunFolder::Recover(folder.Path().c_str(), kStem, lock, isOutputName, &text,
                                                      nullptr, nullptr, "in.fbm");
    if (said) *said = text.Text();
    return recovered;
}

inline std::atomic<int32_t> gKillAt{0};
inline std::atomic<int32_t> gLastStep{0};
inline void KillAtStep(int32_t step) {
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

// The run's folder made over the earlier set, with a new model staged; with `ownMedia`
// the media folder taken for another file system.
inline void StageModel(const TempFolder& folder, FbxRunFolder& run, bool ownMedia = false) {
    ASSERT_TRUE(run.Make(folder.Path().c_str(), kStem));
    if (ownMedia) run.StageInOwnFolder("in.fbm");
    int descriptor = -1;
    ASSERT_GE(run.Stage("in.fbx.bin", descriptor), 0);
    WriteAll(descriptor, "new model");
}

// Makes `to` hold what `from` holds, modes included.
inline void CopyFolder(const TempFolder& from, const TempFolder& to) {
    for (const auto& entry : fs::directory_iterator(to.Path())) fs::remove_all(entry.path());
    fs::copy(from.Path(), to.Path(), fs::copy_options::recursive);
}

inline std::string ThisBoot() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string boot;
    std::getline(in, boot);
    return boot;
}

// The step before which a run over the folder is killed with its list whole and no
// name taken: the first before which a run folder holds a list, seen from the step
// hook of one run rather than by a kill at each step.
inline fs::path gPointIn;
inline int32_t gListedStep = 0;
inline void NoteTheList(int32_t step) {
    if (gListedStep != 0) return;
    for (const auto& entry : fs::directory_iterator(gPointIn))
        if (fs::exists(entry.path() / "list")) gListedStep = step;
}

inline int32_t ThePointsStep(bool ownMedia = false) {
    TempFolder folder;
    WriteEarlier(folder);
    gPointIn = folder.Path();
    gListedStep = 0;
    FbxSetRunFolderStepHook(NoteTheList);
    RunOver(folder, kNew, ownMedia);
    FbxSetRunFolderStepHook(nullptr);
    return gListedStep;
}

// From the state a killed run left in `killed`: a recovery killed at each step from
// `firstStep` (0: none) until one ends of itself, each followed by a whole recovery,
// which must not be unfinished; `check` is given the folder after it and where the
// kills were, with what it said.
template <typename Check>
void RecoverAfterEachKill(const TempFolder& killed, int32_t runStep, int32_t firstStep, Check check) {
    for (int32_t recoveryStep = firstStep;; ++recoveryStep) {
        TempFolder folder;
        CopyFolder(killed, folder);
        const bool recoveryKilled = KilledAt(recoveryStep, [&folder] { RecoverIn(folder); });
        std::string said;
        const Recovered recovered = RecoverIn(folder, &said);
        const std::string where = "run killed at " + std::to_string(runStep) + ", recovery at " +
                                  std::to_string(recoveryKilled ? recoveryStep : 0) + ": " + said;
        EXPECT_NE(recovered, Recovered::eUnfinished) << where;
        check(folder, where);
        if (!recoveryKilled) break;
    }
}

// What a kill at a step of a run leaves, told by what the folder holds: the run's
// folders filling (none yet at first), its list whole with no name taken, some names
// taken, every name taken, its folders going.
enum class Phase { eFilling, eListed, eTaking, eTaken, eGoing };

inline const char* NameOf(Phase phase) {
    static const char* const names[] = {"filling", "listed", "taking", "taken", "going"};
    return names[int(phase)];
}

// What the folder holds, as far as the phase goes: whether a run folder holds a list,
// how many entries the run folders hold (the media folder's own too), and the entries
// outside them.
struct RunLook {
    bool listed = false;
    size_t held = 0;
    FolderEntries outside;

    bool operator==(const RunLook&) const = default;
};

inline RunLook LookAt(const TempFolder& folder) {
    RunLook look;
    for (const auto& [name, what] : EntriesBelow(folder.Path(), BytesAsTheyAre)) {
        const size_t run = name.find(".in.fbx.tarvik-");
        if (run == std::string::npos) {
            look.outside[name] = what;
            continue;
        }
        ++look.held;
        const std::string below = name.substr(run);
        look.listed = look.listed || below.ends_with("/list");
    }
    return look;
}

// The phases of the kills of one run, met in step order: without a list, the run
// folders holding fewer entries than an earlier kill left are going, not filling.
class RunPhases {
public:
    RunPhases(const FolderEntries& earlier, const FolderEntries& whole) : mEarlier(earlier), mWhole(whole) {}

    Phase Next(const RunLook& look) {
        if (look.listed) {
            if (look.outside == mEarlier) return Phase::eListed;
            return look.outside == mWhole ? Phase::eTaken : Phase::eTaking;
        }
        const bool going = look.held < mMostHeld;
        mMostHeld = std::max(mMostHeld, look.held);
        return going ? Phase::eGoing : Phase::eFilling;
    }

private:
    const FolderEntries& mEarlier;
    const FolderEntries& mWhole;
    size_t mMostHeld = 0;
};

// A run over the earlier set killed at each of its steps, each kill followed by one
// whole recovery, which must not be unfinished, then `check`; and the recovery killed at
// each of its steps (each followed by a whole one and `check`) after one kill of each
// phase, the middle one, rather than after every kill: those differ from their phase's
// only in how far the same renames or removals went. A run that ends of itself leaves
// `whole` and no run folder. The steps of each phase met.
template <typename Run, typename Check>
std::map<Phase, std::vector<int32_t>> SweepKills(Run run, const FolderEntries& whole, Check check) {
    std::map<Phase, std::vector<int32_t>> phases;
    std::map<int32_t, RunLook> looks;
    RunPhases phaseOf(kEarlier, whole);
    for (int32_t step = 1;; ++step) {
        TempFolder killed;
        WriteEarlier(killed);
        if (!KilledAt(step, [&killed, &run] { run(killed); })) {
            EXPECT_EQ(LookAt(killed), (RunLook{false, 0, whole})) << "a whole run";
            break;
        }
        looks[step] = LookAt(killed);
        phases[phaseOf.Next(looks[step])].push_back(step);
        std::string said;
        const Recovered recovered = RecoverIn(killed, &said);
        const std::string where = "run killed at " + std::to_string(step) + ": " + said;
        EXPECT_NE(recovered, Recovered::eUnfinished) << where;
        check(killed, where);
    }
    for (const auto& [phase, steps] : phases) {
        const int32_t step = steps[steps.size() / 2];
        SCOPED_TRACE(std::string(NameOf(phase)) + ", run killed at " + std::to_string(step));
        TempFolder killed;
        WriteEarlier(killed);
        EXPECT_TRUE(KilledAt(step, [&killed, &run] { run(killed); }));
        EXPECT_EQ(LookAt(killed), looks[step]) << "the same kill left another state";
        RecoverAfterEachKill(killed, step, 1, check);
    }
    return phases;
}

// The commit, with `hook` called before each of its steps.
inline Committed CommitWithHook(FbxRunFolder& run, FbxRunFolderStepHook hook) {
    FbxSetRunFolderStepHook(hook);
    const Committed committed = run.Commit();
    FbxSetRunFolderStepHook(nullptr);
    return committed;
}

// Before a step of a commit: where a run folder beside the name gSavedAt has set an
// earlier file aside and the name is free, the user saves a file there.
inline std::string gSavedAt;
inline void SaveInTheWindow(int32_t) {
    const fs::path name = gSavedAt;
    const fs::path run = name.parent_path();
    for (const auto& entry : fs::directory_iterator(run))
        if (entry.path().filename().string().rfind(".in.fbx.tarvik-", 0) == 0 &&
            fs::exists(entry.path() / "old") && !fs::is_empty(entry.path() / "old") && !fs::exists(name)) {
            std::ofstream(name) << "the user's save";
        }
}

// The same, and memory refused once the list has its name.
inline void SaveInTheWindowAndRefuseMemory(int32_t step) {
    SaveInTheWindow(step);
    for (const auto& entry : fs::directory_iterator(fs::path(gSavedAt).parent_path()))
        if (fs::exists(entry.path() / "list")) testing::gAllocationsLeft = 0;
}

// The run folders in the folder and in its media folder, the latter by their path
// below the folder.
inline std::vector<std::string> AllRunFolders(const TempFolder& folder) {
    std::vector<std::string> found = RunFolders(folder);
    if (fs::is_directory(folder.Path() / "in.fbm"))
        for (const std::string& own : RunFolders(folder, "in.fbm")) found.push_back("in.fbm/" + own);
    return found;
}

// Kills the process once a run folder beside the names holds its list: a run killed at
// its point, no name touched.
inline fs::path gListedIn;
inline void KillOnceListed(int32_t) {
    for (const auto& entry : fs::directory_iterator(gListedIn))
        if (fs::exists(entry.path() / "list")) raise(SIGKILL);
}

// What a run killed at its point had staged.
enum class Staged { eModelAndMedia, eModel, eNothing };

// A run killed at its point over the earlier set: what it staged of its new model and
// media, the names given let go.
inline void KillAtThePoint(const TempFolder& folder, const std::vector<std::string>& goes,
                           Staged staged = Staged::eModelAndMedia) {
    gListedIn = folder.Path();
    ASSERT_TRUE(KilledAt(0, [&folder, &goes, staged] {
        FbxRunFolder* run = new FbxRunFolder;  // left as a kill leaves it
        if (staged == Staged::eNothing && !run->Make(folder.Path().c_str(), kStem)) _exit(1);
        if (staged != Staged::eNothing) StageModel(folder, *run);
        int descriptor = -1;
        if (staged == Staged::eModelAndMedia) {
            if (run->Stage("in.fbm/maps/normal.png", descriptor) < 0) _exit(1);
            WriteAll(descriptor, "new normal");
        }
        for (const std::string& name : goes) run->Goes(name.c_str());
        FbxSetRunFolderStepHook(KillOnceListed);
        run->Commit();
    }));
    ASSERT_EQ(RunFolders(folder).size(), 1u);
}

// A run folder left by a run killed before its point, holding the new model and media.
inline void KillBeforeThePoint(const TempFolder& folder) {
    ASSERT_TRUE(KilledAt(0, [&folder] {
        FbxRunFolder* run = new FbxRunFolder;  // left as a kill leaves it
        StageModel(folder, *run);
        int descriptor = -1;
        if (run->Stage("in.fbm/maps/normal.png", descriptor) < 0) _exit(1);
        WriteAll(descriptor, "new normal");
        raise(SIGKILL);
    }));
}

// The one folder a run over the earlier set leaves, killed once its list is whole
// (naming what it staged) or before it; empty where it left none or more.
inline fs::path KilledRunOverTheEarlier(const TempFolder& folder, bool listed,
                                        Staged staged = Staged::eModelAndMedia) {
    WriteEarlier(folder);
    if (listed) {
        KillAtThePoint(folder, {}, staged);
    } else {
        KillBeforeThePoint(folder);
    }
    const std::vector<std::string> runs = RunFolders(folder);
    return runs.size() == 1 ? folder.Path() / runs[0] : fs::path();
}

}  // namespace vuvuvu::run_folder_test
