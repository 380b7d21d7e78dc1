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
#include <climits>
#include <cstring>
#include <thread>

#include "vuvuvu/base/platform/internal/FbxPlatformFilesShared.h"
#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

namespace vuvuvu::platform {

namespace detail {

bool StillNamedBy(int descriptor, const char* path, bool followLinks) {
    struct stat held;
    struct stat named;
    const int looked = followLinks ? gSystemCalls.stat(path, &named) : gSystemCalls.lstat(path, &named);
    return gSystemCalls.fstat(descriptor, &held) == 0 && looked == 0 && held.st_dev == named.st_dev &&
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
        while (gSystemCalls.flock(descriptor, LOCK_EX | LOCK_NB) != 0 && (error = errno) == EINTR) error = 0;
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
        [path] { return gSystemCalls.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0); }, lock);
}

LockTake TryExclusiveLockOn(int descriptor) {
    if (descriptor < 0) return LockTake::eNoLock;
    while (gSystemCalls.flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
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

// Whether a lock file found at the name is a killed holder's: exactly the mark, or
// nothing yet where it was made at its name and killed before its mark, and no other
// name for it, so that removing it takes nothing of anyone's.
bool IsAKilledHoldersFile(int descriptor) {
    struct stat info;
    if (gSystemCalls.fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)
        return false;
    if (info.st_size == 0) return true;
    if (uint64_t(info.st_size) != kNameLockMarkSize) return false;
    char held[kNameLockMarkSize];
    return ReadAt(descriptor, 0, held, kNameLockMarkSize) == int64_t(kNameLockMarkSize) &&
           std::memcmp(held, kNameLockMark, kNameLockMarkSize) == 0;
}

NameLockRefusal RefusalOfKind(mode_t mode) {
    if (S_ISLNK(mode)) return NameLockRefusal::eLink;
    if (S_ISDIR(mode)) return NameLockRefusal::eFolder;
    return NameLockRefusal::eNotRegular;
}

constexpr int kNameLockFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// What one taking of a name's lock has found so far.
struct NameLockTaking {
    const char* path = nullptr;
    bool made = false;  // the file last opened is the one this taking made
    struct stat madeFile {};
    NameLockRefusal refusal = NameLockRefusal::eNone;
    int error = 0;
};

int Refuse(NameLockTaking& taking, NameLockRefusal why, int error) {
    taking.refusal = why;
    taking.error = error;
    return -1;
}

enum class Making { eMade, eNameTaken, eNoLock, eNoUnnamed };

// Locked, marked and flushed while no other can see it, then named: no other taker
// locks it first, and a kill or a power cut at any step leaves the name free or
// holding the mark alone. The name is never given over another entry.
Making MarkAndName(int descriptor, const char* path) {
    struct stat info;
    // What the umask leaves of 0644, as a lock file made at its name gets.
    if (gSystemCalls.fstat(descriptor, &info) != 0 ||
        gSystemCalls.fchmod(descriptor, info.st_mode & 0644) != 0)
        return Making::eNoUnnamed;
    if (TryExclusiveLockOn(descriptor) != LockTake::eTaken) return Making::eNoLock;
    NameLockStep();
    if (!WriteAllAt(descriptor, 0, kNameLockMark, kNameLockMarkSize)) return Making::eNoUnnamed;
    NameLockStep();
    if (!SyncDescriptor(descriptor)) return Making::eNoUnnamed;
    NameLockStep();
    switch (NameUnnamedFile(descriptor, path)) {
        case Naming::eNamed:
            return Making::eMade;
        case Naming::eTaken:
            return Making::eNameTaken;
        case Naming::eRefused:
            break;
    }
    return Making::eNoUnnamed;
}

// The name's lock file made with no name first (O_TMPFILE), into `made`. eNoUnnamed
// where the file system has no such files (exFAT, vfat, NFS, most FUSE systems), /proc
// shows none to name it through, or the disk refused the mark.
Making MakeUnnamedLockFile(const char* path, int& made) {
    made = -1;
    char folder[PATH_MAX];
    FileStatus status;
    if (!detail::ParentFolderOf(path, folder)) return Making::eNoUnnamed;
    NameLockStep();
    const int descriptor = CreateUnnamedFile(folder, status);
    if (descriptor < 0) return Making::eNoUnnamed;
    const Making making = MarkAndName(descriptor, path);
    if (making == Making::eMade)
        made = descriptor;
    else
        close(descriptor);
    return making;
}

// Where no file can be made unnamed: made at the name and marked at once. A kill
// between the two leaves an empty file, which the next taker takes over as a killed
// holder's; one may do so before this maker locks it, which then finds the name no
// longer its file's and makes another. A power cut before the mark is on the disk may
// leave a cut file, kept as a user's. A mark the disk refused still leaves the file
// this run's to remove.
int MakeLockFileAtName(const char* path) {
    NameLockStep();
    const int descriptor = gSystemCalls.open(path, O_RDWR | O_CREAT | O_EXCL | kNameLockFlags, 0644);
    if (descriptor < 0) return -1;
    NameLockStep();
    WriteAllAt(descriptor, 0, kNameLockMark, kNameLockMarkSize);
    return descriptor;
}

// A new lock file at the name, or -1: with `taking.refusal` set where none can be
// made; without where the file system offers no lock, or another's entry took the
// name first (`nameTaken`).
int MakeLockFile(NameLockTaking& taking, bool& nameTaken) {
    nameTaken = false;
    int descriptor = -1;
    switch (MakeUnnamedLockFile(taking.path, descriptor)) {
        case Making::eMade:
            break;
        case Making::eNameTaken:
            nameTaken = true;
            return -1;
        case Making::eNoLock:
            return -1;
        case Making::eNoUnnamed:
            descriptor = MakeLockFileAtName(taking.path);
            nameTaken = descriptor < 0 && errno == EEXIST;
            if (descriptor < 0 && !nameTaken) return Refuse(taking, NameLockRefusal::eSystem, errno);
            break;
    }
    taking.made = descriptor >= 0 && gSystemCalls.fstat(descriptor, &taking.madeFile) == 0;
    return descriptor;
}

// The regular file at the name opened, or one made with its mark where none is; -1
// with `taking.refusal` set where something else stands there or nothing can be made,
// and without where the file system offers no lock.
int OpenNameLockFile(NameLockTaking& taking) {
    for (;;) {
        taking.made = false;
        // Only a regular file is opened: a device is never opened, so opening has no
        // effect of its own.
        struct stat entry;
        if (gSystemCalls.lstat(taking.path, &entry) != 0) {
            if (errno != ENOENT) return Refuse(taking, NameLockRefusal::eSystem, errno);
            bool nameTaken = false;
            const int descriptor = MakeLockFile(taking, nameTaken);
            if (nameTaken) continue;
            return descriptor;
        }
        if (!S_ISREG(entry.st_mode)) return Refuse(taking, RefusalOfKind(entry.st_mode), 0);
        const int descriptor = gSystemCalls.open(taking.path, O_RDONLY | kNameLockFlags, 0);
        // Removed by its holder as it let go, between the look and the open.
        if (descriptor < 0 && errno == ENOENT) continue;
        if (descriptor < 0 && errno == ELOOP) return Refuse(taking, NameLockRefusal::eLink, 0);
        if (descriptor < 0) return Refuse(taking, NameLockRefusal::eSystem, errno);
        // A look refused tells nothing of the kind: its reason is said.
        const bool looked = gSystemCalls.fstat(descriptor, &entry) == 0;
        const int error = errno;
        if (!looked || !S_ISREG(entry.st_mode)) {
            close(descriptor);
            return looked ? Refuse(taking, NameLockRefusal::eNotRegular, 0)
                          : Refuse(taking, NameLockRefusal::eSystem, error);
        }
        return descriptor;
    }
}

// The file this taking made, removed where it still has the name.
void RemoveMadeLockFile(const NameLockTaking& taking) {
    struct stat named;
    if (gSystemCalls.lstat(taking.path, &named) == 0 && named.st_dev == taking.madeFile.st_dev &&
        named.st_ino == taking.madeFile.st_ino)
        gSystemCalls.unlink(taking.path);
}

}  // namespace

LockTake TakeNameLock(const char* path, int32_t waitMilliseconds, int& lock, bool& ours,
                      NameLockRefusal& refusal, int& error) {
    lock = -1;
    ours = false;
    refusal = NameLockRefusal::eNone;
    error = 0;
    if (!path || !*path) return LockTake::eNoLock;
    NameLockTaking taking;
    taking.path = path;
    // Taken on a file no longer at the name (its holder removed it as it let go, or
    // took over the empty one this taking made before it was locked): the name's file
    // now is the one, tried at once, and past the wait held elsewhere, as other holders
    // come and go.
    const LockTake taken = WaitForLock(
        path, false, waitMilliseconds, LockTake::eHeldElsewhere,
        [&taking] { return OpenNameLockFile(taking); }, lock);
    refusal = taking.refusal;
    error = taking.error;
    if (refusal != NameLockRefusal::eNone) return LockTake::eRefused;
    if (taken == LockTake::eTaken) ours = taking.made || IsAKilledHoldersFile(lock);
    // No lock on this file system: the file made for one is not left behind.
    if (taken == LockTake::eNoLock && taking.made) RemoveMadeLockFile(taking);
    return taken;
}

void ReleaseNameLock(int lock, const char* path, bool ours) {
    if (lock < 0) return;
    if (ours && path && detail::StillNamedBy(lock, path, false)) gSystemCalls.unlink(path);
    close(lock);
}

void SetNameLockStepHookForTests(NameLockStepHook hook) {
    gNameLockSteps = 0;
    gNameLockStepHook = hook;
}

}  // namespace vuvuvu::platform
