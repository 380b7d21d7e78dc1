#pragma once
// Files that embed media, from tests/fixtures/fbxmediafiles.py, in the fixture folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FbxFixtures.h"
#include "tests/support/FbxFileBytes.h"

namespace vuvuvu::testing {

inline std::string MediaFixture(const std::string& name) {
    return FixturePath(name);
}

inline std::string Contents(const std::filesystem::path& path) {
    return testing_support::FileBytes(path);
}

}  // namespace vuvuvu::testing
