#include "vuvuvu/base/FbxReplacingFileSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vuvuvu/base/FbxDiskFile.h"
#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformInterrupts.h"

namespace vuvuvu {

static_assert(FbxReplacingFileSet::kMaxNewFiles == platform::kInterruptSlots);

struct FbxReplacingFileSet::Entry {
    FbxCharString path;
    FbxCharString newPath;  // empty for a skipped path
    int32_t interruptSlot = -1;
    bool whole = false;
};

namespace {

// The signals that end the process wait while it lives.
class SignalHold {
public:
    SignalHold() : mHeld(platform::HoldInterrupts()) {}
    ~SignalHold() { platform::ReleaseInterrupts(mHeld); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    int mHeld;
};

// The advisory lock of a commit, while it lives; none without a path.
class CommitLock {
public:
    explicit CommitLock(const FbxCharString& path)
        : mLock(path.IsEmpty() ? -1 : platform::TakeExclusiveLock(path.Text())) {}
    ~CommitLock() { platform::ReleaseExclusiveLock(mLock); }
    CommitLock(const CommitLock&) = delete;
    CommitLock& operator=(const CommitLock&) = delete;

private:
    int mLock;
};

// The new file's name: the path with a random ending, cut in its last part so that
// the ending fits. False when it cannot be formed.
bool NameBeside(const char* path, FbxCharString& pending) {
    constexpr size_t kLeafKept = 200;
    const char* slash = std::strrchr(path, '/');
    const size_t folderLength = slash ? size_t(slash - path) + 1 : 0;
    const size_t leafLength = std::min(std::strlen(path + folderLength), kLeafKept);
    if (folderLength + leafLength > size_t(INT32_MAX) - 16) return false;
    return pending.AssignBuffer(int32_t(folderLength + leafLength), path) && pending.AppendText(".XXXXXX");
}

}  // namespace

FbxReplacingFileSet::FbxReplacingFileSet(const char* lockPath) {
    if (lockPath) mLockPath.AssignText(lockPath);
}

FbxReplacingFileSet::~FbxReplacingFileSet() {
    for (int32_t i = 0; i < mEntries.Count(); ++i) Drop(i);
}

void FbxReplacingFileSet::InstallSignalRemoval() {
    platform::InstallInterruptRemoval();
}

int32_t FbxReplacingFileSet::Create(const char* path, FbxDiskFile& file, bool byteMode) {
    if (!path || !*path || file.IsOpen() || file.UsesStream()) return -1;
    platform::FileStatus status;
    if (platform::StatPathNoFollow(path, status) && status.isFolder) return -1;
    FbxOwned<Entry> added = FbxMakeOwned<Entry>();
    if (!added->path.AssignText(path) || !NameBeside(path, added->newPath)) return -1;
    mEntries.ReserveOneMore();
    std::FILE* created = nullptr;
    {
        // A signal between the creation and the arming would leave the file behind.
        const SignalHold hold;
        created = platform::CreateUniqueFile(added->newPath.Data(), byteMode ? "wb" : "w");
        if (!created) return -1;
        added->interruptSlot = platform::ArmInterruptRemoval(added->newPath.Text());
        if (added->interruptSlot < 0) {
            std::fclose(created);
            platform::RemoveFile(added->newPath.Text());
            return -1;
        }
    }
    file.AdoptCreated(created, path);
    return mEntries.Append(std::move(added));
}

bool FbxReplacingFileSet::Finish(int32_t entry, FbxDiskFile& file) {
    // Closing flushes the stream; a full disk often shows only there.
    const bool written = file.HasError() == 0;
    const bool whole = file.Close() && written;
    if (!IsWaiting(entry)) return false;
    if (whole) {
        mEntries[entry]->whole = true;
        return true;
    }
    Drop(entry);
    return false;
}

bool FbxReplacingFileSet::IsWaiting(int32_t entry) const {
    return entry >= 0 && entry < mEntries.Count() && mEntries[entry]->interruptSlot >= 0;
}

void FbxReplacingFileSet::Drop(int32_t entry) {
    if (!IsWaiting(entry)) return;
    Entry& dropped = *mEntries[entry];
    platform::RemoveFile(dropped.newPath.Text());
    platform::DisarmInterruptRemoval(dropped.interruptSlot);
    dropped.interruptSlot = -1;
    dropped.whole = false;
}

void FbxReplacingFileSet::Skip(const char* path) {
    FbxOwned<Entry> skipped = FbxMakeOwned<Entry>();
    skipped->path.AssignText(path);
    skipped->whole = true;
    mEntries.Append(std::move(skipped));
}

void FbxReplacingFileSet::RemoveAll(int32_t placed) {
    for (int32_t i = 0; i < mEntries.Count(); ++i) {
        // Before `placed` the path holds this set's file; from there on the earlier one.
        if (i >= placed) Drop(i);
        platform::RemoveFile(mEntries[i]->path.Text());
    }
}

bool FbxReplacingFileSet::Commit() {
    mFailedPath.Clear();
    for (const Entry* entry : mEntries) {
        if (!entry->whole) {
            mFailedPath.Assign(entry->path);
            return false;
        }
    }
    // The lock is waited for with the signals open: a run stopped meanwhile has
    // touched no path.
    const CommitLock lock(mLockPath);
    const SignalHold hold;
    for (int32_t placed = 0; placed < mEntries.Count(); ++placed) {
        Entry& entry = *mEntries[placed];
        if (entry.newPath.IsEmpty()) {
            platform::RemoveFile(entry.path.Text());
            continue;
        }
        if (!platform::ReplacePath(entry.newPath.Text(), entry.path.Text())) {
            // Part of this set beside part of an earlier one would pass for one set.
            mFailedPath.Assign(entry.path);
            RemoveAll(placed);
            mEntries.Clear();
            return false;
        }
        platform::DisarmInterruptRemoval(entry.interruptSlot);
        entry.interruptSlot = -1;
    }
    mEntries.Clear();
    return true;
}

}  // namespace vuvuvu
