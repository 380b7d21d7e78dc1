/*
 * Quaternion arithmetic on four doubles, and a builder that turns three angles in degrees into a
 * unit quaternion. Product runs through MultiplyInto, and Magnitude is the root of DotWith itself;
 * MakeUnit divides by that magnitude and is the builder's last step.
 */
#include "vuvuvu/base/math/FbxQuat.h"

#include <cmath>

#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu {

void FbxQuat::MultiplyInto(const FbxQuat& other, FbxQuat& out) const {
    const double tx = mData[0], ty = mData[1], tz = mData[2], tw = mData[3];
    const double ox = other.mData[0], oy = other.mData[1], oz = other.mData[2], ow = other.mData[3];
    // Computed into locals first: out may be this or other.
    const double x = tw * ox + ow * tx + ty * oz - tz * oy;
    const double y = tw * oy - tx * oz + ow * ty + tz * ox;
    // The order of the factors matters: (1, 0, 0, 0) times (0, 1, 0, 0) gives z = 1, the swapped
    // product z = -1.
    const double z = tw * oz + tx * oy - ty * ox + ow * tz;
    const double w = tw * ow - tx * ox - ty * oy - tz * oz;
    out = FbxQuat(x, y, z, w);
}

FbxQuat FbxQuat::Product(const FbxQuat& other) const {
    FbxQuat result;
    MultiplyInto(other, result);
    return result;
}

void FbxQuat::NegateVectorPart() {
    for (int i = 0; i < 3; ++i) mData[i] = -mData[i];
}

double FbxQuat::DotWith(const FbxQuat& other) const {
    return mData[0] * other.mData[0] + mData[1] * other.mData[1] + mData[2] * other.mData[2] +
           mData[3] * other.mData[3];
}

double FbxQuat::Magnitude() const {
    return std::sqrt(DotWith(*this));
}

void FbxQuat::MakeUnit() {
    const double magnitude = Magnitude();
    // A NaN magnitude fails this test, so it goes on to the division and spreads to all four
    // components.
    if (magnitude <= 0x1p-52) {
        *this = FbxQuat(0.0, 0.0, 0.0, 0.0);
        return;
    }
    for (double& value : mData) value /= magnitude;
}

void FbxQuat::DivideInPlace(double divisor) {
    const double factor = 1.0 / divisor;
    for (double& value : mData) value *= factor;
}

FbxQuat FbxQuat::FromSphericXYZ(const FbxVec4& anglesDegrees) {
    constexpr double kHalfRadiansPerDegree = 0.008726646259971648;  // pi / 360
    const double hx = anglesDegrees.X() * kHalfRadiansPerDegree;
    const double hy = anglesDegrees.Y() * kHalfRadiansPerDegree;
    const double hz = anglesDegrees.Z() * kHalfRadiansPerDegree;
    const double cx = std::cos(hx), sx = std::sin(hx);
    const double cy = std::cos(hy), sy = std::sin(hy);
    const double cz = std::cos(hz), sz = std::sin(hz);
    // The squared length here is 1 + sy * sy * sz * sz, so scaling matters once Y and Z both turn:
    // at 180 degrees each it is 2.
    FbxQuat result(cy * sx * cz, sy * cx + sz * sx, sz * cx - sy * sx, cy * cx * cz);
    result.MakeUnit();
    return result;
}

}  // namespace vuvuvu
