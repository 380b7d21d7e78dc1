#include "vuvuvu/base/commit/internal/FbxRunFolder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "vuvuvu/base/commit/internal/FbxRunFolderDisk.h"
#include "vuvuvu/base/commit/internal/FbxRunFolderParts.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformText.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

using namespace run_folder_detail;

namespace {

// Up to this many staged files are flushed each; more, by one write-back of the file
// system.
constexpr int32_t kFlushedEach = 16;

// A run folder's mark, made in one step, then its "new", each armed to go with the
// folder as it is made; false with the system's error, what was made armed. The mark
// names the run's stem, which a held lock of it vouches for, and its process, for a
// recovery that no lock vouches for (another stem's, or where locks hold nothing).
// Throws std::bad_alloc before anything is made.
bool MarkAndMakeNew(int root, const FbxHandlerString& runner, platform::UndoStep& mark,
                    platform::UndoStep& fresh, const char* freshRelative) {
    int descriptor = -1;
    {
        const platform::UndoHold hold;
        Step();
        descriptor = platform::CreatePrivateFileAt(root, kMarkName);
        if (descriptor >= 0) {
            mark.trustedFolder = root;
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
    if (!platform::MakeFolderAt(root, "new")) return false;
    fresh.kind = platform::UndoStep::eRemoveFolder;
    fresh.trustedFolder = root;
    fresh.relative = freshRelative;
    platform::ArmUndo(fresh);
    return true;
}

// The length of FbxJoinedPath(folder, name).
size_t JoinedLength(std::string_view folder, std::string_view name) {
    return folder.size() + (!folder.empty() && folder.back() != '/') + name.size();
}

// FbxJoinedPath's path written into `room`, which has its length and end: past the
// point a path is built where nothing allocates.
char* WriteJoined(char* room, std::string_view folder, std::string_view name) noexcept {
    std::memcpy(room, folder.data(), folder.size());
    size_t at = folder.size();
    if (at > 0 && folder.back() != '/') room[at++] = '/';
    std::memcpy(room + at, name.data(), name.size());
    room[at + name.size()] = '\0';
    return room;
}

// A folder opened for a step, closed with its scope.
struct FolderOpen {
    explicit FolderOpen(int opened) : folder(opened) {}
    ~FolderOpen() { platform::CloseFolder(folder); }
    FolderOpen(const FolderOpen&) = delete;
    FolderOpen& operator=(const FolderOpen&) = delete;
    const int folder;
};

bool HasPartLongerThanAName(std::string_view path) {
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end - start > 255) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

namespace {

// Whether the run's folder at `root` in `holder` shows one fixed owner, not the user:
// a file system that shows one for every entry shows it for the folders the run made
// too. Judged as a recovery judges them.
bool ShowsFixedOwner(const char* holder, const char* root) {
    const FbxHandlerString leaf(FbxLeafOf(root));
    platform::OwnerShown shown = platform::OwnerShown::eTheMakers;
    return platform::JudgeOwnFolder(holder, leaf.c_str(), shown) == platform::FolderTrust::eTrusted &&
           shown == platform::OwnerShown::eFixed;
}

FbxOwned<FbxRunFolder::Entry> NewEntry(std::string_view name) {
    FbxOwned<FbxRunFolder::Entry> entry(FbxNewWithRoom<FbxRunFolder::Entry>(name.size() + 1));
    char* const room = reinterpret_cast<char*>(entry.get() + 1);
    if (!name.empty()) std::memcpy(room, name.data(), name.size());
    room[name.size()] = '\0';
    return entry;
}

}  // namespace

FbxRunFolder::FbxRunFolder() = default;

FbxRunFolder::~FbxRunFolder() {
    if (!mPointed) Discard();
    // No step names these folders any more: each was carried out or let go.
    mOwn.reset();
    platform::CloseFolder(mRootAt);
    platform::CloseFolder(mHolderAt);
}

bool FbxRunFolder::Make(const char* folder, const char* stem) {
    mSystemError = EINVAL;
    if (IsMade() || !folder || !stem || !*stem) return false;
    mFolder.AssignText(folder);
    mStem.AssignText(stem);
    mMarkText = RunnerText(stem);
    // Rewritten in place by the making, which allocates nothing.
    const FbxHandlerString leaf = PatternPrefix(stem) + "XXXXXX";
    FbxCharString path(FbxJoinedPath<FbxHandlerString>(folder, leaf).c_str());
    // Every entry is in its list before anything is made, unarmed: a list that grew
    // inside a hold could be refused memory with a step armed.
    MadeFolder* self = mMade[mMade.Append(FbxMakeOwned<MadeFolder>())];
    MadeFolder* fresh = mMade[mMade.Append(FbxMakeOwned<MadeFolder>())];
    fresh->relative.AssignText("new");
    Entry* mark = mEntries[mEntries.Append(NewEntry({}))];
    mark->dropped = true;
    // The run's folder and all it holds are reached from the folder of the names, open,
    // so that only a final name's own path need be one the system takes.
    platform::CloseFolder(mHolderAt);
    mHolderAt = platform::OpenFolderFollowing(*folder ? folder : ".");
    if (mHolderAt < 0) {
        mSystemError = platform::LastError();
        return false;
    }
    {
        const platform::UndoHold hold;
        Step();
        char* const name = path.Data() + (path.Length() - leaf.size());
        if (!platform::MakePrivateFolderAt(mHolderAt, name)) {
            mSystemError = platform::LastError();
            return false;
        }
        mPath = std::move(path);
        self->removal.kind = platform::UndoStep::eRemoveFolder;
        self->removal.trustedFolder = mHolderAt;
        self->removal.relative = mPath.Text() + (mPath.Length() - leaf.size());
        platform::ArmUndo(self->removal);
        mRootAt = platform::OpenFolderAt(mHolderAt, self->removal.relative);
    }
    // The mark: a folder without it is no run's past its first step.
    const bool made = mRootAt >= 0 && MarkAndMakeNew(mRootAt, mMarkText, mark->removal, fresh->removal,
                                                     fresh->relative.Text());
    if (!made) {
        mSystemError = platform::LastError();
        Discard();
        mPath.Clear();
        platform::CloseFolder(std::exchange(mRootAt, -1));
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
    own->prefix.AssignText(subfolder);
    own->prefix.AppendChar('/');
    own->holder.AssignText(FbxJoinedPath<FbxHandlerString>(mFolder.Text(), subfolder).c_str());
    mOwn = std::move(own);
}

const char* FbxRunFolder::RootOf(bool inOwn) const {
    return inOwn ? mOwn->path.Text() : mPath.Text();
}

int FbxRunFolder::RootAt(bool inOwn) const {
    return inOwn ? mOwn->rootAt : mRootAt;
}

const char* FbxRunFolder::LeafOf(bool inOwn) const {
    const char* const root = RootOf(inOwn);
    return root + (std::strlen(root) - FbxLeafOf(root).size());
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
    const FbxHandlerString leaf = PatternPrefix(mStem.Text()) + "XXXXXX";
    FbxCharString path(FbxJoinedPath<FbxHandlerString>(own.holder.Text(), leaf).c_str());
    FbxOwned<MadeFolder> fresh = FbxMakeOwned<MadeFolder>();
    fresh->relative.AssignText("new");
    fresh->inOwn = true;
    mMade.ReserveOneMore();
    // The folder itself by its name in the names' folder, no link followed: the media
    // folder a reader found no link.
    if (own.holderAt < 0) own.holderAt = platform::OpenFolderAt(mHolderAt, own.below.Text());
    if (own.holderAt < 0) {
        mSystemError = platform::LastError();
        return false;
    }
    {
        const platform::UndoHold hold;
        Step();
        char* const name = path.Data() + (path.Length() - leaf.size());
        if (!platform::MakePrivateFolderAt(own.holderAt, name)) {
            mSystemError = platform::LastError();
            return false;
        }
        own.path = std::move(path);
        own.self.kind = platform::UndoStep::eRemoveFolder;
        own.self.trustedFolder = own.holderAt;
        own.self.relative = LeafOf(true);
        platform::ArmUndo(own.self);
        own.rootAt = platform::OpenFolderAt(own.holderAt, own.self.relative);
    }
    own.relative.AssignText(
        FbxJoinedPath<FbxHandlerString>(own.below.Text(), FbxLeafOf(own.path.Text())).c_str());
    // Made as the run's folder is: its mark, then "new".
    if (own.rootAt >= 0 &&
        MarkAndMakeNew(own.rootAt, mMarkText, own.mark, fresh->removal, fresh->relative.Text())) {
        mMade.Append(std::move(fresh));
        return true;
    }
    mSystemError = platform::LastError();
    RemoveRunFolder(own.holderAt, LeafOf(true), mMarkText);
    const platform::UndoHold hold;
    platform::DisarmUndo(own.mark);
    platform::DisarmUndo(own.self);
    platform::CloseFolder(std::exchange(own.rootAt, -1));
    own.path.Clear();
    return false;
}

const char* FbxRunFolder::StagedPath(int32_t entry) const {
    if (entry < 0 || entry >= mEntries.Count() || !*mEntries[entry]->Name() || mEntries[entry]->goes)
        return "";
    const Entry& staged = *mEntries[entry];
    // A staged path longer than the system takes names nothing a reader could open.
    if (JoinedLength(RootOf(staged.inOwn), staged.Name()) >= mStagedPathRoom.size()) return "";
    return WriteStagedPath(mStagedPathRoom.data(), staged);
}

int FbxRunFolder::OpenStaged(int32_t entry, int& error) const {
    error = ENOENT;
    if (entry < 0 || entry >= mEntries.Count() || !*mEntries[entry]->Name() || mEntries[entry]->goes)
        return -1;
    const Entry& staged = *mEntries[entry];
    const char* leaf = nullptr;
    const int folder = platform::OpenFolderOfAt(RootAt(staged.inOwn), staged.Name(), &leaf);
    platform::FileStatus status;
    const int file = folder >= 0 ? platform::OpenPlainFileAt(folder, leaf, status) : -1;
    error = file >= 0 ? 0 : platform::LastError();
    platform::CloseFolder(folder);
    return file;
}

std::string_view FbxRunFolder::StagedName(int32_t entry) const {
    if (entry < 0 || entry >= mEntries.Count() || !*mEntries[entry]->Name() || mEntries[entry]->goes)
        return {};
    return std::string_view(mEntries[entry]->Name()).substr(3);
}

FbxRunFolder::FinalName FbxRunFolder::FinalNameOf(const Entry& entry) const noexcept {
    const std::string_view name = entry.Name();
    const std::string_view none = "";
    // The mark's entry and the list's have no name.
    if (entry.goes || name.empty()) return {none, name};
    return {entry.inOwn ? std::string_view(mOwn->prefix.Text()) : none, name.substr(4)};
}

FbxHandlerString FbxRunFolder::FinalNameText(const Entry& entry) const {
    const FinalName name = FinalNameOf(entry);
    FbxHandlerString text(name.head);
    text += name.tail;
    return text;
}

char* FbxRunFolder::WriteStagedPath(char* room, const Entry& entry) const noexcept {
    return WriteJoined(room, RootOf(entry.inOwn), entry.Name());
}

char* FbxRunFolder::WriteFinalPath(char* room, const Entry& entry) const noexcept {
    const FinalName name = FinalNameOf(entry);
    const size_t head = std::strlen(WriteJoined(room, mFolder.Text(), name.head));
    std::memcpy(room + head, name.tail.data(), name.tail.size());
    room[head + name.tail.size()] = '\0';
    return room;
}

size_t FbxRunFolder::FinalPathLength(const Entry& entry) const noexcept {
    const FinalName name = FinalNameOf(entry);
    return JoinedLength(mFolder.Text(), name.head) + name.tail.size();
}

int32_t FbxRunFolder::Stage(const char* finalName, int& descriptor) {
    descriptor = -1;
    mClash.Clear();
    mSystemError = EINVAL;
    if (!IsMade() || mPointed || !finalName) return -1;
    if (!HasPlainParts(finalName)) {
        // A part longer than any name is what the file system would refuse, said so.
        if (HasPartLongerThanAName(finalName)) mSystemError = ENAMETOOLONG;
        return -1;
    }
    const size_t below = OwnPartOf(finalName);
    const FbxHandlerString relative = FbxHandlerString("new/") + (finalName + below);
    FbxOwned<Entry> added = NewEntry(relative);
    added->inOwn = below > 0;
    // The staged file is reached from the run's folder open, whatever the length of its
    // path; the final name is taken by its path, so one the system would not take fails
    // here, with nothing made, not past the commit's point.
    if (FinalPathLength(*added) >= platform::kPathRoom) {
        mSystemError = ENAMETOOLONG;
        return -1;
    }
    mEntries.ReserveOneMore();
    if (added->inOwn && !MakeOwnFolder()) return -1;
    if (!MakeStagedFolders(relative, false, added->inOwn)) return -1;
    const char* const stagedRelative = added->Name();
    {
        const platform::UndoHold hold;
        Step();
        const char* leaf = nullptr;
        const int folder = platform::OpenFolderOfAt(RootAt(added->inOwn), stagedRelative, &leaf);
        descriptor = folder >= 0 ? platform::CreateNewFileAt(folder, leaf) : -1;
        mSystemError = descriptor >= 0 ? 0 : platform::LastError();
        platform::CloseFolder(folder);
        if (descriptor >= 0) {
            added->removal.trustedFolder = RootAt(added->inOwn);
            added->removal.relative = stagedRelative;
            platform::ArmUndo(added->removal);
        }
    }
    if (descriptor < 0) {
        // The one name to the file system as another of the run's.
        if (mSystemError == EEXIST) {
            for (const Entry* entry : mEntries) {
                if (entry->dropped || entry->goes || !*entry->Name()) continue;
                const FbxHandlerString other = FinalNameText(*entry);
                if (platform::CompareIgnoringCase(other.c_str(), finalName) == 0) {
                    mClash.AssignText(other.c_str());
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
        // Looked at and made from the folder above it, open: the run's folder is reached
        // by its descriptor, whatever the length of its path.
        const char* leaf = nullptr;
        const FolderOpen above(platform::OpenFolderOfAt(RootAt(inOwn), part.c_str(), &leaf));
        const platform::EntryKind kind =
            above.folder >= 0 ? platform::ExamineAt(above.folder, leaf) : platform::EntryKind::eUnexamined;
        if (kind == platform::EntryKind::eUnexamined) {
            mSystemError = platform::LastError();
            return false;
        }
        if (kind != platform::EntryKind::eFolder) {
            FbxOwned<MadeFolder> folder = FbxMakeOwned<MadeFolder>();
            folder->relative.AssignText(part.c_str());
            folder->inOwn = inOwn;
            mMade.ReserveOneMore();
            const platform::UndoHold hold;
            Step();
            if (!platform::MakeFolderAt(above.folder, leaf)) {
                mSystemError = platform::LastError();
                return false;
            }
            folder->removal.kind = platform::UndoStep::eRemoveFolder;
            folder->removal.trustedFolder = RootAt(inOwn);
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
    if (!dropped.goes) {
        const char* leaf = nullptr;
        const FolderOpen folder(platform::OpenFolderOfAt(RootAt(dropped.inOwn), dropped.Name(), &leaf));
        if (folder.folder >= 0) platform::RemoveFileAt(folder.folder, leaf);
    }
    platform::DisarmUndo(dropped.removal);
    dropped.dropped = true;
}

void FbxRunFolder::Goes(const char* finalName) {
    if (!IsMade() || mPointed || !finalName || !HasPlainParts(finalName)) return;
    FbxOwned<Entry> added = NewEntry(finalName);
    added->goes = true;
    mEntries.Append(std::move(added));
}

void FbxRunFolder::Discard() noexcept {
    if (!IsMade() || mPointed) return;
    const bool ownMade = mOwn && !mOwn->path.IsEmpty();
    if (ownMade) RemoveRunFolder(mOwn->holderAt, LeafOf(true), mMarkText);
    RemoveRunFolder(mHolderAt, LeafOf(false), mMarkText);
    const platform::UndoHold hold;
    for (Entry* entry : mEntries) platform::DisarmUndo(entry->removal);
    for (MadeFolder* folder : mMade) platform::DisarmUndo(folder->removal);
    if (ownMade) {
        platform::DisarmUndo(mOwn->mark);
        platform::DisarmUndo(mOwn->self);
    }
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
    if (!ListNames()) return Committed::eNotPointed;
    const CommitPaths paths = PathsOfCommit();
    // The forward steps move the run's files from its folders opened here, so that one
    // swapped for a link moves nothing of the user's.
    RunFolderAt runAt;
    RunFolderAt ownAt;
    if (!MakeOldAndKept() || !FlushStaged() || !FlushRunFolderNames() || !WriteList() ||
        !OpenRunFolders(runAt, ownAt))
        return Committed::eNotPointed;
    GiveRoomToSay();
    CommitSteps steps;
    {
        // From the point to the names on the disk, one step to a signal: one that
        // comes meanwhile ends the process once they are, the folder gone with it.
        const platform::UndoHold hold;
        steps = TakeThePoint(paths, runAt, ownAt, withTheNames, context);
    }
    return EndCommit(steps, paths);
}

bool FbxRunFolder::OwnMade() const {
    return mOwn && !mOwn->path.IsEmpty();
}

const char* FbxRunFolder::HolderOf(bool inOwn) const {
    if (inOwn) return mOwn->holder.Text();
    return mFolder.IsEmpty() ? "." : mFolder.Text();
}

int FbxRunFolder::RefusalError() {
    const int error = platform::LastError();
    return error != 0 ? error : EIO;
}

bool FbxRunFolder::Refused(std::string_view path) {
    mSystemError = platform::LastError();
    mFailedPath = path;
    return false;
}

bool FbxRunFolder::ListNames() {
    size_t index = 0;
    for (Entry* entry : mEntries) {
        if (entry->dropped) continue;
        const FbxHandlerString finalPath = FinalPathOf(*entry);
        platform::FileStatus status;
        if (platform::StatPathNoFollow(finalPath.c_str(), status) && status.isFolder) {
            // A folder at a name that goes stays, as it would were nothing written.
            if (entry->goes) {
                entry->dropped = true;
                continue;
            }
            mSystemError = EISDIR;
            mFailedPath = finalPath;
            return false;
        }
        // A refusal known now fails the run before the point, with nothing touched.
        if (!platform::StickyAllowsMove(finalPath.c_str())) return Refused(finalPath);
        PlaceAside(*entry, index);
        ++index;
    }
    return true;
}

void FbxRunFolder::PlaceAside(Entry& entry, size_t index) {
    // A name below rule 7's folder is set aside and kept in that folder's own.
    if (entry.goes) entry.inOwn = OwnPartOf(entry.Name()) > 0 && OwnMade();
    char* const end = entry.oldRelative.data() + entry.oldRelative.size() - 1;
    std::memcpy(entry.oldRelative.data(), "old/", 4);
    *std::to_chars(entry.oldRelative.data() + 4, end, index).ptr = '\0';
}

FbxHandlerString FbxRunFolder::FinalPathOf(const Entry& entry) const {
    return FbxJoinedPath<FbxHandlerString>(mFolder.Text(), FinalNameText(entry));
}

FbxRunFolder::EntryPaths FbxRunFolder::PathsOf(const Entry& entry) noexcept {
    // Past the point: built in the room given before it.
    char* const room = mPathRoom.data();
    const char* const root = RootOf(entry.inOwn);
    EntryPaths paths;
    paths.final = WriteFinalPath(room, entry);
    paths.kept = WriteJoined(room + mPathSlot, root, "kept/");
    std::strcat(paths.kept, entry.oldRelative.data() + 4);
    return paths;
}

namespace {

void AddOnce(FbxHandlerVector<FbxHandlerString>& folders, FbxHandlerSet<FbxHandlerString>& added,
             std::string_view folder) {
    FbxHandlerString text(folder.empty() ? std::string_view(".") : folder);
    if (added.insert(text).second) folders.push_back(std::move(text));
}

}  // namespace

FbxRunFolder::CommitPaths FbxRunFolder::PathsOfCommit() const {
    CommitPaths paths;
    // Each final name's folder, and the folder holding each folder a name makes, so
    // that the names and the new folders' own names are on the disk: each once.
    FbxHandlerSet<FbxHandlerString> added;
    FbxHandlerSet<FbxHandlerString> looked;
    for (const Entry* entry : mEntries) {
        if (entry->dropped) continue;
        AddOnce(paths.finalFolders, added, FbxFolderOf(FinalPathOf(*entry)));
        if (entry->goes) continue;
        const FbxHandlerString name = FinalNameText(*entry);
        for (size_t slash = name.find('/'); slash != std::string_view::npos;
             slash = name.find('/', slash + 1)) {
            FbxHandlerString folder = FbxJoinedPath<FbxHandlerString>(mFolder.Text(), name.substr(0, slash));
            if (looked.insert(folder).second && IsFree(folder.c_str()))
                AddOnce(paths.finalFolders, added, FbxFolderOf(folder));
        }
    }
    return paths;
}

bool FbxRunFolder::MakeOldAndKept() {
    for (int32_t made = 0; made < (OwnMade() ? 4 : 2); ++made) {
        const char* const name = made % 2 == 0 ? "old" : "kept";
        FbxOwned<MadeFolder> folder = FbxMakeOwned<MadeFolder>();
        folder->relative.AssignText(name);
        folder->inOwn = made >= 2;
        mMade.ReserveOneMore();
        const platform::UndoHold hold;
        Step();
        if (!platform::MakeFolderAt(RootAt(folder->inOwn), name)) return Refused(HolderOf(folder->inOwn));
        folder->removal.kind = platform::UndoStep::eRemoveFolder;
        folder->removal.trustedFolder = RootAt(folder->inOwn);
        folder->removal.relative = folder->relative.Text();
        platform::ArmUndo(folder->removal);
        mMade.Append(std::move(folder));
    }
    return true;
}

bool FbxRunFolder::FlushStaged() {
    // A few flushed each, many at once by the file system's write-back, many times
    // cheaper than a flush of each of thousands of media files, where the system tells
    // a write-back that failed. The write-back waits for others' writes to the file
    // system too, so a few files are not worth it.
    int32_t staged = 0;
    for (const Entry* entry : mEntries) staged += !entry->dropped && !entry->goes;
    if (staged <= kFlushedEach) return FlushEachStaged();
    const bool withOwn = OwnMade();
    for (const bool inOwn : {false, true}) {
        if (inOwn && !withOwn) break;
        Step();
        const platform::FileSystemSync synced = platform::SyncFileSystemAt(RootAt(inOwn));
        if (synced == platform::FileSystemSync::eFailed) return Refused(HolderOf(inOwn));
        if (synced == platform::FileSystemSync::eUntold) return FlushEachStaged();
    }
    return true;
}

bool FbxRunFolder::FlushEachStaged() {
    for (const Entry* entry : mEntries) {
        if (entry->dropped || entry->goes) continue;
        Step();
        if (!FlushBelow(entry->inOwn, entry->Name(), FinalPathOf(*entry))) return false;
    }
    for (int32_t i = mMade.Count() - 1; i >= 0; --i) {
        const MadeFolder& made = *mMade[i];
        Step();
        if (!FlushBelow(made.inOwn, made.relative.Text(), ShownPathOf(made))) return false;
    }
    // Last, rule 7's folder itself.
    if (!OwnMade()) return true;
    Step();
    return platform::SyncDescriptor(mOwn->rootAt) || Refused(mOwn->holder.Text());
}

bool FbxRunFolder::FlushBelow(bool inOwn, const char* relative, std::string_view shown) {
    // From the run's folder open, whatever the length of its path; a folder of it that
    // will not open (a link swapped in) is the run's own, refused as the commit's
    // opening of its folders would.
    if (!*relative) return platform::SyncDescriptor(RootAt(inOwn)) || Refused(shown);
    const char* leaf = nullptr;
    const FolderOpen folder(platform::OpenFolderOfAt(RootAt(inOwn), relative, &leaf));
    if (folder.folder < 0) return Refused(HolderOf(inOwn));
    return platform::SyncAt(folder.folder, leaf) || Refused(shown);
}

FbxHandlerString FbxRunFolder::ShownPathOf(const MadeFolder& made) const {
    // A staged folder by the final name it stands for; the run's own by the folder it
    // is in, as the run's folders are gone when the user reads it.
    const std::string_view relative = made.relative.Text();
    if (!relative.starts_with("new/")) return FbxHandlerString(HolderOf(made.inOwn));
    const std::string_view names = made.inOwn ? std::string_view(mOwn->holder.Text()) : mFolder.Text();
    return FbxJoinedPath<FbxHandlerString>(names, relative.substr(4));
}

bool FbxRunFolder::FlushRunFolderNames() {
    // The run folder's own name, without which a power cut after the point could lose
    // the list with the folder; and rule 7's folder's, whose files the list names.
    for (const bool inOwn : {false, true}) {
        if (inOwn && !OwnMade()) break;
        Step();
        if (!platform::SyncFolder(HolderOf(inOwn))) return Refused(HolderOf(inOwn));
    }
    return true;
}

bool FbxRunFolder::WriteList() {
    // Written a piece at a time, never held whole: thousands of media names make a list
    // of megabytes.
    FbxHandlerString piece;
    piece.reserve(kListPiece + kListLineRoom + platform::kPathRoom);
    FbxOwned<Entry> newList = NewEntry({});
    newList->dropped = true;
    std::memcpy(newList->oldRelative.data(), kListName, sizeof kListName);
    mEntries.ReserveOneMore();
    int descriptor = -1;
    {
        const platform::UndoHold hold;
        Step();
        descriptor = platform::CreatePrivateFileAt(mRootAt, kNewListName);
        if (descriptor >= 0) {
            newList->removal.trustedFolder = mRootAt;
            newList->removal.relative = kNewListName;
            platform::ArmUndo(newList->removal);
            mEntries.Append(std::move(newList));
        }
    }
    if (descriptor < 0) return Refused(HolderOf(false));
    Step();
    bool written = true;
    uint64_t at = 0;
    uint64_t check = kListCheckStart;
    const auto write = [&] {
        check = ListCheck(piece, check);
        written = written && platform::WriteAllAt(descriptor, at, piece.data(), piece.size());
        at += piece.size();
        piece.clear();
    };
    piece = kListHeader;
    if (OwnMade()) AppendListLine(piece, 'F', mOwn->relative.Text());
    size_t count = 0;
    for (const Entry* entry : mEntries) {
        if (entry->dropped) continue;
        const FinalName name = FinalNameOf(*entry);
        AppendListLine(piece, entry->goes ? 'G' : 'P', name.head, name.tail);
        ++count;
        if (piece.size() >= kListPiece) write();
    }
    write();
    SealList(piece, count, check);
    write();
    Step();
    written = written && platform::SyncDescriptor(descriptor);
    const int error = platform::LastError();
    platform::CloseDescriptor(descriptor);
    if (written) return true;
    // The list's own path is gone by the time the user reads it: the folder is what
    // the user can free room in or mend.
    mSystemError = error;
    mFailedPath = HolderOf(false);
    return false;
}

void FbxRunFolder::GiveRoomToSay() {
    size_t longestFinal = 0;
    size_t longestAside = 0;
    int32_t active = 0;
    for (const Entry* entry : mEntries) {
        if (entry->dropped) continue;
        longestFinal = std::max(longestFinal, FinalPathLength(*entry));
        longestAside = std::max(longestAside, JoinedLength(RootOf(entry->inOwn), "kept/") +
                                                  std::strlen(entry->oldRelative.data()));
        ++active;
    }
    // The folders said past the point (the names', a holder, the run's) are no longer.
    mFailedPath.reserve(std::max({mPath.Length(), longestFinal, OwnMade() ? mOwn->holder.Length() : 0}));
    mPathSlot = std::max(longestFinal, longestAside) + 1;
    mPathRoom.resize(2 * mPathSlot);
    // The first kept names in full and the refused one, the rest counted; the refused
    // removal.
    const size_t eachSaid = longestFinal + longestAside + kPhraseRoom;
    // A folder the system would not flush, and the run's folder named for the next run.
    mSaid.reserve(2 * (mPath.Length() + kPhraseRoom) + (OwnMade() ? mOwn->path.Length() : 0) +
                  std::min(active, kSaidInFull + 1) * eachSaid + longestFinal + 2 * kPhraseRoom);
}

int FbxRunFolder::Point() {
    Step();
    const platform::Naming named = platform::MoveToNameAt(mRootAt, kNewListName, mRootAt, kListName);
    return named == platform::Naming::eNamed ? 0 : RefusalError();
}

void FbxRunFolder::PassPoint() noexcept {
    // Past the point a signal leaves the folder for the recovery.
    mPointed = true;
    for (Entry* entry : mEntries) platform::DisarmUndo(entry->removal);
    for (MadeFolder* folder : mMade) platform::DisarmUndo(folder->removal);
    if (OwnMade()) {
        platform::DisarmUndo(mOwn->mark);
        platform::DisarmUndo(mOwn->self);
    }
}

bool FbxRunFolder::OpenRunFolders(RunFolderAt& run, RunFolderAt& own) {
    for (const bool inOwn : {false, true}) {
        if (inOwn && !OwnMade()) break;
        RunFolderAt& at = inOwn ? own : run;
        const char* refused = nullptr;
        const int holder = inOwn ? mOwn->holderAt : mHolderAt;
        int error = at.Open(holder, LeafOf(inOwn), false, platform::OwnerShown::eTheMakers, refused);
        if (error == EPERM && !*refused && ShowsFixedOwner(HolderOf(inOwn), RootOf(inOwn)))
            error = at.Open(holder, LeafOf(inOwn), false, platform::OwnerShown::eFixed, refused);
        if (error == 0) continue;
        mSystemError = error;
        mFailedPath = HolderOf(inOwn);
        return false;
    }
    return true;
}

}  // namespace vuvuvu
