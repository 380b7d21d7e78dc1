#pragma once
// FBX 5 files repeat a material or a texture for every model that uses it. After the
// read each group of equal ones collapses into its earliest member in the scene's
// order: the others leave the reader's names and the scene and are destroyed, and
// the geometry layer elements and the reader's names that named them name the survivor
// instead.

#include <cstddef>

#include "vuvuvu/base/memory/FbxHandlerAllocator.h"

namespace vuvuvu {

class FbxFileTexture;
class FbxLegacyReader;
class FbxNode;
class FbxObject;
class FbxScene;

// Materials are equal with the same class, the same number of properties and equal
// values in every property that is not a reference. The material elements follow.
void FbxV5MergeEqualMaterials(FbxLegacyReader& reader, FbxScene& scene);

// File textures are equal as FbxFileTexture::IsEqual says (names without their
// trailing digits and blanks); textures of other classes stay. The diffuse texture
// elements follow.
void FbxV5MergeEqualTextures(FbxLegacyReader& reader, FbxScene& scene);

// A material the connections link to a node, as the reader found it under the name
// the file gives: the kept one for a merged one.
struct FbxV5MaterialLink {
    FbxNode* node;
    FbxObject* material;
};

// A file numbers a node's material slots in the order of its material links, but a
// link to a material the node holds already makes no second slot: once a merge made
// two links name one material, the slots after it moved up and the last is gone. The
// material elements of each node's geometry are renumbered to the slots the node holds
// the linked materials in; a node whose slots all stay is left as it is. The links are
// in file order.
void FbxV5RenumberMaterialSlots(const FbxHandlerVector<FbxV5MaterialLink>& links);

// The keys the merges bucket by: equal objects hash alike, and objects that differ in any
// value the equality compares hash apart (short of a collision), so that a file of
// objects that all differ is merged in linear time.
size_t FbxV5MaterialContentHash(const FbxObject& material);
size_t FbxV5TextureContentHash(const FbxFileTexture& texture);

}  // namespace vuvuvu
