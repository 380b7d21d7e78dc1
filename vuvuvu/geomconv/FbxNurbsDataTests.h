#pragma once
// The data tests a NURBS curve or surface must pass before geometry conversion
// tessellates it, and which the scene validator runs on what a reader built:
// orders the tessellators handle, knot counts that the control points allow,
// and knot vectors that really hold the knots the orders, counts and types
// call for, so no evaluation reads past them.

#include <cstdint>

#include "vuvuvu/geometry/FbxNurbsParameters.h"

namespace vuvuvu {

class FbxNurbsCurve;
class FbxNurbsSurface;

// In U and in V: the order lies in 1 to 24; the knot count the count, order and
// type give is at least 0 and at most the one the control-point count gives in
// place of the count; the knot vector is present and holds at least that many
// knots.
bool FbxNurbsParametersConsistent(const FbxNurbsParameters& parameters, int32_t controlPointCount);

// The order lies in 1 to 24 and the knot vector is present and holds exactly
// the knots the control points, order and form call for (control-point count +
// order, plus order - 1 periodic, plus 1 closed).
bool FbxNurbsCurveDataTest(const FbxNurbsCurve& curve);

// FbxNurbsParametersConsistent over its control points, knot vectors that
// never decrease within a window of the order, and at least U count x V count
// control points.
bool FbxNurbsSurfaceDataTest(const FbxNurbsSurface& surface);

}  // namespace vuvuvu
