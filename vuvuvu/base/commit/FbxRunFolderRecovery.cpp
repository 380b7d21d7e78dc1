// A recovery: what killed runs left, finished forward by their lists or removed, by
// rules 6 and 7 of internal/FbxRunFolder.h.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "vuvuvu/base/commit/internal/FbxRunFolder.h"
#include "vuvuvu/base/commit/internal/FbxRunFolderDisk.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

using namespace run_folder_detail;

namespace {

using Recovered = FbxRunFolder::Recovered;
using NameUse = FbxRunFolder::NameUse;

// A folder opened for the recovery's steps, closed with it.
class HeldFolder {
public:
    explicit HeldFolder(int folder = -1) : at(folder) {}
    ~HeldFolder() { platform::CloseFolder(at); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    void Hold(int folder) {
        platform::CloseFolder(at);
        at = folder;
    }

    int at;
};

constexpr const char* kWhy[] = {
    "", "", "a symbolic link", "not a folder", "another user's", "others may write to it"};

// What the steps of one recovery share: what it was given, and what it found so far.
struct Recovery {
    Recovery(const char* folder, const char* stemGiven, const char* ownFolder,
             FbxRunFolder::StemLock stemLock, const FbxFunctionRef<bool(const char*, NameUse)>& isFinal,
             bool (*before)(void*), void* beforeContext)
        : base(folder ? folder : ""),
          prefix(PatternPrefix(stemGiven ? stemGiven : "")),
          stem(stemGiven ? stemGiven : ""),
          markText(RunnerText(stem)),
          ownFolderIn(ownFolder),
          lock(stemLock),
          isFinalName(isFinal),
          beforeRemoval(before),
          context(beforeContext) {}

    FbxHandlerString base;
    FbxHandlerString prefix;
    const char* stem;
    // A mark of this process's, made again in a folder that would not go once its own
    // mark had.
    FbxHandlerString markText;
    const char* ownFolderIn;
    FbxRunFolder::StemLock lock;
    const FbxFunctionRef<bool(const char*, NameUse)>& isFinalName;
    bool (*beforeRemoval)(void*);
    void* context;

    Recovered result = Recovered::eNothing;
    FbxHandlerString lines;
    // Rule 7's folders the lists read name (their finishing or keeping is the list's),
    // and whether a folder could not be examined, whose list may name more.
    FbxHandlerSet<FbxHandlerString> named;
    bool unexamined = false;

    // A line already said (by an earlier recovery whose stem shares the pattern, which
    // saw the same entries) is not said again.
    void Say(const FbxHandlerString& line) {
        if (Holds(line)) return;
        if (!lines.empty()) lines += "; ";
        lines += line;
    }
    bool Holds(const FbxHandlerString& line) const {
        for (size_t at = lines.find(line); at != FbxHandlerString::npos; at = lines.find(line, at + 1)) {
            const size_t end = at + line.size();
            if ((at == 0 || (at >= 2 && lines.compare(at - 2, 2, "; ") == 0)) &&
                (end == lines.size() || lines.compare(end, 2, "; ") == 0))
                return true;
        }
        return false;
    }
    void Worse(Recovered r) {
        if (r == Recovered::eUnfinished || result == Recovered::eNothing ||
            (r == Recovered::eFinished && result == Recovered::eRemoved))
            result = r;
    }
    // A look refused inside what may be a run's folder tells nothing of whether a run
    // is there: the folder stays and the recovery fails, so that no run commits over
    // names a killed run's list still holds.
    void RefusedLook(const FbxHandlerString& what, const char* why) {
        Say("could not examine " + what + ": " + why);
        Worse(Recovered::eUnfinished);
        unexamined = true;
    }
    // The run folder `name` in the open folder `holder`, at `path` as said.
    bool RemoveRunFolderAt(int holder, const char* name, const FbxHandlerString& path) {
        const int error = RemoveRunFolder(holder, name, markText);
        if (error != 0) Say("could not remove " + path + ": " + ErrorPhrase(error));
        return error == 0;
    }
};

// A run folder's list as read: its lines and rule 7's folder it names, below the names'
// folder (empty: none).
struct RunList {
    FbxHandlerVector<ListLine> lines;
    FbxHandlerString ownRelative;
};

// The folders a list's names are staged and set aside in: their paths, as said, and
// where each is reached, by its name in the open folder holding it.
struct ListFolders {
    FbxHandlerString run;
    FbxHandlerString own;        // rule 7's, empty when the list names none
    FbxHandlerString ownPrefix;  // the names below it begin with this
    int runHolder = -1;
    const char* runName = nullptr;
    HeldFolder ownHolder;
    FbxHandlerString ownName;
    // Whose the file system shows each to be, as judged before it was opened.
    platform::OwnerShown runShown = platform::OwnerShown::eTheMakers;
    platform::OwnerShown ownShown = platform::OwnerShown::eTheMakers;
};

// A list line's paths and what its forward step did.
struct ForwardName {
    bool goes = false;
    bool inOwn = false;  // staged and set aside in rule 7's folder
    // Its staged file's path below "new", its name in "old" and "kept", and its path in
    // "kept".
    FbxHandlerString belowNew, index;
    FbxHandlerString finalPath, kept;
    Outcome outcome = Outcome::eWaiting;
    int error = 0;
};

// The entries at the pattern in the folder; 0, or the system's error where it cannot
// be read. A folder that is not there holds none.
// The folder is the open `holder`.
int EntriesAtPattern(int holder, std::string_view prefix, FbxHandlerVector<FbxHandlerString>& found) {
    platform::FolderReader reader(holder, ".");
    if (!reader.IsOpen()) return platform::LastError();
    platform::DirectoryEntry entry;
    while (reader.Next(entry))
        if (MatchesPattern(entry.name, prefix)) found.emplace_back(entry.name);
    return reader.Refusal();
}

// Rule 6's trust in the entry, told before it is opened; what is not trusted is said
// (a plain file or another's entry at a run's name is theirs). `shown` says whether the
// file system shows one fixed owner, so that the files in the folder are judged alike.
bool IsTrusted(Recovery& r, int holder, const FbxHandlerString& name, const FbxHandlerString& path,
               platform::OwnerShown& shown) {
    const platform::FolderTrust trust = platform::JudgeOwnFolderAt(holder, name.c_str(), shown);
    if (trust == platform::FolderTrust::eUnreadable) {
        r.RefusedLook(path, ErrorPhrase(platform::LastError()));
    } else if (trust == platform::FolderTrust::eNotFolder &&
               platform::RemoveLeftProbeAt(holder, name.c_str())) {
        // The file an owner's probe made, left by a kill.
        r.Worse(Recovered::eRemoved);
    } else if (trust != platform::FolderTrust::eTrusted && trust != platform::FolderTrust::eMissing) {
        r.Say(path + " left as it is: " + kWhy[int(trust)]);
    }
    return trust == platform::FolderTrust::eTrusted;
}

// eLiveUnlessListed: an earlier build's mark, naming no stem, of a process running now,
// where the caller holds the stem's lock: only a list naming the stem's names says
// that the folder is of this stem, which the lock vouches for.
enum class Mark { eThere, eMissing, eLive, eLiveUnlessListed, eRefused };

void SayLive(Recovery& r, const FbxHandlerString& path, int64_t process) {
    r.Say(path + " left as it is: its run, process " + FbxHandlerDecimal(process) + ", is still going");
}

// The folder's mark. A working lock of the stem held by the caller vouches for a
// folder its mark says is of the stem: no run of the stem is live but the caller's,
// so a process of the mark's number alive now (a killed container's run names
// process 2) is another. Any other folder is a live run's while its mark names a
// process running on this boot: the pattern cuts a long stem, so another input's runs
// share it, and hold another lock.
// `run` is the run folder open, at `path` as said.
Mark ReadMark(Recovery& r, int run, const FbxHandlerString& path, platform::OwnerShown shown,
              int64_t& process) {
    const FbxHandlerString markPath = FbxJoinedPath<FbxHandlerString>(path, kMarkName);
    platform::OwnFile verdict;
    platform::FileStatus status;
    const int mark = platform::OpenOwnFileInAt(run, kMarkName, true, shown, verdict, status);
    const int openError = platform::LastError();
    const size_t room = MarkRoom(std::strlen(r.stem));
    FbxHandlerString markBytes(mark >= 0 ? std::min<uint64_t>(status.size, room) : 0, '\0');
    const int64_t markSize = mark >= 0 ? platform::ReadAt(mark, 0, markBytes.data(), markBytes.size()) : 0;
    const int readError = platform::LastError();
    platform::CloseDescriptor(mark);
    if (verdict == platform::OwnFile::eUnreadable || markSize < 0) {
        r.RefusedLook(markPath, ErrorPhrase(markSize < 0 ? readError : openError));
        return Mark::eRefused;
    }
    if (mark < 0) return Mark::eMissing;
    const std::string_view bytes(markBytes.data(), size_t(markSize));
    const MarkOf of = status.size <= room ? StemOfMark(bytes, r.stem) : MarkOf::eAnotherStem;
    if (r.lock == FbxRunFolder::StemLock::eHeld && of == MarkOf::eTheStem) return Mark::eThere;
    if (!NamesALiveRun(bytes, process)) return Mark::eThere;
    if (r.lock == FbxRunFolder::StemLock::eHeld && of == MarkOf::eNoStem) return Mark::eLiveUnlessListed;
    SayLive(r, path, process);
    return Mark::eLive;
}

// A run killed as it made its folder leaves it empty; anything else in a folder
// without the mark is not a run's.
void RemoveUnmarked(Recovery& r, int holder, const FbxHandlerString& name, const FbxHandlerString& path) {
    Step();
    if (platform::RemoveFolderAt(holder, name.c_str())) {
        r.Worse(Recovered::eRemoved);
    } else {
        r.Say(path + " left as it is: not a run's folder");
    }
}

enum class ListRead { eWhole, eNone, eEmptied, eLeft, eRefused };

// The folder's list: eNone where there is none or a torn one (its bytes there but not
// holding); eEmptied where it is named but empty, which only a run that finished its
// commit leaves (a list is named whole); bytes the system does not give are no sign of
// one.
ListRead ReadList(Recovery& r, int run, const FbxHandlerString& listPath, platform::OwnerShown shown,
                  RunList& list) {
    platform::OwnFile verdict;
    platform::FileStatus status;
    const int listFile = platform::OpenOwnFileInAt(run, kListName, true, shown, verdict, status);
    const char* readRefused = listFile < 0 && verdict == platform::OwnFile::eUnreadable
                                  ? ErrorPhrase(platform::LastError())
                                  : nullptr;
    bool whole = false;
    if (listFile >= 0 && status.size <= kLargestList) {
        FbxHandlerString bytes(status.size, '\0');
        const int64_t read = platform::ReadAt(listFile, 0, bytes.data(), bytes.size());
        if (read < 0) {
            readRefused = ErrorPhrase(platform::LastError());
        } else if (read != int64_t(bytes.size())) {
            readRefused = "it ended before its size";
        } else {
            whole = ParseList(bytes, list.lines, list.ownRelative);
        }
    } else if (!readRefused && (listFile >= 0 || verdict != platform::OwnFile::eMissing)) {
        platform::CloseDescriptor(listFile);
        r.Say(listPath + " left as it is: no run's list");
        r.unexamined = true;
        return ListRead::eLeft;
    }
    platform::CloseDescriptor(listFile);
    if (readRefused) {
        r.RefusedLook(listPath, readRefused);
        return ListRead::eRefused;
    }
    if (listFile >= 0 && status.size == 0) return ListRead::eEmptied;
    return whole ? ListRead::eWhole : ListRead::eNone;
}

// Whether the folder `name` (at `path`, as said) in the open folder `holder` holds any
// entry. A look the system refuses is said (eUnknown), and nothing in it may go; an
// entry there that is no folder (a FIFO, a file) is an answer: no run's files are in it.
RunPresence HoldsEntries(Recovery& r, int holder, const char* name, const FbxHandlerString& path) {
    platform::FolderReader reader(holder, name);
    platform::DirectoryEntry entry;
    if (reader.Next(entry)) return RunPresence::eThere;
    const int refusal = reader.IsOpen() ? reader.Refusal() : platform::LastError();
    if (refusal == 0 || refusal == ENOENT) return RunPresence::eFree;
    if (refusal == ENOTDIR) {
        const platform::EntryKind kind = platform::ExamineAt(holder, name);
        if (kind == platform::EntryKind::ePlainFile || kind == platform::EntryKind::eOther)
            return RunPresence::eFree;
    }
    r.RefusedLook(path, ErrorPhrase(refusal));
    return RunPresence::eUnknown;
}

// A folder without a whole list: its run had touched no final name. Files a run kept
// past its point are the user's to take, as it said; its folder stays while they are
// there.
// `read` eEmptied: its run finished its commit but could not remove the folder, and
// said so: its removal is all there is to say.
void RemoveUnlisted(Recovery& r, int holder, int run, const FbxHandlerString& name,
                    const FbxHandlerString& path, ListRead read) {
    const FbxHandlerString keptPath = FbxJoinedPath<FbxHandlerString>(path, "kept");
    Step();
    // Whether it holds files is read, not taken from its removal's answer, which file
    // systems give as they like (vfat through FUSE: EPERM for a folder not empty).
    if (!platform::RemoveFolderAt(run, "kept")) {
        const RunPresence held = HoldsEntries(r, run, "kept", keptPath);
        if (held == RunPresence::eThere)
            r.Say(keptPath + " holds files a run could not give their names; they stay for you to take");
        if (held != RunPresence::eFree) return;
    }
    const bool removed = r.RemoveRunFolderAt(holder, name.c_str(), path);
    if (removed && read == ListRead::eEmptied) r.Say("removed what an earlier run left: " + path);
    if (!removed && read == ListRead::eEmptied) LeaveEmptiedList(run);
    r.Worse(removed ? Recovered::eRemoved : Recovered::eUnfinished);
}

// Whether the list names only what a run of the stem writes: each name one it takes or
// lets go as it does, and rule 7's folder, if any, inside the folder given, at the
// pattern.
bool IsTheRunsList(Recovery& r, const FbxHandlerString& path, const RunList& list) {
    const std::string_view ownLeaf = FbxLeafOf(list.ownRelative);
    if (!list.ownRelative.empty()) r.named.emplace(ownLeaf);
    bool ours = list.ownRelative.empty() ||
                (r.ownFolderIn && MatchesPattern(ownLeaf, r.prefix) &&
                 list.ownRelative == FbxJoinedPath<FbxHandlerString>(r.ownFolderIn, ownLeaf));
    for (const ListLine& line : list.lines)
        ours = ours && HasPlainParts(line.name) &&
               r.isFinalName(line.name.c_str(), line.goes ? NameUse::eGoes : NameUse::eTaken);
    if (!ours) {
        r.Say(path + " left as it is: its list names files no run of " + FbxHandlerString(r.stem) +
              " writes");
        r.unexamined = true;
    }
    return ours;
}

// The folders the list's names are in; false where rule 7's folder it names is there
// but not trusted (one gone has given all its names).
// Rule 7's folder is reached from the names' folder open, `base`, as the run reaches it.
bool FindListFolders(Recovery& r, int base, const FbxHandlerString& path, const RunList& list,
                     ListFolders& folders) {
    folders.run = path;
    if (list.ownRelative.empty()) return true;
    folders.own = FbxJoinedPath<FbxHandlerString>(r.base, list.ownRelative);
    folders.ownPrefix = FbxHandlerString(r.ownFolderIn) + "/";
    folders.ownName = FbxLeafOf(list.ownRelative);
    folders.ownHolder.Hold(platform::OpenFolderAt(base, r.ownFolderIn));
    const platform::FolderTrust trust =
        folders.ownHolder.at < 0
            ? platform::FolderTrust::eUnreadable
            : platform::JudgeOwnFolderAt(folders.ownHolder.at, folders.ownName.c_str(), folders.ownShown);
    if (trust == platform::FolderTrust::eUnreadable) {
        r.RefusedLook(folders.own, ErrorPhrase(platform::LastError()));
        return false;
    }
    if (trust != platform::FolderTrust::eTrusted && trust != platform::FolderTrust::eMissing) {
        r.Say(path + " kept for the next run: its list names " + folders.own + ", " + kWhy[int(trust)]);
        r.Worse(Recovered::eUnfinished);
        return false;
    }
    return true;
}

// Where a list's name a run takes is staged: the run folder it lies in, and its path
// below that folder.
struct StagedPlace {
    bool inOwn;
    const FbxHandlerString& root;
    FbxHandlerString belowNew;
};
StagedPlace StagedPlaceOf(const ListFolders& folders, const ListLine& line) {
    const bool inOwn = !folders.ownPrefix.empty() && line.name.starts_with(folders.ownPrefix);
    return {inOwn, inOwn ? folders.own : folders.run, line.name.substr(inOwn ? folders.ownPrefix.size() : 0)};
}

// A run makes no symbolic link in its folders, and none is followed there: one
// anywhere below the run folder `root` (the folder or rule 7's) makes the folder no
// run's, and it is left as it is, said, as a list naming what no run writes is. A look
// refused tells nothing, as in rule 6.
// `root` is reached as `rootName` in the open folder `holder`.
bool HoldsNoLink(Recovery& r, const FbxHandlerString& path, int holder, const char* rootName,
                 const FbxHandlerString& root) {
    char found[platform::kPathRoom];
    const platform::LinkBelow link = platform::FindLinkInTreeAt(holder, rootName, found, sizeof found);
    if (link == platform::LinkBelow::eLink) {
        r.Say(path + " left as it is: " + (found[0] ? FbxJoinedPath<FbxHandlerString>(root, found) : root) +
              " is a symbolic link, which no run makes");
        r.unexamined = true;
    } else if (link == platform::LinkBelow::eUnknown) {
        r.RefusedLook(root, ErrorPhrase(platform::LastError()));
    }
    return link == platform::LinkBelow::eNone;
}

// Whether what is at `relative` in the open run folder `rootAt` is what a run makes
// there, a `made` (a folder or a plain file), or nothing; else the run folder `path` is
// said left as it is, or the look refused. `root` is the run folder's path, as said.
bool IsWhatARunMakes(Recovery& r, const FbxHandlerString& path, int rootAt, const FbxHandlerString& root,
                     const FbxHandlerString& relative, platform::EntryKind made) {
    const platform::EntryKind kind = platform::ExamineAt(rootAt, relative.c_str());
    if (kind == made || kind == platform::EntryKind::eMissing) return true;
    const FbxHandlerString shown = FbxJoinedPath<FbxHandlerString>(root, relative);
    if (kind == platform::EntryKind::eUnexamined) {
        r.RefusedLook(shown, ErrorPhrase(platform::LastError()));
        return false;
    }
    r.Say(path + " left as it is: " + shown +
          (made == platform::EntryKind::eFolder ? " is no folder, where a run makes one"
                                                : " is no plain file, where a run makes one"));
    r.unexamined = true;
    return false;
}

// A run makes "new", "old" and "kept" folders in its folders, and below "new" the
// folders of each name it stages and the staged file: an entry of another kind at one
// of them (a FIFO, a file where a run makes a folder, a folder where it makes a file)
// makes the folder no run's, left as it is and said, as a link does. Looked at from the
// run folder open (`runAt`) and rule 7's, each part before what is below it, so that a
// part missing holds nothing and one of another kind is found before a look through it.
bool HoldsOnlyWhatARunMakes(Recovery& r, const FbxHandlerString& path, int runAt, const RunList& list,
                            const ListFolders& folders) {
    const HeldFolder ownAt(
        folders.own.empty()
            ? -1
            : platform::OpenOwnFolderAt(folders.ownHolder.at, folders.ownName.c_str(), folders.ownShown));
    for (const bool inOwn : {false, true}) {
        const int rootAt = inOwn ? ownAt.at : runAt;
        const FbxHandlerString& root = inOwn ? folders.own : folders.run;
        // Rule 7's folder that will not open is refused as the forward steps open it.
        if (rootAt < 0) continue;
        for (const char* name : {"new", "old", "kept"})
            if (!IsWhatARunMakes(r, path, rootAt, root, name, platform::EntryKind::eFolder)) return false;
        FbxHandlerSet<FbxHandlerString> looked;
        for (const ListLine& line : list.lines) {
            const StagedPlace place = StagedPlaceOf(folders, line);
            if (line.goes || place.inOwn != inOwn) continue;
            const FbxHandlerString staged = "new/" + place.belowNew;
            for (size_t slash = staged.find('/', 4); slash != FbxHandlerString::npos;
                 slash = staged.find('/', slash + 1)) {
                FbxHandlerString part = staged.substr(0, slash);
                if (looked.insert(part).second &&
                    !IsWhatARunMakes(r, path, rootAt, root, part, platform::EntryKind::eFolder))
                    return false;
            }
            if (!IsWhatARunMakes(r, path, rootAt, root, staged, platform::EntryKind::ePlainFile))
                return false;
        }
    }
    return true;
}

// The folders a list's names are in, and each folder above them up to the names'
// folder, each once: a name's folder a killed run made is named in the one holding it,
// which the list may name nothing in (an import's list holds its media only).
FbxHandlerVector<FbxHandlerString> FoldersOfNames(const Recovery& r, const RunList& list) {
    FbxHandlerVector<FbxHandlerString> folders;
    FbxHandlerSet<FbxHandlerString> added;
    const auto add = [&folders, &added](FbxHandlerString folder) {
        if (added.insert(folder).second) folders.push_back(std::move(folder));
    };
    add(r.base.empty() ? FbxHandlerString(".") : r.base);
    for (const ListLine& line : list.lines)
        for (size_t slash = line.name.find('/'); slash != FbxHandlerString::npos;
             slash = line.name.find('/', slash + 1))
            add(FbxJoinedPath<FbxHandlerString>(r.base, std::string_view(line.name).substr(0, slash)));
    return folders;
}

// What the forward steps did, and the first folder the system would not flush.
struct Forward {
    FbxHandlerVector<ForwardName> names;
    FbxHandlerVector<FbxHandlerString> folders;
    size_t unflushedAt = 0;
    int unflushed = 0;
};

// The run folder and rule 7's opened for the forward steps, as the run's own (rule
// 7's gone has given all its names); a refusal, a link swapped in since the folders
// were looked at among them, tells nothing, as a look refused.
bool OpenListFolders(Recovery& r, const ListFolders& folders, RunFolderAt& run, RunFolderAt& own,
                     bool& ownGone) {
    ownGone = folders.own.empty();
    for (const bool inOwn : {false, true}) {
        const FbxHandlerString& root = inOwn ? folders.own : folders.run;
        if (root.empty()) continue;
        const char* refused = nullptr;
        const int error = (inOwn ? own : run)
                              .Open(inOwn ? folders.ownHolder.at : folders.runHolder,
                                    inOwn ? folders.ownName.c_str() : folders.runName, true,
                                    inOwn ? folders.ownShown : folders.runShown, refused);
        if (error == 0) continue;
        if (inOwn && error == ENOENT && !*refused) {
            ownGone = true;
            continue;
        }
        r.RefusedLook(*refused ? FbxJoinedPath<FbxHandlerString>(root, refused) : root, ErrorPhrase(error));
        return false;
    }
    return true;
}

// Rule 5 from where the run stopped, the names that go first, then the names taken,
// one step to a signal, each moved from the run's folders opened; then the names'
// folders flushed.
Forward FinishForward(const Recovery& r, const RunList& list, const ListFolders& folders,
                      const RunFolderAt& run, const RunFolderAt& own, bool ownGone) {
    Forward forward;
    FbxHandlerVector<ForwardName>& names = forward.names;
    names.resize(list.lines.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const ListLine& line = list.lines[i];
        StagedPlace place = StagedPlaceOf(folders, line);
        ForwardName& name = names[i];
        name.goes = line.goes;
        name.inOwn = place.inOwn;
        name.finalPath = FbxJoinedPath<FbxHandlerString>(r.base, line.name);
        name.belowNew = std::move(place.belowNew);
        name.index = FbxHandlerDecimal(i);
        name.kept = KeptPath(place.root, i);
    }
    forward.folders = FoldersOfNames(r, list);
    {
        const platform::UndoHold hold;
        const size_t folderLength = r.base.empty() ? 0 : r.base.size() + 1;
        for (const bool goesPass : {true, false}) {
            for (ForwardName& name : names) {
                if (name.goes != goesPass) continue;
                const RunFolderAt& at = name.inOwn ? own : run;
                if (name.inOwn && ownGone) {
                    name.outcome = Outcome::eAlready;
                } else if (name.goes) {
                    name.outcome = LetGo(name.finalPath.c_str(), at, name.index.c_str(), name.error);
                } else {
                    name.outcome = TakeName(name.finalPath.data(), folderLength, at, name.belowNew.c_str(),
                                            name.index.c_str(), name.error);
                }
            }
        }
    }
    forward.unflushed = FlushFolders(forward.folders, forward.unflushedAt);
    return forward;
}

struct ForwardAnswer {
    bool refused = false;
    bool kept = false;
};

// Each name refused or kept, and a folder not flushed, said.
ForwardAnswer SayForward(Recovery& r, const Forward& forward) {
    ForwardAnswer answer;
    for (const ForwardName& name : forward.names) {
        FbxHandlerString line;
        const auto append = [&line](const char* piece) { line += piece; };
        if (IsRefused(name.outcome)) {
            answer.refused = true;
            SayRefused(append, name.finalPath.c_str(), name.outcome, name.error);
        } else if (name.outcome == Outcome::eKept) {
            answer.kept = true;
            SayKept(append, name.finalPath.c_str(), name.kept.c_str(), name.error);
        }
        if (!line.empty()) r.Say(line);
    }
    if (forward.unflushed != 0) {
        answer.refused = true;
        FbxHandlerString line;
        SayUnflushed([&line](const char* piece) { line += piece; },
                     forward.folders[forward.unflushedAt].c_str(), forward.unflushed);
        r.Say(line);
    }
    return answer;
}

// Files a run kept before it stopped short of its commit's end (a name's flush
// refused after a file was made at another): the user's to take, as the run said.
// `rootAt` is the run folder open, at `root` as said.
bool KeepsFiles(Recovery& r, int rootAt, const FbxHandlerString& root) {
    const FbxHandlerString kept = FbxJoinedPath<FbxHandlerString>(root, "kept");
    const RunPresence held = HoldsEntries(r, rootAt, "kept", kept);
    if (held == RunPresence::eFree) return false;
    if (held == RunPresence::eThere)
        r.Say(kept + " holds files a run could not give their names; they stay for you to take");
    return true;
}

// After the forward steps: the folder stays for the next run where a step was refused
// or what the run kept with its names could not be put right; where a file was kept,
// only the list and the earlier files go; else rule 7's folder goes first (the list
// stays until it has), then the run's. A commit finished is said.
void RemoveFinished(Recovery& r, int runAt, const ListFolders& folders, ForwardAnswer answer) {
    platform::FileStatus status;
    const bool ownThere =
        !folders.own.empty() && (platform::StatAt(folders.ownHolder.at, folders.ownName.c_str(), status) ||
                                 platform::LastError() != ENOENT);
    if (!answer.refused && r.beforeRemoval && !r.beforeRemoval(r.context)) {
        r.Say(folders.run +
              " kept for the next run: what its run kept with its names could not be put right");
        r.Worse(Recovered::eUnfinished);
        return;
    }
    if (answer.refused) {
        r.Say(folders.run + " kept for the next run");
        r.Worse(Recovered::eUnfinished);
        return;
    }
    r.Say("finished the commit of an earlier run: " + folders.run);
    // Rule 7's folder opened as it was judged; one that will not open keeps no files
    // this can tell of, as a path it could not reach would not.
    const HeldFolder ownAt(ownThere ? platform::OpenFolderAt(folders.ownHolder.at, folders.ownName.c_str())
                                    : -1);
    if (answer.kept || KeepsFiles(r, runAt, folders.run) ||
        (ownThere && KeepsFiles(r, ownAt.at, folders.own))) {
        RemoveListAndOld(runAt, kListName, "old");
        if (ownThere) {
            Step();
            platform::RemoveFolderTreeAt(ownAt.at, "old");
        }
        r.Worse(Recovered::eFinished);
    } else {
        const bool ownGone =
            !ownThere || r.RemoveRunFolderAt(folders.ownHolder.at, folders.ownName.c_str(), folders.own);
        const bool gone = ownGone && r.RemoveRunFolderAt(folders.runHolder, folders.runName, folders.run);
        // The commit is done: the next run only removes what is left, and says so.
        if (!gone) LeaveEmptiedList(runAt);
        r.Worse(gone ? Recovered::eFinished : Recovered::eUnfinished);
    }
}

// Rule 6 for the entry `name` in the open folder `holder`, at `holderPath` as said;
// rule 7's folder (`own`) holds no list. Every step goes from the folders open, by
// name, so that a run folder whose own paths are longer than the system takes is
// recovered as any other.
void RecoverFolder(Recovery& r, int base, int holder, const FbxHandlerString& holderPath,
                   const FbxHandlerString& name, bool own) {
    const FbxHandlerString path = FbxJoinedPath<FbxHandlerString>(holderPath, name);
    platform::OwnerShown shown;
    if (!IsTrusted(r, holder, name, path, shown)) return;
    const HeldFolder run(platform::OpenOwnFolderAt(holder, name.c_str(), shown));
    if (run.at < 0) {
        // Gone since it was judged: nothing to recover.
        if (platform::LastError() != ENOENT) r.RefusedLook(path, ErrorPhrase(platform::LastError()));
        return;
    }
    int64_t process = 0;
    const Mark mark = ReadMark(r, run.at, path, shown, process);
    if (mark == Mark::eMissing) RemoveUnmarked(r, holder, name, path);
    if (mark != Mark::eThere && mark != Mark::eLiveUnlessListed) return;
    if (!HoldsNoLink(r, path, holder, name.c_str(), path)) return;
    RunList list;
    const ListRead read =
        own ? ListRead::eNone
            : ReadList(r, run.at, FbxJoinedPath<FbxHandlerString>(path, kListName), shown, list);
    // A whole list naming only the stem's names (IsTheRunsList) is the stem's run's.
    const bool unlisted = read == ListRead::eNone || read == ListRead::eEmptied;
    if (unlisted && mark == Mark::eLiveUnlessListed) SayLive(r, path, process);
    if (unlisted && mark == Mark::eThere) RemoveUnlisted(r, holder, run.at, name, path, read);
    if (read != ListRead::eWhole) return;
    ListFolders folders;
    folders.runShown = shown;
    folders.runHolder = holder;
    folders.runName = name.c_str();
    if (!IsTheRunsList(r, path, list) || !FindListFolders(r, base, path, list, folders) ||
        (!folders.own.empty() &&
         !HoldsNoLink(r, path, folders.ownHolder.at, folders.ownName.c_str(), folders.own)) ||
        !HoldsOnlyWhatARunMakes(r, path, run.at, list, folders))
        return;
    ForwardAnswer answer;
    {
        RunFolderAt runFolders;
        RunFolderAt ownFolders;
        bool ownGone = false;
        if (!OpenListFolders(r, folders, runFolders, ownFolders, ownGone)) return;
        answer = SayForward(r, FinishForward(r, list, folders, runFolders, ownFolders, ownGone));
    }
    RemoveFinished(r, run.at, folders, answer);
}

// Rule 7's folders beside the names that no list names: killed before the point. A
// folder that could not be examined may name any, so none goes then. `base` is the
// names' folder open.
void RecoverUnlistedOwnFolders(Recovery& r, int base) {
    if (!r.ownFolderIn || !FbxIsPlainName(r.ownFolderIn, std::strlen(r.ownFolderIn)) || r.unexamined) return;
    const FbxHandlerString holderPath = FbxJoinedPath<FbxHandlerString>(r.base, r.ownFolderIn);
    const HeldFolder holder(platform::OpenFolderAt(base, r.ownFolderIn));
    if (holder.at < 0) {
        const int look = platform::LastError();
        if (!platform::IsNoFolderAnswer(look)) r.RefusedLook(holderPath, ErrorPhrase(look));
        return;
    }
    FbxHandlerVector<FbxHandlerString> found;
    if (const int error = EntriesAtPattern(holder.at, r.prefix, found)) {
        r.Say("could not read " + holderPath + ": " + ErrorPhrase(error));
        r.Worse(Recovered::eUnfinished);
    }
    for (const FbxHandlerString& name : found)
        if (r.named.count(name) == 0) RecoverFolder(r, base, holder.at, holderPath, name, true);
}

}  // namespace

FbxRunFolder::Recovered FbxRunFolder::Recover(const char* folder, const char* stem, StemLock lock,
                                              FbxFunctionRef<bool(const char*, NameUse)> isFinalName,
                                              FbxCharString* said, bool (*beforeRemoval)(void*),
                                              void* context, const char* ownFolderIn) noexcept {
    try {
        Recovery r(folder, stem, ownFolderIn, lock, isFinalName, beforeRemoval, context);
        if (said) r.lines = said->Text();
        // Opened once, as the run opens it: every step goes from it by name. One that
        // cannot be read is no folder without runs: a killed one's list there would be
        // finished later over this run's names; one that is not there holds none.
        const HeldFolder base(platform::OpenFolderFollowing(r.base.empty() ? "." : r.base.c_str()));
        FbxHandlerVector<FbxHandlerString> found;
        const int error = base.at < 0 ? platform::LastError() : EntriesAtPattern(base.at, r.prefix, found);
        if (base.at < 0 && (error == ENOENT || error == ENOTDIR)) return Recovered::eNothing;
        if (error != 0) {
            r.Say("could not read " + (r.base.empty() ? FbxHandlerString(".") : r.base) + ": " +
                  ErrorPhrase(error));
            if (said) said->AssignText(r.lines.c_str());
            return Recovered::eUnfinished;
        }
        for (const FbxHandlerString& name : found) RecoverFolder(r, base.at, base.at, r.base, name, false);
        RecoverUnlistedOwnFolders(r, base.at);
        if (said) said->AssignText(r.lines.c_str());
        return r.result;
    } catch (const std::bad_alloc&) {
        return Recovered::eNoMemory;
    }
}

}  // namespace vuvuvu
