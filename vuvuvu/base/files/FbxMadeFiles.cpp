#include "vuvuvu/base/files/FbxMadeFiles.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "vuvuvu/base/files/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/internal/FbxJournalWriter.h"
#include "vuvuvu/base/files/internal/FbxMadeFilesEntry.h"
#include "vuvuvu/base/files/internal/FbxNameBeside.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

namespace {

using Step = platform::UndoStep;
using Noted = FbxJournalWriter::Noted;

// An entry whose texts are copied into its own block: `relative` cut to its first
// `relativeLength` bytes; with `aside`, room for the set-aside name of its last part.
// Not armed, in no record. Throws std::bad_alloc.
FbxMadeFiles::Entry* Prepare(Step::Kind kind, const char* trusted, const char* relative,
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

// Whether the set, if any, takes notes still: after a refused note nothing more is
// made, the run to fail as it is.
bool StillNoting(const FbxReplacingFileSet* set) {
    return !set || !*set->NotingFault();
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

FbxJournalWriter* FbxMadeFiles::JournalOf(FbxReplacingFileSet* set, const char*& lockPath) {
    if (!set || !set->mJournal) return nullptr;
    lockPath = set->mLockPath.Text();
    return set->mJournal.get();
}

bool FbxMadeFiles::MakeFolder(const char* path, FbxReplacingFileSet* notedIn) {
    mLastError = 0;
    if (!path || !*path || !StillNoting(notedIn)) return false;
    PreparedEntry prepared{Prepare(Step::eRemoveFolder, path, nullptr, 0, false)};
    const char* lockPath = nullptr;
    FbxJournalWriter* journal = JournalOf(notedIn, lockPath);
    // Only a folder missing is noted: one that was there is never the run's to remove.
    if (journal && platform::ProbePath(path) == platform::PathPresence::eMissing) {
        const Noted noted = journal->NoteMediaBefore('F', path, nullptr, nullptr, lockPath);
        if (noted == Noted::eFailed) return false;
        prepared.entry->noted = noted == Noted::eNoted;
    }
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
    if (platform::IsFolderNoFollow(path)) return true;
    mLastError = error != 0 ? error : EEXIST;
    return false;
}

bool FbxMadeFiles::MakeFoldersBelow(const char* trusted, const char* relative, bool mustBeNew,
                                    FbxReplacingFileSet* notedIn) {
    mLastError = 0;
    if (!trusted || !relative || !*relative || !StillNoting(notedIn)) return false;
    const char* lockPath = nullptr;
    FbxJournalWriter* journal = JournalOf(notedIn, lockPath);
    const size_t length = std::strlen(relative);
    for (size_t end = 0; end <= length; ++end) {
        if (end < length && relative[end] != '/') continue;
        PreparedEntry prepared{Prepare(Step::eRemoveFolder, trusted, relative, end, false)};
        const OpenFolder at(trusted, prepared.entry->step.relative);
        if (at.folder < 0) {
            mLastError = SystemError();
            return false;
        }
        if (journal && platform::ExamineAt(at.folder, at.leaf) == platform::EntryKind::eMissing) {
            const Noted noted =
                journal->NoteMediaBefore('F', FbxJoinedPath(trusted, prepared.entry->step.relative).c_str(),
                                         nullptr, nullptr, lockPath);
            if (noted == Noted::eFailed) return false;
            prepared.entry->noted = noted == Noted::eNoted;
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
// system cannot name such a file afterwards or a journal notes it, under a name of its
// own beside its name (`temporary`, armed meanwhile). Gone with the scope unless named.
// `error` holds the system's error of the step that failed.
struct NewFile {
    int folder = -1;
    int descriptor = -1;
    FbxMadeFiles::Entry* temporary = nullptr;  // armed while a named one waits
    bool kept = false;                         // the temporary name stays beside the name until Keep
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
    // Under a unique name beside its name that the journal notes first, so that what a
    // recovery removes by that name can only be this file: eNone when the journal
    // notes nothing there (the caller makes it unnoted), eFailed when it refused.
    Noted MakeNoted(FbxMadeFiles::Entry* beside, FbxJournalWriter& journal, const char* path,
                    const char* lockPath) {
        char* name = const_cast<char*>(beside->step.aside);
        Noted noted = Noted::eFailed;
        const platform::Naming naming = platform::TryUniqueNames(name, [&] {
            if (platform::ExamineAt(folder, name) != platform::EntryKind::eMissing)
                return platform::Naming::eTaken;
            noted = journal.NoteMediaBefore('T', path, name, nullptr, lockPath);
            if (noted != Noted::eNoted) return platform::Naming::eRefused;
            const platform::UndoHold hold;
            // Taken in the moment since the look: the note names what is not this
            // file, so nothing more is made.
            descriptor = platform::CreateNewFileAt(folder, name);
            if (descriptor < 0) {
                error = SystemError();
                return platform::Naming::eRefused;
            }
            temporary = beside;
            platform::ArmUndo(temporary->step);
            return platform::Naming::eNamed;
        });
        if (naming == platform::Naming::eNamed) {
            kept = true;
            return Noted::eNoted;
        }
        if (naming == platform::Naming::eTaken) error = EEXIST;
        return noted == Noted::eNone ? Noted::eNone : Noted::eFailed;
    }
    // Its name in the folder, in one step with `arm`, the undo of the name. A noted
    // file keeps its temporary name too, the recovery's proof that the file of the
    // name is the run's, until the record keeps it; where the file system gives no
    // file a second name, `moved` has it move to its name instead.
    platform::Naming Name(const char* leaf, platform::UndoStep& arm, bool moved = false) {
        const platform::UndoHold hold;
        const bool second = kept && !moved;
        const platform::Naming naming = second ? platform::AddNameAt(folder, temporary->step.aside, leaf)
                                        : temporary
                                            ? platform::MoveToNameAt(folder, temporary->step.aside, leaf)
                                            : platform::NameUnnamedFileAt(descriptor, folder, leaf);
        if (naming != platform::Naming::eNamed) {
            error = naming == platform::Naming::eTaken ? EEXIST : SystemError();
            return naming;
        }
        platform::ArmUndo(arm);
        if (temporary && !second) platform::DisarmUndo(temporary->step);
        if (!second) {
            temporary = nullptr;
            kept = false;
        }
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

// Whether a refused second name says the file system gives none (vfat, exfat, many
// network and FUSE mounts), not that this one was refused.
bool NoSecondNames(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// What is at a name a new file cannot take, as the system would say it.
int TakenBy(platform::EntryKind there) {
    return there == platform::EntryKind::eFolder ? EISDIR : EEXIST;
}

}  // namespace

FbxMadeFiles::Written FbxMadeFiles::WriteFileBelow(const char* trusted, const char* relative,
                                                   const void* data, uint64_t size, bool replace,
                                                   FbxReplacingFileSet* notedIn) {
    mLastError = 0;
    if (!trusted || !relative || !StillNoting(notedIn)) return Written::eNotCreated;
    const size_t relativeLength = std::strlen(relative);
    PreparedEntry file{Prepare(Step::eRemoveFile, trusted, relative, relativeLength, false)};
    PreparedEntry putBack{replace ? Prepare(Step::ePutBack, trusted, relative, relativeLength, true)
                                  : nullptr};
    PreparedEntry temporary{Prepare(Step::eRemoveFile, trusted, relative, relativeLength, true)};
    const char* lockPath = nullptr;
    FbxJournalWriter* journal = JournalOf(notedIn, lockPath);
    const std::string path = journal ? FbxJoinedPath(trusted, relative) : std::string();
    const OpenFolder at(trusted, relative);
    if (at.folder < 0) {
        mLastError = SystemError();
        return Written::eNotCreated;
    }
    // A file of the name is set aside whatever its other names (a hard link of the
    // user's, a killed run's file under its unique name too): they keep its bytes.
    const platform::EntryKind there = platform::ExamineAt(at.folder, at.leaf);
    if (there != platform::EntryKind::eMissing && !(replace && there == platform::EntryKind::ePlainFile)) {
        mLastError = TakenBy(there);
        return Written::eNotCreated;
    }

    // The file is made and written whole before it has its name, the user's file set
    // aside, and the file named last; with a journal each is noted before it is done,
    // so a process killed at any point leaves only what the journal names. What the
    // journal cannot take (a name outside its media folder, no record to be had) is
    // made the same way unnoted, once; a note the record refuses makes nothing.
    NewFile made;
    made.folder = at.folder;
    const Noted note =
        journal ? made.MakeNoted(temporary.entry, *journal, path.c_str(), lockPath) : Noted::eNone;
    if (note == Noted::eFailed) {
        mLastError = made.error;
        return Written::eNotCreated;
    }
    const bool noted = note == Noted::eNoted;
    if (!noted && !made.Make(temporary.entry)) {
        mLastError = made.error;
        return Written::eNotCreated;
    }
    if (!platform::WriteAllAt(made.descriptor, 0, data, size)) {
        mLastError = SystemError();
        return Written::eFailed;
    }

    Entry* setAside = nullptr;
    if (there == platform::EntryKind::ePlainFile) {
        platform::FileStatus user;
        if (noted && !platform::StatAt(at.folder, at.leaf, user)) {
            mLastError = SystemError();
            return Written::eNotCreated;
        }
        Step& step = putBack.entry->step;
        int error = 0;
        // A name taken meanwhile holds an entry other than the one noted: its note
        // moves nothing.
        const platform::Naming naming = platform::TryUniqueNames(const_cast<char*>(step.aside), [&] {
            if (noted &&
                journal->NoteMediaBefore('A', path.c_str(), step.aside, &user, lockPath) != Noted::eNoted)
                return platform::Naming::eRefused;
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
        setAside->noted = noted;
        Add(setAside);
    }
    platform::Naming naming = made.Name(at.leaf, file.entry->step);
    if (naming == platform::Naming::eRefused && made.kept && NoSecondNames(made.error)) {
        // No second name to be had: the file moves to its name from the unique one
        // the journal noted, its bytes noted first, the recovery's proof that the
        // file of the name is the run's. A refused note makes nothing more.
        if (journal->NoteMediaRenamed(path.c_str(), made.temporary->step.aside, data, size, lockPath) ==
            Noted::eFailed) {
            mLastError = 0;
            if (setAside) Drop(setAside, true);
            return Written::eNotCreated;
        }
        naming = made.Name(at.leaf, file.entry->step, true);
    }
    if (naming != platform::Naming::eNamed) {
        mLastError = made.error;
        if (setAside) Drop(setAside, true);
        // Refused, the file written is lost: no read goes on as if it were there.
        return naming == platform::Naming::eTaken ? Written::eNotCreated : Written::eFailed;
    }
    Entry* madeEntry = file.Release();
    madeEntry->noted = noted;
    Entry* keptName = nullptr;
    if (made.kept) {
        // Older than the file of the name: undone after it, let go of at Keep.
        keptName = temporary.Release();
        keptName->noted = true;
        keptName->temporaryName = true;
        made.temporary = nullptr;
        Add(keptName);
    }
    Add(madeEntry);
    if (platform::WriteAllAndClose(std::exchange(made.descriptor, -1), nullptr, 0)) return Written::eWritten;
    mLastError = SystemError();
    Drop(madeEntry, true);
    if (keptName) Drop(keptName, true);
    if (setAside) Drop(setAside, true);
    return Written::eFailed;
}

void FbxMadeFiles::Keep() noexcept {
    Entry* kept = std::exchange(mNewest, nullptr);
    {
        const platform::UndoHold hold;
        for (Entry* entry = kept; entry; entry = entry->older) {
            // A file's temporary name goes as the file is kept under its own.
            int error = 0;
            if (entry->temporaryName && !platform::CarryOutUndo(entry->step, &error))
                entry->leftAside = error != 0 && error != ENOENT;
            platform::DisarmUndo(entry->step);
            if (entry->step.kind == Step::ePutBack) {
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
    const std::string prefix = relativeTo && *relativeTo ? FbxJoinedPath(relativeTo, "") : std::string();
    for (Entry* entry = mLetGo; entry; entry = entry->older) {
        if (!entry->leftAside) continue;
        std::string path = FbxJoinedPath(entry->step.trusted, entry->step.relative);
        if (!prefix.empty() && path.compare(0, prefix.size(), prefix) == 0) path.erase(0, prefix.size());
        if (!said.IsEmpty()) said.AppendText("; ");
        said.AppendText(path.c_str());
        said.AppendText(entry->temporaryName ? " keeps a second name, " : " stays as ");
        said.AppendText(FbxJoinedPath(FbxFolderOf(path), entry->step.aside).c_str());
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
