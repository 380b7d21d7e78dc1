/*
 * Takes and releases an exclusive file lock through the platform layer, remembering the lock's
 * number and whether another holder outlasted the wait.
 */
#include "vuvuvu/base/files/FbxFileLock.h"

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

FbxFileLock::FbxFileLock(const char* path, int32_t waitMilliseconds) {
    Take(path, waitMilliseconds);
}

FbxFileLock::~FbxFileLock() {
    platform::ReleaseExclusiveLock(mLock);
}

bool FbxFileLock::Take(const char* path, int32_t waitMilliseconds) {
    if (mLock >= 0 || !path || !*path) return true;
    mHeldElsewhere =
        platform::TakeExclusiveLock(path, waitMilliseconds, mLock) == platform::LockTake::eHeldElsewhere;
    // True therefore does not prove a lock is held: a file that could not be locked also ends
    // here, and IsHeld tells the two apart.
    return !mHeldElsewhere;
}

}  // namespace vuvuvu
