#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "vuvuvu/base/platform/internal/FbxPlatformRandom.h"

namespace vuvuvu::platform {

namespace {

void FillStatus(const struct stat& info, FileStatus& status) {
    status.isFolder = S_ISDIR(info.st_mode);
    status.isLink = S_ISLNK(info.st_mode);
    status.size = static_cast<uint64_t>(info.st_size);
    status.accessSeconds = static_cast<int64_t>(info.st_atim.tv_sec);
    status.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    status.device = static_cast<uint64_t>(info.st_dev);
    status.inode = static_cast<uint64_t>(info.st_ino);
    status.hasBirth = false;
}

// Set by a test standing in for a file system that keeps no birth time.
std::atomic<bool> gBirthDropped{false};

// stat with the birth time, where the file system keeps one (statx).
bool StatWithBirth(int folder, const char* name, int flags, FileStatus& status) {
    struct statx info;
    if (statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
              STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        if (errno != ENOSYS) return false;
        struct stat plain;
        if (fstatat(folder, name, &plain, flags | AT_SYMLINK_NOFOLLOW) != 0) return false;
        FillStatus(plain, status);
        return true;
    }
    status.isFolder = S_ISDIR(info.stx_mode);
    status.isLink = S_ISLNK(info.stx_mode);
    status.size = info.stx_size;
    status.accessSeconds = info.stx_atime.tv_sec;
    status.modifiedSeconds = info.stx_mtime.tv_sec;
    status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    status.inode = info.stx_ino;
    status.hasBirth = (info.stx_mask & STATX_BTIME) != 0 && !gBirthDropped.load(std::memory_order_relaxed);
    status.birthSeconds = status.hasBirth ? info.stx_btime.tv_sec : 0;
    status.birthNanoseconds = status.hasBirth ? info.stx_btime.tv_nsec : 0;
    return true;
}

// Empties the folder open as folderFd (owned: closed here) and reports nothing;
// the caller removes the folder itself.
void EmptyFolderAt(int folderFd) {
    DIR* folder = fdopendir(folderFd);
    if (!folder) {
        close(folderFd);
        return;
    }
    while (dirent* entry = readdir(folder)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat info;
        if (fstatat(dirfd(folder), name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(info.st_mode)) {
            unlinkat(dirfd(folder), name, 0);
            continue;
        }
        int childFd = openat(dirfd(folder), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (childFd < 0) continue;
        EmptyFolderAt(childFd);
        unlinkat(dirfd(folder), name, AT_REMOVEDIR);
    }
    closedir(folder);
}

// One part of a relative name below a trusted folder: a plain name.
bool IsPlainPart(const char* part) {
    return IsPlainName(part, std::strlen(part));
}

// The parts of relative names are walked in place, one at a time, so that making or
// opening a file below a folder takes no memory: a part is at most a name long.
constexpr size_t kPartBytes = NAME_MAX + 1;

// Copies the part that begins at `at` into `part` and moves `at` to the next one;
// `last` tells whether there is none. False for a part longer than a name can be.
bool TakePart(const char*& at, char (&part)[kPartBytes], bool& last) {
    const char* slash = std::strchr(at, '/');
    const size_t length = slash ? size_t(slash - at) : std::strlen(at);
    if (length >= kPartBytes) return false;
    std::memcpy(part, at, length);
    part[length] = '\0';
    last = !slash;
    at = slash ? slash + 1 : at + length;
    return true;
}

// How many parts the relative name has; 0 when one is not a plain name.
size_t CountPlainParts(const char* relative) {
    if (!relative) return 0;
    char part[kPartBytes];
    size_t count = 0;
    for (bool last = false; !last; ++count) {
        if (!TakePart(relative, part, last) || !IsPlainPart(part)) return 0;
    }
    return count;
}

// The last part of a relative name whose parts are plain.
const char* LastPart(const char* relative) {
    const char* slash = std::strrchr(relative, '/');
    return slash ? slash + 1 : relative;
}

// Opens the trusted folder, then each of the first `count` parts below it without
// following a link, making missing ones when asked; the last folder's descriptor
// (the caller's to close), or -1.
int OpenFolderChain(const char* trusted, const char* relative, size_t count, bool make, bool mustBeNew) {
    if (!trusted || !*trusted) return -1;
    int folderFd = open(trusted, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char part[kPartBytes];
    bool last = false;
    for (size_t i = 0; i < count && folderFd >= 0; ++i) {
        TakePart(relative, part, last);
        if (make && mkdirat(folderFd, part, 0777) != 0 && (errno != EEXIST || mustBeNew)) {
            close(folderFd);
            return -1;
        }
        int childFd = openat(folderFd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folderFd);
        folderFd = childFd;
    }
    return folderFd;
}

}  // namespace

bool MakeFoldersBelow(const char* trusted, const char* relative) {
    const size_t parts = CountPlainParts(relative);
    if (parts == 0) return false;
    int folderFd = OpenFolderChain(trusted, relative, parts, true, false);
    if (folderFd < 0) return false;
    close(folderFd);
    return true;
}

std::FILE* CreateFileBelow(const char* trusted, const char* relative, CreateRule rule) {
    const size_t parts = CountPlainParts(relative);
    if (parts == 0) return nullptr;
    bool exclusive = rule == CreateRule::eExclusive;
    int folderFd = OpenFolderChain(trusted, relative, parts - 1, true, exclusive);
    if (folderFd < 0) return nullptr;
    // Non-blocking, so a FIFO planted under the name cannot stall the open.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (exclusive ? O_EXCL : 0);
    int fileFd = openat(folderFd, LastPart(relative), flags, 0666);
    close(folderFd);
    if (fileFd < 0) return nullptr;
    struct stat info;
    bool plain = fstat(fileFd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
    if (!plain || ftruncate(fileFd, 0) != 0 || fcntl(fileFd, F_SETFL, O_WRONLY) != 0) {
        close(fileFd);
        return nullptr;
    }
    std::FILE* file = fdopen(fileFd, "wb");
    if (!file) close(fileFd);
    return file;
}

bool RemoveFileBelow(const char* trusted, const char* relative) {
    const size_t parts = CountPlainParts(relative);
    if (parts == 0) return false;
    int folderFd = OpenFolderChain(trusted, relative, parts - 1, false, false);
    if (folderFd < 0) return false;
    bool removed = unlinkat(folderFd, LastPart(relative), 0) == 0;
    close(folderFd);
    return removed;
}

bool StatPath(const char* path, FileStatus& status) {
    struct stat info;
    if (!path || stat(path, &info) != 0) return false;
    FillStatus(info, status);
    return true;
}

bool StatPathNoFollow(const char* path, FileStatus& status) {
    return path && StatWithBirth(AT_FDCWD, path, 0, status);
}

namespace {
std::atomic<bool> gFoldersOnOtherFileSystems{false};
}  // namespace

void SetFoldersOnOtherFileSystemsForTests(bool other) {
    gFoldersOnOtherFileSystems = other;
}

namespace {
// The mount the entry at the path lies on, where the system tells it (statx, Linux 5.8
// on): a folder bound from the same file system (a bind mount) shows its device, not
// its mount.
bool MountOf(const char* path, int flags, uint64_t& mount) {
    struct statx info;
    if (statx(AT_FDCWD, path, flags | AT_STATX_SYNC_AS_STAT, STATX_MNT_ID, &info) != 0 ||
        (info.stx_mask & STATX_MNT_ID) == 0)
        return false;
    mount = info.stx_mnt_id;
    return true;
}
}  // namespace

bool IsAnotherFileSystem(const char* folder, const char* parent) {
    FileStatus there;
    FileStatus beside;
    if (!folder || !parent || !StatPathNoFollow(folder, there) || !there.isFolder) return false;
    if (gFoldersOnOtherFileSystems) return true;
    if (!StatPath(parent, beside)) return false;
    uint64_t thereMount = 0;
    uint64_t besideMount = 0;
    return there.device != beside.device || (MountOf(folder, AT_SYMLINK_NOFOLLOW, thereMount) &&
                                             MountOf(parent, 0, besideMount) && thereMount != besideMount);
}

bool PathExists(const char* path) {
    return path && access(path, F_OK) == 0;
}

PathPresence ProbePath(const char* path) {
    if (!path) return PathPresence::eMissing;
    struct stat info;
    if (lstat(path, &info) == 0) return PathPresence::eExists;
    switch (errno) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case EINVAL:
            return PathPresence::eMissing;
        default:
            return PathPresence::eUnknown;
    }
}

namespace {

// The folder at the path, not through a link in its last part, open; -1 when none.
int OpenFolderNoFollow(const char* path) {
    if (!path || !*path) return -1;
    // A closing '/' would make the system follow a link in the last part. A name
    // the system would refuse as too long is no folder.
    size_t length = std::strlen(path);
    while (length > 1 && path[length - 1] == '/') --length;
    char trimmed[PATH_MAX];
    if (length >= sizeof trimmed) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(trimmed, path, length);
    trimmed[length] = '\0';
    return open(trimmed, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

bool IsFolderNoFollow(const char* path) {
    return FolderNoFollowError(path) == 0;
}

int FolderNoFollowError(const char* path) {
    if (!path || !*path) return ENOENT;
    const int folderFd = OpenFolderNoFollow(path);
    if (folderFd < 0) return errno;
    close(folderFd);
    return 0;
}

bool IsNoFolderAnswer(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG;
}

bool IsUnsharedOwnFolder(const char* path) {
    const int folderFd = OpenFolderNoFollow(path);
    if (folderFd < 0) return false;
    struct stat info;
    const bool unshared =
        fstat(folderFd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    close(folderFd);
    return unshared;
}

bool MakeFolder(const char* path) {
    return path && mkdir(path, 0777) == 0;
}

bool RemoveFolder(const char* path) {
    return path && rmdir(path) == 0;
}

bool RemoveFile(const char* path) {
    return path && unlink(path) == 0;
}

bool RemoveFolderTree(const char* path) {
    if (!path || !*path) return false;
    // Some FUSE file systems (exFAT's) skip entries of a folder read while its entries
    // go: it is read again while that leaves it not empty, a few times at most.
    for (int pass = 0; pass < 8; ++pass) {
        int folderFd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0) return false;
        EmptyFolderAt(folderFd);
        if (rmdir(path) == 0) return true;
        if (errno != ENOTEMPTY && errno != EEXIST) return false;
    }
    return false;
}

FolderRead GetWorkingFolder(char* buffer, size_t size) {
    if (getcwd(buffer, size)) return FolderRead::eRead;
    return errno == ERANGE ? FolderRead::eTooSmall : FolderRead::eFailed;
}

bool SetWorkingFolder(const char* path) {
    return path && chdir(path) == 0;
}

bool ResolveFolder(const char* path, char* buffer) {
    static_assert(PATH_MAX <= kResolvedPathRoom, "realpath writes up to PATH_MAX bytes");
    struct stat info;
    return path && *path && realpath(path, buffer) && stat(buffer, &info) == 0 && S_ISDIR(info.st_mode);
}

const char* GetTemporaryFolder() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    return fromEnvironment && fromEnvironment[0] == '/' ? fromEnvironment : "/tmp";
}

std::FILE* CreateUniqueTempFile(char* pathTemplate) {
    // mkstemp creates the file with O_EXCL and mode 0600, so no other process can
    // have prepared the name for us.
    int descriptor = mkstemp(pathTemplate);
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, "w+b");
    if (!file) {
        close(descriptor);
        unlink(pathTemplate);
        return nullptr;
    }
    return file;
}

namespace {

constexpr size_t kRandomLetters = 6;

// Whether the path ends in the six "X" a unique name rewrites.
bool IsUniqueTemplate(const char* pathTemplate) {
    const size_t length = pathTemplate ? std::strlen(pathTemplate) : 0;
    return length >= kRandomLetters && std::strcmp(pathTemplate + length - kRandomLetters, "XXXXXX") == 0;
}

// Rewrites the template's last six characters with random letters and digits.
bool FillRandomName(char* pathTemplate) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    char* name = pathTemplate + std::strlen(pathTemplate) - kRandomLetters;
    unsigned char random[kRandomLetters];
    if (!FillRandomBytes(random, sizeof random)) return false;
    for (size_t i = 0; i < kRandomLetters; ++i) name[i] = kLetters[random[i] % (sizeof kLetters - 1)];
    return true;
}

// Whether renameat2's error says the file system lacks the flag, not that the
// rename itself was refused.
bool FlagUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

const char* gOpenFilesFolder = "/proc/self/fd";

// The path under which the system shows the open descriptor; false when it does not fit.
bool OpenFilePath(int descriptor, char (&path)[PATH_MAX]) {
    const int length = std::snprintf(path, sizeof path, "%s/%d", gOpenFilesFolder, descriptor);
    return length > 0 && size_t(length) < sizeof path;
}

// A file with no name in the folder at `path` (from `at`), and what it is on the disk;
// only one that can be named later, so that no caller writes it for nothing.
int CreateUnnamedIn(int at, const char* path, FileStatus& status) {
    const int descriptor = openat(at, path, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) return -1;
    struct stat shown;
    char self[PATH_MAX];
    if (!StatWithBirth(descriptor, "", AT_EMPTY_PATH, status) || !OpenFilePath(descriptor, self) ||
        stat(self, &shown) != 0 || uint64_t(shown.st_dev) != status.device ||
        uint64_t(shown.st_ino) != status.inode) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

int CreateUniqueIn(int folder, char* nameTemplate, FileStatus* status) {
    if (!IsUniqueTemplate(nameTemplate)) return -1;
    int descriptor = -1;
    // mkstemp would do but for its mode 0600; O_EXCL also refuses a planted link.
    TryUniqueNames(nameTemplate, [&] {
        descriptor = openat(folder, nameTemplate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) return Naming::eNamed;
        return errno == EEXIST ? Naming::eTaken : Naming::eRefused;
    });
    if (descriptor >= 0 && status && !StatWithBirth(descriptor, "", AT_EMPTY_PATH, *status)) {
        unlinkat(folder, nameTemplate, 0);
        close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

void RestoreUniqueName(char* pathTemplate) {
    const size_t length = pathTemplate ? std::strlen(pathTemplate) : 0;
    if (length >= kRandomLetters) std::memset(pathTemplate + length - kRandomLetters, 'X', kRandomLetters);
}

int CreateUniqueFile(char* pathTemplate) {
    return CreateUniqueIn(AT_FDCWD, pathTemplate, nullptr);
}

int CreateUniqueFileAt(int folder, char* nameTemplate, FileStatus& status) {
    return CreateUniqueIn(folder, nameTemplate, &status);
}

int CreateUnnamedFile(const char* folder, FileStatus& status) {
    if (!folder || !*folder) return -1;
    return CreateUnnamedIn(AT_FDCWD, folder, status);
}

bool FillUniqueName(char* pathTemplate) {
    return IsUniqueTemplate(pathTemplate) && FillRandomName(pathTemplate);
}

Naming NameUnnamedFile(int descriptor, const char* path) {
    return NameUnnamedFileAt(descriptor, AT_FDCWD, path);
}

int CreateUnnamedFileAt(int folder, FileStatus& status) {
    return CreateUnnamedIn(folder, ".", status);
}

Naming NameUnnamedFileAt(int descriptor, int folder, const char* name) {
    if (descriptor < 0 || !name || !*name) return Naming::eRefused;
    // linkat with AT_EMPTY_PATH needs a privilege; the descriptor's /proc entry does not.
    char self[PATH_MAX];
    if (!OpenFilePath(descriptor, self)) return Naming::eRefused;
    if (linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW) == 0) return Naming::eNamed;
    return errno == EEXIST ? Naming::eTaken : Naming::eRefused;
}

void SetBirthTimeDroppedForTests(bool dropped) {
    gBirthDropped.store(dropped, std::memory_order_relaxed);
}

void SetOpenFilesFolderForTests(const char* folder) {
    gOpenFilesFolder = folder ? folder : "/proc/self/fd";
}

std::FILE* StreamOnDescriptor(int descriptor, const char* mode, bool* outOfMemory) {
    if (outOfMemory) *outOfMemory = false;
    if (descriptor < 0 || !mode) return nullptr;
    std::FILE* stream = fdopen(descriptor, mode);
    if (!stream && outOfMemory) *outOfMemory = errno == ENOMEM;
    return stream;
}

void CloseDescriptor(int descriptor) {
    if (descriptor >= 0) close(descriptor);
}

bool ReplacePath(const char* from, const char* to) {
    return from && to && rename(from, to) == 0;
}

Exchange ExchangePaths(const char* first, const char* second) {
    if (!first || !second) return Exchange::eRefused;
    if (renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE) == 0) return Exchange::eExchanged;
    return FlagUnsupported(errno) ? Exchange::eUnsupported : Exchange::eRefused;
}

static_assert(kWorkingFolder == AT_FDCWD);

bool MoveToUniqueNameAt(int folder, const char* name, char* nameTemplate) {
    if (!name) return false;
    return TryUniqueNames(nameTemplate, [&] { return MoveToNameAt(folder, name, nameTemplate); }) ==
           Naming::eNamed;
}

Naming AddNameAt(int folder, const char* name, const char* newName) {
    if (!name || !newName) return Naming::eRefused;
    if (linkat(folder, name, folder, newName, 0) == 0) return Naming::eNamed;
    return errno == EEXIST ? Naming::eTaken : Naming::eRefused;
}

Naming MoveToNameAt(int folder, const char* name, const char* newName) {
    if (!name || !newName) return Naming::eRefused;
    if (renameat2(folder, name, folder, newName, RENAME_NOREPLACE) == 0) return Naming::eNamed;
    if (errno == EEXIST) return Naming::eTaken;
    if (!FlagUnsupported(errno)) return Naming::eRefused;
    // Without the flag: a second name, never made over another, then the first goes.
    if (linkat(folder, name, folder, newName, 0) == 0) {
        if (unlinkat(folder, name, 0) == 0) return Naming::eNamed;
        unlinkat(folder, newName, 0);
        return Naming::eRefused;
    }
    if (errno == EEXIST) return Naming::eTaken;
    // Nor second names: the name is checked first. A random name in a folder the
    // caller writes to, taken by another in between, is past caring about.
    struct stat taken;
    if (fstatat(folder, newName, &taken, AT_SYMLINK_NOFOLLOW) == 0) return Naming::eTaken;
    return errno == ENOENT && renameat(folder, name, folder, newName) == 0 ? Naming::eNamed
                                                                           : Naming::eRefused;
}

bool StatAt(int folder, const char* name, FileStatus& status) {
    return name && StatWithBirth(folder, name, 0, status);
}

int OpenPlainFileAt(int folder, const char* name, FileStatus& status) {
    if (!name) return -1;
    const int descriptor = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return -1;
    struct stat info;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        FillStatus(info, status);
        return descriptor;
    }
    const int error = errno;
    close(descriptor);
    errno = error == 0 ? EINVAL : error;
    return -1;
}

bool IsPlainName(const char* name, size_t length) {
    if (!name || length == 0 || length > NAME_MAX) return false;
    if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) return false;
    return std::memchr(name, '/', length) == nullptr && std::memchr(name, '\0', length) == nullptr;
}

namespace {

// The open file judged as the user's own regular file: its descriptor, or -1 with it
// closed. `oneName`: a second name refuses it; `othersMayWrite`: modes that let others
// write do not.
int JudgedOwn(int descriptor, bool oneName, bool othersMayWrite, OwnFile& verdict, FileStatus& status) {
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        verdict = OwnFile::eUnreadable;
    } else if (!S_ISREG(info.st_mode)) {
        verdict = OwnFile::eNotPlainFile;
    } else if (oneName && info.st_nlink != 1) {
        verdict = OwnFile::eMoreNames;
    } else if (info.st_uid != geteuid()) {
        verdict = OwnFile::eOtherOwner;
    } else if (!othersMayWrite && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        verdict = OwnFile::eWritableByOthers;
    } else {
        verdict = OwnFile::eOwn;
        FillStatus(info, status);
        return descriptor;
    }
    close(descriptor);
    return -1;
}

}  // namespace

int OpenOwnFile(const char* path, OwnFile& verdict, FileStatus& status) {
    verdict = OwnFile::eUnreadable;
    if (!path || !*path) return -1;
    const int descriptor = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        // O_NOFOLLOW's answer for a link; ENXIO for a socket.
        const int error = errno;
        verdict = error == ENOENT  ? OwnFile::eMissing
                  : error == ELOOP ? OwnFile::eLink
                  : error == ENXIO ? OwnFile::eNotPlainFile
                                   : OwnFile::eUnreadable;
        // Another user's record (0600) is refused before it is opened: said as theirs,
        // from the name, which only picks the message.
        struct stat info;
        if (error == EACCES && lstat(path, &info) == 0 && info.st_uid != geteuid())
            verdict = OwnFile::eOtherOwner;
        return -1;
    }
    return JudgedOwn(descriptor, true, false, verdict, status);
}

bool MakePrivateFolder(char* pathTemplate) {
    return IsUniqueTemplate(pathTemplate) && mkdtemp(pathTemplate) != nullptr;
}

bool RunnerIdentity(int64_t& process, char (&boot)[37]) {
    process = int64_t(getpid());
    boot[0] = '\0';
    const int descriptor = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    char text[40];
    const int64_t got = ReadAt(descriptor, 0, text, sizeof text);
    close(descriptor);
    if (got < 36) return false;
    for (int i = 0; i < 36; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) return false;
        boot[i] = c;
    }
    boot[36] = '\0';
    return true;
}

bool ProcessIsAlive(int64_t process) {
    if (process <= 0 || process > int64_t(INT_MAX)) return false;
    return kill(pid_t(process), 0) == 0 || errno == EPERM;
}

FolderTrust JudgeOwnFolder(const char* parent, const char* leaf) {
    if (!parent || !leaf) {
        errno = EINVAL;
        return FolderTrust::eUnreadable;
    }
    const int parentFolder = open(*parent ? parent : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFolder < 0) return FolderTrust::eUnreadable;
    struct stat parentInfo;
    const bool parentKnown = fstat(parentFolder, &parentInfo) == 0;
    // The owner first, from the entry itself: another user's folder that this user may
    // not open is theirs, not a look refused.
    struct stat entry;
    if (fstatat(parentFolder, leaf, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!S_ISDIR(entry.st_mode) || entry.st_uid != geteuid())) {
        close(parentFolder);
        return S_ISLNK(entry.st_mode)    ? FolderTrust::eLink
               : !S_ISDIR(entry.st_mode) ? FolderTrust::eNotFolder
                                         : FolderTrust::eOtherOwner;
    }
    const int folder =
        openat(parentFolder, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int error = errno;
    close(parentFolder);
    if (folder < 0) {
        errno = error;
        return error == ENOENT    ? FolderTrust::eMissing
               : error == ELOOP   ? FolderTrust::eLink
               : error == ENOTDIR ? FolderTrust::eNotFolder
                                  : FolderTrust::eUnreadable;
    }
    struct stat info;
    const bool known = fstat(folder, &info) == 0;
    close(folder);
    if (!known || !parentKnown) return FolderTrust::eUnreadable;
    if (!S_ISDIR(info.st_mode)) return FolderTrust::eNotFolder;
    if (info.st_uid != geteuid()) return FolderTrust::eOtherOwner;
    const mode_t others = info.st_mode & (S_IWGRP | S_IWOTH);
    const mode_t parentOthers =
        (parentInfo.st_mode & S_ISVTX) != 0 ? 0 : parentInfo.st_mode & (S_IWGRP | S_IWOTH);
    return (others & ~parentOthers) == 0 ? FolderTrust::eTrusted : FolderTrust::eWritableByOthers;
}

int OpenOwnFileIn(const char* path, bool othersMayWrite, OwnFile& verdict, FileStatus& status) {
    verdict = OwnFile::eUnreadable;
    if (!path || !*path) return -1;
    const int descriptor = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        verdict = errno == ENOENT  ? OwnFile::eMissing
                  : errno == ELOOP ? OwnFile::eLink
                                   : OwnFile::eUnreadable;
        return -1;
    }
    return JudgedOwn(descriptor, false, othersMayWrite, verdict, status);
}

bool StickyAllowsMove(const char* path) {
    if (!path || !*path) return true;
    struct stat entry;
    if (lstat(path, &entry) != 0) return true;
    const char* slash = std::strrchr(path, '/');
    // On the stack: a run folder's commit calls this inside an import, whose memory
    // the library's handlers count. A longer parent the system would refuse anyway.
    char parent[PATH_MAX];
    const size_t parentLength = slash ? size_t(slash - path) + 1 : 0;
    if (parentLength >= sizeof parent) return true;
    if (slash) {
        std::memcpy(parent, path, parentLength);
        parent[parentLength] = '\0';
    } else {
        std::memcpy(parent, ".", 2);
    }
    struct stat folder;
    if (stat(parent, &folder) != 0) return true;
    const uid_t user = geteuid();
    if ((folder.st_mode & S_ISVTX) == 0 || user == 0 || entry.st_uid == user || folder.st_uid == user)
        return true;
    errno = EPERM;
    return false;
}

bool SyncPath(const char* path) {
    if (!path || !*path) return false;
    const int descriptor = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool synced = fsync(descriptor) == 0;
    const int error = errno;
    close(descriptor);
    errno = error;
    return synced;
}

namespace {

std::atomic<bool> gFileSystemSyncUntold{false};

// Whether the running kernel's syncfs tells a write-back that failed: Linux 5.8 on.
bool SyncFileSystemTellsErrors() {
    static const bool tells = [] {
        struct utsname system;
        if (uname(&system) != 0) return false;
        unsigned major = 0;
        unsigned minor = 0;
        if (std::sscanf(system.release, "%u.%u", &major, &minor) != 2) return false;
        return major > 5 || (major == 5 && minor >= 8);
    }();
    return tells;
}

}  // namespace

void SetFileSystemSyncUntoldForTests(bool untold) {
    gFileSystemSyncUntold = untold;
}

FileSystemSync SyncFileSystemOf(const char* folder) {
    if (gFileSystemSyncUntold || !SyncFileSystemTellsErrors()) return FileSystemSync::eUntold;
    if (!folder || !*folder) {
        errno = EINVAL;
        return FileSystemSync::eFailed;
    }
    const int descriptor = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return FileSystemSync::eFailed;
    const bool synced = syncfs(descriptor) == 0;
    const int error = errno;
    close(descriptor);
    errno = error;
    if (synced) return FileSystemSync::eSynced;
    return error == ENOSYS ? FileSystemSync::eUntold : FileSystemSync::eFailed;
}

int64_t ReadAt(int descriptor, uint64_t offset, void* data, uint64_t size) {
    char* next = static_cast<char*>(data);
    uint64_t got = 0;
    while (got < size) {
        const ssize_t done = pread(descriptor, next + got, size - got, off_t(offset + got));
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return -1;
        if (done == 0) break;
        got += uint64_t(done);
    }
    return int64_t(got);
}

bool TruncateDescriptor(int descriptor, uint64_t size) {
    return descriptor >= 0 && ftruncate(descriptor, off_t(size)) == 0;
}

int LastError() {
    return errno;
}

const char* ErrorText(int error) {
    const char* text = strerrordesc_np(error);
    return text ? text : "unknown error";
}

int CreateNewFile(const char* path) {
    if (!path || !*path) return -1;
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool WriteAllAt(int descriptor, uint64_t offset, const void* data, uint64_t size) {
    const char* next = static_cast<const char*>(data);
    for (uint64_t written = 0; written < size;) {
        const ssize_t done = pwrite(descriptor, next + written, size - written, off_t(offset + written));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        written += uint64_t(done);
    }
    return true;
}

bool SyncDescriptor(int descriptor) {
    return descriptor >= 0 && fsync(descriptor) == 0;
}

bool SyncFolder(const char* path) {
    if (!path || !*path) return false;
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool synced = fsync(folder) == 0;
    close(folder);
    return synced;
}

namespace {

// Whether the open file is still the one the path names (through links, or the entry
// itself): a file saved by writing a new one and renaming it over (as editors save)
// leaves the lock on the old one. While the file is open no other can have its number.
bool StillNamedBy(int descriptor, const char* path, bool followLinks = true) {
    struct stat held;
    struct stat named;
    const int looked = followLinks ? stat(path, &named) : lstat(path, &named);
    return fstat(descriptor, &held) == 0 && looked == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// The lock on the file `openFile` opens for the path (-1: no lock), tried again while
// another holds it until `waitMilliseconds` have passed. flock has no timeout of its
// own; a poll, growing to a tenth of a second between tries, keeps the signals the
// caller leaves open free to end the wait. One taken on a file the path names no
// longer is let go and the path's file tried at once: past the wait, that answers
// `swappedPast`.
template <typename OpenFile>
LockTake WaitForLock(const char* path, bool followLinks, int32_t waitMilliseconds, LockTake swappedPast,
                     OpenFile openFile, int& lock) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMilliseconds);
    std::chrono::milliseconds pause(1);
    for (;;) {
        const int descriptor = openFile();
        if (descriptor < 0) return LockTake::eNoLock;
        int error = 0;
        while (flock(descriptor, LOCK_EX | LOCK_NB) != 0 && (error = errno) == EINTR) error = 0;
        if (error == 0 && StillNamedBy(descriptor, path, followLinks)) {
            lock = descriptor;
            return LockTake::eTaken;
        }
        close(descriptor);
        if (error != 0 && error != EWOULDBLOCK) return LockTake::eNoLock;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return error == 0 ? swappedPast : LockTake::eHeldElsewhere;
        if (error == 0) continue;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

}  // namespace

LockTake TakeExclusiveLock(const char* path, int32_t waitMilliseconds, int& lock) {
    lock = -1;
    if (!path) return LockTake::eNoLock;
    // Another file has the name now: its lock is the one, taken from the start (a name
    // swapped without end gives none).
    return WaitForLock(
        path, true, waitMilliseconds, LockTake::eNoLock,
        [path] { return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }, lock);
}

LockTake TryExclusiveLockOn(int descriptor) {
    if (descriptor < 0) return LockTake::eNoLock;
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return LockTake::eHeldElsewhere;
        if (errno != EINTR) return LockTake::eNoLock;
    }
    return LockTake::eTaken;
}

void ReleaseExclusiveLock(int lock) {
    if (lock >= 0) close(lock);
}

namespace {

// What a name's lock file holds, so that one left by a killed holder is known as
// such and removed by the next, and no other file at the name ever is.
constexpr char kNameLockMark[] = "vuvuvu name lock: removed when its holder ends\n";
constexpr uint64_t kNameLockMarkSize = sizeof kNameLockMark - 1;

// Whether a lock file found at the name is a killed holder's: exactly the mark, and
// no other name for it, so that removing it takes nothing of anyone's.
bool HoldsOnlyTheMark(int descriptor) {
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        uint64_t(info.st_size) != kNameLockMarkSize)
        return false;
    char held[kNameLockMarkSize];
    return ReadAt(descriptor, 0, held, kNameLockMarkSize) == int64_t(kNameLockMarkSize) &&
           std::memcmp(held, kNameLockMark, kNameLockMarkSize) == 0;
}

NameLockRefusal RefusalOfKind(mode_t mode) {
    if (S_ISLNK(mode)) return NameLockRefusal::eLink;
    if (S_ISDIR(mode)) return NameLockRefusal::eFolder;
    return NameLockRefusal::eNotRegular;
}

}  // namespace

LockTake TakeNameLock(const char* path, int32_t waitMilliseconds, int& lock, bool& ours,
                      NameLockRefusal& refusal, int& error) {
    lock = -1;
    ours = false;
    refusal = NameLockRefusal::eNone;
    error = 0;
    if (!path || !*path) return LockTake::eNoLock;
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool made = false;
    struct stat madeFile {};
    const auto refuse = [&](NameLockRefusal why, int number) {
        refusal = why;
        error = number;
        return -1;
    };
    const auto openLockFile = [&] {
        for (;;) {
            made = false;
            // Only a regular file is opened: a device is never opened, so opening has
            // no effect of its own.
            struct stat entry;
            if (lstat(path, &entry) != 0) {
                if (errno != ENOENT) return refuse(NameLockRefusal::eSystem, errno);
                const int descriptor = open(path, O_RDWR | O_CREAT | O_EXCL | kFlags, 0644);
                if (descriptor < 0 && errno == EEXIST) continue;
                if (descriptor < 0) return refuse(NameLockRefusal::eSystem, errno);
                // Marked before any other can see it for long: a mark the disk refused
                // still leaves the file this run's to remove.
                made = fstat(descriptor, &madeFile) == 0;
                WriteAllAt(descriptor, 0, kNameLockMark, kNameLockMarkSize);
                return descriptor;
            }
            if (!S_ISREG(entry.st_mode)) return refuse(RefusalOfKind(entry.st_mode), 0);
            const int descriptor = open(path, O_RDONLY | kFlags);
            // Removed by its holder as it let go, between the look and the open.
            if (descriptor < 0 && errno == ENOENT) continue;
            if (descriptor < 0 && errno == ELOOP) return refuse(NameLockRefusal::eLink, 0);
            if (descriptor < 0) return refuse(NameLockRefusal::eSystem, errno);
            if (fstat(descriptor, &entry) != 0 || !S_ISREG(entry.st_mode)) {
                close(descriptor);
                return refuse(NameLockRefusal::eNotRegular, 0);
            }
            return descriptor;
        }
    };
    // Taken on a file its holder removed as it let go: the name's file now is the one,
    // tried at once, and past the wait held elsewhere, as other holders come and go.
    const LockTake taken =
        WaitForLock(path, false, waitMilliseconds, LockTake::eHeldElsewhere, openLockFile, lock);
    if (refusal != NameLockRefusal::eNone) return LockTake::eRefused;
    if (taken == LockTake::eTaken) ours = made || HoldsOnlyTheMark(lock);
    // No lock on this file system: the file made for one is not left behind.
    struct stat named;
    if (taken == LockTake::eNoLock && made && lstat(path, &named) == 0 && named.st_dev == madeFile.st_dev &&
        named.st_ino == madeFile.st_ino)
        unlink(path);
    return taken;
}

void ReleaseNameLock(int lock, const char* path, bool ours) {
    if (lock < 0) return;
    if (ours && path && StillNamedBy(lock, path, false)) unlink(path);
    close(lock);
}

int OpenToRead(const char* path) {
    return path ? open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
}

bool StatDescriptor(int descriptor, FileStatus& status, bool& regular) {
    struct stat info;
    regular = false;
    if (descriptor < 0 || fstat(descriptor, &info) != 0) return false;
    FillStatus(info, status);
    regular = S_ISREG(info.st_mode);
    return true;
}

bool NamesOpenFile(const char* path, int descriptor) {
    return descriptor >= 0 && path && StillNamedBy(descriptor, path);
}

bool SetFileTimes(const char* path, int64_t accessSeconds, int64_t modifiedSeconds) {
    if (!path) return false;
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(accessSeconds);
    times[0].tv_nsec = 0;
    times[1].tv_sec = static_cast<time_t>(modifiedSeconds);
    times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

std::FILE* OpenFile(const char* path, const char* mode, bool* outOfMemory) {
    if (outOfMemory) *outOfMemory = false;
    if (!path || !mode) return nullptr;
    std::FILE* stream = std::fopen(path, mode);
    if (!stream && outOfMemory) *outOfMemory = errno == ENOMEM;
    return stream;
}

int SeekFile(std::FILE* file, int64_t offset, int origin) {
    static_assert(sizeof(off_t) == 8, "64-bit file offsets are required");
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return fseeko(file, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int64_t TellFile(std::FILE* file) {
    return static_cast<int64_t>(ftello(file));
}

uint64_t WriteGathered(std::FILE* file, int64_t& position, const void* first, uint64_t firstSize,
                       const void* second, uint64_t secondSize) {
    if (position < 0) {
        if (std::fflush(file) != 0) return 0;
        const off_t at = ftello(file);
        if (at < 0) return 0;
        position = int64_t(at);
    }
    struct iovec pieces[2] = {{const_cast<void*>(first), firstSize}, {const_cast<void*>(second), secondSize}};
    struct iovec* next = pieces;
    int count = 2;
    uint64_t written = 0;
    while (count > 0) {
        if (next->iov_len == 0) {
            ++next;
            --count;
            continue;
        }
        const ssize_t done = writev(fileno(file), next, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        written += uint64_t(done);
        for (size_t left = size_t(done); left > 0;) {
            const size_t taken = left < next->iov_len ? left : next->iov_len;
            next->iov_base = static_cast<char*>(next->iov_base) + taken;
            next->iov_len -= taken;
            left -= taken;
            if (next->iov_len == 0 && count > 1) {
                ++next;
                --count;
            }
        }
    }
    position += int64_t(written);
    return written;
}

uint64_t WriteFileAt(std::FILE* file, int64_t offset, const void* data, uint64_t size) {
    if (offset < 0 || std::fflush(file) != 0) return 0;
    const char* next = static_cast<const char*>(data);
    uint64_t written = 0;
    while (written < size) {
        const ssize_t done =
            pwrite(fileno(file), next + written, size - written, off_t(offset) + off_t(written));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        written += uint64_t(done);
    }
    return written;
}

bool TruncateFile(std::FILE* file, int64_t size) {
    if (size < 0 || std::fflush(file) != 0) return false;
    return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

void StartWriteback(std::FILE* file) {
    if (!file) return;
    const int error = errno;
    sync_file_range(fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
    errno = error;
}

void LockFile(std::FILE* file) {
    flockfile(file);
}

void UnlockFile(std::FILE* file) {
    funlockfile(file);
}

struct DirectoryListing {
    DIR* folder;
};

DirectoryListing* OpenDirectory(const char* path) {
    if (!path) return nullptr;
    DIR* folder = opendir(path);
    if (!folder) return nullptr;
    // From malloc, as the folder's own buffer: a recovery inside an import takes
    // nothing from the program's operator new, which no memory line counts.
    auto* listing = static_cast<DirectoryListing*>(std::malloc(sizeof(DirectoryListing)));
    if (!listing) {
        closedir(folder);
        errno = ENOMEM;
        return nullptr;
    }
    listing->folder = folder;
    return listing;
}

bool NextDirectoryEntry(DirectoryListing* listing, DirectoryEntry& entry) {
    if (!listing) return false;
    while (dirent* found = readdir(listing->folder)) {
        if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0) continue;
        struct stat info;
        bool known = fstatat(dirfd(listing->folder), found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0;
        entry.name = found->d_name;
        entry.isFolder = known && S_ISDIR(info.st_mode);
        entry.isLink = known && S_ISLNK(info.st_mode);
        return true;
    }
    return false;
}

void CloseDirectory(DirectoryListing* listing) {
    if (!listing) return;
    closedir(listing->folder);
    std::free(listing);
}

}  // namespace vuvuvu::platform
