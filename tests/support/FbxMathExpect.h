#pragma once
// Comparisons of vectors and matrices shared by the math and scene-graph tests:
// the first three components, or every element, each named in the failure.

#include <gtest/gtest.h>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu::testing {

inline FbxVec4 V(double x, double y, double z) {
    return {x, y, z, 0.0};
}

inline void ExpectVecEq(const FbxVec4& got, const FbxVec4& expected) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], expected[i]) << "component " << i;
}

inline void ExpectVecNear(const FbxVec4& got, const FbxVec4& expected, double tolerance) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "component " << i;
}

inline void ExpectVec(const FbxVec4& got, double x, double y, double z) {
    ExpectVecNear(got, V(x, y, z), 1e-9);
}

inline void ExpectMatrixNear(const FbxAffineMatrix& got, const FbxAffineMatrix& expected, double tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(got.ElementAt(r, c), expected.ElementAt(r, c), tolerance)
                << "(" << r << ", " << c << ")";
        }
    }
}

}  // namespace vuvuvu::testing
