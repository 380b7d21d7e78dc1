/*
 * Free functions on paths, nearly all of them a single platform call whose answer is passed on or
 * narrowed to a simpler type. FbxCopyFile is the exception: it checks both paths, then copies in
 * blocks through two stdio files. Nothing is kept between calls, and failure is told by the return
 * value, which for times and sizes is 0.
 */
#include "vuvuvu/base/files/FbxFileFunctions.h"

#include <cstdio>

#include "vuvuvu/base/files/internal/FbxFolderLook.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

namespace {
// One MiB for each read: a file of 2.5 MiB takes two full blocks and a half one, then a read of 0
// bytes that ends the loop.
constexpr uint64_t kCopyBlockSize = 1048576;
}

bool FbxFileExists(const char* path) {
    platform::FileStatus status;
    return platform::StatPath(path, status);
}

FbxPathPresence FbxProbePath(const char* path) {
    switch (platform::ProbePath(path)) {
        case platform::PathPresence::eExists:
            return FbxPathPresence::eExists;
        case platform::PathPresence::eMissing:
            return FbxPathPresence::eMissing;
        case platform::PathPresence::eUnknown:
            break;
    }
    // An unknown answer stays apart from a missing one, so a caller does not take a path that
    // could not be examined for a free name.
    return FbxPathPresence::eUnknown;
}

bool FbxDeleteFile(const char* path) {
    return platform::RemoveFile(path);
}

bool FbxRemoveEmptyFolder(const char* path) {
    return platform::RemoveFolder(path);
}

bool FbxCopyFile(const char* target, const char* source) {
    platform::FileStatus sourceStatus, targetStatus;
    if (!target || !platform::StatPath(source, sourceStatus) || sourceStatus.isFolder) return false;
    // Opening the target for writing would empty the source if both were one file.
    if (platform::StatPath(target, targetStatus) && targetStatus.device == sourceStatus.device &&
        targetStatus.inode == sourceStatus.inode) {
        // Device and inode must both agree, since inode numbers are unique only within one device.
        // This catches a hard link to the source under another name as well.
        return false;
    }
    std::FILE* in = platform::OpenFile(source, "rb");
    if (!in) return false;
    // Opened after the source, so a source that cannot be read leaves an existing target with its
    // content.
    std::FILE* out = platform::OpenFile(target, "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    FbxOwnedBlock<unsigned char> block(static_cast<unsigned char*>(FbxAllocMemory(kCopyBlockSize)));
    bool complete = true;
    for (;;) {
        size_t got = std::fread(block.get(), 1, kCopyBlockSize, in);
        if (got == 0) break;
        if (std::fwrite(block.get(), 1, got, out) != got) {
            complete = false;
            break;
        }
    }
    // A read of 0 bytes means either the end or an error; only this test tells them apart.
    if (std::ferror(in)) complete = false;
    block.reset();
    std::fclose(in);
    // Closing writes out what stdio still buffers, so a full disk may show only here. After any
    // failure the partial target stays in place for the caller to deal with.
    if (std::fclose(out) != 0) complete = false;
    return complete;
}

uint32_t FbxFileModifiedTime(const char* path) {
    platform::FileStatus status;
    if (!platform::StatPath(path, status)) return 0;
    // Keeps the low 32 bits: a time of -1 comes out as 4294967295. A result of 0 may be a failed
    // look as well as a real time.
    return static_cast<uint32_t>(static_cast<uint64_t>(status.modifiedSeconds));
}

int64_t FbxFileSizeOnDisk(const char* path) {
    platform::FileStatus status;
    if (!platform::StatPath(path, status)) return 0;
    // An empty file and a failed look both give 0; FbxFileExists can tell them apart.
    return static_cast<int64_t>(status.size);
}

bool FbxSetFileTimes(const char* path, int64_t accessSeconds, int64_t modifiedSeconds) {
    return platform::SetFileTimes(path, accessSeconds, modifiedSeconds);
}

bool FbxSetFileModifiedTime(const char* path, int32_t seconds) {
    return platform::SetFileTimes(path, seconds, seconds);
}

bool FbxIsPlainFile(const char* path) {
    platform::FileStatus status;
    // The path itself is judged, so a link to a plain file answers false.
    return platform::StatPathNoFollow(path, status) && !status.isFolder && !status.isLink;
}

bool FbxIsFolderNotLink(const char* path) {
    return platform::IsFolderNoFollow(path);
}

int FbxFolderNotLinkError(const char* path) {
    return platform::FolderNoFollowError(path);
}

bool FbxIsNoFolderAnswer(int error) {
    return platform::IsNoFolderAnswer(error);
}

bool FbxIsUnsharedOwnFolder(const char* path) {
    return platform::IsUnsharedOwnFolder(path);
}

const char* FbxSystemErrorText(int error) {
    return platform::ErrorText(error);
}

bool FbxMakeFoldersBelow(const char* trusted, const char* relative) {
    return platform::MakeFoldersBelow(trusted, relative);
}

bool FbxDeleteFileBelow(const char* trusted, const char* relative) {
    return platform::RemoveFileBelow(trusted, relative);
}

}  // namespace vuvuvu
