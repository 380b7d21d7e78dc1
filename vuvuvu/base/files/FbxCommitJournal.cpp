#include "vuvuvu/base/files/FbxCommitJournal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/internal/FbxJournalWriter.h"
#include "vuvuvu/base/files/internal/FbxMadeFilesEntry.h"
#include "vuvuvu/base/files/internal/FbxScopedFileLock.h"
#include "vuvuvu/base/files/internal/FbxSetAside.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

namespace {

// The record's text, line by line:
//   the header, then "state 0" (before the commit point) or "state 1" (after it);
//   O <name> <new name> <device> <inode>   a path of the set and its new file
//   E <name> <device> <inode>              what a path held before the commit
//   A <media name> <aside> <device> <inode>  a user's file set aside beside its name
//   M <media name> <device> <inode>        a media file made
//   F <media name>                         a media folder made (the newest first)
//   end
// Names are relative to the record's folder, their bytes below '!', '%' and DEL as %XX.
constexpr std::string_view kHeader = "vuvuvu commit journal 1\n";
constexpr std::string_view kStateBefore = "state 0\n";
constexpr char kCommitted = '1';
constexpr uint64_t kStateOffset = kHeader.size() + kStateBefore.size() - 2;
constexpr std::string_view kEnd = "end\n";
// A fresh record, whole: written as it is, with nothing made for it (it may be written
// inside a hold, where nothing is allocated).
constexpr std::string_view kFreshRecord = "vuvuvu commit journal 1\nstate 0\nend\n";
static_assert(kFreshRecord.substr(0, kHeader.size()) == kHeader &&
              kFreshRecord.substr(kHeader.size(), kStateBefore.size()) == kStateBefore &&
              kFreshRecord.substr(kHeader.size() + kStateBefore.size()) == kEnd);
// A record past this size (a scene of very many media) is not written: its commit
// goes without one.
constexpr uint64_t kLargestRecord = uint64_t(16) << 20;
constexpr size_t kLongestPart = 255;
constexpr size_t kEndingLength = sizeof kFbxNameBesideEnding - 1;

bool IsPlainPart(std::string_view part) {
    return !part.empty() && part.size() <= kLongestPart && part != "." && part != ".." &&
           part.find('/') == std::string_view::npos && part.find('\0') == std::string_view::npos;
}

// "a/b/c" with every part plain and the first `first` (when given).
bool IsPlainRelative(std::string_view relative, std::string_view first) {
    size_t start = 0;
    for (bool firstPart = true;; firstPart = false) {
        const size_t slash = relative.find('/', start);
        const std::string_view part =
            relative.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!IsPlainPart(part) || (firstPart && !first.empty() && part != first)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::string_view LeafOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view FolderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Whether the name ends as one FbxNameBeside forms: a dot and its filled letters.
bool EndsAsSetAside(std::string_view name) {
    if (name.size() < kEndingLength || name[name.size() - kEndingLength] != '.') return false;
    for (char c : name.substr(name.size() - kEndingLength + 1)) {
        const bool alphanumeric = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

// Whether `beside` is a name FbxNameBeside forms from `leaf`, its ending filled.
bool IsNameBeside(std::string_view beside, std::string_view leaf) {
    const std::string leafText(leaf);
    const size_t kept = FbxNameBesideKept(leafText.c_str());
    return beside.size() == kept + kEndingLength && beside.compare(0, kept, leaf.substr(0, kept)) == 0 &&
           EndsAsSetAside(beside);
}

void AppendName(std::string& text, std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    text += ' ';
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == '%' || byte == 0x7f) {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        } else {
            text += c;
        }
    }
}

void AppendNumber(std::string& text, uint64_t number) {
    text += ' ';
    text += std::to_string(number);
}

// The identity of the entry at the path itself (a link as itself).
struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool present = false;
    bool folder = false;
    bool operator==(const Identity& other) const {
        return present && other.present && device == other.device && inode == other.inode;
    }
};

Identity IdentityOf(const std::string& path) {
    Identity identity;
    platform::FileStatus status;
    if (!platform::StatPathNoFollow(path.c_str(), status)) return identity;
    identity.present = true;
    identity.folder = status.isFolder;
    identity.device = status.device;
    identity.inode = status.inode;
    return identity;
}

// The identity of `relative` below the record's folder, each part looked up without
// following a link (a link planted in the media folder is never gone through).
Identity IdentityBelow(const std::string& folder, const std::string& relative) {
    Identity identity;
    const char* leaf = nullptr;
    const int at = platform::OpenFolderOf(folder.empty() ? "." : folder.c_str(), relative.c_str(), &leaf);
    platform::FileStatus status;
    if (at >= 0 && platform::StatAt(at, leaf, status)) {
        identity.present = true;
        identity.folder = status.isFolder;
        identity.device = status.device;
        identity.inode = status.inode;
    }
    platform::CloseFolder(at);
    return identity;
}

// One undo step on `relative` below the record's folder, no link followed.
void CarryOutBelow(platform::UndoStep::Kind kind, const std::string& folder, const std::string& relative,
                   const char* aside = nullptr) {
    platform::UndoStep step;
    step.kind = kind;
    step.trusted = folder.empty() ? "." : folder.c_str();
    step.relative = relative.c_str();
    step.aside = aside;
    platform::CarryOutUndo(step);
}

std::string WithoutClosingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// ---- writing

FbxJournalWriter::~FbxJournalWriter() {
    // Armed only in a set, which removes the record first; never left in the list.
    if (mRemoval.armed) {
        const platform::UndoHold hold;
        platform::DisarmUndo(mRemoval);
    }
    platform::CloseDescriptor(mDescriptor);
    platform::ReleaseExclusiveLock(mLock);
}

void FbxJournalWriter::Start(const char* journalPath, const char* mediaFolderName) {
    if (!journalPath || !*journalPath || !IsPlainPart(LeafOf(journalPath))) return;
    mPath = journalPath;
    mFolder = FolderOf(mPath);
    mAbsoluteFolder =
        WithoutClosingSlash(FbxFilePath::AbsoluteOf(mFolder.empty() ? "." : mFolder.c_str()).Text());
    mMediaName = mediaFolderName && IsPlainPart(mediaFolderName) ? mediaFolderName : "";
}

bool FbxJournalWriter::Open(const char* lockPath) {
    if (mDescriptor >= 0) return true;
    if (mPath.empty() || mClosed) return false;
    // One try: a record that cannot be had now is gone without for the whole set.
    mClosed = true;
    int setLock = -1;
    if (lockPath && platform::TakeExclusiveLock(lockPath, FbxReplacingFileSet::kLockWaitMilliseconds,
                                                setLock) == platform::LockTake::eHeldElsewhere)
        return false;
    {
        const platform::UndoHold hold;
        mDescriptor = platform::CreateNewFile(mPath.c_str());
        mRemoval.trusted = mPath.c_str();
        if (mDescriptor >= 0) platform::ArmUndo(mRemoval);
    }
    bool opened = mDescriptor >= 0;
    // Its own lock tells a live record from a killed process's; a file system without
    // locks gets none, as a recovery could not tell them apart.
    if (opened) opened = platform::TakeExclusiveLock(mPath.c_str(), 0, mLock) == platform::LockTake::eTaken;
    if (opened) {
        opened = platform::WriteAllAt(mDescriptor, 0, kFreshRecord.data(), kFreshRecord.size()) &&
                 platform::SyncDescriptor(mDescriptor) &&
                 platform::SyncFolder(mFolder.empty() ? "." : mFolder.c_str());
        mEnd = kHeader.size() + kStateBefore.size();
    }
    platform::ReleaseExclusiveLock(setLock);
    if (!opened) {
        Remove();
        return false;
    }
    mClosed = false;
    return true;
}

bool FbxJournalWriter::Append(const std::string& lines) {
    // Over the last "end" line in one write: the record reads whole after it as
    // before it, and a power cut that tears it leaves one that moves nothing.
    if (mDescriptor < 0 || mEnd + lines.size() > kLargestRecord) return false;
    if (!platform::WriteAllAt(mDescriptor, mEnd, lines.data(), lines.size()) ||
        !platform::SyncDescriptor(mDescriptor))
        return false;
    mEnd += lines.size() - kEnd.size();
    return true;
}

int FbxJournalWriter::CreateNoted(const char* path, char* newPath, const char* lockPath,
                                  FbxFunctionRef<void()> armOnNamed) {
    if (!path || !newPath || FolderOf(path) != mFolder || FolderOf(newPath) != mFolder) return -1;
    const std::string leaf(LeafOf(path));
    if (!IsPlainPart(leaf)) return -1;
    // Everything that takes memory before the file is made.
    std::string line;
    line.reserve(3 * (leaf.size() + LeafOf(newPath).size()) + 64 + kEnd.size());
    if (!Open(lockPath)) return -1;
    platform::FileStatus made;
    const int descriptor = platform::CreateUnnamedFile(mFolder.empty() ? "." : mFolder.c_str(), made);
    if (descriptor < 0) return -1;
    // A name taken meanwhile holds an entry other than the one noted: its note moves
    // nothing, and the next name is tried.
    const platform::Naming naming = platform::TryUniqueNames(newPath, [&] {
        if (!IsNameBeside(LeafOf(newPath), leaf)) return platform::Naming::eRefused;
        line = 'O';
        AppendName(line, leaf);
        AppendName(line, LeafOf(newPath));
        AppendNumber(line, made.device);
        AppendNumber(line, made.inode);
        line += '\n';
        line += kEnd;
        if (!Append(line)) return platform::Naming::eRefused;
        // The name and the caller's undo of it are one step to a signal.
        const platform::UndoHold hold;
        const platform::Naming named = platform::NameUnnamedFile(descriptor, newPath);
        if (named == platform::Naming::eNamed) armOnNamed();
        return named;
    });
    if (naming == platform::Naming::eNamed) return descriptor;
    // The template is given back, for the caller's own making of the file.
    platform::CloseDescriptor(descriptor);
    return -1;
}

void FbxJournalWriter::NoteEarlier(const std::string& leaf, const char* path) {
    const Identity earlier = IdentityOf(path);
    if (!earlier.present || earlier.folder) return;
    mText += 'E';
    AppendName(mText, leaf);
    AppendNumber(mText, earlier.device);
    AppendNumber(mText, earlier.inode);
    mText += '\n';
}

void FbxJournalWriter::NoteOutput(const char* path, const char* newPath) {
    if (mPath.empty()) return;
    const std::string leaf(LeafOf(path));
    const std::string newLeaf(LeafOf(newPath));
    const Identity made = IdentityOf(newPath);
    if (FolderOf(path) != mFolder || FolderOf(newPath) != mFolder || !IsPlainPart(leaf) ||
        !IsNameBeside(newLeaf, leaf) || !made.present) {
        mNamesFit = false;
        return;
    }
    mText += 'O';
    AppendName(mText, leaf);
    AppendName(mText, newLeaf);
    AppendNumber(mText, made.device);
    AppendNumber(mText, made.inode);
    mText += '\n';
    NoteEarlier(leaf, path);
}

void FbxJournalWriter::NoteSkipped(const char* path) {
    if (mPath.empty()) return;
    const std::string leaf(LeafOf(path));
    if (FolderOf(path) != mFolder || !IsPlainPart(leaf)) {
        mNamesFit = false;
        return;
    }
    NoteEarlier(leaf, path);
}

bool FbxJournalWriter::MediaNameOf(const std::string& path, std::string& name) const {
    if (mPath.empty() || mMediaName.empty()) return false;
    const std::string prefix = mAbsoluteFolder == "/" ? "/" : mAbsoluteFolder + "/";
    const std::string whole = WithoutClosingSlash(path);
    if (whole.compare(0, prefix.size(), prefix) != 0) return false;
    name = whole.substr(prefix.size());
    return IsPlainRelative(name, mMediaName);
}

FbxJournalWriter::Noted FbxJournalWriter::NoteMediaBefore(char kind, const char* path, const char* asideLeaf,
                                                          uint64_t device, uint64_t inode,
                                                          const char* lockPath) {
    std::string name;
    if (!path || !MediaNameOf(path, name)) return Noted::eNone;
    if (kind == 'A' && (!asideLeaf || !IsNameBeside(asideLeaf, LeafOf(name)))) return Noted::eFailed;
    std::string line(1, kind);
    AppendName(line, name);
    if (kind == 'A') AppendName(line, asideLeaf);
    if (kind != 'F') {
        AppendNumber(line, device);
        AppendNumber(line, inode);
    }
    line += '\n';
    line += kEnd;
    // Where the commit's mark syncs the renames of set-aside files.
    if (kind == 'A') KeepMediaFolder(FolderOf(WithoutClosingSlash(path)));
    if (!Open(lockPath)) return Noted::eNone;
    return Append(line) ? Noted::eNoted : Noted::eFailed;
}

void FbxJournalWriter::NoteMedia(const FbxMadeFiles& media) {
    if (mPath.empty() || mMediaName.empty()) return;
    using Step = platform::UndoStep;
    // Oldest first, as the read notes them: a recovery undoes them from the last.
    std::vector<const FbxMadeFiles::Entry*> entries;
    for (const FbxMadeFiles::Entry* entry = media.mNewest; entry; entry = entry->older)
        entries.push_back(entry);
    for (auto at = entries.rbegin(); at != entries.rend(); ++at) {
        const FbxMadeFiles::Entry* entry = *at;
        const Step& step = entry->step;
        if (entry->noted || !step.armed || !step.trusted) continue;
        const std::string path =
            step.relative ? FbxJoinedPath(step.trusted, step.relative) : std::string(step.trusted);
        std::string name;
        if (!MediaNameOf(path, name)) continue;
        if (step.kind == Step::eRemoveFolder) {
            mText += 'F';
            AppendName(mText, name);
            mText += '\n';
            continue;
        }
        const bool aside = step.kind == Step::ePutBack;
        if (aside && (!step.aside || !IsNameBeside(step.aside, LeafOf(name)))) continue;
        const std::string folder(FolderOf(WithoutClosingSlash(path)));
        const Identity identity =
            IdentityOf(aside ? FbxJoinedPath(folder, step.aside) : WithoutClosingSlash(path));
        if (!identity.present || identity.folder) continue;
        mText += aside ? 'A' : 'M';
        AppendName(mText, name);
        if (aside) {
            AppendName(mText, step.aside);
            KeepMediaFolder(folder);
        }
        AppendNumber(mText, identity.device);
        AppendNumber(mText, identity.inode);
        mText += '\n';
    }
}

void FbxJournalWriter::EndNotes() {
    mText += kEnd;
}

bool FbxJournalWriter::Write() {
    if (!CanJournal()) {
        Remove();
        return false;
    }
    // The notes on the disk before any rename: a power cut after one finds them. A
    // record that cannot take them goes, or it would undo half a commit.
    const bool written = Open(nullptr) && Append(mText);
    // A failed commit's record stays with its set: a later commit's notes follow these.
    mText.clear();
    if (written) return true;
    Remove();
    return false;
}

void FbxJournalWriter::KeepMediaFolder(std::string_view folder) {
    // Synced once each, however many files wait in it.
    if (std::find(mMediaFolders.begin(), mMediaFolders.end(), folder) == mMediaFolders.end())
        mMediaFolders.emplace_back(folder);
}

void FbxJournalWriter::MarkCommitted() {
    if (mDescriptor < 0) return;
    // The renames on the disk before the mark, or a power cut could keep the mark
    // and lose a rename.
    platform::SyncFolder(mFolder.empty() ? "." : mFolder.c_str());
    for (const std::string& folder : mMediaFolders) platform::SyncFolder(folder.c_str());
    platform::WriteAllAt(mDescriptor, kStateOffset, &kCommitted, 1);
    platform::SyncDescriptor(mDescriptor);
}

void FbxJournalWriter::Remove() {
    mClosed = true;
    if (mDescriptor < 0) return;
    {
        const platform::UndoHold hold;
        platform::RemoveFile(mPath.c_str());
        platform::DisarmUndo(mRemoval);
    }
    platform::CloseDescriptor(mDescriptor);
    platform::ReleaseExclusiveLock(mLock);
    mDescriptor = -1;
    mLock = -1;
}

// ---- recovering

namespace {

struct Line {
    char kind = 0;
    std::string name;
    std::string other;  // O: the new file; A: the set-aside name
    Identity identity;
};

struct Record {
    bool committed = false;
    std::vector<Line> lines;
};

bool Unescaped(std::string_view token, std::string& name) {
    name.clear();
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '%') {
            name += token[i];
            continue;
        }
        if (i + 2 >= token.size()) return false;
        unsigned value = 0;
        for (size_t k = 1; k <= 2; ++k) {
            const char c = token[i + k];
            const unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                                   : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                          : 16;
            if (digit == 16) return false;
            value = value * 16 + digit;
        }
        name += char(value);
        i += 2;
    }
    return true;
}

bool Number(std::string_view token, uint64_t& number) {
    if (token.empty() || token.size() > 20) return false;
    number = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = uint64_t(c - '0');
        if (number > (UINT64_MAX - digit) / 10) return false;
        number = number * 10 + digit;
    }
    return true;
}

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    size_t start = 0;
    while (start <= line.size()) {
        const size_t space = line.find(' ', start);
        tokens.push_back(line.substr(start, space == std::string_view::npos ? space : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return tokens;
}

// One line of the record's body, checked whole.
bool ReadLine(std::string_view text, std::string_view mediaName, Line& line) {
    const std::vector<std::string_view> tokens = Tokens(text);
    if (tokens[0].size() != 1) return false;
    line.kind = tokens[0][0];
    size_t names = 1;
    bool identity = true;
    switch (line.kind) {
        case 'O':
        case 'A':
            names = 2;
            break;
        case 'E':
        case 'M':
            break;
        case 'F':
            identity = false;
            break;
        default:
            return false;
    }
    if (tokens.size() != 1 + names + (identity ? 2 : 0)) return false;
    if (!Unescaped(tokens[1], line.name) || (names == 2 && !Unescaped(tokens[2], line.other))) return false;
    if (identity) {
        line.identity.present = true;
        if (!Number(tokens[1 + names], line.identity.device) ||
            !Number(tokens[2 + names], line.identity.inode))
            return false;
    }
    const bool output = line.kind == 'O' || line.kind == 'E';
    if (output ? !IsPlainPart(line.name) : mediaName.empty() || !IsPlainRelative(line.name, mediaName))
        return false;
    return names == 1 || IsNameBeside(line.other, LeafOf(line.name));
}

enum class Parsed { eWhole, eForeign, eDamaged };

// A record cut short as it was written: the start of the header, or bytes a power
// cut left unwritten (zeros).
bool IsTorn(std::string_view text) {
    return (text.size() < kHeader.size() && kHeader.substr(0, text.size()) == text) ||
           text.find_first_not_of('\0') == std::string_view::npos;
}

Parsed ReadRecord(std::string_view text, std::string_view mediaName, Record& record) {
    if (IsTorn(text)) return Parsed::eDamaged;
    if (text.substr(0, kHeader.size()) != kHeader) return Parsed::eForeign;
    text.remove_prefix(kHeader.size());
    if (text.size() < kStateBefore.size() || text.substr(0, kStateBefore.size() - 2) != "state " ||
        text[kStateBefore.size() - 1] != '\n')
        return Parsed::eDamaged;
    const char state = text[kStateBefore.size() - 2];
    if (state != '0' && state != kCommitted) return Parsed::eDamaged;
    record.committed = state == kCommitted;
    text.remove_prefix(kStateBefore.size());
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return Parsed::eDamaged;
        const std::string_view body = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (body == kEnd.substr(0, kEnd.size() - 1)) return text.empty() ? Parsed::eWhole : Parsed::eDamaged;
        Line line;
        if (!ReadLine(body, mediaName, line)) return Parsed::eDamaged;
        record.lines.push_back(std::move(line));
    }
    return Parsed::eDamaged;
}

bool ReadWhole(const char* path, std::string& text) {
    platform::FileStatus status;
    if (platform::ExamineAt(platform::kWorkingFolder, path) != platform::EntryKind::ePlainFile ||
        !platform::StatPathNoFollow(path, status) || status.size > kLargestRecord)
        return false;
    text.resize(size_t(status.size) + 1);
    std::FILE* file = platform::OpenFile(path, "rb");
    if (!file) return false;
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(got);
    return got <= status.size;
}

// The entries of the record's folder whose names end as a set-aside name does, by
// identity, listed once for the whole record: each output the record names is found
// at once, however many it names.
class SetAsideEntries {
public:
    explicit SetAsideEntries(const std::string& folder) : mFolder(folder) {
        const std::unique_ptr<platform::DirectoryListing, void (*)(platform::DirectoryListing*)> listing(
            platform::OpenDirectory(folder.empty() ? "." : folder.c_str()), platform::CloseDirectory);
        platform::DirectoryEntry entry;
        while (listing && platform::NextDirectoryEntry(listing.get(), entry)) {
            if (!EndsAsSetAside(entry.name)) continue;
            const Identity identity = IdentityOf(FbxJoinedPath(folder, entry.name));
            if (identity.present) mEntries.push_back({identity.device, identity.inode, entry.name});
        }
        std::sort(mEntries.begin(), mEntries.end());
    }

    // The path of the one entry beside `leaf` that is still `identity`; empty for none,
    // or for more than one.
    std::string Find(std::string_view leaf, const Identity& identity) const {
        const auto first = std::lower_bound(mEntries.begin(), mEntries.end(),
                                            Entry{identity.device, identity.inode, std::string()});
        std::string found;
        int matches = 0;
        for (auto at = first;
             at != mEntries.end() && at->device == identity.device && at->inode == identity.inode; ++at) {
            if (!IsNameBeside(at->name, leaf)) continue;
            const std::string path = FbxJoinedPath(mFolder, at->name);
            if (!(IdentityOf(path) == identity)) continue;
            found = path;
            ++matches;
        }
        return matches == 1 ? found : std::string();
    }

private:
    struct Entry {
        uint64_t device;
        uint64_t inode;
        std::string name;
        bool operator<(const Entry& other) const {
            return std::tie(device, inode, name) < std::tie(other.device, other.inode, other.name);
        }
    };

    std::string mFolder;
    std::vector<Entry> mEntries;
};

// What the record's lines name, as paths.
struct Named {
    std::string path;
    std::string other;
};

Named PathsOf(const Line& line, const std::string& folder) {
    Named named;
    named.path = FbxJoinedPath(folder, line.name);
    if (!line.other.empty()) named.other = FbxJoinedPath(FolderOf(named.path), line.other);
    return named;
}

// `other` as a name below the record's folder: beside `name`, in its folder.
std::string FolderPrefixed(const Line& line) {
    return FbxJoinedPath(FolderOf(line.name), line.other);
}

// What the commit put at the outputs' names (O lines) and the media the run made (M
// lines), by kind, name and identity, looked up at once for each earlier line.
class OwnEntries {
public:
    explicit OwnEntries(const Record& record) {
        for (const Line& line : record.lines)
            if (line.kind == 'O' || line.kind == 'M') mLines.push_back(&line);
        std::sort(mLines.begin(), mLines.end(),
                  [](const Line* a, const Line* b) { return KeyOf(*a) < KeyOf(*b); });
    }

    // Whether the earlier line's name holds nothing, the entry the commit put there,
    // or a media file the run made of that name: an earlier one may go back over it.
    bool FreeFor(const Line& earlier, const std::string& folder) const {
        const Identity there = IdentityBelow(folder, earlier.name);
        if (!there.present) return true;
        const Key key{earlier.kind == 'E' ? 'O' : 'M', earlier.name, there.device, there.inode};
        return std::binary_search(mLines.begin(), mLines.end(), key, Less{});
    }

private:
    using Key = std::tuple<char, std::string_view, uint64_t, uint64_t>;
    static Key KeyOf(const Line& line) {
        return {line.kind, line.name, line.identity.device, line.identity.inode};
    }
    struct Less {
        bool operator()(const Line* line, const Key& key) const { return KeyOf(*line) < key; }
        bool operator()(const Key& key, const Line* line) const { return key < KeyOf(*line); }
    };

    std::vector<const Line*> mLines;
};

void RollBack(const Record& record, const std::string& folder) {
    const OwnEntries own(record);
    std::optional<SetAsideEntries> asides;
    // The newest first, as an undo goes: a file set aside twice returns to the first.
    for (auto at = record.lines.rbegin(); at != record.lines.rend(); ++at) {
        const Line& line = *at;
        const Named named = PathsOf(line, folder);
        if (line.kind == 'E') {
            if (IdentityOf(named.path) == line.identity) continue;
            if (!own.FreeFor(line, folder)) continue;
            if (!asides) asides.emplace(folder);
            const std::string aside = asides->Find(line.name, line.identity);
            if (!aside.empty()) platform::ReplacePath(aside.c_str(), named.path.c_str());
        } else if (line.kind == 'A') {
            if (IdentityBelow(folder, line.name) == line.identity) continue;
            if (!own.FreeFor(line, folder)) continue;
            if (IdentityBelow(folder, FolderPrefixed(line)) == line.identity)
                CarryOutBelow(platform::UndoStep::ePutBack, folder, line.name, line.other.c_str());
        }
    }
    // The earlier entries are back; what is left of the commit's own goes, the files
    // first, then each folder made once empty, the deepest first.
    std::vector<std::string> folders;
    for (const Line& line : record.lines) {
        const Named named = PathsOf(line, folder);
        if (line.kind == 'O') {
            if (IdentityOf(named.other) == line.identity) platform::RemoveFile(named.other.c_str());
            if (IdentityOf(named.path) == line.identity) platform::RemoveFile(named.path.c_str());
        } else if (line.kind == 'M') {
            if (IdentityBelow(folder, line.name) == line.identity)
                CarryOutBelow(platform::UndoStep::eRemoveFile, folder, line.name);
        } else if (line.kind == 'F') {
            folders.push_back(line.name);
        }
    }
    // A folder's name is longer than its parent's.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& made : folders)
        CarryOutBelow(platform::UndoStep::eRemoveFolder, folder, made);  // only while empty
}

void RollForward(const Record& record, const std::string& folder) {
    std::optional<SetAsideEntries> asides;
    for (const Line& line : record.lines) {
        const Named named = PathsOf(line, folder);
        if (line.kind == 'E') {
            // Still at its path: an entry that could not go, which stays.
            if (IdentityOf(named.path) == line.identity) continue;
            if (!asides) asides.emplace(folder);
            const std::string aside = asides->Find(line.name, line.identity);
            if (!aside.empty()) platform::RemoveFile(aside.c_str());
        } else if (line.kind == 'A' || line.kind == 'O') {
            const std::string other = FolderPrefixed(line);
            if (IdentityBelow(folder, other) == line.identity)
                CarryOutBelow(platform::UndoStep::eRemoveFile, folder, other);
        }
    }
}

FbxCommitJournal::Recovered RecoverLocked(const char* journalPath, const char* mediaFolderName) {
    using Recovered = FbxCommitJournal::Recovered;
    std::string text;
    if (!ReadWhole(journalPath, text)) {
        return platform::ProbePath(journalPath) == platform::PathPresence::eMissing ? Recovered::eNothing
                                                                                    : Recovered::eDamaged;
    }
    Record record;
    const std::string_view mediaName = mediaFolderName && IsPlainPart(mediaFolderName)
                                           ? std::string_view(mediaFolderName)
                                           : std::string_view();
    switch (ReadRecord(text, mediaName, record)) {
        case Parsed::eForeign:
            return Recovered::eDamaged;
        case Parsed::eDamaged:
            platform::RemoveFile(journalPath);
            return Recovered::eDamaged;
        case Parsed::eWhole:
            break;
    }
    const std::string folder(FolderOf(journalPath));
    if (record.committed) {
        RollForward(record, folder);
    } else {
        RollBack(record, folder);
    }
    platform::RemoveFile(journalPath);
    platform::SyncFolder(folder.empty() ? "." : folder.c_str());
    return record.committed ? Recovered::eRolledForward : Recovered::eRolledBack;
}

}  // namespace

FbxCommitJournal::Recovered FbxCommitJournal::Recover(const char* journalPath, const char* mediaFolderName,
                                                      const char* lockPath) noexcept {
    if (!journalPath || !*journalPath) return Recovered::eNothing;
    if (platform::ProbePath(journalPath) == platform::PathPresence::eMissing) return Recovered::eNothing;
    const FbxScopedFileLock lock(lockPath, FbxReplacingFileSet::kLockWaitMilliseconds);
    if (lock.HeldElsewhere()) return Recovered::eLockHeld;
    // A live process holds its record's lock from its making, which the set's lock
    // keeps from being seen before (FbxJournalWriter): that record is no killed one's.
    const FbxScopedFileLock live(journalPath, 0);
    if (live.HeldElsewhere()) return Recovered::eLockHeld;
    try {
        return RecoverLocked(journalPath, mediaFolderName);
    } catch (const std::bad_alloc&) {
        return Recovered::eNoMemory;
    }
}

}  // namespace vuvuvu
