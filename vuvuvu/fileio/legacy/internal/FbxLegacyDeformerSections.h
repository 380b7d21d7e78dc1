#pragma once
// Skins, clusters, "Link" records and shapes of FBX 6 and FBX 5 files, the FBX 6 pass
// that moves legacy shape weights to their blend-shape channels, and the bodies of
// sections read only from their version and property block. Section readers run in
// the object's block; the geometry-block readers in the geometry's block.

#include <cstdint>

namespace vuvuvu {

class FbxCluster;
class FbxGeometry;
class FbxObject;
class FbxScene;
class FbxShape;
class FbxSkin;
struct FbxLegacySectionContext;

// The "Deformer" sections of subtype "Cluster" and "Skin". FBX 5 reads "MultiLayer"
// before the property block. Both true.
bool ReadLegacyCluster(const FbxLegacySectionContext& context, FbxCluster& cluster, bool fbx5);
bool ReadLegacySkin(const FbxLegacySectionContext& context, FbxSkin& skin, bool fbx5);

// Every "Link" of the geometry's block as a cluster of one new skin, unless the
// geometry had a skin already (then the clusters stay unconnected). True.
bool ReadLegacyDeformerLinks(const FbxLegacySectionContext& context, FbxGeometry& geometry, bool fbx5);
// The open "Link" field into the cluster; FBX 5 names lose their namespace. True.
bool ReadLegacyLinkCluster(const FbxLegacySectionContext& context, FbxCluster& cluster, bool fbx5);

// The "Shape" fields of the geometry's block as one blend shape with a channel per
// shape. False only when FBX 6 cannot create an object.
bool ReadLegacyGeometryShapes(const FbxLegacySectionContext& context, FbxGeometry& geometry, bool fbx5);
// The open "Shape" field's block into the shape: full target positions. True.
bool ReadLegacyGeometryShape(const FbxLegacySectionContext& context, FbxShape& shape, FbxGeometry& geometry,
                             bool fbx5);

// The weight property each shape of an FBX 6 file kept on its geometry (or node), with
// its curves, moved to the shape's channel.
void ConvertLegacyDeformers(FbxScene& scene);

// "Version" and the property block, the block's result ("Implementation", "Document",
// collections); the same but always true ("VertexCacheDeformer", "GenericNode"); and
// the FBX 5 "GenericNode", which reads only its version.
bool ReadLegacyCollection(const FbxLegacySectionContext& context, FbxObject& object);
bool ReadLegacyVersionedObject(const FbxLegacySectionContext& context, FbxObject& object);
bool ReadLegacyGenericNodeV5(const FbxLegacySectionContext& context, FbxObject& object);

}  // namespace vuvuvu
