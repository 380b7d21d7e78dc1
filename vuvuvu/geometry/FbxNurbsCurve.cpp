/*
 * Sizes, resets and copies a NURBS curve whose points sit in the FbxGeometry base and whose knots
 * sit in its own vector. The order is set first, then SetPointCountAndForm makes points and knots
 * to match, and the caller fills both. The knot arithmetic is borrowed from FbxNurbsParameters
 * after translating the form.
 */
#include "vuvuvu/geometry/FbxNurbsCurve.h"

#include <cmath>
#include <limits>

#include "vuvuvu/geometry/FbxNurbsParameters.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxNurbsCurve::ClassId;

namespace {

constexpr double kUnitWeightTolerance = 0.000001;

}  // namespace

FbxObject* FbxNurbsCurve::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxNurbsCurve>(manager, name, source);
}

FbxNurbsCurve* FbxNurbsCurve::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxNurbsCurve*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxNurbsCurve::BuildPropertyTable(const FbxObject* source) {
    FbxGeometry::BuildPropertyTable(source);
    ResetContent();
}

void FbxNurbsCurve::TearDown(bool recursive) {
    ResetContent();
    FbxGeometry::TearDown(recursive);
}

void FbxNurbsCurve::ResetContent() {
    mKnots.Free();
    mRational = true;
    mForm = eOpen;
    mOrder = -1;
    mDimension = 3;
}

int64_t FbxNurbsCurve::KnotCountFor(int32_t pointCount, int32_t form) const {
    // The surface's knot rule, under its own numbering of the forms.
    FbxNurbsParameters::NurbsType type = FbxNurbsParameters::eOpen;
    // The numbers cannot be passed straight through: 0 is open here but periodic for a surface,
    // and 2 is periodic here but open there. An unknown form counts as open.
    if (form == eClosed) type = FbxNurbsParameters::eClosed;
    if (form == ePeriodic) type = FbxNurbsParameters::ePeriodic;
    return FbxNurbsParameters::KnotCountFor(pointCount, mOrder, type);
}

int32_t FbxNurbsCurve::KnotCount() const {
    if (mKnots.IsPresent()) return mKnots.Count();
    const int64_t knots = KnotCountFor(ControlPointCount(), mForm);
    // Without a vector the 64-bit result is clamped rather than wrapped. It can be negative: a
    // reset curve with no points gives 0 + -1 = -1.
    if (knots > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (knots < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(knots);
}

bool FbxNurbsCurve::SetPointCountAndForm(int32_t pointCount, int32_t form) {
    const int64_t knots = KnotCountFor(pointCount, form);
    // Both tests come before the first change, so a refused call leaves form, points and knots
    // alone.
    if (pointCount < 0 || !FbxKnotVector::CanHold(knots, 0)) return false;
    mForm = form;
    ResetControlPoints(pointCount);
    mKnots.Make(knots, 0);
    return true;
}

bool FbxNurbsCurve::HasRationalWeights() const {
    for (int32_t i = 0; i < ControlPointCount(); ++i) {
        // Looks at the stored weights, not at mRational. A weight of 1.0000005 passes as 1, while
        // 0.5 makes the curve rational; no points give false.
        if (std::fabs(ControlPointAt(i).W() - 1.0) > kUnitWeightTolerance) return true;
    }
    return false;
}

FbxObject& FbxNurbsCurve::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxNurbsCurve&>(other);
    ResetContent();
    mOrder = source.mOrder;
    mDimension = source.mDimension;
    mRational = source.mRational;
    // Relies on mOrder copied above. A reset source is refused here (-1 knots), so the form stays
    // open without a vector, and the geometry copy still runs.
    if (SetPointCountAndForm(source.ControlPointCount(), source.mForm)) mKnots.CopyKnotsFrom(source.mKnots);
    FbxGeometry::CopyFrom(other);
    return *this;
}

}  // namespace vuvuvu
