#include "vuvuvu/animation/kfcurve/KFCurveAutoTangents.h"

#include <gtest/gtest.h>

#include <cmath>

#include "KFCurveTestSupport.h"

namespace vuvuvu {
namespace {

using testing::FillCurve;

class KFCurveAutoTangentsTest : public testing::KFCurveTest {};

TEST_F(KFCurveAutoTangentsTest, DerivativesFromAutoValuesInEachRegion) {
    // Closed forms: blend = (L + R)/2 + x (L - R)/200 on the left (R and L swapped
    // on the right), plus +-1000 ((|x| - 500)/500)^2 beyond 500.
    const struct {
        double x, left, right, leftDerivative, rightDerivative;
    } cases[] = {
        {0.0, 1.0, 3.0, 2.0, 2.0},
        {100.0, 1.0, 3.0, 1.0, 3.0},
        {-100.0, 1.0, 3.0, 3.0, 1.0},
        {50.0, 1.0, 3.0, 1.5, 2.5},
        {500.0, 1.0, 3.0, -3.0, 7.0},
        {750.0, 1.0, 3.0, -255.5, 259.5},
        {-750.0, 1.0, 3.0, 259.5, -255.5},
        // Equal secants: the right side's tie test overshoots upward, the left
        // side's strict test downward.
        {750.0, 2.0, 2.0, -248.0, 252.0},
        {-750.0, 2.0, 2.0, 252.0, -248.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(LeftDerivativeFromAuto(c.x, c.left, c.right), c.leftDerivative) << c.x;
        EXPECT_DOUBLE_EQ(RightDerivativeFromAuto(c.x, c.left, c.right), c.rightDerivative) << c.x;
    }
}

TEST_F(KFCurveAutoTangentsTest, InversesGiveBackTheAutoValueInAllThreeRegions) {
    const double secantPairs[][2] = {{1.0, 3.0}, {3.0, 1.0}, {-2.0, 5.5}, {0.25, -4.0}, {2.0, 2.0}};
    const double autoValues[] = {-1500.0, -900.0, -501.0, -250.0, 0.0,   37.5,
                                 250.0,   499.0,  501.0,  900.0,  1500.0};
    for (const auto& pair : secantPairs) {
        const double left = pair[0];
        const double right = pair[1];
        for (double x : autoValues) {
            // Equal secants make the whole linear region one derivative, which maps back to 0.
            const double expected = left == right && std::fabs(x) <= 500.0 ? 0.0 : x;
            double leftDerivative = LeftDerivativeFromAuto(x, left, right);
            double rightDerivative = RightDerivativeFromAuto(x, left, right);
            const double tolerance = 1e-9 * (1.0 + std::fabs(x));
            EXPECT_NEAR(LeftAutoFromDerivative(leftDerivative, left, right), expected, tolerance)
                << "left " << x << " secants " << left << ", " << right;
            EXPECT_NEAR(RightAutoFromDerivative(rightDerivative, left, right), expected, tolerance)
                << "right " << x << " secants " << left << ", " << right;
            double leftAuto = 0.0;
            double rightAuto = 0.0;
            leftDerivative = LeftDerivativeFromAuto(x, left, right);
            rightDerivative = RightDerivativeFromAuto(x, left, right);
            AutoValuesFromDerivatives(leftDerivative, rightDerivative, left, right, leftAuto, rightAuto);
            EXPECT_NEAR(leftAuto, expected, tolerance);
            EXPECT_NEAR(rightAuto, expected, tolerance);
        }
    }
}

TEST_F(KFCurveAutoTangentsTest, InversesNeverAnswerNaN) {
    // One ulp below equal secants the overshoot equation loses its real roots to
    // rounding; the answer is then the region's boundary.
    double upper = -31.85162595152354;
    EXPECT_EQ(LeftAutoFromDerivative(upper, -31.851625951523488, -31.851625951523488), 500.0);
    double lower = -39.47756944793939;
    EXPECT_EQ(RightAutoFromDerivative(lower, -39.47756944793937, -39.47756944793937), -500.0);
    // A tiny derivative is taken, and handed back, as 0.
    double tiny = 4e-6;
    EXPECT_DOUBLE_EQ(LeftAutoFromDerivative(tiny, 1.0, 3.0), 200.0);
    EXPECT_EQ(tiny, 0.0);
    for (double scale : {1e-8, 1.0, 1e6, 1e15}) {
        for (double e : {-7.0, -1.0, 0.0, 1.0, 7.0}) {
            for (double left : {-3.0, 0.0, 2.0}) {
                for (double right : {-3.0, 0.0, 2.0}) {
                    double leftDerivative = e * scale;
                    double rightDerivative = e * scale;
                    EXPECT_FALSE(
                        std::isnan(LeftAutoFromDerivative(leftDerivative, left * scale, right * scale)));
                    EXPECT_FALSE(
                        std::isnan(RightAutoFromDerivative(rightDerivative, left * scale, right * scale)));
                }
            }
        }
    }
}

TEST_F(KFCurveAutoTangentsTest, CurveSecantsAndConversionsOfAKey) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    EXPECT_EQ(curve->KeyLeftDerivativeFromAuto(0, 50.0), 0.0f);
    EXPECT_EQ(curve->KeyRightAutoFromDerivative(0, 3.0), 0.0);
    EXPECT_EQ(curve->KeyAutoValuesFromDerivatives(0, 1.0, 2.0).left, 0.0);
    FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}, {3.0, 7.0f}});
    const struct {
        int32_t key;
        double left, right;
    } secants[] = {{0, 1.0, 1.0}, {1, 1.0, 3.0}, {2, 3.0, 3.0}, {-1, 0.0, 0.0}, {3, 0.0, 0.0}};
    for (const auto& s : secants) {
        EXPECT_EQ(curve->KeySecantSlopes(s.key).left, s.left) << s.key;
        EXPECT_EQ(curve->KeySecantSlopes(s.key).right, s.right) << s.key;
    }
    EXPECT_EQ(curve->KeyLeftDerivativeFromAuto(1, 0.0), 2.0f);
    EXPECT_EQ(curve->KeyRightDerivativeFromAuto(1, 100.0), 3.0f);
    EXPECT_EQ(curve->KeyLeftDerivativeFromAuto(1, -100.0), 3.0f);
    EXPECT_DOUBLE_EQ(curve->KeyLeftAutoFromDerivative(1, 1.5), 50.0);
    EXPECT_DOUBLE_EQ(curve->KeyRightAutoFromDerivative(1, 2.5), 50.0);
    const KFCurve::AutoValues values = curve->KeyAutoValuesFromDerivatives(1, 1.5, 2.5);
    EXPECT_DOUBLE_EQ(values.left, 50.0);
    EXPECT_DOUBLE_EQ(values.right, 50.0);

    // Keys sharing a time make a secant of 0, not a division by their zero duration.
    FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}, {1.0, 5.0f}, {1.0, 6.0f}, {2.0, 8.0f}});
    EXPECT_EQ(curve->KeySecantSlopes(2).left, 0.0);
    EXPECT_EQ(curve->KeySecantSlopes(2).right, 0.0);
    EXPECT_EQ(curve->KeySecantSlopes(1).right, 0.0);
    EXPECT_EQ(curve->KeySecantSlopes(3).right, 2.0);
    for (int32_t key = 0; key < 5; ++key) {
        EXPECT_FALSE(std::isnan(curve->KeyLeftAutoFromDerivative(key, 1.0)));
        EXPECT_FALSE(std::isnan(curve->KeyRightDerivativeFromAuto(key, 700.0)));
        EXPECT_FALSE(std::isnan(curve->KeyClampedProgressiveDerivative(key)));
    }
}

TEST_F(KFCurveAutoTangentsTest, ClampedProgressiveDerivative) {
    const struct {
        float v0, v1, v2;
        double t2;
        float expected;
    } cases[] = {
        {0.0f, 1.0f, 3.0f, 2.0, 1.5f},   // rising: the central slope is the smallest
        {0.0f, 1.0f, 1.5f, 2.0, 0.75f},  // the central slope (0.75) beats 3 x the secants
        {0.0f, 0.1f, 3.0f, 2.0, 0.3f},   // three times the left secant is the smallest
        {3.0f, 2.0f, 0.0f, 2.0, -1.5f},  // falling: the largest of the negatives
        {0.0f, 2.0f, 1.0f, 2.0, 0.0f},   // a local maximum
        {0.0f, 0.0f, 1.0f, 2.0, 0.0f},   // a flat side counts as positive: min(0.5, 3, 0)
        {0.0f, 1.0f, 2.0f, 1.0, 0.0f},   // the right key at the same time: its secant is 0
    };
    for (const auto& c : cases) {
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillCurve(*curve, {{0.0, c.v0}, {1.0, c.v1}, {c.t2, c.v2}});
        EXPECT_FLOAT_EQ(curve->KeyClampedProgressiveDerivative(1), c.expected)
            << c.v0 << " " << c.v1 << " " << c.v2;
        EXPECT_EQ(curve->KeyClampedProgressiveDerivative(0), 0.0f);
        EXPECT_EQ(curve->KeyClampedProgressiveDerivative(2), 0.0f);
    }
    FbxOwned<KFCurve> two = KFCurve::Create();
    FillCurve(*two, {{0.0, 0.0f}, {1.0, 1.0f}});
    EXPECT_EQ(two->KeyClampedProgressiveDerivative(1), 0.0f);
}

// Kochanek-Bartels tangents of a key with left secant d and right secant e.
double Incoming(double t, double c, double b, double d, double e) {
    return (1 - t) / 2 * ((1 + b) * (1 - c) * d + (1 - b) * (1 + c) * e);
}
double Outgoing(double t, double c, double b, double d, double e) {
    return (1 - t) / 2 * ((1 + b) * (1 + c) * d + (1 - b) * (1 - c) * e);
}

TEST_F(KFCurveAutoTangentsTest, TcbFromDerivativesInvertsTheTangentFormulas) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    // Secants 1 and 3 around key 1.
    FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 4.0f}});
    const double parameters[][3] = {{0.0, 0.0, 0.0}, {0.5, 0.25, -0.5}, {-0.3, -0.6, 0.9}, {0.2, 0.8, 0.1}};
    for (const auto& p : parameters) {
        const double x = Incoming(p[0], p[1], p[2], 1.0, 3.0);
        const double c = Outgoing(p[0], p[1], p[2], 1.0, 3.0);
        const KFCurve::TcbParameters tcb = curve->KeyTcbFromDerivatives(1, x, c, p[0]);
        EXPECT_NEAR(tcb.tension, p[0], 1e-12);
        EXPECT_NEAR(tcb.continuity, p[1], 1e-12);
        EXPECT_NEAR(tcb.bias, p[2], 1e-12);
    }
    // A tension near 1 would leave no tangent to speak of: it becomes 0.
    EXPECT_EQ(curve->KeyTcbFromDerivatives(1, 2.0, 2.0, 0.995).tension, 0.0);

    // The first key has no left side; its right derivative is (1 - T)(1 - C)(1 - B)
    // times its right secant (1 here), and the left derivative given is ignored.
    const KFCurve::TcbParameters first = curve->KeyTcbFromDerivatives(0, 123.0, 4.0, 0.0);
    EXPECT_DOUBLE_EQ(first.continuity, -1.0);
    EXPECT_DOUBLE_EQ(first.bias, -1.0);
    EXPECT_DOUBLE_EQ((1 - first.tension) * (1 - first.continuity) * (1 - first.bias), 4.0);
}

TEST_F(KFCurveAutoTangentsTest, TcbFromDerivativesWithEqualSecants) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 2.0f}});
    // Equal derivatives: nothing to solve.
    const KFCurve::TcbParameters none = curve->KeyTcbFromDerivatives(1, 1.0, 1.0, 0.7);
    EXPECT_EQ(none.tension, 0.0);
    EXPECT_EQ(none.continuity, 0.0);
    EXPECT_EQ(none.bias, 0.0);
    // With bias 1 the answer gives both derivatives back.
    for (const auto& p : {std::pair{0.2, 0.3}, std::pair{-0.5, -0.4}, std::pair{0.0, 0.9}}) {
        const double x = Incoming(p.first, p.second, 1.0, 1.0, 1.0);
        const double c = Outgoing(p.first, p.second, 1.0, 1.0, 1.0);
        const KFCurve::TcbParameters tcb = curve->KeyTcbFromDerivatives(1, x, c, 0.0);
        EXPECT_EQ(tcb.bias, 1.0);
        EXPECT_NEAR(Incoming(tcb.tension, tcb.continuity, tcb.bias, 1.0, 1.0), x, 1e-12);
        EXPECT_NEAR(Outgoing(tcb.tension, tcb.continuity, tcb.bias, 1.0, 1.0), c, 1e-12);
        EXPECT_NEAR(tcb.tension, p.first, 1e-12);
        EXPECT_NEAR(tcb.continuity, p.second, 1e-12);
    }
    // Flat neighbours: (e + d)(1 - C) is 0, and so is the tension, without a trap.
    FillCurve(*curve, {{0.0, 1.0f}, {1.0, 1.0f}, {2.0, 1.0f}});
    const KFCurve::TcbParameters flat = curve->KeyTcbFromDerivatives(1, 1.0, 2.0, 0.0);
    EXPECT_EQ(flat.tension, 0.0);
    EXPECT_FALSE(std::isnan(flat.continuity));
    // Opposite derivatives: x + c is 0 and the continuity 0.
    const KFCurve::TcbParameters opposite = curve->KeyTcbFromDerivatives(1, -1.0, 1.0, 0.0);
    EXPECT_EQ(opposite.continuity, 0.0);
    EXPECT_EQ(opposite.tension, 0.0);
    // Keys at one time.
    FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}, {1.0, 2.0f}});
    const KFCurve::TcbParameters stacked = curve->KeyTcbFromDerivatives(1, 1.0, 2.0, 0.0);
    EXPECT_FALSE(std::isnan(stacked.tension) || std::isnan(stacked.continuity) || std::isnan(stacked.bias));
}

}  // namespace
}  // namespace vuvuvu
