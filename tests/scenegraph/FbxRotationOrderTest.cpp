/*
 * Checks conversion between Euler angles and matrices for the six axis orders and the spheric one,
 * then the choice of the equivalent angles nearest to a reference. Expected matrices are composed
 * from single-axis rotations, so the orders are tested against something independent of their own
 * code. The later tests cover the flipped triple, the lock where two axes coincide, and the scalar
 * helpers for nearest and wrapped angles.
 */
#include "vuvuvu/scenegraph/FbxRotationOrder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/FbxMathExpect.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"

namespace vuvuvu {
namespace {

using testing::ExpectVecNear;
using testing::V;

// With one angle set, the order in which XYZ applies its axes cannot matter, which makes this a
// neutral building block for the other orders.
FbxAffineMatrix AxisRotation(int axis, double degrees) {
    FbxVec4 angles;
    angles[axis] = degrees;
    FbxAffineMatrix m;
    m.SetEulerXYZ(angles);
    return m;
}

TEST(FbxRotationOrder, EulerOrdersTurnAboutTheirFirstAxisFirst) {
    // Row n lists the axes of order n from first turned to last, so the rows must follow the
    // numeric order values.
    const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const FbxVec4 angles = V(25, -35, 50);
    for (int order = 0; order < 6; ++order) {
        SCOPED_TRACE(::testing::Message() << "order " << order);
        const int* a = axes[order];
        // The rightmost factor acts first, so the first axis stands last: order 0 gives Z times Y
        // times X.
        const FbxAffineMatrix expected = AxisRotation(a[2], angles[a[2]])
                                             .Multiply(AxisRotation(a[1], angles[a[1]]))
                                             .Multiply(AxisRotation(a[0], angles[a[0]]));
        FbxAffineMatrix got;
        FbxRotationOrder(order).EulerToMatrix(got, angles);
        EXPECT_EQ(got.Compare(expected, 1e-15), 0);
        // All three angles lie within 90 degrees of zero, so whichever is the middle one, the same
        // triple comes back and not its flipped equivalent.
        ExpectVecNear(FbxRotationOrder(order).MatrixToEuler(got), angles, 1e-12);
    }
}

TEST(FbxRotationOrder, SphericOrderRoundTripsAndKeepsTranslationAndScaling) {
    const FbxRotationOrder spheric(FbxRotationOrder::SphericXYZ);
    for (const FbxVec4& angles : {V(30, -20, 40), V(0, 0, 90), V(-60, 10, 0), V(5, 80, -70)}) {
        SCOPED_TRACE(::testing::Message() << angles[0] << ", " << angles[1] << ", " << angles[2]);
        FbxAffineMatrix m;
        spheric.EulerToMatrix(m, angles);
        ExpectVecNear(spheric.MatrixToEuler(m), angles, 1e-9);
    }
    // About one axis it is that axis's rotation.
    FbxAffineMatrix aboutX;
    spheric.EulerToMatrix(aboutX, V(30, 0, 0));
    EXPECT_EQ(aboutX.Compare(AxisRotation(0, 30), 1e-15), 0);

    // Starts with another rotation in place: the conversion must replace the 10 degrees about X
    // and keep the translation and scaling.
    FbxAffineMatrix placed = FbxAffineMatrix::FromTRS(V(1, 2, 3), V(10, 0, 0), V(2, 2, 2));
    spheric.EulerToMatrix(placed, V(0, 0, 90));
    ExpectVecNear(placed.ExtractTranslation(), V(1, 2, 3), 1e-12);
    ExpectVecNear(placed.ExtractScaling(), V(2, 2, 2), 1e-12);
    ExpectVecNear(placed.ExtractRotation(), V(0, 0, 90), 1e-12);
}

TEST(FbxRotationOrder, SphericHalfTurnReadsAsThreeHalfTurns) {
    FbxAffineMatrix m;
    m.StoreRow(0, FbxVec4(-1, 0, 0, 0));
    ExpectVecNear(FbxRotationOrder(FbxRotationOrder::SphericXYZ).MatrixToEuler(m), V(180, 180, 180), 0.0);
}

TEST(FbxRotationOrder, OrdersOutsideTheTableComputeAsXyz) {
    const FbxVec4 angles = V(10, 20, 30);
    FbxAffineMatrix xyz;
    xyz.SetEulerXYZ(angles);
    for (int32_t order : {7, -1, 1000}) {
        FbxAffineMatrix got;
        FbxRotationOrder(order).EulerToMatrix(got, angles);
        // A tolerance of zero asks for the very same values as XYZ, not merely close ones.
        EXPECT_EQ(got.Compare(xyz, 0.0), 0) << order;
        ExpectVecNear(FbxRotationOrder(order).MatrixToEuler(xyz), angles, 1e-12);
    }
}

TEST(FbxRotationOrder, NearestEquivalentEulerTakesTheFlippedTripleWhenNearer) {
    FbxVec4 out;
    // The flipped triple adds 180 to the outer angles and takes the middle one from 180: (10, 20,
    // 30) becomes (190, 160, 210). True reports that it was chosen.
    EXPECT_TRUE(FbxRotationOrder(FbxRotationOrder::EulerXYZ)
                    .NearestEquivalentEuler(out, V(10, 20, 30), V(190, 160, 210)));
    ExpectVecNear(out, V(190, 160, 210), 1e-12);
    EXPECT_TRUE(FbxNearestEulerXYZ(out, V(10, 20, 30), V(190, 160, 210)));
    ExpectVecNear(out, V(190, 160, 210), 1e-12);

    // Whole turns towards the reference; the direct triple stays nearer.
    EXPECT_FALSE(FbxNearestEulerXYZ(out, V(10, 20, 30), V(370, 740, -330)));
    ExpectVecNear(out, V(370, 740, -330), 1e-12);

    // The flipped triple of an odd order uses its own middle axis (X for YXZ).
    EXPECT_TRUE(FbxRotationOrder(FbxRotationOrder::EulerYXZ)
                    .NearestEquivalentEuler(out, V(20, 10, 30), V(160, 190, 210)));
    ExpectVecNear(out, V(160, 190, 210), 1e-12);

    // The flip is an identity of Euler triples, so the spheric order returns its input unchanged.
    EXPECT_FALSE(FbxRotationOrder(FbxRotationOrder::SphericXYZ)
                     .NearestEquivalentEuler(out, V(10, 20, 30), V(190, 160, 210)));
    ExpectVecNear(out, V(10, 20, 30), 0.0);
}

TEST(FbxRotationOrder, NearestEquivalentEulerBalancesTheOuterAnglesAtTheLock) {
    // The deviation is shared equally between the outer angles. In the first case X - Z must stay
    // 40 but the reference has 30, so X goes up 5 from 20 and Z down 5 from -10. In the second, X
    // + Z must be 40 against 50, so both drop by 5.
    const struct {
        int32_t order;
        FbxVec4 angles, reference, expected;
    } cases[] = {
        // XYZ at Y 90 fixes X - Z: (40, 90, 0) moves to (25, 90, -15) towards (20, 90, -10).
        {0, V(40, 90, 0), V(20, 90, -10), V(25, 90, -15)},
        // At Y -90 (270) it fixes X + Z.
        {0, V(40, -90, 0), V(20, -90, 30), V(15, -90, 25)},
        // An odd order swaps the two: XZY at Z 90 fixes X + Y.
        {1, V(40, 0, 90), V(20, 30, 90), V(15, 25, 90)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "order " << c.order);
        FbxVec4 out;
        FbxRotationOrder(c.order).NearestEquivalentEuler(out, c.angles, c.reference);
        ExpectVecNear(out, c.expected, 1e-9);
        // Still the same rotation.
        FbxAffineMatrix before, after;
        FbxRotationOrder(c.order).EulerToMatrix(before, c.angles);
        FbxRotationOrder(c.order).EulerToMatrix(after, out);
        EXPECT_EQ(before.Compare(after, 1e-12), 0);
    }
}

TEST(FbxRotationOrder, NearestAngleAndWrap) {
    const struct {
        double angle, reference, expected;
    } nearest[] = {{10, 190, 10},   {10, 191, 370}, {10, -170, 10}, {10, -171, -350},
                   {0, 1000, 1080}, {-725, 0, -5},  {30, 30, 30}};
    for (const auto& c : nearest) {
        EXPECT_DOUBLE_EQ(FbxNearestAngle(c.angle, c.reference), c.expected)
            << c.angle << " near " << c.reference;
    }
    // The range includes 0 and excludes 360, so whole turns of either sign give 0.
    const struct {
        double angle, expected;
    } wrap[] = {{-30, 330}, {720, 0}, {360, 0}, {359.5, 359.5}, {-720, 0}, {1000, 280}};
    for (const auto& c : wrap) EXPECT_DOUBLE_EQ(FbxWrapAngle360(c.angle), c.expected) << c.angle;
}

}  // namespace
}  // namespace vuvuvu
