/*
 * Allocates, frees and copies the zero-filled block behind a knot vector, keeping its count in
 * step with the block.
 */
#include "vuvuvu/geometry/FbxKnotVector.h"

#include <cassert>
#include <cstring>
#include <limits>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

bool FbxKnotVector::CanHold(int64_t knotCount, int32_t spare) {
    return knotCount >= 0 && spare >= 0 && knotCount + spare <= std::numeric_limits<int32_t>::max();
}

void FbxKnotVector::Make(int64_t knotCount, int32_t spare) {
    assert(CanHold(knotCount, spare));
    mKnots.reset();
    mCount = static_cast<int32_t>(knotCount);
    const uint64_t entries = static_cast<uint64_t>(knotCount) + static_cast<uint64_t>(spare);
    mKnots.reset(static_cast<double*>(FbxAllocZeroed(entries == 0 ? 1 : entries, sizeof(double))));
    // A failed allocation leaves no block, so the count must not go on promising knots.
    if (!mKnots) mCount = 0;
}

void FbxKnotVector::Free() {
    mKnots.reset();
    mCount = 0;
}

void FbxKnotVector::CopyKnotsFrom(const FbxKnotVector& other) {
    if (!mKnots || !other.mKnots) return;
    const int32_t common = mCount < other.mCount ? mCount : other.mCount;
    // With 6 knots here and 4 in the other, 4 doubles are copied and knots 4 and 5 keep their
    // values.
    std::memcpy(mKnots.get(), other.mKnots.get(), static_cast<size_t>(common) * sizeof(double));
}

}  // namespace vuvuvu
