#pragma once
// A NURBS curve: control points (x, y, z, weight) with an order, a form and a
// knot vector. A curve of dimension 2 lies in a surface's (U, V) parameter
// space and trims it as part of a boundary.

#include <cstdint>

#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxKnotVector.h"

namespace vuvuvu {

class FbxNurbsCurve : public FbxGeometry {
public:
    // The numbers of the file's "Form" words (unlike a surface's types).
    enum Form : int32_t {
        eOpen = 0,
        eClosed = 1,
        ePeriodic = 2,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxNurbsCurve* Create(FbxObjectManager* manager, const char* name);

    using FbxGeometry::FbxGeometry;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: order, dimension, rational flag, form and points with the
    // source's knots (zeros where it has none), then the layers.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void TearDown(bool recursive) override;
    int32_t GetAttributeType() const override { return eNurbsCurve; }

    // n zero control points and a zero-filled knot vector sized from the order,
    // which must be set first. Refused (false, nothing changed) for a negative n
    // or a negative knot count, as a reset curve's order -1 gives with no points.
    bool SetPointCountAndForm(int32_t pointCount, int32_t form);
    // n + k knots for n points of order k, one more when closed, n + 2k - 1 when
    // periodic. Once the vector is made, its own count: points or an order
    // changed later never make it look longer than it is.
    int32_t KnotCount() const;
    // Some weight differs from 1 by more than 1e-6.
    bool HasRationalWeights() const;
    // Frees the knot vector; every field back to its reset value.
    void ResetContent();

    int32_t GetForm() const { return mForm; }
    int32_t GetOrder() const { return mOrder; }
    void SetOrder(int32_t order) { mOrder = order; }
    // 3, or 2 for a curve in a surface's (U, V) parameter space.
    int32_t GetDimension() const { return mDimension; }
    void SetDimension(int32_t dimension) { mDimension = dimension; }
    bool IsRational() const { return mRational; }
    void SetRational(bool rational) { mRational = rational; }
    // KnotCount() entries, null until the points and form are set; the readers
    // copy the file's knots into it.
    double* Knots() { return mKnots.Data(); }
    const double* Knots() const { return mKnots.Data(); }

private:
    // In 64 bits, so no order or point count overflows it.
    int64_t KnotCountFor(int32_t pointCount, int32_t form) const;

    bool mRational = true;
    FbxKnotVector mKnots;
    int32_t mForm = eOpen;
    int32_t mOrder = -1;
    int32_t mDimension = 3;
};

}  // namespace vuvuvu
