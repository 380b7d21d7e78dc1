#include "vuvuvu/base/files/FbxFileLock.h"

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

FbxFileLock::FbxFileLock(const char* path, int32_t waitMilliseconds) {
    if (path && *path)
        mHeldElsewhere =
            platform::TakeExclusiveLock(path, waitMilliseconds, mLock) == platform::LockTake::eHeldElsewhere;
}

FbxFileLock::~FbxFileLock() {
    platform::ReleaseExclusiveLock(mLock);
}

}  // namespace vuvuvu
