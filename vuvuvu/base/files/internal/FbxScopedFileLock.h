#pragma once
// An advisory exclusive lock on a file for the life of the scope; none without a
// path. A commit and the recovery of a killed one take the same lock through it.

#include <cstdint>

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

class FbxScopedFileLock {
public:
    FbxScopedFileLock(const char* path, int32_t waitMilliseconds) {
        if (path && *path) mTake = platform::TakeExclusiveLock(path, waitMilliseconds, mLock);
    }
    ~FbxScopedFileLock() { platform::ReleaseExclusiveLock(mLock); }
    FbxScopedFileLock(const FbxScopedFileLock&) = delete;
    FbxScopedFileLock& operator=(const FbxScopedFileLock&) = delete;

    bool HeldElsewhere() const { return mTake == platform::LockTake::eHeldElsewhere; }

private:
    int mLock = -1;
    platform::LockTake mTake = platform::LockTake::eNoLock;
};

}  // namespace vuvuvu
