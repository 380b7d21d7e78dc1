// The table of the commit's system calls, set to the C library's.

#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace vuvuvu::platform {

namespace {

// open and openat take their mode, and fcntl its argument, as a variadic argument,
// which no pointer can name.
int OpenPath(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int OpenAt(int folder, const char* path, int flags, mode_t mode) {
    return ::openat(folder, path, flags, mode);
}

int Control(int descriptor, int command, int argument) {
    return ::fcntl(descriptor, command, argument);
}

}  // namespace

// Constant-initialised: set before any code of the program runs.
SystemCalls gSystemCalls = {
    .open = OpenPath,
    .openat = OpenAt,
    .write = ::write,
    .pwrite = ::pwrite,
    .pread = ::pread,
    .fsync = ::fsync,
    .syncfs = ::syncfs,
    .rename = ::rename,
    .renameat = ::renameat,
    .renameat2 = ::renameat2,
    .linkat = ::linkat,
    .unlink = ::unlink,
    .unlinkat = ::unlinkat,
    .rmdir = ::rmdir,
    .mkdir = ::mkdir,
    .mkdirat = ::mkdirat,
    .stat = ::stat,
    .lstat = ::lstat,
    .fstat = ::fstat,
    .fstatat = ::fstatat,
    .statx = ::statx,
    .getdents64 = ::getdents64,
    .flock = ::flock,
    .fchmod = ::fchmod,
    .ftruncate = ::ftruncate,
    .fcntl = Control,
    .lseek = ::lseek,
};

}  // namespace vuvuvu::platform
