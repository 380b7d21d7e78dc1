// Advisory locks: flock on a file, and the lock of a name through a lock file made
// for it.

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "vuvuvu/base/platform/internal/FbxPlatformFilesShared.h"

namespace vuvuvu::platform {

namespace detail {

bool StillNamedBy(int descriptor, const char* path, bool followLinks) {
    struct stat held;
    struct stat named;
    const int looked = followLinks ? stat(path, &named) : lstat(path, &named);
    return fstat(descriptor, &held) == 0 && looked == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace detail

namespace {

// The lock on the file `openFile` opens for the path (-1: no lock), tried again while
// another holds it until `waitMilliseconds` have passed. flock has no timeout of its
// own; a poll, growing to a tenth of a second between tries, keeps the signals the
// caller leaves open free to end the wait. One taken on a file the path names no
// longer is let go and the path's file tried at once: past the wait, that answers
// `swappedPast`.
template <typename OpenFile>
LockTake WaitForLock(const char* path, bool followLinks, int32_t waitMilliseconds, LockTake swappedPast,
                     OpenFile openFile, int& lock) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMilliseconds);
    std::chrono::milliseconds pause(1);
    for (;;) {
        const int descriptor = openFile();
        if (descriptor < 0) return LockTake::eNoLock;
        int error = 0;
        while (flock(descriptor, LOCK_EX | LOCK_NB) != 0 && (error = errno) == EINTR) error = 0;
        if (error == 0 && detail::StillNamedBy(descriptor, path, followLinks)) {
            lock = descriptor;
            return LockTake::eTaken;
        }
        close(descriptor);
        if (error != 0 && error != EWOULDBLOCK) return LockTake::eNoLock;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return error == 0 ? swappedPast : LockTake::eHeldElsewhere;
        if (error == 0) continue;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

}  // namespace

LockTake TakeExclusiveLock(const char* path, int32_t waitMilliseconds, int& lock) {
    lock = -1;
    if (!path) return LockTake::eNoLock;
    // Another file has the name now: its lock is the one, taken from the start (a name
    // swapped without end gives none).
    return WaitForLock(
        path, true, waitMilliseconds, LockTake::eNoLock,
        [path] { return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }, lock);
}

LockTake TryExclusiveLockOn(int descriptor) {
    if (descriptor < 0) return LockTake::eNoLock;
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return LockTake::eHeldElsewhere;
        if (errno != EINTR) return LockTake::eNoLock;
    }
    return LockTake::eTaken;
}

void ReleaseExclusiveLock(int lock) {
    if (lock >= 0) close(lock);
}

namespace {

std::atomic<NameLockStepHook> gNameLockStepHook{nullptr};
std::atomic<int32_t> gNameLockSteps{0};

void NameLockStep() {
    if (const NameLockStepHook hook = gNameLockStepHook.load(std::memory_order_relaxed))
        hook(++gNameLockSteps);
}

// What a name's lock file holds, so that one left by a killed holder is known as
// such and removed by the next, and no other file at the name ever is.
constexpr char kNameLockMark[] = "vuvuvu name lock: removed when its holder ends\n";
constexpr uint64_t kNameLockMarkSize = sizeof kNameLockMark - 1;

// Whether a lock file found at the name is a killed holder's: exactly the mark, and
// no other name for it, so that removing it takes nothing of anyone's.
bool HoldsOnlyTheMark(int descriptor) {
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        uint64_t(info.st_size) != kNameLockMarkSize)
        return false;
    char held[kNameLockMarkSize];
    return ReadAt(descriptor, 0, held, kNameLockMarkSize) == int64_t(kNameLockMarkSize) &&
           std::memcmp(held, kNameLockMark, kNameLockMarkSize) == 0;
}

NameLockRefusal RefusalOfKind(mode_t mode) {
    if (S_ISLNK(mode)) return NameLockRefusal::eLink;
    if (S_ISDIR(mode)) return NameLockRefusal::eFolder;
    return NameLockRefusal::eNotRegular;
}

}  // namespace

LockTake TakeNameLock(const char* path, int32_t waitMilliseconds, int& lock, bool& ours,
                      NameLockRefusal& refusal, int& error) {
    lock = -1;
    ours = false;
    refusal = NameLockRefusal::eNone;
    error = 0;
    if (!path || !*path) return LockTake::eNoLock;
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool made = false;
    struct stat madeFile {};
    const auto refuse = [&](NameLockRefusal why, int number) {
        refusal = why;
        error = number;
        return -1;
    };
    const auto openLockFile = [&] {
        for (;;) {
            made = false;
            // Only a regular file is opened: a device is never opened, so opening has
            // no effect of its own.
            struct stat entry;
            if (lstat(path, &entry) != 0) {
                if (errno != ENOENT) return refuse(NameLockRefusal::eSystem, errno);
                NameLockStep();
                const int descriptor = open(path, O_RDWR | O_CREAT | O_EXCL | kFlags, 0644);
                if (descriptor < 0 && errno == EEXIST) continue;
                if (descriptor < 0) return refuse(NameLockRefusal::eSystem, errno);
                // Marked before any other can see it for long: a mark the disk refused
                // still leaves the file this run's to remove.
                made = fstat(descriptor, &madeFile) == 0;
                NameLockStep();
                WriteAllAt(descriptor, 0, kNameLockMark, kNameLockMarkSize);
                return descriptor;
            }
            if (!S_ISREG(entry.st_mode)) return refuse(RefusalOfKind(entry.st_mode), 0);
            const int descriptor = open(path, O_RDONLY | kFlags);
            // Removed by its holder as it let go, between the look and the open.
            if (descriptor < 0 && errno == ENOENT) continue;
            if (descriptor < 0 && errno == ELOOP) return refuse(NameLockRefusal::eLink, 0);
            if (descriptor < 0) return refuse(NameLockRefusal::eSystem, errno);
            if (fstat(descriptor, &entry) != 0 || !S_ISREG(entry.st_mode)) {
                close(descriptor);
                return refuse(NameLockRefusal::eNotRegular, 0);
            }
            return descriptor;
        }
    };
    // Taken on a file its holder removed as it let go: the name's file now is the one,
    // tried at once, and past the wait held elsewhere, as other holders come and go.
    const LockTake taken =
        WaitForLock(path, false, waitMilliseconds, LockTake::eHeldElsewhere, openLockFile, lock);
    if (refusal != NameLockRefusal::eNone) return LockTake::eRefused;
    if (taken == LockTake::eTaken) ours = made || HoldsOnlyTheMark(lock);
    // No lock on this file system: the file made for one is not left behind.
    struct stat named;
    if (taken == LockTake::eNoLock && made && lstat(path, &named) == 0 && named.st_dev == madeFile.st_dev &&
        named.st_ino == madeFile.st_ino)
        unlink(path);
    return taken;
}

void ReleaseNameLock(int lock, const char* path, bool ours) {
    if (lock < 0) return;
    if (ours && path && detail::StillNamedBy(lock, path, false)) unlink(path);
    close(lock);
}

void SetNameLockStepHookForTests(NameLockStepHook hook) {
    gNameLockSteps = 0;
    gNameLockStepHook = hook;
}

}  // namespace vuvuvu::platform
