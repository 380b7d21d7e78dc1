#include "vuvuvu/base/math/FbxQuat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu {
namespace {

void ExpectQuatNear(const FbxQuat& got, const FbxQuat& expected, double tolerance) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "component " << i;
}

TEST(FbxQuat, HamiltonProduct) {
    const FbxQuat q(0.1, -0.2, 0.3, 0.9);
    ExpectQuatNear(FbxQuat().Product(q), q, 0.0);
    ExpectQuatNear(q.Product(FbxQuat()), q, 0.0);
    // i j = k, j i = -k.
    ExpectQuatNear(FbxQuat(1, 0, 0, 0).Product(FbxQuat(0, 1, 0, 0)), FbxQuat(0, 0, 1, 0), 0.0);
    ExpectQuatNear(FbxQuat(0, 1, 0, 0).Product(FbxQuat(1, 0, 0, 0)), FbxQuat(0, 0, -1, 0), 0.0);
    // (1 + 2i + 3j + 4k)(5 + 6i + 7j + 8k) = -60 + 12i + 30j + 24k.
    FbxQuat out;
    FbxQuat(2, 3, 4, 1).MultiplyInto(FbxQuat(6, 7, 8, 5), out);
    ExpectQuatNear(out, FbxQuat(12, 30, 24, -60), 0.0);
    // The output may alias an operand.
    FbxQuat aliased(2, 3, 4, 1);
    aliased.MultiplyInto(FbxQuat(6, 7, 8, 5), aliased);
    ExpectQuatNear(aliased, FbxQuat(12, 30, 24, -60), 0.0);
}

TEST(FbxQuat, UnitConjugateDotAndDivide) {
    FbxQuat q(0, 0, 3, 4);
    EXPECT_EQ(q.Magnitude(), 5.0);
    q.MakeUnit();
    ExpectQuatNear(q, FbxQuat(0, 0, 0.6, 0.8), 1e-15);

    // Near zero gives the zero quaternion, not the identity.
    FbxQuat tiny(1e-17, 0, 0, 0);
    tiny.MakeUnit();
    ExpectQuatNear(tiny, FbxQuat(0, 0, 0, 0), 0.0);

    FbxQuat conjugate(1, 2, 3, 4);
    conjugate.NegateVectorPart();
    ExpectQuatNear(conjugate, FbxQuat(-1, -2, -3, 4), 0.0);
    EXPECT_EQ(FbxQuat(1, 2, 3, 4).DotWith(FbxQuat(5, 6, 7, 8)), 70.0);

    FbxQuat halved(1, 2, 3, 4);
    halved.DivideInPlace(2.0);
    ExpectQuatNear(halved, FbxQuat(0.5, 1, 1.5, 2), 0.0);
    EXPECT_EQ(*FbxQuat(1, 2, 3, 4).At(2), 3.0);
}

TEST(FbxQuat, SphericXYZIsTheAxisQuaternionOnlyForSingleAxes) {
    const double s45 = std::sqrt(0.5);
    ExpectQuatNear(FbxQuat::FromSphericXYZ(FbxVec4(90, 0, 0, 0)), FbxQuat(s45, 0, 0, s45), 1e-15);
    ExpectQuatNear(FbxQuat::FromSphericXYZ(FbxVec4(0, 90, 0, 0)), FbxQuat(0, s45, 0, s45), 1e-15);
    ExpectQuatNear(FbxQuat::FromSphericXYZ(FbxVec4(0, 0, 90, 0)), FbxQuat(0, 0, s45, s45), 1e-15);
    // About several axes it is the spheric formula's own value, which differs
    // from the Euler XYZ quaternion (0.0808, 0.4022, 0.3034, 0.8600).
    ExpectQuatNear(FbxQuat::FromSphericXYZ(FbxVec4(30, 40, 50, 0)),
                   FbxQuat(0.21815624758725938, 0.43522468235082773, 0.3164083010429889, 0.8141701999842273),
                   1e-15);
}

}  // namespace
}  // namespace vuvuvu
