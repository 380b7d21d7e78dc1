#include "vuvuvu/base/files/FbxReplacingFileSet.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileLock.h"
#include "vuvuvu/base/files/FbxMadeFiles.h"
#include "vuvuvu/base/files/internal/FbxJournalWriter.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/files/internal/FbxRunFolder.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

struct FbxReplacingFileSet::Entry {
    FbxCharString path;
    int32_t staged = -1;  // the run folder's entry; -1 for a skipped path
    bool waiting = false;
    bool whole = false;
};

FbxReplacingFileSet::FbxReplacingFileSet(const char* lockPath) {
    if (lockPath) mLockPath.AssignText(lockPath);
}

FbxReplacingFileSet::~FbxReplacingFileSet() {
    // The run folder first: before its point it goes with every new file.
    mRun.reset();
    if (mJournal) mJournal->Remove();
}

void FbxReplacingFileSet::RunFolderStem(const char* stem) {
    if (stem) mStem.AssignText(stem);
}

namespace {

// The folder of a path's last part: "/" for one at the root.
std::string FolderOfPath(const char* path) {
    const std::string_view text(path);
    const size_t slash = text.rfind('/');
    return slash == std::string_view::npos ? std::string()
                                           : std::string(text.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace

bool FbxReplacingFileSet::MakeRunFolder(const char* path) {
    const std::string folder = FolderOfPath(path);
    if (mRun) return folder == mFolder.Text();
    FbxOwned<FbxRunFolder> run = FbxMakeOwned<FbxRunFolder>();
    const FbxCharString stem = mStem.IsEmpty() ? FbxCharString(std::string(FbxLeafOf(path)).c_str()) : mStem;
    if (!run->Make(folder.c_str(), stem.Text())) {
        mSystemError = run->SystemError();
        return false;
    }
    mFolder.AssignText(folder.c_str());
    mRun = std::move(run);
    return true;
}

int32_t FbxReplacingFileSet::Create(const char* path, FbxDiskFile& file, bool byteMode) {
    mSystemError = EINVAL;
    if (!path || !*path || file.IsOpen() || file.UsesStream()) return -1;
    platform::FileStatus status;
    mSystemError = EISDIR;
    if (platform::StatPathNoFollow(path, status) && status.isFolder) return -1;
    FbxOwned<Entry> added = FbxMakeOwned<Entry>();
    added->path.AssignText(path);
    FbxCharString openPath(path);
    mEntries.ReserveOneMore();
    // Every path of a set lies in one folder, beside its run's own.
    mSystemError = EXDEV;
    if (!MakeRunFolder(path)) return -1;
    int descriptor = -1;
    added->staged = mRun->Stage(std::string(FbxLeafOf(path)).c_str(), descriptor);
    if (added->staged < 0) {
        mSystemError = mRun->SystemError();
        return -1;
    }
    added->waiting = true;
    // The stream takes memory: the run folder goes with the file if it is refused.
    bool outOfMemory = false;
    std::FILE* created = platform::StreamOnDescriptor(descriptor, byteMode ? "wb" : "w", &outOfMemory);
    if (!created) {
        mSystemError = platform::LastError();
        platform::CloseDescriptor(descriptor);
        mRun->Unstage(added->staged);
        // The C library's own allocation, refused: the caller's, as any refused one.
        if (outOfMemory) throw std::bad_alloc();
        return -1;
    }
    const int32_t entry = mEntries.Append(std::move(added));
    file.AdoptCreated(created, std::move(openPath));
    return entry;
}

bool FbxReplacingFileSet::Finish(int32_t entry, FbxDiskFile& file) {
    // Closing flushes the stream; a full disk often shows only there.
    const bool written = file.HasError() == 0;
    const bool closed = file.Close();
    // A write that failed before had its cause taken by whoever wrote.
    mSystemError = closed ? 0 : platform::LastError();
    const bool whole = closed && written;
    if (!IsWaiting(entry)) return false;
    if (whole) {
        mEntries[entry]->whole = true;
        return true;
    }
    Drop(entry);
    return false;
}

bool FbxReplacingFileSet::IsWaiting(int32_t entry) const {
    return entry >= 0 && entry < mEntries.Count() && mEntries[entry]->waiting;
}

void FbxReplacingFileSet::Drop(int32_t entry) {
    if (!IsWaiting(entry)) return;
    Entry& dropped = *mEntries[entry];
    mRun->Unstage(dropped.staged);
    dropped.waiting = false;
    dropped.whole = false;
}

void FbxReplacingFileSet::Skip(const char* path) {
    if (!path || !*path || !MakeRunFolder(path)) return;
    FbxOwned<Entry> skipped = FbxMakeOwned<Entry>();
    skipped->path.AssignText(path);
    skipped->whole = true;
    mEntries.ReserveOneMore();
    mRun->Goes(std::string(FbxLeafOf(path)).c_str());
    mEntries.Append(std::move(skipped));
}

void FbxReplacingFileSet::JournalTo(const char* journalPath, const char* mediaFolderName) {
    if (mJournal) mJournal->Remove();
    mJournal.reset();
    if (!journalPath || !*journalPath) return;
    FbxOwned<FbxJournalWriter> journal = FbxMakeOwned<FbxJournalWriter>();
    journal->Start(journalPath, mediaFolderName);
    mJournal = std::move(journal);
}

const char* FbxReplacingFileSet::LeftBehind() const {
    return mLeftBehindUnnamed ? "some stay under set-aside names (out of memory to name them)"
                              : mLeftBehind.Text();
}

const char* FbxReplacingFileSet::NotingFault() const {
    return mJournal ? mJournal->Fault() : "";
}

namespace {

// What a commit keeps with its names, inside the run folder's hold.
struct KeptWithTheNames {
    FbxMadeFiles* media = nullptr;
    FbxJournalWriter* journal = nullptr;

    static void Keep(void* context) {
        auto* kept = static_cast<KeptWithTheNames*>(context);
        if (kept->media) kept->media->Keep();
        // Past the point the media are the set's: the record that could take them back
        // goes. A process killed before here is put right by the run folder's recovery.
        if (kept->journal) kept->journal->Remove();
    }
};

}  // namespace

FbxReplacingFileSet::Committed FbxReplacingFileSet::Commit(FbxMadeFiles* keptWith) {
    mFailedPath.Clear();
    mSystemError = 0;
    mLeftBehind.Clear();
    mLeftBehindUnnamed = false;
    for (const Entry* entry : mEntries) {
        if (!entry->whole) {
            mFailedPath.Assign(entry->path);
            return Committed::eNotWhole;
        }
    }
    // The lock is waited for with the signals open: a run stopped meanwhile has
    // touched no path.
    const FbxFileLock lock(mLockPath.Text(), kLockWaitMilliseconds);
    if (lock.HeldElsewhere()) {
        mFailedPath.Assign(mLockPath);
        return Committed::eLockHeld;
    }
    if (!mRun) {
        mEntries.Clear();
        if (keptWith) keptWith->Keep();
        if (mJournal) mJournal->Remove();
        return Committed::eInPlace;
    }
    // What the media hold is noted, on the disk, before the point: a run killed past
    // it has its record kept, and the recovery takes it forward with the names.
    FbxJournalWriter* const journal = mJournal && mJournal->IsOpen() ? mJournal.get() : nullptr;
    if (journal) {
        if (keptWith) journal->NoteMedia(*keptWith);
        journal->EndNotes();
        bool noted = false;
        {
            const platform::UndoHold hold;
            noted = journal->Write();
        }
        if (!noted) {
            mFailedPath.AssignText(journal->Path());
            mSystemError = journal->RefusedError();
            mEntries.Clear();
            mRun.reset();
            return Committed::eNotNoted;
        }
        // The media's names on the disk before the point, as the outputs' files are.
        int error = 0;
        if (!journal->SyncFolders(error)) {
            mFailedPath.AssignText(journal->Path());
            mSystemError = error;
            return Committed::eNotMarked;
        }
    }
    KeptWithTheNames kept{keptWith, journal};
    const FbxRunFolder::Committed committed = mRun->Commit(&KeptWithTheNames::Keep, &kept);
    mFailedPath.AssignText(mRun->FailedPath());
    mSystemError = mRun->SystemError();
    Committed answer = Committed::eInPlace;
    switch (committed) {
        case FbxRunFolder::Committed::eDone:
            break;
        case FbxRunFolder::Committed::eNotPointed:
            answer = mSystemError == EISDIR || mSystemError == EPERM ? Committed::eNotTaken
                                                                     : Committed::eNotMarked;
            break;
        case FbxRunFolder::Committed::eTakenBack:
            answer = Committed::eNotTaken;
            break;
        case FbxRunFolder::Committed::eUnfinished:
            answer = Committed::eNotFinished;
            break;
    }
    if (answer == Committed::eInPlace || answer == Committed::eNotFinished) {
        // The commit stands: memory refused for the text fails it no more, and says
        // only that.
        try {
            mLeftBehind.AppendText(mRun->Said());
            if (keptWith) keptWith->SayLeftAside(mLeftBehind, journal ? journal->AbsoluteFolder() : nullptr);
        } catch (const std::bad_alloc&) {
            mLeftBehind.Clear();
            mLeftBehindUnnamed = true;
        }
    }
    mEntries.Clear();
    mRun.reset();
    return answer;
}

FbxReplacingFileSet::Recovered FbxReplacingFileSet::Recover(const char* folder, const char* stem,
                                                            const char* const* names, FbxCharString* said,
                                                            bool (*beforeRemoval)(void*),
                                                            void* context) noexcept {
    const auto isName = [names](const char* name) {
        for (const char* const* at = names; at && *at; ++at)
            if (std::strcmp(*at, name) == 0) return true;
        return false;
    };
    switch (FbxRunFolder::Recover(folder, stem, isName, said, beforeRemoval, context)) {
        case FbxRunFolder::Recovered::eNothing:
            return Recovered::eNothing;
        case FbxRunFolder::Recovered::eRemoved:
            return Recovered::eRemoved;
        case FbxRunFolder::Recovered::eFinished:
            return Recovered::eFinished;
        case FbxRunFolder::Recovered::eUnfinished:
            return Recovered::eUnfinished;
        case FbxRunFolder::Recovered::eNoMemory:
            break;
    }
    return Recovered::eNoMemory;
}

}  // namespace vuvuvu
