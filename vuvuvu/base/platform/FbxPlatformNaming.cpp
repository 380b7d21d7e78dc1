// Files made under a name of their own or none, and entries named, renamed and
// looked up by name in an open folder.

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vuvuvu/base/platform/internal/FbxPlatformFilesShared.h"
#include "vuvuvu/base/platform/internal/FbxPlatformRandom.h"
#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

namespace vuvuvu::platform {

std::FILE* CreateUniqueTempFile(char* pathTemplate) {
    // mkstemp creates the file with O_EXCL and mode 0600, so no other process can
    // have prepared the name for us.
    int descriptor = mkstemp(pathTemplate);
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, "w+b");
    if (!file) {
        close(descriptor);
        gSystemCalls.unlink(pathTemplate);
        return nullptr;
    }
    return file;
}

namespace {

constexpr size_t kRandomLetters = 6;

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

// Where the system shows the process's open files by number.
constexpr char kOpenFilesFolder[] = "/proc/self/fd";

// The path under which the system shows the open descriptor; false when it does not fit.
bool OpenFilePath(int descriptor, char (&path)[PATH_MAX]) {
    const int length = std::snprintf(path, sizeof path, "%s/%d", kOpenFilesFolder, descriptor);
    return length > 0 && size_t(length) < sizeof path;
}

// A file with no name in the folder at `path` (from `at`), and what it is on the disk;
// only one that can be named later, so that no caller writes it for nothing.
int CreateUnnamedIn(int at, const char* path, FileStatus& status) {
    const int descriptor = gSystemCalls.openat(at, path, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) return -1;
    struct stat shown;
    char self[PATH_MAX];
    if (!detail::StatWithBirth(descriptor, "", AT_EMPTY_PATH, status) || !OpenFilePath(descriptor, self) ||
        gSystemCalls.stat(self, &shown) != 0 || uint64_t(shown.st_dev) != status.device ||
        uint64_t(shown.st_ino) != status.inode) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

int CreateUniqueIn(int folder, char* nameTemplate, FileStatus* status) {
    if (!detail::IsUniqueTemplate(nameTemplate)) return -1;
    int descriptor = -1;
    // mkstemp would do but for its mode 0600; O_EXCL also refuses a planted link.
    TryUniqueNames(nameTemplate, [&] {
        descriptor = gSystemCalls.openat(folder, nameTemplate,
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) return Naming::eNamed;
        return errno == EEXIST ? Naming::eTaken : Naming::eRefused;
    });
    if (descriptor >= 0 && status && !detail::StatWithBirth(descriptor, "", AT_EMPTY_PATH, *status)) {
        gSystemCalls.unlinkat(folder, nameTemplate, 0);
        close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

namespace detail {

bool IsUniqueTemplate(const char* pathTemplate) {
    const size_t length = pathTemplate ? std::strlen(pathTemplate) : 0;
    return length >= kRandomLetters && std::strcmp(pathTemplate + length - kRandomLetters, "XXXXXX") == 0;
}

}  // namespace detail

void RestoreUniqueName(char* pathTemplate) {
    const size_t length = pathTemplate ? std::strlen(pathTemplate) : 0;
    if (length >= kRandomLetters) std::memset(pathTemplate + length - kRandomLetters, 'X', kRandomLetters);
}

int CreateUniqueFileAt(int folder, char* nameTemplate, FileStatus& status) {
    return CreateUniqueIn(folder, nameTemplate, &status);
}

int CreateUnnamedFile(const char* folder, FileStatus& status) {
    if (!folder || !*folder) return -1;
    return CreateUnnamedIn(AT_FDCWD, folder, status);
}

bool FillUniqueName(char* pathTemplate) {
    return detail::IsUniqueTemplate(pathTemplate) && FillRandomName(pathTemplate);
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
    if (gSystemCalls.linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW) == 0) return Naming::eNamed;
    return errno == EEXIST ? Naming::eTaken : Naming::eRefused;
}

bool ReplacePath(const char* from, const char* to) {
    return from && to && gSystemCalls.rename(from, to) == 0;
}

static_assert(kWorkingFolder == AT_FDCWD);

bool MoveToUniqueNameAt(int folder, const char* name, char* nameTemplate) {
    if (!name) return false;
    return TryUniqueNames(nameTemplate, [&] { return MoveToNameAt(folder, name, nameTemplate); }) ==
           Naming::eNamed;
}

Naming MoveToNameAt(int folder, const char* name, const char* newName) {
    return MoveToNameAt(folder, name, folder, newName);
}

Naming MoveToNameAt(int fromFolder, const char* name, int toFolder, const char* newName) {
    if (!name || !newName) return Naming::eRefused;
    if (gSystemCalls.renameat2(fromFolder, name, toFolder, newName, RENAME_NOREPLACE) == 0)
        return Naming::eNamed;
    if (errno == EEXIST) return Naming::eTaken;
    if (!FlagUnsupported(errno)) return Naming::eRefused;
    // Without the flag: a second name, never made over another, then the first goes.
    if (gSystemCalls.linkat(fromFolder, name, toFolder, newName, 0) == 0) {
        if (gSystemCalls.unlinkat(fromFolder, name, 0) == 0) return Naming::eNamed;
        gSystemCalls.unlinkat(toFolder, newName, 0);
        return Naming::eRefused;
    }
    if (errno == EEXIST) return Naming::eTaken;
    // Nor second names: the name is checked first. A random name in a folder the
    // caller writes to, taken by another in between, is past caring about.
    struct stat taken;
    if (gSystemCalls.fstatat(toFolder, newName, &taken, AT_SYMLINK_NOFOLLOW) == 0) return Naming::eTaken;
    return errno == ENOENT && gSystemCalls.renameat(fromFolder, name, toFolder, newName) == 0
               ? Naming::eNamed
               : Naming::eRefused;
}

int OpenOwnFolderAt(int folder, const char* name, OwnerShown shown) {
    if (!name) {
        errno = EINVAL;
        return -1;
    }
    const int opened = gSystemCalls.openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (opened < 0) {
        // A link there is refused as no folder; said as the link it is.
        if (detail::IsLinkAt(folder, name)) errno = ELOOP;
        return -1;
    }
    struct stat info;
    const bool known = gSystemCalls.fstat(opened, &info) == 0;
    if (known && (shown == OwnerShown::eFixed || info.st_uid == geteuid())) return opened;
    const int error = known ? EPERM : errno;
    close(opened);
    errno = error;
    return -1;
}

int OpenFolderAt(int folder, const char* name) {
    if (!name) {
        errno = EINVAL;
        return -1;
    }
    return gSystemCalls.openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
}

int OpenFolderFollowing(const char* path) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // Only to reach the names in it: a folder the user may write but not read is one.
    return gSystemCalls.open(path, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
}

bool StatAt(int folder, const char* name, FileStatus& status) {
    return name && detail::StatWithBirth(folder, name, 0, status);
}

int OpenPlainFileAt(int folder, const char* name, FileStatus& status) {
    if (!name) return -1;
    const int descriptor =
        gSystemCalls.openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (descriptor < 0) return -1;
    struct stat info;
    if (gSystemCalls.fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        detail::FillStatus(info, status);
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

}  // namespace vuvuvu::platform
