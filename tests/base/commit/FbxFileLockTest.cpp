// A lock on a file follows the file's name: a file saved over the name while another
// holds the old one's lock (a new file renamed over it, as editors save) is the one a
// later taker locks, and one who waited on the old file takes the new one's. A folder
// is locked as a file is. A lock of a name holds whatever the name holds, a save over
// it or no file at all, on a lock file beside it that is gone again when the lock goes
// and that a killed holder's successor takes over, and on nothing but a regular file;
// a file held open is told from one saved over its name.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxFolderEntries.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/commit/FbxFileLock.h"
#include "vuvuvu/base/files/FbxHeldFile.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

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

std::string BytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The name's lock holds across a save of the file it names, and for a name with no
// file (a media folder not made yet); it is let go with its lock file, and a waiter
// then holds a new one.
TEST(FbxFileLock, ANamesLockHoldsWhateverTheNameHolds) {
    const testing_support::TempFolder folder;
    folder.Write("in.fbx", "old");
    const fs::path input = folder.Path() / "in.fbx";
    const fs::path lockFile = folder.Path() / "in.fbx.lock";
    auto first = std::make_unique<FbxFileLock>();
    ASSERT_TRUE(first->TakeName(input.c_str(), 0));
    ASSERT_TRUE(first->IsHeld());
    ASSERT_TRUE(fs::exists(lockFile));
    folder.Write("in.fbx.new", "new");
    fs::rename(folder.Path() / "in.fbx.new", input);
    FbxFileLock afterTheSave;
    EXPECT_FALSE(afterTheSave.TakeName(input.c_str(), 10));
    EXPECT_TRUE(afterTheSave.HeldElsewhere());
    EXPECT_FALSE(afterTheSave.IsHeld());

    const std::string media = (folder.Path() / "in.fbm").string();
    FbxFileLock folderLock;
    ASSERT_TRUE(folderLock.TakeName(media.c_str(), 0));
    EXPECT_TRUE(folderLock.IsHeld());
    EXPECT_FALSE(fs::exists(media));
    FbxFileLock sharing;
    EXPECT_FALSE(sharing.TakeName(media.c_str(), 10));

    std::atomic<bool> taken{false};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        FbxFileLock lock;
        taken = lock.TakeName(input.c_str(), 10000) && lock.IsHeld();
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken);
    first.reset();
    for (int wait = 0; wait < 5000 && !taken; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(taken);
    FbxFileLock third;
    EXPECT_FALSE(third.TakeName(input.c_str(), 10));
    done = true;
    waiter.join();
    EXPECT_FALSE(fs::exists(lockFile));
}

// As a system without /proc (a chroot, a build sandbox), where no file can be named
// after it is made, nor on exFAT or vfat: lock files are made at their names.
struct WithoutUnnamedFiles {
    explicit WithoutUnnamedFiles(bool without) {
        if (without) mSystem.emplace();
    }
    std::optional<testing_support::WithoutOpenFilesShown> mSystem;
};

// Whatever is at the lock file's name when the lock is taken: one this lock made, or
// one a killed holder left (its mark alone, or nothing, with no other link to it), is
// removed at the end; any other regular file is locked as it stands, never written, and kept.
// A link (even a broken one), a folder or a FIFO takes no lock, says why and is left
// as it was; nothing is made where a link points.
TEST(FbxFileLock, ALockFileIsRemovedOnlyWhenItIsOne) {
    constexpr const char* kMark = "vuvuvu name lock: removed when its holder ends\n";
    enum class Outcome { eRemoved, eKept, eRefused };
    enum class Planted { eNothing, eFile, eSecondLink, eLink, eFolder, eFifo };
    struct Case {
        const char* label;
        Planted planted;
        const char* bytes;  // of the file, or of the file a second link or a link names
        Outcome outcome;
        const char* refusal;
        bool madeAtTheName = false;
    };
    const Case cases[] = {
        {"none there", Planted::eNothing, nullptr, Outcome::eRemoved, ""},
        {"a killed holder's", Planted::eFile, kMark, Outcome::eRemoved, ""},
        {"a killed holder's mark with a second link", Planted::eSecondLink, kMark, Outcome::eKept, ""},
        {"an empty file: a holder killed before its mark", Planted::eFile, "", Outcome::eRemoved, ""},
        {"an empty file with a second link", Planted::eSecondLink, "", Outcome::eKept, ""},
        {"the user's file", Planted::eFile, "my notes\n", Outcome::eKept, ""},
        {"a killed holder's mark, cut short", Planted::eFile, "vuvuvu name lock", Outcome::eKept, ""},
        {"a broken symbolic link", Planted::eLink, nullptr, Outcome::eRefused,
         "a symbolic link stands at the lock file's name, and no lock is taken through it"},
        {"a symbolic link to a lock file", Planted::eLink, kMark, Outcome::eRefused,
         "a symbolic link stands at the lock file's name, and no lock is taken through it"},
        {"a folder", Planted::eFolder, nullptr, Outcome::eRefused, "a folder stands at the lock file's name"},
        {"a FIFO", Planted::eFifo, nullptr, Outcome::eRefused,
         "a FIFO, socket or device stands at the lock file's name"},
        {"none there, made at the name", Planted::eNothing, nullptr, Outcome::eRemoved, "", true},
        {"an empty file, made at the name", Planted::eFile, "", Outcome::eRemoved, "", true},
        {"the user's file, made at the name", Planted::eFile, "my notes\n", Outcome::eKept, "", true},
        {"a broken symbolic link, made at the name", Planted::eLink, nullptr, Outcome::eRefused,
         "a symbolic link stands at the lock file's name, and no lock is taken through it", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const WithoutUnnamedFiles system(c.madeAtTheName);
        const testing_support::TempFolder folder;
        folder.Write("in.fbx", "scene");
        const fs::path lockFile = folder.Path() / "in.fbx.lock";
        const fs::path other = folder.Path() / "elsewhere";
        switch (c.planted) {
            case Planted::eNothing:
                break;
            case Planted::eFile:
                folder.Write("in.fbx.lock", c.bytes);
                break;
            case Planted::eSecondLink:
                folder.Write("elsewhere", c.bytes);
                fs::create_hard_link(other, lockFile);
                break;
            case Planted::eLink:
                if (c.bytes) folder.Write("elsewhere", c.bytes);
                fs::create_symlink(other, lockFile);
                break;
            case Planted::eFolder:
                fs::create_directory(lockFile);
                break;
            case Planted::eFifo:
                ASSERT_EQ(mkfifo(lockFile.c_str(), 0600), 0);
                break;
        }
        const fs::file_type kind = fs::symlink_status(lockFile).type();
        const std::string input = folder.File("in.fbx");
        {
            FbxFileLock lock;
            const bool taken = lock.TakeName(input.c_str(), 0);
            EXPECT_EQ(taken, c.outcome != Outcome::eRefused);
            EXPECT_EQ(lock.IsHeld(), taken);
            EXPECT_FALSE(lock.HeldElsewhere());
            EXPECT_STREQ(lock.Refusal(), c.refusal);
            if (taken) {
                EXPECT_TRUE(LockedElsewhere(lockFile));
            }
        }
        if (c.outcome == Outcome::eRemoved) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(lockFile)));
        } else {
            EXPECT_EQ(fs::symlink_status(lockFile).type(), kind);
        }
        if (c.planted == Planted::eFile && c.outcome == Outcome::eKept) {
            EXPECT_EQ(BytesOf(lockFile), c.bytes);
        }
        if (c.bytes && c.planted != Planted::eFile) {
            EXPECT_EQ(BytesOf(other), c.bytes);
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(other)));
        }
    }
}

// An earlier lock file whose look the system refuses is no FIFO, socket or device: the
// system's reason is said, and the file is kept.
TEST(FbxFileLock, ARefusedLookAtAnEarlierLockFileGivesTheSystemsReason) {
    const testing_support::TempFolder folder;
    folder.Write("in.fbx", "scene");
    folder.Write("in.fbx.lock", "my notes\n");
    const std::string input = folder.File("in.fbx");
    FbxFileLock lock;
    {
        const auto failingDisk = testing_support::Refused<&platform::SystemCalls::fstat>(EIO);
        EXPECT_FALSE(lock.TakeName(input.c_str(), 0));
    }
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_STREQ(lock.Refusal(), platform::ErrorText(EIO));
    EXPECT_EQ(BytesOf(folder.Path() / "in.fbx.lock"), "my notes\n");
}

std::atomic<int32_t> gKillAtLockStep{0};
void KillAtLockStep(int32_t step) {
    if (step == gKillAtLockStep) raise(SIGKILL);
}

// Takes the name's lock in a child ended at that step of the taking, as a kill would;
// whether it was ended (not when the taking has fewer steps).
bool KilledWhileTaking(const std::string& name, int32_t step) {
    const pid_t child = fork();
    if (child == 0) {
        gKillAtLockStep = step;
        platform::SetNameLockStepHookForTests(KillAtLockStep);
        FbxFileLock lock;
        lock.TakeName(name.c_str(), 0);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A taker killed at any step of making its lock file, with no name first or at its
// name, leaves the name free, holding the mark alone or an empty file, which the next
// takes as a killed holder's: it takes the lock, and once it lets go nothing is left
// beside the input.
TEST(FbxFileLock, AKillWhileTakingANameLeavesNothingTheNextKeeps) {
    for (const bool atTheName : {false, true}) {
        SCOPED_TRACE(atTheName ? "made at its name" : "made with no name first");
        const WithoutUnnamedFiles system(atTheName);
        for (int32_t step = 1;; ++step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            const testing_support::TempFolder folder;
            folder.Write("in.fbx", "scene");
            const std::string input = folder.File("in.fbx");
            const bool killed = KilledWhileTaking(input, step);
            if (step == 1) {
                ASSERT_TRUE(killed);
            }
            {
                FbxFileLock next;
                EXPECT_TRUE(next.TakeName(input.c_str(), 0));
                EXPECT_TRUE(next.IsHeld());
            }
            const testing_support::FolderEntries onlyTheInput = {{"in.fbx", "scene"}};
            EXPECT_EQ(testing_support::EntriesBelow(folder.Path(), testing_support::BytesAsTheyAre),
                      onlyTheInput);
            if (!killed) break;
        }
    }
}

// Before a step of a taking made at the name, once its lock file is there: another
// taker takes the name's lock and lets go, as a run does that finds the empty file of
// a maker not yet locked.
std::string gTakenOverName;
std::atomic<bool> gTakenOver{false};
void TakeOverAtLockStep(int32_t) {
    const std::string lockFile = gTakenOverName + FbxFileLock::kNameLockEnding;
    if (gTakenOver || !fs::exists(lockFile)) return;
    gTakenOver = true;
    {
        FbxFileLock other;
        EXPECT_TRUE(other.TakeName(gTakenOverName.c_str(), 0));
        EXPECT_TRUE(other.IsHeld());
    }
    // Taken for a killed holder's, and removed as the other let go.
    EXPECT_FALSE(fs::exists(fs::symlink_status(lockFile)));
}

// A maker whose empty lock file another took over (and removed) before it locked it
// does not go on with that file, which no longer has the name: it makes another and
// holds that, and lets go of it with nothing left.
TEST(FbxFileLock, AMakerWhoseFileWasTakenOverMakesAnother) {
    const WithoutUnnamedFiles system(true);
    const testing_support::TempFolder folder;
    folder.Write("in.fbx", "scene");
    gTakenOverName = folder.File("in.fbx");
    gTakenOver = false;
    {
        FbxFileLock maker;
        platform::SetNameLockStepHookForTests(TakeOverAtLockStep);
        EXPECT_TRUE(maker.TakeName(gTakenOverName.c_str(), 5000));
        platform::SetNameLockStepHookForTests(nullptr);
        EXPECT_TRUE(gTakenOver);
        EXPECT_TRUE(maker.IsHeld());
        // Its own file has the name, locked.
        EXPECT_TRUE(LockedElsewhere(folder.Path() / "in.fbx.lock"));
    }
    const testing_support::FolderEntries onlyTheInput = {{"in.fbx", "scene"}};
    EXPECT_EQ(testing_support::EntriesBelow(folder.Path(), testing_support::BytesAsTheyAre), onlyTheInput);
}

// Takers that come and go at once, each holding the name for a moment, their lock
// files made with no name first or at their names (where one takes over another's
// empty file before its maker locks it): never two at a time, every one gets it in the
// end, and no lock file is left.
TEST(FbxFileLock, ANamesLockIsHeldByOneAtATime) {
    for (const bool atTheName : {false, true}) {
        SCOPED_TRACE(atTheName ? "made at its name" : "made with no name first");
        const WithoutUnnamedFiles system(atTheName);
        const testing_support::TempFolder folder;
        const std::string name = folder.File("in.fbx");
        std::atomic<int> holding{0};
        std::atomic<int> most{0};
        std::atomic<int> held{0};
        std::vector<std::thread> takers;
        for (int t = 0; t < 6; ++t) {
            takers.emplace_back([&] {
                for (int round = 0; round < 20; ++round) {
                    FbxFileLock lock;
                    if (!lock.TakeName(name.c_str(), 20000) || !lock.IsHeld()) continue;
                    const int now = ++holding;
                    int seen = most;
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    std::this_thread::yield();
                    --holding;
                    ++held;
                }
            });
        }
        for (std::thread& taker : takers) taker.join();
        EXPECT_EQ(most, 1);
        EXPECT_EQ(held, 6 * 20);
        EXPECT_FALSE(fs::exists(folder.Path() / "in.fbx.lock"));
    }
}

// Only another file or none at the name is a file replaced or removed; a look the
// system refuses tells neither, and gives its reason.
TEST(FbxHeldFile, ARefusedLookAtTheNameGivesTheSystemsReason) {
    const testing_support::TempFolder folder;
    fs::create_directory(folder.Path() / "d");
    folder.Write("d/in.fbx", "scene");
    const std::string input = folder.File("d/in.fbx");
    const struct {
        const char* label;
        void (*change)(const fs::path& folder);
        int refusal;
    } cases[] = {
        {"another file",
         [](const fs::path& at) {
             std::ofstream(at / "d/in.fbx.new") << "other";
             fs::rename(at / "d/in.fbx.new", at / "d/in.fbx");
         },
         0},
        {"none", [](const fs::path& at) { fs::remove(at / "d/in.fbx"); }, 0},
        {"a file at its folder's name",
         [](const fs::path& at) {
             fs::rename(at / "d", at / "held");
             std::ofstream(at / "d") << "file";
         },
         0},
        {"a link loop at its folder's name",
         [](const fs::path& at) {
             fs::rename(at / "d", at / "held");
             fs::create_symlink("d", at / "d");
         },
         ELOOP},
        {"a failing disk", [](const fs::path&) {}, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(folder.Path() / "d");
        fs::remove_all(folder.Path() / "held");
        fs::create_directory(folder.Path() / "d");
        folder.Write("d/in.fbx", "scene");
        FbxHeldFile held;
        ASSERT_TRUE(held.Hold(input.c_str()));
        c.change(folder.Path());
        int refusal = -1;
        {
            // On the failing disk, the look at the name is answered EIO.
            const auto failingDisk = testing_support::Refused<&platform::SystemCalls::stat>(
                EIO, [&](const char* path, struct stat*) { return c.refusal == EIO && input == path; });
            EXPECT_FALSE(held.IsNamedBy(input.c_str(), &refusal));
        }
        EXPECT_EQ(refusal, c.refusal);
    }
}

// A held file is told from one saved over its name, or its name removed; a FIFO is
// held without waiting for a writer, and is no regular file.
TEST(FbxHeldFile, AFileSavedOverItsNameIsAnother) {
    const testing_support::TempFolder folder;
    folder.Write("in.fbx", "scene");
    const std::string input = folder.File("in.fbx");
    FbxHeldFile held;
    ASSERT_TRUE(held.Hold(input.c_str()));
    EXPECT_TRUE(held.IsRegular());
    EXPECT_EQ(held.Size(), 5);
    EXPECT_TRUE(held.IsNamedBy(input.c_str()));
    fs::create_symlink("in.fbx", folder.Path() / "link.fbx");
    EXPECT_TRUE(held.IsNamedBy(folder.File("link.fbx").c_str()));
    folder.Write("in.fbx.new", "scene");
    fs::rename(folder.Path() / "in.fbx.new", input);
    EXPECT_FALSE(held.IsNamedBy(input.c_str()));
    fs::remove(input);
    EXPECT_FALSE(held.IsNamedBy(input.c_str()));

    const std::string fifo = folder.File("pipe.fbx");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FbxHeldFile pipe;
    ASSERT_TRUE(pipe.Hold(fifo.c_str()));
    EXPECT_FALSE(pipe.IsRegular());
    FbxHeldFile missing;
    EXPECT_FALSE(missing.Hold(input.c_str()));
    EXPECT_FALSE(missing.IsNamedBy(input.c_str()));
    // Why it could not be held, for the run's failure line.
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_TRUE(pipe.Hold(fifo.c_str()));
    EXPECT_EQ(pipe.Error(), 0);
}

}  // namespace
}  // namespace vuvuvu
