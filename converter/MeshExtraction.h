#pragma once
// The mesh pass: every mesh of the scene, in the scene's order, becomes shared
// vertex records (position and normal mirrored in X, v flipped, up to four bone
// influences) and three indices per triangle, with its material and texture.

#include <cstdint>

namespace vuvuvu {
class FbxMemoryAccount;
class FbxMesh;
class FbxScene;
}  // namespace vuvuvu

namespace tarvik {

struct ConversionContext;
class SharedVertexTable;

// What the pass does with a mesh's own arrays (points, polygons, layers): leaves
// them as they were, or, for a scene that goes once extracted, releases each as it
// is consumed and empties the mesh once its pass is done (its node, material and
// skin stay). The files come out the same either way.
enum class MeshArrays { eKept, eConsumed };

// Every mesh of the scene: vertices, indices, polygonCount, meshes and materials,
// then meshCount and vertexCount. Bones must be collected first. Throws
// ExtractionError for an element mapped other than by control point or by polygon
// vertex, an index outside its values, a corner outside the mesh's control points,
// a model too large for the file's counts, or one whose lists find no room in the
// run's account (context.memory, which already holds the scene's meshes: each
// consumed mesh gives its bytes back).
void ExtractMeshes(ConversionContext& context, vuvuvu::FbxScene& scene,
                   MeshArrays arrays = MeshArrays::eKept);

// One mesh's corners into the context; returns the number of triangles taken.
// A polygon of more than three corners gives its first three; one of fewer is
// skipped. What the pass makes is spent from `memory` first, and what it frees
// given back.
int32_t ExtractMeshCorners(ConversionContext& context, vuvuvu::FbxMesh& mesh, SharedVertexTable& table,
                           MeshArrays arrays, vuvuvu::FbxMemoryAccount& memory);

// The final pass: each vertex's influence count (leading slots with a bone) and its
// weights divided by their single-precision sum when that is not 0.
void NormalizeVertexWeights(ConversionContext& context);

}  // namespace tarvik
