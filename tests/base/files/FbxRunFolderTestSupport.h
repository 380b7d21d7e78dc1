#pragma once
// What the run folder's tests share: an earlier run's set and a new one over it, the
// run's staging of a new model, a recovery in the folder, and the folder's entries
// with and without the run folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxFolderEntries.h"
#include "vuvuvu/base/files/internal/FbxRunFolder.h"
#include "vuvuvu/base/files/internal/FbxRunFolderSteps.h"

namespace vuvuvu::run_folder_test {

namespace fs = std::filesystem;
using testing_support::BytesAsTheyAre;
using testing_support::EntriesBelow;
using testing_support::FolderEntries;
using testing_support::TempFolder;
using Committed = FbxRunFolder::Committed;
using Recovered = FbxRunFolder::Recovered;

inline constexpr const char* kStem = "in.fbx";

inline bool IsOutputName(const char* name) {
    const std::string text = name;
    return text == "in.fbx.bin" || text == "in.fbx.bin.txt" || text == "in.fbx.anm" ||
           text == "in.fbx.anm.txt" || text.rfind("in.fbm/", 0) == 0;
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

inline Recovered RecoverIn(const TempFolder& folder, std::string* said = nullptr) {
    FbxCharString text;
    const auto isOutputName = [](const char* name) { return IsOutputName(name); };
    const Recovered recovered =
        FbxRunFolder::Recover(folder.Path().c_str(), kStem, isOutputName, &text, nullptr, nullptr, "in.fbm");
    if (said) *said = text.Text();
    return recovered;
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

}  // namespace vuvuvu::run_folder_test
