// Streams and descriptors of open files, and folder listings.

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vuvuvu/base/platform/internal/FbxPlatformFilesShared.h"
#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

namespace vuvuvu::platform {

// Opens files as stdio streams or bare descriptors, tells whether a path still names an open file,
// and writes, cuts or positions files through a stream. The stream's buffer and the descriptor
// beneath it are two routes to one file, so WriteFileAt and TruncateFile flush the stream before
// they touch the descriptor, while WriteGathered flushes only when its caller does not know the
// position. Failure comes back as null, -1, false or a short count; the two stream openers can
// also say whether memory ran out.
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

int OpenToRead(const char* path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the process's controlling one.
    return path ? gSystemCalls.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0) : -1;
}

bool StatDescriptor(int descriptor, FileStatus& status, bool& regular) {
    struct stat info;
    // Cleared before the first return, so a failed call never leaves an old answer in it; status
    // is left untouched then.
    regular = false;
    if (descriptor < 0 || gSystemCalls.fstat(descriptor, &info) != 0) return false;
    detail::FillStatus(info, status);
    regular = S_ISREG(info.st_mode);
    return true;
}

// A false with refusal at 0 means another file, no file at the name, or unusable arguments; a
// nonzero refusal means the question could not be answered. stat follows links, so a link to the
// held file counts as naming it.
bool NamesOpenFile(const char* path, int descriptor, int* refusal) {
    if (refusal) *refusal = 0;
    if (descriptor < 0 || !path) return false;
    struct stat held;
    struct stat named;
    if (gSystemCalls.fstat(descriptor, &held) != 0) {
        if (refusal) *refusal = errno;
        return false;
    }
    if (gSystemCalls.stat(path, &named) != 0) {
        // No file at the name is an answer; any other refusal tells nothing of the name.
        if (refusal && errno != ENOENT && errno != ENOTDIR) *refusal = errno;
        return false;
    }
    // Inode numbers are unique only within one device, so both must match.
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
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
    // 1 seeks from the current position, 2 from the end, and every other value from the start.
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return fseeko(file, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int64_t TellFile(std::FILE* file) {
    return static_cast<int64_t>(ftello(file));
}

// The bytes go to the descriptor's own offset; position only keeps count of it. A negative
// position is found by flushing and asking the stream. With a known position nothing is flushed,
// so the caller must have no bytes waiting in the stream's buffer.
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
        // Steps over a used-up or empty piece; once the last one goes, count reaches 0 and the
        // loop ends.
        if (next->iov_len == 0) {
            ++next;
            --count;
            continue;
        }
        const ssize_t done = writev(fileno(file), next, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        written += uint64_t(done);
        // Takes a short write off the pieces. With pieces of 10 and 20 bytes and 14 written, the
        // first round uses up the 10 and moves on, the second takes 4, and 16 bytes stay for the
        // next writev.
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
        // A write of 0 bytes stops the loop too, or it could spin for ever; the caller sees a
        // count below size.
        if (done <= 0) break;
        written += uint64_t(done);
    }
    return written;
}

bool TruncateFile(std::FILE* file, int64_t size) {
    // Bytes still in the stream's buffer would otherwise be written after the cut and could
    // lengthen the file again.
    if (size < 0 || std::fflush(file) != 0) return false;
    return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

void StartWriteback(std::FILE* file) {
    if (!file) return;
    const int error = errno;
    // Offset 0 with length 0 covers the file to its end. This only starts the writing and waits
    // for no result, so it does not replace a sync; errno is put back because the outcome is
    // ignored.
    sync_file_range(fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
    errno = error;
}

void LockFile(std::FILE* file) {
    // Locks the stream against other threads of this process, not the file against other
    // processes. The lock is recursive, so each LockFile needs its own UnlockFile.
    flockfile(file);
}

void UnlockFile(std::FILE* file) {
    funlockfile(file);
}

}  // namespace vuvuvu::platform
