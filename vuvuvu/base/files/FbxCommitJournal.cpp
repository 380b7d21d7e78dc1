#include "vuvuvu/base/files/FbxCommitJournal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "vuvuvu/base/files/FbxFileLock.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/internal/FbxJournalWriter.h"
#include "vuvuvu/base/files/internal/FbxMadeFilesEntry.h"
#include "vuvuvu/base/files/internal/FbxSetAside.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

namespace {

// The record's text, line by line:
//   the header, then "state 0" (before the commit point) or "state 1" (after it);
//   O <name> <new name> <identity>   a path of the set and its new file
//   E <name> <identity>              what a path held before the commit
//   A <media name> <aside> <identity>  a user's file set aside beside its name
//   M <media name> <identity>        a media file made
//   F <media name>                   a media folder made (the newest first)
//   end
// Names are relative to the record's folder, their bytes below '!', '%' and DEL as %XX.
// An identity is "<device> <inode> <birth>", the birth "<seconds>.<nanoseconds>", or
// "-" where the file system keeps none. The lines up to the last whole one count: an
// append cut short by a power cut or a failed write leaves a torn tail, which names
// no step taken. A record of the first form (device and inode alone) is damaged: a
// number used again since cannot be told from the file it named.
constexpr std::string_view kHeader = "vuvuvu commit journal 2\n";
constexpr std::string_view kFirstFormHeader = "vuvuvu commit journal 1\n";
constexpr std::string_view kStateBefore = "state 0\n";
constexpr char kCommitted = '1';
constexpr uint64_t kStateOffset = kHeader.size() + kStateBefore.size() - 2;
constexpr std::string_view kEnd = "end\n";
// A fresh record, whole: written as it is, with nothing made for it (it may be written
// inside a hold, where nothing is allocated).
constexpr std::string_view kFreshRecord = "vuvuvu commit journal 2\nstate 0\nend\n";
static_assert(kFreshRecord.substr(0, kHeader.size()) == kHeader &&
              kFreshRecord.substr(kHeader.size(), kStateBefore.size()) == kStateBefore &&
              kFreshRecord.substr(kHeader.size() + kStateBefore.size()) == kEnd);
// A record past this size (a scene of very many media) is not written: its commit
// goes without one.
constexpr uint64_t kLargestRecord = uint64_t(16) << 20;
constexpr size_t kEndingLength = sizeof kFbxNameBesideEnding - 1;

bool IsPlainPart(std::string_view part) {
    return platform::IsPlainName(part.data(), part.size());
}

// "a/b/c" with every part plain and the first `first` (when given), of at least
// `fewest` parts.
bool IsPlainRelative(std::string_view relative, std::string_view first, int fewest = 1) {
    size_t start = 0;
    for (int parts = 1;; ++parts) {
        const size_t slash = relative.find('/', start);
        const std::string_view part =
            relative.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!IsPlainPart(part) || (parts == 1 && !first.empty() && part != first)) return false;
        if (slash == std::string_view::npos) return parts >= fewest;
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

// The identity of an entry itself (a link as itself): device, inode and birth time.
struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool hasBirth = false;
    int64_t birthSeconds = 0;
    uint32_t birthNanoseconds = 0;
    bool present = false;
    bool folder = false;
    bool operator==(const Identity& other) const {
        return present && other.present && device == other.device && inode == other.inode &&
               hasBirth == other.hasBirth && birthSeconds == other.birthSeconds &&
               birthNanoseconds == other.birthNanoseconds;
    }
};

Identity IdentityFrom(const platform::FileStatus& status) {
    Identity identity;
    identity.present = true;
    identity.folder = status.isFolder;
    identity.device = status.device;
    identity.inode = status.inode;
    identity.hasBirth = status.hasBirth;
    identity.birthSeconds = status.hasBirth ? status.birthSeconds : 0;
    identity.birthNanoseconds = status.hasBirth ? status.birthNanoseconds : 0;
    return identity;
}

Identity IdentityOf(const std::string& path) {
    platform::FileStatus status;
    if (!platform::StatPathNoFollow(path.c_str(), status)) return Identity();
    return IdentityFrom(status);
}

void AppendIdentity(std::string& text, const Identity& identity) {
    AppendNumber(text, identity.device);
    AppendNumber(text, identity.inode);
    if (!identity.hasBirth) {
        text += " -";
        return;
    }
    text += ' ';
    text += std::to_string(identity.birthSeconds);
    text += '.';
    text += std::to_string(identity.birthNanoseconds);
}

// The identity of `relative` below the record's folder, each part looked up without
// following a link (a link planted in the media folder is never gone through).
Identity IdentityBelow(const std::string& folder, const std::string& relative) {
    Identity identity;
    const char* leaf = nullptr;
    const int at = platform::OpenFolderOf(folder.empty() ? "." : folder.c_str(), relative.c_str(), &leaf);
    platform::FileStatus status;
    if (at >= 0 && platform::StatAt(at, leaf, status)) identity = IdentityFrom(status);
    platform::CloseFolder(at);
    return identity;
}

// One undo step on `relative` below the record's folder, no link followed; the
// system's error when it was refused, 0 when it was done.
int CarryOutBelow(platform::UndoStep::Kind kind, const std::string& folder, const std::string& relative,
                  const char* aside = nullptr) {
    platform::UndoStep step;
    step.kind = kind;
    step.trusted = folder.empty() ? "." : folder.c_str();
    step.relative = relative.c_str();
    step.aside = aside;
    int error = 0;
    if (platform::CarryOutUndo(step, &error)) return 0;
    return error == 0 ? EINVAL : error;
}

// Whether the record at the path is one a live process holds (its lock taken).
bool IsLiveRecord(const char* path) {
    platform::OwnFile verdict = platform::OwnFile::eUnreadable;
    platform::FileStatus status;
    const int descriptor = platform::OpenOwnFile(path, verdict, status);
    const bool live =
        descriptor >= 0 && platform::TryExclusiveLockOn(descriptor) == platform::LockTake::eHeldElsewhere;
    platform::CloseDescriptor(descriptor);
    return live;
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
    int error = 0;
    {
        const platform::UndoHold hold;
        mDescriptor = platform::CreateNewFile(mPath.c_str());
        if (mDescriptor < 0) error = platform::LastError();
        mRemoval.trusted = mPath.c_str();
        if (mDescriptor >= 0) platform::ArmUndo(mRemoval);
    }
    // The name taken by a live run's record: a run on this input, saved over since
    // that run took its lock. Another entry there (another user's record, ignored) is
    // gone without.
    if (error == EEXIST && IsLiveRecord(mPath.c_str())) mLiveElsewhere = true;
    bool opened = mDescriptor >= 0;
    // Its own lock tells a live record from a killed process's; a file system without
    // locks gets none, as a recovery could not tell them apart.
    if (opened) opened = platform::TryExclusiveLockOn(mDescriptor) == platform::LockTake::eTaken;
    if (opened) {
        opened = platform::WriteAllAt(mDescriptor, 0, kFreshRecord.data(), kFreshRecord.size()) &&
                 platform::SyncDescriptor(mDescriptor) &&
                 platform::SyncFolder(mFolder.empty() ? "." : mFolder.c_str());
        if (!opened) Refuse(platform::LastError());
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
    // before it, and a power cut that tears it leaves a tail that names no step taken.
    // After a refusal no more notes: the run that made it is to fail as it stands.
    if (mRefusedError != 0) return false;
    if (mDescriptor < 0 || mCutShort || mEnd + lines.size() > kLargestRecord) {
        Refuse(mDescriptor < 0 ? EBADF : EFBIG);
        return false;
    }
    if (platform::WriteAllAt(mDescriptor, mEnd, lines.data(), lines.size()) &&
        platform::SyncDescriptor(mDescriptor)) {
        mEnd += lines.size() - kEnd.size();
        return true;
    }
    Refuse(platform::LastError());
    // Bytes of a failed write may have landed: the record is cut back to its last
    // whole line, or a later, shorter note would leave them after its "end". One that
    // cannot be cut takes no more notes.
    if (!platform::TruncateDescriptor(mDescriptor, mEnd) || !platform::SyncDescriptor(mDescriptor))
        mCutShort = true;
    return false;
}

int FbxJournalWriter::CreateNoted(const char* path, char* newPath, const char* lockPath,
                                  FbxFunctionRef<void()> armOnNamed) {
    if (!path || !newPath || FolderOf(path) != mFolder || FolderOf(newPath) != mFolder) return -1;
    const std::string leaf(LeafOf(path));
    if (!IsPlainPart(leaf)) return -1;
    // Everything that takes memory before the file is made.
    std::string line;
    line.reserve(3 * (leaf.size() + LeafOf(newPath).size()) + 8 + kEnd.size());
    if (!Open(lockPath)) return -1;
    int descriptor = -1;
    // Noted by its unique name before it is made, so that what a recovery removes by
    // that name can only be this file. A name taken is passed over before its note.
    const platform::Naming naming = platform::TryUniqueNames(newPath, [&] {
        if (!IsNameBeside(LeafOf(newPath), leaf)) return platform::Naming::eRefused;
        if (platform::ProbePath(newPath) != platform::PathPresence::eMissing) return platform::Naming::eTaken;
        line = 'T';
        AppendName(line, leaf);
        AppendName(line, LeafOf(newPath));
        line += '\n';
        line += kEnd;
        if (!Append(line)) return platform::Naming::eRefused;
        // The file and the caller's undo of it are one step to a signal.
        const platform::UndoHold hold;
        descriptor = platform::CreateNewFileAt(platform::kWorkingFolder, newPath);
        if (descriptor < 0) return platform::Naming::eRefused;
        armOnNamed();
        return platform::Naming::eNamed;
    });
    return naming == platform::Naming::eNamed ? descriptor : -1;
}

void FbxJournalWriter::NoteEarlier(const std::string& leaf, const char* path) {
    const Identity earlier = IdentityOf(path);
    if (!earlier.present || earlier.folder) return;
    mText += 'E';
    AppendName(mText, leaf);
    AppendIdentity(mText, earlier);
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
    AppendIdentity(mText, made);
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
                                                          const platform::FileStatus* entry,
                                                          const char* lockPath) {
    std::string name;
    if (!path || !MediaNameOf(path, name)) return Noted::eNone;
    const bool beside = kind == 'A' || kind == 'T';
    const bool identity = kind == 'A' || kind == 'M';
    if ((beside && (!asideLeaf || !IsNameBeside(asideLeaf, LeafOf(name)))) || (identity && !entry)) {
        Refuse(EINVAL);
        return Noted::eFailed;
    }
    std::string line(1, kind);
    AppendName(line, name);
    if (beside) AppendName(line, asideLeaf);
    if (identity) AppendIdentity(line, IdentityFrom(*entry));
    line += '\n';
    line += kEnd;
    // Where the commit's mark syncs the renames of set-aside files.
    if (kind == 'A') KeepMediaFolder(FolderOf(WithoutClosingSlash(path)));
    if (!Open(lockPath)) return *Fault() ? Noted::eFailed : Noted::eNone;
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
        AppendIdentity(mText, identity);
        mText += '\n';
    }
}

void FbxJournalWriter::EndNotes() {
    mText += kEnd;
}

bool FbxJournalWriter::Write() {
    if (!CanJournal()) {
        Remove();
        return true;
    }
    // The notes on the disk before any rename: a power cut after one finds them. A
    // record that cannot be had goes, and the commit with it; one that refuses them
    // stays, and the commit is refused, for what it names still waits.
    const bool opened = Open(nullptr);
    const bool written = opened && Append(mText);
    // A failed commit's record stays with its set: a later commit's notes follow these.
    mText.clear();
    if (written) return true;
    if (*Fault()) return false;
    Remove();
    return true;
}

void FbxJournalWriter::Refuse(int error) {
    if (mRefusedError == 0) mRefusedError = error != 0 ? error : EIO;
}

const char* FbxJournalWriter::Fault() const noexcept {
    if (mRefusedError == 0 && !mLiveElsewhere) return "";
    if (!mFault.empty()) return mFault.c_str();
    try {
        mFault = mPath;
        if (mLiveElsewhere) {
            mFault += ": the record of a run that is live (another process holds the input's lock)";
        } else {
            mFault += ": a note could not be written: ";
            mFault += platform::ErrorText(mRefusedError);
        }
        return mFault.c_str();
    } catch (const std::bad_alloc&) {
        mFault.clear();
        return "the commit's journal: a note could not be written";
    }
}

void FbxJournalWriter::KeepMediaFolder(std::string_view folder) {
    // Synced once each, however many files wait in it.
    if (std::find(mMediaFolders.begin(), mMediaFolders.end(), folder) == mMediaFolders.end())
        mMediaFolders.emplace_back(folder);
}

bool FbxJournalWriter::MarkCommitted() {
    if (mDescriptor < 0) return true;
    // The renames on the disk before the mark, or a power cut could keep the mark
    // and lose a rename.
    bool synced = platform::SyncFolder(mFolder.empty() ? "." : mFolder.c_str());
    for (const std::string& folder : mMediaFolders) synced = platform::SyncFolder(folder.c_str()) && synced;
    if (synced && platform::WriteAllAt(mDescriptor, kStateOffset, &kCommitted, 1) &&
        platform::SyncDescriptor(mDescriptor))
        return true;
    // The commit is taken back: a mark that may have reached the page cache is taken
    // back first, so a power cut meanwhile does not find it.
    static constexpr char kBefore = '0';
    platform::WriteAllAt(mDescriptor, kStateOffset, &kBefore, 1);
    platform::SyncDescriptor(mDescriptor);
    return false;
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
    mDescriptor = -1;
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

// "<seconds>.<nanoseconds>", the seconds perhaps below zero, or "-" for none.
bool Birth(std::string_view token, Identity& identity) {
    identity.hasBirth = token != "-";
    if (!identity.hasBirth) return true;
    const size_t dot = token.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view seconds = token.substr(0, dot);
    const bool negative = !seconds.empty() && seconds[0] == '-';
    if (negative) seconds.remove_prefix(1);
    uint64_t magnitude = 0;
    uint64_t nanoseconds = 0;
    if (!Number(seconds, magnitude) || magnitude > uint64_t(INT64_MAX) ||
        !Number(token.substr(dot + 1), nanoseconds) || nanoseconds >= 1000000000)
        return false;
    identity.birthSeconds = negative ? -int64_t(magnitude) : int64_t(magnitude);
    identity.birthNanoseconds = uint32_t(nanoseconds);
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

// What a record may name: its set's outputs beside it, and below the media folder.
struct Allowed {
    std::string_view mediaName;
    const char* const* outputNames = nullptr;
    bool IsOutput(std::string_view name) const {
        for (const char* const* output = outputNames; output && *output; ++output)
            if (name == *output) return IsPlainPart(name);
        return false;
    }
};

// One line of the record's body, checked whole.
bool ReadLine(std::string_view text, const Allowed& allowed, Line& line) {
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
        case 'T':
            names = 2;
            identity = false;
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
    if (tokens.size() != 1 + names + (identity ? 3 : 0)) return false;
    if (!Unescaped(tokens[1], line.name) || (names == 2 && !Unescaped(tokens[2], line.other))) return false;
    if (identity) {
        line.identity.present = true;
        if (!Number(tokens[1 + names], line.identity.device) ||
            !Number(tokens[2 + names], line.identity.inode) || !Birth(tokens[3 + names], line.identity))
            return false;
    }
    // Only what a run of the set makes: an output and its new file, or below the media
    // folder a file (the folder's own name is a folder's only).
    bool named = false;
    if (line.kind == 'O' || line.kind == 'E' ||
        (line.kind == 'T' && line.name.find('/') == std::string::npos)) {
        named = allowed.IsOutput(line.name);
    } else if (!allowed.mediaName.empty()) {
        named = IsPlainRelative(line.name, allowed.mediaName, line.kind == 'F' ? 1 : 2);
    }
    return named && (names == 1 || IsNameBeside(line.other, LeafOf(line.name)));
}

enum class Parsed { eWhole, eForeign, eDamaged };

bool IsZeros(std::string_view text) {
    return text.find_first_not_of('\0') == std::string_view::npos;
}

// A record cut short as it was made: the start of the header, or bytes a power cut
// left unwritten (zeros).
bool IsTorn(std::string_view text) {
    return (text.size() < kHeader.size() && kHeader.substr(0, text.size()) == text) || IsZeros(text);
}

Parsed ReadRecord(std::string_view text, const Allowed& allowed, Record& record) {
    if (IsTorn(text) || text.substr(0, kFirstFormHeader.size()) == kFirstFormHeader) return Parsed::eDamaged;
    if (text.substr(0, kHeader.size()) != kHeader) return Parsed::eForeign;
    text.remove_prefix(kHeader.size());
    bool stateRead = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view body = text.substr(0, end);
        // A torn tail (a line without its end, or bytes a power cut left as zeros):
        // the append it began was not on the disk, so its step was never taken.
        if (end == std::string_view::npos || body.find('\0') != std::string_view::npos) break;
        text.remove_prefix(end + 1);
        if (!stateRead) {
            if (body.substr(0, kStateBefore.size() - 2) != kStateBefore.substr(0, kStateBefore.size() - 2) ||
                body.size() != kStateBefore.size() - 1 || (body.back() != '0' && body.back() != kCommitted))
                return Parsed::eDamaged;
            record.committed = body.back() == kCommitted;
            stateRead = true;
            continue;
        }
        if (body == kEnd.substr(0, kEnd.size() - 1)) return IsZeros(text) ? Parsed::eWhole : Parsed::eDamaged;
        Line line;
        if (!ReadLine(body, allowed, line)) return Parsed::eDamaged;
        record.lines.push_back(std::move(line));
    }
    return Parsed::eWhole;
}

// The whole record from its open file; false past the largest a record is written.
bool ReadWhole(int descriptor, uint64_t size, std::string& text) {
    if (size > kLargestRecord) return false;
    text.resize(size_t(size) + 1);
    const int64_t got = platform::ReadAt(descriptor, 0, text.data(), text.size());
    if (got < 0 || uint64_t(got) > size) return false;
    text.resize(size_t(got));
    return true;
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

// What the commit put at the outputs' names (O lines), the media the run made (M
// lines), and the files that hold a unique name a T line gives (looked at now), by
// kind, name and identity, looked up at once for each earlier line.
class OwnEntries {
public:
    OwnEntries(const Record& record, const std::string& folder) {
        for (const Line& line : record.lines) {
            if (line.kind == 'O' || line.kind == 'M')
                mKeys.push_back(KeyOf(line.kind, line.name, line.identity));
            if (line.kind != 'T') continue;
            const Identity made = IdentityBelow(folder, FolderPrefixed(line));
            if (made.present) mKeys.push_back(KeyOf(KindOf(line), line.name, made));
        }
        std::sort(mKeys.begin(), mKeys.end());
    }

    // Whether the earlier line's name holds nothing, the entry the commit put there,
    // or a media file the run made of that name: an earlier one may go back over it.
    bool FreeFor(const Line& earlier, const std::string& folder) const {
        const Identity there = IdentityBelow(folder, earlier.name);
        if (!there.present) return true;
        return std::binary_search(mKeys.begin(), mKeys.end(),
                                  KeyOf(earlier.kind == 'E' ? 'O' : 'M', earlier.name, there));
    }

    // The kind of entry a T line's file is once named: an output's or a media file's.
    static char KindOf(const Line& line) { return line.name.find('/') == std::string::npos ? 'O' : 'M'; }

private:
    using Key = std::tuple<char, std::string_view, uint64_t, uint64_t, bool, int64_t, uint32_t>;
    static Key KeyOf(char kind, std::string_view name, const Identity& identity) {
        return {kind,
                name,
                identity.device,
                identity.inode,
                identity.hasBirth,
                identity.birthSeconds,
                identity.birthNanoseconds};
    }

    std::vector<Key> mKeys;
};

// Whether the entry is an earlier output an E line names: the commit trades its name
// with the new file's unique one, so for a moment it holds the name a T line gives,
// and it is never the run's to remove.
bool IsEarlierOutput(const Record& record, const Identity& identity) {
    for (const Line& line : record.lines)
        if (line.kind == 'E' && line.identity == identity) return true;
    return false;
}

// What a recovery could not do: the first step the system refused, by its entry and
// the reason, or the entries it found nowhere.
class Refusals {
public:
    // A step's error: none, or the entry gone meanwhile, is no refusal.
    void Check(int error, std::string_view entry, const char* step = "put back") {
        if (error == 0 || error == ENOENT || !mText.empty()) return;
        mText = "could not ";
        mText += step;
        mText += ' ';
        mText += entry;
        mText += ": ";
        mText += platform::ErrorText(error);
    }
    void Say(std::string text) {
        if (mText.empty()) mText = std::move(text);
    }
    bool Any() const { return !mText.empty(); }
    std::string& Text() { return mText; }

private:
    std::string mText;
};

int Renamed(const std::string& from, const std::string& to) {
    return platform::ReplacePath(from.c_str(), to.c_str()) ? 0 : platform::LastError();
}

int Removed(const std::string& path) {
    return platform::RemoveFile(path.c_str()) ? 0 : platform::LastError();
}

// The run's file a T line names by its unique name, gone, and with `withName` the
// file of the line's name while it is that file (a media file, named there too).
void RemoveUniquelyNamed(const Record& record, const Line& line, const std::string& folder, bool withName,
                         Refusals& refusals) {
    const std::string unique = FolderPrefixed(line);
    const Identity made = IdentityBelow(folder, unique);
    if (!made.present || made.folder || IsEarlierOutput(record, made)) return;
    if (withName && IdentityBelow(folder, line.name) == made)
        refusals.Check(CarryOutBelow(platform::UndoStep::eRemoveFile, folder, line.name), line.name,
                       "remove");
    refusals.Check(CarryOutBelow(platform::UndoStep::eRemoveFile, folder, unique), unique, "remove");
}

// Whether an entry the record names by identity is found under a name it gives it.
// None is when the folder was moved to another file system since (every device and
// inode differs): the user's files the record names are then not to be had by it.
bool AnyFound(const Record& record, const std::string& folder, std::optional<SetAsideEntries>& asides) {
    for (const Line& line : record.lines) {
        const Named named = PathsOf(line, folder);
        switch (line.kind) {
            case 'O':
                if (IdentityOf(named.path) == line.identity || IdentityOf(named.other) == line.identity)
                    return true;
                break;
            case 'E':
                if (IdentityOf(named.path) == line.identity) return true;
                if (!asides) asides.emplace(folder);
                if (!asides->Find(line.name, line.identity).empty()) return true;
                break;
            case 'A':
                if (IdentityBelow(folder, line.name) == line.identity ||
                    IdentityBelow(folder, FolderPrefixed(line)) == line.identity)
                    return true;
                break;
            case 'M':
                if (IdentityBelow(folder, line.name) == line.identity) return true;
                break;
            case 'T':
                if (IdentityBelow(folder, FolderPrefixed(line)).present) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

void RollBack(const Record& record, const std::string& folder, Refusals& refusals) {
    std::optional<SetAsideEntries> asides;
    // The user's entries it names, before anything moves: found nowhere, the record
    // stays, with what it could not put back.
    std::string userEntries;
    for (const Line& line : record.lines) {
        if (line.kind != 'E' && line.kind != 'A') continue;
        userEntries += userEntries.empty() ? "" : ", ";
        userEntries += line.kind == 'A' ? FolderPrefixed(line) + " as " + line.name : line.name;
    }
    if (!userEntries.empty() && !AnyFound(record, folder, asides)) {
        refusals.Say(
            "nothing the record names is where it names it (the folder moved to another file "
            "system?): could not put back " +
            userEntries);
        return;
    }
    const OwnEntries own(record, folder);
    // The newest first, as an undo goes: a file set aside twice returns to the first.
    for (auto at = record.lines.rbegin(); at != record.lines.rend(); ++at) {
        const Line& line = *at;
        const Named named = PathsOf(line, folder);
        if (line.kind == 'E') {
            if (IdentityOf(named.path) == line.identity) continue;
            if (!own.FreeFor(line, folder)) continue;
            if (!asides) asides.emplace(folder);
            const std::string aside = asides->Find(line.name, line.identity);
            if (!aside.empty()) refusals.Check(Renamed(aside, named.path), line.name);
        } else if (line.kind == 'A') {
            if (IdentityBelow(folder, line.name) == line.identity) continue;
            if (!own.FreeFor(line, folder)) continue;
            if (IdentityBelow(folder, FolderPrefixed(line)) == line.identity)
                refusals.Check(
                    CarryOutBelow(platform::UndoStep::ePutBack, folder, line.name, line.other.c_str()),
                    line.name);
        }
    }
    // An entry that could not go back keeps what took its place too, for the next try.
    if (refusals.Any()) return;
    // The earlier entries are back; what is left of the commit's own goes, the files
    // first, then each folder made once empty, the deepest first.
    std::vector<const std::string*> folders;
    for (const Line& line : record.lines) {
        const Named named = PathsOf(line, folder);
        if (line.kind == 'O') {
            if (IdentityOf(named.other) == line.identity)
                refusals.Check(Removed(named.other), line.other, "remove");
            if (IdentityOf(named.path) == line.identity)
                refusals.Check(Removed(named.path), line.name, "remove");
        } else if (line.kind == 'M') {
            if (IdentityBelow(folder, line.name) == line.identity)
                refusals.Check(CarryOutBelow(platform::UndoStep::eRemoveFile, folder, line.name), line.name,
                               "remove");
        } else if (line.kind == 'T') {
            RemoveUniquelyNamed(record, line, folder, true, refusals);
        } else if (line.kind == 'F') {
            folders.push_back(&line.name);
        }
    }
    // A folder's name is longer than its parent's.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
    for (const std::string* made : folders) {
        // Only while empty: a folder holding a file put there since stays.
        const int error = CarryOutBelow(platform::UndoStep::eRemoveFolder, folder, *made);
        if (error != ENOTEMPTY && error != EEXIST) refusals.Check(error, *made, "remove");
    }
}

void RollForward(const Record& record, const std::string& folder, Refusals& refusals) {
    std::optional<SetAsideEntries> asides;
    for (const Line& line : record.lines) {
        const Named named = PathsOf(line, folder);
        if (line.kind == 'E') {
            // Still at its path: an entry that could not go, which stays.
            if (IdentityOf(named.path) == line.identity) continue;
            if (!asides) asides.emplace(folder);
            const std::string aside = asides->Find(line.name, line.identity);
            if (!aside.empty()) refusals.Check(Removed(aside), LeafOf(aside), "remove");
        } else if (line.kind == 'A' || line.kind == 'O') {
            const std::string other = FolderPrefixed(line);
            if (IdentityBelow(folder, other) == line.identity)
                refusals.Check(CarryOutBelow(platform::UndoStep::eRemoveFile, folder, other), other,
                               "remove");
        } else if (line.kind == 'T') {
            // The file stands under its own name; only the unique one goes.
            RemoveUniquelyNamed(record, line, folder, false, refusals);
        }
    }
}

// The record's own name, removed while it still is the file read.
int RemoveRecord(const char* journalPath, const platform::FileStatus& read) {
    platform::FileStatus there;
    if (!platform::StatPathNoFollow(journalPath, there) || there.device != read.device ||
        there.inode != read.inode)
        return 0;
    return Removed(journalPath);
}

FbxCommitJournal::Recovered RecoverLocked(int descriptor, const platform::FileStatus& status,
                                          const char* journalPath, const Allowed& allowed,
                                          std::string& said) {
    using Recovered = FbxCommitJournal::Recovered;
    std::string text;
    if (!ReadWhole(descriptor, status.size, text)) return Recovered::eDamaged;
    Record record;
    switch (ReadRecord(text, allowed, record)) {
        case Parsed::eForeign:
            return Recovered::eDamaged;
        case Parsed::eDamaged:
            RemoveRecord(journalPath, status);
            return Recovered::eDamaged;
        case Parsed::eWhole:
            break;
    }
    const std::string folder(FolderOf(journalPath));
    Refusals refusals;
    if (record.committed) {
        RollForward(record, folder, refusals);
    } else {
        RollBack(record, folder, refusals);
    }
    // A step refused keeps the record, for a run that can take it to take it again.
    if (!refusals.Any()) refusals.Check(RemoveRecord(journalPath, status), LeafOf(journalPath), "remove");
    if (refusals.Any()) {
        said = std::move(refusals.Text());
        return Recovered::eNotPutBack;
    }
    platform::SyncFolder(folder.empty() ? "." : folder.c_str());
    return record.committed ? Recovered::eRolledForward : Recovered::eRolledBack;
}

const char* WhyIgnored(platform::OwnFile verdict) {
    switch (verdict) {
        case platform::OwnFile::eLink:
            return "it is a symbolic link";
        case platform::OwnFile::eNotPlainFile:
            return "it is not a regular file";
        case platform::OwnFile::eMoreNames:
            return "it has more than one name";
        case platform::OwnFile::eOtherOwner:
            return "it is owned by another user";
        case platform::OwnFile::eWritableByOthers:
            return "other users may write to it";
        default:
            return "it cannot be read";
    }
}

// Sets the caller's reason, if it asked for one; a reason memory refuses is left out.
void Say(FbxCharString* said, const char* text) noexcept {
    if (!said) return;
    try {
        said->AssignText(text);
    } catch (const std::bad_alloc&) {
        said->Clear();
    }
}

// The recovery of the record open at `descriptor`, judged `verdict` as it was opened.
FbxCommitJournal::Recovered RecoverOpen(int descriptor, platform::OwnFile verdict,
                                        const platform::FileStatus& status, const char* journalPath,
                                        const Allowed& allowed, FbxCharString* said) noexcept {
    using Recovered = FbxCommitJournal::Recovered;
    if (verdict == platform::OwnFile::eMissing) return Recovered::eNothing;
    if (verdict != platform::OwnFile::eOwn) {
        Say(said, WhyIgnored(verdict));
        return Recovered::eIgnored;
    }
    // A live process holds its record's lock from its making, which the set's lock,
    // or the one its caller holds for the whole run (a program's on its input), keeps
    // from being seen before (FbxJournalWriter): that record is no killed one's.
    if (platform::TryExclusiveLockOn(descriptor) == platform::LockTake::eHeldElsewhere)
        return Recovered::eLockHeld;
    try {
        std::string text;
        const Recovered recovered = RecoverLocked(descriptor, status, journalPath, allowed, text);
        if (!text.empty()) Say(said, text.c_str());
        return recovered;
    } catch (const std::bad_alloc&) {
        return Recovered::eNoMemory;
    }
}

}  // namespace

FbxCommitJournal::Recovered FbxCommitJournal::Recover(const char* journalPath, const char* mediaFolderName,
                                                      const char* lockPath, const char* const* outputNames,
                                                      FbxCharString* said) noexcept {
    if (said) said->Clear();
    if (!journalPath || !*journalPath) return Recovered::eNothing;
    if (platform::ProbePath(journalPath) == platform::PathPresence::eMissing) return Recovered::eNothing;
    const FbxFileLock lock(lockPath, FbxReplacingFileSet::kLockWaitMilliseconds);
    if (lock.HeldElsewhere()) return Recovered::eLockHeld;
    Allowed allowed;
    allowed.mediaName = mediaFolderName && IsPlainPart(mediaFolderName) ? std::string_view(mediaFolderName)
                                                                        : std::string_view();
    allowed.outputNames = outputNames;
    // Opened once and judged on the open file, which is the one read: a name looked
    // at twice may be another file the second time (a pipe, which would never end).
    platform::OwnFile verdict = platform::OwnFile::eUnreadable;
    platform::FileStatus status;
    const int descriptor = platform::OpenOwnFile(journalPath, verdict, status);
    const Recovered recovered = RecoverOpen(descriptor, verdict, status, journalPath, allowed, said);
    platform::CloseDescriptor(descriptor);
    return recovered;
}

}  // namespace vuvuvu
