// The system's calls on media files, answered as a failing disk or a file system
// without hard links would answer them, for the calls on entries of a folder named
// MEDIA_FAULT_FOLDER (default "in.fbm") only; everything else passes untouched.
//
//   MEDIA_FAULT_CALL=create|write|close|name|aside|mkdir  the call that fails:
//       create: a new file (open with O_CREAT or O_TMPFILE); write: write/pwrite to
//       one; close: its close (after closing it, as a flush the disk refused at close);
//       name: its rename or link onto its name; aside: the rename of a file of
//       MEDIA_FAULT_FILE away from that name; mkdir: the folder itself made, or one
//       in it
//   MEDIA_FAULT_ERRNO=28        the error it answers (ENOSPC here), once: at the first
//                               such call, so that what undoes the run works as it would
//   MEDIA_FAULT_FILE=big.png    the media file it concerns: entries whose name starts
//                               with it (its unique names too); a file with no name
//                               yet (O_TMPFILE) counts as every file
//   MEDIA_KILL_AFTER=name      the process killed (SIGKILL) right after the chosen
//                               file took its name, as a power cut would end it
//   MEDIA_NO_HARD_LINKS=1       every folder as on vfat: link refused (EPERM), no
//                               O_TMPFILE (EOPNOTSUPP), no RENAME_EXCHANGE (EINVAL)
//
// Built by the converter's tests (and by hand: cc -shared -fPIC -o media-faults.so
// media-faults.c -ldl) and preloaded into tarvik.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

static const char* Setting(const char* name, const char* otherwise) {
    const char* value = getenv(name);
    return value && *value ? value : otherwise;
}

static int Is(const char* call) {
    return strcmp(Setting("MEDIA_FAULT_CALL", ""), call) == 0;
}

static int NoHardLinks(void) {
    return strcmp(Setting("MEDIA_NO_HARD_LINKS", "0"), "1") == 0;
}

// The path of the entry `name` in the open folder `at` (or the working folder).
static void PathAt(int at, const char* name, char* path, size_t size) {
    path[0] = '\0';
    if (!name) return;
    if (name[0] == '/') {
        snprintf(path, size, "%s", name);
        return;
    }
    char self[64];
    char folder[PATH_MAX];
    ssize_t length = -1;
    if (at == AT_FDCWD) {
        if (getcwd(folder, sizeof folder)) length = (ssize_t)strlen(folder);
    } else {
        snprintf(self, sizeof self, "/proc/self/fd/%d", at);
        length = readlink(self, folder, sizeof folder - 1);
    }
    if (length < 0) return;
    folder[length] = '\0';
    snprintf(path, size, "%s/%s", folder, name);
}

// Whether the path is an entry of the media folder; its last part in `leaf`.
static int InMedia(const char* path, const char** leaf) {
    const char* slash = strrchr(path, '/');
    if (!slash) return 0;
    *leaf = slash + 1;
    const char* folder = Setting("MEDIA_FAULT_FOLDER", "in.fbm");
    const size_t length = strlen(folder);
    const char* end = slash;
    return (size_t)(end - path) >= length && strncmp(end - length, folder, length) == 0 &&
           (end - length == path || end[-(ptrdiff_t)length - 1] == '/');
}

// Whether the entry is the chosen file (or a file with no name yet, "#..." or
// " (deleted)" as /proc shows it).
static int IsChosen(const char* path) {
    const char* leaf = NULL;
    if (!InMedia(path, &leaf)) return 0;
    const char* file = Setting("MEDIA_FAULT_FILE", "");
    return !*file || strncmp(leaf, file, strlen(file)) == 0 || leaf[0] == '#' || strstr(leaf, " (deleted)");
}

static int DescriptorIsChosen(int descriptor) {
    char self[64];
    char path[PATH_MAX];
    snprintf(self, sizeof self, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(self, path, sizeof path - 1);
    if (length < 0) return 0;
    path[length] = '\0';
    return IsChosen(path);
}

static int gFailed;

// Whether this call is the one that fails (errno set then).
static int FailsNow(void) {
    if (gFailed) return 0;
    gFailed = 1;
    errno = atoi(Setting("MEDIA_FAULT_ERRNO", "5"));
    return 1;
}

// The call the system would have made: the next library's, found once.
#define NEXT(name)                        \
    static __typeof__(&name) next_##name; \
    if (!next_##name) next_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

static int OpenFault(int at, const char* name, int flags) {
    char path[PATH_MAX];
    const int tmpfile = (flags & O_TMPFILE) == O_TMPFILE;
    if (!tmpfile && !(flags & O_CREAT)) return 0;
    if (tmpfile && NoHardLinks()) {
        errno = EOPNOTSUPP;
        return 1;
    }
    PathAt(at, name, path, sizeof path);
    // The folder of a file with no name is named: its entries are what it would be.
    if (tmpfile) strncat(path, "/#", sizeof path - strlen(path) - 1);
    return Is("create") && IsChosen(path) && FailsNow();
}

// The mode argument, there only when a file may be made.
#define MODE_OF(flags, mode)                        \
    do {                                            \
        if ((flags) & (O_CREAT | O_TMPFILE)) {      \
            va_list arguments;                      \
            va_start(arguments, flags);             \
            mode = va_arg(arguments, mode_t);       \
            va_end(arguments);                      \
        }                                           \
    } while (0)

// open and openat, in their 64-bit names too (the same calls here), all one openat.
static int OpenAt(int at, const char* name, int flags, mode_t mode) {
    NEXT(openat);
    if (OpenFault(at, name, flags)) return -1;
    return next_openat(at, name, flags, mode);
}

int openat(int at, const char* name, int flags, ...) {
    mode_t mode = 0;
    MODE_OF(flags, mode);
    return OpenAt(at, name, flags, mode);
}

int openat64(int at, const char* name, int flags, ...) {
    mode_t mode = 0;
    MODE_OF(flags, mode);
    return OpenAt(at, name, flags, mode);
}

int open(const char* name, int flags, ...) {
    mode_t mode = 0;
    MODE_OF(flags, mode);
    return OpenAt(AT_FDCWD, name, flags, mode);
}

int open64(const char* name, int flags, ...) {
    mode_t mode = 0;
    MODE_OF(flags, mode);
    return OpenAt(AT_FDCWD, name, flags, mode);
}

ssize_t write(int descriptor, const void* data, size_t size) {
    NEXT(write);
    if (Is("write") && DescriptorIsChosen(descriptor) && FailsNow()) return -1;
    return next_write(descriptor, data, size);
}

ssize_t pwrite(int descriptor, const void* data, size_t size, off_t offset) {
    NEXT(pwrite);
    if (Is("write") && DescriptorIsChosen(descriptor) && FailsNow()) return -1;
    return next_pwrite(descriptor, data, size, offset);
}

ssize_t pwrite64(int descriptor, const void* data, size_t size, off_t offset) {
    NEXT(pwrite64);
    if (Is("write") && DescriptorIsChosen(descriptor) && FailsNow()) return -1;
    return next_pwrite64(descriptor, data, size, offset);
}

int close(int descriptor) {
    NEXT(close);
    const int chosen = Is("close") && DescriptorIsChosen(descriptor);
    const int closed = next_close(descriptor);
    return chosen && closed == 0 && FailsNow() ? -1 : closed;
}

// The media folder itself or a folder in it.
static int MkdirFault(int at, const char* name) {
    if (!Is("mkdir")) return 0;
    char path[PATH_MAX];
    PathAt(at, name, path, sizeof path);
    // A closing "/" is no part of the name.
    size_t length = strlen(path);
    while (length > 1 && path[length - 1] == '/') path[--length] = '\0';
    const char* leaf = NULL;
    const int below = InMedia(path, &leaf);
    strncat(path, "/#", sizeof path - strlen(path) - 1);
    return (below || InMedia(path, &leaf)) && FailsNow();
}

int mkdirat(int at, const char* name, mode_t mode) {
    NEXT(mkdirat);
    if (MkdirFault(at, name)) return -1;
    return next_mkdirat(at, name, mode);
}

int mkdir(const char* name, mode_t mode) {
    NEXT(mkdir);
    if (MkdirFault(AT_FDCWD, name)) return -1;
    return next_mkdir(name, mode);
}

// A rename or link between two entries: "name" when it ends at the chosen file's name
// from a unique name of its own, "aside" when it takes the chosen name away.
static int MoveFault(int fromAt, const char* from, int toAt, const char* to) {
    char fromPath[PATH_MAX];
    char toPath[PATH_MAX];
    PathAt(fromAt, from, fromPath, sizeof fromPath);
    PathAt(toAt, to, toPath, sizeof toPath);
    const char* fromLeaf = NULL;
    const char* toLeaf = NULL;
    if (!InMedia(fromPath, &fromLeaf) || !InMedia(toPath, &toLeaf)) return 0;
    const char* file = Setting("MEDIA_FAULT_FILE", "");
    const size_t length = strlen(file);
    if (Is("name") && strncmp(toLeaf, file, length) == 0 && strlen(toLeaf) == length) return FailsNow();
    if (Is("aside") && strncmp(fromLeaf, file, length) == 0 && strlen(fromLeaf) == length) return FailsNow();
    return 0;
}

// After a rename or link that gave the chosen file its name.
static void KillAfterNaming(int done, int toAt, const char* to) {
    if (done != 0 || strcmp(Setting("MEDIA_KILL_AFTER", ""), "name") != 0) return;
    char toPath[PATH_MAX];
    PathAt(toAt, to, toPath, sizeof toPath);
    const char* leaf = NULL;
    if (InMedia(toPath, &leaf) && strcmp(leaf, Setting("MEDIA_FAULT_FILE", "")) == 0) raise(SIGKILL);
}

int linkat(int fromAt, const char* from, int toAt, const char* to, int flags) {
    NEXT(linkat);
    if (NoHardLinks()) {
        errno = EPERM;
        return -1;
    }
    if (MoveFault(fromAt, from, toAt, to)) return -1;
    const int done = next_linkat(fromAt, from, toAt, to, flags);
    KillAfterNaming(done, toAt, to);
    return done;
}

int renameat2(int fromAt, const char* from, int toAt, const char* to, unsigned int flags) {
    NEXT(renameat2);
    if (NoHardLinks() && (flags & RENAME_EXCHANGE)) {
        errno = EINVAL;
        return -1;
    }
    if (MoveFault(fromAt, from, toAt, to)) return -1;
    const int done = next_renameat2(fromAt, from, toAt, to, flags);
    KillAfterNaming(done, toAt, to);
    return done;
}

int link(const char* from, const char* to) {
    NEXT(link);
    if (NoHardLinks()) {
        errno = EPERM;
        return -1;
    }
    return next_link(from, to);
}

int renameat(int fromAt, const char* from, int toAt, const char* to) {
    NEXT(renameat);
    if (MoveFault(fromAt, from, toAt, to)) return -1;
    const int done = next_renameat(fromAt, from, toAt, to);
    KillAfterNaming(done, toAt, to);
    return done;
}
