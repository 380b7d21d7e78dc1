#pragma once
// Files that take their names whole and together, or not at all. Each file of a set
// is written in the run's own folder beside its path (internal/FbxRunFolder.h, which
// states the rule), on the same file system; Commit then gives every one its path at
// one commit point, and goes only forward from it. Nothing is ever opened by the path
// itself, so a symbolic link there is replaced, never written through, and a file
// there is replaced, not rewritten. The paths of a set lie in one folder.
//
// A set is used by one thread. Once the program has started as one (FbxStartProgram),
// a signal that ends the process before the commit point removes the set's run folder
// with its new files; one during a commit waits for its end.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vuvuvu/base/commit/FbxMediaStage.h"
#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxDiskFile;
class FbxMadeFiles;
class FbxRunFolder;

class FbxReplacingFileSet final : public FbxMediaStage {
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
    // Before the commit point: removes the run folder and every new file in it.
    ~FbxReplacingFileSet();

    // The stem the set's run folder is named by (".<stem>.tarvik-" and six letters),
    // which a recovery looks for (Recover): by default the leaf of the set's first
    // path. Called before the first Create or Skip. Throws std::bad_alloc.
    void RunFolderStem(const char* stem);

    // Opens `file` (closed, without a stream) for writing on a new file in the set's
    // run folder, made beside `path` at the first call; whatever is at `path` stays as
    // it is until Commit. The answer is the file's entry in the set; -1 when `path` is
    // empty or a folder, lies in another folder than the set's first path (EXDEV: the
    // folder as the system finds it, whatever its spelling), or when the file cannot be
    // created. A refused allocation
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
    // The set stages what a record (FbxMadeFiles) given it makes below the folder
    // `mediaFolderName` beside its paths in `folder` (empty: the working folder): each
    // file in the set's run folder at "new/<mediaFolderName>/..." and each missing
    // folder only noted, nothing at or beside a final name, so that a run that fails
    // or is killed before the commit point leaves the media folder as it was; at the
    // commit they take their names with the set's files (internal/FbxRunFolder.h).
    // A media folder that is another file system than `folder` (a mount), which no
    // rename from the run folder reaches, gets a run folder of the set's own inside it,
    // where its media are staged alike (internal/FbxRunFolder.h, rule 7). Throws
    // std::bad_alloc.
    void StageMediaIn(const char* folder, const char* mediaFolderName);
    // What the set's media folder takes (FbxMediaStage.h).
    bool StagesMedia(const char* absolutePath) const override;
    int32_t StageMedia(const char* absolutePath, int& descriptor) override;
    void UnstageMedia(int32_t entry) noexcept override;
    bool StageMediaFolder(const char* absolutePath) override;
    bool IsStagedMediaFolder(const char* absolutePath) const override;
    // Where the file staged for the absolute path is until the commit, for a reader
    // that reads it back meanwhile; null when none is, empty where its staged path is
    // longer than a path the system takes.
    const char* StagedMediaPath(const char* absolutePath) const;
    // The file staged for the absolute path opened for reading in `file` (closed),
    // reached from the run folder open, so up to its final path's limit whatever the
    // length of its staged path: false when none is staged; true when one is, `file`
    // open, or closed with the system's `error`. Throws std::bad_alloc where the C
    // library had not the memory for the file's stream.
    bool OpenStagedMedia(const char* absolutePath, FbxDiskFile& file, int& error) const;

    // Puts every file in place of its path, the staged media too, and removes the
    // skipped paths (their files go into the run folder first), with the signals that
    // end the process held while names are taken (internal/FbxRunFolder.h). With
    // `keptWith`, what that record holds outside the media folder (what a read made
    // elsewhere, unstaged) is kept in the same step, so that a signal finds either the
    // set in place with it or neither; when the commit fails before its point the
    // record is left as it is. The answer: eInPlace, or, with FailedPath set:
    // - eNotWhole: a file of the set was not finished whole; every path as it was;
    // - eLockHeld: another held the lock file for kLockWaitMilliseconds (FailedPath
    //   is the lock file); every path as it was;
    // - eNotTaken: a path could not be taken (a folder there, an entry the system
    //   refuses to move, such as another user's in a sticky folder); every path as it
    //   was, the set's new files gone;
    // - eNotMarked: the new files or the list could not be put on the disk before
    //   the commit point, the list's rename (a flush, the list's write or its rename
    //   failed; FailedPath is the file's path, or the folder the paths lie in); every
    //   path as it was;
    // - eNotFinished: past the commit point, a path could not be taken (a step the
    //   system refused, a flush of the list or of a path's folder too, which the next
    //   run's recovery finishes; or a file made at the path meanwhile, which stays):
    //   LeftBehind says each, naming it, and where the set's file stays. What
    //   `keptWith` holds is kept.
    // The new files of a failed commit before its point go when the set does. A
    // refused allocation throws std::bad_alloc before any path is touched.
    enum class Committed { eInPlace, eNotWhole, eLockHeld, eNotTaken, eNotMarked, eNotFinished };
    Committed Commit(FbxMadeFiles* keptWith = nullptr);
    // The path at fault after a Commit that failed, else the empty text.
    const char* FailedPath() const { return mFailedPath.c_str(); }
    // The system's error number (errno) behind the last failure, for the caller to say
    // why: a Create that answered -1 (EISDIR for a folder at the path), a Finish that
    // answered false, a failed Commit's. 0 where the system gave none.
    int SystemError() const override { return mSystemError; }
    // After a Commit that stands (eInPlace, eNotFinished), what the user is to know:
    // a removal the system refused (the run folder, with the reason), a path taken
    // meanwhile and where the set's file stays, a step left to the next run, a user's
    // media file set aside that could not go; else the empty text. Where memory ran
    // out for that text, a fixed one that says so.
    const char* LeftBehind() const;

    // What a run of a set killed before or inside its commit left beside `folder`'s
    // paths: every run folder of the stem there put right (internal/FbxRunFolder.h):
    // one past its point finished forward, any other removed; nothing at a path is
    // removed or replaced. `lock` says whether the caller holds a working lock of the
    // stem's name (FbxFileLock::TakeName, then IsHeld): eHeld, a run folder whose mark
    // names the stem is a killed one's, whatever process its mark names (process ids
    // repeat, as a container's do). Any other (another stem's, as a long stem shares
    // the folders' pattern; an earlier build's, whose mark names no stem, unless its
    // list names only the stem's files), and every one with eNone (a file system
    // without locks), is left as a live run's while its mark names another process
    // running now. `names` (null-ended) are the leaves its sets write or let go, and
    // `mediaFolderName`, when given, the folder whose names below it they stage
    // (StageMediaIn), where a mounted one's run folders are looked for too; a run
    // folder whose list names another, or lets a name below the media folder go, one
    // holding a link, and one past its point holding what else no run makes (a FIFO, a
    // file where a run makes a folder), is left. `beforeRemoval`, when given, runs once
    // a list's names are all taken, before its folder goes: false keeps the folder for a
    // later recovery. `said`, when given, gets what the user is to know (entries left as
    // they are, a step refused) after what it holds, "; " between, a line it holds
    // already not said again: two recoveries whose stems share the pattern see the same
    // entries. Runs of the stem must be held off by the caller (its lock).
    enum class Recovered { eNothing, eRemoved, eFinished, eUnfinished, eNoMemory };
    enum class StemLock { eHeld, eNone };
    static Recovered Recover(const char* folder, const char* stem, StemLock lock, const char* const* names,
                             const char* mediaFolderName = nullptr, FbxCharString* said = nullptr,
                             bool (*beforeRemoval)(void*) = nullptr, void* context = nullptr) noexcept;

private:
    struct Entry;
    struct Media;

    // The length of the media folder's path the absolute path begins with, as given or
    // with its folder resolved; npos when it lies outside.
    size_t MediaFolderLength(const char* absolutePath) const;
    // The run folder's entry staged for the path below the media folder, or -1.
    int32_t FindStaged(std::string_view below) const;
    // Whether the entry is a new file of the set not yet in place nor dropped.
    bool IsWaiting(int32_t entry) const;
    // The run folder beside the path, made at the first call; false when it cannot be
    // made or the path lies in another folder.
    bool MakeRunFolder(const char* path);
    // Adds to LeftBehind what the record kept with a commit could not remove.
    void SayLeftAside(FbxMadeFiles& keptWith) noexcept;

    FbxOwningArray<Entry> mEntries;
    FbxCharString mLockPath;
    FbxCharString mStem;
    FbxCharString mFolder;
    FbxOwned<FbxRunFolder> mRun;
    FbxOwned<Media> mMedia;  // none without StageMediaIn
    // Taken over from the run folder's, without a copy, past the commit point.
    FbxHandlerString mFailedPath;
    int mSystemError = 0;
    FbxHandlerString mLeftBehind;
    bool mLeftBehindUnnamed = false;  // memory refused for mLeftBehind
};

}  // namespace vuvuvu
