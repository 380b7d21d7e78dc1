/*
 * Runs the NURBS curve and surface data checks over accepted and refused input: the order, the
 * knot count against the control points, and repeated knots. The fixture gives each test its own
 * object manager and builds objects by setting orders first and dimensions second, since the knot
 * vectors are sized from both. Several cases start from an object that passes and change one
 * property, so that a refusal points at that property.
 */
#include "vuvuvu/geomconv/FbxNurbsDataTests.h"

#include <gtest/gtest.h>

#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {
namespace {

class NurbsDataTestsTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    // The tests do not destroy their curves and surfaces one by one; the manager they were created
    // with goes last, after the test body.
    void TearDown() override { mManager->Destroy(); }

    // Knots 0, 1, 2 ...: never decreasing and never repeated.
    static void Increasing(double* knots, int32_t count) {
        for (int32_t i = 0; i < count; ++i) knots[i] = i;
    }

    // The order must be set before the points: the knot vector is made for the order in force at
    // that moment, 4 + 3 = 7 knots for 4 open points of order 3.
    FbxNurbsCurve* Curve(int32_t order, int32_t points, int32_t form) {
        FbxNurbsCurve* curve = FbxNurbsCurve::Create(mManager, "curve");
        curve->SetOrder(order);
        curve->SetPointCountAndForm(points, form);
        return curve;
    }

    // U is the direction under test by default; V falls back to an open direction of order 2 with
    // 2 points, which passes by itself.
    FbxNurbsSurface* Surface(int32_t uOrder, int32_t uCount, int32_t uType, int32_t vOrder = 2,
                             int32_t vCount = 2, int32_t vType = FbxNurbsParameters::eOpen) {
        FbxNurbsSurface* surface = FbxNurbsSurface::Create(mManager, "surface");
        surface->SetOrders(uOrder, vOrder);
        surface->SetDimensions(uCount, uType, vCount, vType);
        // A direction may have no knot vector, so each is filled only when there is one. Distinct
        // values keep a repeated knot from being the cause of a refusal.
        if (surface->KnotsU()) Increasing(surface->KnotsU(), surface->KnotCountU());
        if (surface->KnotsV()) Increasing(surface->KnotsV(), surface->KnotCountV());
        return surface;
    }

    FbxObjectManager* mManager = nullptr;
};

TEST_F(NurbsDataTestsTest, CurveOrdersAndForms) {
    const struct {
        int32_t order;
        int32_t form;
        bool passes;
    } cases[] = {
        {0, FbxNurbsCurve::eOpen, false},    {1, FbxNurbsCurve::eOpen, true},
        {24, FbxNurbsCurve::eOpen, true},    {25, FbxNurbsCurve::eOpen, false},
        {-1, FbxNurbsCurve::eOpen, false},   {3, FbxNurbsCurve::eClosed, true},
        {3, FbxNurbsCurve::ePeriodic, true}, {24, FbxNurbsCurve::ePeriodic, true},
    };
    // Orders 1 to 24 are the accepted range. Order 24 passes with only 4 points, so fewer points
    // than the order is no ground for refusal.
    for (const auto& c : cases) {
        EXPECT_EQ(FbxNurbsCurveDataTest(*Curve(c.order, 4, c.form)), c.passes)
            << "order " << c.order << ", form " << c.form;
    }
}

TEST_F(NurbsDataTestsTest, CurveKnotsMatchItsPointsExactly) {
    // Points + order knots, one more closed, order - 1 more periodic.
    const struct {
        int32_t form;
        int32_t knots;
    } forms[] = {{FbxNurbsCurve::eOpen, 7}, {FbxNurbsCurve::eClosed, 8}, {FbxNurbsCurve::ePeriodic, 9}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        FbxNurbsCurve* curve = Curve(3, 4, f.form);
        // Stops here on a wrong count, because the two resizes below only mean something from this
        // start.
        ASSERT_EQ(curve->KnotCount(), f.knots);
        EXPECT_TRUE(FbxNurbsCurveDataTest(*curve));
        // Knots past what the points allow.
        curve->ResizeControlPoints(3);
        // The resize leaves the knots alone: 3 open points of order 3 allow 6, and 7 are still
        // there.
        EXPECT_FALSE(FbxNurbsCurveDataTest(*curve));
        // Points the knot vector, made for fewer, cannot reach.
        curve->ResizeControlPoints(5);
        // Now 5 open points need 8 knots against the same 7, so a shortage is refused as well as a
        // surplus.
        EXPECT_FALSE(FbxNurbsCurveDataTest(*curve));
    }
    FbxNurbsCurve* withoutKnots = FbxNurbsCurve::Create(mManager, "bare");
    withoutKnots->SetOrder(3);
    // Sets control points without making a knot vector, unlike SetPointCountAndForm.
    withoutKnots->ResetControlPoints(4);
    EXPECT_FALSE(FbxNurbsCurveDataTest(*withoutKnots));
}

TEST_F(NurbsDataTestsTest, SurfaceOrdersAndTypesInEachDirection) {
    const struct {
        int32_t order;
        int32_t type;
        bool passes;
    } cases[] = {
        {0, FbxNurbsParameters::eOpen, false},     {1, FbxNurbsParameters::eOpen, true},
        {24, FbxNurbsParameters::eOpen, true},     {25, FbxNurbsParameters::eOpen, false},
        {3, FbxNurbsParameters::ePeriodic, true},  {3, FbxNurbsParameters::eClosed, true},
        {24, FbxNurbsParameters::ePeriodic, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "order " << c.order << ", type " << c.type);
        EXPECT_EQ(FbxNurbsSurfaceDataTest(*Surface(c.order, 3, c.type)), c.passes);
        // The same case moved to V, with a plain U, so that a check looking at U alone would be
        // caught.
        EXPECT_EQ(FbxNurbsSurfaceDataTest(*Surface(2, 2, FbxNurbsParameters::eOpen, c.order, 3, c.type)),
                  c.passes);
    }
}

TEST_F(NurbsDataTestsTest, KnotCountsAgainstTheControlPoints) {
    // Knot counts by type for 3 points of order 2: 6 periodic, 6 closed, 5 open;
    // the bound takes the control-point count in place of the 3.
    for (const int32_t type :
         {FbxNurbsParameters::ePeriodic, FbxNurbsParameters::eClosed, FbxNurbsParameters::eOpen}) {
        SCOPED_TRACE(type);
        FbxNurbs* nurbs = FbxNurbs::Create(mManager, "nurbs");
        nurbs->SetOrders(2, 2);
        // With one V point the V vector has 4, 4 or 3 knots, within the bound even for 2 control
        // points (5, 5 or 4). Only U can exceed it.
        nurbs->SetDimensions(3, type, 1, type);
        EXPECT_TRUE(FbxNurbsParametersConsistent(*nurbs, 3));
        EXPECT_FALSE(FbxNurbsParametersConsistent(*nurbs, 2));
    }
    FbxNurbs* bare = FbxNurbs::Create(mManager, "bare");
    bare->SetOrders(1, 1);
    EXPECT_FALSE(FbxNurbsParametersConsistent(*bare, 0)) << "no knot vectors";
}

TEST_F(NurbsDataTestsTest, SurfaceKnotVectorsAndPoints) {
    // The unchanged surface passes; each of the next three differs from it by one step.
    EXPECT_TRUE(FbxNurbsSurfaceDataTest(*Surface(2, 2, FbxNurbsParameters::eOpen)));

    FbxNurbsSurface* zeroKnots = Surface(2, 2, FbxNurbsParameters::eOpen);
    // The U vector has 2 + 2 = 4 knots, so the value 0 comes four times where order 2 is the
    // limit.
    for (int32_t i = 0; i < zeroKnots->KnotCountU(); ++i) zeroKnots->KnotsU()[i] = 0.0;
    EXPECT_FALSE(FbxNurbsSurfaceDataTest(*zeroKnots)) << "a knot repeated past the order";

    FbxNurbsSurface* fewPoints = Surface(2, 2, FbxNurbsParameters::eOpen);
    // The dimensions still ask for 2 x 2 = 4 points.
    fewPoints->ResizeControlPoints(3);
    EXPECT_FALSE(FbxNurbsSurfaceDataTest(*fewPoints)) << "fewer points than U count x V count";

    FbxNurbsSurface* raisedOrder = Surface(2, 2, FbxNurbsParameters::eOpen);
    // Raising the order does not rebuild the vector: it keeps 4 knots where 2 open points of order
    // 3 need 5.
    raisedOrder->SetOrders(3, 2);
    EXPECT_FALSE(FbxNurbsSurfaceDataTest(*raisedOrder)) << "a knot vector made for the lower order";

    FbxNurbsSurface* noDimensions = FbxNurbsSurface::Create(mManager, "bare");
    noDimensions->SetOrders(2, 2);
    EXPECT_FALSE(FbxNurbsSurfaceDataTest(*noDimensions)) << "no knot vectors";
}

}  // namespace
}  // namespace vuvuvu
