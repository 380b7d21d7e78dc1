#pragma once
// Tests, deletion, copying and time stamps of files named by UTF-8 paths.

#include <cstdint>

namespace vuvuvu {

// True when the path names an existing file or folder.
bool FbxFileExists(const char* path);
// Whether the path names any entry, a link included (not followed), without ever
// throwing: eMissing also for a folder on its way that is missing or for a name the
// system refuses; eUnknown when the system could not tell (access denied ...).
enum class FbxPathPresence { eExists, eMissing, eUnknown };
FbxPathPresence FbxProbePath(const char* path);
bool FbxDeleteFile(const char* path);
// Removes a folder only while it is empty; false for a symbolic link or anything else.
bool FbxRemoveEmptyFolder(const char* path);
// False when the source is missing, either file cannot be opened, both name the same
// file, a read fails or a write falls short.
bool FbxCopyFile(const char* target, const char* source);
// Low 32 bits of the modification time in seconds; 0 when the file cannot be examined.
uint32_t FbxFileModifiedTime(const char* path);
// 0 when the file cannot be examined.
int64_t FbxFileSizeOnDisk(const char* path);
bool FbxSetFileTimes(const char* path, int64_t accessSeconds, int64_t modifiedSeconds);
// Sets access and modification time to the sign-extended seconds.
bool FbxSetFileModifiedTime(const char* path, int32_t seconds);
// An existing file that is neither a folder nor a symbolic link (a link is examined
// itself, never followed).
bool FbxIsPlainFile(const char* path);
// A regular file, through a symbolic link too: no folder, FIFO, socket or device, so
// it may be opened for reading without blocking, and read again.
bool FbxIsRegularFile(const char* path);
// The same, and where the look itself was refused (EIO, EACCES on a folder on the way,
// ELOOP), the system's reason in `refusal`, which says nothing of what is there; 0
// where the answer is known: a regular file, another kind of entry, or none (missing,
// a folder on the way missing or no folder, a name the system refuses).
bool FbxIsRegularFile(const char* path, int& refusal);
// An existing folder that is no symbolic link itself (the link is not followed).
bool FbxIsFolderNotLink(const char* path);
// The same, and the user's own, which no other user may write to (no write bit for
// group or others): a folder in a shared place that nobody else can put files in.
bool FbxIsUnsharedOwnFolder(const char* path);
// The system's words for an error number (errno), as a failure's cause is said
// ("No space left on device"); never null, and nothing is allocated.
const char* FbxSystemErrorText(int error);

// Names below a trusted folder, for files named by file contents: `relative` is
// "a/b/name" with plain parts (never empty, "." or ".."). Each part is looked up from
// the already-open folder above it and never through a symbolic link, so a link
// planted below the trusted folder, or swapped in meanwhile, is refused rather than
// followed. The trusted folder's own path is taken as given.
// Every part of `relative` a folder, made when missing.
bool FbxMakeFoldersBelow(const char* trusted, const char* relative);
bool FbxDeleteFileBelow(const char* trusted, const char* relative);

}  // namespace vuvuvu
