// A recovery: what killed runs left, finished forward by their lists or removed.

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/files/internal/FbxRunFolder.h"
#include "vuvuvu/base/files/internal/FbxRunFolderDisk.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

using namespace run_folder_detail;

FbxRunFolder::Recovered FbxRunFolder::Recover(const char* folder, const char* stem,
                                              FbxFunctionRef<bool(const char*)> isFinalName,
                                              FbxCharString* said, bool (*beforeRemoval)(void*),
                                              void* context, const char* ownFolderIn) noexcept {
    try {
        const FbxHandlerString prefix = PatternPrefix(stem ? stem : "");
        const FbxHandlerString base = folder ? folder : "";
        // The entries at the pattern in the folder; 0, or the system's error where it
        // cannot be read. A folder that is not there holds none.
        const auto entriesAtPattern = [&prefix](const FbxHandlerString& holder,
                                                FbxHandlerVector<FbxHandlerString>& found) {
            const std::unique_ptr<platform::DirectoryListing, void (*)(platform::DirectoryListing*)> listing(
                platform::OpenDirectory(holder.empty() ? "." : holder.c_str()), platform::CloseDirectory);
            if (!listing) {
                const int error = platform::LastError();
                return error == ENOENT || error == ENOTDIR ? 0 : error;
            }
            platform::DirectoryEntry entry;
            while (platform::NextDirectoryEntry(listing.get(), entry))
                if (MatchesPattern(entry.name, prefix)) found.emplace_back(entry.name);
            return 0;
        };
        FbxHandlerVector<FbxHandlerString> found;
        // One that cannot be read is no folder without runs: a killed one's list there
        // would be finished later over this run's names.
        if (const int error = entriesAtPattern(base, found)) {
            const FbxHandlerString line =
                "could not read " + (base.empty() ? FbxHandlerString(".") : base) + ": " + ErrorPhrase(error);
            if (said) said->AssignText(line.c_str());
            return Recovered::eUnfinished;
        }
        Recovered result = Recovered::eNothing;
        FbxHandlerString lines;
        const auto say = [&lines](const FbxHandlerString& line) {
            if (!lines.empty()) lines += "; ";
            lines += line;
        };
        const auto worse = [&result](Recovered r) {
            if (r == Recovered::eUnfinished || result == Recovered::eNothing ||
                (r == Recovered::eFinished && result == Recovered::eRemoved))
                result = r;
        };
        const auto removeTree = [&](const FbxHandlerString& path) {
            Step();
            if (platform::RemoveFolderTree(path.c_str())) return true;
            say("could not remove " + path + ": " + ErrorPhrase(platform::LastError()));
            return false;
        };
        // Rule 7's folders the lists read name (their finishing or keeping is the
        // list's), and whether a folder could not be examined, whose list may name more.
        FbxHandlerSet<FbxHandlerString> named;
        bool unexamined = false;
        // A look refused inside what may be a run's folder tells nothing of whether a
        // run is there: the folder stays and the recovery fails, so that no run commits
        // over names a killed run's list still holds.
        const auto refusedLook = [&](const FbxHandlerString& what, const char* why) {
            say("could not examine " + what + ": " + why);
            worse(Recovered::eUnfinished);
            unexamined = true;
        };
        static constexpr const char* kWhy[] = {
            "", "", "a symbolic link", "not a folder", "another user's", "others may write to it"};
        // Rule 6 for the entry `name` in `holder`; rule 7's folder (`own`) holds no list.
        const auto recoverFolder = [&](const FbxHandlerString& holder, const FbxHandlerString& name,
                                       bool own) {
            const FbxHandlerString path = FbxJoinedPath<FbxHandlerString>(holder, name);
            const platform::FolderTrust trust = platform::JudgeOwnFolder(holder.c_str(), name.c_str());
            if (trust == platform::FolderTrust::eUnreadable) {
                refusedLook(path, ErrorPhrase(platform::LastError()));
                return;
            }
            if (trust != platform::FolderTrust::eTrusted) {
                // A plain file or another's entry at a run's name: theirs, not a run's.
                if (trust != platform::FolderTrust::eMissing)
                    say(path + " left as it is: " + kWhy[int(trust)]);
                return;
            }
            platform::OwnFile verdict;
            platform::FileStatus status;
            const FbxHandlerString markPath = FbxJoinedPath<FbxHandlerString>(path, kMarkName);
            const int mark = platform::OpenOwnFileIn(markPath.c_str(), true, verdict, status);
            const int openError = platform::LastError();
            const bool marked = mark >= 0;
            char markBytes[128];
            const int64_t markSize = marked && status.size <= sizeof markBytes
                                         ? platform::ReadAt(mark, 0, markBytes, sizeof markBytes)
                                         : 0;
            const int readError = platform::LastError();
            platform::CloseDescriptor(mark);
            if (verdict == platform::OwnFile::eUnreadable || markSize < 0) {
                refusedLook(markPath, ErrorPhrase(markSize < 0 ? readError : openError));
                return;
            }
            int64_t process = 0;
            if (markSize > 0 && NamesALiveRun(std::string_view(markBytes, size_t(markSize)), process)) {
                say(path + " left as it is: its run, process " + FbxHandlerDecimal(process) +
                    ", is still going");
                return;
            }
            if (!marked) {
                // A run killed as it made its folder leaves it empty; anything else
                // here is not a run's.
                Step();
                if (platform::RemoveFolder(path.c_str())) {
                    worse(Recovered::eRemoved);
                } else {
                    say(path + " left as it is: not a run's folder");
                }
                return;
            }
            const FbxHandlerString listPath = FbxJoinedPath<FbxHandlerString>(path, kListName);
            FbxHandlerVector<ListLine> list;
            FbxHandlerString ownRelative;
            bool whole = false;
            if (!own) {
                const int listFile = platform::OpenOwnFileIn(listPath.c_str(), true, verdict, status);
                // A torn list is one whose bytes are there but do not hold; bytes the
                // system does not give are no sign of one.
                const char* readRefused = listFile < 0 && verdict == platform::OwnFile::eUnreadable
                                              ? ErrorPhrase(platform::LastError())
                                              : nullptr;
                if (listFile >= 0 && status.size <= kLargestList) {
                    FbxHandlerString bytes(status.size, '\0');
                    const int64_t read = platform::ReadAt(listFile, 0, bytes.data(), bytes.size());
                    if (read < 0) {
                        readRefused = ErrorPhrase(platform::LastError());
                    } else if (read != int64_t(bytes.size())) {
                        readRefused = "it ended before its size";
                    } else {
                        whole = ParseList(bytes, list, ownRelative);
                    }
                } else if (!readRefused && (listFile >= 0 || verdict != platform::OwnFile::eMissing)) {
                    platform::CloseDescriptor(listFile);
                    say(listPath + " left as it is: no run's list");
                    unexamined = true;
                    return;
                }
                platform::CloseDescriptor(listFile);
                if (readRefused) {
                    refusedLook(listPath, readRefused);
                    return;
                }
            }
            if (!whole) {
                // Files a run kept past its point are the user's to take, as it said;
                // its folder stays while they are there.
                const FbxHandlerString keptPath = FbxJoinedPath<FbxHandlerString>(path, "kept");
                Step();
                if (!platform::RemoveFolder(keptPath.c_str()) &&
                    (platform::LastError() == ENOTEMPTY || platform::LastError() == EEXIST)) {
                    say(keptPath +
                        " holds files a run could not give their names; they stay for you to take");
                    return;
                }
                // Before its point, or torn: the run had touched no final name.
                worse(removeTree(path) ? Recovered::eRemoved : Recovered::eUnfinished);
                return;
            }
            // Rule 7's folder the list names: inside the folder given, at the pattern.
            const std::string_view ownLeaf = FbxLeafOf(ownRelative);
            if (!ownRelative.empty()) named.emplace(ownLeaf);
            bool ours =
                ownRelative.empty() || (ownFolderIn && MatchesPattern(ownLeaf, prefix) &&
                                        ownRelative == FbxJoinedPath<FbxHandlerString>(ownFolderIn, ownLeaf));
            for (const ListLine& line : list)
                ours = ours && HasPlainParts(line.name) && isFinalName(line.name.c_str());
            if (!ours) {
                say(path + " left as it is: its list names files no run of " + FbxHandlerString(stem) +
                    " writes");
                unexamined = true;
                return;
            }
            const FbxHandlerString ownPath =
                ownRelative.empty() ? FbxHandlerString() : FbxJoinedPath<FbxHandlerString>(base, ownRelative);
            const FbxHandlerString ownPrefix =
                ownRelative.empty() ? FbxHandlerString() : FbxHandlerString(ownFolderIn) + "/";
            if (!ownPath.empty()) {
                // One gone has given all its names.
                const FbxHandlerString ownHolder = FbxJoinedPath<FbxHandlerString>(base, ownFolderIn);
                const FbxHandlerString leaf(ownLeaf);
                const platform::FolderTrust ownTrust =
                    platform::JudgeOwnFolder(ownHolder.c_str(), leaf.c_str());
                if (ownTrust == platform::FolderTrust::eUnreadable) {
                    refusedLook(ownPath, ErrorPhrase(platform::LastError()));
                    return;
                }
                if (ownTrust != platform::FolderTrust::eTrusted &&
                    ownTrust != platform::FolderTrust::eMissing) {
                    say(path + " kept for the next run: its list names " + ownPath + ", " +
                        kWhy[int(ownTrust)]);
                    worse(Recovered::eUnfinished);
                    return;
                }
            }
            struct Paths {
                FbxHandlerString finalPath, staged, old, kept;
                Outcome outcome = Outcome::eWaiting;
                int error = 0;
            };
            FbxHandlerVector<Paths> paths(list.size());
            for (size_t i = 0; i < list.size(); ++i) {
                const bool inOwn = !ownPrefix.empty() && list[i].name.starts_with(ownPrefix);
                const FbxHandlerString& root = inOwn ? ownPath : path;
                paths[i].finalPath = FbxJoinedPath<FbxHandlerString>(base, list[i].name);
                if (!list[i].goes)
                    paths[i].staged = FbxJoinedPath<FbxHandlerString>(
                        root, "new/" + list[i].name.substr(inOwn ? ownPrefix.size() : 0));
                paths[i].old = OldPath(root, i);
                paths[i].kept = KeptPath(root, i);
            }
            {
                const platform::UndoHold hold;
                const size_t folderLength = base.empty() ? 0 : base.size() + 1;
                for (int pass = 0; pass < 2; ++pass) {
                    for (size_t i = 0; i < list.size(); ++i) {
                        if (list[i].goes != (pass == 0)) continue;
                        Paths& p = paths[i];
                        p.outcome = list[i].goes
                                        ? LetGo(p.finalPath.c_str(), p.old.c_str(), p.error)
                                        : TakeName(p.finalPath.data(), folderLength, p.staged.c_str(),
                                                   p.old.c_str(), p.kept.c_str(), p.error);
                    }
                }
            }
            bool refused = false;
            bool kept = false;
            for (const Paths& p : paths) {
                FbxHandlerString line;
                const auto append = [&line](const char* piece) { line += piece; };
                if (p.outcome == Outcome::eRefused) {
                    refused = true;
                    SayRefused(append, p.finalPath.c_str(), p.error);
                } else if (p.outcome == Outcome::eKept) {
                    kept = true;
                    SayKept(append, p.finalPath.c_str(), p.kept.c_str(), p.error);
                }
                if (!line.empty()) say(line);
            }
            for (Paths& p : paths) SyncFolderHolding(p.finalPath.data());
            const bool ownThere = !ownPath.empty() && RunPresenceAt(ownPath.c_str()) != RunPresence::eFree;
            if (!refused && beforeRemoval && !beforeRemoval(context)) {
                say(path + " kept for the next run: what its run kept with its names could not be put right");
                worse(Recovered::eUnfinished);
            } else if (refused) {
                say(path + " kept for the next run");
                worse(Recovered::eUnfinished);
            } else if (kept) {
                RemoveListAndOld(listPath.c_str(), FbxJoinedPath<FbxHandlerString>(path, "old").c_str());
                if (ownThere) {
                    Step();
                    platform::RemoveFolderTree(FbxJoinedPath<FbxHandlerString>(ownPath, "old").c_str());
                }
                worse(Recovered::eFinished);
            } else {
                // Rule 7's folder first: the list stays until it has gone.
                const bool ownGone = !ownThere || removeTree(ownPath);
                worse(ownGone && removeTree(path) ? Recovered::eFinished : Recovered::eUnfinished);
            }
        };
        for (const FbxHandlerString& name : found) recoverFolder(base, name, false);
        // Rule 7's folders beside the names that no list names: killed before the point.
        // A folder that could not be examined may name any, so none goes then.
        const FbxHandlerString holder = ownFolderIn && FbxIsPlainName(ownFolderIn, std::strlen(ownFolderIn))
                                            ? FbxJoinedPath<FbxHandlerString>(base, ownFolderIn)
                                            : FbxHandlerString();
        const int holderLook =
            holder.empty() || unexamined ? ENOENT : platform::FolderNoFollowError(holder.c_str());
        if (holderLook != 0 && !platform::IsNoFolderAnswer(holderLook))
            refusedLook(holder, ErrorPhrase(holderLook));
        if (holderLook == 0) {
            found.clear();
            if (const int error = entriesAtPattern(holder, found)) {
                say("could not read " + holder + ": " + ErrorPhrase(error));
                worse(Recovered::eUnfinished);
            }
            for (const FbxHandlerString& name : found)
                if (named.count(name) == 0) recoverFolder(holder, name, true);
        }
        if (said && !lines.empty()) said->AssignText(lines.c_str());
        return result;
    } catch (const std::bad_alloc&) {
        return Recovered::eNoMemory;
    }
}

}  // namespace vuvuvu
