/*
 * Checks the vector arithmetic against values worked out by hand, and pins down what counts as
 * equal. The four-component tests separate operations that treat w as a bystander from those that
 * work on it like x, y and z. Comparison is tested byte-wise, within a tolerance and exactly, with
 * signed zero and NaN as the edge cases. Each test builds its own vectors, so they can run in any
 * order.
 */
#include "vuvuvu/base/math/FbxVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vuvuvu {
namespace {

TEST(FbxVec4, Normalise3ScalesXYZKeepsWAndLeavesZeroAlone) {
    // The length is sqrt(9 + 16) = 5, giving 3/5 and 4/5; a w of 7 would show up if it were
    // counted or scaled.
    FbxVec4 v(3.0, 0.0, 4.0, 7.0);
    EXPECT_DOUBLE_EQ(v.Normalise3(), 5.0);
    EXPECT_DOUBLE_EQ(v.X(), 0.6);
    EXPECT_DOUBLE_EQ(v.Y(), 0.0);
    EXPECT_DOUBLE_EQ(v.Z(), 0.8);
    EXPECT_DOUBLE_EQ(v.W(), 7.0);

    // Dividing by a zero length would turn the components into NaN.
    FbxVec4 zero(0.0, 0.0, 0.0, 5.0);
    EXPECT_EQ(zero.Normalise3(), 0.0);
    EXPECT_EQ(zero.X(), 0.0);
    EXPECT_FALSE(std::isnan(zero.Y()));
    EXPECT_EQ(zero.W(), 5.0);
}

TEST(FbxVec4, Cross3AndDot3WorkOnXYZAndMakeAPoint) {
    // Both operands carry w = 9, so the 1 expected below cannot come from them.
    const FbxVec4 x(1.0, 0.0, 0.0, 9.0), y(0.0, 1.0, 0.0, 9.0);
    const FbxVec4 z = x.Cross3(y);
    EXPECT_EQ(z.Compare3(FbxVec4(0.0, 0.0, 1.0, 0.0), 0.0), 0);
    EXPECT_EQ(z.W(), 1.0);
    EXPECT_EQ(y.Cross3(x).Z(), -1.0);
    // w takes no part in the dot product or the length.
    EXPECT_EQ(FbxVec4(1.0, 2.0, 3.0, 100.0).Dot3(FbxVec4(4.0, 5.0, 6.0, 100.0)), 32.0);
    EXPECT_EQ(FbxVec4(2.0, 3.0, 6.0, 100.0).Length3(), 7.0);
}

TEST(FbxVec4, ArithmeticCoversAllFourComponents) {
    const FbxVec4 a(1.0, 2.0, 3.0, 4.0), b(0.5, -1.0, 2.0, 8.0);
    // The in-place rows work on a copy, as a is const and is also their expected value.
    struct Case {
        FbxVec4 got;
        FbxVec4 expected;
    } cases[] = {
        {a.Sum(b), {1.5, 1.0, 5.0, 12.0}},
        {a.Difference(b), {0.5, 3.0, 1.0, -4.0}},
        {a.MultiplyComponents(b), {0.5, -2.0, 6.0, 32.0}},
        {a.Scaled(2.0), {2.0, 4.0, 6.0, 8.0}},
        {a.Divided(4.0), {0.25, 0.5, 0.75, 1.0}},
        {a.Negated(), {-1.0, -2.0, -3.0, -4.0}},
        {FbxVec4(a).AddInPlace(b).SubtractInPlace(b), a},
        {FbxVec4(a).ScaleInPlace(3.0).DivideInPlace(3.0), a},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(c.got[i], c.expected[i]) << i;
    }
}

TEST(FbxVec4, Compare3ByteWiseAtZeroToleranceOtherwiseWithin) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A result of 0 means a match and 1 a difference; NaN is within no tolerance, even of itself.
    struct Case {
        FbxVec4 a, b;
        double tolerance;
        int expected;
    } cases[] = {
        {{0.0, 1.0, 2.0, 0.0}, {0.0, 1.0, 2.0, 5.0}, 0.0, 0},   // w is not compared
        {{0.0, 1.0, 2.0, 0.0}, {-0.0, 1.0, 2.0, 0.0}, 0.0, 1},  // bytes differ
        {{0.0, 1.0, 2.0, 0.0}, {-0.0, 1.0, 2.0, 0.0}, 1e-6, 0},
        {{1.0, 1.0, 1.0, 0.0}, {1.0, 1.0 + 5e-7, 1.0, 0.0}, 1e-6, 0},
        {{1.0, 1.0, 1.0, 0.0}, {1.0, 1.0, 1.0 + 2e-6, 0.0}, 1e-6, 1},
        {{nan, 1.0, 1.0, 0.0}, {nan, 1.0, 1.0, 0.0}, 1e-6, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Compare3(c.b, c.tolerance), c.expected) << c.a.X() << " " << c.tolerance;
    }
    // With no tolerance passed, a gap of 1e-7 must match and one of 1e-5 must not.
    EXPECT_TRUE(FbxVec4(1.0, 2.0, 3.0, 0.0).NearlyEquals(FbxVec4(1.0, 2.0, 3.0 + 1e-7, 0.0)));
    EXPECT_TRUE(FbxVec4(1.0, 2.0, 3.0, 0.0).NotNearlyEquals(FbxVec4(1.0, 2.0, 3.0 + 1e-5, 0.0)));
}

TEST(FbxVec2d, ExactEqualityAndComponentSums) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(FbxVec2d(1.0, 2.0).Equals(FbxVec2d(1.0, 2.0)));
    // Doubles near 2 lie about 4.4e-16 apart, so adding 1e-12 gives a different value.
    EXPECT_TRUE(FbxVec2d(1.0, 2.0).NotEquals(FbxVec2d(1.0, 2.0 + 1e-12)));
    EXPECT_FALSE(FbxVec2d(nan, 0.0).Equals(FbxVec2d(nan, 0.0)));
    EXPECT_TRUE(FbxVec2d(1.0, 2.0).Sum(FbxVec2d(0.5, -3.0)).Equals(FbxVec2d(1.5, -1.0)));
    EXPECT_TRUE(FbxVec2d(1.0, 2.0).Difference(FbxVec2d(0.5, -3.0)).Equals(FbxVec2d(0.5, 5.0)));
}

}  // namespace
}  // namespace vuvuvu
