/*
 * Converts between degree angles and rotation matrices for each rotation order, and picks the
 * equivalent Euler triple closest to a reference. The conversions split three ways: spheric, the
 * non-XYZ Euler orders, and EulerXYZ, which also serves unknown numbers. Angles stay indexed by
 * axis at the interface and are rearranged into turning order only around the matrix calls.
 */
#include "vuvuvu/scenegraph/FbxRotationOrder.h"

#include <algorithm>
#include <cmath>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxEuler.h"
#include "vuvuvu/base/math/FbxQuat.h"

namespace vuvuvu {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kDegreesPerHalfRadian = 114.59155902616465;  // 360 / pi
// A first-row x of -1 means a half turn about an axis in the y-z plane, where
// the spheric decomposition has no unique answer.
constexpr double kSphericHalfTurnLimit = -0.9999999999;
constexpr double kGimbalTolerance = 1e-6;

// True for 1 to 5 only: EulerXYZ is 0 and answers false, so callers send it to their XYZ branch
// together with out-of-range numbers.
bool IsEulerOrder(int32_t order) {
    return order >= FbxRotationOrder::EulerXZY && order <= FbxRotationOrder::EulerZYX;
}

bool IsOddOrder(int32_t order) {
    return (FbxRotationOrderEntry(order).flags & kFbxRotationOrderOddParity) != 0;
}

double Clamped(double value, double low, double high) {
    return std::min(high, std::max(low, value));
}

FbxVec4 SphericAngles(const FbxAffineMatrix& matrix) {
    const double m00 = matrix.ElementAt(0, 0);
    const double m01 = matrix.ElementAt(0, 1);
    const double m02 = matrix.ElementAt(0, 2);
    if (m00 <= kSphericHalfTurnLimit) return {180.0, 180.0, 180.0, 0.0};

    // The swing that takes X to the matrix's first row, split into its Y and Z parts.
    FbxQuat swing(0.0, -m02, m01, 1.0 + m00);
    swing.MakeUnit();
    const double t = swing.Y() * swing.Y() * swing.Z() * swing.Z();
    // The factor tends to 1 as t nears 0, so it stays 1 there and the division by t is avoided.
    double f = 1.0;
    // A unit swing keeps 4t <= 1; rounding may push it just past.
    if (t > 1e-10) f = std::sqrt((1.0 - std::sqrt(std::max(0.0, 1.0 - 4.0 * t))) * (0.5 / t));
    FbxVec4 out;
    // The swing quaternion carries half angles, hence the doubled degree factor.
    out[2] = std::asin(Clamped(f * swing.Z(), -1.0, 1.0)) * kDegreesPerHalfRadian;
    out[1] = std::asin(Clamped(f * swing.Y(), -1.0, 1.0)) * kDegreesPerHalfRadian;

    // What remains after the swing is the twist about X.
    swing.NegateVectorPart();
    // Negating the vector part of a unit quaternion inverts it, so this product removes the swing
    // from the full rotation.
    FbxQuat twist = swing.Product(matrix.ExtractQuaternion());
    twist.MakeUnit();
    const double px = twist.X(), pz = twist.Z();
    out[0] = std::atan2(2.0 * (pz * twist.Y() + twist.W() * px), 2.0 * (0.5 - px * px - pz * pz)) *
             kDegreesPerRadian;
    return out;
}

double SquaredDistance(const FbxVec4& a, const FbxVec4& b) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

bool NearestEuler(int32_t order, FbxVec4& out, const FbxVec4& angles, const FbxVec4& reference) {
    const int8_t* axes = FbxRotationOrderEntry(order).axes;
    const int i0 = axes[0], i1 = axes[1], i2 = axes[2];

    FbxVec4 direct(angles);
    direct[i0] = FbxNearestAngle(angles[i0], reference[i0]);
    direct[i1] = FbxNearestAngle(angles[i1], reference[i1]);
    direct[i2] = FbxNearestAngle(angles[i2], reference[i2]);
    FbxVec4 flipped(angles);
    // Adding 180 to the outer angles and mirroring the middle one gives the same rotation: (10,
    // 20, 30) and (190, 160, 210) are equal in EulerXYZ.
    flipped[i0] = FbxNearestAngle(angles[i0] + 180.0, reference[i0]);
    flipped[i1] = FbxNearestAngle(180.0 - angles[i1], reference[i1]);
    flipped[i2] = FbxNearestAngle(angles[i2] + 180.0, reference[i2]);

    const bool tookFlipped = !(SquaredDistance(flipped, reference) > SquaredDistance(direct, reference));
    out = tookFlipped ? flipped : direct;

    // At the lock only the sum or the difference of the outer angles is fixed;
    // moving both by the same amount keeps it while nearing the reference.
    const double middle = FbxWrapAngle360(out[i1]);
    const bool at90 = std::fabs(middle - 90.0) <= kGimbalTolerance;
    const bool at270 = std::fabs(middle - 270.0) <= kGimbalTolerance;
    if (at90 || at270) {
        const double a = reference[i0] - out[i0];
        const double b = reference[i2] - out[i2];
        // Even orders at 90 and odd ones at 270 keep the difference, the other two cases the sum.
        // EulerXYZ at (10, 90, 30) with reference (20, 90, 50) has a = 10, b = 20, c = 15 and ends
        // at (25, 90, 45).
        if (at90 == IsOddOrder(order)) {
            const double c = (a - b) / 2.0;
            out[i0] += c;
            out[i2] -= c;
        } else {
            const double c = (a + b) / 2.0;
            out[i0] += c;
            out[i2] += c;
        }
    }
    return tookFlipped;
}

}  // namespace

void FbxRotationOrder::EulerToMatrix(FbxAffineMatrix& matrix, const FbxVec4& angles) const {
    if (mOrder == SphericXYZ) {
        matrix.ReplaceQuaternion(FbxQuat::FromSphericXYZ(angles));
    } else if (IsEulerOrder(mOrder)) {
        const int8_t* axes = FbxRotationOrderEntry(mOrder).axes;
        // Angles go in by turning order: with axes {1, 2, 0}, (10, 20, 30) is passed as (20, 30,
        // 10), and MatrixToEuler undoes this.
        matrix.SetEulerByOrder(FbxVec4(angles[axes[0]], angles[axes[1]], angles[axes[2]], 0.0), mOrder);
    } else {
        matrix.SetEulerXYZ(angles);
    }
}

FbxVec4 FbxRotationOrder::MatrixToEuler(const FbxAffineMatrix& matrix) const {
    if (mOrder == SphericXYZ) return SphericAngles(matrix);
    if (!IsEulerOrder(mOrder)) return matrix.RotationToEulerXYZ();
    const int8_t* axes = FbxRotationOrderEntry(mOrder).axes;
    const FbxVec4 inOrder = matrix.ExtractEulerByOrder(mOrder);
    FbxVec4 out;
    for (int i = 0; i < 3; ++i) out[axes[i]] = inOrder[i];
    return out;
}

bool FbxRotationOrder::NearestEquivalentEuler(FbxVec4& out, const FbxVec4& angles,
                                              const FbxVec4& reference) const {
    if (mOrder == SphericXYZ) {
        out = angles;
        return false;
    }
    return NearestEuler(IsEulerOrder(mOrder) ? mOrder : EulerXYZ, out, angles, reference);
}

bool FbxNearestEulerXYZ(FbxVec4& out, const FbxVec4& angles, const FbxVec4& reference) {
    return NearestEuler(FbxRotationOrder::EulerXYZ, out, angles, reference);
}

double FbxNearestAngle(double angle, double reference) {
    double turns = 0.0;
    // modf cuts towards zero, so a remainder over half a turn needs one more: 10 near 725 gives
    // 1.986, becomes 2 turns and answers 730. Exactly half a turn adds none.
    const double fraction = std::modf((reference - angle) / 360.0, &turns);
    if (fraction > 0.5) turns += 1.0;
    if (fraction < -0.5) turns -= 1.0;
    return angle + 360.0 * turns;
}

double FbxWrapAngle360(double angle) {
    // fmod keeps the sign, so 360 is added and the sum reduced again: -90 becomes 270, and 30
    // passes through 390 back to 30.
    return std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0);
}

}  // namespace vuvuvu
