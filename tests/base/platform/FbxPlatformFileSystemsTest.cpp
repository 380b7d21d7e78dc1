// What the platform tells of the file systems the tests stand in for through the table
// of system calls: a mount, a system without /proc, one without a write-back flush. A
// stand-in the platform looks past would leave every test that uses it testing the
// plain disk.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// The mounted folder alone lies on another file system; it is one folder however it
// is looked at.
TEST(FbxPlatformFileSystems, AMountedFolderIsAnotherFileSystemThanItsParent) {
    const TempFolder folder;
    fs::create_directory(folder.Path() / "media");
    fs::create_directory(folder.Path() / "beside");
    const std::string media = folder.File("media");
    const std::string parent = folder.Path().string();
    EXPECT_FALSE(platform::IsAnotherFileSystem(media.c_str(), parent.c_str()));
    const testing_support::MountedFolder mounted(media.c_str());
    EXPECT_TRUE(platform::IsAnotherFileSystem(media.c_str(), parent.c_str()));
    EXPECT_FALSE(platform::IsAnotherFileSystem(folder.File("beside").c_str(), parent.c_str()));
    platform::FileStatus followed;
    platform::FileStatus itself;
    ASSERT_TRUE(platform::StatPath(media.c_str(), followed));
    ASSERT_TRUE(platform::StatPathNoFollow(media.c_str(), itself));
    EXPECT_EQ(followed.device, itself.device);
    EXPECT_EQ(followed.inode, itself.inode);
}

// Without /proc no file made without a name can be named, so none is made; the caller
// makes a named one.
TEST(FbxPlatformFileSystems, WithoutProcNoUnnamedFileIsMade) {
    const TempFolder folder;
    const std::string path = folder.Path().string();
    platform::FileStatus status;
    const int unnamed = platform::CreateUnnamedFile(path.c_str(), status);
    if (unnamed < 0) GTEST_SKIP() << "the file system here makes no unnamed file";
    close(unnamed);
    const testing_support::WithoutOpenFilesShown withoutProc;
    EXPECT_EQ(platform::CreateUnnamedFile(path.c_str(), status), -1);
}

// A system with no write-back flush of a whole file system says it cannot tell, so that
// the caller flushes each file; a refused one is a failure, not that.
TEST(FbxPlatformFileSystems, AFileSystemFlushTheSystemLacksIsUntold) {
    const TempFolder folder;
    const std::string path = folder.Path().string();
    using platform::SystemCalls;
    {
        // Flushed at once: the disk's write-back is not this test's.
        const testing_support::SystemCallStandIn<&SystemCalls::syncfs> flushed([](auto, int) { return 0; });
        if (platform::SyncFileSystemOf(path.c_str()) == platform::FileSystemSync::eUntold)
            GTEST_SKIP() << "this kernel's write-back flush tells no failure";
    }
    {
        const auto lacking = testing_support::Refused<&SystemCalls::syncfs>(ENOSYS);
        EXPECT_EQ(platform::SyncFileSystemOf(path.c_str()), platform::FileSystemSync::eUntold);
    }
    const auto refused = testing_support::Refused<&SystemCalls::syncfs>(EIO);
    EXPECT_EQ(platform::SyncFileSystemOf(path.c_str()), platform::FileSystemSync::eFailed);
    EXPECT_EQ(platform::LastError(), EIO);
}

}  // namespace
}  // namespace vuvuvu
