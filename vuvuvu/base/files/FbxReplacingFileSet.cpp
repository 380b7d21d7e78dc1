#include "vuvuvu/base/files/FbxReplacingFileSet.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <utility>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileLock.h"
#include "vuvuvu/base/files/FbxMadeFiles.h"
#include "vuvuvu/base/files/internal/FbxJournalWriter.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/files/internal/FbxSetAside.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

struct FbxReplacingFileSet::Entry {
    FbxSetAside earlier;         // the path, and what it held while the commit may be undone
    FbxCharString newPath;       // empty for a skipped path
    platform::UndoStep removal;  // armed while the new file waits
    bool whole = false;
};

FbxReplacingFileSet::FbxReplacingFileSet(const char* lockPath) {
    if (lockPath) mLockPath.AssignText(lockPath);
}

FbxReplacingFileSet::~FbxReplacingFileSet() {
    for (int32_t i = 0; i < mEntries.Count(); ++i) Drop(i);
    // Last: a process killed before here is recovered by the next.
    if (mJournal) mJournal->Remove();
}

int32_t FbxReplacingFileSet::Create(const char* path, FbxDiskFile& file, bool byteMode) {
    mSystemError = EINVAL;
    if (!path || !*path || file.IsOpen() || file.UsesStream()) return -1;
    platform::FileStatus status;
    mSystemError = EISDIR;
    if (platform::StatPathNoFollow(path, status) && status.isFolder) return -1;
    // Everything that may fail comes first: once the file exists, it is recorded
    // and handed out by steps that cannot.
    FbxOwned<Entry> added = FbxMakeOwned<Entry>();
    mSystemError = ENAMETOOLONG;
    if (!added->earlier.Reserve(path) || !FbxNameBeside(path, added->newPath)) return -1;
    mSystemError = 0;
    FbxCharString openPath(path);
    mEntries.ReserveOneMore();
    // Called inside a hold: a signal between the creation and the arming would leave
    // the file behind.
    const auto arm = [&added] {
        added->removal.trusted = added->newPath.Text();
        platform::ArmUndo(added->removal);
    };
    // Named in the journal before it has a name of its own: unnamed, a file is
    // gone with a killed process, and named, the journal has it.
    int descriptor =
        mJournal ? mJournal->CreateNoted(path, added->newPath.Data(), mLockPath.Text(), arm) : -1;
    // A note the record refused makes nothing: a file made unnoted beside a record
    // would be one no recovery knows.
    if (descriptor == FbxJournalWriter::kNotMade) {
        mSystemError = mJournal->NotMadeError() != 0 ? mJournal->NotMadeError() : EIO;
        return -1;
    }
    if (descriptor < 0 && mJournal && *mJournal->Fault()) {
        mSystemError = mJournal->RefusedError();
        return -1;
    }
    if (descriptor < 0) {
        const platform::UndoHold hold;
        descriptor = platform::CreateUniqueFile(added->newPath.Data());
        if (descriptor < 0) {
            mSystemError = platform::LastError();
            return -1;
        }
        arm();
    }
    // The stream takes memory: outside the hold, a signal meanwhile removes the file.
    bool outOfMemory = false;
    std::FILE* created = platform::StreamOnDescriptor(descriptor, byteMode ? "wb" : "w", &outOfMemory);
    if (!created) {
        mSystemError = platform::LastError();
        platform::CloseDescriptor(descriptor);
        {
            const platform::UndoHold hold;
            platform::RemoveFile(added->newPath.Text());
            platform::DisarmUndo(added->removal);
        }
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
    return entry >= 0 && entry < mEntries.Count() && mEntries[entry]->removal.armed;
}

void FbxReplacingFileSet::Drop(int32_t entry) {
    if (!IsWaiting(entry)) return;
    Entry& dropped = *mEntries[entry];
    {
        const platform::UndoHold hold;
        platform::RemoveFile(dropped.newPath.Text());
        platform::DisarmUndo(dropped.removal);
    }
    dropped.whole = false;
}

void FbxReplacingFileSet::Skip(const char* path) {
    FbxOwned<Entry> skipped = FbxMakeOwned<Entry>();
    if (!skipped->earlier.Reserve(path)) return;
    skipped->whole = true;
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

int32_t FbxReplacingFileSet::CommitUnrecorded(bool& marked) {
    int32_t done = 0;
    for (; done < mEntries.Count(); ++done) {
        Entry& entry = *mEntries[done];
        if (entry.newPath.IsEmpty()) {
            // An earlier file that cannot go stays, as a folder there does.
            entry.earlier.MoveAside();
            continue;
        }
        // Disarmed first: once the names trade, the new file's name may hold the
        // earlier file for a moment, which no signal on another thread may remove.
        platform::DisarmUndo(entry.removal);
        errno = 0;
        if (!entry.earlier.ReplaceWith(entry.newPath.Text())) {
            // Refused without a system call failing: a folder at the path.
            mSystemError = errno != 0 ? errno : EISDIR;
            break;
        }
    }
    marked = done == mEntries.Count();
    if (marked) {
        for (Entry* entry : mEntries) entry->earlier.LetGo();  // said by Commit
        return done;
    }
    // Part of this set beside part of an earlier one would pass for one set: the
    // earlier files go back, and this set's files go.
    for (int32_t i = done - 1; i >= 0; --i) mEntries[i]->earlier.PutBack();
    platform::RemoveFile(mEntries[done]->newPath.Text());
    for (int32_t i = done + 1; i < mEntries.Count(); ++i) Drop(i);
    return done;
}

int32_t FbxReplacingFileSet::CommitRecorded(FbxJournalWriter& journal, bool& marked) {
    // Every earlier entry aside first, under the name noted for it, the paths left
    // free, then the mark: past it a recovery only goes forward, naming each new file
    // while its path is free, so nothing it moves or removes stands at a name the
    // user gave, and nothing rests on an entry's number.
    int32_t moved = 0;
    for (; moved < mEntries.Count(); ++moved) {
        Entry& entry = *mEntries[moved];
        // An earlier file of a skipped path that cannot go stays, as a folder there does.
        errno = 0;
        if (!entry.earlier.MoveAside() && !entry.newPath.IsEmpty()) {
            mSystemError = errno != 0 ? errno : EISDIR;
            break;
        }
    }
    marked = moved == mEntries.Count() && journal.MarkCommitted();
    if (!marked) {
        for (int32_t i = moved - 1; i >= 0; --i) mEntries[i]->earlier.PutBack();
        for (int32_t i = 0; i < mEntries.Count(); ++i) Drop(i);
        return moved;
    }
    int32_t named = 0;
    for (; named < mEntries.Count(); ++named) {
        Entry& entry = *mEntries[named];
        if (entry.newPath.IsEmpty()) continue;
        // Past the mark the new file is the set's: a recovery names it if this cannot.
        platform::DisarmUndo(entry.removal);
        errno = 0;
        if (platform::MoveToNameAt(platform::kWorkingFolder, entry.newPath.Text(), entry.earlier.Path()) !=
            platform::Naming::eNamed) {
            mSystemError = errno != 0 ? errno : EEXIST;
            break;
        }
    }
    if (named < mEntries.Count()) {
        // A name the system refused fails the run, which leaves the earlier set as any
        // failed run does: each file named so far goes back to its unique name, which
        // the record notes, and only then is the mark taken back. Where a step of that
        // is refused too, the record stays marked and the next run goes forward.
        bool back = true;
        for (int32_t i = named - 1; back && i >= 0; --i) {
            const Entry& entry = *mEntries[i];
            back = entry.newPath.IsEmpty() ||
                   platform::MoveToNameAt(platform::kWorkingFolder, entry.earlier.Path(),
                                          entry.newPath.Text()) == platform::Naming::eNamed;
        }
        if (back && journal.TakeBackMark()) {
            marked = false;
            for (int32_t i = mEntries.Count() - 1; i >= 0; --i) mEntries[i]->earlier.PutBack();
            for (Entry* entry : mEntries) {
                if (entry->newPath.IsEmpty()) continue;
                // Removed and disarmed here, as Drop would (past the mark, Drop no longer can).
                platform::RemoveFile(entry->newPath.Text());
                platform::DisarmUndo(entry->removal);
                entry->whole = false;
            }
            return named;
        }
        // Past the mark every new file is the set's, for the recovery to name: none is
        // removed by a signal, nor left armed as the entries go.
        for (int32_t i = named + 1; i < mEntries.Count(); ++i) platform::DisarmUndo(mEntries[i]->removal);
        journal.Leave();
        return named;
    }
    for (Entry* entry : mEntries) entry->earlier.LetGo();  // said by Commit
    // The names on the disk before the record goes.
    journal.SyncFolder();
    return mEntries.Count();
}

FbxReplacingFileSet::Committed FbxReplacingFileSet::Commit(FbxMadeFiles* keptWith) {
    mFailedPath.Clear();
    mSystemError = 0;
    mLeftBehind.Clear();
    mLeftBehindUnnamed = false;
    for (const Entry* entry : mEntries) {
        if (!entry->whole) {
            mFailedPath.AssignText(entry->earlier.Path());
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
    // What each path holds now is read under the lock, so the journal names the
    // entries the renames will move, and the name each is set aside under.
    FbxJournalWriter* const journal = mJournal.get();
    if (journal) {
        for (Entry* entry : mEntries) {
            const char* aside = entry->earlier.ChooseAside() ? entry->earlier.ChosenAside() : nullptr;
            if (entry->newPath.IsEmpty()) {
                journal->NoteSkipped(entry->earlier.Path(), aside);
            } else {
                journal->NoteOutput(entry->earlier.Path(), entry->newPath.Text(), aside);
            }
        }
        if (keptWith) journal->NoteMedia(*keptWith);
        journal->EndNotes();
    }
    int32_t done = 0;
    bool marked = false;
    bool noted = true;
    bool recorded = false;
    {
        // Renames and removals only in here: a handler on another thread waits for it.
        const platform::UndoHold hold;
        // Notes the record refused: no path is touched, as a kill during the renames
        // would leave files no record names.
        if (journal) noted = journal->Write();
        recorded = noted && journal && journal->IsOpen();
        for (int32_t i = 0; !noted && i < mEntries.Count(); ++i) Drop(i);
        if (recorded) {
            done = CommitRecorded(*journal, marked);
        } else if (noted) {
            done = CommitUnrecorded(marked);
        }
        if (noted && marked) {
            // In the same hold: a signal now finds the set in place (or its record past
            // its point) and what was made with it kept, never the one without the other.
            if (keptWith) keptWith->Keep();
        }
        // After the last removal: a process killed before it is recovered once more.
        // A failed commit's stays with the set: what `keptWith` holds is still out.
        if (journal && done == mEntries.Count() && marked) journal->Remove();
    }
    const bool taken = done == mEntries.Count();
    if (taken && marked) {
        // What the system would not remove stays under its set-aside name, to be said.
        // The commit stands: memory refused for the text fails it no more, and says
        // only that.
        try {
            // Each path as every other message gives it: relative to the input's folder.
            const std::string_view folder = FbxFolderOf(mLockPath.IsEmpty() ? "" : mLockPath.Text());
            const auto relative = [folder](const char* path) {
                const std::string_view text(path);
                const bool below = !folder.empty() && text.size() > folder.size() &&
                                   text.compare(0, folder.size(), folder) == 0 && text[folder.size()] == '/';
                return below ? path + folder.size() + 1 : path;
            };
            for (const Entry* entry : mEntries) {
                if (!entry->earlier.LeftAt()) continue;
                if (!mLeftBehind.IsEmpty()) mLeftBehind.AppendText("; ");
                mLeftBehind.AppendText(relative(entry->earlier.Path()));
                mLeftBehind.AppendText(" stays as ");
                mLeftBehind.AppendText(relative(entry->earlier.LeftAt()));
            }
            if (keptWith) keptWith->SayLeftAside(mLeftBehind, journal ? journal->AbsoluteFolder() : nullptr);
        } catch (const std::bad_alloc&) {
            mLeftBehind.Clear();
            mLeftBehindUnnamed = true;
        }
    }
    Committed committed = Committed::eInPlace;
    if (!noted) {
        mFailedPath.AssignText(journal->Path());
        mSystemError = journal->RefusedError();
        committed = Committed::eNotNoted;
    } else if (!taken) {
        mFailedPath.AssignText(mEntries[done]->earlier.Path());
        committed = Committed::eNotTaken;
    } else if (!marked) {
        mFailedPath.AssignText(journal->Path());
        mSystemError = journal->MarkError();
        committed = Committed::eNotMarked;
    }
    mEntries.Clear();
    return committed;
}

}  // namespace vuvuvu
