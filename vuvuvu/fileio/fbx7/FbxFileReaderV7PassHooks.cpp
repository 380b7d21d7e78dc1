// The passes of the document read whose work belongs to the readers of particular
// kinds. The read's table of passes calls them in its fixed order; each reader puts
// its work here, so the order stays in one place (FbxFileReaderV7Document.cpp).

#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"

namespace vuvuvu {

// Before the Objects section: the top-level "Switcher" block into the scene's own
// camera switcher.
void FbxFileReaderV7::PassReadCameraSwitchers(FbxScene& scene) {
    ReadCameraSwitcherSection(scene);
}

// After the validation: switcher keys become camera indices.
void FbxFileReaderV7::PassResolveCameraSwitchers(FbxScene& scene) {
    ResolveCameraSwitcherCameras(scene);
}

// After the Objects section, when textures are read.
void FbxFileReaderV7::PassFixTextureFileNames(FbxDocument* document) {
    FixTextureFileNames(document);
}

// When shapes are read.
void FbxFileReaderV7::PassComputeShapeNormals(FbxScene& scene) {
    ComputeShapeNormals(scene);
}

void FbxFileReaderV7::PassFixLegacyLayeredTextures(FbxScene& scene) {
    FixLegacyLayeredTextures(scene);
}

// After the validation, once the caches' file names are final.
void FbxFileReaderV7::PassVertexCacheChannelTypes(FbxScene& scene) {
    SetVertexCacheChannelTypes(scene);
}

}  // namespace vuvuvu
