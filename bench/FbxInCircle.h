#pragma once
// The in-circle test the triangulation floors pick a quad's Delaunay diagonal by.

#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu::bench {

// Positive when d lies inside the circle through the counter-clockwise a, b, c.
inline double InCircleDeterminant(const FbxVec2d& a, const FbxVec2d& b, const FbxVec2d& c,
                                  const FbxVec2d& d) {
    const double adx = a.X() - d.X(), ady = a.Y() - d.Y();
    const double bdx = b.X() - d.X(), bdy = b.Y() - d.Y();
    const double cdx = c.X() - d.X(), cdy = c.Y() - d.Y();
    return (adx * adx + ady * ady) * (bdx * cdy - bdy * cdx) -
           (bdx * bdx + bdy * bdy) * (adx * cdy - ady * cdx) +
           (cdx * cdx + cdy * cdy) * (adx * bdy - ady * bdx);
}

}  // namespace vuvuvu::bench
