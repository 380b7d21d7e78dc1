#include "vuvuvu/base/commit/FbxReplacingFileSet.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "vuvuvu/base/commit/FbxFileLock.h"
#include "vuvuvu/base/commit/FbxMadeFiles.h"
#include "vuvuvu/base/commit/internal/FbxRunFolder.h"
#include "vuvuvu/base/commit/internal/FbxStagedMediaTable.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/internal/FbxMemoryLineCount.h"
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

// The media folder's names, by their absolute paths.
struct FbxReplacingFileSet::Media {
    FbxHandlerString folder;                  // where the set's paths lie
    FbxHandlerString name;                    // the media folder's name there
    FbxHandlerString absolute;                // the media folder's absolute path, no closing "/"
    FbxHandlerString resolved;                // the same, its folder part as the system resolves it
    FbxStagedMediaTable staged;               // the staged files, by their paths below the folder
    FbxHandlerSet<FbxHandlerString> folders;  // absolute paths of the folders to be made
    bool ownFolder = false;                   // another file system: a run folder of its own
    // Each staged file's name in the run folder is its path below the media folder
    // behind a prefix all of them share (the media folder's name, but in a run folder
    // of its own): its length, once the first is staged.
    size_t stagedPrefix = std::string_view::npos;

    // The path below the media folder of the run folder's entry.
    std::string_view BelowOf(int32_t entry, const FbxRunFolder& run) const noexcept {
        const std::string_view staged = run.StagedName(entry);
        return staged.size() >= stagedPrefix ? staged.substr(stagedPrefix) : std::string_view();
    }
};

FbxReplacingFileSet::~FbxReplacingFileSet() = default;

void FbxReplacingFileSet::RunFolderStem(const char* stem) {
    if (stem) mStem.AssignText(stem);
}

namespace {

// Whether two paths name one folder: a folder has many spellings ("sub", "sub/",
// "sub//", "x/..", a link to it), and only the file system knows which are one.
bool IsSameFolder(const char* one, const char* other) {
    if (std::strcmp(one, other) == 0) return true;
    platform::FileStatus first;
    platform::FileStatus second;
    return platform::StatPath(*one ? one : ".", first) && platform::StatPath(*other ? other : ".", second) &&
           first.isFolder && second.isFolder && first.device == second.device && first.inode == second.inode;
}

}  // namespace

bool FbxReplacingFileSet::MakeRunFolder(const char* path) {
    const FbxHandlerString folder(FbxFolderOf(path));
    if (mRun) return IsSameFolder(folder.c_str(), mFolder.Text());
    FbxOwned<FbxRunFolder> run = FbxMakeOwned<FbxRunFolder>();
    const FbxCharString stem =
        mStem.IsEmpty() ? FbxCharString(FbxHandlerString(FbxLeafOf(path)).c_str()) : mStem;
    if (!run->Make(folder.c_str(), stem.Text())) {
        mSystemError = run->SystemError();
        return false;
    }
    if (mMedia && mMedia->ownFolder) run->StageInOwnFolder(mMedia->name.c_str());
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
    added->staged = mRun->Stage(FbxHandlerString(FbxLeafOf(path)).c_str(), descriptor);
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
        // The C library's own allocation, refused by the system (no line counts it):
        // the caller's, as any refused one.
        if (outOfMemory) {
            memory_line::NoteRefusal(FbxMemoryRefusal::eSystem);
            throw std::bad_alloc();
        }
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
    mRun->Goes(FbxHandlerString(FbxLeafOf(path)).c_str());
    mEntries.Append(std::move(skipped));
}

namespace {

// A path without its closing "/", as the media's are compared.
std::string_view WithoutClosingSlash(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

void FbxReplacingFileSet::StageMediaIn(const char* folder, const char* mediaFolderName) {
    mMedia.reset();
    if (!mediaFolderName || !FbxIsPlainName(mediaFolderName, std::strlen(mediaFolderName))) return;
    FbxOwned<Media> media = FbxMakeOwned<Media>();
    media->folder = folder ? folder : "";
    media->name = mediaFolderName;
    media->absolute =
        FbxFilePath::AbsoluteOf(FbxJoinedPath<FbxHandlerString>(media->folder, mediaFolderName).c_str())
            .Text();
    // A reader names its files by either, as it opened the input (a folder reached
    // through a link).
    media->resolved =
        FbxFilePath::ResolvedOf(FbxJoinedPath<FbxHandlerString>(media->folder, mediaFolderName).c_str())
            .Text();
    // A media folder that is another file system (a mount) takes no name from the run
    // folder by a rename: its media are staged in a run folder of their own inside it.
    media->ownFolder = platform::IsAnotherFileSystem(media->absolute.c_str(),
                                                     media->folder.empty() ? "." : media->folder.c_str());
    mMedia = std::move(media);
}

size_t FbxReplacingFileSet::MediaFolderLength(const char* absolutePath) const {
    if (!mMedia || !absolutePath) return FbxHandlerString::npos;
    const std::string_view path = WithoutClosingSlash(absolutePath);
    for (const FbxHandlerString* media : {&mMedia->absolute, &mMedia->resolved}) {
        if (path.substr(0, media->size()) == *media &&
            (path.size() == media->size() || path[media->size()] == '/'))
            return media->size();
    }
    return FbxHandlerString::npos;
}

int32_t FbxReplacingFileSet::FindStaged(std::string_view below) const {
    const FbxRunFolder& run = *mRun;
    return mMedia->staged.Find(below, [this, &run](int32_t entry) { return mMedia->BelowOf(entry, run); });
}

bool FbxReplacingFileSet::StagesMedia(const char* absolutePath) const {
    return MediaFolderLength(absolutePath) != FbxHandlerString::npos;
}

int32_t FbxReplacingFileSet::StageMedia(const char* absolutePath, int& descriptor) {
    descriptor = -1;
    mSystemError = EINVAL;
    const size_t length = MediaFolderLength(absolutePath);
    if (length == FbxHandlerString::npos) return -1;
    const std::string_view below = WithoutClosingSlash(absolutePath).substr(length);
    if (below.empty() || (mRun && FindStaged(below) >= 0)) return -1;
    const FbxHandlerString name = mMedia->name + FbxHandlerString(below);
    if (!MakeRunFolder(FbxJoinedPath<FbxHandlerString>(mMedia->folder, mMedia->name).c_str())) return -1;
    const FbxRunFolder& run = *mRun;
    mMedia->staged.ReserveOneMore([this, &run](int32_t staged) { return mMedia->BelowOf(staged, run); });
    const int32_t entry = mRun->Stage(name.c_str(), descriptor);
    mSystemError = mRun->SystemError();
    if (entry < 0) return entry;
    const std::string_view staged = mRun->StagedName(entry);
    if (mMedia->stagedPrefix == std::string_view::npos) mMedia->stagedPrefix = staged.size() - below.size();
    assert(staged.size() == mMedia->stagedPrefix + below.size() &&
           staged.substr(mMedia->stagedPrefix) == below);
    mMedia->staged.Add(entry, below);
    return entry;
}

void FbxReplacingFileSet::UnstageMedia(int32_t entry) noexcept {
    if (!mRun || !mMedia) return;
    mMedia->staged.Remove(entry, mMedia->BelowOf(entry, *mRun));
    mRun->Unstage(entry);
}

bool FbxReplacingFileSet::StageMediaFolder(const char* absolutePath) {
    mSystemError = EINVAL;
    const size_t length = MediaFolderLength(absolutePath);
    if (length == FbxHandlerString::npos) return false;
    const FbxHandlerString path(WithoutClosingSlash(absolutePath));
    const FbxHandlerString name = mMedia->name + path.substr(length);
    if (!MakeRunFolder(FbxJoinedPath<FbxHandlerString>(mMedia->folder, mMedia->name).c_str())) return false;
    if (!mRun->StageFolder(name.c_str())) {
        mSystemError = mRun->SystemError();
        return false;
    }
    mMedia->folders.insert(path);
    mSystemError = 0;
    return true;
}

bool FbxReplacingFileSet::IsStagedMediaFolder(const char* absolutePath) const {
    return StagesMedia(absolutePath) &&
           mMedia->folders.count(FbxHandlerString(WithoutClosingSlash(absolutePath))) != 0;
}

const char* FbxReplacingFileSet::StagedMediaPath(const char* absolutePath) const {
    if (!StagesMedia(absolutePath) || !mRun) return nullptr;
    const int32_t entry =
        FindStaged(WithoutClosingSlash(absolutePath).substr(MediaFolderLength(absolutePath)));
    return entry < 0 ? nullptr : mRun->StagedPath(entry);
}

bool FbxReplacingFileSet::OpenStagedMedia(const char* absolutePath, FbxDiskFile& file, int& error) const {
    error = 0;
    if (!StagesMedia(absolutePath) || !mRun) return false;
    const int32_t entry =
        FindStaged(WithoutClosingSlash(absolutePath).substr(MediaFolderLength(absolutePath)));
    if (entry < 0) return false;
    FbxCharString path(absolutePath);  // before the file: its memory may be refused
    const int descriptor = mRun->OpenStaged(entry, error);
    if (descriptor < 0) return true;
    bool outOfMemory = false;
    std::FILE* stream = platform::StreamOnDescriptor(descriptor, "rb", &outOfMemory);
    if (!stream) {
        error = platform::LastError();
        platform::CloseDescriptor(descriptor);
        if (outOfMemory) throw std::bad_alloc();
        return true;
    }
    file.AdoptForReading(stream, std::move(path));
    return true;
}

const char* FbxReplacingFileSet::LeftBehind() const {
    return mLeftBehindUnnamed ? "some stay under set-aside names (out of memory to name them)"
                              : mLeftBehind.c_str();
}

namespace {

// What a commit keeps with its names, inside the run folder's hold.
void KeepWithTheNames(void* media) {
    static_cast<FbxMadeFiles*>(media)->Keep();
}

}  // namespace

void FbxReplacingFileSet::SayLeftAside(FbxMadeFiles& keptWith) noexcept {
    // The commit stands: memory refused for naming a user's file the record could not
    // remove (rare, and known only once the record is kept) fails it no more, and
    // says only that.
    try {
        FbxCharString aside;
        keptWith.SayLeftAside(aside);
        if (aside.IsEmpty()) return;
        if (!mLeftBehind.empty()) mLeftBehind += "; ";
        mLeftBehind += aside.Text();
    } catch (const std::bad_alloc&) {
        mLeftBehind.clear();
        mLeftBehindUnnamed = true;
    }
}

FbxReplacingFileSet::Committed FbxReplacingFileSet::Commit(FbxMadeFiles* keptWith) {
    mFailedPath.clear();
    mSystemError = 0;
    mLeftBehind.clear();
    mLeftBehindUnnamed = false;
    for (const Entry* entry : mEntries) {
        if (!entry->whole) {
            mFailedPath = entry->path.Text();
            return Committed::eNotWhole;
        }
    }
    // The lock is waited for with the signals open: a run stopped meanwhile has
    // touched no path.
    const FbxFileLock lock(mLockPath.Text(), kLockWaitMilliseconds);
    if (lock.HeldElsewhere()) {
        mFailedPath = mLockPath.Text();
        return Committed::eLockHeld;
    }
    if (!mRun) {
        mEntries.Clear();
        if (keptWith) keptWith->Keep();
        return Committed::eInPlace;
    }
    const FbxRunFolder::Committed committed =
        keptWith ? mRun->Commit(&KeepWithTheNames, keptWith) : mRun->Commit();
    // Past the point nothing allocates: the run's texts are taken over, not copied.
    mFailedPath = mRun->TakeFailedPath();
    mLeftBehind = mRun->TakeSaid();
    mSystemError = mRun->SystemError();
    Committed answer = Committed::eInPlace;
    switch (committed) {
        case FbxRunFolder::Committed::eDone:
            break;
        case FbxRunFolder::Committed::eNotPointed:
            answer = mSystemError == EISDIR || mSystemError == EPERM ? Committed::eNotTaken
                                                                     : Committed::eNotMarked;
            break;
        case FbxRunFolder::Committed::eUnfinished:
            answer = Committed::eNotFinished;
            break;
    }
    if (keptWith && committed != FbxRunFolder::Committed::eNotPointed) SayLeftAside(*keptWith);
    mEntries.Clear();
    mRun.reset();
    if (mMedia) {
        mMedia->staged.Clear();
        mMedia->stagedPrefix = std::string_view::npos;
        mMedia->folders.clear();
    }
    return answer;
}

FbxReplacingFileSet::Recovered FbxReplacingFileSet::Recover(const char* folder, const char* stem,
                                                            StemLock lock, const char* const* names,
                                                            const char* mediaFolderName, FbxCharString* said,
                                                            bool (*beforeRemoval)(void*),
                                                            void* context) noexcept {
    // A set lets go only its own paths (Skip): a media file is only ever taken.
    const auto isName = [names, mediaFolderName](const char* name, FbxRunFolder::NameUse use) {
        for (const char* const* at = names; at && *at; ++at)
            if (std::strcmp(*at, name) == 0) return true;
        const size_t length = mediaFolderName ? std::strlen(mediaFolderName) : 0;
        return use == FbxRunFolder::NameUse::eTaken && length > 0 &&
               std::strncmp(name, mediaFolderName, length) == 0 && name[length] == '/';
    };
    const FbxRunFolder::StemLock runLock =
        lock == StemLock::eHeld ? FbxRunFolder::StemLock::eHeld : FbxRunFolder::StemLock::eNone;
    switch (
        FbxRunFolder::Recover(folder, stem, runLock, isName, said, beforeRemoval, context, mediaFolderName)) {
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
