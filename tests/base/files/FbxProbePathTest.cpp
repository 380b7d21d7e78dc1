// FbxProbePath tells "names nothing" from "could not tell", without throwing; so does
// FbxIsRegularFile, from its one look.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxSystemCallFaults.h"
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

// A look the system refuses gives its reason, even where a look after it would answer
// (a disk failing once): the refusal is no answer of what is there.
TEST(FbxIsRegularFile, ARefusedLookGivesTheSystemsReason) {
    testing_support::TempFolder folder;
    folder.Write("file", "x");
    std::filesystem::create_directory(folder.Path() / "folder");
    const struct {
        const char* name;
        int refusedWith;  // the first look's, 0: answered
        bool regular;
        int refusal;
    } cases[] = {{"file", 0, true, 0},      {"folder", 0, false, 0},         {"absent", 0, false, 0},
                 {"file", EIO, false, EIO}, {"file", EACCES, false, EACCES}, {"folder", EIO, false, EIO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << ", refused with " << c.refusedWith);
        int looks = 0;
        const testing_support::SystemCallStandIn<&platform::SystemCalls::stat> failingOnce(
            [&](auto passOn, const char* path, struct stat* status) {
                if (looks++ > 0 || c.refusedWith == 0) return passOn(path, status);
                errno = c.refusedWith;
                return -1;
            });
        int refusal = -1;
        EXPECT_EQ(FbxIsRegularFile(folder.File(c.name).c_str(), refusal), c.regular);
        EXPECT_EQ(refusal, c.refusal);
    }
}

}  // namespace
}  // namespace vuvuvu
