/*
 * Converts between the derivative on either side of a curve key and an auto value that blends the
 * key's left and right secants, and also derives clamped tangents and tension/continuity/bias
 * parameters. The forward blend is linear for auto values from -500 to 500 and gains a quadratic
 * term beyond that; the inverse functions pick the same region from the derivative and solve it.
 * The free functions work on plain slopes, while the KFCurve methods fetch the secants through
 * KeySecantSlopes and pass them on. A change to a forward formula must therefore be mirrored in
 * its inverse.
 */
#include "vuvuvu/animation/kfcurve/KFCurveAutoTangents.h"

#include <cmath>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveTicks.h"

namespace vuvuvu {
namespace {

// Tolerance for slopes and auto values. The much smaller one below only keeps the tension,
// continuity and bias formulas from dividing by zero.
constexpr double kTiny = 1e-5;
constexpr double kTcbEpsilon = 2.220446049250313e-16;  // 2^-52

bool IsTiny(double value) {
    return std::fabs(value) < kTiny;
}

// Roots of a x^2 + b x + c (a is never 0 here). Without a real root the region
// boundary stands in, so the inverse never answers NaN.
double LargerRoot(double a, double b, double c, double boundary) {
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0) return boundary;
    const double root = std::sqrt(discriminant);
    // The coefficient a may be negative, which swaps the order of the two roots, so the larger one
    // has to be picked by comparison.
    return std::fmax((-b + root) / (2.0 * a), (-b - root) / (2.0 * a));
}

double SmallerRoot(double a, double b, double c, double boundary) {
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0) return boundary;
    const double root = std::sqrt(discriminant);
    return std::fmin((-b + root) / (2.0 * a), (-b - root) / (2.0 * a));
}

// Value over time in single precision; 0 over a zero or negative duration.
float SingleSecant(float fromValue, int64_t fromTime, float toValue, int64_t toTime) {
    const float seconds = static_cast<float>(TickSpanSeconds(fromTime, toTime));
    if (!(seconds > 0.0f)) return 0.0f;
    return (toValue - fromValue) / seconds;
}

}  // namespace

// Gives a at x = 100, b at x = -100 and their mean at 0. Nothing is clamped, so larger x
// extrapolates: at 500 the result is 3a - 2b, and at -500 it is 3b - 2a.
double AutoBlendSlopes(double x, double a, double b) {
    return ((100.0 - x) / 100.0 * b + (x + 100.0) / 100.0 * a) / 2.0;
}

double SquareTimes(double s, double k) {
    return s * s * k;
}

// The quadratic term is zero at x = 500, so the curve joins the linear region without a jump. Its
// sign follows a - b, which keeps the blend moving the way the linear part already moves. With a =
// b = 0 and x = 550 the result is 0.1 * 0.1 * -1000 = -10.
double AutoBlendAbove(double x, double a, double b) {
    return SquareTimes((x - 500.0) / 500.0, a > b ? 1000.0 : -1000.0) + AutoBlendSlopes(x, a, b);
}

// Differs from AutoBlendAbove only when a equals b, where the term is added instead of subtracted.
double AutoBlendAboveTie(double x, double a, double b) {
    return SquareTimes((x - 500.0) / 500.0, a >= b ? 1000.0 : -1000.0) + AutoBlendSlopes(x, a, b);
}

double AutoBlendBelow(double x, double a, double b) {
    return SquareTimes((x + 500.0) / -500.0, a > b ? -1000.0 : 1000.0) + AutoBlendSlopes(x, a, b);
}

double AutoBlendBelowTie(double x, double a, double b) {
    return SquareTimes((x + 500.0) / -500.0, a >= b ? -1000.0 : 1000.0) + AutoBlendSlopes(x, a, b);
}

double LeftDerivativeFromAuto(double x, double left, double right) {
    // At 100 and -100 the blend reduces to one secant, so that secant is returned directly, free
    // of rounding.
    if (IsTiny(x - 100.0)) return left;
    if (IsTiny(x + 100.0)) return right;
    if (x > 500.0) return AutoBlendAbove(x, left, right);
    if (x < -500.0) return AutoBlendBelow(x, left, right);
    return AutoBlendSlopes(x, left, right);
}

double RightDerivativeFromAuto(double x, double left, double right) {
    if (IsTiny(x - 100.0)) return right;
    if (IsTiny(x + 100.0)) return left;
    // With equal secants the left side bends down above 500, so the right side must bend up, as it
    // does for left < right. The tie variants provide this, and RightAutoFromDerivative relies on
    // it when it chooses the sign of k.
    const bool tie = IsTiny(left - right);
    if (x > 500.0) return tie ? AutoBlendAboveTie(x, right, left) : AutoBlendAbove(x, right, left);
    if (x < -500.0) return tie ? AutoBlendBelowTie(x, right, left) : AutoBlendBelow(x, right, left);
    return AutoBlendSlopes(x, right, left);
}

namespace {

// The left derivative at x = 500 and at x = -500, which bound the linear region
// (the right derivative at -500 and 500 are the same two numbers).
void RegionLimits(double left, double right, double& upper, double& lower) {
    upper = LeftDerivativeFromAuto(500.0, left, right);
    lower = RightDerivativeFromAuto(500.0, left, right);
    // The inverses snap a tiny derivative to zero, so the limits are snapped too; otherwise a flat
    // tangent could land outside the linear region through rounding residue alone.
    if (IsTiny(upper)) upper = 0.0;
    if (IsTiny(lower)) lower = 0.0;
}

}  // namespace

// Inverts LeftDerivativeFromAuto. The derivative is passed by reference because a value within
// 1e-5 of zero is replaced by zero for the caller as well. For secants 4 and 2 the limits are 8
// and -2, so a derivative of 5 is in the linear region and gives (1000 - 400 - 200) / 2 = 200.
double LeftAutoFromDerivative(double& derivative, double left, double right) {
    if (IsTiny(derivative)) derivative = 0.0;
    const double e = derivative;
    double c;
    double d;
    RegionLimits(left, right, c, d);
    bool upper;
    bool lower;
    // The blend rises with the auto value when left > right and falls otherwise, so the
    // comparisons with the limits flip.
    if (left > right) {
        upper = e > c;
        lower = !upper && e < d;
    } else {
        upper = e < c;
        lower = !upper && e > d;
    }
    if (upper) {
        const double k = left > right ? 1000.0 : -1000.0;
        // These are the coefficients of k((x - 500) / 500)^2 plus the linear blend minus e. The
        // parabola's vertex never lies above 500, so the larger root is the one in this region.
        return LargerRoot(k / 250000.0, (left - right) / 200.0 - 2.0 * k / 500.0,
                          (left + right) / 2.0 + k - e, 500.0);
    }
    if (lower) {
        const double k = left > right ? -1000.0 : 1000.0;
        return SmallerRoot(k / 250000.0, 2.0 * k / 500.0 + (left - right) / 200.0,
                           (left + right) / 2.0 + k - e, -500.0);
    }
    // Equal secants make the linear region flat, so no single auto value can be recovered; 0 is
    // returned and the division below is avoided.
    if (IsTiny(left - right)) return 0.0;
    return (200.0 * e - 100.0 * left - 100.0 * right) / (left - right);
}

// Mirror of LeftAutoFromDerivative: the right derivative falls as the auto value grows when left >
// right, so d is the limit at 500 and c the one at -500.
double RightAutoFromDerivative(double& derivative, double left, double right) {
    if (IsTiny(derivative)) derivative = 0.0;
    const double e = derivative;
    double c;
    double d;
    RegionLimits(left, right, c, d);
    bool upper;
    bool lower;
    if (left > right) {
        upper = e < d;
        lower = !upper && e > c;
    } else {
        upper = d < e;
        lower = !upper && c > e;
    }
    if (upper) {
        const double k = left > right ? -1000.0 : 1000.0;
        return LargerRoot(k / 250000.0, (right - left) / 200.0 - 2.0 * k / 500.0,
                          (left + right) / 2.0 + k - e, 500.0);
    }
    if (lower) {
        const double k = left > right ? 1000.0 : -1000.0;
        return SmallerRoot(k / 250000.0, 2.0 * k / 500.0 + (right - left) / 200.0,
                           (left + right) / 2.0 + k - e, -500.0);
    }
    if (IsTiny(left - right)) return 0.0;
    return (200.0 * e - 100.0 * left - 100.0 * right) / (right - left);
}

void AutoValuesFromDerivatives(double& leftDerivative, double& rightDerivative, double left, double right,
                               double& leftAuto, double& rightAuto) {
    leftAuto = LeftAutoFromDerivative(leftDerivative, left, right);
    rightAuto = RightAutoFromDerivative(rightDerivative, left, right);
}

KFCurve::Secants KFCurve::KeySecantSlopes(int32_t n) const {
    Secants secants;
    if (mKeyCount < 2 || n < 0 || n >= mKeyCount) return secants;
    const KFCurveKeyRecord& key = KeyRecordAt(n);
    if (n > 0) {
        const KFCurveKeyRecord& before = KeyRecordAt(n - 1);
        secants.left = SingleSecant(before.value, before.time, key.value, key.time);
    }
    if (n < mKeyCount - 1) {
        const KFCurveKeyRecord& after = KeyRecordAt(n + 1);
        secants.right = SingleSecant(key.value, key.time, after.value, after.time);
    }
    // An end key has a segment on one side only, and its secant serves for both sides.
    if (n == 0) secants.left = secants.right;
    if (n == mKeyCount - 1) secants.right = secants.left;
    return secants;
}

float KFCurve::KeyLeftDerivativeFromAuto(int32_t n, double autoValue) const {
    if (mKeyCount == 0) return 0.0f;
    const Secants secants = KeySecantSlopes(n);
    return static_cast<float>(LeftDerivativeFromAuto(autoValue, secants.left, secants.right));
}

float KFCurve::KeyRightDerivativeFromAuto(int32_t n, double autoValue) const {
    if (mKeyCount == 0) return 0.0f;
    const Secants secants = KeySecantSlopes(n);
    return static_cast<float>(RightDerivativeFromAuto(autoValue, secants.left, secants.right));
}

// The derivative is a by-value copy, so snapping it to zero does not reach the caller.
double KFCurve::KeyLeftAutoFromDerivative(int32_t n, double derivative) const {
    if (mKeyCount == 0) return 0.0;
    const Secants secants = KeySecantSlopes(n);
    return LeftAutoFromDerivative(derivative, secants.left, secants.right);
}

double KFCurve::KeyRightAutoFromDerivative(int32_t n, double derivative) const {
    if (mKeyCount == 0) return 0.0;
    const Secants secants = KeySecantSlopes(n);
    return RightAutoFromDerivative(derivative, secants.left, secants.right);
}

KFCurve::AutoValues KFCurve::KeyAutoValuesFromDerivatives(int32_t n, double leftDerivative,
                                                          double rightDerivative) const {
    AutoValues values;
    if (mKeyCount == 0) return values;
    const Secants secants = KeySecantSlopes(n);
    AutoValuesFromDerivatives(leftDerivative, rightDerivative, secants.left, secants.right, values.left,
                              values.right);
    return values;
}

// Takes the slope between the two neighbours, limited to three times the secant on either side,
// the bound under which a cubic Hermite segment stays monotone. End keys and keys where the slopes
// change sign get 0. Values 0, 1 and 11 one second apart give limits 3 and 30 and a slope of 5.5,
// so the result is 3.
float KFCurve::KeyClampedProgressiveDerivative(int32_t n) const {
    if (mKeyCount < 3 || n <= 0 || n >= mKeyCount - 1) return 0.0f;
    const KFCurveKeyRecord& before = KeyRecordAt(n - 1);
    const KFCurveKeyRecord& key = KeyRecordAt(n);
    const KFCurveKeyRecord& after = KeyRecordAt(n + 1);
    auto slope = [](float fromValue, int64_t fromTime, float toValue, int64_t toTime) {
        const float seconds = static_cast<float>(TickSpanSeconds(fromTime, toTime));
        if (!(seconds > 0.0f)) return 0.0;
        return static_cast<double>(toValue - fromValue) / seconds;
    };
    const double l = 3.0 * slope(before.value, before.time, key.value, key.time);
    const double r = 3.0 * slope(key.value, key.time, after.value, after.time);
    const double s = slope(before.value, before.time, after.value, after.time);
    const bool positive = l >= 0.0;
    if ((r >= 0.0) != positive || (s >= 0.0) != positive) return 0.0f;
    return static_cast<float>(positive ? std::fmin(s, std::fmin(r, l)) : std::fmax(s, std::fmax(r, l)));
}

KFCurve::TcbParameters KFCurve::KeyTcbFromDerivatives(int32_t n, double leftDerivative,
                                                      double rightDerivative, double tension) const {
    TcbParameters tcb;
    if (mKeyCount == 0 || n < 0 || n >= mKeyCount) return tcb;
    const Secants secants = KeySecantSlopes(n);
    double d = secants.left;
    double e = secants.right;
    double x = leftDerivative;
    double c = rightDerivative;
    // KeySecantSlopes copied the only secant to the missing side; here that side counts as zero
    // instead, and the remaining derivative is halved.
    if (n == 0) {
        d = 0.0;
        c /= 2.0;
        x = 0.0;
    }
    if (n == mKeyCount - 1) {
        e = 0.0;
        x /= 2.0;
        c = 0.0;
    }
    if (std::fabs(e - d) < kTcbEpsilon) {
        if (std::fabs(c - x) < kTcbEpsilon) return tcb;
        // With equal secants only the product of bias and continuity shows in the
        // tangents: bias 1, and the continuity and tension that give back both
        // derivatives, x = (1 - T)(1 - C) d and c = (1 - T)(1 + C) d.
        tcb.bias = 1.0;
        tcb.continuity = std::fabs(c + x) < kTcbEpsilon ? 0.0 : (c - x) / (c + x);
        // The factor becomes zero when the continuity is 1 or both secants are zero; the tension
        // then stays 0. With both secants 2 and derivatives 1 and 3, continuity is 0.5, f is 2 and
        // tension is 0.
        const double f = (e + d) * (1.0 - tcb.continuity);
        tcb.tension = std::fabs(f) < kTcbEpsilon ? 0.0 : (f - 2.0 * x) / f;
        return tcb;
    }
    // The formulas below divide by 1 - tension, so a tension within 0.01 of 1 is replaced by 0.
    if (std::fabs(tension - 1.0) < 0.01) tension = 0.0;
    tcb.tension = tension;
    // The sum of both derivatives does not depend on continuity, so it yields the bias first; the
    // continuity then needs that bias. Secants 2 and 4 with derivatives 2 and 4 at tension 0 give
    // bias 0 and continuity 2 / -2 = -1.
    tcb.bias = ((x + c) / (1.0 - tension) - (e + d)) / (d - e);
    const double numerator = 2.0 * c / (1.0 - tension) - e - d - tcb.bias * (d - e);
    const double divisor = d - e + (e + d) * tcb.bias;
    // Where the divisor vanishes the continuity does not show in either tangent.
    tcb.continuity = std::fabs(divisor) > kTcbEpsilon ? numerator / divisor : 0.0;
    return tcb;
}

}  // namespace vuvuvu
