#pragma once
// The FBX 6 repair that ties each subdivision surface to its level meshes: a node
// that carries a subdivision surface in an FBX 6 file carries the subdivision first,
// then its level meshes as further attributes.

namespace vuvuvu {

class FbxScene;

// For every subdivision surface of the scene that has a node: the node's second
// attribute becomes its base mesh (none when that is no mesh or missing) and, when
// the node has more than two attributes, its last one the finest mesh.
void FbxV6FixNodeAttributeSources(FbxScene& scene);

}  // namespace vuvuvu
