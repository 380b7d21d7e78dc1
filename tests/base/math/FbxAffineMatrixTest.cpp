/*
 * Checks products, inverses, comparisons, accessors and handedness of a 4x4 matrix that acts on
 * row vectors and keeps its translation in row 3. Inputs are built on a default matrix, which is
 * the identity, or assigned row by row from 16 numbers. Compare returns 0 for a match and 1
 * otherwise, and exact expectations pass it a tolerance of 0.0.
 */
#include "vuvuvu/base/math/FbxAffineMatrix.h"

#include <gtest/gtest.h>

#include "tests/support/FbxMathExpect.h"

namespace vuvuvu {
namespace {

using testing::ExpectMatrixNear;

FbxAffineMatrix Translation(double x, double y, double z) {
    FbxAffineMatrix m;
    m.StoreTranslation(FbxVec4(x, y, z, 0.0));
    return m;
}

// Scaling the rows of the identity leaves the three factors on the diagonal.
FbxAffineMatrix Scaling(double x, double y, double z) {
    FbxAffineMatrix m;
    m.ScaleRows(FbxVec4(x, y, z, 0.0));
    return m;
}

TEST(FbxAffineMatrix, MultiplyAppliesTheOtherMatrixFirst) {
    const FbxAffineMatrix translate = Translation(1.0, 0.0, 0.0);
    const FbxAffineMatrix scale = Scaling(2.0, 2.0, 2.0);
    const FbxVec4 point = FbxVec4::FromDouble3(1.0, 0.0, 0.0);
    // Scale first, then translate: 1 * 2 + 1.
    EXPECT_DOUBLE_EQ(translate.Multiply(scale).TransformPoint(point).X(), 3.0);
    // Translate first, then scale: (1 + 1) * 2.
    EXPECT_DOUBLE_EQ(scale.Multiply(translate).TransformPoint(point).X(), 4.0);
    FbxAffineMatrix inPlace = translate;
    // Same product as translate.Multiply(scale), stored in place. "Left" fits the row-vector form:
    // the argument is the left factor and so applies first.
    inPlace.MultiplyLeft(scale);
    EXPECT_EQ(inPlace.Compare(translate.Multiply(scale), 0.0), 0);

    // Column 3 of the operands is not read; the result's is (0, 0, 0, 1).
    FbxAffineMatrix skewed = scale;
    for (int r = 0; r < 4; ++r) skewed.ElementAt(r, 3) = 7.0;
    // If column 3 were read, element (0, 3) would be 2 * 7 + 7 * 7 = 63 instead of 0.
    const FbxAffineMatrix product = skewed.Multiply(skewed);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(product.ElementAt(r, 3), r == 3 ? 1.0 : 0.0);
    EXPECT_EQ(product.ElementAt(0, 0), 4.0);
}

TEST(FbxAffineMatrix, MultiplyFull4x4UsesAllSixteenTerms) {
    FbxAffineMatrix self, other;
    const double selfValues[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const double otherValues[16] = {2, 0, 1, 0, 0, 1, 0, 3, 1, 1, 1, 1, 0, 2, 0, 5};
    self.Assign(selfValues);
    other.Assign(otherValues);
    // The rows of other weight the rows of self: the first row (2, 0, 1, 0) gives 2 * (1, 2, 3, 4)
    // + (9, 10, 11, 12) = (11, 14, 17, 20). Swapped factors would give different numbers.
    const double expected[16] = {11, 14, 17, 20, 44, 48, 52, 56, 28, 32, 36, 40, 75, 82, 89, 96};
    FbxAffineMatrix expectedMatrix;
    expectedMatrix.Assign(expected);
    EXPECT_EQ(self.MultiplyFull4x4(other).Compare(expectedMatrix, 0.0), 0);
    self.MultiplyFull4x4InPlace(other);
    EXPECT_EQ(self.Compare(expectedMatrix, 0.0), 0);
}

TEST(FbxAffineMatrix, InverseOfScaledTranslatedAndSingularMatrices) {
    FbxAffineMatrix scaled = Scaling(2.0, 4.0, 8.0);
    scaled.StoreTranslation(FbxVec4(1.0, 1.0, 1.0, 0.0));
    FbxAffineMatrix expected = Scaling(0.5, 0.25, 0.125);
    // The matrix maps x to 2x + 1, so the inverse maps it to 0.5x - 0.5; the offset is scaled as
    // well as negated.
    expected.StoreTranslation(FbxVec4(-0.5, -0.25, -0.125, 0.0));
    ExpectMatrixNear(scaled.Inverse(), expected, 1e-15);

    // Determinant 1e-17 is below the threshold: no inverse, identity, no error.
    FbxAffineMatrix singular = Scaling(1e-17, 1.0, 1.0);
    // The translation is set to show that the fallback is the whole identity, with no offset kept.
    singular.StoreTranslation(FbxVec4(5.0, 6.0, 7.0, 0.0));
    EXPECT_TRUE(singular.Inverse().IsNearIdentity(0.0));
    // Just above 2^-52 it still inverts.
    EXPECT_NEAR(Scaling(0x1p-51, 1.0, 1.0).Inverse().ElementAt(0, 0), 0x1p51, 1.0);

    // A general affine matrix: inverse times matrix is the identity.
    const double values[16] = {0.0, 2.0, 0.0, 0.0, -3.0, 0.0,  0.0, 0.0,
                               0.0, 0.0, 0.5, 0.0, 4.0,  -2.0, 9.0, 1.0};
    FbxAffineMatrix general;
    general.Assign(values);
    EXPECT_TRUE(general.Multiply(general.Inverse()).IsNearIdentity(1e-12));
    EXPECT_TRUE(general.Inverse().Multiply(general).IsNearIdentity(1e-12));
    // The upper 3x3 block gives 0.5 * (0 * 0 - 2 * -3) = 3; the translation has no part in it.
    EXPECT_DOUBLE_EQ(general.Determinant3(), 3.0);
}

TEST(FbxAffineMatrix, ComparisonTolerances) {
    const FbxAffineMatrix identity;
    FbxAffineMatrix near = identity;
    near.ElementAt(2, 1) = 1e-7;
    FbxAffineMatrix far = identity;
    far.ElementAt(2, 1) = 2e-6;
    FbxAffineMatrix negativeZero = identity;
    negativeZero.ElementAt(3, 0) = -0.0;

    // The default tolerance of Equals and NotEquals accepts a difference of 1e-7 and rejects 2e-6.
    EXPECT_TRUE(near.Equals(identity));
    EXPECT_TRUE(far.NotEquals(identity));
    // At tolerance 0.0 even -0.0 and 0.0 differ, which the == operator would not notice. Exact
    // comparisons therefore depend on the sign of zeros too.
    EXPECT_EQ(negativeZero.Compare(identity, 0.0), 1);
    EXPECT_EQ(negativeZero.Compare(identity, 1e-12), 0);
    EXPECT_TRUE(near.IsNearIdentity(1e-6));
    EXPECT_FALSE(near.IsNearIdentity(0.0));
}

TEST(FbxAffineMatrix, AccessorsAndHandedness) {
    const double values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    FbxAffineMatrix m;
    m.Assign(values);
    EXPECT_EQ(m.ColumnAt(1).Compare3(FbxVec4(2, 6, 10, 0), 0.0), 0);
    // Compare3 ignores the fourth component, so it is checked on its own.
    EXPECT_EQ(m.ColumnAt(1).W(), 14.0);
    EXPECT_EQ(m.Transposed().RowAt(2).Compare3(FbxVec4(3, 7, 11, 0), 0.0), 0);
    const FbxVec4 t = m.ExtractTranslation();
    EXPECT_EQ(t.Compare3(FbxVec4(13, 14, 15, 0), 0.0), 0);
    // The fourth component comes back as 0, not as the 16 stored in the matrix.
    EXPECT_EQ(t.W(), 0.0);

    const FbxVec4 moved = Translation(1.0, 2.0, 3.0).TransformPoint(FbxVec4(1.0, 1.0, 1.0, 0.25));
    EXPECT_EQ(moved.Compare3(FbxVec4(2.0, 3.0, 4.0, 0.0), 0.0), 0);
    // The fourth component passes through unchanged and does not weight the translation, which is
    // added in full: 1 + 1, 1 + 2, 1 + 3.
    EXPECT_EQ(moved.W(), 0.25);

    // Handedness follows the sign of the product of the factors: 6, then -6, then 6 again, as two
    // mirrored axes cancel out.
    EXPECT_TRUE(Scaling(1.0, 2.0, 3.0).IsRightHanded());
    EXPECT_FALSE(Scaling(-1.0, 2.0, 3.0).IsRightHanded());
    EXPECT_TRUE(Scaling(-1.0, -2.0, 3.0).IsRightHanded());
    EXPECT_EQ(FbxAffineMatrix::ConstructZero().Compare(FbxAffineMatrix(), 0.0), 1);
}

}  // namespace
}  // namespace vuvuvu
