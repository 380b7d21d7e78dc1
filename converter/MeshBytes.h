#pragma once
// What the scene's meshes hold and the least that cutting them into triangles adds,
// at the sizes the library keeps them: what the conversion checks against the run's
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

// The least that cutting the scene's meshes into triangles adds to what they hold,
// from their polygon sizes alone: per new corner its index and its item of each
// layer array mapped by polygon vertex, per new triangle its source polygon, record
// and items of the arrays mapped by polygon, less all that the old corners and
// polygons held, as if the cut freed it. Meshes made of triangles already, or that
// cannot be cut, add nothing. Never below 0, saturating.
int64_t TriangulationGrowth(const vuvuvu::FbxScene& scene);

}  // namespace tarvik
