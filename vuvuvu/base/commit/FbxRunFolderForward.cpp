// Rule 5 of ../README.md: the commit's point and the forward steps past it, what
// stays said, and the run's folder removed once every name is taken. Past the point
// nothing allocates.

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "vuvuvu/base/commit/internal/FbxRunFolder.h"
#include "vuvuvu/base/commit/internal/FbxRunFolderDisk.h"
#include "vuvuvu/base/commit/internal/FbxRunFolderParts.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

using namespace run_folder_detail;

FbxRunFolder::CommitSteps FbxRunFolder::TakeThePoint(const CommitPaths& paths, const RunFolderAt& runAt,
                                                     const RunFolderAt& ownAt, void (*withTheNames)(void*),
                                                     void* context) {
    using End = CommitSteps::End;
    CommitSteps steps;
    steps.error = Point();
    if (steps.error != 0) {
        steps.end = End::eNotPointed;
        return steps;
    }
    PassPoint();
    // The rename is the point: a list the system will not put on the disk is a commit
    // the next run finishes, as is any refusal past it.
    Step();
    if (!platform::SyncDescriptor(mRootAt)) steps.error = RefusalError();
    if (steps.error == 0) steps.refused = TakeNames(runAt, ownAt);
    if (withTheNames) withTheNames(context);
    if (steps.error == 0) steps.unflushed = FlushFolders(paths.finalFolders, steps.unflushedAt);
    steps.end = steps.error != 0                        ? End::eListUnflushed
                : steps.refused || steps.unflushed != 0 ? End::eLeftToTheRecovery
                : AnyKept()                             ? End::eKept
                                                        : End::eDone;
    if (steps.end == End::eDone) ArmRemoval();
    return steps;
}

FbxRunFolder::Committed FbxRunFolder::EndCommit(const CommitSteps& steps, const CommitPaths& paths) noexcept {
    using End = CommitSteps::End;
    if (steps.end != End::eNotPointed) SayWhatStays();
    switch (steps.end) {
        case End::eNotPointed:
            mSystemError = steps.error;
            AppendInRoom(mFailedPath, HolderOf(false));
            return Committed::eNotPointed;
        case End::eListUnflushed:
            return LeaveUnflushedList(steps.error);
        case End::eLeftToTheRecovery:
            return LeaveToTheRecovery(
                steps.refused, steps.unflushed != 0 ? paths.finalFolders[steps.unflushedAt].c_str() : nullptr,
                steps.unflushed);
        case End::eKept:
            return LeaveKept();
        case End::eDone:
            break;
    }
    RemoveCommittedFolder();
    return Committed::eDone;
}

FbxRunFolder::Entry* FbxRunFolder::TakeNames(const RunFolderAt& run, const RunFolderAt& own) noexcept {
    // Rule 5: the names that go first, then the names taken; a step refused stops here,
    // the list kept, for the next recovery to go on from.
    const size_t folderLength = mFolder.IsEmpty() ? 0 : mFolder.Length() + 1;
    for (const bool goes : {true, false}) {
        for (Entry* entry : mEntries) {
            if (entry->dropped || entry->goes != goes) continue;
            const RunFolderAt& at = entry->inOwn ? own : run;
            // "old/<n>": the index is its name in "old" and in "kept".
            const char* const index = entry->oldRelative.data() + 4;
            entry->outcome = goes ? LetGo(PathsOf(*entry).final, at, index, entry->error)
                                  : TakeName(PathsOf(*entry).final, folderLength, at, entry->Name() + 4,
                                             index, entry->error);
            if (IsRefused(entry->outcome)) return entry;
        }
    }
    return nullptr;
}

bool FbxRunFolder::AnyKept() const noexcept {
    for (const Entry* entry : mEntries)
        if (!entry->dropped && entry->outcome == Outcome::eKept) return true;
    return false;
}

void FbxRunFolder::ArmRemoval() noexcept {
    // Every name taken: what the folder holds now goes, from here on by the same steps
    // a signal carries out, so one meanwhile leaves nothing either. The mark goes just
    // before the folder itself: a folder without it is left to the recovery only once
    // it is empty.
    platform::ArmUndo(mMade[0]->removal);
    platform::ArmUndo(mEntries[0]->removal);
    // Rule 7's folder goes before the run's.
    if (OwnMade()) {
        platform::ArmUndo(mOwn->self);
        platform::ArmUndo(mOwn->mark);
    }
    for (int32_t i = 1; i < mMade.Count(); ++i) platform::ArmUndo(mMade[i]->removal);
    for (int32_t i = 1; i < mEntries.Count(); ++i) {
        Entry& entry = *mEntries[i];
        if (entry.oldRelative[0] == '\0') continue;
        entry.removal = platform::UndoStep();
        entry.removal.trustedFolder = RootAt(entry.inOwn);
        entry.removal.relative = entry.oldRelative.data();
        platform::ArmUndo(entry.removal);
    }
}

void FbxRunFolder::Say(std::string_view piece) noexcept {
    AppendInRoom(mSaid, piece);
}

void FbxRunFolder::SayWhatStays() noexcept {
    const auto say = [this](std::string_view piece) { Say(piece); };
    int32_t saidInFull = 0;
    int64_t more = 0;
    for (const Entry* entry : mEntries) {
        if (entry->dropped || (entry->outcome != Outcome::eKept && !IsRefused(entry->outcome))) continue;
        // A refused step stops the run: it comes last, always said.
        if (entry->outcome == Outcome::eKept && saidInFull == kSaidInFull) {
            ++more;
            continue;
        }
        if (!mSaid.empty()) Say("; ");
        const EntryPaths paths = PathsOf(*entry);
        if (entry->outcome == Outcome::eKept) {
            SayKept(say, paths.final, paths.kept, entry->error);
            ++saidInFull;
        } else {
            SayRefused(say, paths.final, entry->outcome, entry->error);
        }
    }
    if (more == 0) return;
    char count[24];
    *std::to_chars(count, count + sizeof count - 1, more).ptr = '\0';
    Say("; and ");
    Say(count);
    Say(" more names likewise");
}

FbxRunFolder::Committed FbxRunFolder::LeaveToTheRecovery(const Entry* refused, const char* unflushed,
                                                         int flushError) noexcept {
    if (refused) {
        AppendInRoom(mFailedPath, PathsOf(*refused).final);
        mSystemError = refused->error;
    } else {
        AppendInRoom(mFailedPath, unflushed);
        mSystemError = flushError;
    }
    if (unflushed) {
        if (!mSaid.empty()) Say("; ");
        SayUnflushed([this](std::string_view piece) { Say(piece); }, unflushed, flushError);
    }
    Say("; the next run finishes the commit from ");
    Say(mPath.Text());
    return Committed::eUnfinished;
}

FbxRunFolder::Committed FbxRunFolder::LeaveUnflushedList(int error) noexcept {
    AppendInRoom(mFailedPath, mPath.Text());
    mSystemError = error;
    Say("could not flush the commit's list: ");
    Say(ErrorPhrase(error));
    Say("; the next run finishes the commit from ");
    Say(mPath.Text());
    return Committed::eUnfinished;
}

FbxRunFolder::Committed FbxRunFolder::LeaveKept() noexcept {
    RemoveListAndOld(mRootAt, kListName, "old");
    if (OwnMade()) {
        Step();
        platform::RemoveFolderTreeAt(mOwn->rootAt, "old");
    }
    for (const Entry* entry : mEntries) {
        if (entry->dropped || entry->outcome != Outcome::eKept) continue;
        AppendInRoom(mFailedPath, PathsOf(*entry).final);
        mSystemError = entry->error != 0 ? entry->error : EEXIST;
        break;
    }
    return Committed::eUnfinished;
}

namespace {

// The first removal refused and the folder it was in; after it nothing more goes,
// so that the folder keeps its mark for the next run's recovery.
struct Removal {
    int error = 0;
    const char* folder = nullptr;
};

// The step is in the run folder at `folder` (or is that folder).
void CarryOut(platform::UndoStep& step, const char* folder, Removal& removal) noexcept {
    const platform::UndoHold hold;
    if (!step.armed) return;
    int error = 0;
    if (removal.error == 0) {
        Step();
        if (!platform::CarryOutUndo(step, &error) && error != ENOENT) {
            removal.error = error != 0 ? error : EIO;
            removal.folder = folder;
        }
    }
    platform::DisarmUndo(step);
}

// A run folder's mark, then the folder itself, the last of all the run made: where
// the folder will not go once its mark has (a file landed in it meanwhile), the mark
// is made again, so that the folder is still known as a run's and the next recovery
// removes it whole.
void RemoveMarkThenFolder(platform::UndoStep& mark, platform::UndoStep& folder, int run, const char* path,
                          std::string_view markText, Removal& removal) noexcept {
    const bool removing = removal.error == 0;
    CarryOut(mark, path, removal);
    const bool markGone = removing && removal.error == 0;
    CarryOut(folder, path, removal);
    if (markGone) RemakeMark(run, markText, removal.error);
}

}  // namespace

void FbxRunFolder::RemoveCommittedFolder() noexcept {
    // The newest first, as a signal's handler would.
    Removal removal;
    for (int32_t i = mEntries.Count() - 1; i >= 1; --i)
        CarryOut(mEntries[i]->removal, RootOf(mEntries[i]->inOwn), removal);
    for (int32_t i = mMade.Count() - 1; i >= 1; --i)
        CarryOut(mMade[i]->removal, RootOf(mMade[i]->inOwn), removal);
    if (OwnMade())
        RemoveMarkThenFolder(mOwn->mark, mOwn->self, mOwn->rootAt, mOwn->path.Text(), mMarkText, removal);
    RemoveMarkThenFolder(mEntries[0]->removal, mMade[0]->removal, mRootAt, mPath.Text(), mMarkText, removal);
    if (removal.error == 0) return;
    // A list left whole would have the next run finish a commit that is done: emptied,
    // it tells that run only to remove the folder, and to say so (a file is cut where
    // its folder may refuse a removal; one removed already is made again, empty).
    {
        const platform::UndoHold hold;
        LeaveEmptiedList(mRootAt);
    }
    Say("could not remove ");
    Say(removal.folder);
    Say(": ");
    Say(ErrorPhrase(removal.error));
    Say(" (the next run removes it)");
}

}  // namespace vuvuvu
