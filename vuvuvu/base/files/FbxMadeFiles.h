#pragma once
// What a run made on disk, kept until its outcome is known so that a run that fails
// can take it back: files that were not there, folders that were missing, and the
// files a new one replaced, each set aside under a name beside it meanwhile. Each
// entry takes its memory before the thing it names is made and is noted in one step
// with the making, so nothing that can fail stands between the two, and taking back
// needs no memory at all (a run whose memory ran out still can). Once the program has
// started as one (FbxStartProgram), a signal that ends the process takes back what
// every record of the process holds, the newest first.
//
// A file is made and written whole before it has its name: unnamed, or where the
// system cannot name such a file (no O_TMPFILE, no /proc), under a name of its own
// beside its name; then a user's file of the name is set aside and the file named.
// Given a set with a journal (FbxReplacingFileSet::JournalTo), each thing made in the
// set's media folder is noted in that journal before it is made or named (a user's
// file noted under the name it is set aside as), so a process killed meanwhile, which
// no undo reaches, is put right by the next run's recovery (FbxCommitJournal). Such a
// file is made under a unique name beside its name, noted first, and keeps that name
// beside its own until Keep: what the recovery removes is only what holds a name the
// run noted, so no file a user made since (one given a number a file of the run had)
// is taken for the run's. Where the file system gives no file a second name (vfat,
// exfat, many network and FUSE mounts), its bytes are noted instead and it is renamed
// from the unique name to its own: the recovery removes it only while it holds them.
// What lies outside that folder, or has no record to be noted in (its name taken), is
// made the same way unnoted, its bytes written once; what the record there cannot take
// is not made, and the set says why (FbxReplacingFileSet::NotingFault), refusing
// anything more.
//
// A record is used by one thread; records on several threads may live at once.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"

namespace vuvuvu {

class FbxJournalWriter;
class FbxReplacingFileSet;

class FbxMadeFiles {
public:
    FbxMadeFiles() = default;
    // Keeps what it holds (Keep).
    ~FbxMadeFiles();
    FbxMadeFiles(FbxMadeFiles&& other) noexcept;
    // Keeps what this one held, then holds the other's.
    FbxMadeFiles& operator=(FbxMadeFiles&& other) noexcept;
    FbxMadeFiles(const FbxMadeFiles&) = delete;
    FbxMadeFiles& operator=(const FbxMadeFiles&) = delete;

    bool IsEmpty() const { return mNewest == nullptr; }

    // `notedIn` below: the set whose journal notes what is made (null: none). Each
    // throws std::bad_alloc before the thing is made.

    // The folder of the absolute path, made when it is missing (its parent must be
    // there). Whether it is a folder afterwards.
    bool MakeFolder(const char* path, FbxReplacingFileSet* notedIn = nullptr);
    // Every part of `relative` ("a/b") a folder below the trusted one, made when
    // missing; with `mustBeNew` none may be there yet. Each part is looked up without
    // following a link.
    bool MakeFoldersBelow(const char* trusted, const char* relative, bool mustBeNew = false,
                          FbxReplacingFileSet* notedIn = nullptr);

    enum class Written {
        eWritten,     // the file holds the bytes, whole
        eNotCreated,  // nothing was made: the name is not free (nor, with `replace`, a
                      // plain file), its folder cannot be reached, or the system refused
                      // the file
        eFailed,      // a write, the close or the naming of the file written failed;
                      // nothing of it is left
    };
    // The bytes as the new file `relative` below the trusted folder, whose folders are
    // there. With `replace` a plain file of the name (whatever other names it has,
    // which keep their bytes) is set aside, not overwritten: Remove puts it back, Keep
    // lets it go.
    Written WriteFileBelow(const char* trusted, const char* relative, const void* data, uint64_t size,
                           bool replace, FbxReplacingFileSet* notedIn = nullptr);

    // Why the last making above failed: the system's error (errno); EISDIR or EEXIST
    // when a folder or another entry has the name; 0 when nothing more may be made
    // (the set's NotingFault says why).
    int LastError() const { return mLastError; }

    // What a reader could not make, and why: "<what>: <reason>" (the system's text for
    // the error), the first one noted, for the one line that fails the run; empty when
    // none. And the embedded files it left out on purpose, a line each, for the
    // console. Both go with the record (moves, Append) and stay through Keep and
    // Remove. Each throws std::bad_alloc.
    void NoteRefusal(const char* what, int error);
    void NoteRefusal(const char* what, const char* reason);
    const char* Refusal() const { return mRefusal.Text(); }
    void NoteSkipped(const char* line);
    const FbxOwningArray<FbxCharString>& Skipped() const { return mSkipped; }

    // What the record holds stays as it is; the files it set aside go. The record is
    // empty afterwards. Called while the thread holds the ending signals for a step
    // (FbxReplacingFileSet::Commit), it frees its entries only at its next call or
    // its end, as such a step frees nothing.
    void Keep() noexcept;
    // Appends to `said` each user's file a Keep could not remove from its set-aside
    // name, once: "<path> stays as <set-aside name>", "; " between them, each path
    // relative to the absolute folder `relativeTo` when below it. Throws
    // std::bad_alloc.
    void SayLeftAside(FbxCharString& said, const char* relativeTo = nullptr);
    // Takes back what the record holds, the newest first: its files go, its folders
    // go once empty (one something else was put into stays), set-aside files return
    // to their names. The record is empty afterwards.
    void Remove() noexcept;
    // Holds what `later` held too, as made after this record's own.
    void Append(FbxMadeFiles&& later) noexcept;

    // One thing made, with its step to take it back; the record's own.
    struct Entry;

private:
    // Names what the record holds in the journal of the commit that keeps it.
    friend class FbxJournalWriter;

    // The set's journal and lock file, when it has a journal.
    static FbxJournalWriter* JournalOf(FbxReplacingFileSet* set, const char*& lockPath);

    // Notes an entry armed in a section as this record's newest.
    void Add(Entry* entry) noexcept;
    // Takes the entry, the newest, out of the record: carried out first when `undo`.
    void Drop(Entry* entry, bool undo) noexcept;

    Entry* mNewest = nullptr;
    // Entries let go of inside a step that frees nothing, freed later.
    Entry* mLetGo = nullptr;
    int mLastError = 0;
    FbxCharString mRefusal;
    FbxOwningArray<FbxCharString> mSkipped;
};

}  // namespace vuvuvu
