#pragma once
// Normals of legacy shapes. Such a shape stores one normal offset per index; once its
// points are complete its normals are those of the deformed base mesh, in the layout
// of the mesh's own normals, with the offsets applied where the file gave them. One
// scratch mesh and one pair of point tables serve every shape of one base mesh.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/geometry/FbxDynArrayPair.h"

namespace vuvuvu {

class FbxErrorState;
class FbxLayerChannelNormal;
class FbxLayerContainer;
class FbxMesh;
class FbxObjectManager;
class FbxShape;

// Layer 0's normal element of a geometry or shape, made (with layer 0) when missing.
FbxLayerChannelNormal& FbxLayerZeroNormalsOf(FbxLayerContainer& container);

class FbxLegacyShapeNormals {
public:
    FbxLegacyShapeNormals(FbxObjectManager& manager, FbxErrorState& status);
    FbxLegacyShapeNormals(const FbxLegacyShapeNormals&) = delete;
    FbxLegacyShapeNormals& operator=(const FbxLegacyShapeNormals&) = delete;
    ~FbxLegacyShapeNormals();

    // The shape's points are already complete (the base's count); `indices` are its
    // indices as read, which must each lie in 0 .. base count - 1 (others are passed
    // over). Corners of moved points that gain a normal of their own add their point
    // to the shape's indices.
    void Compute(FbxShape& shape, FbxMesh& base, const FbxDynArray<int32_t>& indices);

private:
    // The scratch mesh and the tables follow the base mesh whenever it changes.
    bool Refresh(FbxMesh& base);
    void ByControlPoint(const FbxDynArray<int32_t>& indices, const FbxDynArray<FbxVec4>& bn);
    void ByPolygonVertex(FbxShape& shape, const FbxMesh& base, const FbxDynArray<int32_t>& indices,
                         const FbxDynArray<FbxVec4>& bn, bool matched);

    FbxObjectManager& mManager;
    FbxErrorState& mStatus;
    FbxMesh* mWork = nullptr;
    const FbxMesh* mBase = nullptr;
    int32_t mBaseCount = -1;
    FbxDynArrayPair mCorners;
    FbxDynArrayPair mNeighbours;
    // Per base control point: its first position in the shape's indices, kAdded for a
    // point this step added, kNoKey otherwise. Only the entries a shape set are reset.
    FbxDynArray<int32_t> mPositionOf;
    FbxDynArray<int32_t> mKeys;
    FbxDynArray<int32_t> mAffected;
    // Per shape: the file's offsets (K), the generated normals (T) and the result.
    FbxDynArray<FbxVec4> mOffsets;
    FbxDynArray<FbxVec4> mGenerated;
    FbxDynArray<FbxVec4> mResult;
    bool mZeroOffsets = true;
};

}  // namespace vuvuvu
