// The lock a run holds on its input follows the input's name: a file saved over the
// name while another holds the old one's lock (a new file renamed over it, as editors
// save) is the one a later taker locks, and one who waited on the old file takes the
// new one's. A folder is locked as a file is.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxFileLock.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

// Whether another open of the path finds its file locked.
bool LockedElsewhere(const fs::path& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(descriptor);
    return locked;
}

TEST(FbxFileLock, TheLockFollowsTheName) {
    const testing_support::TempFolder folder;
    folder.Write("in.fbx", "old");
    const fs::path input = folder.Path() / "in.fbx";
    for (const bool releaseTheOld : {false, true}) {
        SCOPED_TRACE(releaseTheOld ? "the old file's holder ends" : "the old file's holder goes on");
        auto first = std::make_unique<FbxFileLock>(input.c_str(), 0);
        ASSERT_TRUE(first->IsHeld());
        std::atomic<bool> taken{false};
        std::atomic<bool> done{false};
        // A second taker, waiting on the old file's lock.
        std::thread second([&] {
            const FbxFileLock lock(input.c_str(), 10000);
            taken = lock.IsHeld();
            while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(taken);
        // Saved: a new file renamed over the name.
        folder.Write("in.fbx.new", "new");
        fs::rename(folder.Path() / "in.fbx.new", input);
        if (releaseTheOld) first.reset();
        for (int wait = 0; wait < 5000 && !taken; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(taken);
        // The new file's lock is the one held: a third taker finds it held.
        EXPECT_TRUE(LockedElsewhere(input));
        const FbxFileLock third(input.c_str(), 10);
        EXPECT_TRUE(third.HeldElsewhere());
        done = true;
        second.join();
    }
}

TEST(FbxFileLock, AFolderIsLockedAsAFileIs) {
    const testing_support::TempFolder folder;
    fs::create_directory(folder.Path() / "in.fbm");
    const std::string media = (folder.Path() / "in.fbm").string();
    FbxFileLock first;
    EXPECT_TRUE(first.Take(media.c_str(), 0));
    EXPECT_TRUE(first.IsHeld());
    FbxFileLock second;
    EXPECT_FALSE(second.Take(media.c_str(), 10));
    EXPECT_TRUE(second.HeldElsewhere());
    // A missing path gives no lock and no wait.
    FbxFileLock none;
    EXPECT_TRUE(none.Take((folder.Path() / "missing").c_str(), 10000));
    EXPECT_FALSE(none.IsHeld());
}

}  // namespace
}  // namespace vuvuvu
