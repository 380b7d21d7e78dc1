#pragma once
// The converter's scenes cut short at places of their layout, written by
// tests/fixtures/fbxcutshort.py, with the words a read of each gives for where the file
// ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vuvuvu::testing_support {

struct CutShortScene {
    std::string name;  // the file's, in the folder it was written to
    std::string note;  // "the file ends at byte N, ..."
};

// Writes the cut scenes into `folder`; empty when the script failed.
inline std::vector<CutShortScene> WriteCutShortScenes(const std::filesystem::path& folder) {
    const std::string command =
        "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR "/fbxcutshort.py\" \"" + folder.string() + "\"";
    std::vector<CutShortScene> scenes;
    if (std::system(command.c_str()) != 0) return scenes;
    std::ifstream table(folder / "cuts.txt");
    for (std::string line; std::getline(table, line);) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) scenes.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return scenes;
}

}  // namespace vuvuvu::testing_support
