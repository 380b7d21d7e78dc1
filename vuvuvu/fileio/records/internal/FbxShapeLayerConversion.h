#pragma once
// The layer elements of a shape rebuilt in the layout of its base mesh: a shape stores
// its normals, UVs and colours as deltas (or absolute values) indexed by position; after
// the conversion it holds one direct value per position of the mesh's element, with the
// mesh's mapping and, where the mesh indexes, the index list 0, 1, 2, ...

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/objects/FbxRgba.h"

namespace vuvuvu {

class FbxGeometry;
class FbxLayerChannelArray;
class FbxMesh;
class FbxShape;

// For kinds 1 to 3 (FbxVec4), 6 (FbxVec2d) and 7 (FbxRgba, sums clamped to [0, 1]). A
// missing delta (-1), an index outside the shape's values, or a mesh index outside the
// mesh's values gives the zero value when zeroForMissing is set, else the mesh's value
// (zero when the mesh has none there). Layers whose counts do not match are left alone.
template <typename T>
void ConvertShapeLayerElement(int32_t kind, FbxMesh& mesh, FbxShape& shape, bool zeroForMissing);

extern template void ConvertShapeLayerElement<FbxVec4>(int32_t, FbxMesh&, FbxShape&, bool);
extern template void ConvertShapeLayerElement<FbxVec2d>(int32_t, FbxMesh&, FbxShape&, bool);
extern template void ConvertShapeLayerElement<FbxRgba>(int32_t, FbxMesh&, FbxShape&, bool);

// The normals, binormals, tangents, vertex colours (missing ones zero) and UVs of a
// shape whose base is a mesh, in that order; nothing for another kind of base.
void CopyMeshLayerElements(FbxGeometry& base, FbxShape& shape);
// The items CopyMeshLayerElements may build for the shape: one per index of each of
// its elements it rebuilds, and a copy of that element's values.
int64_t ShapeLayerItemsToRebuild(FbxShape& shape);

// The array's items replaced by the values, in one write (nothing when the write
// lock is refused).
void StoreLayerElementVec4Items(FbxLayerChannelArray& array, const FbxDynArray<FbxVec4>& values);

// One 4-double element array into another (the target takes the source's count); the
// target is left unchanged, status 5, when its write lock is refused.
void CopyLayerElementVec4Array(FbxLayerChannelArray& target, FbxLayerChannelArray& source);

// False for a negative n; otherwise room for n items, the new slots zeroed, the count kept.
bool FbxIntArrayResizeZeroed(FbxDynArray<int32_t>& array, int32_t n);

}  // namespace vuvuvu
