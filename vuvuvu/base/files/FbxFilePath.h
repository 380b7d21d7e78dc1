#pragma once
// Paths of this system as UTF-8 text, split at "/" only: a backslash and a colon are
// letters of a file name here, and a path has a root only when it begins with "/" (any
// number of them: the host root). A path a scene file stores goes through
// FromStoredPath before any function here takes it; written on Windows, it may also
// begin with drive text ("C:/x.png"): it has a root there when it contains ":", and
// only the functions that say so take it that way. Normalised paths never end with
// "/", except a bare root ("/", or drive text and "/"). A null path is taken as empty.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu::FbxFilePath {

// A path as a scene file stores it, made a path of this system: files are often
// written on Windows, where a backslash separates parts as "/" does, so every
// backslash becomes "/" ("textures\skin.png" is "textures/skin.png"; drive text
// stays, so "C:\x.png" keeps its root). Only text read from a file takes this.
FbxCharString FromStoredPath(const char* stored);
// False for a stored path with a root where it was written (a leading "/", or drive
// text: ":" anywhere) and for a null path.
bool StoredHasNoRoot(const char* stored);
// Normalise, drive text kept as a root the path cannot climb above.
FbxCharString NormaliseStored(const char* stored);
// A stored name with a root stands alone; otherwise it is put in the folder; normalised.
FbxCharString CombineStored(const char* folder, const char* stored);
// A stored path with a root normalised; otherwise AbsoluteOf.
FbxCharString AbsoluteOfStored(const char* stored);

// Text before the last separator; empty when there is none.
FbxCharString FolderPart(const char* path);
// Text after the last separator; without the flag, cut before its last ".".
FbxCharString FileNamePart(const char* path, bool withExtension);
// Text after the last "."; empty when there is none or a separator follows it.
FbxCharString ExtensionPart(const char* path);
// False for a null path.
bool HasNoRoot(const char* path);
// Of a stored path: drive text up to its last ":", upper case; empty for every other
// path, the host root included.
FbxCharString RootPart(const char* path);
// The folder part followed by "/", less as many leading characters as the root
// part has; without a folder part, the working folder less those characters.
FbxCharString FolderBelowRoot(const char* path);
// Cuts the text in place at every separator and appends the address of the
// character after each one; the text before the first separator is not stored.
// Returns the number of separators less one (so the part after the last separator,
// the file name, is stored but not counted).
int32_t SplitAtSeparators(char* text, FbxDynArray<char*>& parts);

// A name with a root stands alone; otherwise folder, "/" and name. An empty folder
// gives the name alone (a leading "/" would be the host root).
FbxCharString Combine(const char* folder, const char* name, bool normalise);
// The path with "/" added, unless it is empty or already ends with a separator.
FbxCharString WithClosingSeparator(const char* path);
// The extension is given with its dot (".fbm"); it replaces the file name's text
// from its last "." on, or is appended.
FbxCharString SwapExtension(const char* path, const char* extension);
// Separators unified, empty and "." parts dropped, ".." resolved. A rooted path
// that climbs above its root gives the empty text.
FbxCharString Normalise(const char* path);
// A relative path is put behind the working folder (the temporary folder when that
// cannot be read); the result is normalised.
FbxCharString AbsoluteOf(const char* path);
// A path to open a file by: its folder part as the system resolves it (links and ".."
// taken as the system takes them, so "sub/../in.fbx" with "sub" a link names the file
// the system finds there), then its last part as given, so a file linked into a folder
// stays named there; normalised. Where the folder cannot be resolved, AbsoluteOf. A
// relative path whose whole path no call takes (kPathRoom bytes or more), or whose
// working folder cannot be read, is given back as it is: the system opens it so.
FbxCharString ResolvedOf(const char* path);
// From the folder that holds the last part of `from` to the target, as "../" steps
// and folder names ending with "/", then the target's file name. Either path may be
// stored, with drive text for a root; a path of this system is given whole. Paths on
// different roots give the full target path.
FbxCharString RelativeFolderPath(const char* from, const char* to);
FbxCharString RelativeFilePath(const char* from, const char* file);

// True when a name, taken relative to the folder (or as it is when it has a root),
// still lies below the folder after normalisation: no ".." climbing out, no rooted
// or drive name elsewhere. The name is taken as a scene stores it, so drive text is a
// root outside every folder here. A name that resolves to the folder itself is not
// inside it. Callers writing files named by file contents check every name with it.
bool StaysInsideFolder(const char* folder, const char* name);

bool FolderExists(const char* path);
// Creates every missing folder of the path without touching the working folder.
bool MakeFolders(const char* path);
// Deletes the folder with everything below it, never following symbolic links.
// Refuses paths shorter than 2 bytes and bare roots. The result is whether the
// folder itself was removed.
bool DeleteFolderTree(const char* path);
FbxCharString WorkingFolder();
void ChangeWorkingFolder(const char* path);
// The system's temporary folder with its closing "/".
FbxCharString TemporaryFolder();
// Creates a new empty file (mode 0600) named by the prefix and a unique suffix in the
// folder (the temporary folder when null or empty) and returns its path, so that the
// name cannot be taken by anyone else meanwhile; empty on failure.
FbxCharString UniqueTempName(const char* folder, const char* prefix);

}  // namespace vuvuvu::FbxFilePath
