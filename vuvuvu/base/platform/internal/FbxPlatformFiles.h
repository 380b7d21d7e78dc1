#pragma once
// The file-system calls of the host, behind small functions. Paths are UTF-8 byte
// strings handed to the system unchanged; nothing here interprets separators.
// Internal to the library.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vuvuvu::platform {

struct FileStatus {
    bool isFolder = false;
    bool isLink = false;  // only set by the no-follow query
    uint64_t size = 0;
    int64_t accessSeconds = 0;
    int64_t modifiedSeconds = 0;
    uint64_t device = 0;  // with inode, tells whether two paths name one file
    uint64_t inode = 0;
    // The birth time, where the file system keeps one and the query asks for it
    // (StatAt, StatPathNoFollow, the unnamed files, CreateUniqueFileAt's): an inode
    // number freed is handed out again at once, to a file born later, so device, inode
    // and birth tell a file from the one that had its number before.
    bool hasBirth = false;
    int64_t birthSeconds = 0;
    uint32_t birthNanoseconds = 0;
};

// stat(2); false when the path cannot be examined.
bool StatPath(const char* path, FileStatus& status);
// As StatPath, but a symbolic link is reported as itself.
bool StatPathNoFollow(const char* path, FileStatus& status);
bool PathExists(const char* path);
// Whether the folder at `folder` (a link there is none) lies on another file system or
// mount than the folder `parent` holding it (a bind mount of the same file system
// too, where the system tells mounts apart): no rename from `parent` reaches it.
// False where either cannot be looked at.
bool IsAnotherFileSystem(const char* folder, const char* parent);
// Whether the path names any entry (a file, a folder, a link, even a dangling one).
// eMissing when it or a folder on its way does not exist or the name is not valid;
// eUnknown when the system could not tell (access denied, too many links, I/O).
enum class PathPresence { eExists, eMissing, eUnknown };
PathPresence ProbePath(const char* path);
// Whether the path names a folder, opened without following a symbolic link in its
// last part (closing '/' ignored): a link to a folder is no folder here.
bool IsFolderNoFollow(const char* path);
// The same as an answer: 0 for a folder, else the system's reason. A reason for which
// `IsNoFolderAnswer` holds says what is there (nothing, a link, something else); any
// other is a look refused (I/O, memory, access), which tells nothing of the entry.
int FolderNoFollowError(const char* path);
bool IsNoFolderAnswer(int error);
// The same, and the process's own (its effective user's), with no write bit for group
// or others.
bool IsUnsharedOwnFolder(const char* path);

bool MakeFolder(const char* path);
bool RemoveFolder(const char* path);
// The empty folder `name` in `folder` (an open folder or kWorkingFolder) removed.
bool RemoveFolderAt(int folder, const char* name);
bool RemoveFile(const char* path);
// Removes a folder with everything below it (FbxPlatformFolderEntries), taking no
// memory: one Block for every level, a level opened below the one above it, never
// through a link (a link is removed as such), and the walk's way back by names kept in
// place. A folder whose removal is refused, with whatever answer, is emptied and asked
// again, as file systems differ in what they answer for one not empty. It stops at the
// first removal of a file the system refuses, or at a folder that will not go though
// emptied; LastError tells the last refusal (ENAMETOOLONG for a folder deeper than a
// path can name). Whether the folder itself was removed.
bool RemoveFolderTree(const char* path);
// The same for the folder `name` in the open folder `folder`.
bool RemoveFolderTreeAt(int folder, const char* name);

// The working folder into buffer (terminated). eTooSmall asks the caller to retry
// with a larger buffer; the folder's length has no fixed bound here.
enum class FolderRead { eRead, eTooSmall, eFailed };
FolderRead GetWorkingFolder(char* buffer, size_t size);
bool SetWorkingFolder(const char* path);
// The room of the longest path a system call takes, its closing NUL included
// (PATH_MAX): a path built for a call where nothing may allocate fits in it.
inline constexpr size_t kPathRoom = 4096;
// realpath(3): the folder as the system resolves it, every link and ".." taken as the
// system takes them, into buffer (terminated), which holds kResolvedPathRoom bytes;
// false when it cannot be resolved (missing, no folder, too long). Allocates nothing.
inline constexpr size_t kResolvedPathRoom = 4096;
bool ResolveFolder(const char* path, char* buffer);
// TMPDIR when it is an absolute path, else "/tmp"; with or without a closing "/".
const char* GetTemporaryFolder();

// Creates a new file atomically (mode 0600) from pathTemplate, a path ending in
// "XXXXXX" that is rewritten to the name chosen, and returns it opened for reading
// and writing in byte mode; null on failure.
std::FILE* CreateUniqueTempFile(char* pathTemplate);

// ---- names below a trusted folder, for files named by file contents
// `relative` is "a/b/name" with plain parts (never empty, "." or ".."). Each part is
// looked up from the already-open folder above it and never through a symbolic link,
// so a link planted below the trusted folder, or swapped in meanwhile, is refused
// rather than followed. The trusted folder's own path is taken as given.
enum class CreateRule : int32_t {
    eReplace = 0,    // folders below may exist; a plain file of the name is emptied and
                     // rewritten (never one with other names: a hard link elsewhere)
    eExclusive = 1,  // every folder below the trusted one, and the file, must be new
};
// Every part of `relative` a folder, made when missing.
bool MakeFoldersBelow(const char* trusted, const char* relative);
// Missing folders are made; the file is opened for writing in byte mode. Null on failure.
std::FILE* CreateFileBelow(const char* trusted, const char* relative, CreateRule rule);
bool RemoveFileBelow(const char* trusted, const char* relative);
// What a look for a symbolic link found: none, one, or nothing it could tell (errno).
enum class LinkBelow { eNone, eLink, eUnknown };
// Whether any entry below the folder `name` in the open folder `folder` is a symbolic
// link, the folder itself included, every folder below it opened without following
// one: eLink, with the first one's path below the folder in `found` (empty: the folder
// itself; cut to `room`); eNone, also where the folder is not there; eUnknown with
// errno where the system refused a look. Allocates nothing.
LinkBelow FindLinkInTreeAt(int folder, const char* name, char* found, size_t room);

bool SetFileTimes(const char* path, int64_t accessSeconds, int64_t modifiedSeconds);

// ---- a name as its folder holds it (FbxPlatformSpelling)
// The room of a name in a folder, its closing NUL included (NAME_MAX + 1).
inline constexpr size_t kNameRoom = 256;
// The spelling under which the folder `folder` (empty: the working folder; a link to
// it followed, as for any folder a user names) holds the entry the name `name` reaches
// (a link there as itself), into `stored`: the name itself where the folder lists that
// very name, as a file system that tells case apart does (a second name of the same
// file, a hard link, stays a name of its own); else, where the file system takes two
// spellings for one entry (exFAT and vfat take case for none), the spelling its listing
// shows for the entry that is the same file by device and inode, or, where each
// spelling shows a number of its own (a FUSE driver's node per name), for the one entry
// equal to the name but for ASCII case that shows the same kind, size and time of
// change (a spelling that differs past ASCII is then not found, and the name stays as
// given). Only where the name with its case turned reaches an entry is the listing
// read. 0, or the system's reason: one for which IsNoEntryAnswer holds says nothing is
// at the name; any other is a look or a read refused (a folder the user may not list),
// which tells nothing of the spelling. Allocates nothing.
int StoredSpelling(const char* folder, const char* name, char (&stored)[kNameRoom]);
// The folder's path as the system resolves it (links, "..", the working folder: a whole
// path from the root), each of its names then spelt as the folder above holds it
// (StoredSpelling), into `stored`; `respelt` where any name was spelt otherwise, as two
// spellings of one folder are two folders to a FUSE driver, which keeps a node per name.
// 0, or the system's reason, as StoredSpelling's (ENAMETOOLONG past kPathRoom).
int StoredFolderPath(const char* folder, char (&stored)[kPathRoom], bool& respelt);
bool IsNoEntryAnswer(int error);

// ---- files that appear whole or not at all
enum class Naming { eNamed, eTaken, eRefused };
// How many names a unique name is tried under before the folder is taken for full.
inline constexpr int kUniqueNameAttempts = 100;
// Rewrites the template's last six "X" with random letters and digits; false when it
// ends otherwise or no random bytes are had.
bool FillUniqueName(char* pathTemplate);
// The six characters FillUniqueName rewrote back to "X", for the next try to choose
// again.
void RestoreUniqueName(char* pathTemplate);
// Fills the template and calls `tryName` until it gives a name that is not taken, at
// most kUniqueNameAttempts times: its answer, eTaken when every name was. Unless
// eNamed, the template is given back. Calls nothing but `tryName` and the system.
template <typename TryName>
Naming TryUniqueNames(char* pathTemplate, TryName&& tryName) {
    Naming naming = Naming::eTaken;
    bool filled = false;
    for (int attempt = 0; attempt < kUniqueNameAttempts && naming == Naming::eTaken; ++attempt) {
        const bool fill = FillUniqueName(pathTemplate);
        filled = filled || fill;
        naming = fill ? tryName() : Naming::eRefused;
    }
    if (filled && naming != Naming::eNamed) RestoreUniqueName(pathTemplate);
    return naming;
}
// Creates a new file `nameTemplate` in the open folder, a name ending in "XXXXXX" that
// is rewritten to the name chosen; never an existing entry, nor through a symbolic
// link. Unlike CreateUniqueTempFile the file gets the permissions of any new file (0666
// less the umask), as it is meant to become an output under another name. The
// descriptor, open for writing, or -1, and the file's identity, birth time included,
// in `status`; system calls only, so it may run inside an UndoHold.
int CreateUniqueFileAt(int folder, char* nameTemplate, FileStatus& status);
// A file with no name yet in the folder (O_TMPFILE), open for writing, with the
// permissions CreateUniqueFileAt gives; its identity in `status`. A process that ends
// before the file is named leaves nothing. -1 where the file system offers none, or
// where the system could not name it (no /proc, as in a chroot or a build sandbox):
// the caller makes a named file instead, before writing anything.
int CreateUnnamedFile(const char* folder, FileStatus& status);
// Gives the unnamed file the path, never over an existing entry nor through a link;
// system calls only, so it may run inside an UndoHold.
Naming NameUnnamedFile(int descriptor, const char* path);
// The same in an open folder: a file with no name yet there, its identity in
// `status`, and its naming as `name` in that folder.
int CreateUnnamedFileAt(int folder, FileStatus& status);
Naming NameUnnamedFileAt(int descriptor, int folder, const char* name);
// A stream over the descriptor with the stdio mode text ("wb", "w"); null on failure,
// the descriptor then still the caller's, and `outOfMemory` (where given) set when the
// C library had not the memory for the stream.
std::FILE* StreamOnDescriptor(int descriptor, const char* mode, bool* outOfMemory = nullptr);
void CloseDescriptor(int descriptor);
// rename(2): `from` takes the place of `to` in one step. An entry named `to` is
// replaced itself, a symbolic link included (never what it points at); a folder is not.
// Only the reader of earlier builds' records (base/files/legacy) replaces a name so.
bool ReplacePath(const char* from, const char* to);
// The folder handle under which a name is a path as given (AT_FDCWD).
inline constexpr int kWorkingFolder = -100;
// Renames the entry `name` in `folder` itself (a link as a link) to a new name from
// nameTemplate, a name in the same folder ending in "XXXXXX" that is rewritten to the
// one chosen; never over an existing entry. Both names are looked up from `folder`, an
// open folder or kWorkingFolder. Allocates nothing. False when nothing is there or the
// rename is refused, and then the template is given back.
bool MoveToUniqueNameAt(int folder, const char* name, char* nameTemplate);
// The same to the one name `newName`: eTaken when an entry has it.
Naming MoveToNameAt(int folder, const char* name, const char* newName);
// The same from the entry `name` in `fromFolder` to `newName` in `toFolder`.
Naming MoveToNameAt(int fromFolder, const char* name, int toFolder, const char* newName);
// Whose the file system shows an entry to be: its maker's, or one fixed owner's for
// every entry, whatever the user makes (FUSE exFAT mounted with uid=, vfat), where the
// owner says nothing (JudgeOwnFolder tells).
enum class OwnerShown { eTheMakers, eFixed };
// The folder `name` in `folder` (an open folder or kWorkingFolder) opened for the
// calls above, without following a link (ELOOP), and only where it is the user's own
// (EPERM), whoever it shows where the owner `shown` is eFixed; the descriptor, or -1
// with the system's error.
int OpenOwnFolderAt(int folder, const char* name, OwnerShown shown);
// The folder `name` in `folder` opened without following a link in its last part,
// whoever owns it; the descriptor, or -1 with the system's error.
int OpenFolderAt(int folder, const char* name);
// The folder at the path opened as the path's text leads, through links too, to reach
// the names in it by the calls above (O_PATH): it needs no read of the folder.
int OpenFolderFollowing(const char* path);
// The identity of the entry `name` in the folder itself (a link as itself).
bool StatAt(int folder, const char* name, FileStatus& status);
// The regular file `name` in the folder opened for reading, no link followed and no
// wait (a FIFO there is refused, EINVAL); the descriptor, its status given, or -1.
int OpenPlainFileAt(int folder, const char* name, FileStatus& status);
// ---- what must survive a power cut (a commit's new files and its list)
// A name as one part of a path: not empty, at most 255 bytes, not "." or "..", no '/'
// and no NUL among its bytes. The one rule for names looked up below a folder.
bool IsPlainName(const char* name, size_t length);
// A record read back from the disk: opened once, for reading, without following a
// link in its last part and without waiting (a FIFO there opens at once), then judged
// on that open file. eOwn: a regular file of one name, owned by the user running, that
// others may write to no more than to the folder holding it (a file system without
// modes, as exFAT, shows 0777 for both; a sticky folder counts as one they may not
// write); its descriptor and status are given, else -1.
enum class OwnFile {
    eOwn,
    eMissing,
    eLink,
    eNotPlainFile,
    eMoreNames,
    eOtherOwner,
    eWritableByOthers,
    eUnreadable
};
int OpenOwnFile(const char* path, OwnFile& verdict, FileStatus& status);
// Reads up to `size` bytes from the offset (pread) until the end of the file; the
// count read, or -1 on failure.
int64_t ReadAt(int descriptor, uint64_t offset, void* data, uint64_t size);
// The error of the last call here that failed (errno), and its text.
int LastError();
const char* ErrorText(int error);
// A new file `name` in the open folder, never an existing entry nor through a link,
// private to the user (0600), open for writing; the descriptor or -1.
int CreatePrivateFileAt(int folder, const char* name);
// Writes the bytes whole at the offset (pwrite); false on any failure.
bool WriteAllAt(int descriptor, uint64_t offset, const void* data, uint64_t size);
// fsync(2): the file's bytes and its size on the disk; false on failure.
bool SyncDescriptor(int descriptor);
// fsync(2) of a folder: the names made, renamed and removed in it on the disk.
bool SyncFolder(const char* path);
// ---- a run's own folder (FbxRunFolder)
// A new folder in the open folder from the template (a name ending in "XXXXXX",
// rewritten to the name chosen), mode 0700, never an existing entry; false when it
// cannot be made. By name, so that the folder's own path may be as long as the names
// in it allow.
bool MakePrivateFolderAt(int folder, char* nameTemplate);
// The running process's id, and the id the system gave this boot (its 36 letters from
// /proc/sys/kernel/random/boot_id, then a terminating zero); false when the boot's
// cannot be read.
bool RunnerIdentity(int64_t& process, char (&boot)[37]);
// Whether a process with the id is running (another user's included); a process that
// has ended, or a refused look that says it has, is not.
bool ProcessIsAlive(int64_t process);
// Whether the entry `leaf` in the folder `parent` may be taken for a folder of the
// user's own runs, judged on the folder opened without following a link: eTrusted
// when it is a folder owned by the user running that others may not write to, or may
// only where they may write to the parent as much (a file system without modes, such
// as exFAT, shows 0777 for both), a sticky parent not counting as such. Another user's
// entry is told by its own status before it is opened; eUnreadable is a look the
// system refused (errno says why). Where the file system shows one fixed owner for
// every entry, not their maker (FUSE exFAT mounted with uid=, vfat), the owner says
// nothing: an entry of another owner is judged as the user's own where a file the
// user makes beside it shows that other owner too, and `shown` says eFixed. The file
// (the probe) is made new at the leaf's pattern, its last six letters chosen anew, its
// owner read from its own descriptor, never by its name (another who may remove the
// user's entries there could put one of theirs at the name in between), and removed
// at once only while the name still holds it; one a kill leaves is an empty file at
// the pattern, which a recovery clears (RemoveLeftProbeAt). A file the user may not
// make there leaves the entry another user's.
enum class FolderTrust { eTrusted, eMissing, eLink, eNotFolder, eOtherOwner, eWritableByOthers, eUnreadable };
FolderTrust JudgeOwnFolder(const char* parent, const char* leaf, OwnerShown& shown);
// The same for the entry `leaf` in the open folder `parent`, whatever its path's length.
FolderTrust JudgeOwnFolderAt(int parent, const char* leaf, OwnerShown& shown);
// The entry `leaf` in the open folder `parent` removed where it is what a kill leaves of
// the probe above: an empty regular file of one name, the user's own (or showing the
// owner a probe made now shows too), judged on the file opened. Whether it went.
bool RemoveLeftProbeAt(int parent, const char* leaf);
// The regular file `name` in the open folder `folder`, judged as above, opened for
// reading once, without following a link or waiting: eOwn when it is the user's and
// others may not write to it, or `othersMayWrite` (its folder is as open); where the
// folder's owner was `shown` eFixed, a file of that folder is the user's whoever it
// shows. Its descriptor, or -1.
int OpenOwnFileInAt(int folder, const char* name, bool othersMayWrite, OwnerShown shown, OwnFile& verdict,
                    FileStatus& status);
// Whether the user running may rename the entry at the path out of its folder as far
// as the folder's sticky bit tells (missing: true): false, errno EPERM, for another
// user's entry in a sticky folder of a third.
bool StickyAllowsMove(const char* path);
// fsync(2) of the file or folder `name` in an open folder, opened without following a
// link.
bool SyncAt(int folder, const char* name);
// syncfs(2) of the file system holding the folder: every file and folder written on it
// on the disk. eUntold where the system would not tell a write-back that failed (a
// kernel before Linux 5.8, whose syncfs answers 0 whatever happened) or has no such
// call: the caller flushes each file instead. eFailed with errno.
enum class FileSystemSync { eSynced, eFailed, eUntold };
FileSystemSync SyncFileSystemOf(const char* folder);
// The same for the file system holding the open folder.
FileSystemSync SyncFileSystemAt(int folder);
// flock(2): an exclusive advisory lock on the file, held by every process and thread
// that takes it through its own call, until the release. While another holds it, it
// is tried again for up to `waitMilliseconds` (eHeldElsewhere after that); eNoLock
// when the file cannot be opened or the file system offers no lock. The file is
// opened without blocking, so a FIFO there does not wait for a writer. The lock
// follows the name: one taken on a file the path no longer names (another renamed
// over it meanwhile, as editors save) is let go and the path's file locked instead.
enum class LockTake { eTaken, eHeldElsewhere, eNoLock, eRefused };
LockTake TakeExclusiveLock(const char* path, int32_t waitMilliseconds, int& lock);
// The same lock on a file already open, tried once: the descriptor stays the caller's,
// and closing it lets the lock go.
LockTake TryExclusiveLockOn(int descriptor);
void ReleaseExclusiveLock(int lock);
// The lock of a name, whatever file it names (a file renamed over it takes no lock
// away): flock on a regular lock file at the path, made when missing (0644, never
// over another entry nor through a link), waited for as above. The name shows the
// made file only with its mark whole and flushed, where a file can be made with no
// name and named later (O_TMPFILE: ext4, xfs, btrfs, tmpfs; /proc shown): a kill or a
// power cut then leaves the name free or holding the mark alone. Elsewhere (exFAT,
// vfat, NFS, most FUSE systems, no /proc) it is made at the name and marked at once:
// a kill between the two leaves an empty file, and a power cut before the mark is on
// the disk an empty or cut one. `ours` is set for the file this call made and for one
// that holds exactly the mark, or nothing, with no other link to it (a killed
// holder's, taken over): any other regular file there is locked as it stands and
// never written. A file this call made that another took over before it was locked
// is no longer at the path once this one holds its lock: another is made. A link
// (even a broken one), a folder, a FIFO, a socket or a device at the path, or a lock
// file that cannot be made or opened, is eRefused with why in `refusal` (and the
// system's error where it gave one); eNoLock only where the file system offers no
// lock, and a lock file made for it is not left behind. A lock file found gone once
// its lock is taken (its holder let go of it) is taken again from its name; a name
// that goes on changing past the wait is eHeldElsewhere, as other holders come and
// go.
enum class NameLockRefusal { eNone, eLink, eFolder, eNotRegular, eSystem };
LockTake TakeNameLock(const char* path, int32_t waitMilliseconds, int& lock, bool& ours,
                      NameLockRefusal& refusal, int& error);
// Lets go of a name's lock, first removing the lock file when `ours` and still at the
// path, so that a waiter finds it gone and makes another.
void ReleaseNameLock(int lock, const char* path, bool ours);
// For tests: each step of TakeNameLock that changes the disk or what a kill leaves (a
// lock file made, its mark written or flushed, its naming) is counted from the hook's
// setting, and the hook is called with its number (from 1) just before it, so that a
// test can end the process there, as a kill would. Process-wide: set from one thread
// while no name's lock is being taken; null turns it off.
using NameLockStepHook = void (*)(int32_t step);
void SetNameLockStepHookForTests(NameLockStepHook hook);

// A file opened for reading without blocking (a FIFO waits for no writer), to be read
// and looked at through its descriptor; -1 when it cannot be opened.
int OpenToRead(const char* path);
// fstat(2) of an open file, and whether it is a regular file.
bool StatDescriptor(int descriptor, FileStatus& status, bool& regular);
// Whether the path, through links as an open follows them, names the open file now.
// While it is open no other file can take its identity, so a file saved over the path
// meanwhile is told apart on any file system. False with the system's error in
// `refusal`, when given, where the look at the name was refused (a failing disk's EIO,
// EACCES): that says nothing of which file has the name; 0 for another file or none.
bool NamesOpenFile(const char* path, int descriptor, int* refusal = nullptr);

// stdio with 64-bit positions. The mode text is the usual fopen text ("rb", "w+t" ...).
// Null on failure, `outOfMemory` (where given) then set when the C library had not the
// memory for the stream.
std::FILE* OpenFile(const char* path, const char* mode, bool* outOfMemory = nullptr);
int SeekFile(std::FILE* file, int64_t offset, int origin);
int64_t TellFile(std::FILE* file);
// Writes the stream's pending bytes, then both pieces in one call to the system past
// the stream. `position` is where the file stands, negative when only the stream knows;
// it is set to where the bytes ended. The stream itself is left behind: the caller
// positions it (SeekFile) before using it for anything else. Bytes written, fewer on
// failure.
uint64_t WriteGathered(std::FILE* file, int64_t& position, const void* first, uint64_t firstSize,
                       const void* second, uint64_t secondSize);
// Writes the stream's pending bytes, then the piece at that file offset in one call to
// the system; where the file and the stream stand is left as it was. Bytes written,
// fewer on failure.
uint64_t WriteFileAt(std::FILE* file, int64_t offset, const void* data, uint64_t size);
bool TruncateFile(std::FILE* file, int64_t size);
// Asks the system to start writing the file's bytes it holds to the disk, without
// waiting (sync_file_range's SYNC_FILE_RANGE_WRITE), so that a later flush waits only
// for what came after; the stream's own pending bytes are not among them. A hint:
// nothing is promised, and a failure shows at the flush.
void StartWriteback(std::FILE* file);
// stdio's own lock on a file, held over a run of GetByteUnlocked calls so that each
// byte costs no lock of its own.
void LockFile(std::FILE* file);
void UnlockFile(std::FILE* file);
inline int GetByteUnlocked(std::FILE* file) {
    return getc_unlocked(file);
}

// A folder's entry; "." and ".." are passed over. A symbolic link is reported as a
// link, never as the folder it may point at.
struct DirectoryEntry {
    const char* name = nullptr;  // valid until the next call on the reader
    bool isFolder = false;
    bool isLink = false;
};

// The one reader of a folder's entries, taking no memory, for what must work while
// every allocation is refused (a run folder's removal): the entries come into the
// reader's own buffer, read by the system's call on the open folder (getdents64),
// where opendir takes its buffer from malloc.
class FolderReader {
public:
    // How the folder's path is opened: its last part never through a link (a run's own
    // folders), or followed as any path is (a folder the user names, which a link may
    // stand for).
    enum class LastPart { eNotFollowed, eFollowed };
    explicit FolderReader(const char* path, LastPart last = LastPart::eNotFollowed);
    // The folder `name` in the open folder `folder`.
    FolderReader(int folder, const char* name);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // False, with the system's error (LastError), where the folder could not be opened.
    bool IsOpen() const { return mFolder >= 0; }
    // The next entry; false at the end, or where the system refused a read: Refusal
    // then says why (0 at the end).
    bool Next(DirectoryEntry& entry);
    int Refusal() const { return mRefusal; }

    // What one read of a folder gives, taken an entry at a time; a tree's removal
    // reads every folder of it through one.
    static constexpr size_t kRoom = 4096;
    struct Block {
        size_t at = 0;
        size_t end = 0;
        alignas(8) char bytes[kRoom];
    };

private:
    int mFolder;
    int mRefusal = 0;
    Block mBlock;
};

}  // namespace vuvuvu::platform
