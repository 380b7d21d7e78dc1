/*
 * Checks that the limits helper works as a view on a node: what is set through it lands in the
 * node's limit records and source pivot set, and is read back from there. Each node test makes a
 * helper on a new node, calls its setters, then looks both through the helper and at the node
 * itself. There are three kinds, numbered 0 to 2, and a number outside that range reads as
 * neutral. The last test covers narrowing 64-bit integers to 32 bits.
 */
#include "vuvuvu/scenegraph/FbxNodeLimitsHelper.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "FbxSceneGraphTestSupport.h"
#include "tests/support/FbxNodeTestSupport.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

using FbxNodeLimitsHelperTest = SceneGraphTest;
using testing::kSource;
// Compares the doubles with no tolerance, so it suits values that are stored and read back, not
// computed ones. The fourth component is not looked at.
void ExpectVecExactly(const FbxVec4& v, double x, double y, double z) {
    EXPECT_EQ(v.X(), x);
    EXPECT_EQ(v.Y(), y);
    EXPECT_EQ(v.Z(), z);
}

TEST_F(FbxNodeLimitsHelperTest, AutoIsTheInactiveRecord) {
    FbxNode* node = Node("n");
    FbxNodeLimitsHelper limits(node);
    EXPECT_EQ(limits.Factor(), 1.0);
    for (int32_t kind = 0; kind < 3; ++kind) EXPECT_TRUE(limits.IsAuto(kind));
    // A kind outside 0 to 2 has no record that could be active, so it reads as auto.
    EXPECT_TRUE(limits.IsAuto(5));

    limits.SetAuto(FbxNodeLimitsHelper::eRotation, false);
    EXPECT_TRUE(node->RotationLimits().IsActive());
    // The rotation-space flag is on once auto is left, and going back to auto does not lower it,
    // so the flag does not tell the current state.
    EXPECT_TRUE(node->PivotRotationSpaceForLimitOnly(kSource));
    limits.SetAuto(FbxNodeLimitsHelper::eRotation, true);
    EXPECT_FALSE(node->RotationLimits().IsActive());
    EXPECT_TRUE(node->PivotRotationSpaceForLimitOnly(kSource));

    limits.SetAuto(FbxNodeLimitsHelper::eTranslation, false);
    EXPECT_TRUE(node->TranslationLimits().IsActive());
    EXPECT_FALSE(node->ScalingLimits().IsActive());
    limits.SetAuto(9, false);  // no kind: nothing happens
}

TEST_F(FbxNodeLimitsHelperTest, AxisLimitsAllSixTogether) {
    FbxNode* node = Node("n");
    FbxNodeLimitsHelper limits(node);
    limits.SetAxisLimitsEnabled(FbxNodeLimitsHelper::eTranslation, true);
    // Comparing with the whole mask demands all six axis bits, while the masking keeps other bits
    // of the record out of it.
    EXPECT_EQ(node->TranslationLimits().Flags() & FbxTransformLimits::kAxisFlags,
              FbxTransformLimits::kAxisFlags);
    EXPECT_TRUE(limits.HasAxisLimits(FbxNodeLimitsHelper::eTranslation));

    // A record that already has some axis bit is left as it is.
    node->ScalingLimits().EnforceMinX(true);
    // MinX alone already counts as having axis limits, so enabling adds none of the other five
    // bits and the flags stay exactly MinX.
    limits.SetAxisLimitsEnabled(FbxNodeLimitsHelper::eScaling, true);
    EXPECT_EQ(node->ScalingLimits().Flags(), FbxTransformLimits::MinX);

    limits.SetAxisLimitsEnabled(FbxNodeLimitsHelper::eTranslation, false);
    EXPECT_FALSE(limits.HasAxisLimits(FbxNodeLimitsHelper::eTranslation));
    EXPECT_FALSE(limits.HasAxisLimits(3));
}

TEST_F(FbxNodeLimitsHelperTest, DefaultValuesAndPivotValues) {
    FbxNode* node = Node("n");
    FbxNodeLimitsHelper limits(node);
    limits.SetDefaultValue(FbxNodeLimitsHelper::eScaling, FbxVec4(2.0, 2.0, 2.0, 0.0));
    // For scaling, the one default fills both ends of the range, so 2, 2, 2 comes back as minimum
    // and as maximum.
    ExpectVecExactly(node->ScalingLimits().MinVector(), 2.0, 2.0, 2.0);
    ExpectVecExactly(node->ScalingLimits().MaxVector(), 2.0, 2.0, 2.0);
    ExpectVecExactly(limits.DefaultValue(FbxNodeLimitsHelper::eScaling), 2.0, 2.0, 2.0);

    limits.SetDefaultValue(FbxNodeLimitsHelper::eRotation, FbxVec4(10.0, 20.0, 30.0, 0.0));
    // The rotation default is kept as the source set's pre-rotation, not in the rotation limit
    // record, whose minimum stays at zero.
    ExpectVecExactly(node->PivotPreRotation(kSource), 10.0, 20.0, 30.0);
    ExpectVecExactly(limits.DefaultValue(FbxNodeLimitsHelper::eRotation), 10.0, 20.0, 30.0);
    ExpectVecExactly(node->RotationLimits().MinVector(), 0.0, 0.0, 0.0);

    limits.SetMaxVector(FbxNodeLimitsHelper::eTranslation, FbxVec4(1.0, 2.0, 3.0, 0.0));
    ExpectVecExactly(limits.MaxVector(FbxNodeLimitsHelper::eTranslation), 1.0, 2.0, 3.0);
    ExpectVecExactly(limits.MinVector(FbxNodeLimitsHelper::eTranslation), 0.0, 0.0, 0.0);
    ExpectVecExactly(limits.MinVector(4), 0.0, 0.0, 0.0);

    limits.SetAxisRotation(FbxVec4(0.0, 90.0, 0.0, 0.0));
    ExpectVecExactly(node->PivotPostRotation(kSource), 0.0, 90.0, 0.0);
    ExpectVecExactly(limits.AxisRotation(), 0.0, 90.0, 0.0);

    EXPECT_TRUE(limits.IsRotationTypeEuler());
    limits.SetRotationTypeEuler(false);
    // The rotation type is held as the pivot's rotation order: 6 is spheric, and going back to
    // Euler gives order 0.
    EXPECT_EQ(node->PivotRotationOrder(kSource), 6);
    EXPECT_TRUE(limits.IsRotationTypeSpheric());
    limits.SetRotationTypeEuler(true);
    EXPECT_EQ(node->PivotRotationOrder(kSource), 0);

    limits.SetFactor(12.5);
    EXPECT_EQ(limits.Factor(), 12.5);
}

// What an old file's "Limits" block without fields leaves: the reader's
// sequence with every field at its absent value.
TEST_F(FbxNodeLimitsHelperTest, EmptyLimitsBlockLeavesNeutralRecords) {
    FbxNode* node = Node("n");
    FbxNodeLimitsHelper limits(node);
    for (int32_t kind = 0; kind < 3; ++kind) limits.SetAuto(kind, true);
    for (int32_t kind = 0; kind < 3; ++kind) limits.SetAxisLimitsEnabled(kind, false);
    limits.SetDefaultValue(0, FbxVec4(0.0, 0.0, 0.0, 0.0));
    limits.SetDefaultValue(1, FbxVec4(0.0, 0.0, 0.0, 0.0));
    // The neutral scale is 1, so kind 2 is given ones where the other two are given zeros.
    limits.SetDefaultValue(2, FbxVec4(1.0, 1.0, 1.0, 0.0));
    limits.SetMaxVector(2, FbxVec4(1.0, 1.0, 1.0, 0.0));
    limits.SetRotationTypeEuler(true);
    limits.SetAxisRotation(FbxVec4(0.0, 0.0, 0.0, 0.0));
    limits.SetFactor(1.0);

    for (int32_t kind = 0; kind < 3; ++kind) {
        EXPECT_TRUE(limits.IsAuto(kind));
        EXPECT_FALSE(limits.HasAxisLimits(kind));
    }
    ExpectVecExactly(node->TranslationLimits().MinVector(), 0.0, 0.0, 0.0);
    ExpectVecExactly(node->TranslationLimits().MaxVector(), 0.0, 0.0, 0.0);
    ExpectVecExactly(node->ScalingLimits().MinVector(), 1.0, 1.0, 1.0);
    ExpectVecExactly(node->ScalingLimits().MaxVector(), 1.0, 1.0, 1.0);
    EXPECT_EQ(node->PivotRotationOrder(kSource), 0);
}

TEST(FbxNarrowToInt32Test, ValuesOutsideThirtyTwoBitsBecomeZero) {
    struct Case {
        int64_t in;
        int32_t out;
    };
    // The ends of the 32-bit range pass unchanged. One step outside, 2147483648 and -2147483649
    // give 0 rather than a wrapped or clamped number.
    const Case cases[] = {{-5, -5},
                          {0, 0},
                          {INT32_MAX, INT32_MAX},
                          {INT32_MIN, INT32_MIN},
                          {int64_t{1} << 31, 0},
                          {int64_t{INT32_MIN} - 1, 0},
                          {INT64_MAX, 0}};
    for (const Case& c : cases) EXPECT_EQ(FbxNarrowToInt32(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vuvuvu
