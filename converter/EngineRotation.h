#pragma once
// "--uemodel" turns the whole output by -90 degrees about X. R is that rotation in
// single precision, and the helpers here build and apply such rotations with
// every sum in the order written, so the output is the same bits on every build
// (the project compiles with -ffp-contract=off: no fused multiply-adds).

#include "converter/ConversionRecords.h"

namespace tarvik {

struct ConversionContext;

struct Quaternion4f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// The float nearest to -pi/2.
inline constexpr float kEngineRotationAngle = -1.5707964f;

// The axis is scaled to unit length unless its squared length is 0 or 1.
Quaternion4f AxisAngleToQuaternion(const float axis[3], float angle);
// The rotation for row vectors (the transpose of the column-vector matrix).
Matrix4f QuaternionToMatrix4f(const Quaternion4f& q);
// A x B: apply A, then B. The full 4 x 4 product, fourth column included.
Matrix4f MultiplyMatrix4f(const Matrix4f& a, const Matrix4f& b);

// QuaternionToMatrix4f(AxisAngleToQuaternion((1, 0, 0), kEngineRotationAngle)):
// 0.99999994 at [0][0] and [2][1], -0.99999994 at [1][2], 1 at [3][3], else 0.
// Held as its bits, so it does not hang on the platform's sinf and cosf.
const Matrix4f& EngineRotation();

// (p, 1) x m divided by the product's fourth component; for R that is p x R.
void TransformPoint4f(float point[3], const Matrix4f& m);

// Every vertex position and normal (as a point) and every bone matrix times R.
void ApplyEngineRotation(ConversionContext& context);

}  // namespace tarvik
