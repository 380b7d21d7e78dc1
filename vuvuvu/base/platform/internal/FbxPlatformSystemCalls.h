#pragma once
// The system calls by which the commit of a run, its recovery, the locks of names, the
// folder reader and the undo touch the disk, behind one table, as a database puts its disk
// behind one interface: every file call of FbxPlatformFiles, FbxPlatformNaming,
// FbxPlatformOwnership, FbxPlatformSync, FbxPlatformLocks, FbxPlatformFolderEntries,
// FbxPlatformSpelling and FbxPlatformUndo, and the looks at an input (IsRegularFile,
// OpenToRead, StatDescriptor, NamesOpenFile), goes through an entry here, one indirect
// call each and nothing more. A test replaces an entry to refuse a call with any errno, to answer
// as a given file system does, or to stop at any call.
//
// These stay outside, each for its reason:
// - close: the descriptor goes whatever it answers, so no refusal of it could be
//   stood for truly; what the commit wrote is answered for by its flush (fsync, here)
//   before the point. Counted, it would add a point to every kill sweep for nothing.
// - A stream's calls (FbxPlatformStreams: fdopen, stdio's reads and writes, writev,
//   pwrite, ftruncate and sync_file_range on its file): stdio's own, which no entry
//   can stand for; a staged file's bytes, too, are answered for by its flush.
// - realpath and getcwd: a path spelled as the system resolves it (a set's media
//   folder too), a walk of the C library's of many calls, not one; a refusal leaves
//   the path as given, and every step on the disk then goes through here.
// - mkstemp, access, utimensat and chdir: the library's temporary files, a folder made
//   by its path, a file's times, the working folder (base/files), none of them a step
//   of the commit, its recovery, the locks, the folder reader or the undo.
// - kill, getpid, geteuid: no file calls.
//
// Process-wide state, set to the C library's calls before the program starts. The
// library never changes it. A test replaces an entry only through ScopedSystemCall,
// which gives the previous one back, and only while no other thread makes these calls
// (a forked child may keep its own). The ending signals' handler takes back what a run
// made through the table too (the steps a commit also takes, CarryOutUndo): an entry
// in place while a signal may end the process is called from the handler, so it must
// be as safe there as the call it stands for.
// Internal to the library.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <type_traits>

namespace vuvuvu::platform {

struct SystemCalls {
    // open(2) and openat(2); `mode` is passed whatever the flags.
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int folder, const char* path, int flags, mode_t mode);
    ssize_t (*write)(int descriptor, const void* data, size_t size);
    ssize_t (*pwrite)(int descriptor, const void* data, size_t size, off_t offset);
    ssize_t (*pread)(int descriptor, void* data, size_t size, off_t offset);
    int (*fsync)(int descriptor);
    int (*syncfs)(int descriptor);
    int (*rename)(const char* from, const char* to);
    int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
    int (*renameat2)(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*unlink)(const char* path);
    // A folder's removal comes either way: rmdir, or unlinkat with AT_REMOVEDIR.
    int (*unlinkat)(int folder, const char* name, int flags);
    int (*rmdir)(const char* path);
    int (*mkdir)(const char* path, mode_t mode);
    int (*mkdirat)(int folder, const char* name, mode_t mode);
    int (*stat)(const char* path, struct stat* status);
    int (*lstat)(const char* path, struct stat* status);
    int (*fstat)(int descriptor, struct stat* status);
    int (*fstatat)(int folder, const char* name, struct stat* status, int flags);
    int (*statx)(int folder, const char* name, int flags, unsigned mask, struct statx* status);
    ssize_t (*getdents64)(int folder, void* bytes, size_t size);
    int (*flock)(int descriptor, int operation);
    int (*fchmod)(int descriptor, mode_t mode);
    int (*ftruncate)(int descriptor, off_t size);
    // fcntl(2) with an int argument (F_SETFL, F_DUPFD_CLOEXEC).
    int (*fcntl)(int descriptor, int command, int argument);
    off_t (*lseek)(int descriptor, off_t offset, int whence);
};

// The table the calls go through.
extern SystemCalls gSystemCalls;

// An entry of the table replaced for this object's life, the previous one given back
// at its end. For tests; see the contract above.
template <typename Call>
class ScopedSystemCall {
public:
    ScopedSystemCall(Call SystemCalls::*entry, std::type_identity_t<Call> replacement)
        : mEntry(entry), mPrevious(gSystemCalls.*entry) {
        gSystemCalls.*mEntry = replacement;
    }
    ~ScopedSystemCall() { gSystemCalls.*mEntry = mPrevious; }
    ScopedSystemCall(const ScopedSystemCall&) = delete;
    ScopedSystemCall& operator=(const ScopedSystemCall&) = delete;

    // The entry this one stands in front of, to pass a call on to.
    Call Previous() const { return mPrevious; }

private:
    Call SystemCalls::*mEntry;
    Call mPrevious;
};

}  // namespace vuvuvu::platform
