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
// Given a set that stages the media (FbxReplacingFileSet::StageMediaIn), what lies in
// the set's media folder is not made here at all: each file is written in the set's
// run folder and each missing folder only noted, and they take their names at the
// set's commit point (internal/FbxRunFolder.h), so nothing at a final name is touched
// before it and a process killed meanwhile leaves the names as they were. Anything
// else is made here, each file written whole before it has its name: unnamed, or
// where the system cannot name such a file (no O_TMPFILE, no /proc), under a name of
// its own beside its name; then a user's file of the name is set aside and the file
// named.
//
// A record is used by one thread; records on several threads may live at once.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"

namespace vuvuvu {

class FbxMediaStage;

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

    // `stagedIn` below: the set (FbxMediaStage.h) that stages what is made in its media folder (null:
    // none). Each throws std::bad_alloc before the thing is made.

    // The folder of the absolute path, made when it is missing (its parent must be
    // there). Whether it is a folder afterwards.
    bool MakeFolder(const char* path, FbxMediaStage* stagedIn = nullptr);
    // Every part of `relative` ("a/b") a folder below the trusted one, made when
    // missing; with `mustBeNew` none may be there yet. Each part is looked up without
    // following a link.
    bool MakeFoldersBelow(const char* trusted, const char* relative, bool mustBeNew = false,
                          FbxMediaStage* stagedIn = nullptr);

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
                           bool replace, FbxMediaStage* stagedIn = nullptr);

    // Why the last making above failed: the system's error (errno); EISDIR or EEXIST
    // when a folder or another entry has the name.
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
    // WriteFileBelow for a path the set stages.
    Written WriteStaged(const char* path, const void* data, uint64_t size, bool replace,
                        FbxMediaStage& stage);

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
