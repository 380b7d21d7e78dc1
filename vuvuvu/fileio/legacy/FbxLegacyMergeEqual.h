#pragma once
// FBX 5 files repeat a material or a texture for every model that uses it. After the
// read each group of equal ones collapses into its earliest member in the scene's
// order: the others leave the reader's names and the scene and are destroyed, and
// the geometry layer elements and the reader's names that named them name the survivor
// instead.

#include <cstddef>

namespace vuvuvu {

class FbxFileTexture;
class FbxLegacyReader;
class FbxObject;
class FbxScene;

// Materials are equal with the same class, the same number of properties and equal
// values in every property that is not a reference. The material elements follow.
void FbxV5MergeEqualMaterials(FbxLegacyReader& reader, FbxScene& scene);

// File textures are equal as FbxFileTexture::IsEqual says (names without their
// trailing digits and blanks); textures of other classes stay. The diffuse texture
// elements follow.
void FbxV5MergeEqualTextures(FbxLegacyReader& reader, FbxScene& scene);

// The keys the merges bucket by: equal objects hash alike, and objects that differ in any
// value the equality compares hash apart (short of a collision), so that a file of
// objects that all differ is merged in linear time.
size_t FbxV5MaterialContentHash(const FbxObject& material);
size_t FbxV5TextureContentHash(const FbxFileTexture& texture);

}  // namespace vuvuvu
