/*
 * Checks how a frame is built from an up axis, a front axis and a handedness, and which matrix it
 * yields. Up is a signed axis number from 1 to 3. Front is 1 or 2, also signed, and picks the
 * first or second of the two axes that up leaves free. The third axis is the one left over, and
 * its sign is chosen to give the requested handedness. Arguments outside these ranges give the
 * default frame.
 */
#include "vuvuvu/scenegraph/FbxAxisFrame.h"

#include <gtest/gtest.h>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/status/FbxErrorState.h"

namespace vuvuvu {
namespace {

// Expected accessor results. A constructed frame has axes from 0 to 2, one less than the
// constructor's up number, and signs of 1 or -1.
struct Fields {
    int32_t upAxis, upSign, frontAxis, frontSign, thirdAxis, thirdSign;
};

void ExpectFields(const FbxAxisFrame& frame, const Fields& f) {
    EXPECT_EQ(frame.UpAxis(), f.upAxis);
    EXPECT_EQ(frame.UpSign(), f.upSign);
    EXPECT_EQ(frame.FrontAxis(), f.frontAxis);
    EXPECT_EQ(frame.FrontSign(), f.frontSign);
    EXPECT_EQ(frame.ThirdAxis(), f.thirdAxis);
    EXPECT_EQ(frame.ThirdSign(), f.thirdSign);
}

TEST(FbxAxisFrame, ConstructorPicksAxesAndSigns) {
    // Take {3, -2, 0}: up is axis 2, which leaves axes 0 and 1; front -2 picks the second, axis 1,
    // with sign -1; axis 0 remains as the third. The row with handedness 5 shows that a nonzero
    // value other than 1 also means left-handed.
    const struct {
        int32_t up, front, handedness;
        Fields fields;
    } cases[] = {
        {2, 2, 0, {1, 1, 2, 1, 0, 1}},      {2, 2, 1, {1, 1, 2, 1, 0, -1}},  {3, -2, 0, {2, 1, 1, -1, 0, 1}},
        {1, 1, 0, {0, 1, 1, 1, 2, 1}},      {-2, 1, 0, {1, -1, 0, 1, 2, 1}}, {3, 1, 5, {2, 1, 0, 1, 1, -1}},
        {-1, -2, 0, {0, -1, 2, -1, 1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.up << ", " << c.front << ", " << c.handedness);
        ExpectFields(FbxAxisFrame(c.up, c.front, c.handedness), c.fields);
    }
}

double Determinant3(const FbxAffineMatrix& m) {
    return m.Determinant3();
}

TEST(FbxAxisFrame, EveryValidFrameHasTheRequestedHandedness) {
    // Runs all 6 x 4 x 2 = 48 valid combinations.
    for (int32_t up : {-3, -2, -1, 1, 2, 3}) {
        for (int32_t front : {-2, -1, 1, 2}) {
            for (int32_t handedness : {0, 1}) {
                SCOPED_TRACE(::testing::Message() << up << ", " << front << ", " << handedness);
                const FbxAxisFrame frame(up, front, handedness);
                EXPECT_EQ(frame.IsLeftHanded(), handedness != 0);
                // The matrix is a signed permutation: a right-handed frame keeps
                // orientation, a left-handed one mirrors it.
                FbxAffineMatrix m;
                frame.GetMatrix(m);
                EXPECT_EQ(Determinant3(m), handedness != 0 ? -1.0 : 1.0);
                int32_t sign = 0;
                // The axis comes back as the positive 1-based number, and its direction only
                // through the out parameter.
                EXPECT_EQ(frame.GetUpVector(sign), up < 0 ? -up : up);
                EXPECT_EQ(sign, up < 0 ? -1 : 1);
            }
        }
    }
}

TEST(FbxAxisFrame, MatrixOfZUpFrame) {
    FbxAffineMatrix m;
    FbxAxisFrame(3, -2, 0).GetMatrix(m);
    // Row 0 holds the third axis, row 1 up and row 2 front, each with its sign in the column of
    // its axis. Here up is axis 2, giving {0, 0, 1, 0}, and front is axis 1 negated, giving {0,
    // -1, 0, 0}.
    const double rows[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.ElementAt(r, c), rows[r][c]) << r << ", " << c;
    }
    FbxAxisFrame::DefaultFrame.GetMatrix(m);
    // Tolerance zero asks for an exact identity: third, up and front are axes 0, 1 and 2, all
    // positive.
    EXPECT_TRUE(m.IsNearIdentity(0.0));
}

TEST(FbxAxisFrame, PredefinedFramesAndDefault) {
    EXPECT_EQ(FbxAxisFrame(), FbxAxisFrame::DefaultFrame);
    ExpectFields(FbxAxisFrame::DefaultFrame, {1, 1, 2, 1, 0, 1});
    ExpectFields(FbxAxisFrame::YUpRightHandedA, {1, 1, 2, 1, 0, 1});
    // The A and B variants hold equal fields, so they also compare equal.
    ExpectFields(FbxAxisFrame::YUpRightHandedB, {1, 1, 2, 1, 0, 1});
    ExpectFields(FbxAxisFrame::YUpLeftHandedA, {1, 1, 2, 1, 0, -1});
    ExpectFields(FbxAxisFrame::YUpLeftHandedB, {1, 1, 2, 1, 0, -1});
    ExpectFields(FbxAxisFrame::ZUpRightHandedA, {2, 1, 1, -1, 0, 1});
    ExpectFields(FbxAxisFrame::ZUpRightHandedB, {2, 1, 1, -1, 0, 1});
    FbxAxisFrame copy(3, -2, 0);
    copy = FbxAxisFrame::YUpLeftHandedA;
    EXPECT_EQ(copy, FbxAxisFrame::YUpLeftHandedA);
    EXPECT_FALSE(FbxAxisFrame::ZUpRightHandedA.IsLeftHanded());
}

TEST(FbxAxisFrame, ArgumentsOutsideTheDomainGiveTheDefaultFrameAndAStatus) {
    const struct {
        // INT32_MIN has no positive counterpart in 32 bits, so taking its absolute value before
        // the range check would overflow.
        int32_t up, front;
    } cases[] = {{0, 1}, {4, 1}, {-4, 2}, {2, 0}, {2, 3}, {1, -3}, {INT32_MIN, 1}, {2, INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.up << ", " << c.front);
        // The status pointer is optional; without it the fallback is the same. Handedness 1 is
        // passed so that the right-handed default cannot come from the arguments.
        EXPECT_EQ(FbxAxisFrame(c.up, c.front, 1), FbxAxisFrame::DefaultFrame);
        FbxErrorState status;
        EXPECT_EQ(FbxAxisFrame(c.up, c.front, 1, &status), FbxAxisFrame::DefaultFrame);
        EXPECT_EQ(status.Code(), eFbxInvalidParameter);
    }
    FbxErrorState status;
    EXPECT_EQ(FbxAxisFrame(3, -2, 0, &status), FbxAxisFrame::ZUpRightHandedA);
    EXPECT_FALSE(status.IsError());
}

TEST(FbxAxisFrame, FieldsStoredAsGivenStayOutOfTheMatrixWhenOutOfRange) {
    // FromFields neither checks nor corrects: up and front share axis 0 here, and the third axis
    // is 7.
    const FbxAxisFrame frame = FbxAxisFrame::FromFields(0, 1, 0, -1, 7, 1);
    ExpectFields(frame, {0, 1, 0, -1, 7, 1});
    FbxAffineMatrix m;
    frame.GetMatrix(m);
    // Row 0 belongs to the third axis. Column 7 does not exist, so nothing is written for it,
    // while rows 1 and 2 still get their signs in column 0.
    EXPECT_EQ(m.ElementAt(0, 0), 0.0);
    EXPECT_EQ(m.ElementAt(1, 0), 1.0);
    EXPECT_EQ(m.ElementAt(2, 0), -1.0);
}

}  // namespace
}  // namespace vuvuvu
