#include "vuvuvu/geometry/FbxNurbsParameters.h"

#include <cstring>
#include <limits>

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {

namespace {

constexpr double kEqualKnots = 0.000001;

}  // namespace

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
    const int64_t points = static_cast<int64_t>(uCount) * vCount;
    return points > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(points);
}

void FbxNurbsParameters::ResetParameters() {
    for (int32_t d = eU; d <= eV; ++d) {
        mKnots[d].reset();
        mKnotCount[d] = 0;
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

bool FbxNurbsParameters::AcceptsDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType) const {
    if (PointCountFor(uCount, vCount) < 0) return false;
    const int64_t largest = std::numeric_limits<int32_t>::max() - mSpareKnots;
    const int64_t uKnots = KnotCountFor(uCount, mOrder[eU], uType);
    const int64_t vKnots = KnotCountFor(vCount, mOrder[eV], vType);
    return uKnots >= 0 && uKnots <= largest && vKnots >= 0 && vKnots <= largest;
}

void FbxNurbsParameters::StoreDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType) {
    mCount[eU] = uCount;
    mType[eU] = uType;
    mCount[eV] = vCount;
    mType[eV] = vType;
    for (int32_t d = eU; d <= eV; ++d) {
        mKnots[d].reset();
        mKnotCount[d] = static_cast<int32_t>(KnotCountFor(mCount[d], mOrder[d], mType[d]));
        // At least one entry, so a vector of no knots is still present.
        const uint64_t entries = static_cast<uint64_t>(mKnotCount[d]) + static_cast<uint64_t>(mSpareKnots);
        mKnots[d].reset(static_cast<double*>(FbxAllocZeroed(entries == 0 ? 1 : entries, sizeof(double))));
    }
}

void FbxNurbsParameters::CopyKnotsFrom(const FbxNurbsParameters& other) {
    for (int32_t d = eU; d <= eV; ++d) {
        if (!mKnots[d] || !other.mKnots[d]) continue;
        const int32_t common = mKnotCount[d] < other.mKnotCount[d] ? mKnotCount[d] : other.mKnotCount[d];
        std::memcpy(mKnots[d].get(), other.mKnots[d].get(), static_cast<size_t>(common) * sizeof(double));
    }
}

void FbxNurbsParameters::CopySettingsFrom(const FbxNurbsParameters& other) {
    mSwapUVRequested = other.mSwapUVRequested;
    mRemapClustersRequested = other.mRemapClustersRequested;
    mDisplayMode = other.mDisplayMode;
    SetOrders(other.mOrder[eU], other.mOrder[eV]);
    SetSteps(other.mStep[eU], other.mStep[eV]);
}

int32_t FbxNurbsParameters::KnotCount(Direction d) const {
    if (mKnots[d]) return mKnotCount[d];
    const int64_t knots = KnotCountFor(mCount[d], mOrder[d], mType[d]);
    if (knots > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (knots < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(knots);
}

bool FbxNurbsParameters::CheckDirection(Direction d) const {
    const double* knots = mKnots[d].get();
    const int64_t order = mOrder[d];
    const int64_t knotCount = mKnotCount[d];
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
    if (!mKnots[eU] || !mKnots[eV]) return false;
    return CheckDirection(eU) && CheckDirection(eV);
}

}  // namespace vuvuvu
