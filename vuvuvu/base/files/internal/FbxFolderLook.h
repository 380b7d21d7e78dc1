#pragma once
// A look at a folder that tells what is there from a look the system refused, for the
// layers that do not see the platform's: a refusal (I/O, memory, access) says nothing
// of the entry, so it is never taken for "no folder".

namespace vuvuvu {

// 0 where the path names a folder, not through a symbolic link in its last part
// (closing '/' ignored); else the system's reason (errno).
int FbxFolderNotLinkError(const char* path);
// Whether that reason says what is there: nothing, a link or something else.
bool FbxIsNoFolderAnswer(int error);

}  // namespace vuvuvu
