// Paths and folders: the status of an entry, names below a trusted folder, folders
// looked at without following a link, made and removed, and the working folder.

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vuvuvu/base/platform/internal/FbxPlatformFilesShared.h"
#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

namespace vuvuvu::platform {

namespace {

using detail::kPartBytes;
using detail::TakePart;

// One part of a relative name below a trusted folder: a plain name.
bool IsPlainPart(const char* part) {
    return IsPlainName(part, std::strlen(part));
}

// How many parts the relative name has; 0 when one is not a plain name.
size_t CountPlainParts(const char* relative) {
    if (!relative) return 0;
    char part[kPartBytes];
    size_t count = 0;
    for (bool last = false; !last; ++count) {
        // For "a/b" the first pass takes "a" and leaves `last` false, the second takes "b" and
        // sets it: 2. A part too long for the buffer also makes the whole name count 0.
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
    int folderFd = gSystemCalls.open(trusted, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    char part[kPartBytes];
    bool last = false;
    for (size_t i = 0; i < count && folderFd >= 0; ++i) {
        // The result can go unread: callers have had CountPlainParts go through the same name, so
        // each part fits.
        TakePart(relative, part, last);
        // An entry already there is accepted unless `mustBeNew`; whether it is a folder is left to
        // the openat below, which refuses a file or a link.
        if (make && gSystemCalls.mkdirat(folderFd, part, 0777) != 0 && (errno != EEXIST || mustBeNew)) {
            close(folderFd);
            return -1;
        }
        // Opened from the parent's descriptor, not by a path, so renaming a folder higher up
        // cannot lead the walk elsewhere. A failure leaves -1, which ends the loop and is the
        // answer.
        int childFd = gSystemCalls.openat(folderFd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
        close(folderFd);
        folderFd = childFd;
    }
    return folderFd;
}

}  // namespace

namespace detail {

bool TakePart(const char*& at, char (&part)[kPartBytes], bool& last) {
    const char* slash = std::strchr(at, '/');
    const size_t length = slash ? size_t(slash - at) : std::strlen(at);
    // A part of exactly kPartBytes is refused too, as the terminator needs a byte; `at` and `last`
    // then stay as they were.
    if (length >= kPartBytes) return false;
    std::memcpy(part, at, length);
    part[length] = '\0';
    // Only a part with no '/' after it is the last, so "a/" gives "a" and then an empty last part.
    last = !slash;
    at = slash ? slash + 1 : at + length;
    return true;
}

void FillStatus(const struct stat& info, FileStatus& status) {
    status.isFolder = S_ISDIR(info.st_mode);
    status.isLink = S_ISLNK(info.st_mode);
    status.size = static_cast<uint64_t>(info.st_size);
    status.accessSeconds = static_cast<int64_t>(info.st_atim.tv_sec);
    status.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    status.device = static_cast<uint64_t>(info.st_dev);
    status.inode = static_cast<uint64_t>(info.st_ino);
    // The birth fields are left unwritten here, so they mean something only where `hasBirth` is
    // true.
    status.hasBirth = false;
}

bool StatWithBirth(int folder, const char* name, int flags, FileStatus& status) {
    struct statx info;
    if (gSystemCalls.statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                           STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        // Only a system without statx gets the older call; any other error is the answer about the
        // entry itself.
        if (errno != ENOSYS) return false;
        struct stat plain;
        if (gSystemCalls.fstatat(folder, name, &plain, flags | AT_SYMLINK_NOFOLLOW) != 0) return false;
        FillStatus(plain, status);
        return true;
    }
    status.isFolder = S_ISDIR(info.stx_mode);
    status.isLink = S_ISLNK(info.stx_mode);
    status.size = info.stx_size;
    status.accessSeconds = info.stx_atime.tv_sec;
    status.modifiedSeconds = info.stx_mtime.tv_sec;
    // statx tells the device in two halves; joined, they compare with the st_dev that FillStatus
    // stores, as IsAnotherFileSystem needs.
    status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    status.inode = info.stx_ino;
    // statx can succeed on a file system that keeps no birth time, so the returned mask decides,
    // not the call's result.
    status.hasBirth = (info.stx_mask & STATX_BTIME) != 0;
    status.birthSeconds = status.hasBirth ? info.stx_btime.tv_sec : 0;
    status.birthNanoseconds = status.hasBirth ? info.stx_btime.tv_nsec : 0;
    return true;
}

bool ParentFolderOf(const char* path, char (&parent)[PATH_MAX]) {
    const char* slash = std::strrchr(path, '/');
    // The slash stays in the parent: "/a/b" gives "/a/" and "/a" gives "/", while a bare "b" gives
    // ".".
    const size_t length = slash ? size_t(slash - path) + 1 : 0;
    if (length >= sizeof parent) return false;
    if (slash) {
        std::memcpy(parent, path, length);
        parent[length] = '\0';
    } else {
        std::memcpy(parent, ".", 2);
    }
    return true;
}

}  // namespace detail

bool MakeFoldersBelow(const char* trusted, const char* relative) {
    // The whole name is checked before the first mkdirat, so a bad part at its end leaves no
    // folders made. A system error halfway does leave the earlier ones.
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
    // The exclusive rule covers the folders too: for "a/b/f" both "a" and "b" must be missing,
    // while for "f" alone no folder is made and only the file must be new.
    int folderFd = OpenFolderChain(trusted, relative, parts - 1, true, exclusive);
    if (folderFd < 0) return nullptr;
    // Non-blocking, so a FIFO planted under the name cannot stall the open.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (exclusive ? O_EXCL : 0);
    int fileFd = gSystemCalls.openat(folderFd, LastPart(relative), flags, 0666);
    close(folderFd);
    if (fileFd < 0) return nullptr;
    struct stat info;
    // A second hard link would let the writing reach a file known by another name. The check comes
    // before the truncation, and the open goes without O_TRUNC, so a refused file keeps its
    // contents.
    bool plain = gSystemCalls.fstat(fileFd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
    // F_SETFL without O_NONBLOCK turns blocking writes back on, now that the entry is known to be
    // a regular file.
    if (!plain || gSystemCalls.ftruncate(fileFd, 0) != 0 ||
        gSystemCalls.fcntl(fileFd, F_SETFL, O_WRONLY) != 0) {
        close(fileFd);
        return nullptr;
    }
    std::FILE* file = fdopen(fileFd, "wb");
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only on failure is
    // it still to be closed here.
    if (!file) close(fileFd);
    return file;
}

bool RemoveFileBelow(const char* trusted, const char* relative) {
    const size_t parts = CountPlainParts(relative);
    if (parts == 0) return false;
    int folderFd = OpenFolderChain(trusted, relative, parts - 1, false, false);
    if (folderFd < 0) return false;
    // Without AT_REMOVEDIR a folder is refused, and a link in the last part goes itself, not what
    // it points to.
    bool removed = gSystemCalls.unlinkat(folderFd, LastPart(relative), 0) == 0;
    close(folderFd);
    return removed;
}

bool StatPath(const char* path, FileStatus& status) {
    struct stat info;
    if (!path || gSystemCalls.stat(path, &info) != 0) return false;
    detail::FillStatus(info, status);
    return true;
}

bool StatPathNoFollow(const char* path, FileStatus& status) {
    return path && detail::StatWithBirth(AT_FDCWD, path, 0, status);
}

namespace {
// The mount the entry at the path lies on, where the system tells it (statx, Linux 5.8
// on): a folder bound from the same file system (a bind mount) shows its device, not
// its mount.
bool MountOf(const char* path, int flags, uint64_t& mount) {
    struct statx info;
    if (gSystemCalls.statx(AT_FDCWD, path, flags | AT_STATX_SYNC_AS_STAT, STATX_MNT_ID, &info) != 0 ||
        (info.stx_mask & STATX_MNT_ID) == 0)
        return false;
    mount = info.stx_mnt_id;
    return true;
}
}  // namespace

bool IsAnotherFileSystem(const char* folder, const char* parent) {
    FileStatus there;
    FileStatus beside;
    // The folder is looked at without following a link but the parent with, so a link to a mounted
    // folder answers false. So does a failed look: false is no proof of one file system.
    if (!folder || !parent || !StatPathNoFollow(folder, there) || !there.isFolder) return false;
    if (!StatPath(parent, beside)) return false;
    uint64_t thereMount = 0;
    uint64_t besideMount = 0;
    // Mounts are asked for only when the devices agree, and count only when both are known.
    return there.device != beside.device || (MountOf(folder, AT_SYMLINK_NOFOLLOW, thereMount) &&
                                             MountOf(parent, 0, besideMount) && thereMount != besideMount);
}

bool PathExists(const char* path) {
    // access follows links, so a dangling link is missing here, though ProbePath finds it by
    // lstat.
    return path && access(path, F_OK) == 0;
}

PathPresence ProbePath(const char* path) {
    if (!path) return PathPresence::eMissing;
    struct stat info;
    if (gSystemCalls.lstat(path, &info) == 0) return PathPresence::eExists;
    // These errors mean nothing can be found under the path; others, such as EACCES, leave open
    // whether an entry is there.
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
    // A copy is needed to end the path early: "/a//" becomes "/a", while "/" keeps its one
    // character.
    char trimmed[PATH_MAX];
    if (length >= sizeof trimmed) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(trimmed, path, length);
    trimmed[length] = '\0';
    return gSystemCalls.open(trimmed, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
}

}  // namespace

bool IsFolderNoFollow(const char* path) {
    return FolderNoFollowError(path) == 0;
}

int FolderNoFollowError(const char* path) {
    // Answered here because OpenFolderNoFollow returns -1 for these without setting errno, and an
    // older error would be read below.
    if (!path || !*path) return ENOENT;
    const int folderFd = OpenFolderNoFollow(path);
    if (folderFd < 0) return errno;
    close(folderFd);
    return 0;
}

bool IsNoFolderAnswer(int error) {
    // With these errors the path leads to no folder, or to a link not followed; others, such as
    // EACCES, do not settle it.
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG;
}

bool IsUnsharedOwnFolder(const char* path) {
    const int folderFd = OpenFolderNoFollow(path);
    if (folderFd < 0) return false;
    struct stat info;
    // Owner and mode are read from the open descriptor, so both belong to the folder that was
    // opened. Mode 0755 passes; 0775 fails on the group's write bit.
    const bool unshared = gSystemCalls.fstat(folderFd, &info) == 0 && info.st_uid == geteuid() &&
                          (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    close(folderFd);
    return unshared;
}

bool MakeFolder(const char* path) {
    // The umask takes bits off 0777, and an entry already there answers false.
    return path && gSystemCalls.mkdir(path, 0777) == 0;
}

bool RemoveFolder(const char* path) {
    return path && gSystemCalls.rmdir(path) == 0;
}

bool RemoveFolderAt(int folder, const char* name) {
    return name && gSystemCalls.unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

bool RemoveFile(const char* path) {
    return path && gSystemCalls.unlink(path) == 0;
}

FolderRead GetWorkingFolder(char* buffer, size_t size) {
    if (getcwd(buffer, size)) return FolderRead::eRead;
    // ERANGE is kept apart so that a caller can try again with a larger buffer.
    return errno == ERANGE ? FolderRead::eTooSmall : FolderRead::eFailed;
}

bool SetWorkingFolder(const char* path) {
    // The working folder belongs to the whole process, so this changes what relative paths mean in
    // every thread.
    return path && chdir(path) == 0;
}

bool ResolveFolder(const char* path, char* buffer) {
    // No size is passed in, so the caller's buffer must have kResolvedPathRoom bytes.
    static_assert(PATH_MAX <= kResolvedPathRoom, "realpath writes up to PATH_MAX bytes");
    static_assert(PATH_MAX == kPathRoom, "the longest path a call takes");
    struct stat info;
    // The buffer can be written though the answer is false, as when the path resolves to a regular
    // file.
    return path && *path && realpath(path, buffer) && gSystemCalls.stat(buffer, &info) == 0 &&
           S_ISDIR(info.st_mode);
}

const char* GetTemporaryFolder() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is passed over, since its meaning would shift with the working
    // folder. The pointer may be into the environment, so it is not the caller's to free.
    return fromEnvironment && fromEnvironment[0] == '/' ? fromEnvironment : "/tmp";
}

bool SetFileTimes(const char* path, int64_t accessSeconds, int64_t modifiedSeconds) {
    if (!path) return false;
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(accessSeconds);
    // Left unset, the nanoseconds could be out of range and refused, or be read as UTIME_NOW or
    // UTIME_OMIT.
    times[0].tv_nsec = 0;
    times[1].tv_sec = static_cast<time_t>(modifiedSeconds);
    times[1].tv_nsec = 0;
    // With flags 0 a link is followed, so its target gets the times.
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

}  // namespace vuvuvu::platform
