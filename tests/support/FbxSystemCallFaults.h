#pragma once
// Faults put into the table of the commit's system calls (FbxPlatformSystemCalls.h):
// a call refused with any errno, a file system's own answers, a stop at any call. Each
// lives as long as its object, from one thread while no other makes these calls; one
// stand-in per entry at a time.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

namespace vuvuvu::testing_support {

using platform::SystemCalls;

// The calls of the table's entry `Entry` answered by `answer`, which is given the entry
// it stands in front of (to pass the call on) and the call's arguments.
template <auto Entry, typename = decltype(Entry)>
class SystemCallStandIn;

template <auto Entry, typename Result, typename... Args>
class SystemCallStandIn<Entry, Result (*SystemCalls::*)(Args...)> {
public:
    using Call = Result (*)(Args...);
    using Answer = std::function<Result(Call passOn, Args... args)>;

    explicit SystemCallStandIn(Answer answer) : mAnswer(std::move(answer)), mScope(Entry, &Answered) {
        assert(!sCurrent && "one stand-in per entry at a time");
        sCurrent = this;
    }
    ~SystemCallStandIn() { sCurrent = nullptr; }
    SystemCallStandIn(const SystemCallStandIn&) = delete;
    SystemCallStandIn& operator=(const SystemCallStandIn&) = delete;

private:
    static Result Answered(Args... args) { return sCurrent->mAnswer(sCurrent->mScope.Previous(), args...); }

    Answer mAnswer;
    platform::ScopedSystemCall<Call> mScope;
    static inline SystemCallStandIn* sCurrent = nullptr;
};

// Every call of the entry for which `when` holds (given the call's arguments; always
// when none) refused with `error`, not passed on.
template <auto Entry, typename When = std::nullptr_t>
auto Refused(int error, When when = nullptr) {
    using StandIn = SystemCallStandIn<Entry>;
    return StandIn([error, when](auto passOn, auto... args) -> decltype(passOn(args...)) {
        if constexpr (!std::is_null_pointer_v<When>) {
            if (!when(args...)) return passOn(args...);
        } else {
            (void)when;
        }
        errno = error;
        return -1;
    });
}

// A file system that answers the removal of a folder not empty with `error` where
// Linux's answer ENOTEMPTY (or EEXIST), as vfat through FUSE answers EPERM: rmdir and
// unlinkat's AT_REMOVEDIR both.
class FolderNotEmptyAnswers {
public:
    explicit FolderNotEmptyAnswers(int error)
        : mRmdir([error](auto passOn, const char* path) { return Answer(error, passOn(path)); }),
          mUnlinkAt([error](auto passOn, int folder, const char* name, int flags) {
              return Answer(error, passOn(folder, name, flags));
          }) {}

private:
    static int Answer(int error, int result) {
        if (result != 0 && (errno == ENOTEMPTY || errno == EEXIST)) errno = error;
        return result;
    }

    SystemCallStandIn<&SystemCalls::rmdir> mRmdir;
    SystemCallStandIn<&SystemCalls::unlinkat> mUnlinkAt;
};

// A file system's own status answers: every status the system gives through the table
// (stat, lstat, fstat, fstatat; statx) is rewritten by `plain` or `extended` before the
// caller sees it, as that file system would show it (an owner, a device, a mask).
class StatusAnswers {
public:
    using Plain = std::function<void(struct stat&)>;
    using Extended = std::function<void(struct statx&)>;

    StatusAnswers(Plain plain, Extended extended)
        : mPlain(std::move(plain)),
          mExtended(std::move(extended)),
          mStat([this](auto passOn, const char* path, struct stat* status) {
              return Shown(passOn(path, status), *status);
          }),
          mLstat([this](auto passOn, const char* path, struct stat* status) {
              return Shown(passOn(path, status), *status);
          }),
          mFstat([this](auto passOn, int descriptor, struct stat* status) {
              return Shown(passOn(descriptor, status), *status);
          }),
          mFstatAt([this](auto passOn, int folder, const char* name, struct stat* status, int flags) {
              return Shown(passOn(folder, name, status, flags), *status);
          }),
          mStatx([this](auto passOn, int folder, const char* name, int flags, unsigned mask,
                        struct statx* status) {
              const int result = passOn(folder, name, flags, mask, status);
              if (result == 0) mExtended(*status);
              return result;
          }) {}

private:
    int Shown(int result, struct stat& status) const {
        if (result == 0) mPlain(status);
        return result;
    }

    Plain mPlain;
    Extended mExtended;
    SystemCallStandIn<&SystemCalls::stat> mStat;
    SystemCallStandIn<&SystemCalls::lstat> mLstat;
    SystemCallStandIn<&SystemCalls::fstat> mFstat;
    SystemCallStandIn<&SystemCalls::fstatat> mFstatAt;
    SystemCallStandIn<&SystemCalls::statx> mStatx;
};

// The folder at the path, as it is now, shown as the root of another file system (a
// mount): its every status shows another device and mount than its parent's. The
// entries below it keep their own. Nothing is shown where no folder is there.
class MountedFolder {
public:
    explicit MountedFolder(const char* path)
        : mAnswers(
              [this](struct stat& status) {
                  if (IsIt(status.st_dev, status.st_ino)) status.st_dev = Other(status.st_dev);
              },
              [this](struct statx& status) {
                  if (!IsIt(makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino)) return;
                  status.stx_dev_major = major(Other(makedev(status.stx_dev_major, status.stx_dev_minor)));
                  status.stx_mnt_id ^= kOtherMount;
              }) {
        struct stat folder {};
        mThere = ::stat(path, &folder) == 0 && S_ISDIR(folder.st_mode);
        mDevice = folder.st_dev;
        mInode = folder.st_ino;
    }

private:
    // Device majors and mount numbers nothing mounted here has.
    static constexpr unsigned kOtherMajor = 0x800;
    static constexpr uint64_t kOtherMount = uint64_t(1) << 40;

    bool IsIt(dev_t device, ino_t inode) const { return mThere && device == mDevice && inode == mInode; }
    static dev_t Other(dev_t device) { return makedev(major(device) ^ kOtherMajor, minor(device)); }

    bool mThere = false;
    dev_t mDevice = 0;
    ino_t mInode = 0;
    StatusAnswers mAnswers;
};

// A system that shows no process its open files by number (no /proc mounted, as in a
// chroot or a build sandbox): a look at a path below /proc/self/fd, and a name given
// from one, find nothing there, so no file made without a name can be named.
class WithoutOpenFilesShown {
private:
    static bool IsOpenFilePath(const char* path) { return std::strncmp(path, "/proc/self/fd/", 14) == 0; }

    SystemCallStandIn<& SystemCalls::stat> mStat = Refused<&SystemCalls::stat>(
        ENOENT, [](const char* path, struct stat*) { return IsOpenFilePath(path); });
    SystemCallStandIn<& SystemCalls::linkat> mLinkAt = Refused<&SystemCalls::linkat>(
        ENOENT, [](int, const char* from, int, const char*, int) { return IsOpenFilePath(from); });
};

// Every call through the table counted from 1 while this lives; the call numbered `at`
// (0: none) is stopped: refused with `error`, after `before` has run (a kill there ends
// the process before the call, as a SIGKILL would).
class StopAtCall {
public:
    StopAtCall(int64_t at, int error, std::function<void()> before = {})
        : mAt(at), mError(error), mBefore(before) {
        sCurrent = this;
    }
    ~StopAtCall() { sCurrent = nullptr; }
    StopAtCall(const StopAtCall&) = delete;
    StopAtCall& operator=(const StopAtCall&) = delete;

    // The calls counted so far.
    int64_t Calls() const { return mCalls; }
    bool Stopped() const { return mAt != 0 && mCalls >= mAt; }

private:
    template <auto Entry>
    static SystemCallStandIn<Entry> Counted() {
        return SystemCallStandIn<Entry>([](auto passOn, auto... args) -> decltype(passOn(args...)) {
            StopAtCall& self = *sCurrent;
            if (++self.mCalls != self.mAt) return passOn(args...);
            if (self.mBefore) self.mBefore();
            errno = self.mError;
            return -1;
        });
    }

    int64_t mAt;
    int mError;
    std::function<void()> mBefore;
    int64_t mCalls = 0;
    static inline StopAtCall* sCurrent = nullptr;

    // Every entry of the table.
    SystemCallStandIn<& SystemCalls::open> mOpen = Counted<&SystemCalls::open>();
    SystemCallStandIn<& SystemCalls::openat> mOpenAt = Counted<&SystemCalls::openat>();
    SystemCallStandIn<& SystemCalls::write> mWrite = Counted<&SystemCalls::write>();
    SystemCallStandIn<& SystemCalls::pwrite> mPwrite = Counted<&SystemCalls::pwrite>();
    SystemCallStandIn<& SystemCalls::pread> mPread = Counted<&SystemCalls::pread>();
    SystemCallStandIn<& SystemCalls::fsync> mFsync = Counted<&SystemCalls::fsync>();
    SystemCallStandIn<& SystemCalls::syncfs> mSyncfs = Counted<&SystemCalls::syncfs>();
    SystemCallStandIn<& SystemCalls::rename> mRename = Counted<&SystemCalls::rename>();
    SystemCallStandIn<& SystemCalls::renameat> mRenameAt = Counted<&SystemCalls::renameat>();
    SystemCallStandIn<& SystemCalls::renameat2> mRenameAt2 = Counted<&SystemCalls::renameat2>();
    SystemCallStandIn<& SystemCalls::linkat> mLinkAt = Counted<&SystemCalls::linkat>();
    SystemCallStandIn<& SystemCalls::unlink> mUnlink = Counted<&SystemCalls::unlink>();
    SystemCallStandIn<& SystemCalls::unlinkat> mUnlinkAt = Counted<&SystemCalls::unlinkat>();
    SystemCallStandIn<& SystemCalls::rmdir> mRmdir = Counted<&SystemCalls::rmdir>();
    SystemCallStandIn<& SystemCalls::mkdir> mMkdir = Counted<&SystemCalls::mkdir>();
    SystemCallStandIn<& SystemCalls::mkdirat> mMkdirAt = Counted<&SystemCalls::mkdirat>();
    SystemCallStandIn<& SystemCalls::stat> mStat = Counted<&SystemCalls::stat>();
    SystemCallStandIn<& SystemCalls::lstat> mLstat = Counted<&SystemCalls::lstat>();
    SystemCallStandIn<& SystemCalls::fstat> mFstat = Counted<&SystemCalls::fstat>();
    SystemCallStandIn<& SystemCalls::fstatat> mFstatAt = Counted<&SystemCalls::fstatat>();
    SystemCallStandIn<& SystemCalls::statx> mStatx = Counted<&SystemCalls::statx>();
    SystemCallStandIn<& SystemCalls::getdents64> mGetdents = Counted<&SystemCalls::getdents64>();
    SystemCallStandIn<& SystemCalls::flock> mFlock = Counted<&SystemCalls::flock>();
    SystemCallStandIn<& SystemCalls::fchmod> mFchmod = Counted<&SystemCalls::fchmod>();
    SystemCallStandIn<& SystemCalls::ftruncate> mFtruncate = Counted<&SystemCalls::ftruncate>();
    SystemCallStandIn<& SystemCalls::fcntl> mFcntl = Counted<&SystemCalls::fcntl>();
    SystemCallStandIn<& SystemCalls::lseek> mLseek = Counted<&SystemCalls::lseek>();
};

}  // namespace vuvuvu::testing_support
