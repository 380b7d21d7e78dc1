#include "vuvuvu/base/commit/legacy/FbxCommitJournal.h"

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

#include "vuvuvu/base/commit/FbxFileLock.h"
#include "vuvuvu/base/commit/FbxReplacingFileSet.h"
#include "vuvuvu/base/commit/legacy/internal/FbxJournalRecord.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

namespace journal {

namespace {

// The record's folder as a path to open: "." for the working folder.
const char* FolderToOpen(const std::string& folder) {
    return folder.empty() ? "." : folder.c_str();
}

// The identity of `relative` below the record's folder, each part looked up without
// following a link (a link planted in the media folder is never gone through).
Identity IdentityBelow(const std::string& folder, const std::string& relative) {
    Identity identity;
    const char* leaf = nullptr;
    const int at = platform::OpenFolderOf(FolderToOpen(folder), relative.c_str(), &leaf);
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
    step.trusted = FolderToOpen(folder);
    step.relative = relative.c_str();
    step.aside = aside;
    int error = 0;
    if (platform::CarryOutUndo(step, &error)) return 0;
    return error == 0 ? EINVAL : error;
}

// The entries of the record's folder whose names end as a set-aside name does, by
// identity, listed once for the whole record: each output the record names is found
// at once, however many it names.
class SetAsideEntries {
public:
    explicit SetAsideEntries(const std::string& folder) : mFolder(folder) {
        platform::FolderReader reader(FolderToOpen(folder), platform::FolderReader::LastPart::eFollowed);
        platform::DirectoryEntry entry;
        while (reader.Next(entry)) {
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
    if (!line.other.empty()) named.other = FbxJoinedPath(FbxFolderOf(named.path), line.other);
    return named;
}

// `other` as a name below the record's folder: beside `name`, in its folder.
std::string FolderPrefixed(const Line& line) {
    return FbxJoinedPath(FbxFolderOf(line.name), line.other);
}

Identity WithoutBirth(Identity identity) {
    identity.hasBirth = false;
    identity.birthSeconds = 0;
    identity.birthNanoseconds = 0;
    return identity;
}

// What the commit put at the outputs' names (O lines), the media the run made (M
// lines), and the files that hold a unique name a T line gives (looked at now), by
// kind, name and identity, looked up at once for each earlier line.
class OwnEntries {
public:
    OwnEntries(const RecordRead& record, const std::string& folder) {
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
        Identity there = IdentityBelow(folder, earlier.name);
        if (!there.present) return true;
        // A record of the first form noted no birth.
        if (earlier.identity.anyBirth) there = WithoutBirth(there);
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
bool IsEarlierOutput(const RecordRead& record, const Identity& identity) {
    for (const Line& line : record.lines)
        if (line.kind == 'E' && line.identity == identity) return true;
    return false;
}

// What a recovery could not do, the first step the system refused by its entry and
// the reason, and what the user is to know of what it did: a file of theirs it left
// under a name of its own, one it found nowhere.
class Outcome {
public:
    // A step's error: none, or the entry gone meanwhile, is no refusal.
    void Check(int error, std::string_view entry, const char* step = "put back") {
        if (error == 0 || error == ENOENT || !mRefusal.empty()) return;
        mRefusal = "could not ";
        mRefusal += step;
        mRefusal += ' ';
        mRefusal += entry;
        mRefusal += ": ";
        mRefusal += platform::ErrorText(error);
    }
    void Refuse(std::string text) {
        if (mRefusal.empty()) mRefusal = std::move(text);
    }
    bool Refused() const { return !mRefusal.empty(); }
    std::string& Refusal() { return mRefusal; }
    void Tell(std::string_view text) {
        mNotices += mNotices.empty() ? "" : "; ";
        mNotices += text;
    }
    std::string& Notices() { return mNotices; }

private:
    std::string mRefusal;
    std::string mNotices;
};

int Renamed(const std::string& from, const std::string& to) {
    return platform::ReplacePath(from.c_str(), to.c_str()) ? 0 : platform::LastError();
}

int Removed(const std::string& path) {
    return platform::RemoveFile(path.c_str()) ? 0 : platform::LastError();
}

// The run's file a T line names by its unique name, gone, and with `withName` the
// file of the line's name while it is that file (a media file, named there too).
void RemoveUniquelyNamed(const RecordRead& record, const Line& line, const std::string& folder, bool withName,
                         Outcome& outcome) {
    const std::string unique = FolderPrefixed(line);
    const Identity made = IdentityBelow(folder, unique);
    if (!made.present || made.folder || IsEarlierOutput(record, made)) return;
    if (withName && IdentityBelow(folder, line.name) == made)
        outcome.Check(CarryOutBelow(platform::UndoStep::eRemoveFile, folder, line.name), line.name, "remove");
    outcome.Check(CarryOutBelow(platform::UndoStep::eRemoveFile, folder, unique), unique, "remove");
}

// What the file an R line names holds against the bytes it noted.
enum class Bytes { eMissing, eNoted, eOther, eUnread };

Bytes BytesAt(const std::string& folder, const Line& line, const RecordKey& key, int& error) {
    const char* leaf = nullptr;
    const int at = platform::OpenFolderOf(FolderToOpen(folder), line.name.c_str(), &leaf);
    platform::FileStatus status;
    const int descriptor = at >= 0 ? platform::OpenPlainFileAt(at, leaf, status) : -1;
    error = descriptor < 0 ? platform::LastError() : 0;
    platform::CloseFolder(at);
    if (descriptor < 0) {
        // No regular file there (a link, a folder, a pipe): none the run made.
        if (error == ENOENT) return Bytes::eMissing;
        return error == ELOOP || error == EINVAL || error == ENXIO || error == EISDIR ? Bytes::eOther
                                                                                      : Bytes::eUnread;
    }
    Bytes bytes = status.size == line.size ? Bytes::eNoted : Bytes::eOther;
    BytesDigest digest = BytesDigest::OfBytes(key);
    char buffer[16384];
    for (uint64_t offset = 0; bytes == Bytes::eNoted && offset < line.size;) {
        const int64_t got = platform::ReadAt(descriptor, offset, buffer,
                                             std::min<uint64_t>(sizeof buffer, line.size - offset));
        if (got < 0) {
            error = platform::LastError();
            bytes = Bytes::eUnread;
        } else if (got == 0) {
            bytes = Bytes::eOther;  // shorter meanwhile
        } else {
            digest.Add(buffer, size_t(got));
            offset += uint64_t(got);
        }
    }
    platform::CloseDescriptor(descriptor);
    if (bytes == Bytes::eNoted && digest.Value() != line.digest) bytes = Bytes::eOther;
    return bytes;
}

// The last R line of the name: the run's file renamed to it.
const Line* RenamedTo(const RecordRead& record, const std::string& name) {
    const Line* renamed = nullptr;
    for (const Line& line : record.lines)
        if (line.kind == 'R' && line.name == name) renamed = &line;
    return renamed;
}

// Whether an A line sets a user's file aside from the name: its putting back, not the
// R line, takes the run's file from there.
bool SetAsideFrom(const RecordRead& record, const std::string& name) {
    for (const Line& line : record.lines)
        if (line.kind == 'A' && line.name == name) return true;
    return false;
}

// The run's file an R line names, gone while it holds the bytes noted; another file
// there is kept and said.
void RemoveRenamed(const RecordRead& record, const Line& line, const std::string& folder, Outcome& outcome) {
    if (SetAsideFrom(record, line.name)) return;
    int error = 0;
    switch (BytesAt(folder, line, record.key, error)) {
        case Bytes::eNoted:
            outcome.Check(CarryOutBelow(platform::UndoStep::eRemoveFile, folder, line.name), line.name,
                          "remove");
            break;
        case Bytes::eOther:
            outcome.Tell(line.name + " stays: it does not hold the bytes the run wrote there");
            break;
        case Bytes::eUnread:
            outcome.Check(error, line.name, "read");
            break;
        case Bytes::eMissing:
            break;
    }
}

// Where the user's entry of an E or A line waits under a name of the run's, below the
// record's folder; empty when it is nowhere.
std::string AsideOf(const Line& line, const std::string& folder, std::optional<SetAsideEntries>& asides) {
    // By the name the run chose and noted before the move, whatever number the file
    // shows now (the disk mounted again, the folder copied to another file system).
    if (line.kind == 'A' || !line.other.empty())
        return IdentityBelow(folder, FolderPrefixed(line)).present ? FolderPrefixed(line) : std::string();
    if (!asides) asides.emplace(folder);
    const std::string aside = asides->Find(line.name, line.identity);
    return aside.empty() ? aside : FbxJoinedPath(FbxFolderOf(line.name), FbxLeafOf(aside));
}

// Whether an entry the record names by identity is found under a name it gives it.
// None is when the folder was moved to another file system since (every device and
// inode differs), or when all it names is gone.
bool AnyFound(const RecordRead& record, const std::string& folder, std::optional<SetAsideEntries>& asides) {
    for (const Line& line : record.lines) {
        const Named named = PathsOf(line, folder);
        switch (line.kind) {
            case 'O':
                if (IdentityOf(named.path) == line.identity || IdentityOf(named.other) == line.identity)
                    return true;
                break;
            case 'E':
            case 'A':
                if (IdentityBelow(folder, line.name) == line.identity ||
                    !AsideOf(line, folder, asides).empty())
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

// Whether the record names the device the folder is on now: a record of which nothing
// is found names another when the folder moved to another file system.
bool NamesTheFoldersDevice(const RecordRead& record, const std::string& folder) {
    platform::FileStatus status;
    if (!platform::StatPath(FolderToOpen(folder), status)) return false;
    for (const Line& line : record.lines)
        if (line.identity.present && line.identity.device == status.device) return true;
    return false;
}

// The files the run made that still wait under the unique names it noted (its new
// outputs, its media), for the user to remove once the record is no more.
std::string RunsOwnFiles(const RecordRead& record, const std::string& folder) {
    std::string listed;
    for (const Line& line : record.lines) {
        if (line.kind != 'T' || !IdentityBelow(folder, FolderPrefixed(line)).present) continue;
        listed += listed.empty() ? "" : ", ";
        listed += FolderPrefixed(line);
    }
    return listed;
}

// The folders the run made, each while empty (one holding a file put there since
// stays), the deepest first.
void RemoveFoldersMade(std::vector<const std::string*>& folders, const std::string& folder,
                       Outcome& outcome) {
    // A folder's name is longer than its parent's.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
    for (const std::string* made : folders) {
        const int error = CarryOutBelow(platform::UndoStep::eRemoveFolder, folder, *made);
        if (error == 0 || error == ENOTEMPTY || error == EEXIST) continue;
        // Some file systems answer otherwise for a folder not empty (vfat through FUSE:
        // EPERM): one that holds an entry stays all the same.
        platform::FolderReader reader(FbxJoinedPath(folder, *made).c_str());
        platform::DirectoryEntry entry;
        if (!reader.Next(entry)) outcome.Check(error, *made, "remove");
    }
}

std::string MadeSince(const Line& line, const std::string& aside) {
    return line.name + " was made since and stays; the earlier one is kept as " + aside;
}

// The user's entry back from `aside` (beside its name) to its name, which held nothing
// when looked at: never over a file saved there since, which stays and is said. 0, or
// the system's error.
int PutBackToFreeName(const Line& line, const std::string& folder, const std::string& aside,
                      Outcome& outcome) {
    const char* leaf = nullptr;
    const int at = platform::OpenFolderOf(FolderToOpen(folder), line.name.c_str(), &leaf);
    const platform::Naming naming =
        at >= 0 ? platform::MoveToNameAt(at, std::string(FbxLeafOf(aside)).c_str(), leaf)
                : platform::Naming::eRefused;
    const int error = naming == platform::Naming::eRefused ? platform::LastError() : 0;
    platform::CloseFolder(at);
    if (naming == platform::Naming::eTaken) outcome.Tell(MadeSince(line, aside));
    return naming != platform::Naming::eRefused ? 0 : error != 0 ? error : EIO;
}

// Whether the user's entry may return to its name, `free` when nothing holds it but the
// run's own file. Where the run's file took the name by a rename, its noted bytes prove
// it the run's. False after saying why.
bool MayPutBack(const RecordRead& record, const Line& line, const std::string& folder, bool free,
                const std::string& aside, Outcome& outcome) {
    const Line* renamed = free || line.kind != 'A' ? nullptr : RenamedTo(record, line.name);
    if (renamed) {
        int error = 0;
        const Bytes bytes = BytesAt(folder, *renamed, record.key, error);
        if (bytes == Bytes::eUnread) {
            outcome.Check(error, line.name, "read");
            return false;
        }
        free = bytes == Bytes::eNoted;
    }
    if (!free) outcome.Tell(MadeSince(line, aside));
    return free;
}

// Whether the file at a T line's name is the file of its unique name: both names on
// the disk now, one file.
bool HoldsUniquelyNamed(const RecordRead& record, const std::string& name, const std::string& folder) {
    const Identity there = IdentityBelow(folder, name);
    if (!there.present) return false;
    for (const Line& line : record.lines)
        if (line.kind == 'T' && line.name == name && IdentityBelow(folder, FolderPrefixed(line)) == there)
            return true;
    return false;
}

// A record of this form, before its mark: the paths hold their earlier entries, or are
// free with those entries under the names noted for them; the new files wait under
// their unique names. Each earlier entry goes back to a free path, a media file of the
// run's at it goes (proven by its unique name or its bytes), and the run's files go by
// their unique names. Nothing at a name the user gave is removed.
void RollBackByNames(const RecordRead& record, const std::string& folder, Outcome& outcome) {
    for (auto at = record.lines.rbegin(); at != record.lines.rend(); ++at) {
        const Line& line = *at;
        if (line.kind != 'E' && line.kind != 'A') continue;
        const std::string aside = FolderPrefixed(line);
        const bool there = IdentityBelow(folder, line.name).present;
        if (!IdentityBelow(folder, aside).present) {
            // Never moved, or back already; gone only with nothing at its name either.
            if (!there) outcome.Tell("could not put back " + line.name + ": it is found nowhere");
            continue;
        }
        const bool free = !there || (line.kind == 'A' && HoldsUniquelyNamed(record, line.name, folder));
        if (!MayPutBack(record, line, folder, free, aside, outcome)) continue;
        outcome.Check(there
                          ? CarryOutBelow(platform::UndoStep::ePutBack, folder, line.name, line.other.c_str())
                          : PutBackToFreeName(line, folder, aside, outcome),
                      line.name);
    }
    if (outcome.Refused()) return;
    std::vector<const std::string*> folders;
    for (const Line& line : record.lines) {
        if (line.kind == 'T') {
            RemoveUniquelyNamed(record, line, folder, true, outcome);
        } else if (line.kind == 'R') {
            RemoveRenamed(record, line, folder, outcome);
        } else if (line.kind == 'F') {
            folders.push_back(&line.name);
        }
    }
    RemoveFoldersMade(folders, folder, outcome);
}

// A record of this form past its mark: every earlier entry waits aside and every new
// file under its unique name or at its path. Each new file still waiting takes its
// path while the path is free (a file made there since stays, and both are said); what
// was set aside goes by the name noted for it, and a media file's unique name goes.
void RollForwardByNames(const RecordRead& record, const std::string& folder, Outcome& outcome) {
    const auto placed = [&record](const Line& made) {
        for (const Line& line : record.lines)
            if (line.kind == 'O' && line.name == made.name && line.other == made.other) return true;
        return false;
    };
    for (const Line& line : record.lines) {
        const std::string other = FolderPrefixed(line);
        if (line.kind == 'O') {
            if (!IdentityBelow(folder, other).present) continue;
            const char* leaf = nullptr;
            const int at = platform::OpenFolderOf(FolderToOpen(folder), line.name.c_str(), &leaf);
            const platform::Naming naming =
                at >= 0 ? platform::MoveToNameAt(at, line.other.c_str(), leaf) : platform::Naming::eRefused;
            const int error = naming == platform::Naming::eRefused ? platform::LastError() : 0;
            platform::CloseFolder(at);
            if (naming == platform::Naming::eTaken) {
                outcome.Tell(line.name + " was made since and stays; the run's new one is kept as " + other);
            } else {
                outcome.Check(error == 0 && naming != platform::Naming::eNamed ? EIO : error, line.name,
                              "name");
            }
        } else if (line.kind == 'E' || line.kind == 'A') {
            if (IdentityBelow(folder, other).present)
                outcome.Check(CarryOutBelow(platform::UndoStep::eRemoveFile, folder, other), other, "remove");
        } else if (line.kind == 'T' && !placed(line)) {
            RemoveUniquelyNamed(record, line, folder, false, outcome);
        }
    }
}

void RollBack(const RecordRead& record, const std::string& folder, const char* journalPath,
              Outcome& outcome) {
    std::optional<SetAsideEntries> asides;
    // The user's entries it names, before anything moves: found nowhere, on another
    // device than the folder's now, the record stays for the folder's way back; on the
    // same one what is gone is gone, and the rest of the way back is taken.
    if (!AnyFound(record, folder, asides) && !NamesTheFoldersDevice(record, folder)) {
        std::string userEntries;
        for (const Line& line : record.lines) {
            if (line.kind != 'E' && line.kind != 'A') continue;
            userEntries += userEntries.empty() ? "" : ", ";
            userEntries += line.kind == 'A' ? FolderPrefixed(line) + " as " + line.name : line.name;
        }
        if (!userEntries.empty()) {
            const std::string runsOwn = RunsOwnFiles(record, folder);
            outcome.Refuse(
                "nothing the record names is where it names it, on another file system than the "
                "folder's (was the folder moved?): could not put back " +
                userEntries + "; once they are back, or to go on without them, remove " +
                std::string(journalPath) + " and run again" +
                (runsOwn.empty() ? "" : ", and the run's own files: " + runsOwn));
            return;
        }
    }
    const OwnEntries own(record, folder);
    // The newest first, as an undo goes: a file set aside twice returns to the first.
    for (auto at = record.lines.rbegin(); at != record.lines.rend(); ++at) {
        const Line& line = *at;
        if (line.kind != 'E' && line.kind != 'A') continue;
        const Identity there = IdentityBelow(folder, line.name);
        if (there == line.identity) continue;
        const std::string aside = AsideOf(line, folder, asides);
        if (aside.empty()) {
            outcome.Tell("could not put back " + line.name + ": it is found nowhere");
            continue;
        }
        if (!MayPutBack(record, line, folder, own.FreeFor(line, folder), aside, outcome)) continue;
        if (!there.present) {
            outcome.Check(PutBackToFreeName(line, folder, aside, outcome), line.name);
        } else if (line.kind == 'E') {
            outcome.Check(Renamed(FbxJoinedPath(folder, aside), FbxJoinedPath(folder, line.name)), line.name);
        } else {
            outcome.Check(CarryOutBelow(platform::UndoStep::ePutBack, folder, line.name, line.other.c_str()),
                          line.name);
        }
    }
    // An entry that could not go back keeps what took its place too, for the next try.
    if (outcome.Refused()) return;
    // The earlier entries are back; what is left of the commit's own goes, the files
    // first, then each folder made once empty, the deepest first.
    std::vector<const std::string*> folders;
    for (const Line& line : record.lines) {
        const Named named = PathsOf(line, folder);
        if (line.kind == 'O') {
            if (IdentityOf(named.other) == line.identity)
                outcome.Check(Removed(named.other), line.other, "remove");
            if (IdentityOf(named.path) == line.identity)
                outcome.Check(Removed(named.path), line.name, "remove");
        } else if (line.kind == 'M') {
            if (IdentityBelow(folder, line.name) == line.identity)
                outcome.Check(CarryOutBelow(platform::UndoStep::eRemoveFile, folder, line.name), line.name,
                              "remove");
        } else if (line.kind == 'T') {
            RemoveUniquelyNamed(record, line, folder, true, outcome);
        } else if (line.kind == 'F') {
            folders.push_back(&line.name);
        }
    }
    RemoveFoldersMade(folders, folder, outcome);
}

void RollForward(const RecordRead& record, const std::string& folder, Outcome& outcome) {
    std::optional<SetAsideEntries> asides;
    for (const Line& line : record.lines) {
        const Named named = PathsOf(line, folder);
        if (line.kind == 'E') {
            // Still at its path: an entry that could not go, which stays.
            if (IdentityOf(named.path) == line.identity) continue;
            const std::string aside = AsideOf(line, folder, asides);
            if (!aside.empty()) outcome.Check(Removed(FbxJoinedPath(folder, aside)), aside, "remove");
        } else if (line.kind == 'A' || line.kind == 'O') {
            const std::string other = FolderPrefixed(line);
            if (IdentityBelow(folder, other) == line.identity)
                outcome.Check(CarryOutBelow(platform::UndoStep::eRemoveFile, folder, other), other, "remove");
        } else if (line.kind == 'T') {
            // The file stands under its own name; only the unique one goes.
            RemoveUniquelyNamed(record, line, folder, false, outcome);
        }
    }
}

// Whether the record's name still is the file read.
bool StillTheRecord(const char* journalPath, const platform::FileStatus& read) {
    platform::FileStatus there;
    return platform::StatPathNoFollow(journalPath, there) && there.device == read.device &&
           there.inode == read.inode;
}

// The record's own name, removed while it still is the file read.
int RemoveRecord(const char* journalPath, const platform::FileStatus& read) {
    return StillTheRecord(journalPath, read) ? Removed(journalPath) : 0;
}

// A record that cannot be used, kept under a name that says so, where no later run
// takes it for one to recover: what it lists that waits under a name of the run's is
// said, so that the user's files are found by it.
std::string SetDamagedAside(const RecordRead& record, const char* journalPath,
                            const platform::FileStatus& read) {
    const std::string folder(FbxFolderOf(journalPath));
    std::optional<SetAsideEntries> asides;
    std::string listed;
    for (const Line& line : record.lines) {
        if ((line.kind != 'E' && line.kind != 'A') || IdentityBelow(folder, line.name) == line.identity)
            continue;
        const std::string aside = AsideOf(line, folder, asides);
        if (aside.empty() || listed.find(aside) != std::string::npos) continue;
        listed += listed.empty() ? "" : ", ";
        listed += line.name + " as " + aside;
    }
    std::string kept = std::string(journalPath) + ".damaged.XXXXXX";
    std::string said;
    if (!StillTheRecord(journalPath, read)) {
        said = "it was moved meanwhile";
    } else if (platform::MoveToUniqueNameAt(platform::kWorkingFolder, journalPath, kept.data())) {
        said = "kept as " + kept;
    } else {
        said = "kept at its name: could not rename it: ";
        said += platform::ErrorText(platform::LastError());
    }
    if (!listed.empty()) said += "; it lists files set aside that are still there: " + listed;
    const std::string own = RunsOwnFiles(record, folder);
    if (!own.empty()) said += "; the run's own files wait under: " + own;
    return said;
}

FbxCommitJournal::Recovered RecoverLocked(int descriptor, const platform::FileStatus& status,
                                          const char* journalPath, const Allowed& allowed,
                                          bool committedElsewhere, std::string& said) {
    using Recovered = FbxCommitJournal::Recovered;
    const std::string folder(FbxFolderOf(journalPath));
    RecordRead record;
    RecordFile file(descriptor);
    switch (ReadRecord(file, allowed, record)) {
        case Parsed::eUnreadable:
            said = "it could not be read: " + std::string(platform::ErrorText(file.Error()));
            return Recovered::eNotPutBack;
        case Parsed::eForeign:
            said = "it is no commit journal";
            return Recovered::eIgnored;
        case Parsed::eTorn:
            // Cut short before it named anything: its run had moved nothing.
            RemoveRecord(journalPath, status);
            return Recovered::eRolledBack;
        case Parsed::eDamaged:
            said = SetDamagedAside(record, journalPath, status);
            return Recovered::eDamaged;
        case Parsed::eWhole:
            break;
    }
    Outcome outcome;
    // A record of only what a read made, kept with names taken at a run folder's point.
    if (record.form >= 4 && committedElsewhere) record.committed = true;
    if (record.form >= 4) {
        if (record.committed) {
            RollForwardByNames(record, folder, outcome);
        } else {
            RollBackByNames(record, folder, outcome);
        }
    } else if (record.committed) {
        RollForward(record, folder, outcome);
    } else {
        RollBack(record, folder, journalPath, outcome);
    }
    // A step refused keeps the record, for a run that can take it to take it again.
    if (!outcome.Refused())
        outcome.Check(RemoveRecord(journalPath, status), FbxLeafOf(journalPath), "remove");
    if (outcome.Refused()) {
        said = std::move(outcome.Refusal());
        return Recovered::eNotPutBack;
    }
    platform::SyncFolder(FolderToOpen(folder));
    said = std::move(outcome.Notices());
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
                                        const Allowed& allowed, bool committedElsewhere,
                                        FbxCharString* said) noexcept {
    using Recovered = FbxCommitJournal::Recovered;
    if (verdict == platform::OwnFile::eMissing) return Recovered::eNothing;
    if (verdict != platform::OwnFile::eOwn) {
        Say(said, WhyIgnored(verdict));
        return Recovered::eIgnored;
    }
    // A live process holds its record's lock from its making, which the set's lock,
    // or the one its caller holds for the whole run (a program's on its input), kept
    // from being seen before (earlier builds' writer): that record is no killed one's.
    if (platform::TryExclusiveLockOn(descriptor) == platform::LockTake::eHeldElsewhere)
        return Recovered::eLockHeld;
    try {
        std::string text;
        const Recovered recovered =
            RecoverLocked(descriptor, status, journalPath, allowed, committedElsewhere, text);
        if (!text.empty()) Say(said, text.c_str());
        return recovered;
    } catch (const std::bad_alloc&) {
        return Recovered::eNoMemory;
    }
}

}  // namespace

}  // namespace journal

FbxCommitJournal::Recovered FbxCommitJournal::Recover(const char* journalPath, const char* mediaFolderName,
                                                      const char* lockPath, const char* const* outputNames,
                                                      FbxCharString* said, bool committedElsewhere) noexcept {
    if (said) said->Clear();
    if (!journalPath || !*journalPath) return Recovered::eNothing;
    if (platform::ProbePath(journalPath) == platform::PathPresence::eMissing) return Recovered::eNothing;
    const FbxFileLock lock(lockPath, FbxReplacingFileSet::kLockWaitMilliseconds);
    if (lock.HeldElsewhere()) return Recovered::eLockHeld;
    journal::Allowed allowed;
    allowed.mediaName = mediaFolderName && journal::IsPlainPart(mediaFolderName)
                            ? std::string_view(mediaFolderName)
                            : std::string_view();
    allowed.outputNames = outputNames;
    // Opened once and judged on the open file, which is the one read: a name looked
    // at twice may be another file the second time (a pipe, which would never end).
    platform::OwnFile verdict = platform::OwnFile::eUnreadable;
    platform::FileStatus status;
    const int descriptor = platform::OpenOwnFile(journalPath, verdict, status);
    const Recovered recovered =
        journal::RecoverOpen(descriptor, verdict, status, journalPath, allowed, committedElsewhere, said);
    platform::CloseDescriptor(descriptor);
    return recovered;
}

}  // namespace vuvuvu
