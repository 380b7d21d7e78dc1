#pragma once
// An advisory exclusive lock (flock) on a file for the life of the object, as every
// process and thread that takes it through its own object sees it: a run holds its
// input's from its first step to its last, so that a second run on the same input
// waits for it. Another holder is waited for a bounded time, the signals that end the
// process open meanwhile; no path, or a file that cannot be opened or locked (a file
// system without locks), gives no lock and no wait. The lock is on the file the path
// names once it is held: one renamed over meanwhile (as editors save) is not kept.
// A folder is locked as a file is.

#include <cstdint>

namespace vuvuvu {

class FbxFileLock {
public:
    // Holds nothing until Take.
    FbxFileLock() = default;
    // Take(path, waitMilliseconds).
    FbxFileLock(const char* path, int32_t waitMilliseconds);
    ~FbxFileLock();
    FbxFileLock(const FbxFileLock&) = delete;
    FbxFileLock& operator=(const FbxFileLock&) = delete;

    // Takes the lock on the path, unless this one holds one already (the one taken
    // first stays); false when another held it for the whole wait.
    bool Take(const char* path, int32_t waitMilliseconds);
    // Whether another held the lock for the whole wait: then this one holds nothing.
    bool HeldElsewhere() const { return mHeldElsewhere; }
    bool IsHeld() const { return mLock >= 0; }

private:
    int mLock = -1;
    bool mHeldElsewhere = false;
};

}  // namespace vuvuvu
