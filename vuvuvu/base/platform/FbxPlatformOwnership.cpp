// Whose a file or folder is, and whether the user running may trust it: records
// read back, a run's own folder and the process that made it.

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

// What others may write to in the folder whose status is given: a sticky folder lets
// them remove or rename none of the user's entries.
mode_t OthersMayWriteIn(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 ? 0 : folder.st_mode & kOthersWrite;
}

// The open file judged as the user's own regular file: its descriptor, or -1 with it
// closed. `oneName`: a second name refuses it; `othersMay`: the write bits for group
// and others its modes may show.
int JudgedOwn(int descriptor, bool oneName, mode_t othersMay, OwnerShown shown, OwnFile& verdict,
              FileStatus& status) {
    struct stat info;
    if (gSystemCalls.fstat(descriptor, &info) != 0) {
        verdict = OwnFile::eUnreadable;
    } else if (!S_ISREG(info.st_mode)) {
        verdict = OwnFile::eNotPlainFile;
    } else if (oneName && info.st_nlink != 1) {
        verdict = OwnFile::eMoreNames;
    } else if (shown == OwnerShown::eTheMakers && info.st_uid != geteuid()) {
        verdict = OwnFile::eOtherOwner;
    } else if ((info.st_mode & kOthersWrite & ~othersMay) != 0) {
        verdict = OwnFile::eWritableByOthers;
    } else {
        verdict = OwnFile::eOwn;
        detail::FillStatus(info, status);
        return descriptor;
    }
    close(descriptor);
    return -1;
}

constexpr int kOwnFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The probe's name: the leaf's own pattern, its last six letters to be chosen anew, so
// that one a kill leaves is at the pattern, where a recovery clears it.
bool ProbeTemplate(const char* leaf, char (&probe)[NAME_MAX + 1]) {
    const size_t leafLength = std::strlen(leaf);
    const size_t kept = leafLength > 6 ? leafLength - 6 : 0;
    const int length = std::snprintf(probe, sizeof probe, "%.*sXXXXXX", int(kept), leaf);
    if (length >= 0 && size_t(length) < sizeof probe) return true;
    errno = ENAMETOOLONG;
    return false;
}

// The entry `name` in the open folder removed only while it is still the file `made`
// describes, which the caller holds open, so that no other file has its number: an
// entry another put at the name meanwhile stays. Whether it went.
bool RemoveIfStill(int folder, const char* name, const struct stat& made) {
    struct stat named;
    return gSystemCalls.fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == made.st_dev && named.st_ino == made.st_ino &&
           gSystemCalls.unlinkat(folder, name, 0) == 0;
}

// An entry in the open folder `parentFolder` showing `owner`, not the user: the user's
// own (eTrusted, `shown` eFixed) where the file system shows that owner for a file the
// user makes there too, so that it shows one for every entry; else another user's. A
// file the user may not make there leaves the entry theirs: a run folder is trusted no
// more than the user may write beside it. Another refusal is a look refused
// (eUnreadable, errno).
FolderTrust JudgeShownOwner(int parentFolder, const char* leaf, uid_t owner, OwnerShown& shown) {
    // Made new and read from its own descriptor, never by its name: whoever may remove
    // the user's entries there could put an entry of theirs at the name in between.
    // Made in the open folder, it needs no path, however long the folder's.
    char probe[NAME_MAX + 1];
    if (!ProbeTemplate(leaf, probe)) return FolderTrust::eUnreadable;
    int descriptor = -1;
    TryUniqueNames(probe, [&] {
        descriptor = gSystemCalls.openat(parentFolder, probe,
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) return Naming::eNamed;
        return errno == EEXIST ? Naming::eTaken : Naming::eRefused;
    });
    if (descriptor < 0) {
        return errno == EACCES || errno == EPERM || errno == EROFS ? FolderTrust::eOtherOwner
                                                                   : FolderTrust::eUnreadable;
    }
    struct stat info;
    const bool known = gSystemCalls.fstat(descriptor, &info) == 0;
    const int error = errno;
    // Unknown, it cannot be told from another's: left for a recovery to judge.
    if (known) RemoveIfStill(parentFolder, probe, info);
    close(descriptor);
    if (!known) {
        errno = error;
        return FolderTrust::eUnreadable;
    }
    if (info.st_uid != owner) return FolderTrust::eOtherOwner;
    shown = OwnerShown::eFixed;
    return FolderTrust::eTrusted;
}

}  // namespace

int OpenOwnFile(const char* path, OwnFile& verdict, FileStatus& status) {
    verdict = OwnFile::eUnreadable;
    if (!path || !*path) return -1;
    // The file is opened from its folder's, so that what others may write there is
    // known of the folder that holds it.
    char folderPath[PATH_MAX];
    if (!detail::ParentFolderOf(path, folderPath)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const char* const slash = std::strrchr(path, '/');
    const char* const leaf = slash ? slash + 1 : path;
    const int folder = gSystemCalls.open(folderPath, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    struct stat folderInfo;
    int descriptor = -1;
    if (folder >= 0 && gSystemCalls.fstat(folder, &folderInfo) == 0)
        descriptor =
            gSystemCalls.openat(folder, leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    const int error = errno;
    if (folder >= 0) close(folder);
    if (descriptor < 0) {
        // O_NOFOLLOW's answer for a link; ENXIO for a socket.
        verdict = error == ENOENT  ? OwnFile::eMissing
                  : error == ELOOP ? OwnFile::eLink
                  : error == ENXIO ? OwnFile::eNotPlainFile
                                   : OwnFile::eUnreadable;
        // Another user's record (0600) is refused before it is opened: said as theirs,
        // from the name, which only picks the message.
        struct stat info;
        if (error == EACCES && gSystemCalls.lstat(path, &info) == 0 && info.st_uid != geteuid())
            verdict = OwnFile::eOtherOwner;
        errno = error;
        return -1;
    }
    return JudgedOwn(descriptor, true, OthersMayWriteIn(folderInfo), OwnerShown::eTheMakers, verdict, status);
}

bool MakePrivateFolderAt(int folder, char* nameTemplate) {
    if (!detail::IsUniqueTemplate(nameTemplate)) return false;
    return TryUniqueNames(nameTemplate, [folder, nameTemplate] {
               if (gSystemCalls.mkdirat(folder, nameTemplate, 0700) == 0) return Naming::eNamed;
               return errno == EEXIST ? Naming::eTaken : Naming::eRefused;
           }) == Naming::eNamed;
}

bool RunnerIdentity(int64_t& process, char (&boot)[37]) {
    process = int64_t(getpid());
    boot[0] = '\0';
    const int descriptor = gSystemCalls.open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC, 0);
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

FolderTrust JudgeOwnFolder(const char* parent, const char* leaf, OwnerShown& shown) {
    shown = OwnerShown::eTheMakers;
    if (!parent) {
        errno = EINVAL;
        return FolderTrust::eUnreadable;
    }
    const int parentFolder = gSystemCalls.open(*parent ? parent : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (parentFolder < 0) return FolderTrust::eUnreadable;
    const FolderTrust trust = JudgeOwnFolderAt(parentFolder, leaf, shown);
    const int error = errno;
    close(parentFolder);
    errno = error;
    return trust;
}

FolderTrust JudgeOwnFolderAt(int parentFolder, const char* leaf, OwnerShown& shown) {
    shown = OwnerShown::eTheMakers;
    if (!leaf) {
        errno = EINVAL;
        return FolderTrust::eUnreadable;
    }
    struct stat parentInfo;
    const bool parentKnown = gSystemCalls.fstat(parentFolder, &parentInfo) == 0;
    // The owner first, from the entry itself: another user's folder that this user may
    // not open is theirs, not a look refused.
    struct stat entry;
    if (gSystemCalls.fstatat(parentFolder, leaf, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        FolderTrust verdict = S_ISLNK(entry.st_mode)    ? FolderTrust::eLink
                              : !S_ISDIR(entry.st_mode) ? FolderTrust::eNotFolder
                                                        : FolderTrust::eTrusted;
        if (verdict == FolderTrust::eTrusted && entry.st_uid != geteuid())
            verdict = JudgeShownOwner(parentFolder, leaf, entry.st_uid, shown);
        if (verdict != FolderTrust::eTrusted) return verdict;
    }
    const int folder = gSystemCalls.openat(parentFolder, leaf,
                                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (folder < 0) {
        const int error = errno;
        return error == ENOENT    ? FolderTrust::eMissing
               : error == ELOOP   ? FolderTrust::eLink
               : error == ENOTDIR ? FolderTrust::eNotFolder
                                  : FolderTrust::eUnreadable;
    }
    struct stat info;
    const bool known = gSystemCalls.fstat(folder, &info) == 0;
    close(folder);
    if (!known || !parentKnown) return FolderTrust::eUnreadable;
    if (!S_ISDIR(info.st_mode)) return FolderTrust::eNotFolder;
    if (shown == OwnerShown::eTheMakers && info.st_uid != geteuid()) return FolderTrust::eOtherOwner;
    return (info.st_mode & kOthersWrite & ~OthersMayWriteIn(parentInfo)) == 0
               ? FolderTrust::eTrusted
               : FolderTrust::eWritableByOthers;
}

bool RemoveLeftProbeAt(int parentFolder, const char* leaf) {
    // Judged on the file opened, as a probe is; only a regular file is opened, so that
    // the open has no effect of its own (a device's), and a FIFO swapped in meanwhile
    // opens without waiting.
    struct stat entry;
    if (!leaf || gSystemCalls.fstatat(parentFolder, leaf, &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(entry.st_mode))
        return false;
    const int descriptor = gSystemCalls.openat(parentFolder, leaf, kOwnFileFlags, 0);
    if (descriptor < 0) return false;
    struct stat info;
    OwnerShown shown = OwnerShown::eTheMakers;
    const bool left = gSystemCalls.fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                      info.st_size == 0 && info.st_nlink == 1 &&
                      (info.st_uid == geteuid() ||
                       JudgeShownOwner(parentFolder, leaf, info.st_uid, shown) == FolderTrust::eTrusted);
    const bool removed = left && RemoveIfStill(parentFolder, leaf, info);
    close(descriptor);
    return removed;
}

int OpenOwnFileInAt(int folder, const char* name, bool othersMayWrite, OwnerShown shown, OwnFile& verdict,
                    FileStatus& status) {
    verdict = OwnFile::eUnreadable;
    if (!name || !*name) return -1;
    const int descriptor = gSystemCalls.openat(folder, name, kOwnFileFlags, 0);
    if (descriptor < 0) {
        verdict = errno == ENOENT  ? OwnFile::eMissing
                  : errno == ELOOP ? OwnFile::eLink
                                   : OwnFile::eUnreadable;
        return -1;
    }
    return JudgedOwn(descriptor, false, othersMayWrite ? kOthersWrite : 0, shown, verdict, status);
}

bool StickyAllowsMove(const char* path) {
    if (!path || !*path) return true;
    struct stat entry;
    if (gSystemCalls.lstat(path, &entry) != 0) return true;
    char parent[PATH_MAX];
    if (!detail::ParentFolderOf(path, parent)) return true;
    struct stat folder;
    if (gSystemCalls.stat(parent, &folder) != 0) return true;
    const uid_t user = geteuid();
    if ((folder.st_mode & S_ISVTX) == 0 || user == 0 || entry.st_uid == user || folder.st_uid == user)
        return true;
    errno = EPERM;
    return false;
}

}  // namespace vuvuvu::platform
