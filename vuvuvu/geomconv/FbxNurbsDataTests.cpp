#include "vuvuvu/geomconv/FbxNurbsDataTests.h"

#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsParameters.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"

namespace vuvuvu {

namespace {

// One direction: its knot count, in 64 bits so no count or order overflows it,
// against what the control points allow and what the vector holds.
bool DirectionConsistent(int32_t count, int32_t order, int32_t type, int32_t controlPointCount,
                         const double* knots, int32_t heldKnots) {
    if (!FbxNurbsOrderInRange(order)) return false;
    const int64_t knotCount = FbxNurbsParameters::KnotCountFor(count, order, type);
    if (knotCount < 0 || knotCount > FbxNurbsParameters::KnotCountFor(controlPointCount, order, type))
        return false;
    // A vector made before the order or count grew is shorter than the knots
    // the fields now call for.
    return knots != nullptr && heldKnots >= knotCount;
}

}  // namespace

bool FbxNurbsParametersConsistent(const FbxNurbsParameters& parameters, int32_t controlPointCount) {
    return DirectionConsistent(parameters.GetUCount(), parameters.GetUOrder(), parameters.GetUType(),
                               controlPointCount, parameters.KnotsU(), parameters.KnotCountU()) &&
           DirectionConsistent(parameters.GetVCount(), parameters.GetVOrder(), parameters.GetVType(),
                               controlPointCount, parameters.KnotsV(), parameters.KnotCountV());
}

bool FbxNurbsCurveDataTest(const FbxNurbsCurve& curve) {
    const int32_t order = curve.GetOrder();
    if (!FbxNurbsOrderInRange(order) || !curve.Knots()) return false;
    // A curve's forms number periodic 2 and closed 1, the surface types the other way round.
    FbxNurbsParameters::NurbsType type = FbxNurbsParameters::eOpen;
    if (curve.GetForm() == FbxNurbsCurve::ePeriodic) type = FbxNurbsParameters::ePeriodic;
    if (curve.GetForm() == FbxNurbsCurve::eClosed) type = FbxNurbsParameters::eClosed;
    const int64_t needed = FbxNurbsParameters::KnotCountFor(curve.ControlPointCount(), order, type);
    return curve.KnotCount() == needed;
}

bool FbxNurbsSurfaceDataTest(const FbxNurbsSurface& surface) {
    const int32_t controlPointCount = surface.ControlPointCount();
    if (!FbxNurbsParametersConsistent(surface, controlPointCount) || !surface.CheckKnotVectors())
        return false;
    return controlPointCount >= static_cast<int64_t>(surface.GetUCount()) * surface.GetVCount();
}

}  // namespace vuvuvu
