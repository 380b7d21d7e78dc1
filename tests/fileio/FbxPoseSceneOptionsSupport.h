#pragma once
// The eight options a character pose's embedded import switches off, set to a pattern
// before a read and read back after it, so a value put back in the wrong slot or left
// off shows.

#include <vector>

#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxPoseSceneImport.h"

namespace vuvuvu::testing {

// Every other option on, starting with the first when firstOn.
inline std::vector<bool> SetPoseOptionPattern(FbxIOSettings& settings, bool firstOn = true) {
    std::vector<bool> pattern;
    for (int i = 0; i < 8; ++i) {
        pattern.push_back((i % 2 == 0) == firstOn);
        settings.SetBoolOption(kFbxPoseSceneOptions[i], pattern.back());
    }
    return pattern;
}

inline std::vector<bool> PoseOptionValues(const FbxIOSettings& settings) {
    std::vector<bool> values;
    for (const char* option : kFbxPoseSceneOptions) values.push_back(settings.GetBoolOption(option, false));
    return values;
}

}  // namespace vuvuvu::testing
