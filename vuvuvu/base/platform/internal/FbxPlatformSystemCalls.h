#pragma once
// The system calls by which the commit of a run, its recovery, the locks of names and
// the folder reader touch the disk, behind one table, as a database puts its disk
// behind one interface: every file call of FbxPlatformFiles, FbxPlatformNaming,
// FbxPlatformOwnership, FbxPlatformSync, FbxPlatformLocks, FbxPlatformFolderEntries
// and FbxPlatformUndo, and the looks at an input (IsRegularFile, NamesOpenFile), goes
// through an entry here, one indirect call each and nothing more. A test replaces an
// entry to refuse a call with any errno, to answer as a given file system does, or to
// stop at any call.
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
