#pragma once
// Files that take their names whole and together, or not at all. Each file of a set
// is written under a new name of its own beside its path (same folder, so that the
// rename stays on one file system); Commit then puts every one in place of its path.
// Nothing is ever opened by the path itself, so a symbolic link there is replaced,
// never written through, and a file there is replaced, not rewritten.
//
// A set is used by one thread. Once the program has started as one (FbxStartProgram),
// a signal that ends the process removes the new files of every set first. Such a
// signal during a commit waits for its end, when the set's files are all in place or
// the earlier files all back, so it never finds an earlier file set aside.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxDiskFile;
class FbxJournalWriter;
class FbxMadeFiles;

class FbxReplacingFileSet {
public:
    // How long a commit waits for another holder of its lock file. Another set's
    // commit holds it for its renames only, milliseconds; one held past this is held
    // by something else (a user's flock, a stopped process), and a run that waits on
    // it without end looks hung.
    static constexpr int32_t kLockWaitMilliseconds = 5000;

    // Commits of sets given the same lock file, in any process, put their names in
    // place one at a time, under an advisory lock (flock) on that file where the file
    // system offers one; so two sets over the same names end as one whole set or the
    // other. Null: no lock.
    explicit FbxReplacingFileSet(const char* lockPath = nullptr);
    FbxReplacingFileSet(const FbxReplacingFileSet&) = delete;
    FbxReplacingFileSet& operator=(const FbxReplacingFileSet&) = delete;
    // Removes every new file not put in place, then the journal.
    ~FbxReplacingFileSet();

    // Opens `file` (closed, without a stream) for writing on a new file beside
    // `path`; whatever is at `path` stays as it is until Commit. The answer is the
    // file's entry in the set; -1 when `path` is empty or a folder, or when the file
    // cannot be created. A refused allocation
    // throws std::bad_alloc before the file is made, or, where the C library has not the
    // memory for the file's stream, once the file is removed again.
    int32_t Create(const char* path, FbxDiskFile& file, bool byteMode = true);
    // Closes the entry's file, which then waits for Commit; false when a write or the
    // close failed, and then the new file is removed, or when the entry is none of
    // the set's new files (a Commit since has put them in place or dropped them).
    bool Finish(int32_t entry, FbxDiskFile& file);
    // Removes the entry's new file, if it still waits; its path stays as it was.
    void Drop(int32_t entry);
    // A path the set writes nothing to: what is there goes at Commit, so it is not
    // taken for part of the set.
    void Skip(const char* path);
    // The set keeps a journal at `journalPath`, in the folder of the set's paths, from
    // before its first new file has a name to after the commit's last rename (or the
    // set's end), naming the set's files and, at the commit, what each path held and
    // what a `keptWith` record holds in the folder `mediaFolderName` beside it, so that
    // a process killed meanwhile is recovered by the next (FbxCommitJournal::Recover,
    // called with the same names and the set's lock file). Called before the first
    // Create. A set whose paths lie elsewhere, or whose journal name is taken by an
    // entry that is no live record, goes without one; one whose journal name a live
    // set's record holds (a run on the same input) makes nothing (NotingFault). Each
    // new file is made under its unique name beside its path, noted before it is made.
    // A record (FbxMadeFiles) given the set notes in the same journal what it makes
    // in the media folder, before it is made. Throws std::bad_alloc.
    void JournalTo(const char* journalPath, const char* mediaFolderName);
    // Why the set could not note what it was to make, which then was not made: the
    // journal refused a note (a write or flush failed: EIO, ENOSPC, EDQUOT), or its
    // name is held by a live set's record. Empty when nothing was refused.
    // A caller whose files must all be there fails the run with it.
    const char* NotingFault() const;

    // Puts every file in place of its path and removes the skipped paths (an earlier
    // file there that cannot go stays, as a folder there does), with the signals that
    // end the process held meanwhile. With `keptWith`, what that record holds (the
    // media a read extracted for these files) is kept in the same step once every
    // path is taken (FbxMadeFiles::Keep), so that a signal finds either the set in
    // place with them or neither; when the commit fails the record is left as it
    // is. Each earlier file is set aside beside its path as the path is taken, and
    // removed only once every path is taken. The answer: eInPlace, or, with every
    // path as it was before the commit and FailedPath set:
    // - eNotWhole: a file of the set was not finished whole;
    // - eLockHeld: another held the lock file for kLockWaitMilliseconds (FailedPath
    //   is the lock file);
    // - eNotTaken: a path could not be taken (a folder there, an entry the system
    //   refuses to replace, such as another user's in a sticky folder): the earlier
    //   files are put back and the set's new files removed. An earlier file that
    //   cannot go back (the folder changed meanwhile) stays beside its path, under its
    //   name with a six-character ending, never removed.
    // - eNotMarked: every path was taken, but the journal's commit mark could not be
    //   put on the disk (FailedPath is the journal): the earlier files are put back as
    //   for eNotTaken, since a power cut could otherwise leave neither set whole.
    // - eNotNoted: the journal could not take the commit's notes (a write or flush
    //   failed; FailedPath is the journal, NotingFault says why): no path was
    //   touched, and the set's new files are gone.
    // The new files of the first two go when the set does, as the journal of a
    // failed commit does: what `keptWith` holds is still named in it, for the caller
    // to take back first. With a journal, a refused allocation throws std::bad_alloc
    // before any path is touched.
    enum class Committed { eInPlace, eNotWhole, eLockHeld, eNotTaken, eNotMarked, eNotNoted };
    Committed Commit(FbxMadeFiles* keptWith = nullptr);
    // The path at fault after a Commit that failed, else the empty text.
    const char* FailedPath() const { return mFailedPath.Text(); }
    // The system's error number (errno) behind the last failure, for the caller to say
    // why: a Create that answered -1 (EISDIR for a folder at the path), a Finish that
    // answered false, a Commit's eNotTaken (the rename's) or eNotMarked (the mark's
    // write or flush, or the folder's flush). 0 where the system gave none.
    int SystemError() const { return mSystemError; }
    // After a Commit that stands, what it could not remove of what the set replaced
    // (an earlier file, a user's file the media kept with it set aside), each path and
    // the name it stays under, for the caller to say; else the empty text. Where memory
    // ran out for that text, a fixed one that says so.
    const char* LeftBehind() const;

private:
    // Notes what a read makes for the set in its journal.
    friend class FbxMadeFiles;

    struct Entry;

    // Whether the entry is a new file of the set not yet in place nor dropped.
    bool IsWaiting(int32_t entry) const;

    // The renames of a commit inside its hold, with its notes in the record on the disk
    // or without a record; how many entries were taken (all of them, unless one failed:
    // that one's index), `marked` whether the commit stands. Allocate nothing.
    int32_t CommitRecorded(FbxJournalWriter& journal, bool& marked);
    int32_t CommitUnrecorded(bool& marked);

    FbxOwningArray<Entry> mEntries;
    FbxCharString mLockPath;
    FbxOwned<FbxJournalWriter> mJournal;  // none without JournalTo
    FbxCharString mFailedPath;
    int mSystemError = 0;
    FbxCharString mLeftBehind;
    bool mLeftBehindUnnamed = false;  // memory refused for mLeftBehind
};

}  // namespace vuvuvu
