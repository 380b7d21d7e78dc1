#pragma once
// Writes the journal of what a read makes for a set (FbxCommitJournal.h says what it
// holds and why). It is opened when the read's first media folder or file is made,
// each noted before it is made or named; the commit's notes of the media follow, made
// under the commit lock and outside the hold, since they take memory; writing and
// removing them are system calls only, for inside the hold. Every write adds to the
// record, each line sealed under the record's key for the place it takes
// (internal/FbxJournalRecord.h). Nothing new writes an output's lines or a mark: the
// outputs are committed by their run folder (FbxRunFolder.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vuvuvu/base/files/legacy/internal/FbxJournalRecord.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

class FbxMadeFiles;

class FbxJournalWriter {
public:
    FbxJournalWriter() = default;
    // Closes the record; what is on the disk stays.
    ~FbxJournalWriter();
    FbxJournalWriter(const FbxJournalWriter&) = delete;
    FbxJournalWriter& operator=(const FbxJournalWriter&) = delete;

    // Throws std::bad_alloc, as the notes below do.
    void Start(const char* journalPath, const char* mediaFolderName);

    // ---- the media a read makes for the set (FbxMadeFiles), before the commit
    // A line noted before the entry in the media folder is made, as a new file's is,
    // under the set's lock `lockPath` for the record's making: 'F' the folder `path`
    // (absolute, a closing "/" aside), missing until then; 'A' the user's file at
    // `path`, of the identity in `entry`, to be set aside under `asideLeaf` beside it;
    // 'T' the file to be made under the unique name `asideLeaf` beside `path`, and
    // named `path` too. Throws std::bad_alloc before anything is written.
    enum class Noted {
        eNoted,
        eNone,    // nothing to note in: a path elsewhere, or no record to be had
        eFailed,  // the record there could not take it (Fault says why): the entry is
                  // not to be made
    };
    Noted NoteMediaBefore(char kind, const char* path, const char* asideLeaf,
                          const platform::FileStatus* entry, const char* lockPath);
    // The media file noted ('T') under the unique name `uniqueLeaf` beside `path`,
    // about to be renamed to `path` where the file system refuses it a second name
    // (vfat, exfat, some FUSE: link(2) fails with EPERM or EOPNOTSUPP): its bytes
    // (`size` of them at `data`, as written), noted before the rename ('R'). With the
    // unique name gone, they are the recovery's proof that the file at `path` is the
    // run's: a rollback removes it only while it holds exactly those bytes, and keeps
    // and names it otherwise. Throws std::bad_alloc before anything is written.
    Noted NoteMediaRenamed(const char* path, const char* uniqueLeaf, const void* data, uint64_t size,
                           const char* lockPath);

    // ---- the commit, under the set's lock
    // What the record holds inside the media folder and not noted as it was made;
    // entries elsewhere stay unnamed.
    void NoteMedia(const FbxMadeFiles& media);
    // False when a path is not in the journal's folder: the commit then goes without.
    bool CanJournal() const { return !mPath.empty() && mNamesFit; }
    // The commit's notes whole, sealed for their places; the last of them. Throws
    // std::bad_alloc.
    void EndNotes();

    // The commit's notes on the disk, ahead of the first rename. With no record to be
    // had (its name taken, paths elsewhere) the record is gone and the commit goes on
    // without one; false when the record refused them (Fault): the record stays, for
    // the set's new files, and the commit is not to begin.
    bool Write();
    // The record gone from the disk, its lock let go; it is not opened again.
    void Remove();
    // Whether the record is on the disk, open.
    bool IsOpen() const { return mDescriptor >= 0; }
    // The names made in the record's folder and in every media folder it noted on the
    // disk (fsync), ahead of a run folder's commit point; false, with the system's error
    // of the first flush that failed, when one did. System calls only.
    bool SyncFolders(int& error) const;
    const char* Path() const { return mPath.c_str(); }
    // The record's folder as an absolute path.
    const char* AbsoluteFolder() const { return mAbsoluteFolder.c_str(); }
    // Why a note was refused ("<record>: a note could not be written: <reason>"), or
    // why the record could not be had (the live record of another run there), else
    // empty: what it was for was not made.
    const char* Fault() const noexcept;
    // The system's error number of the refusal Fault says, else 0.
    int RefusedError() const { return mRefusedError; }

private:
    void KeepMediaFolder(std::string_view folder);
    // The first refusal kept, by the system's error (EIO when it gave none); system
    // calls only, so a hold may refuse.
    void Refuse(int error);
    // The name of the absolute path in the record's folder, when it lies in the media
    // folder (the folder itself included).
    bool MediaNameOf(const std::string& path, std::string& name) const;
    // The record on the disk with its header, locked for the life of this writer, so
    // that a recovery never takes it for a killed process's; `lockPath` (null when the
    // caller holds it) keeps a recovery from reading it before the lock is taken.
    bool Open(const char* lockPath);
    // The sealed lines after the last line, flushed to the disk; on failure the record
    // is cut back to that line.
    bool Append(std::string_view lines);
    void CutBack();
    // A media line, sealed for the record's end and appended, the record opened first
    // under `lockPath`. Throws std::bad_alloc before anything is written.
    Noted NoteLine(std::string_view line, const char* lockPath);

    std::string mPath;
    std::string mFolder;
    std::string mAbsoluteFolder;
    std::string mMediaName;
    journal::RecordKey mKey;
    char mHeader[journal::kHeaderLength] = {};
    std::string mText;                       // the commit's notes, not yet sealed
    std::string mSealed;                     // the same, sealed for their places from
    uint64_t mSealedAt = 0;                  // this offset
    mutable std::string mFault;              // Fault's text, made when asked for
    int mRefusedError = 0;                   // the system's error of the first refusal
    bool mLiveElsewhere = false;             // the name held by a live record
    std::vector<std::string> mMediaFolders;  // where the media's set-aside files wait
    bool mNamesFit = true;
    bool mClosed = false;    // removed, or found unusable: never opened again
    bool mCutShort = false;  // a failed append could not be cut back: no more notes
    int mDescriptor = -1;    // locked (flock) while open
    // Armed while the record is on the disk: a signal that ends the process removes
    // the set's new files and then the record (the newest step first).
    platform::UndoStep mRemoval;
    uint64_t mEnd = 0;  // the record's length: where the next line goes
};

}  // namespace vuvuvu
