#include "vuvuvu/base/commit/internal/FbxRunFolderDisk.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vuvuvu/base/commit/internal/FbxRunFolderSteps.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

namespace {

std::atomic<FbxRunFolderStepHook> gStepHook{nullptr};
std::atomic<int32_t> gSteps{0};

}  // namespace

namespace run_folder_detail {

namespace {

constexpr char kPatternEnding[] = ".tarvik-";
constexpr char kMarkStemHead[] = "for ";
constexpr size_t kRandomLetters = 6;

// The system's error of the call just refused; EIO where it gave none.
int RefusalOf(int error) {
    return error != 0 ? error : EIO;
}

bool IsRandomLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether the entry at the path, not followed, is a folder: one at a final name is no
// earlier file of a run's.
bool IsFolderAt(const char* path) {
    platform::FileStatus status;
    return platform::StatPathNoFollow(path, status) && status.isFolder;
}

// Every folder of the path's parts after the first `from` bytes, made where missing;
// the path is cut in place for each and whole again afterwards. System calls only.
void MakeFoldersOf(char* path, size_t from) {
    for (char* slash = std::strchr(path + from, '/'); slash; slash = std::strchr(slash + 1, '/')) {
        *slash = '\0';
        if (IsFree(path)) {
            Step();
            platform::MakeFolder(path);
        }
        *slash = '/';
    }
}

// One entry of the open run folder gone, a folder with what it holds; 0 or the
// system's error.
int RemoveEntry(int run, const platform::DirectoryEntry& entry) {
    Step();
    const bool gone = entry.isFolder ? platform::RemoveFolderTreeAt(run, entry.name)
                                     : platform::RemoveFileAt(run, entry.name);
    return gone || platform::LastError() == ENOENT ? 0 : platform::LastError();
}

// Every entry of the open run folder but its mark gone; 0, or the system's error of
// the first refusal. The folder is read again until a read finds none: some FUSE file
// systems (exFAT's) skip entries of a folder read while its entries go.
int RemoveAllButTheMark(int run) {
    for (int pass = 0; pass < 8; ++pass) {
        platform::FolderReader reader(run, ".");
        if (!reader.IsOpen()) return platform::LastError();
        bool found = false;
        int refused = 0;
        platform::DirectoryEntry entry;
        while (refused == 0 && reader.Next(entry)) {
            if (std::strcmp(entry.name, kMarkName) == 0) continue;
            found = true;
            refused = RemoveEntry(run, entry);
        }
        if (refused == 0) refused = reader.Refusal();
        if (refused != 0 || !found) return refused;
    }
    return ENOTEMPTY;
}

}  // namespace

void Step() {
    if (const FbxRunFolderStepHook hook = gStepHook.load(std::memory_order_relaxed)) hook(++gSteps);
}

FbxHandlerString PatternPrefix(std::string_view stem) {
    constexpr size_t kRoom = 255 - 1 - (sizeof kPatternEnding - 1) - kRandomLetters;
    FbxHandlerString prefix = ".";
    prefix.append(stem.substr(0, kRoom));
    prefix.append(kPatternEnding);
    return prefix;
}

bool MatchesPattern(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kRandomLetters || name.substr(0, prefix.size()) != prefix)
        return false;
    for (const char c : name.substr(prefix.size()))
        if (!IsRandomLetter(c)) return false;
    return true;
}

bool HasPlainParts(std::string_view name) {
    if (name.empty()) return false;
    for (size_t start = 0;;) {
        const size_t slash = name.find('/', start);
        const std::string_view part =
            name.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!FbxIsPlainName(part.data(), part.size())) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

RunPresence RunPresenceAt(const char* path) {
    platform::FileStatus status;
    if (platform::StatPathNoFollow(path, status)) return RunPresence::eThere;
    return platform::LastError() == ENOENT ? RunPresence::eFree : RunPresence::eUnknown;
}

bool IsFree(const char* path) {
    return RunPresenceAt(path) == RunPresence::eFree;
}

int FlushFolders(const FbxHandlerVector<FbxHandlerString>& folders, size_t& refused) {
    int first = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        Step();
        if (platform::SyncFolder(folders[i].c_str()) || first != 0) continue;
        first = platform::LastError() != 0 ? platform::LastError() : EIO;
        refused = i;
    }
    return first;
}

RunFolderAt::~RunFolderAt() {
    for (const int folder : {fresh, old, kept, mRoot}) platform::CloseFolder(folder);
}

int RunFolderAt::Open(int holder, const char* name, bool mayBeGone, platform::OwnerShown shown,
                      const char*& refused) {
    refused = "";
    for (int* folder : {&fresh, &old, &kept, &mRoot}) {
        platform::CloseFolder(*folder);
        *folder = -1;
    }
    mRoot = platform::OpenOwnFolderAt(holder, name, shown);
    if (mRoot < 0) return RefusalOf(platform::LastError());
    const struct {
        int* folder;
        const char* name;
    } below[] = {{&fresh, "new"}, {&old, "old"}, {&kept, "kept"}};
    for (const auto& folder : below) {
        *folder.folder = platform::OpenOwnFolderAt(mRoot, folder.name, shown);
        if (*folder.folder >= 0 || (mayBeGone && platform::LastError() == ENOENT)) continue;
        refused = folder.name;
        return RefusalOf(platform::LastError());
    }
    return 0;
}

namespace {

// Whether the entry `name` is in the open folder (-1: one gone, which holds none);
// eUnknown, with the system's error, when it cannot be told.
RunPresence PresenceIn(int folder, const char* name) {
    if (folder == -1) return RunPresence::eFree;
    platform::FileStatus status;
    if (platform::StatAt(folder, name, status)) return RunPresence::eThere;
    return platform::LastError() == ENOENT ? RunPresence::eFree : RunPresence::eUnknown;
}

// A staged file: the folder holding it, opened below "new" without following a link,
// and its name there.
class StagedAt {
public:
    StagedAt(const RunFolderAt& at, const char* belowNew)
        : mFolder(at.fresh >= 0 ? platform::OpenFolderOfAt(at.fresh, belowNew, &mLeaf) : -1),
          mError(mFolder >= 0   ? 0
                 : at.fresh < 0 ? ENOENT
                                : platform::LastError()) {}
    ~StagedAt() { platform::CloseFolder(mFolder); }
    StagedAt(const StagedAt&) = delete;
    StagedAt& operator=(const StagedAt&) = delete;

    int Folder() const { return mFolder; }
    const char* Leaf() const { return mLeaf; }
    // A folder of it not there holds no staged file: one gone has its name.
    RunPresence Presence() const {
        if (mFolder >= 0) return PresenceIn(mFolder, mLeaf);
        errno = mError;
        return mError == ENOENT ? RunPresence::eFree : RunPresence::eUnknown;
    }

private:
    const char* mLeaf = nullptr;
    int mFolder;
    int mError;
};

// A counted rename that never replaces, between two open folders (or
// kWorkingFolder for a path).
platform::Naming MoveAt(int fromFolder, const char* from, int toFolder, const char* to) {
    if (fromFolder == -1 || toFolder == -1) {
        errno = ENOENT;
        return platform::Naming::eRefused;
    }
    Step();
    return platform::MoveToNameAt(fromFolder, from, toFolder, to);
}

// After a move from the final name was refused: whether it was for want of a file
// there, not of the folder it was to go to (an open folder removed meanwhile answers
// ENOENT too); else false with the move's error.
bool NothingAt(const char* finalPath, int& error) {
    error = platform::LastError();
    return error == ENOENT && IsFree(finalPath);
}

}  // namespace

Outcome TakeName(char* finalPath, size_t folderLength, const RunFolderAt& at, const char* belowNew,
                 const char* index, int& error) {
    const StagedAt staged(at, belowNew);
    const RunPresence stagedThere = staged.Presence();
    if (stagedThere == RunPresence::eFree) return Outcome::eAlready;
    const RunPresence oldThere =
        stagedThere == RunPresence::eThere ? PresenceIn(at.old, index) : RunPresence::eUnknown;
    if (oldThere == RunPresence::eUnknown) {
        error = platform::LastError();
        return Outcome::eRefused;
    }
    MakeFoldersOf(finalPath, folderLength);
    if (oldThere == RunPresence::eFree && IsFolderAt(finalPath)) {
        // A folder stays at its name, what it holds with it.
        if (MoveAt(staged.Folder(), staged.Leaf(), at.kept, index) != platform::Naming::eNamed) {
            error = platform::LastError();
            return Outcome::eRefused;
        }
        error = EISDIR;
        return Outcome::eKept;
    }
    if (oldThere == RunPresence::eFree &&
        MoveAt(platform::kWorkingFolder, finalPath, at.old, index) != platform::Naming::eNamed &&
        !NothingAt(finalPath, error))
        return Outcome::eNotAside;
    const platform::Naming named =
        MoveAt(staged.Folder(), staged.Leaf(), platform::kWorkingFolder, finalPath);
    if (named == platform::Naming::eNamed) return Outcome::eDone;
    error = platform::LastError();
    if (named == platform::Naming::eTaken &&
        MoveAt(staged.Folder(), staged.Leaf(), at.kept, index) == platform::Naming::eNamed)
        return Outcome::eKept;
    return Outcome::eRefused;
}

Outcome LetGo(const char* finalPath, const RunFolderAt& at, const char* index, int& error) {
    // "old" gone went with the folder's removal, every name given before it.
    if (at.old == -1) return Outcome::eAlready;
    const RunPresence oldThere = PresenceIn(at.old, index);
    if (oldThere == RunPresence::eThere) return Outcome::eAlready;
    if (oldThere == RunPresence::eFree && IsFolderAt(finalPath)) return Outcome::eAlready;
    if (oldThere == RunPresence::eFree &&
        MoveAt(platform::kWorkingFolder, finalPath, at.old, index) == platform::Naming::eNamed)
        return Outcome::eDone;
    if (oldThere == RunPresence::eFree && NothingAt(finalPath, error)) return Outcome::eAlready;
    if (oldThere != RunPresence::eFree) error = platform::LastError();
    return Outcome::eNotAside;
}

// What tells a whole list from a torn one.
uint64_t ListCheck(std::string_view bytes, uint64_t check) {
    for (const char c : bytes) check = (check ^ uint8_t(c)) * 1099511628211ull;
    return check;
}

void AppendListLine(FbxHandlerString& list, char kind, std::string_view head, std::string_view tail) {
    list += kind;
    list += ' ';
    list += FbxHandlerDecimal(head.size() + tail.size());
    list += ' ';
    list.append(head);
    list.append(tail);
    list += '\n';
}

void SealList(FbxHandlerString& list, size_t count, uint64_t check) {
    char end[64];
    std::snprintf(end, sizeof end, "E %zu %016llx\n", count, static_cast<unsigned long long>(check));
    list += end;
}

bool ParseList(std::string_view bytes, FbxHandlerVector<ListLine>& lines, FbxHandlerString& ownFolder) {
    if (bytes.substr(0, sizeof kListHeader - 1) != kListHeader) return false;
    size_t at = sizeof kListHeader - 1;
    const auto number = [&bytes, &at](uint64_t& value, char after) {
        value = 0;
        const size_t start = at;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - start < 12)
            value = value * 10 + uint64_t(bytes[at++] - '0');
        return at > start && at < bytes.size() && bytes[at++] == after;
    };
    const size_t first = at;
    while (at + 2 < bytes.size() && bytes[at + 1] == ' ' &&
           (bytes[at] == 'P' || bytes[at] == 'G' || (bytes[at] == 'F' && at == first))) {
        ListLine line;
        const char kind = bytes[at];
        line.goes = kind == 'G';
        at += 2;
        uint64_t length = 0;
        if (!number(length, ' ') || length > bytes.size() - at || at + length >= bytes.size()) return false;
        line.name.assign(bytes.substr(at, length));
        at += length;
        if (bytes[at++] != '\n') return false;
        if (kind == 'F') {
            ownFolder = std::move(line.name);
        } else {
            lines.push_back(std::move(line));
        }
    }
    const size_t sealed = at;
    uint64_t count = 0;
    if (at + 2 >= bytes.size() || bytes.substr(at, 2) != "E " || ((at += 2), !number(count, ' ')) ||
        count != lines.size())
        return false;
    char check[32];
    std::snprintf(check, sizeof check, "%016llx\n",
                  static_cast<unsigned long long>(ListCheck(bytes.substr(0, sealed))));
    return bytes.substr(at) == check;
}

FbxHandlerString KeptPath(std::string_view run, size_t index) {
    return FbxJoinedPath<FbxHandlerString>(run, "kept/" + FbxHandlerDecimal(index));
}

FbxHandlerString RunnerText(std::string_view stem) {
    int64_t process = 0;
    char boot[37];
    FbxHandlerString text;
    if (platform::RunnerIdentity(process, boot))
        text = FbxHandlerString(kMarkName) + " " + FbxHandlerDecimal(process) + " " + boot + "\n";
    text += kMarkStemHead;
    text.append(stem);
    text += '\n';
    return text;
}

MarkOf StemOfMark(std::string_view mark, std::string_view stem) {
    // The stem's line comes last, whatever bytes the stem holds; the process line, when
    // there, first.
    if (mark.substr(0, sizeof kMarkName - 1) == kMarkName) {
        const size_t end = mark.find('\n');
        mark.remove_prefix(end == std::string_view::npos ? mark.size() : end + 1);
    }
    constexpr std::string_view head = kMarkStemHead;
    if (mark.substr(0, head.size()) != head || mark.back() != '\n') return MarkOf::eNoStem;
    return mark.substr(head.size(), mark.size() - head.size() - 1) == stem ? MarkOf::eTheStem
                                                                           : MarkOf::eAnotherStem;
}

const char* ErrorPhrase(int error) {
    return error != 0 ? platform::ErrorText(error) : "refused";
}

bool NamesALiveRun(std::string_view mark, int64_t& process) {
    int64_t self = 0;
    char boot[37];
    if (!platform::RunnerIdentity(self, boot)) return false;
    const std::string_view head = std::string_view(kMarkName);
    if (mark.size() < head.size() + 1 || mark.substr(0, head.size()) != head || mark[head.size()] != ' ')
        return false;
    size_t at = head.size() + 1;
    process = 0;
    const size_t start = at;
    while (at < mark.size() && mark[at] >= '0' && mark[at] <= '9' && at - start < 10)
        process = process * 10 + (mark[at++] - '0');
    if (at == start || mark.substr(at, 38) != " " + FbxHandlerString(boot) + "\n") return false;
    return process != self && platform::ProcessIsAlive(process);
}

void RemoveListAndOld(int folder, const char* list, const char* old) {
    Step();
    platform::RemoveFileAt(folder, list);
    Step();
    platform::RemoveFolderTreeAt(folder, old);
}

void RemakeMark(int run, std::string_view mark, int removalError) {
    if (removalError == 0 || removalError == ENOENT) return;
    Step();
    const int descriptor = platform::CreatePrivateFileAt(run, kMarkName);
    // Even a mark cut short by a refused write marks the folder.
    if (descriptor >= 0) platform::WriteAllAt(descriptor, 0, mark.data(), mark.size());
    platform::CloseDescriptor(descriptor);
}

void LeaveEmptiedList(int run) {
    Step();
    if (platform::EmptyFileAt(run, kListName) || platform::LastError() != ENOENT) return;
    platform::CloseDescriptor(platform::CreatePrivateFileAt(run, kListName));
}

int RemoveRunFolder(int holder, const char* name, std::string_view mark) {
    // Opened once, no link followed: every entry goes from it, however long the
    // folder's own path.
    const int run = platform::OpenFolderAt(holder, name);
    if (run < 0) return platform::LastError();
    int refused = PresenceIn(run, kListName) == RunPresence::eFree ? 0 : -1;
    if (refused != 0) {
        Step();
        refused = platform::RemoveFileAt(run, kListName) || platform::LastError() == ENOENT
                      ? 0
                      : platform::LastError();
    }
    if (refused == 0) refused = RemoveAllButTheMark(run);
    if (refused == 0) {
        Step();
        if (!platform::RemoveFileAt(run, kMarkName) && platform::LastError() != ENOENT)
            refused = platform::LastError();
    }
    if (refused == 0) {
        Step();
        if (!platform::RemoveFolderAt(holder, name)) {
            refused = platform::LastError();
            RemakeMark(run, mark, refused);
        }
    }
    platform::CloseFolder(run);
    return refused;
}

}  // namespace run_folder_detail

void FbxSetRunFolderStepHook(FbxRunFolderStepHook hook) noexcept {
    gSteps = 0;
    gStepHook = hook;
}

}  // namespace vuvuvu
