#pragma once
// The polygon triangulator's answer for a quad, worked out without its mesh: the
// same steps (enclosing triangle, points 0 to 3 inserted with the same walks and
// edge flips, each mesh edit placing its faces as the half-edge mesh does) run on
// a fixed table of seven vertices, so the triangles, their order and their first
// corners are the triangulator's. Only a strictly convex quad whose four sides
// come out of the insertions is decided here; whatever would need the
// triangulator's later steps (a side forced in, a walk that loses its way, a
// refused flip, a concave or degenerate outline) is left to it.
// Internal to the library: the mesh triangulation's fast path.

#include <cstdint>

#include "vuvuvu/base/FbxVector.h"

namespace vuvuvu {

class FbxQuadTriangulator {
public:
    // The corners, counter-clockwise as the triangulator is called. True with
    // six corner positions (two triangles) written; false when undecided.
    static bool Triangulate(const FbxVec2d points[4], int32_t triangles[6]);
};

}  // namespace vuvuvu
