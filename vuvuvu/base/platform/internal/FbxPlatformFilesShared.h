#pragma once
// What the sources of the file calls (FbxPlatformFiles.cpp and the files beside it)
// share. Shared by this folder's files only; the rest of the library asks
// internal/FbxPlatformFiles.h.

#include <sys/stat.h>

#include <climits>
#include <cstddef>

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu::platform::detail {

// The parts of relative names are walked in place, one at a time, so that making or
// opening a file below a folder takes no memory: a part is at most a name long.
inline constexpr size_t kPartBytes = NAME_MAX + 1;
// Copies the part that begins at `at` into `part` and moves `at` to the next one;
// `last` tells whether there is none. False for a part longer than a name can be.
bool TakePart(const char*& at, char (&part)[kPartBytes], bool& last);

void FillStatus(const struct stat& info, FileStatus& status);
// stat with the birth time, where the file system keeps one (statx).
bool StatWithBirth(int folder, const char* name, int flags, FileStatus& status);
// The folder holding the path's last part, with its closing '/', or "." for a path
// with none; false where it does not fit. On the stack, for calls inside an import,
// whose memory the library's handlers count; a longer one the system would refuse.
bool ParentFolderOf(const char* path, char (&parent)[PATH_MAX]);
// Whether the path ends in the six "X" a unique name rewrites.
bool IsUniqueTemplate(const char* pathTemplate);
// Whether the open file is still the one the path names (through links, or the entry
// itself): a file saved by writing a new one and renaming it over (as editors save)
// leaves the lock on the old one. While the file is open no other can have its number.
bool StillNamedBy(int descriptor, const char* path, bool followLinks = true);
// Whether the entry an open with O_NOFOLLOW refused is a link (ELOOP, or ENOTDIR with
// O_DIRECTORY); errno as it was.
bool IsLinkAt(int folder, const char* name);

}  // namespace vuvuvu::platform::detail
