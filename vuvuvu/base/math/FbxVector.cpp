/*
 * Arithmetic, length and comparison of four-double vectors. The operations that return a new
 * vector copy this one and run the in-place version on the copy, so the two forms cannot drift
 * apart; Negated builds its result directly. Lengths and normalising rest on Dot3, which leaves w
 * out.
 */
#include "vuvuvu/base/math/FbxVector.h"

#include <cmath>
#include <cstring>

namespace vuvuvu {

FbxVec4 FbxVec4::Sum(const FbxVec4& other) const {
    return FbxVec4(*this).AddInPlace(other);
}
FbxVec4 FbxVec4::Difference(const FbxVec4& other) const {
    // w is subtracted too: two points (w = 1) give a direction with w = 0, while their Sum has w =
    // 2.
    return FbxVec4(*this).SubtractInPlace(other);
}
FbxVec4 FbxVec4::MultiplyComponents(const FbxVec4& other) const {
    return FbxVec4(*this).MultiplyComponentsInPlace(other);
}
FbxVec4 FbxVec4::Scaled(double factor) const {
    return FbxVec4(*this).ScaleInPlace(factor);
}
FbxVec4 FbxVec4::Divided(double divisor) const {
    return FbxVec4(*this).DivideInPlace(divisor);
}
FbxVec4 FbxVec4::Negated() const {
    return {-mData[0], -mData[1], -mData[2], -mData[3]};
}

FbxVec4& FbxVec4::AddInPlace(const FbxVec4& other) {
    for (int i = 0; i < 4; ++i) mData[i] += other.mData[i];
    return *this;
}

FbxVec4& FbxVec4::SubtractInPlace(const FbxVec4& other) {
    for (int i = 0; i < 4; ++i) mData[i] -= other.mData[i];
    return *this;
}

FbxVec4& FbxVec4::MultiplyComponentsInPlace(const FbxVec4& other) {
    for (int i = 0; i < 4; ++i) mData[i] *= other.mData[i];
    return *this;
}

FbxVec4& FbxVec4::ScaleInPlace(double factor) {
    for (double& value : mData) value *= factor;
    return *this;
}

FbxVec4& FbxVec4::DivideInPlace(double divisor) {
    // Divides each component itself, where FbxQuat multiplies by a reciprocal, so the last bits
    // can differ between the two.
    for (double& value : mData) value /= divisor;
    return *this;
}

double FbxVec4::Dot3(const FbxVec4& other) const {
    return mData[0] * other.mData[0] + mData[1] * other.mData[1] + mData[2] * other.mData[2];
}

double FbxVec4::LengthSquared3() const {
    return Dot3(*this);
}
double FbxVec4::Length3() const {
    return std::sqrt(LengthSquared3());
}

FbxVec4 FbxVec4::Cross3(const FbxVec4& other) const {
    // The order gives the sign: X cross Y is (0, 0, 1), Y cross X is (0, 0, -1).
    return {mData[1] * other.mData[2] - mData[2] * other.mData[1],
            mData[2] * other.mData[0] - mData[0] * other.mData[2],
            mData[0] * other.mData[1] - mData[1] * other.mData[0], 1.0};
}

double FbxVec4::Normalise3() {
    const double length = Length3();
    if (length == 0.0) {
        // Turns a -0.0 component into 0.0 as well.
        mData[0] = mData[1] = mData[2] = 0.0;
        return 0.0;
    }
    for (int i = 0; i < 3; ++i) mData[i] /= length;
    return length;
}

int FbxVec4::Compare3(const FbxVec4& other, double tolerance) const {
    // Compares bits, so a NaN equals another with the same bits here, unlike below.
    if (tolerance == 0.0) return std::memcmp(mData, other.mData, 3 * sizeof(double)) != 0 ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        // Written as a negated <= so that a NaN difference counts as unequal; equal infinities
        // subtract to NaN and so differ too.
        if (!(std::fabs(mData[i] - other.mData[i]) <= tolerance)) return 1;
    }
    return 0;
}

}  // namespace vuvuvu
