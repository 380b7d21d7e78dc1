// The spelling under which a folder holds a name: the one the listing shows for the
// entry a name reaches, where the file system takes two spellings for one file.

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

namespace vuvuvu::platform {

namespace {

bool IsSameEntry(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

void CopyName(const char* name, char (&into)[kNameRoom]) {
    std::memcpy(into, name, std::strlen(name) + 1);
}

// The name with the case of its ASCII letters turned; false where it has none.
bool TurnedCase(const char* name, char (&turned)[kNameRoom]) {
    bool turnedAny = false;
    size_t at = 0;
    for (; name[at]; ++at) {
        const char c = name[at];
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        turned[at] = lower ? char(c - 'a' + 'A') : upper ? char(c - 'A' + 'a') : c;
        turnedAny = turnedAny || lower || upper;
    }
    turned[at] = '\0';
    return turnedAny;
}

bool IsAsciiName(const char* name) {
    for (; *name; ++name)
        if (static_cast<unsigned char>(*name) >= 0x80) return false;
    return true;
}

// Whether the entry may be another spelling of the name: one equal to it but for the
// case of ASCII letters, or any where either holds other letters, whose folding is the
// file system's own.
bool MayBeSpellingOf(const char* entry, const char* name) {
    return !IsAsciiName(entry) || !IsAsciiName(name) || strcasecmp(entry, name) == 0;
}

// Whether two looks in one folder show one file where the file system numbers each
// spelling of a name apart (a FUSE driver keeps a node, and its number, per name): of one
// kind and size, last changed at the same time.
bool LooksAlike(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && (one.st_mode & S_IFMT) == (other.st_mode & S_IFMT) &&
           one.st_size == other.st_size && one.st_mtim.tv_sec == other.st_mtim.tv_sec &&
           one.st_mtim.tv_nsec == other.st_mtim.tv_nsec;
}

// The listing's spelling of the entry `given` is, in the open folder: the name itself
// where listed; else the entry that is the same file by its numbers; else, where the
// numbers tell nothing, the one entry equal to it but for ASCII case that looks alike.
int ListedSpelling(int folder, const char* name, const struct stat& given, char (&stored)[kNameRoom]) {
    FolderReader reader(folder, ".");
    if (!reader.IsOpen()) return errno;
    bool sameFile = false;
    int alike = 0;
    char alikeName[kNameRoom];
    DirectoryEntry entry;
    while (reader.Next(entry)) {
        // A second name of the file (a hard link) is never the one given.
        if (std::strcmp(entry.name, name) == 0) {
            CopyName(name, stored);
            return 0;
        }
        if (sameFile || std::strlen(entry.name) >= kNameRoom || !MayBeSpellingOf(entry.name, name)) continue;
        struct stat listed;
        if (gSystemCalls.fstatat(folder, entry.name, &listed, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return errno;
        }
        if (IsSameEntry(listed, given)) {
            CopyName(entry.name, stored);
            sameFile = true;
        } else if (strcasecmp(entry.name, name) == 0 && LooksAlike(listed, given) && ++alike == 1) {
            CopyName(entry.name, alikeName);
        }
    }
    if (reader.Refusal() != 0) return reader.Refusal();
    if (!sameFile && alike == 1) CopyName(alikeName, stored);
    return 0;
}

int SpellingIn(int folder, const char* name, char (&stored)[kNameRoom]) {
    struct stat given;
    if (gSystemCalls.fstatat(folder, name, &given, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    CopyName(name, stored);
    // The name with its case turned reaching nothing shows a file system that tells case
    // apart: the name given is the folder's own, and no listing is read.
    char turned[kNameRoom];
    if (TurnedCase(name, turned)) {
        struct stat other;
        if (gSystemCalls.fstatat(folder, turned, &other, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? 0 : errno;
    }
    return ListedSpelling(folder, name, given, stored);
}

}  // namespace

int StoredSpelling(const char* folder, const char* name, char (&stored)[kNameRoom]) {
    stored[0] = '\0';
    if (!folder || !name || !*name || std::strchr(name, '/')) return EINVAL;
    if (std::strlen(name) >= kNameRoom) return ENAMETOOLONG;
    // Looked in by name alone: a folder the user may search but not list (0711) is
    // listed only where a name's case is taken for none.
    const int opened = gSystemCalls.open(*folder ? folder : ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (opened < 0) return errno;
    const int error = SpellingIn(opened, name, stored);
    close(opened);
    if (error != 0) stored[0] = '\0';
    return error;
}

int StoredFolderPath(const char* folder, char (&stored)[kPathRoom], bool& respelt) {
    respelt = false;
    stored[0] = '\0';
    char resolved[kResolvedPathRoom];
    if (!folder || !ResolveFolder(*folder ? folder : ".", resolved)) return errno;
    size_t length = 0;
    stored[length++] = '/';
    stored[length] = '\0';
    for (const char* at = resolved + 1; *at;) {
        const char* end = std::strchr(at, '/');
        const size_t partLength = end ? size_t(end - at) : std::strlen(at);
        char part[kNameRoom];
        if (partLength >= kNameRoom) return ENAMETOOLONG;
        std::memcpy(part, at, partLength);
        part[partLength] = '\0';
        char spelt[kNameRoom];
        if (const int error = StoredSpelling(stored, part, spelt); error != 0) return error;
        const size_t speltLength = std::strlen(spelt);
        if (length + 1 + speltLength >= kPathRoom) return ENAMETOOLONG;
        if (length > 1) stored[length++] = '/';
        std::memcpy(stored + length, spelt, speltLength + 1);
        length += speltLength;
        respelt = respelt || std::strcmp(spelt, part) != 0;
        at += partLength + (end ? 1 : 0);
    }
    return 0;
}

bool IsNoEntryAnswer(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

}  // namespace vuvuvu::platform
