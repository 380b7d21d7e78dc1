/*
 * Gives each FbxSubDiv in the scene its base mesh and, where there are enough levels, its finest
 * mesh from the attribute list of the node that holds it.
 */
#include "vuvuvu/fileio/legacy/internal/FbxLegacyNodeAttributeSources.h"

#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSubDiv.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// The attribute when it is a mesh: the levels hold meshes only.
FbxMesh* LevelMeshOf(FbxNodeAttribute* attribute) {
    return attribute && attribute->IsA(FbxMesh::ClassId) ? static_cast<FbxMesh*>(attribute) : nullptr;
}

}  // namespace

void FbxV6FixNodeAttributeSources(FbxScene& scene) {
    const FbxSourcesOfClass subdivisions(FbxSubDiv::ClassId);
    const int32_t count = subdivisions.Count(scene);
    for (int32_t i = 0; i < count; ++i) {
        auto* subdivision = static_cast<FbxSubDiv*>(subdivisions.At(scene, i));
        FbxNode* node = subdivision ? subdivision->GetNode() : nullptr;
        if (!node) continue;
        const int32_t attributes = node->GetNodeAttributeCount();
        // Index 0 is passed over. A node with a single attribute, or with a non-mesh at index 1,
        // gets a null base mesh.
        subdivision->SetBaseMesh(attributes > 1 ? LevelMeshOf(node->GetNodeAttributeByIndex(1)) : nullptr);
        // With four attributes the base is index 1 and the finest index 3; with two, the finest
        // mesh is left as it was.
        if (attributes > 2)
            subdivision->SetFinestMesh(LevelMeshOf(node->GetNodeAttributeByIndex(attributes - 1)));
    }
}

}  // namespace vuvuvu
