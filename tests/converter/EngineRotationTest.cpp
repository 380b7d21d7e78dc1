// The single-precision rotation helpers, bit for bit: the engine files must come
// out the same on every build.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "converter/ConversionRecords.h"
#include "converter/EngineRotation.h"

namespace tarvik {
namespace {

// Checks the matrix maths behind the engine rotation, comparing raw float bits where a result must
// be exact and using looser comparisons elsewhere. One pair of tests fixes the constant matrix and
// rebuilds it from an axis and an angle. Others run the rotation over a context holding a single
// vertex or bone, and the last fixes the order in which a matrix product adds its terms.
uint32_t BitsOf(float value) {
    return std::bit_cast<uint32_t>(value);
}

constexpr uint32_t kNearOneBits = 0x3F7FFFFF;  // 0.99999994, the largest float below 1
constexpr uint32_t kMinusNearOneBits = 0xBF7FFFFF;

TEST(EngineRotation, HoldsItsExactBits) {
    const Matrix4f& r = EngineRotation();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Zero bits mean +0 exactly; a -0 has its sign bit set and would fail here.
        uint32_t expected = 0;
        if (i == 0 || i == 9) expected = kNearOneBits;
        if (i == 6) expected = kMinusNearOneBits;
        if (i == 15) expected = BitsOf(1.0f);
        EXPECT_EQ(BitsOf(r[i]), expected);
    }
}

TEST(EngineRotation, HelpersBuildTheSameBits) {
    const float axis[3] = {1.0f, 0.0f, 0.0f};
    const Matrix4f built = QuaternionToMatrix4f(AxisAngleToQuaternion(axis, kEngineRotationAngle));
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // +0 and -0 both stand for an exact zero here.
        if (EngineRotation()[i] == 0.0f) {
            EXPECT_EQ(built[i], 0.0f);
        } else {
            EXPECT_EQ(BitsOf(built[i]), BitsOf(EngineRotation()[i]));
        }
    }
}

// The axis (0, 3, 4) has length 5, so it becomes (0, 0.6, 0.8), and the angle 2 enters as its
// half, 1 radian. A zero axis has no length to divide by; a NaN from 0/0 would fail the equality
// checks.
TEST(EngineRotation, AxisIsNormalisedUnlessUnitOrZero) {
    const float longAxis[3] = {0.0f, 3.0f, 4.0f};
    const Quaternion4f q = AxisAngleToQuaternion(longAxis, 2.0f);
    const float s = std::sin(1.0f);
    EXPECT_FLOAT_EQ(q.y, 0.6f * s);
    EXPECT_FLOAT_EQ(q.z, 0.8f * s);
    EXPECT_FLOAT_EQ(q.w, std::cos(1.0f));
    const float zeroAxis[3] = {0.0f, 0.0f, 0.0f};
    const Quaternion4f still = AxisAngleToQuaternion(zeroAxis, 2.0f);
    EXPECT_EQ(still.x, 0.0f);
    EXPECT_EQ(still.y, 0.0f);
    EXPECT_EQ(still.z, 0.0f);
}

struct RotatedPoint {
    float in[3];
    float out[3];
};

// Points are row vectors: y comes from 3 * r[9] = 2.9999998 and z from 2 * r[6] = -1.9999999. A
// normal scaled back to unit length would give -1 in the second case, not -0.99999994.
TEST(EngineRotation, TurnsPointsAndNormalsWithoutRenormalising) {
    const RotatedPoint cases[] = {
        {{1.0f, 2.0f, 3.0f}, {0.99999994f, 2.9999998f, -1.9999999f}},
        {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -0.99999994f}},
    };
    for (const RotatedPoint& c : cases) {
        ConversionContext context;
        context.vertices.resize(1);
        std::copy(std::begin(c.in), std::end(c.in), context.vertices[0].position);
        std::copy(std::begin(c.in), std::end(c.in), context.vertices[0].normal);
        context.vertices[0].uv[0] = 0.25f;
        ApplyEngineRotation(context);
        for (int k = 0; k < 3; ++k) {
            // Adding +0 turns -0 into +0, so the sign of a zero does not matter.
            EXPECT_EQ(BitsOf(context.vertices[0].position[k] + 0.0f), BitsOf(c.out[k] + 0.0f)) << k;
            EXPECT_EQ(BitsOf(context.vertices[0].normal[k] + 0.0f), BitsOf(c.out[k] + 0.0f)) << k;
        }
        EXPECT_EQ(context.vertices[0].uv[0], 0.25f);
    }
}

// A rotation applied twice would show here, with about -1 at element 5 instead of 0.
TEST(EngineRotation, AnIdentityBoneBecomesR) {
    ConversionContext context;
    context.bones.resize(1);
    context.bones[0].matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ApplyEngineRotation(context);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(context.bones[0].matrix[i], EngineRotation()[i]) << i;
}

TEST(EngineRotation, ProductSumsInTheWrittenOrder) {
    // Row (1e8, 1, -1e8, 0) against column (1, 1, 1, 0): the written order adds
    // a[1]b[1] to a[0]b[0] first, which loses the 1; any other order keeps it.
    Matrix4f a = {};
    // Floats near 1e8 lie 8 apart, so 1e8 + 1 rounds back to 1e8.
    a[0] = 1e8f;
    a[1] = 1.0f;
    a[2] = -1e8f;
    Matrix4f b = {};
    b[0] = b[4] = b[8] = 1.0f;
    EXPECT_EQ(MultiplyMatrix4f(a, b)[0], 0.0f);
    // The fourth column takes part too.
    Matrix4f c = {};
    c[3] = 2.0f;
    Matrix4f d = {};
    d[15] = 3.0f;
    EXPECT_EQ(MultiplyMatrix4f(c, d)[3], 6.0f);
}

}  // namespace
}  // namespace tarvik
