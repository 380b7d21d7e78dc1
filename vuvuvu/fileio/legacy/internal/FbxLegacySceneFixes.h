#pragma once
// Repairs the FBX 6 read runs on a document after its Objects section: texture file
// names cleaned and made relative, and the camera backgrounds, foregrounds and light
// gobos that name a texture's media pointed at that texture's file.

namespace vuvuvu {

class FbxDocument;
class FbxFieldFile;

void FbxV6FixTextureFileNames(const FbxFieldFile& file, FbxDocument& document);

}  // namespace vuvuvu
