/*
 * Checks conversions between Euler angles in six axis orders, quaternions, rotation blocks and
 * matrices composed of translation, rotation and scaling. Tables hold the inputs with precomputed
 * results; the tests build a matrix from the inputs, compare it with the table, then read the
 * parts back out. Angles are in degrees, points are row vectors and the translation is row 3.
 * Where a matrix has more than one decomposition, as at a middle angle of 90 degrees or with
 * negative scaling, the tests expect one fixed form or compare the rebuilt matrix instead of the
 * original inputs.
 */
#include "vuvuvu/base/math/FbxEuler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/FbxMathExpect.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxQuat.h"

namespace vuvuvu {
namespace {

using testing::ExpectMatrixNear;

// Compares the first three components and ignores the fourth. Angles are compared as plain
// numbers, so 180 and -180 do not match here.
void ExpectVecNear(const FbxVec4& got, const FbxVec4& expected, double tolerance) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "component " << i;
}

// Compares the upper-left 3x3 block only; the translation and column 3 need checks of their own.
void ExpectBlockNear(const FbxAffineMatrix& got, const double (&rows)[3][3], double tolerance) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.ElementAt(r, c), rows[r][c], tolerance) << r << ", " << c;
    }
}

// Packs three numbers into a vector with a fourth component of 0. Translations and scalings from
// the tables go through it as well as angles.
FbxVec4 Angles(const double (&a)[3]) {
    return {a[0], a[1], a[2], 0.0};
}

// Rotation blocks built independently as products of single-axis rotations,
// first axis first (points are row vectors). Angles are in the order's own
// sequence. At +-90 degrees about the middle axis only the sum or difference of
// the outer angles survives: the expected angles fold it into the first one.
struct EulerCase {
    // Index of the axis order, as SetEulerByOrder and ExtractEulerByOrder take it.
    int order;
    double angles[3];
    // The angles read back. They equal the input except at a middle angle of 90 or -90, where the
    // third one becomes 0.
    double expected[3];
    double rows[3][3];
};

// Each order has four cases: small angles, large angles with a middle one of -80, and the two
// gimbal positions. In the even orders +90 keeps the difference and -90 the sum: 30 and 20 fold
// into 10, then 50. In the odd orders it is the other way round. The entries near 1e-17 in those
// blocks are there because the cosine of 90 degrees is about 6.1e-17 in double arithmetic, not 0.
const EulerCase kEulerCases[] = {
    {0,
     {10.0, 20.0, 30.0},
     {10.0, 20.0, 30.0},
     {{0.8137976813493738, 0.46984631039295416, -0.34202014332566871},
      {-0.44096961052988237, 0.8825641192593856, 0.16317591116653482},
      {0.37852230636979245, 0.018028311236297251, 0.92541657839832336}}},
    {0,
     {170.0, -80.0, 5.0},
     {170.0, -80.0, 5.0},
     {{0.17298739392508952, 0.015134435901338627, 0.98480775301220802},
      {-0.084527675533373689, -0.99596477200351141, 0.030153689607045807},
      {0.98129018827864078, -0.088459718391715667, -0.17101007166283441}}},
    {0,
     {30.0, 90.0, 20.0},
     {10.0, 90.0, 0.0},
     {{5.7539578011392513e-17, 2.0942693688384959e-17, -1},
      {0.1736481776669303, 0.98480775301220813, 3.0616169978683824e-17},
      {0.98480775301220813, -0.1736481776669303, 5.3028761936245346e-17}}},
    {0,
     {30.0, -90.0, 20.0},
     {50.0, -90.0, 0.0},
     {{5.7539578011392513e-17, 2.0942693688384959e-17, 1},
      {-0.76604444311897801, 0.64278760968653947, 3.0616169978683824e-17},
      {-0.64278760968653947, -0.76604444311897801, 5.3028761936245346e-17}}},
    {1,
     {10.0, 20.0, 30.0},
     {10.0, 20.0, 30.0},
     {{0.8137976813493738, 0.34202014332566871, -0.46984631039295416},
      {-0.20487412870286215, 0.92541657839832336, 0.31879577759716782},
      {0.54383814248232554, -0.16317591116653482, 0.82317294464550095}}},
    {1,
     {170.0, -80.0, 5.0},
     {170.0, -80.0, 5.0},
     {{0.17298739392508952, -0.98480775301220802, -0.015134435901338627},
      {-0.95102131647596366, -0.17101007166283441, 0.25751506945846314},
      {-0.25619097788823625, -0.030153689607045807, -0.96615575237730233}}},
    {1,
     {30.0, 90.0, 20.0},
     {50.0, 90.0, 0.0},
     {{5.7539578011392513e-17, 1, -2.0942693688384959e-17},
      {-0.64278760968653947, 5.3028761936245346e-17, 0.76604444311897801},
      {0.76604444311897801, -3.0616169978683824e-17, 0.64278760968653947}}},
    {1,
     {30.0, -90.0, 20.0},
     {10.0, -90.0, 0.0},
     {{5.7539578011392513e-17, -1, -2.0942693688384959e-17},
      {0.98480775301220813, 5.3028761936245346e-17, 0.1736481776669303},
      {-0.1736481776669303, -3.0616169978683824e-17, 0.98480775301220813}}},
    {2,
     {10.0, 20.0, 30.0},
     {10.0, 20.0, 30.0},
     {{0.92541657839832336, 0.37852230636979245, 0.018028311236297251},
      {-0.34202014332566871, 0.8137976813493738, 0.46984631039295416},
      {0.16317591116653482, -0.44096961052988237, 0.8825641192593856}}},
    {2,
     {170.0, -80.0, 5.0},
     {170.0, -80.0, 5.0},
     {{-0.17101007166283441, 0.98129018827864078, -0.088459718391715667},
      {0.98480775301220802, 0.17298739392508952, 0.015134435901338627},
      {0.030153689607045807, -0.084527675533373689, -0.99596477200351141}}},
    {2,
     {30.0, 90.0, 20.0},
     {10.0, 90.0, 0.0},
     {{5.3028761936245346e-17, 0.98480775301220813, -0.1736481776669303},
      {-1, 5.7539578011392513e-17, 2.0942693688384959e-17},
      {3.0616169978683824e-17, 0.1736481776669303, 0.98480775301220813}}},
    {2,
     {30.0, -90.0, 20.0},
     {50.0, -90.0, 0.0},
     {{5.3028761936245346e-17, -0.64278760968653947, -0.76604444311897801},
      {1, 5.7539578011392513e-17, 2.0942693688384959e-17},
      {3.0616169978683824e-17, -0.76604444311897801, 0.64278760968653947}}},
    {3,
     {10.0, 20.0, 30.0},
     {10.0, 20.0, 30.0},
     {{0.82317294464550095, 0.54383814248232554, -0.16317591116653482},
      {-0.46984631039295416, 0.8137976813493738, 0.34202014332566871},
      {0.31879577759716782, -0.20487412870286215, 0.92541657839832336}}},
    {3,
     {170.0, -80.0, 5.0},
     {170.0, -80.0, 5.0},
     {{-0.96615575237730233, -0.25619097788823625, -0.030153689607045807},
      {-0.015134435901338627, 0.17298739392508952, -0.98480775301220802},
      {0.25751506945846314, -0.95102131647596366, -0.17101007166283441}}},
    {3,
     {30.0, 90.0, 20.0},
     {50.0, 90.0, 0.0},
     {{0.64278760968653947, 0.76604444311897801, -3.0616169978683824e-17},
      {-2.0942693688384959e-17, 5.7539578011392513e-17, 1},
      {0.76604444311897801, -0.64278760968653947, 5.3028761936245346e-17}}},
    {3,
     {30.0, -90.0, 20.0},
     {10.0, -90.0, 0.0},
     {{0.98480775301220813, -0.1736481776669303, -3.0616169978683824e-17},
      {-2.0942693688384959e-17, 5.7539578011392513e-17, -1},
      {0.1736481776669303, 0.98480775301220813, 5.3028761936245346e-17}}},
    {4,
     {10.0, 20.0, 30.0},
     {10.0, 20.0, 30.0},
     {{0.8825641192593856, 0.16317591116653482, -0.44096961052988237},
      {0.018028311236297251, 0.92541657839832336, 0.37852230636979245},
      {0.46984631039295416, -0.34202014332566871, 0.8137976813493738}}},
    {4,
     {170.0, -80.0, 5.0},
     {170.0, -80.0, 5.0},
     {{-0.99596477200351141, 0.030153689607045807, -0.084527675533373689},
      {-0.088459718391715667, -0.17101007166283441, 0.98129018827864078},
      {0.015134435901338627, 0.98480775301220802, 0.17298739392508952}}},
    {4,
     {30.0, 90.0, 20.0},
     {10.0, 90.0, 0.0},
     {{0.98480775301220813, 3.0616169978683824e-17, 0.1736481776669303},
      {-0.1736481776669303, 5.3028761936245346e-17, 0.98480775301220813},
      {2.0942693688384959e-17, -1, 5.7539578011392513e-17}}},
    {4,
     {30.0, -90.0, 20.0},
     {50.0, -90.0, 0.0},
     {{0.64278760968653947, 3.0616169978683824e-17, -0.76604444311897801},
      {-0.76604444311897801, 5.3028761936245346e-17, -0.64278760968653947},
      {2.0942693688384959e-17, 1, 5.7539578011392513e-17}}},
    {5,
     {10.0, 20.0, 30.0},
     {10.0, 20.0, 30.0},
     {{0.92541657839832336, 0.31879577759716782, -0.20487412870286215},
      {-0.16317591116653482, 0.82317294464550095, 0.54383814248232554},
      {0.34202014332566871, -0.46984631039295416, 0.8137976813493738}}},
    {5,
     {170.0, -80.0, 5.0},
     {170.0, -80.0, 5.0},
     {{-0.17101007166283441, 0.25751506945846314, -0.95102131647596366},
      {-0.030153689607045807, -0.96615575237730233, -0.25619097788823625},
      {-0.98480775301220802, -0.015134435901338627, 0.17298739392508952}}},
    {5,
     {30.0, 90.0, 20.0},
     {50.0, 90.0, 0.0},
     {{5.3028761936245346e-17, 0.76604444311897801, -0.64278760968653947},
      {-3.0616169978683824e-17, 0.64278760968653947, 0.76604444311897801},
      {1, -2.0942693688384959e-17, 5.7539578011392513e-17}}},
    {5,
     {30.0, -90.0, 20.0},
     {10.0, -90.0, 0.0},
     {{5.3028761936245346e-17, 0.1736481776669303, 0.98480775301220813},
      {-3.0616169978683824e-17, 0.98480775301220813, -0.1736481776669303},
      {-1, -2.0942693688384959e-17, 5.7539578011392513e-17}}},
};

TEST(FbxEuler, EveryOrderBuildsTheRotationAndReadsItBack) {
    for (const EulerCase& c : kEulerCases) {
        SCOPED_TRACE(::testing::Message() << "order " << c.order << " angles " << c.angles[0] << ", "
                                          << c.angles[1] << ", " << c.angles[2]);
        FbxAffineMatrix m;
        // A translation is stored first so that the check below can tell a full overwrite from a
        // change to the rotation block alone.
        m.StoreTranslation(FbxVec4(5.0, 6.0, 7.0, 0.0));
        m.SetEulerByOrder(Angles(c.angles), c.order);
        ExpectBlockNear(m, c.rows, 1e-15);
        EXPECT_TRUE(m.ExtractTranslation().Compare3(FbxVec4(), 0.0) == 0) << "the whole matrix is replaced";
        // Angles come back through inverse trigonometric functions and in degrees, so they get a
        // wider tolerance than the matrix elements.
        ExpectVecNear(m.ExtractEulerByOrder(c.order), Angles(c.expected), 1e-9);
        // Order 0 has dedicated XYZ functions next to the general ones. Both have to build the
        // same block and read back the same angles, at the gimbal positions too.
        if (c.order == 0) {
            FbxAffineMatrix xyz;
            xyz.SetEulerXYZ(Angles(c.angles));
            ExpectBlockNear(xyz, c.rows, 1e-15);
            ExpectVecNear(xyz.RotationToEulerXYZ(), Angles(c.expected), 1e-9);
        }
    }
}

TEST(FbxEuler, OrdersOutsideTheTableCountAsXYZ) {
    const FbxVec4 angles(10.0, 20.0, 30.0, 0.0);
    FbxAffineMatrix xyz, seven, negative;
    xyz.SetEulerByOrder(angles, 0);
    // Order 7 does not wrap around: modulo 6 it would be order 1, whose block for these angles is
    // a different one.
    seven.SetEulerByOrder(angles, 7);
    negative.SetEulerByOrder(angles, -1);
    EXPECT_EQ(seven.Compare(xyz, 0.0), 0);
    EXPECT_EQ(negative.Compare(xyz, 0.0), 0);
    ExpectVecNear(xyz.ExtractEulerByOrder(7), angles, 1e-12);
}

TEST(FbxEuler, GimbalThresholdsDifferBetweenXYZAndByOrderReading) {
    // The first row's x-y length is sin(0.00005 degrees), about 8.7e-7: below
    // 2^-19, so the XYZ reading folds Z into X, but far above 2^-48.
    FbxAffineMatrix m;
    m.SetEulerXYZ(FbxVec4(30.0, 89.99995, 20.0, 0.0));
    // The XYZ reading takes this for gimbal lock and folds the outer angles into X: 30 - 20 = 10,
    // with Z exactly 0. The middle angle is not quite 90, so X is only close to 10.
    const FbxVec4 folded = m.RotationToEulerXYZ();
    EXPECT_NEAR(folded.X(), 10.0, 1e-4);
    EXPECT_EQ(folded.Z(), 0.0);
    // The general reading still separates all three angles. It works from lengths of about 1e-6,
    // which magnifies rounding errors, hence the wider tolerance.
    ExpectVecNear(m.ExtractEulerByOrder(0), FbxVec4(30.0, 89.99995, 20.0, 0.0), 1e-6);
}

// Unit quaternions of axis-angle rotations and their row-vector rotation blocks
// (Rodrigues' formula, transposed). The 180-degree cases reach every pivot of
// the negative-trace branch.
struct QuatCase {
    // Components in the order x, y, z, w, with w the cosine of half the angle.
    double q[4];
    double rows[3][3];
};

// The first case turns 30 degrees about X: x is sin 15 = 0.2588 and w is cos 15 = 0.9659. In the
// half turns w is about 6e-17, the cosine of 90 degrees in double arithmetic, and the trace is -1,
// such as 1 - 1 - 1 about X. The last two turn by 170 and 200 degrees about slanted axes, so that
// the negative-trace branch also meets blocks without zeros; 200 degrees gives a negative w.
const QuatCase kQuatCases[] = {
    {{0.25881904510252074, 0, 0, 0.96592582628906831},
     {{1, 0, 0},
      {0, 0.86602540378443871, 0.49999999999999994},
      {0, -0.49999999999999994, 0.86602540378443871}}},
    {{-0, -0.57357643635104605, -0, 0.8191520442889918},
     {{0.34202014332566882, 0, 0.93969262078590832},
      {0, 1, 0},
      {-0.93969262078590832, 0, 0.34202014332566882}}},
    {{0, 0, 0.8660254037844386, 0.50000000000000011},
     {{-0.49999999999999978, 0.86602540378443871, 0},
      {-0.86602540378443871, -0.49999999999999978, 0},
      {0, 0, 1}}},
    {{0.10227644939320316, 0.20455289878640631, 0.3068293481796095, 0.92387953251128674},
     {{0.72802772538750848, 0.60878859791576267, -0.31520164040634452},
      {-0.52510482111191903, 0.79079055799039111, 0.3145079017103789},
      {0.44072730561210988, -0.063456571298848269, 0.89539527899519555}}},
    {{1, 0, 0, 6.123233995736766e-17},
     {{1, 0, 0}, {0, -1, 1.2246467991473532e-16}, {0, -1.2246467991473532e-16, -1}}},
    {{0, 1, 0, 6.123233995736766e-17},
     {{-1, 0, -1.2246467991473532e-16}, {0, 1, 0}, {1.2246467991473532e-16, 0, -1}}},
    {{0, 0, 1, 6.123233995736766e-17},
     {{-1, 1.2246467991473532e-16, 0}, {-1.2246467991473532e-16, -1, 0}, {0, 0, 1}}},
    {{0.66412979872783029, -0.66412979872783029, 0.33206489936391514, 0.087155742747658138},
     {{-0.10267097389567115, -0.82425405322756007, 0.55683384133622194},
      {-0.94001950500551368, -0.10267097389567115, -0.32530293778031494},
      {0.32530293778031494, -0.55683384133622194, -0.76427355823307375}}},
    {{-0.80409216320558441, 0.4020460816027922, 0.4020460816027922, -0.1736481776669303},
     {{0.3534357930713643, -0.786193345745546, -0.50693506811172673},
      {-0.50693506811172673, -0.61641051732159025, 0.60254038109813757},
      {-0.786193345745546, 0.044023825830498853, -0.61641051732159025}}},
};

TEST(FbxEuler, QuaternionAndRotationBlockConvertBothWays) {
    for (const QuatCase& c : kQuatCases) {
        const FbxQuat q(c.q[0], c.q[1], c.q[2], c.q[3]);
        SCOPED_TRACE(::testing::Message() << q.X() << ", " << q.Y() << ", " << q.Z() << ", " << q.W());
        FbxAffineMatrix m;
        m.SetRotationFromQuaternion(q);
        ExpectBlockNear(m, c.rows, 1e-15);

        // Filled from the table and not copied from m, so that an error in the first conversion
        // cannot be cancelled by a matching one in the second.
        FbxAffineMatrix block;
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col) block.ElementAt(r, col) = c.rows[r][col];
        }
        const FbxQuat back = block.RotationToQuaternion();
        // q and -q are the same rotation.
        const double sign = back.DotWith(q) < 0.0 ? -1.0 : 1.0;
        // The sign found above is applied to all four components together; flipping them one by
        // one would hide a real mismatch.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(sign * back[i], q[i], 1e-15) << i;

        // Through Euler angles and back to the same block.
        FbxAffineMatrix rebuilt;
        // The angles themselves are not compared, because different triples can describe the same
        // rotation. The block they rebuild has to be the same.
        rebuilt.SetEulerXYZ(FbxQuatToEulerXYZ(q));
        ExpectBlockNear(rebuilt, c.rows, 1e-12);
    }
}

TEST(FbxEuler, QuaternionEdgeCases) {
    // Starting from zeros, the identity expected below must have been written by the call; a
    // default matrix would already contain it.
    FbxAffineMatrix m = FbxAffineMatrix::ConstructZero();
    // A quaternion of length 0 cannot be normalised. It counts as no rotation and gives the exact
    // identity instead of a division by zero.
    m.SetRotationFromQuaternion(FbxQuat(0, 0, 0, 0));
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ExpectBlockNear(m, identity, 0.0);

    // A quaternion that is not unit gives the same rotation as its unit.
    FbxAffineMatrix scaled, unit;
    // The squared length is 8, so 2 * z * w = 8 has to come down to 1, the sine of 90 degrees.
    // Used without normalising, it would put an 8 into the block.
    scaled.SetRotationFromQuaternion(FbxQuat(0, 0, 2, 2));
    unit.SetRotationFromQuaternion(FbxQuat(0, 0, std::sqrt(0.5), std::sqrt(0.5)));
    ExpectMatrixNear(scaled, unit, 1e-15);

    // 90 degrees about X from either side agree.
    FbxAffineMatrix euler, quaternion;
    euler.SetEulerXYZ(FbxVec4(90.0, 0.0, 0.0, 0.0));
    quaternion.SetRotationFromQuaternion(FbxQuat(std::sqrt(0.5), 0, 0, std::sqrt(0.5)));
    ExpectMatrixNear(quaternion, euler, 1e-15);
    // A turn of 90 degrees has sine and cosine of 45 degrees as its x and w, both the square root
    // of 0.5. The sign is compared directly here, so the form with positive w is required.
    FbxQuat fromEuler = euler.RotationToQuaternion();
    EXPECT_NEAR(fromEuler.X(), std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(fromEuler.W(), std::sqrt(0.5), 1e-15);
}

// Translation, Euler XYZ rotation and scaling, with the matrix they compose to
// (rows = scaling x rotation rows, then the translation) and the signed
// scaling a decomposition gives back: all three negative when the block is
// left-handed.
struct TrsCase {
    double translation[3];
    double rotation[3];
    double scaling[3];
    // Has the same magnitudes as scaling, but the signs are either all positive or all negative.
    double extractedScaling[3];
    // All four rows, with the translation in the last one and (0, 0, 0, 1) as column 3.
    double matrix[4][4];
};

// In the first case row 0 is 2 * (0.8138, 0.4698, -0.3420), the rotation row times its factor. The
// signs come back by handedness: one negative factor, as in (-2, 3, 4), makes the block
// left-handed and returns (-2, -3, -4); two, as in (-2, -3, 4), leave it right-handed and return
// (2, 3, 4). The extracted rotation then takes up the difference, so it need not equal the
// rotation given here.
const TrsCase kTrsCases[] = {
    {{1.0, 2.0, 3.0},
     {10.0, 20.0, 30.0},
     {2.0, 3.0, 4.0},
     {2, 3, 4},
     {{1.6275953626987476, 0.93969262078590832, -0.68404028665133743, 0},
      {-1.3229088315896471, 2.6476923577781566, 0.48952773349960443, 0},
      {1.5140892254791698, 0.072113244945189003, 3.7016663135932935, 0},
      {1.0, 2.0, 3.0, 1}}},
    {{-5.0, 0.0, 2.0},
     {10.0, 20.0, 30.0},
     {-2.0, 3.0, 4.0},
     {-2, -3, -4},
     {{-1.6275953626987476, -0.93969262078590832, 0.68404028665133743, 0},
      {-1.3229088315896471, 2.6476923577781566, 0.48952773349960443, 0},
      {1.5140892254791698, 0.072113244945189003, 3.7016663135932935, 0},
      {-5.0, 0.0, 2.0, 1}}},
    {{0.0, 0.0, 0.0},
     {-60.0, 35.0, 100.0},
     {-2.0, -3.0, 4.0},
     {2, 3, 4},
     {{0.28448851944584802, -1.6134145682231975, 1.1471528727020921, 0},
      {1.2184419322299105, 1.7280281462000873, 2.1282194397486673, 0},
      {-3.6106751336598752, 0.52819011020550599, 1.638304088577984, 0},
      {0.0, 0.0, 0.0, 1}}},
    {{7.0, 8.0, 9.0},
     {45.0, -10.0, 170.0},
     {-1.0, -1.0, -1.0},
     {-1, -1, -1},
     {{0.9698463103929541, -0.1710100716628343, -0.17364817766693033, 0},
      {0.0018654226449852096, 0.71768611871895538, -0.69636424032001887, 0},
      {-0.2437101852929604, -0.67504236192108247, -0.69636424032001898, 0},
      {7.0, 8.0, 9.0, 1}}},
    {{0.5, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {-1.0, 1.0, 1.0},
     {-1, -1, -1},
     {{-1, -0, -0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5, 0.0, 0.0, 1}}},
};

// Stores complete rows including column 3, which Angles would set to 0.
FbxAffineMatrix FromRows(const double (&rows)[4][4]) {
    FbxAffineMatrix m;
    for (int r = 0; r < 4; ++r) m.StoreRow(r, FbxVec4(rows[r][0], rows[r][1], rows[r][2], rows[r][3]));
    return m;
}

TEST(FbxEuler, ComposeAndDecomposeWithNegativeScaling) {
    for (const TrsCase& c : kTrsCases) {
        SCOPED_TRACE(::testing::Message()
                     << "scaling " << c.scaling[0] << ", " << c.scaling[1] << ", " << c.scaling[2]);
        const FbxVec4 t = Angles(c.translation), r = Angles(c.rotation), s = Angles(c.scaling);
        const FbxAffineMatrix expected = FromRows(c.matrix);

        const FbxAffineMatrix composed = FbxAffineMatrix::FromTRS(t, r, s);
        ExpectMatrixNear(composed, expected, 1e-15);
        FbxAffineMatrix viaEuler;
        // The member function builds the same matrix as the static FromTRS, and its result can be
        // used directly in the comparison.
        ExpectMatrixNear(viaEuler.ComposeFromEuler(t, r, s), expected, 1e-15);

        ExpectVecNear(composed.ExtractScaling(), Angles(c.extractedScaling), 1e-14);
        // Compared with tolerance 0, since the translation is stored in row 3 as given and read
        // back without arithmetic.
        ExpectVecNear(composed.ExtractTranslation(), t, 0.0);
        FbxAffineMatrix rebuilt;
        // The three parts are read from the same matrix and belong together: with mixed signs
        // neither rotation nor scaling matches the input alone, yet their product must give the
        // matrix back. The extracted rotation is therefore not compared by itself.
        rebuilt.ComposeFromEuler(composed.ExtractTranslation(), composed.ExtractRotation(),
                                 composed.ExtractScaling());
        ExpectMatrixNear(rebuilt, expected, 1e-13);

        // Each replace keeps the other two parts.
        FbxAffineMatrix moved = composed;
        moved.ReplaceTranslation(FbxVec4(-1.0, -2.0, -3.0, 0.0));
        ExpectVecNear(moved.ExtractTranslation(), FbxVec4(-1.0, -2.0, -3.0, 0.0), 0.0);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(moved.ElementAt(row, col), c.matrix[row][col], 1e-13);
        }
        FbxAffineMatrix rescaled = composed;
        // Putting back the scaling just read has to change nothing beyond rounding. That holds
        // only if ReplaceScaling splits the matrix with the same sign rule as ExtractScaling. The
        // rotation and quaternion checks below work in the same way.
        rescaled.ReplaceScaling(composed.ExtractScaling());
        ExpectMatrixNear(rescaled, expected, 1e-13);
        FbxAffineMatrix rerotated = composed;
        rerotated.ReplaceRotation(composed.ExtractRotation());
        ExpectMatrixNear(rerotated, expected, 1e-13);
        FbxAffineMatrix viaQuaternion = composed;
        // Same round trip with the rotation as a quaternion, which has to agree with the Euler
        // path for left-handed blocks as well.
        viaQuaternion.ReplaceQuaternion(composed.ExtractQuaternion());
        ExpectMatrixNear(viaQuaternion, expected, 1e-13);
    }
}

TEST(FbxEuler, MirroredXDecomposesIntoAHalfTurn) {
    // The block diag(-1, 1, 1) equals -1 times diag(1, -1, -1), and the latter is a half turn
    // about X. That explains three scalings of -1 together with a rotation, although only X was
    // mirrored.
    const FbxAffineMatrix mirrored =
        FbxAffineMatrix::FromTRS(FbxVec4(), FbxVec4(), FbxVec4(-1.0, 1.0, 1.0, 0.0));
    ExpectVecNear(mirrored.ExtractScaling(), FbxVec4(-1.0, -1.0, -1.0, 0.0), 0.0);
    const FbxVec4 rotation = mirrored.ExtractRotation();
    // +180 and -180 are the same half turn.
    EXPECT_DOUBLE_EQ(std::fabs(rotation.X()), 180.0);
    EXPECT_DOUBLE_EQ(rotation.Y(), 0.0);
    EXPECT_DOUBLE_EQ(rotation.Z(), 0.0);
}

TEST(FbxEuler, TransformOrderAndRotationProducts) {
    // Scale, then rotate 90 degrees about X, then translate.
    const FbxAffineMatrix m =
        FbxAffineMatrix::FromTRS(FbxVec4(1, 2, 3, 0), FbxVec4(90, 0, 0, 0), FbxVec4(2, 2, 2, 0));
    // The point goes from (0, 1, 0) to (0, 2, 0) by scaling, to (0, 0, 2) by the turn about X, and
    // to (1, 2, 5) by the translation.
    ExpectVecNear(m.TransformPoint(FbxVec4::FromDouble3(0, 1, 0)), FbxVec4(1, 2, 5, 0), 1e-15);

    // The appended rotation applies first: about X by 90, then the existing Z by 90.
    FbxAffineMatrix z90;
    z90.SetEulerXYZ(FbxVec4(0, 0, 90, 0));
    FbxAffineMatrix both = z90;
    // X first and then Z is also the XYZ order, so the product reads back directly as (90, 0, 90).
    // The opposite order would have (0, 0, 1) as its first row, which reads as a middle angle of
    // -90.
    both.MultiplyLeftRotation(FbxVec4(90, 0, 0, 0));
    ExpectVecNear(both.ExtractRotation(), FbxVec4(90, 0, 90, 0), 1e-12);
    // Forms the same product but returns its Euler angles instead of a matrix.
    ExpectVecNear(z90.ApplyRotationEuler(FbxVec4(90, 0, 0, 0)), FbxVec4(90, 0, 90, 0), 1e-12);

    FbxAffineMatrix fromQuaternion;
    // This quaternion is a turn of 90 degrees about X, so the result has to match m, which was
    // composed from Euler angles.
    fromQuaternion.ComposeFromQuaternion(FbxVec4(1, 2, 3, 0), FbxQuat(std::sqrt(0.5), 0, 0, std::sqrt(0.5)),
                                         FbxVec4(2, 2, 2, 0));
    ExpectMatrixNear(fromQuaternion, m, 1e-15);
}

TEST(FbxEuler, ZeroScalingDecomposesAndRebuildsWithoutNaN) {
    // One, two and three zero factors, in different positions and once next to a negative one.
    const double scalings[][3] = {{0, 1, 1}, {2, 0, -1}, {1, 1, 0}, {0, 0, 3}, {0, 0, 0}};
    for (const auto& scaling : scalings) {
        SCOPED_TRACE(::testing::Message() << scaling[0] << ", " << scaling[1] << ", " << scaling[2]);
        const FbxAffineMatrix flattened =
            FbxAffineMatrix::FromTRS(FbxVec4(1, 2, 3, 0), FbxVec4(10, 20, 40, 0), Angles(scaling));
        FbxAffineMatrix moved = flattened;
        // Replacing the translation has to preserve a block that cannot be decomposed uniquely,
        // which is where a division by a zero row length would show.
        moved.ReplaceTranslation(FbxVec4(4, 5, 6, 0));
        ExpectVecNear(moved.ExtractTranslation(), FbxVec4(4, 5, 6, 0), 0.0);
        // Adds up the three comparisons and tests whether exactly one factor is zero. In that case
        // the two remaining rows determine the third direction, so the whole block can be
        // compared.
        const bool singleZero = (scaling[0] == 0) + (scaling[1] == 0) + (scaling[2] == 0) == 1;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Normalising a row of length 0 would compute 0 / 0, and the NaN would spread to
                // other elements through later products.
                EXPECT_FALSE(std::isnan(moved.ElementAt(r, c))) << r << ", " << c;
                // One flattened row leaves the rotation defined, and so the block.
                if (singleZero || scaling[r] == 0) {
                    // With two zero factors the row that is left is checked for NaN only, while
                    // the flattened rows still have to be zero.
                    EXPECT_NEAR(moved.ElementAt(r, c), flattened.ElementAt(r, c), 1e-13) << r << ", " << c;
                }
            }
        }
    }
}

TEST(FbxEuler, RotationOrderTable) {
    // These are the orders for which kEulerCases has the sum of the outer angles at +90 and the
    // difference at -90, the reverse of the even ones.
    const int oddOrders[] = {1, 3, 5};
    // The flag is tested with a mask, so an entry may have other bits set as well.
    for (int order : oddOrders) EXPECT_TRUE(kFbxRotationOrders[order].flags & kFbxRotationOrderOddParity);
    const int evenOrders[] = {0, 2, 4};
    for (int order : evenOrders) EXPECT_FALSE(kFbxRotationOrders[order].flags & kFbxRotationOrderOddParity);
    // 6 is the first index past the six orders. The addresses are compared, so the fallback has to
    // be entry 0 itself and not a copy of it.
    EXPECT_EQ(&FbxRotationOrderEntry(6), &kFbxRotationOrders[0]);
    // Order 4 turns about axis 2 first. That turn leaves axis 2 in place, which is why row 2 of
    // its blocks in kEulerCases depends on the second and third angles only.
    EXPECT_EQ(FbxRotationOrderEntry(4).axes[0], 2);
}

}  // namespace
}  // namespace vuvuvu
