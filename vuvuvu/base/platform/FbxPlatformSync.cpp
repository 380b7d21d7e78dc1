// What must survive a power cut: files written and read at an offset, and files,
// folders and whole file systems flushed to the disk.

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

namespace vuvuvu::platform {

// Flushes single files, folders and whole file systems to the disk, and reads or writes whole
// ranges at an offset. ReadAt and WriteAllAt go on after short transfers and interrupted calls,
// and leave the descriptor's own offset alone. SyncFileSystemOf opens a folder and leaves the work
// to SyncFileSystemAt, which answers eUntold where a success of syncfs would prove nothing. SyncAt
// and SyncFileSystemOf carry errno past their close, so that LastError can still give the reason.
bool SyncAt(int folder, const char* name) {
    if (!name || !*name) return false;
    const int descriptor =
        gSystemCalls.openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (descriptor < 0) return false;
    const bool synced = gSystemCalls.fsync(descriptor) == 0;
    const int error = errno;
    close(descriptor);
    errno = error;
    return synced;
}

namespace {

// Whether the running kernel's syncfs tells a write-back that failed: Linux 5.8 on.
bool SyncFileSystemTellsErrors() {
    // Worked out once, on the first call. A release of "5.15.0" gives 5 and 15 and so true,
    // "5.4.0" gives false, and a release that cannot be read counts as false.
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

FileSystemSync SyncFileSystemOf(const char* folder) {
    if (!folder || !*folder) {
        // No system call has run here, so errno is set by hand rather than left with an older
        // error.
        errno = EINVAL;
        return FileSystemSync::eFailed;
    }
    const int descriptor = gSystemCalls.open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (descriptor < 0) return FileSystemSync::eFailed;
    const FileSystemSync synced = SyncFileSystemAt(descriptor);
    const int error = errno;
    close(descriptor);
    errno = error;
    return synced;
}

FileSystemSync SyncFileSystemAt(int folder) {
    if (!SyncFileSystemTellsErrors()) return FileSystemSync::eUntold;
    if (gSystemCalls.syncfs(folder) == 0) return FileSystemSync::eSynced;
    // ENOSYS means the call is not available, which says nothing about the data; any other error
    // is a real failure.
    return errno == ENOSYS ? FileSystemSync::eUntold : FileSystemSync::eFailed;
}

// Returns fewer bytes than asked only at the end of the file: 100 bytes asked at offset 40 of a
// 100-byte file give 60. An error gives -1 even when earlier rounds had read something.
int64_t ReadAt(int descriptor, uint64_t offset, void* data, uint64_t size) {
    char* next = static_cast<char*>(data);
    uint64_t got = 0;
    while (got < size) {
        const ssize_t done = gSystemCalls.pread(descriptor, next + got, size - got, off_t(offset + got));
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return -1;
        if (done == 0) break;
        got += uint64_t(done);
    }
    return int64_t(got);
}

int LastError() {
    return errno;
}

const char* ErrorText(int error) {
    // Gives fixed, untranslated text, so threads share no buffer; it is null for a number it does
    // not know.
    const char* text = strerrordesc_np(error);
    return text ? text : "unknown error";
}

int CreatePrivateFileAt(int folder, const char* name) {
    if (!name || !*name) return -1;
    // O_EXCL makes the call fail when the name is taken, even by a dangling link, so the caller
    // gets a file it created itself, open to its owner alone.
    return gSystemCalls.openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// False may leave the first part of the data written. A size of 0 succeeds without a call.
bool WriteAllAt(int descriptor, uint64_t offset, const void* data, uint64_t size) {
    const char* next = static_cast<const char*>(data);
    for (uint64_t written = 0; written < size;) {
        const ssize_t done =
            gSystemCalls.pwrite(descriptor, next + written, size - written, off_t(offset + written));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        written += uint64_t(done);
    }
    return true;
}

bool SyncDescriptor(int descriptor) {
    return descriptor >= 0 && gSystemCalls.fsync(descriptor) == 0;
}

bool SyncFolder(const char* path) {
    if (!path || !*path) return false;
    // Syncing a folder makes its entries last, such as a name just created or renamed; the
    // contents of its files need their own sync. A link as the path's last part is followed here.
    const int folder = gSystemCalls.open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder < 0) return false;
    const bool synced = gSystemCalls.fsync(folder) == 0;
    close(folder);
    return synced;
}

}  // namespace vuvuvu::platform
