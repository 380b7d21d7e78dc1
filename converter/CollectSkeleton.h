#pragma once
// The bone list: one bone per FbxSkeleton of the scene, in the scene's order, with
// its node's name, its parent bone and its bind matrix from the skin clusters.

#include <cstdint>

#include "converter/ConversionRecords.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
class FbxScene;
}

namespace tarvik {

// Calls visit(cluster, bone) for each cluster of the skin that links a node, in the
// skin's order, with the first bone named like that node (-1 when no bone is).
template <typename Visit>
void ForEachClusterBone(const ConversionContext& context, const vuvuvu::FbxSkin& skin, Visit&& visit) {
    const int32_t clusterCount = skin.ClusterCount();
    for (int32_t c = 0; c < clusterCount; ++c) {
        const vuvuvu::FbxCluster* cluster = skin.ClusterAt(c);
        const vuvuvu::FbxNode* link = cluster ? cluster->GetLinkedNode() : nullptr;
        if (!link) continue;
        const char* name = link->GetName();
        visit(*cluster, context.boneByName.Find(name ? name : ""));
    }
}

// Fills bones, skeletonCount and boneByName. Parents are looked up once every name
// is known (a parent listed after its child is still found), by name, the first
// bone of a name winning; a bone is never its own parent. Each cluster of a mesh's
// first skin sets the bind matrix of the first bone named like its linked node;
// clusters without such a node set nothing, and a later mesh's skin overwrites.
void CollectSkeleton(ConversionContext& context, const vuvuvu::FbxScene& scene);

}  // namespace tarvik
