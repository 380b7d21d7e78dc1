#pragma once
// An advisory exclusive lock (flock) on a file for the life of the object, as every
// process and thread that takes it through its own object sees it: a run holds its
// input's from its first step to its last, so that a second run on the same input
// waits for it. Another holder is waited for a bounded time, the signals that end the
// process open meanwhile; no path, or a file that cannot be opened or locked (a file
// system without locks), gives no lock and no wait.

#include <cstdint>

namespace vuvuvu {

class FbxFileLock {
public:
    FbxFileLock(const char* path, int32_t waitMilliseconds);
    ~FbxFileLock();
    FbxFileLock(const FbxFileLock&) = delete;
    FbxFileLock& operator=(const FbxFileLock&) = delete;

    // Whether another held the lock for the whole wait: then this one holds nothing.
    bool HeldElsewhere() const { return mHeldElsewhere; }

private:
    int mLock = -1;
    bool mHeldElsewhere = false;
};

}  // namespace vuvuvu
