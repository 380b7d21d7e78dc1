#pragma once
// Tests, deletion, copying and time stamps of files named by UTF-8 paths.

#include <cstdint>

namespace vuvuvu {

// True when the path names an existing file or folder.
bool FbxFileExists(const char* path);
bool FbxDeleteFile(const char* path);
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

}  // namespace vuvuvu
