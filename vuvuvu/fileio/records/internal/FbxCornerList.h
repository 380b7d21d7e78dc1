#pragma once
// A stored "PolygonVertexIndex" turned into a mesh's polygons, the same for FBX 7, 6
// and 5 files. The list names the corners of all polygons in order; the last corner
// of each is stored as its bitwise complement, so a negative value closes a polygon,
// and corners after the last closing one make an open polygon of their own.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class FbxFieldFile;
class FbxMesh;

// What the most negative int32 closes a polygon with: FBX 7 takes |v| - 1 and
// saturates (2^31 - 2), FBX 6 and 5 take the plain complement (2^31 - 1). Either is
// an index no mesh holds.
enum class FbxMostNegativeCorner { eSaturated, eComplement };

// Decodes `corners` in place and hands them, with their polygon records, to the mesh.
// The records are spent from the file's account first; past it the mesh keeps no
// polygons (the account's code 7 is set, and the read ends failed). False when a
// corner is not below `pointLimit`: the whole list is refused and the mesh keeps
// none of it, so a mesh never holds a cut list the status calls bad.
bool FbxAdoptCornerList(FbxFieldFile& file, FbxDynArray<int32_t>& corners, uint32_t pointLimit, FbxMesh& mesh,
                        FbxMostNegativeCorner mostNegative);

}  // namespace vuvuvu
