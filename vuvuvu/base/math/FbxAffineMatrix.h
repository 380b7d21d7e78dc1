#pragma once
// 4x4 double matrix for affine transforms. Points are row vectors: p' = p x M,
// so rows 0..2 hold the rotation and scaling block, row 3 the translation, and
// column 3 is (0, 0, 0, 1). Angles are in degrees.

#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu {

class FbxQuat;

class FbxAffineMatrix {
public:
    // The identity.
    constexpr FbxAffineMatrix() noexcept
        : mRows{{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}} {}
    constexpr FbxAffineMatrix(const FbxVec4& row0, const FbxVec4& row1, const FbxVec4& row2,
                              const FbxVec4& row3) noexcept
        : mRows{row0, row1, row2, row3} {}
    static FbxAffineMatrix ConstructZero();

    void LoadIdentity();
    // Sixteen doubles, row by row.
    void Assign(const double* values);

    double ElementAt(int row, int column) const { return mRows[row][column]; }
    double& ElementAt(int row, int column) { return mRows[row][column]; }
    const FbxVec4& RowAt(int row) const { return mRows[row]; }
    FbxVec4& RowAt(int row) { return mRows[row]; }
    FbxVec4 ColumnAt(int column) const;
    void StoreRow(int row, const FbxVec4& values) { mRows[row] = values; }
    // x, y, z of the vector into row 3; row 3's w is kept.
    void StoreTranslation(const FbxVec4& translation);
    // Row 3's x, y, z with w = 0.
    FbxVec4 ExtractTranslation() const;
    FbxAffineMatrix Transposed() const;
    // Scales the first three elements of rows 0, 1, 2 by s.x, s.y, s.z.
    void ScaleRows(const FbxVec4& scaling);

    // The affine product that applies other to a point first and this second.
    // Column 3 of neither operand is read; the result's is (0, 0, 0, 1).
    FbxAffineMatrix Multiply(const FbxAffineMatrix& other) const;
    // The same product into out, which may be neither operand; inline for the
    // evaluator's per-node composition.
    void MultiplyInto(const FbxAffineMatrix& other, FbxAffineMatrix& out) const {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 3; ++j) {
                double sum = other.mRows[i][0] * mRows[0][j] + other.mRows[i][1] * mRows[1][j] +
                             other.mRows[i][2] * mRows[2][j];
                if (i == 3) sum += mRows[3][j];
                out.mRows[i][j] = sum;
            }
            out.mRows[i][3] = i == 3 ? 1.0 : 0.0;
        }
    }
    // this = this.Multiply(other).
    FbxAffineMatrix& MultiplyLeft(const FbxAffineMatrix& other);
    // The same order with all 16 terms, for matrices that are not affine.
    FbxAffineMatrix MultiplyFull4x4(const FbxAffineMatrix& other) const;
    FbxAffineMatrix& MultiplyFull4x4InPlace(const FbxAffineMatrix& other);

    // (x, y, z) x block + translation; w is passed through.
    FbxVec4 TransformPoint(const FbxVec4& point) const;
    double Determinant3() const;
    bool IsRightHanded() const;
    // A block with |determinant| <= 2^-52 has no inverse: the identity comes back.
    FbxAffineMatrix Inverse() const;

    // Tolerance 0 compares the 16 doubles bit for bit; otherwise 0 when every
    // element lies within the tolerance, else 1.
    int Compare(const FbxAffineMatrix& other, double tolerance) const;
    bool Equals(const FbxAffineMatrix& other) const { return Compare(other, 1e-6) == 0; }
    bool NotEquals(const FbxAffineMatrix& other) const { return !Equals(other); }
    bool IsNearIdentity(double tolerance) const;

    // Rotation, Euler angles and decomposition (FbxEuler.cpp). Euler XYZ rotates
    // a point about X first, then Y, then Z.

    // Writes only the 3x3 block.
    void SetEulerXYZ(const FbxVec4& angles);
    // Euler XYZ angles of an orthonormal block; near gimbal lock (the first row's
    // x-y length at most 2^-19) the Z angle is folded into X and comes back 0.
    FbxVec4 RotationToEulerXYZ() const;
    // Row lengths (w = 0), all three negated for a left-handed block.
    FbxVec4 ExtractScaling() const;
    // Euler XYZ angles of the block with the signed scaling divided out.
    FbxVec4 ExtractRotation() const;
    // ExtractRotation of this.Multiply(rotation of the angles).
    FbxVec4 ApplyRotationEuler(const FbxVec4& angles) const;

    // Identity, rows 0..2 = rotation's rows scaled by s.x, s.y, s.z, row 3 = translation.
    FbxAffineMatrix& ComposeFromRotationMatrix(const FbxVec4& translation, const FbxAffineMatrix& rotation,
                                               const FbxVec4& scaling);
    FbxAffineMatrix& ComposeFromEuler(const FbxVec4& translation, const FbxVec4& angles,
                                      const FbxVec4& scaling);
    // The rotation passes through Euler XYZ angles on its way in (ReplaceTranslation).
    FbxAffineMatrix& ComposeFromQuaternion(const FbxVec4& translation, const FbxQuat& rotation,
                                           const FbxVec4& scaling);
    // Each decomposes into translation, Euler rotation and signed scaling,
    // replaces one and rebuilds.
    FbxAffineMatrix& ReplaceTranslation(const FbxVec4& translation);
    FbxAffineMatrix& ReplaceRotation(const FbxVec4& angles);
    FbxAffineMatrix& ReplaceScaling(const FbxVec4& scaling);
    FbxAffineMatrix& ReplaceQuaternion(const FbxQuat& rotation);
    // Scales, then rotates (Euler XYZ), then translates a point.
    static FbxAffineMatrix FromTRS(const FbxVec4& translation, const FbxVec4& angles, const FbxVec4& scaling);
    // this = this.Multiply(rotation of the angles): the rotation applies first.
    FbxAffineMatrix& MultiplyLeftRotation(const FbxVec4& angles);

    // Writes only the 3x3 block; a zero quaternion gives the identity block.
    void SetRotationFromQuaternion(const FbxQuat& rotation);
    FbxQuat RotationToQuaternion() const;
    // RotationToQuaternion of the block rebuilt from ExtractRotation.
    FbxQuat ExtractQuaternion() const;

    // Angles in the order's own sequence (first component about the order's
    // first axis). Orders outside 0..5 count as 0. The whole matrix is replaced.
    void SetEulerByOrder(const FbxVec4& angles, int order);
    // The inverse of SetEulerByOrder; near gimbal lock (2^-48) the third angle is 0.
    FbxVec4 ExtractEulerByOrder(int order) const;

private:
    FbxVec4 mRows[4];
};

}  // namespace vuvuvu
