#pragma once
// Internal to the library: the steps that turn a tessellated surface into a
// triangle mesh, shared by the NURBS and patch conversions: the triangles and
// UVs of the vertex grid, the blend-shape targets tessellated like the surface,
// and the skin carried over through the tessellator's control-point weights.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class FbxCluster;
class FbxGeometry;
class FbxGeometryBase;
class FbxLayerChannelArray;
class FbxMesh;
class FbxSurfaceTessellator;
class FbxVec4;
class FbxWeightedMappingTable;

// A geometry's control points and layer-0 normals (by control point) sized for
// a vertex grid, every w set to 1, the normals held for writing while this
// lives: the tessellator writes x, y and z into both.
class FbxGridOutput {
public:
    FbxGridOutput(FbxGeometryBase& geometry, int32_t vertexCount);
    ~FbxGridOutput();
    FbxGridOutput(const FbxGridOutput&) = delete;
    FbxGridOutput& operator=(const FbxGridOutput&) = delete;

    // False when the normals could not be held; nothing is to be written then.
    bool IsReady() const { return mPositions && mNormals; }
    FbxVec4* Positions() const { return mPositions; }
    FbxVec4* Normals() const { return mNormals; }
    // Hands both arrays to the tessellator.
    void Attach(FbxSurfaceTessellator& tessellator) const;

private:
    FbxLayerChannelArray* mNormalArray = nullptr;
    void* mBuffer = nullptr;
    FbxVec4* mPositions = nullptr;
    FbxVec4* mNormals = nullptr;
};

struct FbxSurfaceMeshing {
    // Two triangles per quad of the a x b vertex grid, wrapped quads joining the
    // last column (row) to the first where the tessellator is closed in U (V),
    // rows outer. Every quad appends its own four UVs, (u / Lu, v / Lv) at its
    // corners (L = a - 1 open, a closed), to the diffuse UV set of the first
    // layer holding one (made on layer 0 when none does), which becomes
    // by polygon vertex and index to direct. Flip turns the triangles over.
    static void BuildGridPolygons(FbxMesh& mesh, FbxSurfaceTessellator& tessellator, int32_t a, int32_t b,
                                  bool flip);

    // Every target of every blend-shape channel of the surface, tessellated like
    // the surface, joins the same blend shape and channel of the mesh (made,
    // named like the surface's, where missing) with its full weight. A target
    // with fewer points than uCount x vCount takes the surface's point where it
    // has none; a target's point-index list names surface points and is dropped.
    static void TransferSurfaceShapes(const FbxGeometry& surface, FbxMesh& mesh,
                                      FbxSurfaceTessellator& tessellator, int32_t uCount, int32_t vCount);

    // When the surface has a skin, the mesh's skins go and a clone of the
    // surface's first skin takes their place with clusters resampled through
    // the table (surface control points -> mesh points); the clone's blend
    // weights are resampled the same way.
    static void TransferSurfaceSkin(const FbxGeometry& surface, FbxMesh& mesh,
                                    FbxWeightedMappingTable& table);

    // One new cluster per old one, with its link and associated nodes, user data
    // and bind matrices; the link mode is the first old cluster's, normalize
    // becoming total1. Target t gets sum over s of |cluster weight(s) x table
    // weight(s -> t)|, the table normalised per target and, in normalize mode,
    // the old weights per control point; influences naming no control point of
    // the source are skipped. Targets with a non-zero weight are listed in
    // increasing order.
    static void ResampleClusters(const FbxDynArray<const FbxCluster*>& oldClusters, int32_t sourceCount,
                                 FbxDynArray<FbxCluster*>& newClusters, int32_t targetCount,
                                 FbxWeightedMappingTable& table);
};

}  // namespace vuvuvu
