#pragma once
// What the triangulator's tests check of an output: orientation, area, which
// edges it holds, and the empty-circle property.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/geomconv/internal/FbxReusableArray.h"

namespace vuvuvu::triangulator_test {

inline std::vector<int32_t> Indices(const FbxReusableArray<int32_t>& output) {
    return std::vector<int32_t>(output.begin(), output.end());
}

// Twice the signed area of a, b, c: positive when counter-clockwise.
inline double TwiceArea(const FbxVec2d& a, const FbxVec2d& b, const FbxVec2d& c) {
    return (b.X() - a.X()) * (c.Y() - a.Y()) - (b.Y() - a.Y()) * (c.X() - a.X());
}

inline double PolygonArea(const std::vector<FbxVec2d>& points) {
    double twice = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const FbxVec2d& a = points[i];
        const FbxVec2d& b = points[(i + 1) % points.size()];
        twice += a.X() * b.Y() - b.X() * a.Y();
    }
    return twice * 0.5;
}

inline double TrianglesArea(const std::vector<FbxVec2d>& points, const std::vector<int32_t>& triangles) {
    double twice = 0.0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        twice += TwiceArea(points[triangles[t]], points[triangles[t + 1]], points[triangles[t + 2]]);
    return twice * 0.5;
}

// The directed edges of the triangles.
inline std::set<std::pair<int32_t, int32_t>> DirectedEdges(const std::vector<int32_t>& triangles) {
    std::set<std::pair<int32_t, int32_t>> edges;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        for (size_t k = 0; k < 3; ++k) edges.insert({triangles[t + k], triangles[t + (k + 1) % 3]});
    return edges;
}

// How far d lies inside the circle through the counter-clockwise a, b, c,
// relative to the size of the numbers (positive inside).
inline double RelativeInCircle(const FbxVec2d& a, const FbxVec2d& b, const FbxVec2d& c, const FbxVec2d& d) {
    const double adx = a.X() - d.X(), ady = a.Y() - d.Y();
    const double bdx = b.X() - d.X(), bdy = b.Y() - d.Y();
    const double cdx = c.X() - d.X(), cdy = c.Y() - d.Y();
    const double ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
    const double det =
        ad * (bdx * cdy - bdy * cdx) - bd * (adx * cdy - ady * cdx) + cd * (adx * bdy - ady * bdx);
    const double scale = (ad + bd + cd) * (ad + bd + cd);
    return scale > 0.0 ? det / scale : 0.0;
}

}  // namespace vuvuvu::triangulator_test
