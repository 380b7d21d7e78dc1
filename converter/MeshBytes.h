#pragma once
// What the scene's meshes hold and what cutting them into triangles builds, at the
// sizes the library keeps them: the prices the conversion spends from the run's
// account (ConversionContext::memory) before it builds, and gives back once the
// meshes are consumed.

#include <cstdint>

namespace vuvuvu {
class FbxMesh;
class FbxScene;
}  // namespace vuvuvu

namespace tarvik {

// What a mesh keeps of its points, corners and polygon records, and of those it
// was converted from.
int64_t MeshArrayBytes(const vuvuvu::FbxMesh& mesh);
// The same over all the scene's meshes, saturating.
int64_t SceneMeshBytes(const vuvuvu::FbxScene& scene);

// What cutting the scene's meshes into triangles builds beside them, from their
// polygon sizes alone: per new corner its index, its share of the per-triangle
// source list and polygon record, and its item of each layer array mapped by
// polygon vertex (per new triangle for those mapped by polygon); a polygon past
// the triangulator's size takes its strip's positions too. Meshes made of
// triangles already, or that cannot be cut, build nothing. Saturating.
int64_t TriangulationBytes(const vuvuvu::FbxScene& scene);

}  // namespace tarvik
