#pragma once
// What a run folder holds on the disk (its name's pattern, its mark, its list) and the
// steps past the point that a commit and a recovery both take, by the rule in
// FbxRunFolder.h. For the run folder's own files only.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu::run_folder_detail {

inline constexpr char kMarkName[] = "tarvik-run";
inline constexpr char kListName[] = "list";
inline constexpr char kNewListName[] = "list.new";
inline constexpr char kListHeader[] = "tarvik-run-list 1\n";
// Far above any run's (13,000 media of 255-byte names take 7 MiB): past it a list is
// no run's, and is not read into memory.
inline constexpr uint64_t kLargestList = uint64_t{64} << 20;

// What a forward step did with a name: refused as it took the name, or as it moved the
// earlier file aside.
enum class Outcome : uint8_t { eWaiting, eDone, eAlready, eKept, eRefused, eNotAside };
inline bool IsRefused(Outcome outcome) {
    return outcome == Outcome::eRefused || outcome == Outcome::eNotAside;
}
enum class RunPresence { eFree, eThere, eUnknown };

// Counts a step that changes the disk, for the tests' hook (FbxRunFolderSteps.h).
void Step();

// The folder's name before its random letters: the stem cut so that the whole is a name.
FbxHandlerString PatternPrefix(std::string_view stem);
bool MatchesPattern(std::string_view name, std::string_view prefix);
// Whether every part of a relative name is a plain name.
bool HasPlainParts(std::string_view name);

// Whether an entry is at the path; eUnknown, with the system's error, when it cannot be
// told (a part of the path no folder, a refused look).
RunPresence RunPresenceAt(const char* path);
bool IsFree(const char* path);
// Past the point: flushes each folder, a counted step each, all of them even after a
// refusal; 0, or the system's error of the first refused, whose index `refused` gets.
// System calls only.
int FlushFolders(const FbxHandlerVector<FbxHandlerString>& folders, size_t& refused);

// A run folder's own folders, open: the steps past the point move its files from and
// to them, never by a path through them, so that one swapped for a link after it was
// opened moves nothing of what the link reaches. Closed as it goes.
class RunFolderAt {
public:
    RunFolderAt() = default;
    ~RunFolderAt();
    RunFolderAt(const RunFolderAt&) = delete;
    RunFolderAt& operator=(const RunFolderAt&) = delete;

    // Opens the run folder `name` in `holder` (an open folder, or kWorkingFolder for a
    // path) and its "new", "old" and "kept", each without following a link and only as
    // the user's own, as the file system shows owners (`shown`); 0, or the system's
    // error with the folder refused in `refused` ("" for the run folder itself). Where
    // `mayBeGone`, one of the three that is not there is none (-1): a removal cut short
    // took it once every name was given. System calls only.
    int Open(int holder, const char* name, bool mayBeGone, platform::OwnerShown shown, const char*& refused);

    int fresh = -1;  // "new"
    int old = -1;
    int kept = -1;

private:
    int mRoot = -1;
};

// Rule 5 for a name a staged file takes, from wherever a run stopped: what is at the
// name goes to "old/<index>" unless something went there already, then the staged
// file ("new/<belowNew>") takes the name, or, when a file has it meanwhile, goes to
// "kept/<index>". System calls only.
Outcome TakeName(char* finalPath, size_t folderLength, const RunFolderAt& at, const char* belowNew,
                 const char* index, int& error);
// Rule 5 for a name that goes: what is there moves to "old/<index>", unless something
// did or it is a folder, which stays as it does before the point.
Outcome LetGo(const char* finalPath, const RunFolderAt& at, const char* index, int& error);
// Past the point with a name kept: the list and the earlier files go (`list` and
// `old` in `folder`, an open run folder or kWorkingFolder for paths), and the run's
// kept files stay in its folder for the user, who is told where. Allocates nothing.
void RemoveListAndOld(int folder, const char* list, const char* old);
// A run's folder (or rule 7's), `name` in `holder` (an open folder, or kWorkingFolder
// for a path), removed whole from the folder opened once without following a link:
// its list first, so that no later recovery goes forward by a list whose earlier files
// are gone; then all else it holds; its mark only then, so that a folder a kill or a
// refusal cut short is still known as a run's; then the folder. Each removal is a
// counted step. 0, or the system's error of the first refusal, after which the mark
// stays: where the folder will not go once its mark has (a file landed in it
// meanwhile), the mark is made again of `mark`'s bytes. Allocates nothing, the C
// library's buffers for a folder's entries neither: a run that fails as memory runs
// out leaves no folder behind.
int RemoveRunFolder(int holder, const char* name, std::string_view mark);
// A run folder whose commit is done but that would not go (its list gone already, or
// its removal refused): an emptied list in the open folder, made where none is left, so
// that the next run only removes the folder and says so, as the run or the recovery
// said it would. A counted step; system calls only.
void LeaveEmptiedList(int run);
// The mark of the bytes made again in the open run folder, once it went and the
// folder's removal was refused with `removalError`: a folder without it that holds a
// file is no run's for a recovery. Any answer but ENOENT leaves the folder, as file
// systems answer as they like for one not empty. A counted step; system calls only.
void RemakeMark(int run, std::string_view mark, int removalError);

// A list is written in pieces of about this many bytes, each line whole in one.
inline constexpr size_t kListPiece = size_t{64} << 10;
// Room enough for a line's bytes beside its name, and for the list's seal.
inline constexpr size_t kListLineRoom = 64;
// A line of the name, given in two parts (`head` and `tail`) or one.
void AppendListLine(FbxHandlerString& list, char kind, std::string_view head, std::string_view tail = {});
// FNV-1a, 64 bits, over the list's bytes, carried on from the check of those before.
inline constexpr uint64_t kListCheckStart = 14695981039346656037ull;
uint64_t ListCheck(std::string_view bytes, uint64_t check = kListCheckStart);
// The list's last line, from the check of all its bytes before it and the count of
// its names.
void SealList(FbxHandlerString& list, size_t count, uint64_t check);
struct ListLine {
    bool goes = false;
    FbxHandlerString name;
};
// The list's lines, and rule 7's folder its first line names; false for a torn or
// misshapen one, which is no list.
bool ParseList(std::string_view bytes, FbxHandlerVector<ListLine>& lines, FbxHandlerString& ownFolder);
// The path of the list's line `index` in "kept/" of the run folder `run`.
FbxHandlerString KeptPath(std::string_view run, size_t index);

// What a run's mark holds: its process and this boot (a line left out where the boot
// is not known), then the whole stem its folder is of, as a pattern cuts it.
FbxHandlerString RunnerText(std::string_view stem);
// Whose run the mark's bytes say their folder is: the stem's, another's, or no stem's
// (an earlier build's mark, which names only the process).
enum class MarkOf { eTheStem, eAnotherStem, eNoStem };
MarkOf StemOfMark(std::string_view mark, std::string_view stem);
// Room for the mark of a stem of that length, and more: a mark past it is no mark of it.
inline size_t MarkRoom(size_t stemLength) {
    return 128 + stemLength;
}
// Whether the mark's bytes name a process other than this one that is running on this
// boot: where no lock of the stem vouches for the folder, it is a live run's.
bool NamesALiveRun(std::string_view mark, int64_t& process);

const char* ErrorPhrase(int error);
// Room for any phrase of ErrorPhrase.
inline constexpr size_t kPhraseRoom = 128;

// What the user is told of a name past the point, by a commit and by a recovery alike,
// handed to `say` piece by piece: the commit's text has its room before the point.
template <typename Say>
void SayKept(Say say, const char* finalPath, const char* keptPath, int error) {
    say(finalPath);
    say(error == EISDIR ? " is a folder and stays" : " was made meanwhile and stays");
    say("; the run's file stays as ");
    say(keptPath);
}
template <typename Say>
void SayRefused(Say say, const char* finalPath, Outcome outcome, int error) {
    say(outcome == Outcome::eNotAside ? "could not move the earlier " : "could not name ");
    say(finalPath);
    say(outcome == Outcome::eNotAside ? " aside: " : ": ");
    say(ErrorPhrase(error));
}
// A folder whose names the system would not put on the disk: the commit is not done
// until they are, so its list stays for the next run.
template <typename Say>
void SayUnflushed(Say say, const char* folder, int error) {
    say("could not flush ");
    say(folder);
    say(": ");
    say(ErrorPhrase(error));
}

}  // namespace vuvuvu::run_folder_detail
