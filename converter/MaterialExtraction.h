#pragma once
// Each mesh's material and texture names: the first file texture reached in the
// property walk of its node's materials, or the fallback "Texture<k>.dds" for mesh
// k. Only names are handled; no image is opened.

#include <cstdint>
#include <string>
#include <string_view>

#include "converter/ConversionRecords.h"

namespace vuvuvu {
class FbxMesh;
}

namespace tarvik {

// The entry of mesh k, polygonCount 0. A mesh separated by material (its layer-0
// material element all same, naming one of its node's materials) walks only that
// material; any other walks all of its node's materials. Prints "Not Found
// TextureFile. Replace to [<fallback>]" when the fallback name is taken.
MeshEntry FindMeshTexture(const vuvuvu::FbxMesh& mesh, int32_t meshIndex);

// The file-name part of a texture path as the scene stores it: the text after its
// last '\' or '/', never reaching back into a leading drive ("C:") or server
// ("\\server") root; empty for a path that ends in a separator or is only a root.
std::string TextureFileName(std::string_view path);

// Every texture of materials and of meshes cut to its file-name part.
void TrimTexturePaths(ConversionContext& context);

}  // namespace tarvik
