#pragma once
// Files that embed media, from tests/fixtures/fbxmediafiles.py, in the fixture folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FbxFixtures.h"

namespace vuvuvu::testing {

inline std::string MediaFixture(const std::string& name) {
    return FixturePath(name);
}

inline std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vuvuvu::testing
