/*
 * Core arithmetic on row-vector matrices: products, point transform, inverse and comparison, with
 * no angles involved. The affine product is computed by the header's MultiplyInto, whose output
 * must not be an operand, so Multiply fills a local and MultiplyLeft assigns that back. Inverse
 * divides by Determinant3, and IsNearIdentity is Compare against a constant identity. Multiply,
 * TransformPoint and Inverse ignore column 3, so a matrix that uses it needs the Full4x4 products.
 */
#include "vuvuvu/base/math/FbxAffineMatrix.h"

#include <cmath>
#include <cstring>

namespace vuvuvu {

namespace {

constexpr FbxAffineMatrix kIdentity;

}  // namespace

FbxAffineMatrix FbxAffineMatrix::ConstructZero() {
    return {FbxVec4(), FbxVec4(), FbxVec4(), FbxVec4()};
}

void FbxAffineMatrix::LoadIdentity() {
    *this = kIdentity;
}

void FbxAffineMatrix::Assign(const double* values) {
    for (int row = 0; row < 4; ++row) mRows[row].Assign(values + 4 * row);
}

FbxVec4 FbxAffineMatrix::ColumnAt(int column) const {
    return {mRows[0][column], mRows[1][column], mRows[2][column], mRows[3][column]};
}

void FbxAffineMatrix::StoreTranslation(const FbxVec4& translation) {
    for (int i = 0; i < 3; ++i) mRows[3][i] = translation[i];
}

FbxVec4 FbxAffineMatrix::ExtractTranslation() const {
    return {mRows[3][0], mRows[3][1], mRows[3][2], 0.0};
}

// A translation in row 3 ends up in column 3, where Multiply and TransformPoint do not look.
FbxAffineMatrix FbxAffineMatrix::Transposed() const {
    return {ColumnAt(0), ColumnAt(1), ColumnAt(2), ColumnAt(3)};
}

// Scaling rows rather than columns makes the scaling act on a point before the block does. Row 3
// is left out, so the translation is not scaled.
void FbxAffineMatrix::ScaleRows(const FbxVec4& scaling) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) mRows[row][column] *= scaling[row];
    }
}

FbxAffineMatrix FbxAffineMatrix::Multiply(const FbxAffineMatrix& other) const {
    FbxAffineMatrix result;
    MultiplyInto(other, result);
    return result;
}

FbxAffineMatrix& FbxAffineMatrix::MultiplyLeft(const FbxAffineMatrix& other) {
    *this = Multiply(other);
    return *this;
}

FbxAffineMatrix FbxAffineMatrix::MultiplyFull4x4(const FbxAffineMatrix& other) const {
    FbxAffineMatrix result;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += other.mRows[i][k] * mRows[k][j];
            result.mRows[i][j] = sum;
        }
    }
    return result;
}

FbxAffineMatrix& FbxAffineMatrix::MultiplyFull4x4InPlace(const FbxAffineMatrix& other) {
    *this = MultiplyFull4x4(other);
    return *this;
}

// The translation is added whatever w is, so a direction with w = 0 is moved as well.
FbxVec4 FbxAffineMatrix::TransformPoint(const FbxVec4& point) const {
    FbxVec4 result(0.0, 0.0, 0.0, point.W());
    for (int j = 0; j < 3; ++j) {
        result[j] = point.X() * mRows[0][j] + point.Y() * mRows[1][j] + point.Z() * mRows[2][j] + mRows[3][j];
    }
    return result;
}

double FbxAffineMatrix::Determinant3() const {
    const FbxVec4& a = mRows[0];
    const FbxVec4& b = mRows[1];
    const FbxVec4& c = mRows[2];
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// A determinant of zero counts as right-handed, so ExtractScaling leaves the lengths of a
// flattened block positive.
bool FbxAffineMatrix::IsRightHanded() const {
    return mRows[0].Cross3(mRows[1]).Dot3(mRows[2]) >= 0.0;
}

FbxAffineMatrix FbxAffineMatrix::Inverse() const {
    FbxAffineMatrix result;
    const double determinant = Determinant3();
    // The limit is about 2.2e-16 and applies to the product of the scales: a uniform scale of 1e-6
    // has determinant 1e-18 and already yields the identity.
    if (std::fabs(determinant) <= 0x1p-52) return result;

    const FbxVec4& a = mRows[0];
    const FbxVec4& b = mRows[1];
    const FbxVec4& c = mRows[2];
    // Adjugate (transposed cofactors) over the determinant.
    result.mRows[0].Set((b[1] * c[2] - b[2] * c[1]) / determinant, (a[2] * c[1] - a[1] * c[2]) / determinant,
                        (a[1] * b[2] - a[2] * b[1]) / determinant, 0.0);
    result.mRows[1].Set((b[2] * c[0] - b[0] * c[2]) / determinant, (a[0] * c[2] - a[2] * c[0]) / determinant,
                        (a[2] * b[0] - a[0] * b[2]) / determinant, 0.0);
    result.mRows[2].Set((b[0] * c[1] - b[1] * c[0]) / determinant, (a[1] * c[0] - a[0] * c[1]) / determinant,
                        (a[0] * b[1] - a[1] * b[0]) / determinant, 0.0);
    const FbxVec4& t = mRows[3];
    for (int j = 0; j < 3; ++j) {
        // Uses the inverted rows, so they must be set first. With scale 2 and translation (4, 0,
        // 0), the block becomes 0.5 and x here is -(4 * 0.5) = -2; the point 1 goes to 6 and back
        // to 6 * 0.5 - 2 = 1.
        result.mRows[3][j] =
            -(t[0] * result.mRows[0][j] + t[1] * result.mRows[1][j] + t[2] * result.mRows[2][j]);
    }
    result.mRows[3][3] = 1.0;
    return result;
}

int FbxAffineMatrix::Compare(const FbxAffineMatrix& other, double tolerance) const {
    for (int row = 0; row < 4; ++row) {
        // Bitwise means 0.0 and -0.0 differ, while NaNs with the same bits match.
        if (tolerance == 0.0) {
            if (std::memcmp(mRows[row].Data(), other.mRows[row].Data(), 4 * sizeof(double)) != 0) return 1;
            continue;
        }
        for (int column = 0; column < 4; ++column) {
            // Negated so that a NaN difference, which fails every comparison, counts as unequal.
            if (!(std::fabs(mRows[row][column] - other.mRows[row][column]) <= tolerance)) return 1;
        }
    }
    return 0;
}

bool FbxAffineMatrix::IsNearIdentity(double tolerance) const {
    return Compare(kIdentity, tolerance) == 0;
}

}  // namespace vuvuvu
