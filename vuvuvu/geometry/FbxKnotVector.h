#pragma once
// A knot vector of NURBS curves and surfaces: zero-filled doubles whose knot
// count is fixed when the vector is made, so a count computed later from
// changed orders or points never reads or writes past it.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxKnotVector {
public:
    // Whether a vector of knotCount knots and spare entries more can be made:
    // no negative count, and every entry addressable by an int32.
    static bool CanHold(int64_t knotCount, int32_t spare);

    // Replaces the vector with knotCount + spare zeros (at least one entry, so a
    // vector of no knots is still present). The caller checked CanHold.
    void Make(int64_t knotCount, int32_t spare);
    void Free();

    bool IsPresent() const { return mKnots != nullptr; }
    // The knots made, without the spare entries; 0 without a vector.
    int32_t Count() const { return mCount; }
    // Null without a vector.
    double* Data() { return mKnots.get(); }
    const double* Data() const { return mKnots.get(); }

    // The knots both vectors hold; the rest of this one stays as it is.
    void CopyKnotsFrom(const FbxKnotVector& other);

private:
    FbxOwnedBlock<double> mKnots;
    int32_t mCount = 0;
};

}  // namespace vuvuvu
