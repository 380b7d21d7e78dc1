/*
 * Converts between Euler angles, quaternions and the 3x3 block, and splits a matrix into
 * translation, rotation and signed scaling or rebuilds it from them. The Replace methods extract
 * the parts they keep and pass them on to a Compose method, which resets the matrix and writes it
 * anew. ExtractRotation divides out what ExtractScaling reports, so the two must agree on signs.
 * RotationToEulerXYZ, RotationToQuaternion and ExtractEulerByOrder expect an orthonormal block and
 * remove no scaling themselves.
 */
#include "vuvuvu/base/math/FbxEuler.h"

#include <cmath>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxQuat.h"

namespace vuvuvu {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
// Below these the first row has lost its x-y extent: the middle angle sits at
// +-90 degrees and only the sum or difference of the outer two is defined.
constexpr double kGimbalLimitXYZ = 0x1p-19;
constexpr double kGimbalLimitByOrder = 0x1p-48;

// SetEulerXYZ writes just the block, so starting from the identity gives a pure rotation with no
// translation, ready for the affine product.
FbxAffineMatrix EulerXYZMatrix(const FbxVec4& angles) {
    FbxAffineMatrix rotation;
    rotation.SetEulerXYZ(angles);
    return rotation;
}

}  // namespace

// The block is the X, Y and Z rotations multiplied in that order for row vectors. Angles (0, 0,
// 90) give row 0 = (0, 1, 0) and row 1 = (-1, 0, 0), up to rounding: X turns onto Y.
void FbxAffineMatrix::SetEulerXYZ(const FbxVec4& angles) {
    const double x = angles.X() * kRadiansPerDegree;
    const double y = angles.Y() * kRadiansPerDegree;
    const double z = angles.Z() * kRadiansPerDegree;
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    FbxVec4* m = mRows;
    m[0][0] = cz * cy;
    m[0][1] = sz * cy;
    m[0][2] = -sy;
    m[1][0] = sy * sx * cz - sz * cx;
    m[1][1] = sy * sx * sz + cz * cx;
    m[1][2] = cy * sx;
    m[2][0] = sy * cx * cz + sz * sx;
    m[2][1] = sy * cx * sz - cz * sx;
    m[2][2] = cy * cx;
}

FbxVec4 FbxAffineMatrix::RotationToEulerXYZ() const {
    const FbxVec4* m = mRows;
    // This is the size of cos y, never negative, so the Y angle comes back within -90..90. Angles
    // (0, 120, 0) therefore return as Y = 60 with X and Z both 180 in size, which is the same
    // rotation.
    const double c = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
    const double y = std::atan2(-m[0][2], c);
    if (c > kGimbalLimitXYZ) {
        return {std::atan2(m[1][2], m[2][2]) * kDegreesPerRadian, y * kDegreesPerRadian,
                std::atan2(m[0][1], m[0][0]) * kDegreesPerRadian, 0.0};
    }
    // At Y = 90 the two elements are sin(x - z) and cos(x - z), so (30, 90, 10) comes back as (20,
    // 90, 0). At Y = -90 the result is x + z instead.
    return {std::atan2(-m[2][1], m[1][1]) * kDegreesPerRadian, y * kDegreesPerRadian, 0.0, 0.0};
}

FbxVec4 FbxAffineMatrix::ExtractScaling() const {
    FbxVec4 scaling(mRows[0].Length3(), mRows[1].Length3(), mRows[2].Length3(), 0.0);
    // Negating three rows flips the sign of the determinant, so dividing by these values leaves a
    // proper rotation. Which axis was mirrored is not recoverable: scaling (-1, 1, 1) without
    // rotation reads as (-1, -1, -1) with a half turn about X.
    if (!IsRightHanded()) {
        for (int i = 0; i < 3; ++i) scaling[i] = -scaling[i];
    }
    return scaling;
}

FbxVec4 FbxAffineMatrix::ExtractRotation() const {
    const FbxVec4 scaling = ExtractScaling();
    FbxAffineMatrix rotation(*this);
    int zeroRows = 0, zeroRow = 0;
    for (int row = 0; row < 3; ++row) {
        // A row scaled to nothing carries no direction; dividing it would turn
        // the whole rotation into NaN.
        if (scaling[row] == 0.0) {
            ++zeroRows;
            zeroRow = row;
            continue;
        }
        for (int column = 0; column < 3; ++column) rotation.mRows[row][column] /= scaling[row];
    }
    // With one row flattened, the other two still fix the rotation: restore the
    // missing row as their cross product so rebuilding keeps them.
    if (zeroRows == 1) {
        // Taking the next two rows in cyclic order keeps the block right-handed; for row 1 this is
        // row 2 x row 0. With two or three flattened rows nothing is restored, and the angles are
        // read from the block as it stands.
        FbxVec4 restored = rotation.mRows[(zeroRow + 1) % 3].Cross3(rotation.mRows[(zeroRow + 2) % 3]);
        restored[3] = rotation.mRows[zeroRow][3];
        rotation.mRows[zeroRow] = restored;
    }
    return rotation.RotationToEulerXYZ();
}

FbxVec4 FbxAffineMatrix::ApplyRotationEuler(const FbxVec4& angles) const {
    return Multiply(EulerXYZMatrix(angles)).ExtractRotation();
}

// The matrix is reset before the arguments are read, so none of them may refer to this matrix or
// its rows. The Replace methods meet this for the parts they extract, which are returned by value.
FbxAffineMatrix& FbxAffineMatrix::ComposeFromRotationMatrix(const FbxVec4& translation,
                                                            const FbxAffineMatrix& rotation,
                                                            const FbxVec4& scaling) {
    LoadIdentity();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            mRows[row][column] = scaling[row] * rotation.mRows[row][column];
        }
    }
    StoreTranslation(translation);
    return *this;
}

FbxAffineMatrix& FbxAffineMatrix::ComposeFromEuler(const FbxVec4& translation, const FbxVec4& angles,
                                                   const FbxVec4& scaling) {
    return ComposeFromRotationMatrix(translation, EulerXYZMatrix(angles), scaling);
}

FbxAffineMatrix& FbxAffineMatrix::ComposeFromQuaternion(const FbxVec4& translation, const FbxQuat& rotation,
                                                        const FbxVec4& scaling) {
    LoadIdentity();
    SetRotationFromQuaternion(rotation);
    ScaleRows(scaling);
    // Row 3 is still zero here; this call rebuilds the block from its extracted angles and
    // scaling, so mixed scaling signs are turned into a common sign with a matching rotation.
    return ReplaceTranslation(translation);
}

// Rebuilding from angles and three scales cannot express shear, so any shear in the block is lost,
// and column 3 returns to (0, 0, 0, 1). The same holds for the other Replace methods.
FbxAffineMatrix& FbxAffineMatrix::ReplaceTranslation(const FbxVec4& translation) {
    return ComposeFromEuler(translation, ExtractRotation(), ExtractScaling());
}

FbxAffineMatrix& FbxAffineMatrix::ReplaceRotation(const FbxVec4& angles) {
    return ComposeFromEuler(ExtractTranslation(), angles, ExtractScaling());
}

// The old sign goes with the old scaling: a mirrored matrix given positive scales becomes
// right-handed.
FbxAffineMatrix& FbxAffineMatrix::ReplaceScaling(const FbxVec4& scaling) {
    return ComposeFromEuler(ExtractTranslation(), ExtractRotation(), scaling);
}

FbxAffineMatrix& FbxAffineMatrix::ReplaceQuaternion(const FbxQuat& rotation) {
    return ComposeFromQuaternion(ExtractTranslation(), rotation, ExtractScaling());
}

// With translation (10, 0, 0), angles (0, 0, 90) and scaling (2, 1, 1), the point (1, 0, 0) is
// stretched to (2, 0, 0), turned to (0, 2, 0) and moved to (10, 2, 0).
FbxAffineMatrix FbxAffineMatrix::FromTRS(const FbxVec4& translation, const FbxVec4& angles,
                                         const FbxVec4& scaling) {
    FbxAffineMatrix result;
    result.SetEulerXYZ(angles);
    result.ScaleRows(scaling);
    result.StoreTranslation(translation);
    return result;
}

FbxAffineMatrix& FbxAffineMatrix::MultiplyLeftRotation(const FbxVec4& angles) {
    return MultiplyLeft(EulerXYZMatrix(angles));
}

void FbxAffineMatrix::SetRotationFromQuaternion(const FbxQuat& rotation) {
    const double x = rotation.X(), y = rotation.Y(), z = rotation.Z(), w = rotation.W();
    const double norm = x * x + y * y + z * z + w * w;
    // Dividing by the squared length lets the quaternion have any nonzero length. (0, 0, 1, 1) has
    // norm 2 and s = 1, giving row 0 = (0, 1, 0), a quarter turn about Z.
    const double s = norm > 0.0 ? 2.0 / norm : 0.0;
    FbxVec4* m = mRows;
    m[0][0] = 1.0 - s * (y * y + z * z);
    m[0][1] = s * (x * y + z * w);
    m[0][2] = s * (x * z - y * w);
    m[1][0] = s * (x * y - z * w);
    m[1][1] = 1.0 - s * (x * x + z * z);
    m[1][2] = s * (y * z + x * w);
    m[2][0] = s * (x * z + y * w);
    m[2][1] = s * (y * z - x * w);
    m[2][2] = 1.0 - s * (x * x + y * y);
}

FbxQuat FbxAffineMatrix::RotationToQuaternion() const {
    const FbxVec4* m = mRows;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    // For a rotation, trace + 1 is 4w^2, so r is twice w. A quarter turn about Z has trace 1, r =
    // sqrt(2), and z and w both about 0.707.
    if (trace > 0.0) {
        const double r = std::sqrt(trace + 1.0);
        const double f = 0.5 / r;
        return {(m[1][2] - m[2][1]) * f, (m[2][0] - m[0][2]) * f, (m[0][1] - m[1][0]) * f, r / 2.0};
    }
    // Pivot on the largest diagonal element to keep r away from zero.
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    // Cyclic successors of i keep the sign of the difference used for q[3] right. A half turn
    // about X has diagonal (1, -1, -1), so i = 0, r = 2 and the result is (1, 0, 0, 0).
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const double r = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0);
    const double f = 0.5 / r;
    double q[4];
    q[i] = r / 2.0;
    q[j] = (m[i][j] + m[j][i]) * f;
    q[k] = (m[i][k] + m[k][i]) * f;
    q[3] = (m[j][k] - m[k][j]) * f;
    return {q[0], q[1], q[2], q[3]};
}

FbxQuat FbxAffineMatrix::ExtractQuaternion() const {
    return EulerXYZMatrix(ExtractRotation()).RotationToQuaternion();
}

void FbxAffineMatrix::SetEulerByOrder(const FbxVec4& angles, int order) {
    const FbxRotationOrderInfo& info = FbxRotationOrderEntry(order);
    // The formulas below are those of SetEulerXYZ with the axes relabelled. An odd relabelling
    // mirrors the axes and reverses the sense of turning, which negating the angles undoes. With
    // axes 0, 2, 1 and a first angle of 90, s0 is -1 and m[2][1] becomes -1, as for a plain turn
    // about X.
    const double sign = (info.flags & kFbxRotationOrderOddParity) ? -1.0 : 1.0;
    const double t0 = sign * angles.X() * kRadiansPerDegree;
    const double t1 = sign * angles.Y() * kRadiansPerDegree;
    const double t2 = sign * angles.Z() * kRadiansPerDegree;
    const double c0 = std::cos(t0), s0 = std::sin(t0);
    const double c1 = std::cos(t1), s1 = std::sin(t1);
    const double c2 = std::cos(t2), s2 = std::sin(t2);
    const int i = info.axes[0], j = info.axes[1], k = info.axes[2];
    LoadIdentity();
    FbxVec4* m = mRows;
    m[i][i] = c2 * c1;
    m[i][j] = s2 * c1;
    m[i][k] = -s1;
    m[j][i] = s1 * s0 * c2 - s2 * c0;
    m[j][j] = s1 * s0 * s2 + c2 * c0;
    m[j][k] = c1 * s0;
    m[k][i] = s1 * c0 * c2 + s2 * s0;
    m[k][j] = s1 * c0 * s2 - c2 * s0;
    m[k][k] = c1 * c0;
}

// Follows RotationToEulerXYZ with relabelled axes, so the second angle again stays within -90..90.
// Scaling must be removed beforehand.
FbxVec4 FbxAffineMatrix::ExtractEulerByOrder(int order) const {
    const FbxRotationOrderInfo& info = FbxRotationOrderEntry(order);
    const int i = info.axes[0], j = info.axes[1], k = info.axes[2];
    const FbxVec4* m = mRows;
    const double c = std::sqrt(m[i][i] * m[i][i] + m[i][j] * m[i][j]);
    const double second = std::atan2(-m[i][k], c);
    double first;
    double third = 0.0;
    if (c > kGimbalLimitByOrder) {
        first = std::atan2(m[j][k], m[k][k]);
        third = std::atan2(m[i][j], m[i][i]);
    } else {
        first = std::atan2(-m[k][j], m[j][j]);
    }
    // Undoes the negation made by SetEulerByOrder, so both must test the same flag.
    const double sign = (info.flags & kFbxRotationOrderOddParity) ? -kDegreesPerRadian : kDegreesPerRadian;
    return {first * sign, second * sign, third * sign, 0.0};
}

// The quaternion need not be of unit length, and a zero one gives zero angles, because the block
// it produces is the identity.
FbxVec4 FbxQuatToEulerXYZ(const FbxQuat& rotation) {
    FbxAffineMatrix matrix;
    matrix.SetRotationFromQuaternion(rotation);
    return matrix.RotationToEulerXYZ();
}

}  // namespace vuvuvu
