#pragma once
// A texture whose file is not where its name says, found beside the FBX file instead:
// the same rule for FBX 7, 6 and 5 files.

namespace vuvuvu {

class FbxFieldFile;
class FbxFileTexture;

// With extraction on, no media handler taking over the names and no file at the
// texture's file name, the file its relative name finds from the FBX file's folder
// becomes its file name, when it is a plain file. Only a relative name that stays in
// that folder or below is followed: a name from the file must not send the texture
// anywhere else on the machine.
void FbxFindTextureBesideFile(const FbxFieldFile& file, FbxFileTexture& texture, bool extractEmbeddedData);

}  // namespace vuvuvu
