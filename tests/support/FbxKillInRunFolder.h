#pragma once
// For a child process that is to die inside a commit, as a SIGKILL would end it: once a
// run folder in the watched folder holds the named entry ("list.new": before the
// point; "list": past it), the next step of the run folder's ends the process.

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "vuvuvu/base/commit/internal/FbxRunFolderSteps.h"

namespace vuvuvu::testing {

inline std::string gKillWatchedFolder;
inline const char* gKillWhenARunFolderHolds = nullptr;

inline void KillOnceARunFolderHolds(int32_t) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(gKillWatchedFolder)) {
        if (entry.path().filename().string().find(".tarvik-") != std::string::npos &&
            fs::exists(entry.path() / gKillWhenARunFolderHolds))
            raise(SIGKILL);
    }
}

// In the child, before the import: watches `folder` for a run folder holding `entry`.
inline void KillInsideTheCommitOnceItHolds(const std::string& folder, const char* entry) {
    gKillWatchedFolder = folder;
    gKillWhenARunFolderHolds = entry;
    FbxSetRunFolderStepHook(KillOnceARunFolderHolds);
}

}  // namespace vuvuvu::testing
