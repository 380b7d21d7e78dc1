#pragma once
// The bone list: one bone per FbxSkeleton of the scene, in the scene's order, with
// its node's name, its parent bone and its bind matrix from the skin clusters.

namespace vuvuvu {
class FbxScene;
}

namespace tarvik {

struct ConversionContext;

// Fills bones, skeletonCount and boneByName. Parents are looked up once every name
// is known (a parent listed after its child is still found), by name, the first
// bone of a name winning; a bone is never its own parent. Each cluster of a mesh's
// first skin sets the bind matrix of the first bone named like its linked node;
// clusters without such a node set nothing, and a later mesh's skin overwrites.
void CollectSkeleton(ConversionContext& context, const vuvuvu::FbxScene& scene);

}  // namespace tarvik
