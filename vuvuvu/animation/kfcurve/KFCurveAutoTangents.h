#pragma once
// The arithmetic of automatic tangents. An auto value x is a bias between the two
// secant slopes around a key: 100 selects one secant, -100 the other, 0 their
// average; beyond 500 and -500 a quadratic overshoot is added. L is the secant to
// the key's left, R the one to its right. Stateless; all in double precision.

namespace vuvuvu {

// ((100 - x)/100 * b + (x + 100)/100 * a) / 2
double AutoBlendSlopes(double x, double a, double b);
double SquareTimes(double s, double k);
// Overshoot above 500 (upward when a > b, with the Tie form when a >= b) and
// below -500 (downward when a > b, resp. a >= b).
double AutoBlendAbove(double x, double a, double b);
double AutoBlendAboveTie(double x, double a, double b);
double AutoBlendBelow(double x, double a, double b);
double AutoBlendBelowTie(double x, double a, double b);

double LeftDerivativeFromAuto(double x, double left, double right);
double RightDerivativeFromAuto(double x, double left, double right);
// The inverses. A derivative of magnitude below 1e-5 is taken (and written back)
// as 0. Where rounding leaves the overshoot equation without a real root, the
// answer is the boundary of its region (500 above, -500 below).
double LeftAutoFromDerivative(double& derivative, double left, double right);
double RightAutoFromDerivative(double& derivative, double left, double right);
void AutoValuesFromDerivatives(double& leftDerivative, double& rightDerivative, double left, double right,
                               double& leftAuto, double& rightAuto);

}  // namespace vuvuvu
