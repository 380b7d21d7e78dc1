// FbxProbePath tells "names nothing" from "could not tell", without throwing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"

namespace vuvuvu {
namespace {

TEST(FbxProbePath, AnyEntryExistsAndEverythingElseIsMissing) {
    testing_support::TempFolder folder;
    folder.Write("file", "x");
    std::filesystem::create_directory(folder.Path() / "folder");
    std::filesystem::create_symlink(folder.Path() / "nowhere", folder.Path() / "dangling");
    struct Case {
        std::string path;
        FbxPathPresence presence;
    };
    const Case cases[] = {
        {folder.File("file"), FbxPathPresence::eExists},
        {folder.File("folder"), FbxPathPresence::eExists},
        // A link is an entry of its own, wherever it leads.
        {folder.File("dangling"), FbxPathPresence::eExists},
        {folder.File("absent"), FbxPathPresence::eMissing},
        {folder.File("absent/child"), FbxPathPresence::eMissing},
        {folder.File("file/child"), FbxPathPresence::eMissing},
        {folder.File(std::string(5000, 'n')), FbxPathPresence::eMissing},
        {"", FbxPathPresence::eMissing},
    };
    for (const Case& c : cases) EXPECT_EQ(FbxProbePath(c.path.c_str()), c.presence) << c.path;
    EXPECT_EQ(FbxProbePath(nullptr), FbxPathPresence::eMissing);
}

TEST(FbxProbePath, ALoopOfLinksCannotBeTold) {
    testing_support::TempFolder folder;
    std::filesystem::create_symlink(folder.Path() / "b", folder.Path() / "a");
    std::filesystem::create_symlink(folder.Path() / "a", folder.Path() / "b");
    // The link itself exists; what lies behind it cannot be reached.
    EXPECT_EQ(FbxProbePath(folder.File("a").c_str()), FbxPathPresence::eExists);
    EXPECT_EQ(FbxProbePath(folder.File("a/child").c_str()), FbxPathPresence::eUnknown);
}

}  // namespace
}  // namespace vuvuvu
