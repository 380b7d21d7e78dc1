/*
 * Turns a model's vertices, normals and bones by one fixed rotation, using row vectors and
 * matrices stored row by row. ApplyEngineRotation fetches the shared matrix and rewrites the
 * context's lists in place, so each call adds another quarter turn. The quaternion helpers build a
 * rotation from an axis and angle; the fixed matrix is written out without them.
 */
#include "converter/EngineRotation.h"

#include <cmath>

namespace tarvik {

Quaternion4f AxisAngleToQuaternion(const float axis[3], float angle) {
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    const float c = std::cos(half);
    float x = axis[0];
    float y = axis[1];
    float z = axis[2];
    const float lengthSquared = (y * y + x * x) + z * z;
    // A zero axis skips the division and gives (0, 0, 0, c).
    if (lengthSquared != 0.0f && lengthSquared != 1.0f) {
        const float scale = 1.0f / std::sqrt(lengthSquared);
        x *= scale;
        y *= scale;
        z *= scale;
    }
    return {x * s, y * s, z * s, c};
}

Matrix4f QuaternionToMatrix4f(const Quaternion4f& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    auto twice = [](float value) { return value + value; };
    Matrix4f m = {};
    // The diagonal grows with q's squared length, so q must be of unit length for a pure rotation.
    m[0] = ((xx - yy) - zz) + ww;
    m[1] = twice(w * z + y * x);
    m[2] = twice(z * x - w * y);
    m[4] = twice(y * x - w * z);
    m[5] = ((yy - xx) - zz) + ww;
    m[6] = twice(z * y + w * x);
    m[8] = twice(z * x + w * y);
    m[9] = twice(z * y - w * x);
    m[10] = ((-xx - yy) + zz) + ww;
    m[15] = 1.0f;
    return m;
}

Matrix4f MultiplyMatrix4f(const Matrix4f& a, const Matrix4f& b) {
    Matrix4f c;
    for (int i = 0; i < 4; ++i) {
        const float* row = &a[4 * i];
        for (int j = 0; j < 4; ++j) {
            c[4 * i + j] = ((row[1] * b[4 + j] + row[0] * b[j]) + row[2] * b[8 + j]) + row[3] * b[12 + j];
        }
    }
    return c;
}

const Matrix4f& EngineRotation() {
    static const Matrix4f rotation = [] {
        const float nearOne = std::nextafter(1.0f, 0.0f);  // 0.99999994
        Matrix4f m = {};
        m[0] = nearOne;
        m[6] = -nearOne;
        m[9] = nearOne;
        m[15] = 1.0f;
        return m;
    }();
    return rotation;
}

void TransformPoint4f(float point[3], const Matrix4f& m) {
    const float x = point[0], y = point[1], z = point[2];
    float out[4];
    // With EngineRotation's matrix, (1, 2, 3) becomes about (1, 3, -2) and out[3] is 1, so the
    // division below changes nothing.
    for (int c = 0; c < 4; ++c) out[c] = ((y * m[4 + c] + x * m[c]) + z * m[8 + c]) + m[12 + c];
    const float reciprocal = 1.0f / out[3];
    for (int c = 0; c < 3; ++c) point[c] = out[c] * reciprocal;
}

void ApplyEngineRotation(ConversionContext& context) {
    const Matrix4f& rotation = EngineRotation();
    for (ModelVertex& vertex : context.vertices) {
        TransformPoint4f(vertex.position, rotation);
        // A normal can go through as a point because this matrix's translation row is zero.
        TransformPoint4f(vertex.normal, rotation);
    }
    for (BoneEntry& bone : context.bones) bone.matrix = MultiplyMatrix4f(bone.matrix, rotation);
}

}  // namespace tarvik
