#pragma once
// The six Euler rotation orders and the quaternion-to-Euler conversion. The
// matrix side (building and reading rotation blocks, decomposition into
// translation, rotation and scaling) is part of FbxAffineMatrix.

#include <cstdint>

namespace vuvuvu {

class FbxQuat;
class FbxVec4;

struct FbxRotationOrderInfo {
    int8_t axes[3];  // first, second, third axis: 0 = X, 1 = Y, 2 = Z
    // Bit 1: odd parity (the angles are negated); bit 0 would mark an order that
    // repeats its first axis, which none does.
    uint8_t flags;
};

inline constexpr int kFbxRotationOrderCount = 6;
inline constexpr uint8_t kFbxRotationOrderOddParity = 0x2;

// XYZ, XZY, YZX, YXZ, ZXY, ZYX.
inline constexpr FbxRotationOrderInfo kFbxRotationOrders[kFbxRotationOrderCount] = {
    {{0, 1, 2}, 0}, {{0, 2, 1}, 2}, {{1, 2, 0}, 4}, {{1, 0, 2}, 6}, {{2, 0, 1}, 8}, {{2, 1, 0}, 10},
};

// The entry of an order; an order outside 0..5 counts as 0.
inline const FbxRotationOrderInfo& FbxRotationOrderEntry(int order) {
    return kFbxRotationOrders[order >= 0 && order < kFbxRotationOrderCount ? order : 0];
}

// Euler XYZ angles (degrees, w = 0) of the rotation of a quaternion.
FbxVec4 FbxQuatToEulerXYZ(const FbxQuat& rotation);

}  // namespace vuvuvu
