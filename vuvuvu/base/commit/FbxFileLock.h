#pragma once
// An advisory exclusive lock (flock) for the life of the object, as every process and
// thread that takes it through its own object sees it. Another holder is waited for
// a bounded time, the signals that end the process open meanwhile.
//
// Take locks the file a path names: a file renamed over the path meanwhile (as
// editors save) is not kept, so a lock taken later on the path is another. TakeName
// locks the name itself, whatever file it names or none: a run that must exclude
// every other run on a name, from before its first read of it to its end, takes
// that. A folder is locked as a file is.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxFileLock {
public:
    // Holds nothing until Take or TakeName.
    FbxFileLock();
    // Take(path, waitMilliseconds).
    FbxFileLock(const char* path, int32_t waitMilliseconds);
    ~FbxFileLock();
    FbxFileLock(const FbxFileLock&) = delete;
    FbxFileLock& operator=(const FbxFileLock&) = delete;

    // The ending of the lock file TakeName holds beside the name it locks.
    static constexpr const char* kNameLockEnding = ".lock";

    // Takes the lock on the file at the path, unless this one holds one already (the
    // one taken first stays); false when another held it for the whole wait. No
    // path, or a file that cannot be opened or locked (a file system without locks),
    // gives no lock and no wait.
    bool Take(const char* path, int32_t waitMilliseconds);
    // The same on the name `path`: held on the lock file `<path>.lock` beside it, made
    // when missing and removed when the lock goes, by this object's end or by a signal
    // that ends the process (once the program has started, FbxStartProgram); one a
    // killed holder left (the bytes such a lock writes in it, or none where it was
    // killed between making it and writing them, and no other link to it) is taken
    // over and removed as well. Any other regular file at that name is locked
    // as it stands, never written, and kept. False, with nothing held and Refusal()
    // saying why, when something else stands at that name (a link, even a broken one, a
    // folder, a FIFO, a device) or no lock file can be made or opened (a folder the user
    // may not write): nothing would keep other runs out. A file system that offers no
    // lock gives none and no wait, and true. Throws std::bad_alloc, with nothing held.
    bool TakeName(const char* path, int32_t waitMilliseconds);
    // Why TakeName could use no lock file at the name; empty when it could.
    const char* Refusal() const { return mRefusal; }
    // Whether another held the lock for the whole wait: then this one holds nothing.
    bool HeldElsewhere() const { return mHeldElsewhere; }
    bool IsHeld() const { return mLock >= 0; }

private:
    struct LockFile;

    int mLock = -1;
    bool mHeldElsewhere = false;
    const char* mRefusal = "";
    FbxOwned<LockFile> mLockFile;  // TakeName's, once held
};

}  // namespace vuvuvu
