/*
 * Holds the knot arithmetic and per-direction state of the NURBS classes, with U at index 0 and V
 * at index 1 of each array. Orders go in first; a derived class then asks AcceptsDimensions, sizes
 * its control points, and calls StoreDimensions to make zero-filled knot vectors. CheckKnots
 * judges the knots once they have been filled in.
 */
#include "vuvuvu/geometry/FbxNurbsParameters.h"

#include <limits>

namespace vuvuvu {

namespace {

constexpr double kEqualKnots = 0.000001;

}  // namespace

// For 4 points of order 4 this gives 8 knots open, 9 closed and 11 periodic.
int64_t FbxNurbsParameters::KnotCountFor(int32_t count, int32_t order, int32_t type) {
    const int64_t n = count;
    const int64_t k = order;
    switch (type) {
        case ePeriodic:
            return n + 2 * k - 1;
        case eClosed:
            return n + k + 1;
        default:
            return n + k;
    }
}

int32_t FbxNurbsParameters::PointCountFor(int32_t uCount, int32_t vCount) {
    if (uCount < 0 || vCount < 0) return -1;
    // Multiplied in 64 bits: 50000 x 50000 is 2,500,000,000, past an int32, and gives -1. A zero
    // count is accepted and gives 0 points.
    const int64_t points = static_cast<int64_t>(uCount) * vCount;
    return points > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(points);
}

// mSpareKnots is left alone, as it is fixed at construction and still applies to the next vectors
// made.
void FbxNurbsParameters::ResetParameters() {
    for (int32_t d = eU; d <= eV; ++d) {
        mKnots[d].Free();
        mOrder[d] = 0;
        mCount[d] = 0;
        mStep[d] = 0;
        mType[d] = eOpen;
    }
    mDisplayMode = kDefaultDisplayMode;
    mSwapUVRequested = false;
    mRemapClustersRequested = false;
}

void FbxNurbsParameters::SetOrders(int32_t uOrder, int32_t vOrder) {
    mOrder[eU] = uOrder;
    mOrder[eV] = vOrder;
}

void FbxNurbsParameters::SetSteps(int32_t uStep, int32_t vStep) {
    mStep[eU] = uStep;
    mStep[eV] = vStep;
}

bool FbxNurbsParameters::AcceptsDimensions(int32_t uCount, int32_t uType, int32_t vCount,
                                           int32_t vType) const {
    if (PointCountFor(uCount, vCount) < 0) return false;
    return FbxKnotVector::CanHold(KnotCountFor(uCount, mOrder[eU], uType), mSpareKnots) &&
           FbxKnotVector::CanHold(KnotCountFor(vCount, mOrder[eV], vType), mSpareKnots);
}

// Counts and types are stored before the loop because it reads them back from the fields. Control
// points are not touched here; the caller sizes those.
void FbxNurbsParameters::StoreDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType) {
    mCount[eU] = uCount;
    mType[eU] = uType;
    mCount[eV] = vCount;
    mType[eV] = vType;
    for (int32_t d = eU; d <= eV; ++d)
        mKnots[d].Make(KnotCountFor(mCount[d], mOrder[d], mType[d]), mSpareKnots);
}

void FbxNurbsParameters::CopyKnotsFrom(const FbxNurbsParameters& other) {
    for (int32_t d = eU; d <= eV; ++d) mKnots[d].CopyKnotsFrom(other.mKnots[d]);
}

// Counts and types are left out, since they must change together with the knot vectors. Callers
// run this before setting dimensions so that the copied orders size them.
void FbxNurbsParameters::CopySettingsFrom(const FbxNurbsParameters& other) {
    mSwapUVRequested = other.mSwapUVRequested;
    mRemapClustersRequested = other.mRemapClustersRequested;
    mDisplayMode = other.mDisplayMode;
    SetOrders(other.mOrder[eU], other.mOrder[eV]);
    SetSteps(other.mStep[eU], other.mStep[eV]);
}

int32_t FbxNurbsParameters::KnotCount(Direction d) const {
    // A vector made for 4 points of order 4 reports 8 even if the order is later set to 6, so
    // callers looping to this count stay inside it.
    if (mKnots[d].IsPresent()) return mKnots[d].Count();
    const int64_t knots = KnotCountFor(mCount[d], mOrder[d], mType[d]);
    if (knots > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (knots < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(knots);
}

// Compares each window's first knot with the next k knots, and fails on a smaller one or when all
// k + 1 are equal. With order 4, the knots 0 0 0 0 1 1 1 1 pass, as the first window counts 4
// equal; a fifth 0 would make 5 and fail. An order below 1 fails on any non-empty vector, because
// equal starts at 1.
bool FbxNurbsParameters::CheckDirection(Direction d) const {
    const double* knots = mKnots[d].Data();
    const int64_t order = mOrder[d];
    const int64_t knotCount = mKnots[d].Count();
    // Windows never reach past the vector, also for an order below 1.
    for (int64_t i = 0; i <= knotCount - order - 1 && i < knotCount; ++i) {
        int64_t equal = 1;
        for (int64_t j = i + 1; j <= i + order && j < knotCount; ++j) {
            if (knots[j] < knots[i]) return false;
            if (knots[j] - knots[i] < kEqualKnots) ++equal;
        }
        if (equal > order) return false;
    }
    return true;
}

bool FbxNurbsParameters::CheckKnots() const {
    // CheckDirection reads the knot data without a null test, so both vectors must exist first.
    if (!mKnots[eU].IsPresent() || !mKnots[eV].IsPresent()) return false;
    return CheckDirection(eU) && CheckDirection(eV);
}

}  // namespace vuvuvu
