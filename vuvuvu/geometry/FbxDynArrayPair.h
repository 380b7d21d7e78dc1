#pragma once
// An adjacency table handed to callers: per key, a run of int32 values. The values
// of key i are values[offsets[i]] .. values[offsets[i + 1] - 1]; those of the last
// key run to the end of the values. The table belongs to the caller, and building
// into it first releases what it held.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class FbxMesh;
class FbxMeshTopology;

class FbxDynArrayPair {
public:
    // Key = control point (controlPointCount keys), values = the corners using it in
    // increasing order. A corner whose control point is not below the count (or is
    // negative) counts for the last control point. Without control points the table
    // is left empty.
    void BuildPointCorners(const FbxMeshTopology& topology, int32_t controlPointCount);
    // Key = control point (count keys), values = the control points joined to it by
    // an edge, two per edge. False, leaving the table empty, when count is below 1 or
    // an edge has an end point outside 0 .. count - 1. The topology's closing-corner
    // cache is built for the purpose and released afterwards.
    bool BuildPointNeighbours(FbxMeshTopology& topology, int32_t count);
    // The same over a mesh and its control-point count; a null mesh leaves the table
    // empty (and the neighbours fail).
    void BuildPointCorners(const FbxMesh* mesh);
    bool BuildPointNeighbours(FbxMesh* mesh, int32_t count);

    // 0 for a key out of range.
    int32_t CountOf(int32_t i) const;
    // -1 for a key out of range or j beyond its values.
    int32_t ValueAt(int32_t i, int32_t j) const;
    bool HasKeys() const { return mOffsets.Count() >= 1; }
    int32_t KeyCount() const { return mOffsets.Count(); }
    const FbxDynArray<int32_t>& Offsets() const { return mOffsets; }
    const FbxDynArray<int32_t>& Values() const { return mValues; }

    void Free();
    void Release() { Free(); }

private:
    FbxDynArray<int32_t> mOffsets;
    FbxDynArray<int32_t> mValues;
};

}  // namespace vuvuvu
