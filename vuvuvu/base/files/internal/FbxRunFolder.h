#pragma once
// A run's own folder, and the one rule by which a run replaces files a user sees:
//
// 1. The folder. Before it makes anything, a run makes a folder of its own beside the
//    names it will replace, on their file system: ".<stem>.tarvik-" and six random
//    letters (the stem cut to fit a name), mode 0700, holding a mark (a file of the
//    user's own, "tarvik-run", naming the run's process and the boot, then its whole
//    stem) that says it is a run's, and of which stem.
// 2. Staging. Every new file is made inside it, below "new/" at its final name's path
//    ("new/in.fbx.bin", "new/in.fbm/a/skin.png"), never at or beside a final name; so
//    two names the file system takes for one (case on exFAT and vfat) or a name it
//    refuses fail the run here, both names said.
//    The media a read extracts into the media folder beside the names are staged the
//    same way ("new/in.fbm/..."), a media folder missing made only as a staged file
//    below it takes its name (FbxReplacingFileSet::StageMediaIn).
// 3. Flushed. Every new file, the run's folders and the run folder's own name in its
//    parent are on the disk before the point: a few files each flushed, many at once
//    by the file system's write-back (syncfs) where the system tells one that failed
//    (syncfs waits for others' writes on the file system too, so it pays only for many).
// 4. The point. A list of each final name a staged file takes and each final name
//    that goes is written as "list.new", flushed, and renamed to "list". That rename
//    is the commit point, and nothing past it is taken back. Before it, nothing at a
//    final name has been touched: a failure, a signal or a recovery removes the run's
//    folder and nothing else. Then the folder is flushed: a flush refused there is a
//    refused step of 5, taken before any name (the list stays, said, for the next run
//    to finish), as a list once named may be on the disk all the same.
// 5. Forward only after it. For each name that goes, what is there moves into the
//    run's folder ("old/<n>"); for each name a staged file takes, what is there moves
//    into "old/<n>", then the staged file takes the name by a rename that never
//    replaces, the two back to back. A file that appears at the name in between
//    stays: the staged file moves to "kept/<n>", both names said. A folder at a final
//    name is no earlier file: it stays with what it holds (at a name a staged file
//    takes, the staged file moves to "kept/<n>", both said). Signals wait meanwhile.
//    The final names' folders and the folders holding a folder the names made are
//    flushed, each once, then the run's folder goes, the earlier files with it;
//    where a file was kept, only the list and the earlier files go, and the folder
//    stays with "kept/" for the user. A removal refused there is said, the list
//    emptied (a file is cut where its folder refuses a removal), so that the next run
//    only removes the folder. Past the point nothing takes memory: what is
//    said has its room before it. A step the system refuses stops the run there:
//    the list stays, the name and the system's reason are said, and the next run's
//    recovery finishes the commit by these same steps. So does a flush refused: the
//    commit is not done until its names are on the disk (the other folders are
//    flushed all the same), so the list stays, the folder and the reason are said.
// 6. Recovery. The next run on the stem, before it makes anything, looks at every
//    entry beside the names at the folder's pattern, and trusts only a folder of the
//    user's own (told by the entry's owner before it is opened), no link, that others
//    may not write to unless they may write to its parent as much (exFAT shows 0777
//    for every entry), holding the mark. Where the file system shows one fixed owner
//    for every entry, not its maker (FUSE exFAT mounted with uid=, vfat: a folder the
//    run makes beside the entry, removed at once, shows the entry's owner, not the
//    user), the owner says nothing: the folder, its mark and list are trusted as much
//    as the user may write beside it, as the modes are. No link below it is followed:
//    a run makes none, so one anywhere below it makes the folder no run's, left as it
//    is and said. The forward steps, the run's and a recovery's, move its files from
//    its folders opened without following a link, never by a path through them, so
//    that a folder swapped for one meanwhile moves nothing of what the link reaches.
//    With a whole list that names only what a run of the stem writes (a name it
//    takes, or one it lets go: the caller tells which a run may do with each name),
//    it finishes forward by 5 from where the run stopped
//    (a staged file gone has its name; "old/<n>" there means its earlier file went):
//    so what is at a final name whose "old/<n>" is free goes as the earlier file would
//    have, a file the user saved there after the kill too, which nothing but identity
//    could tell apart; a folder there stays. Then each folder of the names and each
//    above them up to the names' folder is flushed, once (which folders the run made
//    is not known); a flush refused keeps the folder with its list, said, as a step
//    refused does. A commit finished is said ("finished the commit of an earlier run:
//    <folder>"), so that no run's failure is put right without a word; where "kept/"
//    holds files, they stay as 5 leaves them. With no list, or a torn one (its bytes
//    there but not holding), or an emptied one (said: "removed what an earlier run
//    left: <folder>"), it removes the folder and touches no final name, unless
//    "kept/" holds files: those are the user's to take, as the run said, and the
//    folder stays, said at each recovery until "kept/" is empty. A run's folder is
//    removed its list first, its mark last but the folder itself, so that one cut
//    short by a kill or a refusal is still known as a run's; a folder that will not go
//    once its mark has (a file landed in it meanwhile) is marked again. A look or a read the
//    system refuses in a trusted folder (the folder, its mark, its list) tells nothing
//    of whether a run is there: the folder stays and the recovery fails, said. An
//    empty folder at the pattern goes; any other entry there is left as it is, and
//    said. Where the caller holds a working lock of the stem, a folder whose mark
//    names the stem is a killed run's, whatever process its mark names (process ids
//    repeat: a run killed in a container names process 2, alive in the next). The lock
//    vouches for no other: a long stem is cut in the pattern, so another stem's runs
//    share it and hold another lock. Any other folder (its mark naming another stem,
//    or every one where no lock could be had, a file system without locks) whose mark
//    names another process running on this boot is left as it is, and said, as that
//    run may be live. An earlier build's mark names no stem: under the lock its folder
//    is the stem's where it holds a whole list naming only what a run of the stem
//    writes, and otherwise keeps that process rule. A mark that names no process,
//    another boot's, or one that has ended, is a killed run's.
// 7. A folder beside the names that is another file system (a mount, as a tmpfs at the
//    media folder), which no rename from the run's folder reaches: the names below it
//    are staged in a second folder of the run's own made inside it at the first such
//    name, by 1 (its name of the same pattern, its mode and mark the same) and 2 ("new/"
//    and the name below that folder). Its files, folders and its own name are flushed
//    with the others (3), and the one list in the run's folder names it ("F" and its
//    path below the names' folder): a name below it is set aside into and kept in that
//    folder ("old/<n>", "kept/<n>"), and the list's rename stays the one point. After
//    the forward steps it goes first, then the run's folder. A recovery finishes a
//    list's names through the folder the list names (trusted by 6; one gone has given
//    all its names) and removes it before the run's folder; then it looks at the
//    pattern inside that folder beside the names, where a second folder no list names
//    (a run killed before its point) goes as a folder without a list does by 6.
//
// Nothing here reads a device or inode number, a birth time or a link count: the run
// proves what it moves by the names it chose and wrote in its own folder. Runs on one
// stem must not overlap (the caller holds the stem's lock, FbxFileLock::TakeName).
// A run folder is used by one thread.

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
