/*
 * Checks how a node's offsets, pivots, rotation settings and inherit type turn local translation,
 * rotation and scaling into a global matrix. A local helper runs the calculation in the order
 * rotation, scaling, translation, then composition with the parent, and the results are compared
 * with matrices computed separately. The matrices use row vectors, with the translation in the
 * last row. Pre-rotation, post-rotation and rotation order take effect only while the rotation
 * limits are active, or when the caller forces them, so many tests activate the limits first.
 * Later tests cover flag bits, fallback values, the way back from matrix to angles, clamping and
 * copying.
 */
#include "vuvuvu/scenegraph/FbxNodeTransformData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/FbxMathExpect.h"

namespace vuvuvu {
namespace {

using testing::ExpectMatrixNear;
using testing::ExpectVecNear;
using testing::V;

// Builds a matrix from literal rows. Row 3 carries the translation, and the last column is 0, 0,
// 0, 1 in the tables below.
FbxAffineMatrix Rows(const double (&rows)[4][4]) {
    FbxAffineMatrix m;
    for (int r = 0; r < 4; ++r) m.StoreRow(r, FbxVec4(rows[r][0], rows[r][1], rows[r][2], rows[r][3]));
    return m;
}

// Expected global matrices from tests/scenegraph/transform_chain_expected.py:
// textbook column-vector products, transposed into row-vector matrices.
const FbxAffineMatrix kRootByOrder[7] = {
    Rows({{0.802065463703888, 1.8013473931692023, 0.3344227280792803, 0.0},
          {-0.05879577556658025, -0.06520408899731447, 0.4922311281842653, 0.0},
          {1.362727483373802, -0.6216963476116704, 0.0804205037538002, 0.0},
          {8.590648125347144, -29.261507052630286, 43.24573173631415, 1.0}}),
    Rows({{0.8833152181018722, 1.7865413685187814, 0.16740419361737227, 0.0},
          {-0.4052717221342133, 0.17863424084120055, 0.23204447685186774, 0.0},
          {0.5769794042875318, -0.40921890527931604, 1.3227375607390923, 0.0},
          {5.872984318999464, -26.82679855171299, 38.395270636253144, 1.0}}),
    Rows({{1.6640914359136334, 0.8695593735527514, 0.688960222934132, 0.0},
          {-0.12157545228060843, -0.1361519935164906, 0.4654911858072622, 0.0},
          {0.7478632975964074, -1.287570819752569, -0.18127843840326321, 0.0},
          {5.865812818904064, -25.251453936757322, 42.132104677587044, 1.0}}),
    Rows({{1.3162515021351604, 1.478560341036491, -0.2852039639293071, 0.0},
          {0.0162676935869875, 0.0806499366830189, 0.4931844988018023, 0.0},
          {1.1283070835624227, -0.9806916721089671, 0.12315425059241368, 0.0},
          {7.99452117611866, -25.65574366281419, 45.4948280997708, 1.0}}),
    Rows({{0.6914551355650874, 1.340579348423785, 1.313292353621358, 0.0},
          {-0.46177788949033705, 0.05968169410969676, 0.18220668529460354, 0.0},
          {0.24882451038789555, -1.09865567943047, 0.9904756741512617, 0.0},
          {6.598948491716255, -25.143521715466743, 34.18957920650532, 1.0}}),
    Rows({{1.3701260390928944, 0.9745324304086543, 1.0830702558381977, 0.0},
          {-0.36412995341036175, 0.23825571414397456, 0.24625919618790382, 0.0},
          {-0.027090156452020994, -1.097676688292466, 1.021945209589384, 0.0},
          {5.728713202086526, -21.71920252479181, 35.72657687758888, 1.0}}),
    Rows({{0.7273576776606536, 1.7812918586328288, 0.5458480769559453, 0.0},
          {-0.3018651659894302, 0.001118776336902022, 0.3985927368902772, 0.0},
          {1.0640989728311796, -0.6820380116883504, 0.8077855697100751, 0.0},
          {6.672761354231742, -28.302902518622034, 39.92131504623324, 1.0}}),
};
// Expected for the full set when pre-rotation, post-rotation and order are left out. The upper
// three rows equal those of kRootNoPivots, but the translation still differs from (10, -20, 30),
// because offsets and pivots keep working.
const FbxAffineMatrix kRootPlainRotation =
    Rows({{0.33273135068560383, 1.2417703060296914, 1.532088886237956, 0.0},
          {-0.4678248746874405, -0.07291359390245529, 0.1606969024216348, 0.0},
          {0.4668881228576344, -1.155327282912053, 0.8350055988396292, 0.0},
          {7.4384951303081515, -26.18449041166547, 33.43266985677721, 1.0}});
// With default data the last row is exactly the local translation.
const FbxAffineMatrix kRootNoPivots =
    Rows({{0.33273135068560383, 1.2417703060296914, 1.532088886237956, 0.0},
          {-0.4678248746874405, -0.07291359390245529, 0.1606969024216348, 0.0},
          {0.4668881228576344, -1.155327282912053, 0.8350055988396292, 0.0},
          {10.0, -20.0, 30.0, 1.0}});
// Indexed by inherit type. The translation row is the same in all three, since the inherit type
// affects only rotation and scaling. The third matrix is the first with its rows divided by the
// parent's scaling (2, 3, 0.5): 0.2636 / 2 = 0.1318 in the first row.
const FbxAffineMatrix kChildByInherit[3] = {
    Rows({{0.26360844661504107, -0.0660451728380887, -2.987666082750546, 0.0},
          {0.7383792026198708, 1.3051738195327633, 0.0362967484039754, 0.0},
          {0.8660058505978261, -0.49235525096438437, 0.08729360559705135, 0.0},
          {10.072248707125274, -1.3584556737908455, 6.767567036171247, 1.0}}),
    Rows({{0.24242597656860249, -1.2862257775598933, -1.6572947262038604, 0.0},
          {0.8651442429912987, 0.974388723293567, 0.40286938786224225, 0.0},
          {3.798790830423565, -0.7323930400648511, -0.5838805162307481, 0.0},
          {10.072248707125274, -1.3584556737908455, 6.767567036171247, 1.0}}),
    Rows({{0.13180422330752056, -0.03302258641904435, -1.493833041375273, 0.0},
          {0.24612640087329019, 0.43505793984425445, 0.01209891613465841, 0.0},
          {1.7320117011956522, -0.9847105019287687, 0.1745872111941027, 0.0},
          {10.072248707125274, -1.3584556737908455, 6.767567036171247, 1.0}}),
};
// Indexed by the leaf's inherit type. From the first matrix to the third, the rows are divided by
// the middle node's scaling (1, 4, 0.5) alone, so the root's factor of 2 stays in: the first row
// has length 1, the leaf's 0.5 times 2.
const FbxAffineMatrix kLeafByInherit[3] = {
    Rows({{0.9121640623003642, 0.4071870198168588, 0.04642687088704456, 0.0},
          {-3.7147765522314065, 6.721265575380552, 14.03656027067159, 0.0},
          {0.33771611350179714, -0.8110069555365227, 0.4777191065392106, 0.0},
          {-3.892784302680294, 13.302917257024838, 5.912178299254794, 1.0}}),
    Rows({{1.8387310225827278, -0.4036359025656887, -0.17843600628167955, 0.0},
          {-6.654427320745808, 7.025445806377829, 4.248561815615334, 0.0},
          {3.5712753550216263, -3.685585573566676, -0.6614654280856711, 0.0},
          {-3.892784302680294, 13.302917257024838, 5.912178299254794, 1.0}}),
    Rows({{0.9121640623003642, 0.4071870198168588, 0.04642687088704456, 0.0},
          {-0.9286941380578516, 1.680316393845138, 3.5091400676678974, 0.0},
          {0.6754322270035943, -1.6220139110730454, 0.9554382130784213, 0.0},
          {-3.892784302680294, 13.302917257024838, 5.912178299254794, 1.0}}),
};

// Scales the rows of a default matrix, which relies on that matrix starting as the identity.
FbxAffineMatrix ScalingMatrix(const FbxVec4& s) {
    FbxAffineMatrix m;
    m.ScaleRows(s);
    return m;
}

// Local translation, rotation angles in degrees and scaling of one node.
struct Trs {
    FbxVec4 t, r, s;
};

// The order in which the animation evaluator combines the transform data's steps
// for a node and its parent's evaluated global matrix and local scaling.
FbxAffineMatrix EvaluateGlobal(const FbxNodeTransformData& data, const Trs& local,
                               const FbxAffineMatrix* parentGlobal, const FbxVec4& parentScaling) {
    // The rotation space is not forced here, so the data's own limit settings decide whether
    // pre-rotation, post-rotation and order take part.
    const FbxAffineMatrix rotation = data.ComputeRotationMatrix(local.r, false);
    const FbxAffineMatrix scaling = ScalingMatrix(local.s);
    // Comes after rotation and scaling because the pivots and the scaling offset shift the
    // translation by amounts that depend on both.
    const FbxVec4 translation = data.ComputeTranslation(local.t, rotation, scaling);
    // A node without a parent needs no inheritance step, and parentScaling is not read on this
    // path.
    if (parentGlobal == nullptr) return data.ComposeTransform(translation, rotation, scaling);
    FbxAffineMatrix parentRotation;
    // Splits the parent's global matrix in two. The extracted angles give its pure rotation, and
    // multiplying the inverse of that with the whole matrix leaves scaling and shear.
    parentRotation.SetEulerXYZ(parentGlobal->ExtractRotation());
    const FbxAffineMatrix parentScaleShear = parentRotation.Inverse().Multiply(*parentGlobal);
    // The translation goes through the parent's complete matrix, while the rotation is combined
    // with the parent's rotation only. Scaling and shear enter through ComputeGlobalScaling, which
    // is where the inherit type makes its difference.
    return data.ComposeTransform(
        parentGlobal->TransformPoint(translation), parentRotation.Multiply(rotation),
        data.ComputeGlobalScaling(parentScaleShear, scaling, rotation, parentScaling));
}

// Offsets, pivots, pre- and post-rotation all set, rotation limits active.
void StoreFullSet(FbxNodeTransformData& data, int32_t order) {
    // All the values are non-zero and differ from axis to axis, so a swapped axis or a missed step
    // shows up in the result. The expected tables were computed from these numbers, so changing
    // one means computing the tables again.
    data.StorePreRotation(V(10, 20, 30));
    data.StorePostRotation(V(-15, 5, 40));
    data.StoreRotationOffset(V(1, 2, 3));
    data.StoreRotationPivot(V(4, -5, 6));
    data.StoreScalingOffset(V(-0.5, 0.25, 2));
    data.StoreScalingPivot(V(3, 1, -2));
    data.StoreRotationOrder(order);
    // Without this the pre-rotation, post-rotation and order stored above would have no effect on
    // the computed rotation.
    data.RotationLimits().Activate(true);
}

// Local values behind all the root tables above; they have to change together.
const Trs kRootTrs{V(10, -20, 30), V(30, -50, 75), V(2, 0.5, 1.5)};

TEST(FbxNodeTransformData, RootChainMatchesTheTextbookProductForEveryRotationOrder) {
    for (int32_t order = 0; order < 7; ++order) {
        SCOPED_TRACE(::testing::Message() << "order " << order);
        FbxNodeTransformData data;
        StoreFullSet(data, order);
        // The setter keeps only Euler orders; the spheric one is reached directly.
        data.RotationOrder().Set(order);
        // The empty scaling argument is only a filler, since a null parent ends the calculation
        // before it is read.
        ExpectMatrixNear(EvaluateGlobal(data, kRootTrs, nullptr, FbxVec4()), kRootByOrder[order], 1e-12);
    }
}

TEST(FbxNodeTransformData, RotationSpaceTakesPartOnlyWhileRotationLimitsAreActive) {
    FbxNodeTransformData inactive;
    // Order 3 is stored on purpose: the expected matrix is the plain Euler XYZ one, so an order
    // still in use would be noticed.
    StoreFullSet(inactive, 3);
    inactive.RotationLimits().Activate(false);
    ExpectMatrixNear(EvaluateGlobal(inactive, kRootTrs, nullptr, FbxVec4()), kRootPlainRotation, 1e-12);

    // Used for the limits only: the evaluated rotation is plain Euler XYZ again,
    // unless the caller forces the rotation space.
    FbxNodeTransformData limitOnly;
    StoreFullSet(limitOnly, 3);
    limitOnly.StoreRotationSpaceForLimitOnly(true);
    ExpectMatrixNear(EvaluateGlobal(limitOnly, kRootTrs, nullptr, FbxVec4()), kRootPlainRotation, 1e-12);
    FbxNodeTransformData active;
    StoreFullSet(active, 3);
    // Forcing the rotation space on limit-only data must give the very same matrix as active data
    // gives unforced, hence the tolerance of zero.
    ExpectMatrixNear(limitOnly.ComputeRotationMatrix(kRootTrs.r, true),
                     active.ComputeRotationMatrix(kRootTrs.r, false), 0.0);

    FbxNodeTransformData none;
    ExpectMatrixNear(EvaluateGlobal(none, kRootTrs, nullptr, FbxVec4()), kRootNoPivots, 1e-12);
}

TEST(FbxNodeTransformData, ChildChainMatchesEachInheritType) {
    // The parent keeps default data, so its global matrix is a plain translation, rotation and
    // scaling, and the offsets and pivots under test are the child's alone.
    FbxNodeTransformData parentData;
    const Trs parentTrs{V(1, 2, 3), V(20, 30, -40), V(2, 3, 0.5)};
    const FbxAffineMatrix parentGlobal = EvaluateGlobal(parentData, parentTrs, nullptr, FbxVec4());
    const Trs childTrs{V(4, -1, 2), V(-10, 45, 15), V(1.5, 0.5, 2)};
    for (int32_t inherit = 0; inherit < 3; ++inherit) {
        SCOPED_TRACE(::testing::Message() << "inherit type " << inherit);
        FbxNodeTransformData child;
        StoreFullSet(child, 2);
        // Only this value changes from pass to pass, which ties each difference between the
        // expected matrices to the inherit type.
        child.SetInheritType(inherit);
        ExpectMatrixNear(EvaluateGlobal(child, childTrs, &parentGlobal, parentTrs.s),
                         kChildByInherit[inherit], 1e-12);
    }
}

TEST(FbxNodeTransformData, ThreeLevelChainKeepsTheGrandparentScalingUnderRrs) {
    FbxNodeTransformData rootData;
    const Trs rootTrs{V(-3, 1, 2), V(0, 0, 35), V(2, 2, 2)};
    const FbxAffineMatrix rootGlobal = EvaluateGlobal(rootData, rootTrs, nullptr, FbxVec4());
    FbxNodeTransformData middleData;
    // Makes the middle node's global matrix a product of unequal scalings and rotations, so the
    // leaf inherits shear as well as scaling.
    middleData.SetInheritType(FbxNodeTransformData::InheritRSrs);
    const Trs middleTrs{V(5, 0, 0), V(15, -20, 10), V(1, 4, 0.5)};
    const FbxAffineMatrix middleGlobal = EvaluateGlobal(middleData, middleTrs, &rootGlobal, rootTrs.s);

    const Trs leafTrs{V(1, 2, 3), V(40, 10, -25), V(0.5, 2, 1)};
    for (int32_t inherit = 0; inherit < 3; ++inherit) {
        SCOPED_TRACE(::testing::Message() << "inherit type " << inherit);
        FbxNodeTransformData leaf;
        // Only two pivots are set and the limits stay inactive, so the leaf's rotation is plain
        // Euler XYZ.
        leaf.StoreRotationPivot(V(1, 1, 0));
        leaf.StoreScalingPivot(V(0, 2, 1));
        leaf.SetInheritType(inherit);
        // The scaling handed over is the middle node's local one, not an accumulated product. That
        // is why only this one level can be taken out and the root's scaling remains.
        ExpectMatrixNear(EvaluateGlobal(leaf, leafTrs, &middleGlobal, middleTrs.s), kLeafByInherit[inherit],
                         1e-12);
    }
}

TEST(FbxNodeTransformData, InheritTypeOutsideTheItemsComposesAsRrSs) {
    FbxNodeTransformData parentData;
    const Trs parentTrs{V(1, 2, 3), V(20, 30, -40), V(2, 3, 0.5)};
    const FbxAffineMatrix parentGlobal = EvaluateGlobal(parentData, parentTrs, nullptr, FbxVec4());
    const Trs childTrs{V(4, -1, 2), V(-10, 45, 15), V(1.5, 0.5, 2)};
    // Values just outside the range on both sides, one further off and the smallest integer, which
    // would go wrong if used as an index.
    for (int32_t inherit : {3, 7, -1, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(::testing::Message() << "inherit type " << inherit);
        FbxNodeTransformData child;
        StoreFullSet(child, 2);
        child.SetInheritType(inherit);
        // The odd value is kept as stored; the fallback to the first type happens when the matrix
        // is composed, not in the setter.
        EXPECT_EQ(child.InheritType(), inherit);
        ExpectMatrixNear(EvaluateGlobal(child, childTrs, &parentGlobal, parentTrs.s), kChildByInherit[0],
                         1e-12);
    }
}

TEST(FbxNodeTransformData, StoresSetAndClearTheirFlagBits) {
    FbxNodeTransformData data;
    EXPECT_EQ(data.OffsetFlags(), 0);
    EXPECT_EQ(data.RotationFlags(), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A bit is set when a component compares unequal to zero, with no tolerance. NaN and 1e-300
    // therefore count as set, while -0.0 equals zero and leaves the scaling offset's bit clear.
    data.StoreRotationOffset(V(0, 0, 1));
    data.StoreRotationPivot(V(nan, 0, 0));
    data.StoreScalingOffset(V(0, -0.0, 0));
    data.StoreScalingPivot(V(0, 1e-300, 0));
    EXPECT_EQ(data.OffsetFlags(), FbxNodeTransformData::RotationOffsetSet |
                                      FbxNodeTransformData::RotationPivotSet |
                                      FbxNodeTransformData::ScalingPivotSet);
    // Storing zeros clears the bit of this one offset and leaves the others as they were.
    data.StoreRotationOffset(V(0, 0, 0));
    EXPECT_EQ(data.OffsetFlags(),
              FbxNodeTransformData::RotationPivotSet | FbxNodeTransformData::ScalingPivotSet);

    data.StorePreRotation(V(1, 2, 3));
    data.StorePostRotation(V(0, 0, 5));
    EXPECT_EQ(data.RotationFlags(),
              FbxNodeTransformData::PreRotationSet | FbxNodeTransformData::PostRotationSet);
    // A zero pre-rotation clears its bit, keeps the post-rotation's bit, and also brings the
    // stored rotation back to the identity.
    data.StorePreRotation(V(0, 0, 0));
    EXPECT_EQ(data.RotationFlags(), FbxNodeTransformData::PostRotationSet);
    EXPECT_TRUE(data.PreRotation().IsNearIdentity(1e-300));
}

TEST(FbxNodeTransformData, ClearedPreRotationLeavesTheOrdersRotationAlone) {
    FbxNodeTransformData data;
    data.RotationLimits().Activate(true);
    data.StoreRotationOrder(FbxRotationOrder::EulerZXY);
    // The first value must leave no trace once zeros are stored over it. Any remainder of the 30
    // degrees would show against the order's own matrix, which is compared without tolerance.
    data.StorePreRotation(V(30, 0, 0));
    data.StorePreRotation(V(0, 0, 0));
    FbxAffineMatrix expected;
    FbxRotationOrder(FbxRotationOrder::EulerZXY).EulerToMatrix(expected, V(10, 20, 30));
    ExpectMatrixNear(data.ComputeRotationMatrix(V(10, 20, 30), false), expected, 0.0);
}

TEST(FbxNodeTransformData, StoreRotationOrderKeepsOnlyEulerOrders) {
    const struct {
        int32_t stored;
        int32_t kept;
    } cases[] = {{0, 0}, {3, 3}, {5, 5}, {6, 0}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        FbxNodeTransformData data;
        // Starting from order 4 tells a reset from an ignored call: a rejected value has to end at
        // 0, not stay at 4. So 6 gives 0 although it is a valid order when set through
        // RotationOrder().
        data.StoreRotationOrder(4);
        data.StoreRotationOrder(c.stored);
        EXPECT_EQ(data.RotationOrder().Value(), c.kept) << "stored " << c.stored;
    }
}

TEST(FbxNodeTransformData, TranslationWithoutOffsetsIsTheTranslationItself) {
    FbxNodeTransformData data;
    FbxAffineMatrix wild;
    // The rotation and scaling are arbitrary because they must not matter when no offset or pivot
    // is set. The comparison is exact and includes the fourth component.
    wild.SetEulerXYZ(V(40, 50, 60));
    const FbxVec4 t(1.25, -2.5, 3.75, 1.0);
    const FbxVec4 got = data.ComputeTranslation(t, wild, ScalingMatrix(V(3, 4, 5)));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], t[i]);
}

TEST(FbxNodeTransformData, EachOffsetAndPivotAloneMovesTheTranslation) {
    // A quarter turn keeps the expected values easy to work out by hand, and the unequal scaling
    // factors show which axis each one acts on.
    FbxAffineMatrix quarterZ;
    quarterZ.SetEulerXYZ(V(0, 0, 90));
    const FbxAffineMatrix scaling = ScalingMatrix(V(2, 3, 4));
    const FbxVec4 t = V(10, 20, 30);
    // Pairs the setter to call, as a member function pointer, with its value and the translation
    // expected from that setting alone.
    struct Case {
        const char* name;
        void (FbxNodeTransformData::*store)(const FbxVec4&);
        FbxVec4 value;
        FbxVec4 expected;
    };
    // A quarter turn about Z takes (x, y) to (-y, x).
    const Case cases[] = {
        {"rotation offset", &FbxNodeTransformData::StoreRotationOffset, V(1, 2, 3), V(11, 22, 33)},
        // T + Rp - R.Rp = (10 + 1 + 2, 20 + 2 - 1, 30)
        {"rotation pivot", &FbxNodeTransformData::StoreRotationPivot, V(1, 2, 0), V(13, 21, 30)},
        // T + R.So
        {"scaling offset", &FbxNodeTransformData::StoreScalingOffset, V(1, 2, 3), V(8, 21, 33)},
        // T + R.((1 - s).Sp) = T + R.(-1, -2, -3)
        {"scaling pivot", &FbxNodeTransformData::StoreScalingPivot, V(1, 1, 1), V(12, 19, 27)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh data for each case, so that no earlier offset or pivot adds to the result.
        FbxNodeTransformData data;
        (data.*c.store)(c.value);
        // For the scaling offset, the turn takes (1, 2, 3) to (-2, 1, 3), and adding (10, 20, 30)
        // gives (8, 21, 33). The rotation offset is added without being turned.
        ExpectVecNear(data.ComputeTranslation(t, quarterZ, scaling), c.expected, 1e-14);
    }
}

TEST(FbxNodeTransformData, RotationAnglesInvertTheRotationMatrixForEveryOrder) {
    // All three angles stay well inside 90 degrees. Near that limit, a middle Euler angle leaves
    // the other two undetermined, and the round trip could return a different set for the same
    // rotation.
    const FbxVec4 angles = V(25, -35, 50);
    for (int32_t order = 0; order < 7; ++order) {
        SCOPED_TRACE(::testing::Message() << "order " << order);
        FbxNodeTransformData data;
        StoreFullSet(data, order);
        // Set directly because the setter used in StoreFullSet would turn order 6 into 0.
        data.RotationOrder().Set(order);
        // Both calls leave the rotation space unforced, so they agree on using pre-rotation,
        // post-rotation and order; mixing the flags would not give the angles back.
        ExpectVecNear(data.ComputeRotationAngles(data.ComputeRotationMatrix(angles, false), false), angles,
                      1e-9);
    }
}

// The evaluator's clamp of a rotation in the space of pre- and post-rotation.
FbxVec4 ClampInLimitSpace(const FbxNodeTransformData& data, const FbxVec4& rotation) {
    // Turns the evaluated angles into a matrix, the common form through which the same rotation
    // can be read in either space.
    const FbxAffineMatrix plain = data.ComputeRotationMatrix(rotation, false);
    // Forcing the rotation space here expresses the rotation as angles relative to the pre- and
    // post-rotation, which is where the limits are meant to hold.
    const FbxVec4 limited = data.RotationLimits().Clamp(data.ComputeRotationAngles(plain, true));
    // The way back mirrors the way in: the matrix is built with the space forced and read without
    // it. Swapping the two flags would apply the pre-rotation twice instead of cancelling it.
    return data.ComputeRotationAngles(data.ComputeRotationMatrix(limited, true), false);
}

TEST(FbxNodeTransformData, RotationLimitsClampInTheRotationSpace) {
    struct Case {
        const char* name;
        FbxVec4 pre;
        FbxVec4 rotation;
        FbxVec4 min;
        FbxVec4 expected;
    };
    // A minimum of -360 leaves X and Y free in practice, so the Z limit alone decides. In the
    // first case the pre-rotation of 90 makes Z 30 read as 30 - 90 = -60; the clamp raises it to
    // -45, and 90 - 45 = 45 comes back.
    const Case cases[] = {
        // Seen from the limit space, Z 30 is Z -60: held at -45, it is Z 45 again.
        {"pre-rotation about the same axis", V(0, 0, 90), V(0, 0, 30), V(-360, -360, -45), V(0, 0, 45)},
        // Y 40 reads (-90, 0, -40) there; Z held at -30 comes back as Y 30.
        {"pre-rotation about another axis", V(90, 0, 0), V(0, 40, 0), V(-360, -360, -30), V(0, 30, 0)},
        // Within the limits nothing moves.
        {"inside the limits", V(90, 0, 0), V(0, 20, 0), V(-360, -360, -30), V(0, 20, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxNodeTransformData data;
        data.StorePreRotation(c.pre);
        // Keeps the evaluated rotation plain, so the two flags in ClampInLimitSpace really select
        // different spaces. Without it both calls would use the pre-rotation.
        data.StoreRotationSpaceForLimitOnly(true);
        data.RotationLimits().Activate(true);
        // Only minimums are switched on and given values.
        data.RotationLimits().SetMinActive(true, true, true);
        data.RotationLimits().SetMin(c.min);
        ExpectVecNear(ClampInLimitSpace(data, c.rotation), c.expected, 1e-12);
    }
}

TEST(FbxNodeTransformData, IsAPlainValue) {
    FbxNodeTransformData data;
    // Fills the data with values away from the defaults, so a member left out of the copy would be
    // noticed.
    StoreFullSet(data, 4);
    data.SetInheritType(2);
    data.TranslationLimits().SetMax(V(1, 2, 3));
    FbxNodeTransformData copy;
    // Assigns over an existing default object. The nested order and limits have to come along with
    // the plain numbers and flags.
    copy = data;
    EXPECT_EQ(copy.InheritType(), 2);
    EXPECT_EQ(copy.RotationOrder().Value(), 4);
    EXPECT_EQ(copy.OffsetFlags(), data.OffsetFlags());
    EXPECT_TRUE(copy.TranslationLimits() == data.TranslationLimits());
    // Equal matrices without tolerance show that the rotation settings not compared one by one
    // above were copied too.
    ExpectMatrixNear(copy.ComputeRotationMatrix(kRootTrs.r, false),
                     data.ComputeRotationMatrix(kRootTrs.r, false), 0.0);
}

}  // namespace
}  // namespace vuvuvu
