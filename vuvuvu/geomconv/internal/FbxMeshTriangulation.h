#pragma once
// Internal to the library: how the mesh triangulation sees one polygon. Its
// corners are projected onto the plane of the axis its Newell normal leans to
// most, turned so that the polygon runs counter-clockwise, before the polygon
// triangulator cuts it; strip triangles stand in where the triangulator's answer
// leaves a corner out.

#include <cstdint>

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/geomconv/internal/FbxTriangulationGeometry.h"

namespace vuvuvu {

enum class FbxDominantAxis : int32_t { X = 0, Y = 1, Z = 2 };

// The 2-D coordinates a corner (x, y, z) takes.
enum class FbxProjection : int32_t {
    XY = 0,       // axis z, normal towards +Z
    XMinusY = 1,  // axis z, towards -Z
    MinusXZ = 2,  // axis y, towards +Y; also the answer when no rule holds
    XZ = 3,       // axis y, towards -Y
    YZ = 4,       // axis x, towards +X
    MinusYZ = 5,  // axis x, towards -X
};

// The double-precision machine epsilon: components closer than this tie.
inline constexpr double kFbxAxisTie = 2.220446049250313e-16;

// The normalised Newell normal of the corners (zero when it has no length).
FbxVec3d FbxNewellNormal(const FbxVec4* points, int32_t pointCount, const int32_t* corners, int32_t n);
FbxDominantAxis FbxDominantAxisOf(const FbxVec3d& normal);
FbxProjection FbxProjectionOf(const FbxVec3d& normal);
// Inline: every corner of every polygon passes through it.
inline FbxVec2d FbxProject(const FbxVec4& point, FbxProjection projection) {
    switch (projection) {
        case FbxProjection::XY:
            return {point[0], point[1]};
        case FbxProjection::XMinusY:
            return {point[0], -point[1]};
        case FbxProjection::MinusXZ:
            return {-point[0], point[2]};
        case FbxProjection::XZ:
            return {point[0], point[2]};
        case FbxProjection::YZ:
            return {point[1], point[2]};
        case FbxProjection::MinusYZ:
            return {-point[1], point[2]};
    }
    return {-point[0], point[2]};
}

// Corner positions within an n-gon (n >= 4), three per triangle, 3n - 6 in all:
// (0, 1, 2), (2, 3, 0), then a front index rising from 3 and a back index
// falling from n - 1 take turns. Every triangle keeps the polygon's winding.
void FbxStripPositions(int32_t n, int32_t* positions);

}  // namespace vuvuvu
