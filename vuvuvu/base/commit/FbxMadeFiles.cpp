#include "vuvuvu/base/commit/FbxMadeFiles.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "vuvuvu/base/commit/FbxMediaStage.h"
#include "vuvuvu/base/commit/internal/FbxMadeFilesEntry.h"
#include "vuvuvu/base/commit/internal/FbxNameBeside.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

namespace {

using UndoStep = platform::UndoStep;

// An entry whose texts are copied into its own block: `relative` cut to its first
// `relativeLength` bytes; with `aside`, room for the set-aside name of its last part.
// Not armed, in no record. Throws std::bad_alloc.
FbxMadeFiles::Entry* Prepare(UndoStep::Kind kind, const char* trusted, const char* relative,
                             size_t relativeLength, bool aside) {
    const size_t trustedBytes = std::strlen(trusted) + 1;
    const size_t relativeBytes = relative ? relativeLength + 1 : 0;
    const size_t asideKept = aside ? FbxNameBesideKept(FbxLeafOf(relative).data()) : 0;
    const size_t asideBytes = aside ? asideKept + sizeof kFbxNameBesideEnding : 0;
    auto* entry = FbxNewWithRoom<FbxMadeFiles::Entry>(trustedBytes + relativeBytes + asideBytes);
    char* texts = reinterpret_cast<char*>(entry + 1);
    std::memcpy(texts, trusted, trustedBytes);
    entry->step.kind = kind;
    entry->step.trusted = texts;
    texts += trustedBytes;
    if (relative) {
        std::memcpy(texts, relative, relativeLength);
        texts[relativeLength] = '\0';
        entry->step.relative = texts;
        texts += relativeBytes;
    }
    if (aside) {
        // The set-aside name is the one beside the last part, in its folder.
        std::memcpy(texts, FbxLeafOf(entry->step.relative).data(), asideKept);
        std::memcpy(texts + asideKept, kFbxNameBesideEnding, sizeof kFbxNameBesideEnding);
        entry->step.aside = texts;
    }
    return entry;
}

// The system's error of the call that just failed; EIO where it left none (a write
// that moved nothing).
int SystemError() {
    const int error = platform::LastError();
    return error != 0 ? error : EIO;
}

// A folder at or below the set's media folder: one there must be a folder, no link;
// one missing is noted for the set, made only as a staged file below it takes its
// name; with `mustBeNew` none may be there. 0, or why not.
int StageFolder(const char* path, FbxMediaStage& stage, bool mustBeNew) {
    if (stage.IsStagedMediaFolder(path)) return mustBeNew ? EEXIST : 0;
    switch (platform::ExamineAt(platform::kWorkingFolder, path)) {
        case platform::EntryKind::eMissing:
            if (stage.StageMediaFolder(path)) return 0;
            return stage.SystemError() != 0 ? stage.SystemError() : EIO;
        case platform::EntryKind::eFolder:
            return mustBeNew ? EEXIST : 0;
        case platform::EntryKind::eUnexamined:
            return SystemError();
        default:
            return mustBeNew ? EEXIST : ENOTDIR;
    }
}

// A prepared entry not yet handed to a record goes with its scope.
struct PreparedEntry {
    FbxMadeFiles::Entry* entry = nullptr;
    ~PreparedEntry() { FbxDelete(entry); }
    FbxMadeFiles::Entry* Release() { return std::exchange(entry, nullptr); }
};

// The folder open below a trusted one for the life of the scope.
struct OpenFolder {
    const char* leaf = nullptr;  // before `folder`, which sets it
    int folder = -1;
    OpenFolder(const char* trusted, const char* relative)
        : folder(platform::OpenFolderOf(trusted, relative, &leaf)) {}
    ~OpenFolder() { platform::CloseFolder(folder); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
};

}  // namespace

namespace {

void FreeEntries(FbxMadeFiles::Entry* entries) noexcept {
    while (FbxMadeFiles::Entry* entry = entries) {
        entries = entry->older;
        FbxDelete(entry);
    }
}

}  // namespace

FbxMadeFiles::~FbxMadeFiles() {
    Keep();
    FreeEntries(std::exchange(mLetGo, nullptr));
}

FbxMadeFiles::FbxMadeFiles(FbxMadeFiles&& other) noexcept
    : mNewest(std::exchange(other.mNewest, nullptr)),
      mLetGo(std::exchange(other.mLetGo, nullptr)),
      mLastError(other.mLastError),
      mRefusal(std::move(other.mRefusal)),
      mSkipped(std::move(other.mSkipped)) {}

FbxMadeFiles& FbxMadeFiles::operator=(FbxMadeFiles&& other) noexcept {
    if (this != &other) {
        Keep();
        FreeEntries(std::exchange(mLetGo, nullptr));
        mNewest = std::exchange(other.mNewest, nullptr);
        mLetGo = std::exchange(other.mLetGo, nullptr);
        mLastError = other.mLastError;
        mRefusal = std::move(other.mRefusal);
        mSkipped = std::move(other.mSkipped);
    }
    return *this;
}

void FbxMadeFiles::NoteRefusal(const char* what, int error) {
    NoteRefusal(what, platform::ErrorText(error));
}

void FbxMadeFiles::NoteRefusal(const char* what, const char* reason) {
    if (!mRefusal.IsEmpty() || !what || !reason) return;
    FbxCharString text(what);
    text.AppendText(": ");
    text.AppendText(reason);
    mRefusal = std::move(text);
}

void FbxMadeFiles::NoteSkipped(const char* line) {
    if (line) mSkipped.Append(FbxMakeOwned<FbxCharString>(line));
}

void FbxMadeFiles::Add(Entry* entry) noexcept {
    entry->older = mNewest;
    mNewest = entry;
}

void FbxMadeFiles::Drop(Entry* entry, bool undo) noexcept {
    for (Entry** link = &mNewest; *link; link = &(*link)->older) {
        if (*link != entry) continue;
        *link = entry->older;
        break;
    }
    {
        const platform::UndoHold hold;
        if (undo) platform::CarryOutUndo(entry->step);
        platform::DisarmUndo(entry->step);
    }
    FbxDelete(entry);
}

bool FbxMadeFiles::MakeFolder(const char* path, FbxMediaStage* stagedIn) {
    mLastError = 0;
    if (!path || !*path) return false;
    if (stagedIn && stagedIn->StagesMedia(path)) {
        mLastError = StageFolder(path, *stagedIn, false);
        return mLastError == 0;
    }
    PreparedEntry prepared{Prepare(UndoStep::eRemoveFolder, path, nullptr, 0, false)};
    int error = 0;
    {
        const platform::UndoHold hold;
        if (platform::MakeFolder(path)) {
            platform::ArmUndo(prepared.entry->step);
        } else {
            error = SystemError();
        }
    }
    if (prepared.entry->step.armed) Add(prepared.Release());
    const int look = platform::FolderNoFollowError(path);
    if (look == 0) return true;
    mLastError = !platform::IsNoFolderAnswer(look) ? look : error != 0 ? error : EEXIST;
    return false;
}

bool FbxMadeFiles::MakeFoldersBelow(const char* trusted, const char* relative, bool mustBeNew,
                                    FbxMediaStage* stagedIn) {
    mLastError = 0;
    if (!trusted || !relative || !*relative) return false;
    const size_t length = std::strlen(relative);
    if (stagedIn && stagedIn->StagesMedia(trusted)) {
        for (size_t end = 0; end <= length; ++end) {
            if (end < length && relative[end] != '/') continue;
            mLastError =
                StageFolder(FbxJoinedPath<FbxHandlerString>(trusted, std::string_view(relative, end)).c_str(),
                            *stagedIn, mustBeNew);
            if (mLastError != 0) return false;
        }
        return true;
    }
    for (size_t end = 0; end <= length; ++end) {
        if (end < length && relative[end] != '/') continue;
        PreparedEntry prepared{Prepare(UndoStep::eRemoveFolder, trusted, relative, end, false)};
        const OpenFolder at(trusted, prepared.entry->step.relative);
        if (at.folder < 0) {
            mLastError = SystemError();
            return false;
        }
        int error = 0;
        {
            const platform::UndoHold hold;
            if (platform::MakeFolderAt(at.folder, at.leaf)) {
                platform::ArmUndo(prepared.entry->step);
            } else {
                error = SystemError();
            }
        }
        if (prepared.entry->step.armed) {
            Add(prepared.Release());
        } else if (mustBeNew || platform::ExamineAt(at.folder, at.leaf) != platform::EntryKind::eFolder) {
            mLastError = error == EEXIST && !mustBeNew ? ENOTDIR : error;
            return false;
        }
    }
    return true;
}

namespace {

// The new file of WriteFileBelow while it is written: with no name, or, where the
// system cannot name such a file afterwards, under a name of its own beside its name
// (`temporary`, armed meanwhile). Gone with the scope unless named. `error` holds the
// system's error of the step that failed.
struct NewFile {
    int folder = -1;
    int descriptor = -1;
    FbxMadeFiles::Entry* temporary = nullptr;  // armed while a named one waits
    int error = 0;

    bool Make(FbxMadeFiles::Entry* beside) {
        platform::FileStatus made;
        descriptor = platform::CreateUnnamedFileAt(folder, made);
        if (descriptor >= 0) return true;
        const platform::UndoHold hold;
        descriptor = platform::CreateUniqueFileAt(folder, const_cast<char*>(beside->step.aside), made);
        if (descriptor < 0) {
            error = SystemError();
            return false;
        }
        temporary = beside;
        platform::ArmUndo(temporary->step);
        return true;
    }
    // Its name in the folder, in one step with `arm`, the undo of the name.
    platform::Naming Name(const char* leaf, platform::UndoStep& arm) {
        const platform::UndoHold hold;
        const platform::Naming naming = temporary
                                            ? platform::MoveToNameAt(folder, temporary->step.aside, leaf)
                                            : platform::NameUnnamedFileAt(descriptor, folder, leaf);
        if (naming != platform::Naming::eNamed) {
            error = naming == platform::Naming::eTaken ? EEXIST : SystemError();
            return naming;
        }
        platform::ArmUndo(arm);
        if (temporary) platform::DisarmUndo(temporary->step);
        temporary = nullptr;
        return naming;
    }
    ~NewFile() {
        platform::CloseDescriptor(descriptor);
        if (!temporary) return;
        const platform::UndoHold hold;
        platform::CarryOutUndo(temporary->step);
        platform::DisarmUndo(temporary->step);
    }
};

// What is at a name a new file cannot take, as the system would say it; a look it
// refused, its own reason (a path too long is no name taken).
int TakenBy(platform::EntryKind there) {
    return there == platform::EntryKind::eFolder       ? EISDIR
           : there == platform::EntryKind::eUnexamined ? SystemError()
                                                       : EEXIST;
}

}  // namespace

FbxMadeFiles::Written FbxMadeFiles::WriteStaged(const char* path, const void* data, uint64_t size,
                                                bool replace, FbxMediaStage& stage) {
    // What is at the name stays until the commit, which then replaces a plain file.
    const platform::EntryKind there = platform::ExamineAt(platform::kWorkingFolder, path);
    if (there != platform::EntryKind::eMissing && !(replace && there == platform::EntryKind::ePlainFile)) {
        mLastError = TakenBy(there);
        return Written::eNotCreated;
    }
    int descriptor = -1;
    const int32_t entry = stage.StageMedia(path, descriptor);
    if (entry < 0) {
        mLastError = stage.SystemError() != 0 ? stage.SystemError() : EIO;
        return Written::eNotCreated;
    }
    if (platform::WriteAllAndClose(descriptor, data, size)) return Written::eWritten;
    mLastError = SystemError();
    stage.UnstageMedia(entry);
    return Written::eFailed;
}

FbxMadeFiles::Written FbxMadeFiles::WriteFileBelow(const char* trusted, const char* relative,
                                                   const void* data, uint64_t size, bool replace,
                                                   FbxMediaStage* stagedIn) {
    mLastError = 0;
    if (!trusted || !relative) return Written::eNotCreated;
    if (stagedIn && stagedIn->StagesMedia(trusted))
        return WriteStaged(FbxJoinedPath<FbxHandlerString>(trusted, relative).c_str(), data, size, replace,
                           *stagedIn);
    const size_t relativeLength = std::strlen(relative);
    PreparedEntry file{Prepare(UndoStep::eRemoveFile, trusted, relative, relativeLength, false)};
    PreparedEntry putBack{replace ? Prepare(UndoStep::ePutBack, trusted, relative, relativeLength, true)
                                  : nullptr};
    PreparedEntry temporary{Prepare(UndoStep::eRemoveFile, trusted, relative, relativeLength, true)};
    const OpenFolder at(trusted, relative);
    if (at.folder < 0) {
        mLastError = SystemError();
        return Written::eNotCreated;
    }
    // A file of the name is set aside whatever its other names (a hard link of the
    // user's): they keep its bytes.
    const platform::EntryKind there = platform::ExamineAt(at.folder, at.leaf);
    if (there != platform::EntryKind::eMissing && !(replace && there == platform::EntryKind::ePlainFile)) {
        mLastError = TakenBy(there);
        return Written::eNotCreated;
    }

    // The file is made and written whole before it has its name, the user's file set
    // aside, and the file named last.
    NewFile made;
    made.folder = at.folder;
    if (!made.Make(temporary.entry)) {
        mLastError = made.error;
        return Written::eNotCreated;
    }
    if (!platform::WriteAllAt(made.descriptor, 0, data, size)) {
        mLastError = SystemError();
        return Written::eFailed;
    }

    Entry* setAside = nullptr;
    if (there == platform::EntryKind::ePlainFile) {
        UndoStep& step = putBack.entry->step;
        int error = 0;
        const platform::Naming naming = platform::TryUniqueNames(const_cast<char*>(step.aside), [&] {
            const platform::UndoHold hold;
            const platform::Naming moved = platform::MoveToNameAt(at.folder, at.leaf, step.aside);
            if (moved == platform::Naming::eNamed) platform::ArmUndo(step);
            if (moved == platform::Naming::eRefused) error = SystemError();
            return moved;
        });
        if (naming != platform::Naming::eNamed) {
            mLastError = naming == platform::Naming::eTaken ? EEXIST : error;
            return Written::eNotCreated;
        }
        setAside = putBack.Release();
        Add(setAside);
    }
    const platform::Naming naming = made.Name(at.leaf, file.entry->step);
    if (naming != platform::Naming::eNamed) {
        mLastError = made.error;
        if (setAside) Drop(setAside, true);
        // Refused, the file written is lost: no read goes on as if it were there.
        return naming == platform::Naming::eTaken ? Written::eNotCreated : Written::eFailed;
    }
    Entry* madeEntry = file.Release();
    Add(madeEntry);
    if (platform::WriteAllAndClose(std::exchange(made.descriptor, -1), nullptr, 0)) return Written::eWritten;
    mLastError = SystemError();
    Drop(madeEntry, true);
    if (setAside) Drop(setAside, true);
    return Written::eFailed;
}

void FbxMadeFiles::Keep() noexcept {
    Entry* kept = std::exchange(mNewest, nullptr);
    {
        const platform::UndoHold hold;
        for (Entry* entry = kept; entry; entry = entry->older) {
            platform::DisarmUndo(entry->step);
            if (entry->step.kind == UndoStep::ePutBack) {
                const OpenFolder at(entry->step.trusted, entry->step.relative);
                entry->leftAside = at.folder >= 0 && !platform::RemoveFileAt(at.folder, entry->step.aside) &&
                                   platform::LastError() != ENOENT;
            }
        }
    }
    if (platform::UndoHold::IsHeld()) {
        // The step around this call frees nothing: the entries wait for later.
        Entry* oldest = kept;
        while (oldest && oldest->older) oldest = oldest->older;
        if (oldest) {
            oldest->older = mLetGo;
            mLetGo = kept;
        }
        return;
    }
    FreeEntries(kept);
    FreeEntries(std::exchange(mLetGo, nullptr));
}

void FbxMadeFiles::SayLeftAside(FbxCharString& said, const char* relativeTo) {
    const FbxHandlerString prefix =
        relativeTo && *relativeTo ? FbxJoinedPath<FbxHandlerString>(relativeTo, "") : FbxHandlerString();
    for (Entry* entry = mLetGo; entry; entry = entry->older) {
        if (!entry->leftAside) continue;
        FbxHandlerString path = FbxJoinedPath<FbxHandlerString>(entry->step.trusted, entry->step.relative);
        if (!prefix.empty() && path.compare(0, prefix.size(), prefix) == 0) path.erase(0, prefix.size());
        if (!said.IsEmpty()) said.AppendText("; ");
        said.AppendText(path.c_str());
        said.AppendText(" stays as ");
        said.AppendText(FbxJoinedPath<FbxHandlerString>(FbxFolderOf(path), entry->step.aside).c_str());
        entry->leftAside = false;  // said once
    }
}

void FbxMadeFiles::Remove() noexcept {
    while (Entry* entry = mNewest) {
        mNewest = entry->older;
        {
            const platform::UndoHold hold;
            platform::CarryOutUndo(entry->step);
            platform::DisarmUndo(entry->step);
        }
        FbxDelete(entry);
    }
}

void FbxMadeFiles::Append(FbxMadeFiles&& later) noexcept {
    if (this == &later) return;
    if (mRefusal.IsEmpty()) mRefusal = std::move(later.mRefusal);
    if (mSkipped.IsEmpty()) {
        mSkipped = std::move(later.mSkipped);
    } else {
        // Lines for the console only: one that finds no memory is not said.
        try {
            for (FbxCharString* line : later.mSkipped) mSkipped.Append(FbxMakeOwned<FbxCharString>(*line));
        } catch (const std::bad_alloc&) {
        }
    }
    if (!later.mNewest) return;
    Entry* oldest = later.mNewest;
    while (oldest->older) oldest = oldest->older;
    oldest->older = mNewest;
    mNewest = std::exchange(later.mNewest, nullptr);
}

}  // namespace vuvuvu
