#pragma once
// Faults put into the table of the commit's system calls (FbxPlatformSystemCalls.h):
// a call refused with any errno, a file system's own answers, a stop at any call. Each
// lives as long as its object, from one thread while no other makes these calls; one
// stand-in per entry at a time.

#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdint>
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
};

}  // namespace vuvuvu::testing_support
