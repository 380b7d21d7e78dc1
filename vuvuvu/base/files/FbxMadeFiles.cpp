#include "vuvuvu/base/files/FbxMadeFiles.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "vuvuvu/base/files/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/internal/FbxJournalWriter.h"
#include "vuvuvu/base/files/internal/FbxMadeFilesEntry.h"
#include "vuvuvu/base/files/internal/FbxSetAside.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

namespace {

using Step = platform::UndoStep;
using Noted = FbxJournalWriter::Noted;

// The last part of `relative`: the set-aside name is the name beside it, in its folder.
const char* LeafOf(const char* relative) {
    const char* slash = std::strrchr(relative, '/');
    return slash ? slash + 1 : relative;
}

// An entry whose texts are copied into its own block: `relative` cut to its first
// `relativeLength` bytes; with `aside`, room for the set-aside name of its last part.
// Not armed, in no record. Throws std::bad_alloc.
FbxMadeFiles::Entry* Prepare(Step::Kind kind, const char* trusted, const char* relative,
                             size_t relativeLength, bool aside) {
    const size_t trustedBytes = std::strlen(trusted) + 1;
    const size_t relativeBytes = relative ? relativeLength + 1 : 0;
    const size_t asideKept = aside ? FbxNameBesideKept(LeafOf(relative)) : 0;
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
        std::memcpy(texts, LeafOf(entry->step.relative), asideKept);
        std::memcpy(texts + asideKept, kFbxNameBesideEnding, sizeof kFbxNameBesideEnding);
        entry->step.aside = texts;
    }
    return entry;
}

// A prepared entry not yet handed to a record goes with its scope.
struct PreparedEntry {
    FbxMadeFiles::Entry* entry = nullptr;
    ~PreparedEntry() { FbxDelete(entry); }
    FbxMadeFiles::Entry* Release() { return std::exchange(entry, nullptr); }
};

// A descriptor closed with the scope unless released.
struct Descriptor {
    int descriptor = -1;
    ~Descriptor() { platform::CloseDescriptor(descriptor); }
    int Release() { return std::exchange(descriptor, -1); }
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
    : mNewest(std::exchange(other.mNewest, nullptr)), mLetGo(std::exchange(other.mLetGo, nullptr)) {}

FbxMadeFiles& FbxMadeFiles::operator=(FbxMadeFiles&& other) noexcept {
    if (this != &other) {
        Keep();
        FreeEntries(std::exchange(mLetGo, nullptr));
        mNewest = std::exchange(other.mNewest, nullptr);
        mLetGo = std::exchange(other.mLetGo, nullptr);
    }
    return *this;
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
    if (!path || !*path) return false;
    PreparedEntry prepared{Prepare(Step::eRemoveFolder, path, nullptr, 0, false)};
    const char* lockPath = nullptr;
    FbxJournalWriter* journal = JournalOf(notedIn, lockPath);
    // Only a folder missing is noted: one that was there is never the run's to remove.
    if (journal && platform::ProbePath(path) == platform::PathPresence::eMissing) {
        const Noted noted = journal->NoteMediaBefore('F', path, nullptr, nullptr, lockPath);
        if (noted == Noted::eFailed) return false;
        prepared.entry->noted = noted == Noted::eNoted;
    }
    {
        const platform::UndoHold hold;
        if (platform::MakeFolder(path)) platform::ArmUndo(prepared.entry->step);
    }
    if (prepared.entry->step.armed) Add(prepared.Release());
    return platform::IsFolderNoFollow(path);
}

bool FbxMadeFiles::MakeFoldersBelow(const char* trusted, const char* relative, bool mustBeNew,
                                    FbxReplacingFileSet* notedIn) {
    if (!trusted || !relative || !*relative) return false;
    const char* lockPath = nullptr;
    FbxJournalWriter* journal = JournalOf(notedIn, lockPath);
    const size_t length = std::strlen(relative);
    for (size_t end = 0; end <= length; ++end) {
        if (end < length && relative[end] != '/') continue;
        PreparedEntry prepared{Prepare(Step::eRemoveFolder, trusted, relative, end, false)};
        const OpenFolder at(trusted, prepared.entry->step.relative);
        if (at.folder < 0) return false;
        if (journal && platform::ExamineAt(at.folder, at.leaf) == platform::EntryKind::eMissing) {
            const Noted noted =
                journal->NoteMediaBefore('F', FbxJoinedPath(trusted, prepared.entry->step.relative).c_str(),
                                         nullptr, nullptr, lockPath);
            if (noted == Noted::eFailed) return false;
            prepared.entry->noted = noted == Noted::eNoted;
        }
        {
            const platform::UndoHold hold;
            if (platform::MakeFolderAt(at.folder, at.leaf)) platform::ArmUndo(prepared.entry->step);
        }
        if (prepared.entry->step.armed) {
            Add(prepared.Release());
        } else if (mustBeNew || platform::ExamineAt(at.folder, at.leaf) != platform::EntryKind::eFolder) {
            return false;
        }
    }
    return true;
}

FbxMadeFiles::Written FbxMadeFiles::WriteFileBelow(const char* trusted, const char* relative,
                                                   const void* data, uint64_t size, bool replace,
                                                   FbxReplacingFileSet* notedIn) {
    if (!trusted || !relative) return Written::eNotCreated;
    const size_t relativeLength = std::strlen(relative);
    PreparedEntry file{Prepare(Step::eRemoveFile, trusted, relative, relativeLength, false)};
    PreparedEntry putBack{replace ? Prepare(Step::ePutBack, trusted, relative, relativeLength, true)
                                  : nullptr};
    const OpenFolder at(trusted, relative);
    if (at.folder < 0) return Written::eNotCreated;
    const platform::EntryKind there = platform::ExamineAt(at.folder, at.leaf);
    if (there != platform::EntryKind::eMissing && !(replace && there == platform::EntryKind::ePlainFile))
        return Written::eNotCreated;

    // With a journal: the file made unnamed and written whole, noted, then the user's
    // file noted and set aside, and last the file named, so a process killed at any
    // point leaves only what the journal names.
    const char* lockPath = nullptr;
    FbxJournalWriter* journal = JournalOf(notedIn, lockPath);
    platform::FileStatus madeStatus;
    Descriptor unnamed;
    if (journal) unnamed.descriptor = platform::CreateUnnamedFileAt(at.folder, madeStatus);
    if (unnamed.descriptor >= 0) {
        const std::string path = FbxJoinedPath(trusted, relative);
        if (!platform::WriteAllAt(unnamed.descriptor, 0, data, size)) return Written::eFailed;
        const Noted noted = journal->NoteMediaBefore('M', path.c_str(), nullptr, &madeStatus, lockPath);
        if (noted == Noted::eFailed) return Written::eNotCreated;
        if (noted == Noted::eNoted) {
            Entry* setAside = nullptr;
            if (there == platform::EntryKind::ePlainFile) {
                platform::FileStatus user;
                if (!platform::StatAt(at.folder, at.leaf, user)) return Written::eNotCreated;
                char* aside = const_cast<char*>(putBack.entry->step.aside);
                const size_t ending = std::strlen(aside) - (sizeof kFbxNameBesideEnding - 2);
                for (int attempt = 0; attempt < 8 && !putBack.entry->step.armed; ++attempt) {
                    std::memcpy(aside + ending, "XXXXXX", 6);
                    if (!platform::FillUniqueName(aside) ||
                        journal->NoteMediaBefore('A', path.c_str(), aside, &user, lockPath) != Noted::eNoted)
                        return Written::eNotCreated;
                    platform::Naming naming;
                    {
                        const platform::UndoHold hold;
                        naming = platform::MoveToNameAt(at.folder, at.leaf, aside);
                        if (naming == platform::Naming::eNamed) platform::ArmUndo(putBack.entry->step);
                    }
                    // Taken: the entry there is not the one noted, and the note moves nothing.
                    if (naming == platform::Naming::eRefused) return Written::eNotCreated;
                }
                if (!putBack.entry->step.armed) return Written::eNotCreated;
                setAside = putBack.Release();
                setAside->noted = true;
                Add(setAside);
            }
            platform::Naming naming;
            {
                const platform::UndoHold hold;
                naming = platform::NameUnnamedFileAt(unnamed.descriptor, at.folder, at.leaf);
                if (naming == platform::Naming::eNamed) platform::ArmUndo(file.entry->step);
            }
            if (naming != platform::Naming::eNamed) {
                if (setAside) Drop(setAside, true);
                return Written::eNotCreated;
            }
            Entry* made = file.Release();
            made->noted = true;
            Add(made);
            if (platform::WriteAllAndClose(unnamed.Release(), nullptr, 0)) return Written::eWritten;
            Drop(made, true);
            if (setAside) Drop(setAside, true);
            return Written::eFailed;
        }
        // Nothing to note it in: made as without a journal.
    }

    Entry* setAside = nullptr;
    if (there == platform::EntryKind::ePlainFile) {
        {
            const platform::UndoHold hold;
            if (platform::MoveToUniqueNameAt(at.folder, at.leaf,
                                             const_cast<char*>(putBack.entry->step.aside)))
                platform::ArmUndo(putBack.entry->step);
        }
        if (!putBack.entry->step.armed) return Written::eNotCreated;
        setAside = putBack.Release();
        Add(setAside);
    }
    int descriptor = -1;
    {
        const platform::UndoHold hold;
        descriptor = platform::CreateNewFileAt(at.folder, at.leaf);
        if (descriptor >= 0) platform::ArmUndo(file.entry->step);
    }
    if (descriptor < 0) {
        if (setAside) Drop(setAside, true);
        return Written::eNotCreated;
    }
    Entry* made = file.Release();
    Add(made);
    if (platform::WriteAllAndClose(descriptor, data, size)) return Written::eWritten;
    Drop(made, true);
    if (setAside) Drop(setAside, true);
    return Written::eFailed;
}

void FbxMadeFiles::Keep() noexcept {
    Entry* kept = std::exchange(mNewest, nullptr);
    {
        const platform::UndoHold hold;
        for (Entry* entry = kept; entry; entry = entry->older) {
            platform::DisarmUndo(entry->step);
            if (entry->step.kind == Step::ePutBack) {
                const OpenFolder at(entry->step.trusted, entry->step.relative);
                if (at.folder >= 0) platform::RemoveFileAt(at.folder, entry->step.aside);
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
    if (this == &later || !later.mNewest) return;
    Entry* oldest = later.mNewest;
    while (oldest->older) oldest = oldest->older;
    oldest->older = mNewest;
    mNewest = std::exchange(later.mNewest, nullptr);
}

}  // namespace vuvuvu
