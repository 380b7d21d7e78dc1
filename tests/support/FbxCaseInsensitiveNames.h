#pragma once
// A file system that takes case for none below one folder, as exFAT and vfat do: two
// spellings of a name are one entry there. Every call of the commit's table that takes a
// name (FbxPlatformSystemCalls.h) finds, for a name below the folder that no entry holds
// as given, the entry whose name equals it but for ASCII case, as the folder holds it; a
// name made new keeps the spelling given. Names held as given, and every name outside the
// folder, are passed on as they are. The numbers a look by name shows are the entry's
// own (as the kernel's exFAT and vfat show them) or, as a FUSE driver's, which keeps a
// node per name, a number of each spelling's own (a descriptor shows the entry's). One
// thread, while no other makes these calls.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

#include "tests/support/FbxSystemCallFaults.h"

namespace vuvuvu::testing_support {

class CaseInsensitiveNames {
public:
    enum class Numbers { eOnePerEntry, eOnePerSpelling };
    explicit CaseInsensitiveNames(const std::string& root, Numbers numbers = Numbers::eOnePerEntry)
        : mRoot(root), mNumbers(numbers) {
        char resolved[PATH_MAX];
        mResolvedRoot = realpath(root.c_str(), resolved) ? resolved : root;
    }

    // The entry's spelling below the root that a name reaching it as `path` (from the
    // open folder `folder`) finds; empty where the path is outside the root or held as
    // given.
    std::string Stored(int folder, const char* path) const {
        if (!path || !*path) return {};
        std::string whole;
        if (path[0] == '/') {
            whole = path;
        } else {
            char base[PATH_MAX];
            if (folder == AT_FDCWD) {
                if (!getcwd(base, sizeof base)) return {};
            } else {
                const std::string link = "/proc/self/fd/" + std::to_string(folder);
                const ssize_t length = readlink(link.c_str(), base, sizeof base - 1);
                if (length <= 0) return {};
                base[length] = '\0';
            }
            whole = std::string(base) + "/" + path;
        }
        for (const std::string* root : {&mRoot, &mResolvedRoot}) {
            if (whole.size() > root->size() && whole.compare(0, root->size(), *root) == 0 &&
                whole[root->size()] == '/')
                return StoredBelow(*root, whole.substr(root->size() + 1));
        }
        return {};
    }

private:
    // The path below the root, each part found as the folder holding it holds it.
    static std::string StoredBelow(const std::string& root, const std::string& below) {
        std::string at = root;
        bool found = false;
        size_t start = 0;
        while (start <= below.size()) {
            size_t end = below.find('/', start);
            if (end == std::string::npos) end = below.size();
            const std::string part = below.substr(start, end - start);
            start = end + 1;
            struct stat ignored;
            if (part.empty() || part == "." || part == ".." ||
                ::lstat((at + "/" + part).c_str(), &ignored) == 0) {
                at += "/" + part;
                continue;
            }
            const std::string held = HeldSpelling(at, part);
            found = found || !held.empty();
            at += "/" + (held.empty() ? part : held);
        }
        return found ? at : std::string();
    }

    static std::string HeldSpelling(const std::string& folder, const std::string& part) {
        std::string held;
        if (DIR* listing = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(listing)) {
                if (strcasecmp(entry->d_name, part.c_str()) == 0) {
                    held = entry->d_name;
                    break;
                }
            }
            ::closedir(listing);
        }
        return held;
    }

    // The path to pass on: the stored one where the name is another spelling of it.
    const char* Passed(int folder, const char* path, std::string& stored) const {
        stored = Stored(folder, path);
        return stored.empty() ? path : stored.c_str();
    }

    // A look's answer through another spelling, as the file system shows it.
    template <typename Status>
    int Shown(int result, const std::string& stored, const char* path, Status& status) const {
        if (result != 0 || stored.empty() || mNumbers == Numbers::eOnePerEntry) return result;
        const uint64_t own = (uint64_t(std::hash<std::string>{}(path)) | 1) << 32;
        if constexpr (std::is_same_v<Status, struct statx>) {
            status.stx_ino ^= own;
        } else {
            status.st_ino ^= own;
        }
        return result;
    }

    std::string mRoot;
    std::string mResolvedRoot;
    Numbers mNumbers;

    SystemCallStandIn<&SystemCalls::open> mOpen{
        [this](auto passOn, const char* path, int flags, mode_t mode) {
            std::string stored;
            return passOn(Passed(AT_FDCWD, path, stored), flags, mode);
        }};
    SystemCallStandIn<&SystemCalls::openat> mOpenAt{
        [this](auto passOn, int folder, const char* path, int flags, mode_t mode) {
            std::string stored;
            return passOn(folder, Passed(folder, path, stored), flags, mode);
        }};
    SystemCallStandIn<&SystemCalls::stat> mStat{[this](auto passOn, const char* path, struct stat* status) {
        std::string stored;
        return Shown(passOn(Passed(AT_FDCWD, path, stored), status), stored, path, *status);
    }};
    SystemCallStandIn<&SystemCalls::lstat> mLstat{[this](auto passOn, const char* path, struct stat* status) {
        std::string stored;
        return Shown(passOn(Passed(AT_FDCWD, path, stored), status), stored, path, *status);
    }};
    SystemCallStandIn<&SystemCalls::fstatat> mFstatAt{
        [this](auto passOn, int folder, const char* name, struct stat* status, int flags) {
            std::string stored;
            return Shown(passOn(folder, Passed(folder, name, stored), status, flags), stored, name, *status);
        }};
    SystemCallStandIn<&SystemCalls::statx> mStatx{
        [this](auto passOn, int folder, const char* name, int flags, unsigned mask, struct statx* status) {
            std::string stored;
            return Shown(passOn(folder, Passed(folder, name, stored), flags, mask, status), stored, name,
                         *status);
        }};
    SystemCallStandIn<&SystemCalls::mkdir> mMkdir{[this](auto passOn, const char* path, mode_t mode) {
        std::string stored;
        return passOn(Passed(AT_FDCWD, path, stored), mode);
    }};
    SystemCallStandIn<&SystemCalls::mkdirat> mMkdirAt{
        [this](auto passOn, int folder, const char* name, mode_t mode) {
            std::string stored;
            return passOn(folder, Passed(folder, name, stored), mode);
        }};
    SystemCallStandIn<&SystemCalls::unlink> mUnlink{[this](auto passOn, const char* path) {
        std::string stored;
        return passOn(Passed(AT_FDCWD, path, stored));
    }};
    SystemCallStandIn<&SystemCalls::unlinkat> mUnlinkAt{
        [this](auto passOn, int folder, const char* name, int flags) {
            std::string stored;
            return passOn(folder, Passed(folder, name, stored), flags);
        }};
    SystemCallStandIn<&SystemCalls::rmdir> mRmdir{[this](auto passOn, const char* path) {
        std::string stored;
        return passOn(Passed(AT_FDCWD, path, stored));
    }};
    SystemCallStandIn<&SystemCalls::rename> mRename{[this](auto passOn, const char* from, const char* to) {
        std::string storedFrom;
        std::string storedTo;
        return passOn(Passed(AT_FDCWD, from, storedFrom), Passed(AT_FDCWD, to, storedTo));
    }};
    SystemCallStandIn<&SystemCalls::renameat> mRenameAt{
        [this](auto passOn, int fromFolder, const char* from, int toFolder, const char* to) {
            std::string storedFrom;
            std::string storedTo;
            return passOn(fromFolder, Passed(fromFolder, from, storedFrom), toFolder,
                          Passed(toFolder, to, storedTo));
        }};
    SystemCallStandIn<&SystemCalls::renameat2> mRenameAt2{
        [this](auto passOn, int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
            std::string storedFrom;
            std::string storedTo;
            return passOn(fromFolder, Passed(fromFolder, from, storedFrom), toFolder,
                          Passed(toFolder, to, storedTo), flags);
        }};
    SystemCallStandIn<&SystemCalls::linkat> mLinkAt{
        [this](auto passOn, int fromFolder, const char* from, int toFolder, const char* to, int flags) {
            std::string storedFrom;
            std::string storedTo;
            return passOn(fromFolder, Passed(fromFolder, from, storedFrom), toFolder,
                          Passed(toFolder, to, storedTo), flags);
        }};
};

}  // namespace vuvuvu::testing_support
