#pragma once
// Files that embed media, from tests/fixtures/fbxmediafiles.py, written once into the
// fixture folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FbxFixtures.h"

namespace vuvuvu::testing {

inline std::string MediaFixture(const std::string& name) {
    static const bool written = std::system(("python3 \"" VUVUVU_FIXTURES_DIR "/fbxmediafiles.py\" \"" +
                                             FixtureFolder::Get().Path().string() + "\"")
                                                .c_str()) == 0;
    EXPECT_TRUE(written) << "fbxmediafiles.py failed";
    return (FixtureFolder::Get().Path() / name).string();
}

inline std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vuvuvu::testing
