#pragma once
// A run's own folder, by the rules in ../README.md (the folder, staging, flushing, the
// point, forward only after it, the recovery, a second folder on another file system).
// Runs on one stem must not overlap (the caller holds the stem's lock,
// FbxFileLock::TakeName). A run folder is used by one thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxFunctionRef.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

namespace run_folder_detail {
class RunFolderAt;
}  // namespace run_folder_detail

class FbxRunFolder {
public:
    FbxRunFolder();
    // Before the point: removes the folder with all it holds (Discard).
    ~FbxRunFolder();
    FbxRunFolder(const FbxRunFolder&) = delete;
    FbxRunFolder& operator=(const FbxRunFolder&) = delete;

    // Makes the run's folder in `folder` (empty: the working folder) for the stem; false
    // with SystemError. Once the program has started (FbxStartProgram), a signal that
    // ends the process removes what the folder holds until the point. Throws
    // std::bad_alloc.
    bool Make(const char* folder, const char* stem);
    bool IsMade() const { return !mPath.IsEmpty(); }
    // The folder's path.
    const char* Path() const { return mPath.Text(); }

    // A new file for `finalName` (relative to the folder given to Make, its parts plain
    // names), opened for writing in `descriptor`; the file's entry, or -1 with
    // SystemError (EEXIST when the run stages another name the file system takes for
    // the same one: ClashingName says which; ENAMETOOLONG when its final path is longer
    // than a path the system takes, as the staged one may be, reached from the run's
    // folder open) and nothing made. Throws std::bad_alloc before anything is made.
    int32_t Stage(const char* finalName, int& descriptor);
    // The folder "new/<finalName>" and those above it, made where missing, so that a
    // folder the system refuses fails the run here; false with SystemError. A folder
    // takes its name only with a staged file below it. Throws std::bad_alloc before
    // anything is made.
    bool StageFolder(const char* finalName);
    // The names below `subfolder` (a plain name: a folder beside the final names that is
    // another file system) are staged in a second folder of the run's own inside it
    // (rule 7), made at the first. After Make, before the first Stage or Goes. Throws
    // std::bad_alloc.
    void StageInOwnFolder(const char* subfolder);
    // The entry's staged file, whose descriptor the caller has closed, goes: its final
    // name is left as it is.
    void Unstage(int32_t entry) noexcept;
    // The entry's staged file, valid until the next call; empty for none, or where its
    // path is longer than a path the system takes.
    const char* StagedPath(int32_t entry) const;
    // The entry's staged file opened for reading, reached from the run's folder open
    // whatever the length of its path: the descriptor, or -1 with the system's `error`.
    int OpenStaged(int32_t entry, int& error) const;
    // Its path below the "new" folder it is staged in ("/in.fbm/a/skin.png", or in
    // rule 7's "/a/skin.png"); empty for none.
    std::string_view StagedName(int32_t entry) const;
    // The run's other final name that the last Stage refused as the same one; empty
    // when none is known.
    const char* ClashingName() const { return mClash.Text(); }
    // A final name whose file goes at the point. Throws std::bad_alloc.
    void Goes(const char* finalName);

    enum class Committed {
        eDone,        // every staged file has its name, the names that go are free
        eNotPointed,  // before the point: a flush, the list or its rename refused; or a
                      // final name is a folder. Nothing at a final name was touched.
        eUnfinished,  // past the point, a final name taken meanwhile or a folder there
                      // (it stays, the staged file kept), or a refused step, a flush's
                      // too (the list stays for the next recovery): Said says each
    };
    // The commit (rule 3 to 5). FailedPath and SystemError say why it is not eDone
    // (EEXIST for a name taken meanwhile, EISDIR for a folder there): a final name, or
    // the folder the run's folder lies in where the refusal was the run's own files'
    // before the point; past it, a final name, a folder not flushed, or the run's folder
    // where its list was not;
    // Said adds what the user must know after the point (a name kept, a step refused
    // and left to the next run, a removal refused). Throws
    // std::bad_alloc before the point only; past it nothing allocates.
    // `withTheNames`, when given, runs inside the same hold of the signals once the
    // forward steps are over, for what the caller keeps with the new set; system
    // calls only.
    Committed Commit(void (*withTheNames)(void*) = nullptr, void* context = nullptr);
    const char* FailedPath() const { return mFailedPath.c_str(); }
    int SystemError() const { return mSystemError; }
    const char* Said() const { return mSaid.c_str(); }
    // The two texts handed over without a copy, which past the point must not take
    // memory; empty here afterwards.
    FbxHandlerString TakeFailedPath() noexcept { return std::exchange(mFailedPath, {}); }
    FbxHandlerString TakeSaid() noexcept { return std::exchange(mSaid, {}); }

    // Removes the folder and what it holds; before the point only, as after it the
    // folder holds the commit's list. Nothing at a final name is touched.
    void Discard() noexcept;

    enum class Recovered {
        eNothing,     // no entry at the pattern
        eRemoved,     // killed before its point: its folder went
        eFinished,    // killed after it: its names are taken, its folder went
        eUnfinished,  // a step refused: the folder stays with its list, for a later run
        eNoMemory,    // memory refused: every folder stays for a later run
    };
    // Whether the caller holds a working lock of the stem (FbxFileLock::IsHeld after
    // TakeName): then a folder whose mark names the stem is a killed run's whatever
    // process its mark names (rule 6); eNone where none could be had.
    enum class StemLock { eHeld, eNone };
    // What a run does with a final name its list names.
    enum class NameUse { eTaken, eGoes };
    // Rule 6 for every run folder of the stem in `folder`, and rule 7's in its folder
    // `ownFolderIn` when given (a plain name). `isFinalName` tells whether a run of
    // the stem may take, or let go, the name (relative to `folder`); a list naming any
    // other, or one a run only takes as going, is not the run's, and its folder is
    // left. An entry at the pattern that is not trusted, not marked or not a run's, or
    // a folder holding kept files, is left and said, and does not change the answer; a
    // refused look is eUnfinished. `said`, when given, gets a line per thing left or
    // kept after what it holds, "; " between them, a line it holds already not said
    // again (a second recovery whose stem shares the pattern sees the same entries).
    // Runs of the stem must be held off by the caller.
    // `beforeRemoval`, when given, runs after a list's steps are all taken, before the
    // folder goes, for what the run kept with its names: false keeps the folder, so
    // that a later recovery calls it again.
    static Recovered Recover(const char* folder, const char* stem, StemLock lock,
                             FbxFunctionRef<bool(const char*, NameUse)> isFinalName,
                             FbxCharString* said = nullptr, bool (*beforeRemoval)(void*) = nullptr,
                             void* context = nullptr, const char* ownFolderIn = nullptr) noexcept;

    struct Entry;
    struct MadeFolder;
    struct OwnFolder;

private:
    struct CommitPaths;
    struct CommitSteps;
    // An entry's final path, and where its kept file goes: what is said of it.
    struct EntryPaths {
        char* final = nullptr;
        char* kept = nullptr;
    };
    // An entry's final name in two pieces: rule 7's folder and its '/', or nothing; and
    // the rest.
    struct FinalName {
        std::string_view head;
        std::string_view tail;
    };

    // The commit's steps, in their order (the rule's numbers).
    // 4: the list of the final names, each given its places in the run's folders; false
    // with FailedPath where a name cannot be taken (a folder there, a sticky folder's
    // refusal), nothing touched. A folder at a name that goes is passed over.
    bool ListNames();
    void PlaceAside(Entry& entry, size_t index);
    FinalName FinalNameOf(const Entry& entry) const noexcept;
    FbxHandlerString FinalNameText(const Entry& entry) const;
    FbxHandlerString FinalPathOf(const Entry& entry) const;
    size_t FinalPathLength(const Entry& entry) const noexcept;
    // The entry's paths written into a room that holds them, as nothing allocates
    // where they are used; the room.
    char* WriteFinalPath(char* room, const Entry& entry) const noexcept;
    char* WriteStagedPath(char* room, const Entry& entry) const noexcept;
    // Past the point: the entry's paths said, built in the room GiveRoomToSay gave, each
    // call over the last's.
    EntryPaths PathsOf(const Entry& entry) noexcept;
    // The paths the steps past the point use, and the folders flushed after them.
    CommitPaths PathsOfCommit() const;
    // 5's folders "old" and "kept", made before the point.
    bool MakeOldAndKept();
    // 3: every staged file and folder on the disk, many by the file system's write-back.
    bool FlushStaged();
    bool FlushEachStaged();
    // The entry `relative` below the run's folder (rule 7's `inOwn`), or the folder
    // itself where empty, on the disk; false with FailedPath `shown`, or the folder
    // the run's lies in where one of its own will not open.
    bool FlushBelow(bool inOwn, const char* relative, std::string_view shown);
    // 3: the run folder's own name in its parent, and rule 7's folder's.
    bool FlushRunFolderNames();
    // 4: the list of the names ListNames placed written and flushed as "list.new".
    bool WriteList();
    // Room for all that is said, and the paths built, past the point.
    void GiveRoomToSay();
    // 4, inside the commit's hold: the list's rename, 0 or the system's error.
    int Point();
    // Past the point: a signal leaves the folder for the recovery.
    void PassPoint() noexcept;
    using RunFolderAt = run_folder_detail::RunFolderAt;
    // 4: the run's folder and rule 7's opened, as the run's own, for the forward steps;
    // false with FailedPath where one is refused (a link there).
    bool OpenRunFolders(RunFolderAt& run, RunFolderAt& own);
    // 4 and 5, inside the commit's hold: the list's rename, its flush, the forward steps
    // and the names' folders flushed; how the commit ends. Past the point nothing
    // allocates.
    CommitSteps TakeThePoint(const CommitPaths& paths, const RunFolderAt& runAt, const RunFolderAt& ownAt,
                             void (*withTheNames)(void*), void* context);
    // The one place each end of a commit is said and answered.
    Committed EndCommit(const CommitSteps& steps, const CommitPaths& paths) noexcept;
    // 5: the forward steps, from the folders opened; the entry whose step the system
    // refused, or null.
    Entry* TakeNames(const RunFolderAt& run, const RunFolderAt& own) noexcept;
    bool AnyKept() const noexcept;
    // 5, every name taken: what the folder holds goes by the signal's steps.
    void ArmRemoval() noexcept;
    void SayWhatStays() noexcept;
    // 5: a refused step, or a folder of the names the system would not flush, leaves
    // the list for the next recovery, said.
    Committed LeaveToTheRecovery(const Entry* refused, const char* unflushed, int flushError) noexcept;
    // 4: the list named but not on the disk: left for the next recovery, said.
    Committed LeaveUnflushedList(int error) noexcept;
    // 5: a file kept leaves the folder with "kept/", the list and the earlier files gone.
    Committed LeaveKept() noexcept;
    // 5, the names taken: the run's folder goes by its armed steps, the mark last.
    void RemoveCommittedFolder() noexcept;
    void Say(std::string_view piece) noexcept;

    // False, with the system's error and `path` as FailedPath.
    bool Refused(std::string_view path);
    // The system's error of the call just refused; EIO where it gave none.
    static int RefusalError();
    // The folder a run folder lies in, the run's or rule 7's: what the user is told of
    // before the point, as the run's folders are gone by the time it is read.
    const char* HolderOf(bool inOwn) const;
    FbxHandlerString ShownPathOf(const MadeFolder& made) const;
    bool OwnMade() const;
    // The folders of `relative` below "new/", the last part too `withLast`, made as the
    // run's own where missing; false with SystemError.
    bool MakeStagedFolders(const FbxHandlerString& relative, bool withLast, bool inOwn);
    // Rule 7's folder, made where it is not yet; false with SystemError, nothing of it
    // left.
    bool MakeOwnFolder();
    // The folder a staged file or made folder lies in: the run's, or rule 7's; its
    // descriptor, open from its making on, which every step in it goes from; its name
    // in the folder holding it.
    const char* RootOf(bool inOwn) const;
    int RootAt(bool inOwn) const;
    const char* LeafOf(bool inOwn) const;
    // The length of rule 7's folder's name and its '/' that the final name begins with;
    // 0 for a name not below it.
    size_t OwnPartOf(const char* finalName) const;

    FbxCharString mFolder;
    FbxCharString mStem;
    FbxCharString mPath;       // what the user is told of; no step goes by it
    int mHolderAt = -1;        // mFolder, open from the making on
    int mRootAt = -1;          // the run's folder
    FbxOwned<OwnFolder> mOwn;  // none without StageInOwnFolder
    FbxOwningArray<Entry> mEntries;
    FbxOwningArray<MadeFolder> mMade;
    FbxCharString mClash;
    // The mark's bytes, made once: a removal that must make it again allocates nothing.
    FbxHandlerString mMarkText;
    // Given their room before the point, and filled within it after.
    FbxHandlerString mFailedPath;
    FbxHandlerString mSaid;
    FbxHandlerString mPathRoom;  // two paths of mPathSlot bytes
    size_t mPathSlot = 0;
    int mSystemError = 0;
    bool mPointed = false;
    mutable std::array<char, platform::kPathRoom> mStagedPathRoom{};  // StagedPath's answer
};

}  // namespace vuvuvu
