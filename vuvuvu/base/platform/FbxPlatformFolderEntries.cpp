// A folder's entries read, and a folder removed with all below it, without taking
// memory: what a run folder's removal needs while every allocation is refused.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFilesShared.h"
#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

namespace vuvuvu::platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Reads in a row of a folder below the top that removed nothing, after which a folder
// the system will not remove though it shows nothing (some FUSE file systems skip
// entries of a folder read while its entries go) is given up on.
constexpr int kFruitlessReads = 8;

// The next entry of the open folder, read through `block`; false at its end, or with
// the system's error in `refusal`.
// `after`, when given, gets the folder's offset just past the entry.
bool NextEntry(int folder, FolderReader::Block& block, DirectoryEntry& entry, int& refusal,
               off_t* after = nullptr) {
    for (;;) {
        if (block.at >= block.end) {
            const ssize_t read = gSystemCalls.getdents64(folder, block.bytes, sizeof block.bytes);
            if (read <= 0) {
                refusal = read < 0 ? errno : 0;
                return false;
            }
            block.at = 0;
            block.end = size_t(read);
        }
        const auto* found = reinterpret_cast<const dirent64*>(block.bytes + block.at);
        block.at += found->d_reclen;
        if (after) *after = found->d_off;
        const char* name = found->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        entry.name = name;
        entry.isFolder = found->d_type == DT_DIR;
        entry.isLink = found->d_type == DT_LNK;
        if (found->d_type == DT_UNKNOWN) {
            // A look refused tells nothing of the entry's kind: the read stops there.
            struct stat info;
            if (gSystemCalls.fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;
                refusal = errno;
                return false;
            }
            entry.isFolder = S_ISDIR(info.st_mode);
            entry.isLink = S_ISLNK(info.st_mode);
        }
        return true;
    }
}

// The folder `below` names under `top` (each part opened without following a link),
// or `top` itself for the empty name; -1 with the system's error.
int OpenBelow(int top, const char* below) {
    if (below[0] == '\0') return top;
    int folder = top;
    char part[detail::kPartBytes];
    for (bool last = false; !last;) {
        int next = -1;
        if (detail::TakePart(below, part, last)) {
            next = gSystemCalls.openat(folder, part, kFolderFlags, 0);
        } else {
            errno = ENAMETOOLONG;
        }
        const int error = errno;
        if (folder != top) close(folder);
        errno = error;
        if (next < 0) return -1;
        folder = next;
    }
    return folder;
}

// A walk down a tree and back, one folder open at a time: its name below the top
// kept in place, so that going up opens the parent again from the top.
class TreeWalk {
public:
    explicit TreeWalk(int top) : mTop(top), mFolder(top) { mBelow[0] = '\0'; }
    ~TreeWalk() { CloseCurrent(); }
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    int Folder() const { return mFolder; }
    bool AtTop() const { return mLength == 0; }
    // The current folder's path below the top.
    const char* Below() const { return mBelow; }

    // Into the current folder's entry `name`; the system's error, or 0.
    int Down(const char* name) {
        const size_t length = std::strlen(name);
        if (mLength + 1 + length >= sizeof mBelow) return ENAMETOOLONG;
        const int child = gSystemCalls.openat(mFolder, name, kFolderFlags, 0);
        if (child < 0) return errno;
        CloseCurrent();
        mFolder = child;
        if (mLength > 0) mBelow[mLength++] = '/';
        std::memcpy(mBelow + mLength, name, length + 1);
        mLength += length;
        return 0;
    }

    // Back to the parent; the system's error, or 0.
    int Up() {
        char* const slash = std::strrchr(mBelow, '/');
        mLength = slash ? size_t(slash - mBelow) : 0;
        mBelow[mLength] = '\0';
        CloseCurrent();
        mFolder = OpenBelow(mTop, mBelow);
        return mFolder < 0 ? errno : 0;
    }

private:
    void CloseCurrent() {
        if (mFolder >= 0 && mFolder != mTop) close(mFolder);
        mFolder = -1;
    }

    int mTop;
    int mFolder;
    size_t mLength = 0;
    char mBelow[kResolvedPathRoom + 256];
};

// One read of the walk's folder from its first entry: each file goes, each folder that
// is empty goes, and the walk goes down into the first that is not. A folder's removal
// refused with any answer is taken as its holding entries: file systems differ in what
// they answer for a folder not empty (vfat through FUSE: EPERM), and the walk finds out
// by emptying it; `folderRefusal` keeps the answer for when it still will not go. What
// the read did.
enum class Read { eNothingLeft, eRemoved, eWentDown };
Read ReadOnce(TreeWalk& walk, FolderReader::Block& block, int& refusal, int& folderRefusal) {
    if (gSystemCalls.lseek(walk.Folder(), 0, SEEK_SET) < 0) {
        refusal = errno;
        return Read::eNothingLeft;
    }
    block.at = block.end = 0;
    bool removed = false;
    DirectoryEntry entry;
    while (NextEntry(walk.Folder(), block, entry, refusal)) {
        if (gSystemCalls.unlinkat(walk.Folder(), entry.name, entry.isFolder ? AT_REMOVEDIR : 0) == 0) {
            removed = true;
            continue;
        }
        if (errno == ENOENT) continue;
        if (!entry.isFolder) {
            refusal = errno;
            break;
        }
        folderRefusal = errno;
        refusal = walk.Down(entry.name);
        if (refusal == ENOENT) continue;
        if (refusal == 0) return Read::eWentDown;
        break;
    }
    return removed ? Read::eRemoved : Read::eNothingLeft;
}

// Empties the folder open as `top` (left open), what lies deepest first; 0 or the
// system's error of the first removal refused, or of the last removal of a folder
// that would not go though emptied.
int EmptyTree(int top) {
    TreeWalk walk(top);
    FolderReader::Block block;
    int fruitless = 0;
    int folderRefusal = 0;
    for (;;) {
        int refusal = 0;
        const Read read = ReadOnce(walk, block, refusal, folderRefusal);
        if (refusal != 0) return refusal;
        if (read == Read::eWentDown) continue;
        // The top is read again until a read finds it empty; a folder below goes back
        // up, where its own removal is tried again.
        if (walk.AtTop()) {
            if (read == Read::eNothingLeft) return 0;
            continue;
        }
        fruitless = read == Read::eRemoved ? 0 : fruitless + 1;
        if (fruitless > kFruitlessReads) return folderRefusal != 0 ? folderRefusal : ENOTEMPTY;
        if (const int error = walk.Up()) return error;
    }
}

// Where a folder of a tree is taken up again after the one below it: the system's
// offset just past the entry gone into, one a level.
class Resumes {
public:
    bool Push(off_t offset) {
        if (mDepth == kDeepest) return false;
        mOffsets[mDepth++] = offset;
        return true;
    }
    off_t Pop() { return mOffsets[--mDepth]; }

private:
    // A folder a level down adds two bytes at least to the walk's path.
    static constexpr size_t kDeepest = (kResolvedPathRoom + 256) / 2;
    off_t mOffsets[kDeepest];
    size_t mDepth = 0;
};

// The link's path below the top, cut to the room.
void WriteFound(char* found, size_t room, const char* below, const char* name) {
    if (room == 0) return;
    const size_t belowLength = std::strlen(below);
    size_t at = std::min(belowLength, room - 1);
    std::memcpy(found, below, at);
    if (belowLength > 0 && at + 1 < room) found[at++] = '/';
    const size_t nameLength = std::min(std::strlen(name), room - 1 - at);
    std::memcpy(found + at, name, nameLength);
    found[at + nameLength] = '\0';
}

LinkBelow RefusedLook(int error) {
    errno = error;
    return LinkBelow::eUnknown;
}

}  // namespace

LinkBelow FindLinkInTreeAt(int folder, const char* name, char* found, size_t room) {
    if (room > 0) found[0] = '\0';
    if (!name || !*name) return RefusedLook(EINVAL);
    const int top = gSystemCalls.openat(folder, name, kFolderFlags, 0);
    if (top < 0) {
        if (detail::IsLinkAt(folder, name)) return LinkBelow::eLink;
        return errno == ENOENT ? LinkBelow::eNone : LinkBelow::eUnknown;
    }
    LinkBelow answer = LinkBelow::eNone;
    int refusal = 0;
    {
        TreeWalk walk(top);
        FolderReader::Block block;
        Resumes resumes;
        for (;;) {
            DirectoryEntry entry;
            off_t after = 0;
            if (!NextEntry(walk.Folder(), block, entry, refusal, &after)) {
                if (refusal != 0 || walk.AtTop()) break;
                refusal = walk.Up();
                if (refusal == 0 && gSystemCalls.lseek(walk.Folder(), resumes.Pop(), SEEK_SET) < 0)
                    refusal = errno;
                if (refusal != 0) break;
                block.at = block.end = 0;
                continue;
            }
            if (entry.isLink) {
                WriteFound(found, room, walk.Below(), entry.name);
                answer = LinkBelow::eLink;
                break;
            }
            if (!entry.isFolder) continue;
            if (!resumes.Push(after)) {
                refusal = ENAMETOOLONG;
                break;
            }
            WriteFound(found, room, walk.Below(), entry.name);
            refusal = walk.Down(entry.name);
            // A folder swapped for a link since it was read.
            errno = refusal;
            if (refusal != 0 && detail::IsLinkAt(walk.Folder(), entry.name)) answer = LinkBelow::eLink;
            if (refusal != 0) break;
            block.at = block.end = 0;
        }
        if (answer == LinkBelow::eNone && refusal != 0) answer = LinkBelow::eUnknown;
        if (answer != LinkBelow::eLink && room > 0) found[0] = '\0';
    }
    close(top);
    return answer == LinkBelow::eUnknown ? RefusedLook(refusal) : answer;
}

FolderReader::FolderReader(const char* path, LastPart last)
    : mFolder(path ? gSystemCalls.open(
                         path, last == LastPart::eFollowed ? kFolderFlags & ~O_NOFOLLOW : kFolderFlags, 0)
                   : -1) {
    if (!path) errno = EINVAL;
}

FolderReader::FolderReader(int folder, const char* name)
    : mFolder(name ? gSystemCalls.openat(folder, name, kFolderFlags, 0) : -1) {
    if (!name) errno = EINVAL;
}

FolderReader::~FolderReader() {
    if (mFolder >= 0) close(mFolder);
}

bool FolderReader::Next(DirectoryEntry& entry) {
    mRefusal = 0;
    return mFolder >= 0 && NextEntry(mFolder, mBlock, entry, mRefusal);
}

bool RemoveFolderTree(const char* path) {
    return RemoveFolderTreeAt(AT_FDCWD, path);
}

bool RemoveFolderTreeAt(int folder, const char* name) {
    if (!name || !*name) {
        errno = EINVAL;
        return false;
    }
    // A folder emptied that will not go is read again, a few times at most: some FUSE
    // file systems skip entries of a folder read while its entries go, and answer its
    // removal as they answer for one not empty, whatever that answer is.
    int refusal = 0;
    for (int pass = 0; pass < kFruitlessReads; ++pass) {
        const int top = gSystemCalls.openat(folder, name, kFolderFlags, 0);
        if (top < 0) return false;
        refusal = EmptyTree(top);
        close(top);
        if (refusal != 0) break;
        if (gSystemCalls.unlinkat(folder, name, AT_REMOVEDIR) == 0) return true;
        refusal = errno;
        if (refusal == ENOENT) break;
    }
    errno = refusal;
    return false;
}

namespace detail {

bool IsLinkAt(int folder, const char* name) {
    const int error = errno;
    struct stat entry;
    const bool link = (error == ELOOP || error == ENOTDIR) &&
                      gSystemCalls.fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(entry.st_mode);
    errno = error;
    return link;
}

}  // namespace detail

}  // namespace vuvuvu::platform
