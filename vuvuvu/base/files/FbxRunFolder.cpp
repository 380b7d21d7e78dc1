#include "vuvuvu/base/files/internal/FbxRunFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <ranges>
#include <string_view>

#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/files/internal/FbxRunFolderDisk.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

using namespace run_folder_detail;

namespace {

// Up to this many staged files are flushed each; more, by one write-back of the file
// system.
constexpr int32_t kFlushedEach = 16;

// Appends what fits in the room the text was given: past the point nothing allocates.
void AppendInRoom(FbxHandlerString& text, std::string_view piece) {
    text.append(piece.substr(0, text.capacity() - text.size()));
}

// A run folder's mark, made in one step, then its "new", each armed to go with the
// folder as it is made; false with the system's error, what was made armed. The mark
// names the run's process, for a recovery where locks hold nothing. Throws
// std::bad_alloc before anything is made.
bool MarkAndMakeNew(const char* root, platform::UndoStep& mark, platform::UndoStep& fresh,
                    const char* freshRelative) {
    const FbxHandlerString markPath = FbxJoinedPath<FbxHandlerString>(root, kMarkName);
    const FbxHandlerString newPath = FbxJoinedPath<FbxHandlerString>(root, "new");
    const FbxHandlerString runner = RunnerText();
    int descriptor = -1;
    {
        const platform::UndoHold hold;
        Step();
        descriptor = platform::CreateNewFile(markPath.c_str());
        if (descriptor >= 0) {
            mark.trusted = root;
            mark.relative = kMarkName;
            mark.afterTheNewer = true;
            platform::ArmUndo(mark);
        }
    }
    bool made = descriptor >= 0;
    made = made && platform::WriteAllAt(descriptor, 0, runner.data(), runner.size());
    platform::CloseDescriptor(descriptor);
    if (!made) return false;
    const platform::UndoHold hold;
    Step();
    if (!platform::MakeFolder(newPath.c_str())) return false;
    fresh.kind = platform::UndoStep::eRemoveFolder;
    fresh.trusted = root;
    fresh.relative = freshRelative;
    platform::ArmUndo(fresh);
    return true;
}

}  // namespace

struct FbxRunFolder::Entry {
    FbxCharString finalName;
    FbxCharString finalPath;
    FbxCharString stagedRelative;  // below the run folder; empty for a name that goes
    FbxCharString stagedPath;
    FbxCharString oldPath;      // set at the commit
    FbxCharString oldRelative;  // below the run folder, set at the commit
    FbxCharString keptPath;     // set at the commit
    platform::UndoStep removal;
    // Past the point: the removal of what the entry leaves in the run folder (its
    // earlier file; the list, for the list's entry).
    platform::UndoStep gone;
    bool dropped = false;
    bool inOwn = false;  // staged in rule 7's folder
    Outcome outcome = Outcome::eWaiting;
    int error = 0;
};

struct FbxRunFolder::MadeFolder {
    FbxCharString relative;  // below the run folder; empty for the run folder itself
    platform::UndoStep removal;
    bool inOwn = false;  // below rule 7's folder
};

struct FbxRunFolder::OwnFolder {
    FbxCharString below;     // the folder's name beside the final names
    FbxCharString holder;    // its path
    FbxCharString path;      // the run's folder inside it; empty until made
    FbxCharString relative;  // the same below the names' folder, as the list names it
    platform::UndoStep self;
    platform::UndoStep mark;
};

FbxRunFolder::FbxRunFolder() = default;

FbxRunFolder::~FbxRunFolder() {
    if (!mPointed) Discard();
}

bool FbxRunFolder::Make(const char* folder, const char* stem) {
    mSystemError = EINVAL;
    if (IsMade() || !folder || !stem || !*stem) return false;
    mFolder.AssignText(folder);
    mStem.AssignText(stem);
    // Rewritten in place by the making, which allocates nothing.
    FbxCharString path(FbxJoinedPath<FbxHandlerString>(folder, PatternPrefix(stem) + "XXXXXX").c_str());
    // Every entry is in its list before anything is made, unarmed: a list that grew
    // inside a hold could be refused memory with a step armed.
    MadeFolder* self = mMade[mMade.Append(FbxMakeOwned<MadeFolder>())];
    MadeFolder* fresh = mMade[mMade.Append(FbxMakeOwned<MadeFolder>())];
    fresh->relative.AssignText("new");
    Entry* mark = mEntries[mEntries.Append(FbxMakeOwned<Entry>())];
    mark->stagedRelative.AssignText(kMarkName);
    mark->dropped = true;
    {
        const platform::UndoHold hold;
        Step();
        if (!platform::MakePrivateFolder(path.Data())) {
            mSystemError = platform::LastError();
            return false;
        }
        mPath = std::move(path);
        self->removal.kind = platform::UndoStep::eRemoveFolder;
        self->removal.trusted = mPath.Text();
        platform::ArmUndo(self->removal);
    }
    // The mark: a folder without it is no run's past its first step.
    const bool made = MarkAndMakeNew(mPath.Text(), mark->removal, fresh->removal, fresh->relative.Text());
    if (!made) {
        mSystemError = platform::LastError();
        Discard();
        mPath.Clear();
        return false;
    }
    mSystemError = 0;
    return true;
}

void FbxRunFolder::StageInOwnFolder(const char* subfolder) {
    // Before the first Stage: every name below it is staged there, or none.
    if (!IsMade() || mOwn || mEntries.Count() > 1 || !subfolder ||
        !FbxIsPlainName(subfolder, std::strlen(subfolder)))
        return;
    FbxOwned<OwnFolder> own = FbxMakeOwned<OwnFolder>();
    own->below.AssignText(subfolder);
    own->holder.AssignText(FbxJoinedPath<FbxHandlerString>(mFolder.Text(), subfolder).c_str());
    mOwn = std::move(own);
}

const char* FbxRunFolder::RootOf(bool inOwn) const {
    return inOwn ? mOwn->path.Text() : mPath.Text();
}

size_t FbxRunFolder::OwnPartOf(const char* finalName) const {
    if (!mOwn) return 0;
    const size_t length = mOwn->below.Length();
    return std::strncmp(finalName, mOwn->below.Text(), length) == 0 && finalName[length] == '/' ? length + 1
                                                                                                : 0;
}

bool FbxRunFolder::MakeOwnFolder() {
    OwnFolder& own = *mOwn;
    if (!own.path.IsEmpty()) return true;
    FbxCharString path(
        FbxJoinedPath<FbxHandlerString>(own.holder.Text(), PatternPrefix(mStem.Text()) + "XXXXXX").c_str());
    FbxOwned<MadeFolder> fresh = FbxMakeOwned<MadeFolder>();
    fresh->relative.AssignText("new");
    fresh->inOwn = true;
    mMade.ReserveOneMore();
    {
        const platform::UndoHold hold;
        Step();
        if (!platform::MakePrivateFolder(path.Data())) {
            mSystemError = platform::LastError();
            return false;
        }
        own.path = std::move(path);
        own.self.kind = platform::UndoStep::eRemoveFolder;
        own.self.trusted = own.path.Text();
        platform::ArmUndo(own.self);
    }
    own.relative.AssignText(
        FbxJoinedPath<FbxHandlerString>(own.below.Text(), FbxLeafOf(own.path.Text())).c_str());
    // Made as the run's folder is: its mark, then "new".
    if (MarkAndMakeNew(own.path.Text(), own.mark, fresh->removal, fresh->relative.Text())) {
        mMade.Append(std::move(fresh));
        return true;
    }
    mSystemError = platform::LastError();
    RemoveRunFolder(own.path.Text());
    const platform::UndoHold hold;
    platform::DisarmUndo(own.mark);
    platform::DisarmUndo(own.self);
    own.path.Clear();
    return false;
}

const char* FbxRunFolder::StagedPath(int32_t entry) const {
    return entry >= 0 && entry < mEntries.Count() ? mEntries[entry]->stagedPath.Text() : "";
}

int32_t FbxRunFolder::Stage(const char* finalName, int& descriptor) {
    descriptor = -1;
    mClash.Clear();
    mSystemError = EINVAL;
    if (!IsMade() || mPointed || !finalName) return -1;
    if (!HasPlainParts(finalName)) {
        // A part longer than any name is what the file system would refuse, said so.
        for (const auto part : std::views::split(std::string_view(finalName), '/'))
            if (part.size() > 255) mSystemError = ENAMETOOLONG;
        return -1;
    }
    FbxOwned<Entry> added = FbxMakeOwned<Entry>();
    added->finalName.AssignText(finalName);
    added->finalPath.AssignText(FbxJoinedPath<FbxHandlerString>(mFolder.Text(), finalName).c_str());
    const size_t below = OwnPartOf(finalName);
    added->inOwn = below > 0;
    const FbxHandlerString relative = FbxHandlerString("new/") + (finalName + below);
    added->stagedRelative.AssignText(relative.c_str());
    mEntries.ReserveOneMore();
    if (added->inOwn && !MakeOwnFolder()) return -1;
    added->stagedPath.AssignText(FbxJoinedPath<FbxHandlerString>(RootOf(added->inOwn), relative).c_str());
    if (!MakeStagedFolders(relative, false, added->inOwn)) return -1;
    {
        const platform::UndoHold hold;
        Step();
        const char* leaf = nullptr;
        const int folder = platform::OpenFolderOf(RootOf(added->inOwn), added->stagedRelative.Text(), &leaf);
        descriptor = folder >= 0 ? platform::CreateNewFileAt(folder, leaf) : -1;
        mSystemError = descriptor >= 0 ? 0 : platform::LastError();
        platform::CloseFolder(folder);
        if (descriptor >= 0) {
            added->removal.trusted = RootOf(added->inOwn);
            added->removal.relative = added->stagedRelative.Text();
            platform::ArmUndo(added->removal);
        }
    }
    if (descriptor < 0) {
        // The one name to the file system as another of the run's.
        if (mSystemError == EEXIST) {
            for (const Entry* entry : mEntries) {
                if (!entry->dropped && !entry->stagedRelative.IsEmpty() &&
                    entry->finalName.CompareIgnoringCase(finalName) == 0) {
                    mClash.Assign(entry->finalName);
                    break;
                }
            }
        }
        return -1;
    }
    return mEntries.Append(std::move(added));
}

bool FbxRunFolder::MakeStagedFolders(const FbxHandlerString& relative, bool withLast, bool inOwn) {
    // The folders of the name below "new/", made as the run's own.
    for (size_t slash = relative.find('/', 4);; slash = relative.find('/', slash + 1)) {
        if (slash == FbxHandlerString::npos && !withLast) break;
        const FbxHandlerString part = relative.substr(0, slash);
        const FbxHandlerString partPath = FbxJoinedPath<FbxHandlerString>(RootOf(inOwn), part);
        const int look = platform::FolderNoFollowError(partPath.c_str());
        if (look != 0 && !platform::IsNoFolderAnswer(look)) {
            mSystemError = look;
            return false;
        }
        if (look != 0) {
            FbxOwned<MadeFolder> folder = FbxMakeOwned<MadeFolder>();
            folder->relative.AssignText(part.c_str());
            folder->inOwn = inOwn;
            mMade.ReserveOneMore();
            const platform::UndoHold hold;
            Step();
            if (!platform::MakeFolder(partPath.c_str())) {
                mSystemError = platform::LastError();
                return false;
            }
            folder->removal.kind = platform::UndoStep::eRemoveFolder;
            folder->removal.trusted = RootOf(inOwn);
            folder->removal.relative = folder->relative.Text();
            platform::ArmUndo(folder->removal);
            mMade.Append(std::move(folder));
        }
        if (slash == FbxHandlerString::npos) break;
    }
    return true;
}

bool FbxRunFolder::StageFolder(const char* finalName) {
    mSystemError = EINVAL;
    if (!IsMade() || mPointed || !finalName || !HasPlainParts(finalName)) return false;
    const size_t below = OwnPartOf(finalName);
    if (below > 0 && !MakeOwnFolder()) return false;
    if (!MakeStagedFolders(FbxHandlerString("new/") + (finalName + below), true, below > 0)) return false;
    mSystemError = 0;
    return true;
}

void FbxRunFolder::Unstage(int32_t entry) noexcept {
    if (entry < 0 || entry >= mEntries.Count() || mPointed) return;
    Entry& dropped = *mEntries[entry];
    if (dropped.dropped) return;
    const platform::UndoHold hold;
    Step();
    platform::RemoveFile(dropped.stagedPath.Text());
    platform::DisarmUndo(dropped.removal);
    dropped.dropped = true;
}

void FbxRunFolder::Goes(const char* finalName) {
    if (!IsMade() || mPointed || !finalName || !HasPlainParts(finalName)) return;
    FbxOwned<Entry> added = FbxMakeOwned<Entry>();
    added->finalName.AssignText(finalName);
    added->finalPath.AssignText(FbxJoinedPath<FbxHandlerString>(mFolder.Text(), finalName).c_str());
    mEntries.Append(std::move(added));
}

void FbxRunFolder::Discard() noexcept {
    if (!IsMade() || mPointed) return;
    const bool ownMade = mOwn && !mOwn->path.IsEmpty();
    if (ownMade) RemoveRunFolder(mOwn->path.Text());
    RemoveRunFolder(mPath.Text());
    const platform::UndoHold hold;
    for (Entry* entry : mEntries) platform::DisarmUndo(entry->removal);
    for (MadeFolder* folder : mMade) platform::DisarmUndo(folder->removal);
    if (ownMade) {
        platform::DisarmUndo(mOwn->mark);
        platform::DisarmUndo(mOwn->self);
    }
}

int FbxRunFolder::Point(const char* newListPath, const char* listPath) {
    if (Move(newListPath, listPath) != platform::Naming::eNamed) return platform::LastError();
    Step();
    if (platform::SyncFolder(mPath.Text())) return 0;
    // Not on the disk: a power cut could find the names taken without the list.
    const int error = platform::LastError();
    Step();
    platform::RemoveFile(listPath);
    return error != 0 ? error : EIO;
}

bool FbxRunFolder::TakeBackPoint(const char* listPath,
                                 const FbxHandlerVector<FbxHandlerString>& missingFolders) {
    // The staged files that took names go back first, the newest first: a refusal
    // stops here with the list kept, and the recovery goes forward from any of these
    // states.
    for (int32_t i = mEntries.Count() - 1; i >= 0; --i) {
        Entry& entry = *mEntries[i];
        if (entry.dropped || entry.stagedRelative.IsEmpty() || entry.outcome != Outcome::eDone) continue;
        if (Move(entry.finalPath.Text(), entry.stagedPath.Text()) != platform::Naming::eNamed) return false;
        entry.outcome = Outcome::eWaiting;
    }
    // Then whatever waits in old/, an earlier file, goes back to its name unless a
    // file has it meanwhile. One that cannot, or a look refused, keeps the list: the
    // folder that holds it must not go. A part of the path no folder holds none.
    for (Entry* entry : mEntries) {
        if (entry->dropped) continue;
        const RunPresence old = RunPresenceAt(entry->oldPath.Text());
        if (old == RunPresence::eFree || (old == RunPresence::eUnknown && platform::LastError() == ENOTDIR))
            continue;
        if (old == RunPresence::eUnknown ||
            Move(entry->oldPath.Text(), entry->finalPath.Text()) == platform::Naming::eRefused)
            return false;
    }
    // The folders the names took made, the deepest first, where they hold nothing.
    for (auto folder = missingFolders.rbegin(); folder != missingFolders.rend(); ++folder) {
        if (IsFree(folder->c_str())) continue;
        Step();
        platform::RemoveFolder(folder->c_str());
    }
    Step();
    const bool removed = platform::RemoveFile(listPath);
    Step();
    return removed && platform::SyncFolder(mPath.Text());
}

FbxRunFolder::Committed FbxRunFolder::Commit(void (*withTheNames)(void*), void* context) {
    mFailedPath.clear();
    mSaid.clear();
    mSystemError = 0;
    if (!IsMade() || mPointed) {
        mSystemError = EINVAL;
        return Committed::eNotPointed;
    }
    // Everything that takes memory or may fail without harm comes before the point.
    FbxHandlerString list = kListHeader;
    const bool ownMade = mOwn && !mOwn->path.IsEmpty();
    if (ownMade) AppendListLine(list, 'F', mOwn->relative.Text());
    size_t index = 0;
    for (Entry* entry : mEntries) {
        if (entry->dropped) continue;
        platform::FileStatus status;
        if (platform::StatPathNoFollow(entry->finalPath.Text(), status) && status.isFolder) {
            // A folder at a name that goes stays, as it would were nothing written.
            if (entry->stagedRelative.IsEmpty()) {
                entry->dropped = true;
                continue;
            }
            mSystemError = EISDIR;
            mFailedPath = entry->finalPath.Text();
            return Committed::eNotPointed;
        }
        // A refusal known now fails the run before the point, with nothing touched.
        if (!platform::StickyAllowsMove(entry->finalPath.Text())) {
            mSystemError = platform::LastError();
            mFailedPath = entry->finalPath.Text();
            return Committed::eNotPointed;
        }
        // A name below rule 7's folder is set aside and kept in that folder's own.
        entry->inOwn = OwnPartOf(entry->finalName.Text()) > 0 && ownMade;
        entry->oldPath.AssignText(OldPath(RootOf(entry->inOwn), index).c_str());
        entry->oldRelative.AssignText(("old/" + FbxHandlerDecimal(index)).c_str());
        entry->gone.trusted = RootOf(entry->inOwn);
        entry->gone.relative = entry->oldRelative.Text();
        entry->keptPath.AssignText(KeptPath(RootOf(entry->inOwn), index).c_str());
        AppendListLine(list, entry->stagedRelative.IsEmpty() ? 'G' : 'P', entry->finalName.Text());
        ++index;
    }
    SealList(list, index);
    // The final names' folders not there yet, each before those below it: made as the
    // names are taken, and gone again with a point taken back.
    FbxHandlerVector<FbxHandlerString> missingFolders;
    FbxHandlerSet<FbxHandlerString> looked;
    for (const Entry* entry : mEntries) {
        if (entry->dropped || entry->stagedRelative.IsEmpty()) continue;
        const std::string_view name = entry->finalName.Text();
        for (size_t slash = name.find('/'); slash != std::string_view::npos;
             slash = name.find('/', slash + 1)) {
            FbxHandlerString folder = FbxJoinedPath<FbxHandlerString>(mFolder.Text(), name.substr(0, slash));
            if (looked.insert(folder).second && IsFree(folder.c_str()))
                missingFolders.push_back(std::move(folder));
        }
    }
    FbxOwned<Entry> newList = FbxMakeOwned<Entry>();
    newList->stagedRelative.AssignText(kNewListName);
    newList->dropped = true;
    newList->gone.trusted = mPath.Text();
    newList->gone.relative = kListName;
    mEntries.ReserveOneMore();
    for (int32_t made = 0; made < (ownMade ? 4 : 2); ++made) {
        const char* const name = made % 2 == 0 ? "old" : "kept";
        FbxOwned<MadeFolder> folder = FbxMakeOwned<MadeFolder>();
        folder->relative.AssignText(name);
        folder->inOwn = made >= 2;
        mMade.ReserveOneMore();
        const platform::UndoHold hold;
        Step();
        if (!platform::MakeFolder(FbxJoinedPath<FbxHandlerString>(RootOf(folder->inOwn), name).c_str())) {
            mSystemError = platform::LastError();
            mFailedPath = RootOf(folder->inOwn);
            return Committed::eNotPointed;
        }
        folder->removal.kind = platform::UndoStep::eRemoveFolder;
        folder->removal.trusted = RootOf(folder->inOwn);
        folder->removal.relative = folder->relative.Text();
        platform::ArmUndo(folder->removal);
        mMade.Append(std::move(folder));
    }
    // Every new file and folder on the disk before the point: a few flushed each, many at
    // once by the file system's write-back, many times cheaper than a flush of each of
    // thousands of media files, where the system tells a write-back that failed. The
    // write-back waits for others' writes to the file system too, so a few files are not
    // worth it.
    int32_t staged = 0;
    for (const Entry* entry : mEntries) staged += !entry->dropped && !entry->stagedRelative.IsEmpty();
    platform::FileSystemSync synced = platform::FileSystemSync::eUntold;
    if (staged > kFlushedEach) {
        Step();
        const char* syncedPath = mPath.Text();
        synced = platform::SyncFileSystemOf(syncedPath);
        if (synced == platform::FileSystemSync::eSynced && ownMade) {
            Step();
            syncedPath = mOwn->path.Text();
            synced = platform::SyncFileSystemOf(syncedPath);
        }
        if (synced == platform::FileSystemSync::eFailed) {
            mSystemError = platform::LastError();
            mFailedPath = syncedPath;
            return Committed::eNotPointed;
        }
    }
    if (synced == platform::FileSystemSync::eUntold) {
        for (const Entry* entry : mEntries) {
            if (entry->dropped || entry->stagedRelative.IsEmpty()) continue;
            Step();
            if (!platform::SyncPath(entry->stagedPath.Text())) {
                mSystemError = platform::LastError();
                mFailedPath = entry->stagedPath.Text();
                return Committed::eNotPointed;
            }
        }
        for (int32_t i = mMade.Count() - 1; i >= -1; --i) {
            // Last, rule 7's folder itself.
            if (i < 0 && !ownMade) break;
            const FbxHandlerString path =
                i < 0 ? FbxHandlerString(mOwn->path.Text())
                      : FbxJoinedPath<FbxHandlerString>(RootOf(mMade[i]->inOwn), mMade[i]->relative.Text());
            Step();
            if (!platform::SyncFolder(path.c_str())) {
                mSystemError = platform::LastError();
                mFailedPath = path;
                return Committed::eNotPointed;
            }
        }
    }
    // The run folder's own name, without which a power cut after the point could lose
    // the list with the folder; and rule 7's folder's, whose files the list names.
    for (const char* const parent :
         {mFolder.IsEmpty() ? "." : mFolder.Text(), ownMade ? mOwn->holder.Text() : nullptr}) {
        if (!parent) continue;
        Step();
        if (!platform::SyncFolder(parent)) {
            mSystemError = platform::LastError();
            mFailedPath = parent;
            return Committed::eNotPointed;
        }
    }
    const FbxHandlerString newListPath = FbxJoinedPath<FbxHandlerString>(mPath.Text(), kNewListName);
    int descriptor = -1;
    {
        const platform::UndoHold hold;
        Step();
        descriptor = platform::CreateNewFile(newListPath.c_str());
        if (descriptor >= 0) {
            newList->removal.trusted = mPath.Text();
            newList->removal.relative = newList->stagedRelative.Text();
            platform::ArmUndo(newList->removal);
            mEntries.Append(std::move(newList));
        }
    }
    bool written = descriptor >= 0;
    if (written) {
        Step();
        written = platform::WriteAllAt(descriptor, 0, list.data(), list.size());
        Step();
        written = written && platform::SyncDescriptor(descriptor);
        if (!written) mSystemError = platform::LastError();
        platform::CloseDescriptor(descriptor);
    } else {
        mSystemError = platform::LastError();
    }
    if (!written) {
        mFailedPath = newListPath;
        return Committed::eNotPointed;
    }

    const FbxHandlerString listPath = FbxJoinedPath<FbxHandlerString>(mPath.Text(), kListName);
    const FbxHandlerString oldFolderPath = FbxJoinedPath<FbxHandlerString>(mPath.Text(), "old");
    const FbxHandlerString ownOldPath =
        ownMade ? FbxJoinedPath<FbxHandlerString>(mOwn->path.Text(), "old") : FbxHandlerString();
    // What is said past the point has its room now: nothing there allocates or throws.
    size_t longestPath = std::max(listPath.size(), mPath.Length());
    size_t sayRoom = 2 * (mPath.Length() + kPhraseRoom) + (ownMade ? mOwn->path.Length() : 0);
    for (const Entry* entry : mEntries) {
        if (entry->dropped) continue;
        longestPath = std::max<size_t>(longestPath, entry->finalPath.Length());
        sayRoom += entry->finalPath.Length() + entry->keptPath.Length() + kPhraseRoom;
    }
    mFailedPath.reserve(longestPath);
    mSaid.reserve(sayRoom);
    const auto say = [this](std::string_view piece) { AppendInRoom(mSaid, piece); };
    int pointError = 0;
    bool takenBack = false;
    bool refused = false;
    Entry* firstRefused = nullptr;
    {
        // From the point to the last name, one step to a signal.
        const platform::UndoHold hold;
        pointError = Point(newListPath.c_str(), listPath.c_str());
        if (pointError == 0) {
            mPointed = true;
            for (Entry* entry : mEntries) platform::DisarmUndo(entry->removal);
            for (MadeFolder* folder : mMade) platform::DisarmUndo(folder->removal);
            if (ownMade) {
                platform::DisarmUndo(mOwn->mark);
                platform::DisarmUndo(mOwn->self);
            }
        }
        const size_t folderLength = mFolder.IsEmpty() ? 0 : mFolder.Length() + 1;
        // The names that go first, then the names taken. A step the system refuses
        // takes every name back, so that the run fails with the earlier files as they
        // were; where that is refused too, the list stays for the recovery.
        for (int pass = 0; mPointed && pass < 2 && !refused; ++pass) {
            for (Entry* entry : mEntries) {
                const bool goes = entry->stagedRelative.IsEmpty();
                if (entry->dropped || goes != (pass == 0)) continue;
                entry->outcome =
                    goes ? LetGo(entry->finalPath.Text(), entry->oldPath.Text(), entry->error)
                         : TakeName(entry->finalPath.Data(), folderLength, entry->stagedPath.Text(),
                                    entry->oldPath.Text(), entry->keptPath.Text(), entry->error);
                if (entry->outcome == Outcome::eRefused) {
                    refused = true;
                    firstRefused = entry;
                    takenBack = TakeBackPoint(listPath.c_str(), missingFolders);
                    break;
                }
            }
        }
        if (mPointed && !takenBack && withTheNames) withTheNames(context);
        // Every name taken: what the folder holds now goes, from here on by the same
        // steps a signal carries out, so one meanwhile leaves nothing either.
        bool whole = mPointed && !refused;
        for (const Entry* entry : mEntries) whole = whole && entry->outcome != Outcome::eKept;
        // The mark goes just before the folder itself: a folder without it is left to
        // the recovery only once it is empty.
        if (whole) {
            platform::ArmUndo(mMade[0]->removal);
            platform::ArmUndo(mEntries[0]->removal);
            // Rule 7's folder goes before the run's.
            if (ownMade) {
                platform::ArmUndo(mOwn->self);
                platform::ArmUndo(mOwn->mark);
            }
            for (int32_t i = 1; i < mMade.Count(); ++i) platform::ArmUndo(mMade[i]->removal);
            for (int32_t i = 1; i < mEntries.Count(); ++i) {
                Entry& entry = *mEntries[i];
                if (entry.dropped && !entry.gone.relative) continue;
                platform::ArmUndo(entry.gone);
            }
        }
    }
    if (pointError != 0) {
        mSystemError = pointError;
        AppendInRoom(mFailedPath, listPath);
        return Committed::eNotPointed;
    }
    if (firstRefused) {
        AppendInRoom(mFailedPath, firstRefused->finalPath.Text());
        mSystemError = firstRefused->error;
    }
    if (takenBack) {
        mPointed = false;
        Discard();
        return Committed::eTakenBack;
    }
    // The names on the disk before the list goes: each final name's folder, once a row.
    std::string_view lastFolder;
    for (Entry* entry : mEntries) {
        if (entry->dropped) continue;
        const std::string_view folder = FbxFolderOf(entry->finalPath.Text());
        if (lastFolder.data() && folder == lastFolder) continue;
        lastFolder = folder;
        SyncFolderHolding(entry->finalPath.Data());
    }
    bool kept = false;
    for (const Entry* entry : mEntries) {
        if (entry->dropped || (entry->outcome != Outcome::eKept && entry->outcome != Outcome::eRefused))
            continue;
        if (!mSaid.empty()) say("; ");
        if (entry->outcome == Outcome::eKept) {
            kept = true;
            SayKept(say, entry->finalPath.Text(), entry->keptPath.Text(), entry->error);
        } else {
            SayRefused(say, entry->finalPath.Text(), entry->error);
        }
    }
    if (refused) {
        say("; the next run finishes the commit from ");
        say(mPath.Text());
        return Committed::eUnfinished;
    }
    if (kept) {
        RemoveListAndOld(listPath.c_str(), oldFolderPath.c_str());
        if (ownMade) {
            Step();
            platform::RemoveFolderTree(ownOldPath.c_str());
        }
        if (mFailedPath.empty()) {
            for (const Entry* entry : mEntries) {
                if (!entry->dropped && entry->outcome == Outcome::eKept) {
                    AppendInRoom(mFailedPath, entry->finalPath.Text());
                    mSystemError = entry->error != 0 ? entry->error : EEXIST;
                    break;
                }
            }
        }
        return Committed::eUnfinished;
    }
    // The newest first, as a signal's handler would; after a refusal nothing more, so
    // that the folder keeps its mark for the next run's recovery.
    int removalError = 0;
    const char* removalFolder = mPath.Text();
    const auto carryOut = [&removalError, &removalFolder](platform::UndoStep& step) {
        const platform::UndoHold hold;
        if (!step.armed) return;
        int error = 0;
        if (removalError == 0) {
            Step();
            if (!platform::CarryOutUndo(step, &error) && error != ENOENT) {
                removalError = error != 0 ? error : EIO;
                removalFolder = step.trusted;
            }
        }
        platform::DisarmUndo(step);
    };
    for (int32_t i = mEntries.Count() - 1; i >= 1; --i) carryOut(mEntries[i]->gone);
    for (int32_t i = mMade.Count() - 1; i >= 1; --i) carryOut(mMade[i]->removal);
    if (ownMade) {
        carryOut(mOwn->mark);
        carryOut(mOwn->self);
    }
    carryOut(mEntries[0]->removal);
    carryOut(mMade[0]->removal);
    if (removalError != 0) {
        say("could not remove ");
        say(removalFolder);
        say(": ");
        say(ErrorPhrase(removalError));
        say(" (the next run removes it)");
    }
    return Committed::eDone;
}

}  // namespace vuvuvu
