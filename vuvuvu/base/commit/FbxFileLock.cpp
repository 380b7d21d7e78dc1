/*
 * Keeps at most one lock per object in mLock, which is negative while nothing is held. Take locks
 * the file at the path, while TakeName locks a file beside it and keeps a LockFile record. The
 * destructor chooses the kind of release by whether that record exists.
 */
#include "vuvuvu/base/commit/FbxFileLock.h"

#include <utility>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

// The armed step points into `path`, so the text must stay unchanged, and this record alive, until
// the step is disarmed.
struct FbxFileLock::LockFile {
    FbxCharString path;
    bool ours = false;           // removed when let go
    platform::UndoStep removal;  // armed while held, when ours
};

FbxFileLock::FbxFileLock() = default;

FbxFileLock::FbxFileLock(const char* path, int32_t waitMilliseconds) {
    Take(path, waitMilliseconds);
}

FbxFileLock::~FbxFileLock() {
    // Also the way out when nothing was taken, with mLock still -1.
    if (!mLockFile) {
        platform::ReleaseExclusiveLock(mLock);
        return;
    }
    // Removed while still held, so that one who waits on it finds it gone.
    const platform::UndoHold hold;
    // The hold lasts to the closing brace, so disarming and releasing go as one step.
    if (mLockFile->removal.armed) platform::DisarmUndo(mLockFile->removal);
    platform::ReleaseNameLock(mLock, mLockFile->path.Text(), mLockFile->ours);
}

bool FbxFileLock::Take(const char* path, int32_t waitMilliseconds) {
    if (mLock >= 0 || !path || !*path) return true;
    mHeldElsewhere =
        platform::TakeExclusiveLock(path, waitMilliseconds, mLock) == platform::LockTake::eHeldElsewhere;
    // True does not prove a lock: a file that could not be opened also ends here, and only IsHeld
    // tells.
    return !mHeldElsewhere;
}

namespace {

const char* RefusalText(platform::NameLockRefusal refusal, int error) {
    switch (refusal) {
        case platform::NameLockRefusal::eLink:
            return "a symbolic link stands at the lock file's name, and no lock is taken through it";
        case platform::NameLockRefusal::eFolder:
            return "a folder stands at the lock file's name";
        case platform::NameLockRefusal::eNotRegular:
            return "a FIFO, socket or device stands at the lock file's name";
        case platform::NameLockRefusal::eSystem:
            return platform::ErrorText(error);
        case platform::NameLockRefusal::eNone:
            break;
    }
    return "";
}

}  // namespace

bool FbxFileLock::TakeName(const char* path, int32_t waitMilliseconds) {
    if (mLock >= 0 || !path || !*path) return true;
    // Allocated and filled before the lock is tried, so std::bad_alloc leaves nothing held.
    FbxOwned<LockFile> lockFile = FbxMakeOwned<LockFile>();
    lockFile->path.AssignText(path);
    lockFile->path.AppendText(kNameLockEnding);
    platform::NameLockRefusal refusal = platform::NameLockRefusal::eNone;
    int error = 0;
    const platform::LockTake taken = platform::TakeNameLock(lockFile->path.Text(), waitMilliseconds, mLock,
                                                            lockFile->ours, refusal, error);
    mHeldElsewhere = taken == platform::LockTake::eHeldElsewhere;
    mRefusal = RefusalText(refusal, error);
    if (taken == platform::LockTake::eRefused) return false;
    // Without a lock the record is dropped; the result is true where no other holder was the
    // cause.
    if (mLock < 0) return !mHeldElsewhere;
    // Only a lock file of our own is armed for removal; another's regular file stays.
    if (lockFile->ours) {
        const platform::UndoHold hold;
        lockFile->removal.trusted = lockFile->path.Text();
        platform::ArmUndo(lockFile->removal);
    }
    // Moving the owner leaves the record where it is, so the armed step's pointer still holds.
    mLockFile = std::move(lockFile);
    return true;
}

}  // namespace vuvuvu
