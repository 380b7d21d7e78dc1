#pragma once
// A file a record names that is not where its name says, found beside the FBX file
// instead by its relative name, the same for FBX 7, 6 and 5 files: a texture's, and
// a video's or audio clip's.

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxFieldFile;
class FbxFileTexture;

// With extraction on, no media handler taking over the names and no file at the
// texture's file name, the file its relative name finds from the FBX file's folder
// becomes its file name, when it is a plain file. Only a relative name that stays in
// that folder or below is followed: a name from the file must not send the texture
// anywhere else on the machine.
void FbxFindTextureBesideFile(const FbxFieldFile& file, FbxFileTexture& texture, bool extractEmbeddedData);

// A clip's file when `fileName` names none: the existing file `relativeName` names from
// the FBX file's folder, normalised; empty when there is no relative name or no such
// file. Unlike a texture's, the relative name is followed wherever it leads.
FbxCharString FbxClipFileBeside(const FbxFieldFile& file, const char* fileName, const char* relativeName);

}  // namespace vuvuvu
