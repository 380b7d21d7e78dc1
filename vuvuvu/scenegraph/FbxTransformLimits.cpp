/*
 * Keeps per-axis limits as bits in one flag byte beside two vectors, and clamps values against the
 * bits that are set. Setters touch only their own bits, so switching an axis off keeps its stored
 * bound for later.
 */
#include "vuvuvu/scenegraph/FbxTransformLimits.h"

#include <algorithm>

namespace vuvuvu {

namespace {

// Indexed by axis, so the order must match the x, y, z components that Clamp walks through.
constexpr uint8_t kMinFlags[3] = {FbxTransformLimits::MinX, FbxTransformLimits::MinY,
                                  FbxTransformLimits::MinZ};
constexpr uint8_t kMaxFlags[3] = {FbxTransformLimits::MaxX, FbxTransformLimits::MaxY,
                                  FbxTransformLimits::MaxZ};

}  // namespace

void FbxTransformLimits::SetMinActive(bool x, bool y, bool z) {
    SetFlag(MinX, x);
    SetFlag(MinY, y);
    SetFlag(MinZ, z);
}

void FbxTransformLimits::MinAxisFlags(bool& x, bool& y, bool& z) const {
    x = IsMinXActive();
    y = IsMinYActive();
    z = IsMinZActive();
}

void FbxTransformLimits::SetMaxActive(bool x, bool y, bool z) {
    SetFlag(MaxX, x);
    SetFlag(MaxY, y);
    SetFlag(MaxZ, z);
}

void FbxTransformLimits::MaxAxisFlags(bool& x, bool& y, bool& z) const {
    x = IsMaxXActive();
    y = IsMaxYActive();
    z = IsMaxZActive();
}

// Bounds count even where their flag is off, so two sets that clamp alike can still differ; w is
// not compared.
bool FbxTransformLimits::operator==(const FbxTransformLimits& other) const {
    for (int i = 0; i < 3; ++i) {
        if (mMin[i] != other.mMin[i] || mMax[i] != other.mMax[i]) return false;
    }
    return mFlags == other.mFlags;
}

FbxVec4 FbxTransformLimits::Clamp(const FbxVec4& value) const {
    FbxVec4 result(value);
    if (!HasAxisLimits()) return result;
    for (int axis = 0; axis < 3; ++axis) {
        // In this argument order a NaN component ends at an enforced bound.
        if ((mFlags & kMinFlags[axis]) != 0) result[axis] = std::max(mMin[axis], result[axis]);
        // With minimum 2, maximum 1 and value 5, the first step keeps 5 and this one gives 1.
        if ((mFlags & kMaxFlags[axis]) != 0) result[axis] = std::min(mMax[axis], result[axis]);
    }
    return result;
}

}  // namespace vuvuvu
