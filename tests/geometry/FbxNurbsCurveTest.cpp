/*
 * Checks curves and the boundaries that group them, with objects made through the manager. A
 * curve's knot count follows from its points, order and form, so the order has to be set before
 * SetPointCountAndForm, which sizes the points and a zeroed knot vector together. Later changes to
 * the order or the points leave that vector alone, and several tests rest on this difference.
 * Boundaries hold their curves as connected source objects, so copying one affects the lifetime of
 * curves that others may share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "FbxGeometryTestSupport.h"
#include "vuvuvu/geometry/FbxBoundary.h"
#include "vuvuvu/geometry/FbxLine.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxProceduralGeometry.h"
#include "vuvuvu/geometry/FbxSubDiv.h"
#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

using NurbsCurveTest = GeometryTest;
// Tests the pointer and not the count, because a curve without a vector can still report knots:
// after ResetContent with five points the count is 4 and the pointer null.
std::vector<double> Knots(const FbxNurbsCurve& curve) {
    const double* knots = curve.Knots();
    return knots ? std::vector<double>(knots, knots + curve.KnotCount()) : std::vector<double>{};
}

TEST_F(NurbsCurveTest, ClassesOfTheOtherGeometryKinds) {
    const struct {
        const FbxClassHandle* id;
        const char* className;
        const char* subtype;
        int32_t attributeType;
    } kCases[] = {
        {&FbxNurbsCurve::ClassId, "FbxNurbsCurve", "NurbsCurve", 13},
        {&FbxTrimNurbsSurface::ClassId, "FbxTrimNurbsSurface", "TrimNurbsSurface", 14},
        {&FbxBoundary::ClassId, "FbxBoundary", "Boundary", 15},
        {&FbxSubDiv::ClassId, "FbxSubDiv", "Subdiv", 19},
        {&FbxLine::ClassId, "FbxLine", "Line", 21},
        {&FbxProceduralGeometry::ClassId, "FbxProceduralGeometry", nullptr, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.className);
        ASSERT_FALSE(c.id->IsNull());
        EXPECT_EQ(mManager->FindClassByName(c.className), *c.id);
        // FbxProceduralGeometry has no subtype here, so it is looked up by class name alone.
        if (c.subtype) {
            EXPECT_EQ(mManager->FindClassByTypeAndSubtype("Geometry", c.subtype), *c.id);
        }
        FbxObject* object = mManager->CreateObjectOfClass(*c.id, "made");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassHandle(), *c.id);
        EXPECT_TRUE(object->RuntimeClassInherits(FbxGeometry::ClassId));
        EXPECT_EQ(static_cast<FbxGeometry*>(object)->GetAttributeType(), c.attributeType);
    }
}

TEST_F(NurbsCurveTest, KnotCountsPerForm) {
    // Open curves have points + order knots, closed ones one more, and periodic ones points + 2 *
    // order - 1: for 4 points of order 3 that is 7, 8 and 9. The form 7 is none of the three; it
    // is stored as given and counted like an open curve.
    const struct {
        int32_t points, order, form, knots;
    } kCases[] = {
        {4, 3, FbxNurbsCurve::eOpen, 7},     {4, 3, FbxNurbsCurve::eClosed, 8},
        {4, 3, FbxNurbsCurve::ePeriodic, 9}, {4, 3, 7, 7},
        {0, 1, FbxNurbsCurve::eOpen, 1},     {2, 4, FbxNurbsCurve::ePeriodic, 9},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.points << " points, order " << c.order << ", form " << c.form);
        FbxNurbsCurve* curve = FbxNurbsCurve::Create(mManager, "curve");
        // Has to come first: a new curve has order -1, and the knots are sized from the order in
        // force when the points are set.
        curve->SetOrder(c.order);
        ASSERT_TRUE(curve->SetPointCountAndForm(c.points, c.form));
        EXPECT_EQ(curve->GetForm(), c.form);
        EXPECT_EQ(curve->ControlPointCount(), c.points);
        EXPECT_EQ(curve->KnotCount(), c.knots);
        EXPECT_EQ(Knots(*curve), std::vector<double>(static_cast<size_t>(c.knots), 0.0));
    }
}

TEST_F(NurbsCurveTest, ResetStateAndRefusedCounts) {
    FbxNurbsCurve* curve = FbxNurbsCurve::Create(mManager, "curve");
    auto expectReset = [&] {
        EXPECT_EQ(curve->GetOrder(), -1);
        EXPECT_EQ(curve->GetDimension(), 3);
        EXPECT_EQ(curve->GetForm(), FbxNurbsCurve::eOpen);
        EXPECT_TRUE(curve->IsRational());
        EXPECT_EQ(curve->Knots(), nullptr);
    };
    expectReset();
    // A reset curve's order -1 with no points asks for -1 knots.
    EXPECT_FALSE(curve->SetPointCountAndForm(0, FbxNurbsCurve::eOpen));
    expectReset();

    curve->SetOrder(4);
    ASSERT_TRUE(curve->SetPointCountAndForm(5, FbxNurbsCurve::eClosed));
    // Marks the last of 5 + 4 + 1 = 10 knots, so that a refused call which resized or cleared the
    // vector would show.
    curve->Knots()[9] = 1.0;
    const struct {
        int32_t order, points, form;
    } kRefused[] = {
        {4, -1, FbxNurbsCurve::eOpen},       // no negative point count
        {-3, 1, FbxNurbsCurve::ePeriodic},   // 1 - 6 - 1 knots
        {kIntMax, 1, FbxNurbsCurve::eOpen},  // more knots than an int32 counts
    };
    for (const auto& c : kRefused) {
        SCOPED_TRACE(::testing::Message() << "order " << c.order << ", " << c.points << " points");
        // The order itself is accepted, and only the sizing after it fails. The count stays at the
        // ten knots held, although 5 points, order -3 and the closed form would work out to 3.
        curve->SetOrder(c.order);
        EXPECT_FALSE(curve->SetPointCountAndForm(c.points, c.form));
        EXPECT_EQ(curve->ControlPointCount(), 5);
        EXPECT_EQ(curve->GetForm(), FbxNurbsCurve::eClosed);
        ASSERT_EQ(curve->KnotCount(), 10);
        EXPECT_EQ(curve->Knots()[9], 1.0);
    }

    // Moves the dimension and the rational flag off their defaults, so that the reset has
    // something to restore. The order and form already differ from theirs.
    curve->SetDimension(2);
    curve->SetRational(false);
    curve->ResetContent();
    expectReset();
    EXPECT_EQ(curve->KnotCount(), 4);  // the five points stay: 5 + (-1)
}

TEST_F(NurbsCurveTest, KnotCountNeverOutgrowsTheVector) {
    FbxNurbsCurve* curve = FbxNurbsCurve::Create(mManager, "curve");
    curve->SetOrder(3);
    ASSERT_TRUE(curve->SetPointCountAndForm(4, FbxNurbsCurve::eOpen));
    // Neither this nor the point put at index 9 resizes the knots. Ten points of order 6 would
    // call for 16, but the vector still has the 4 + 3 = 7 it was made with.
    curve->SetOrder(6);
    curve->PutControlPoint(FbxVec4(1.0, 2.0, 3.0, 1.0), 9);
    EXPECT_EQ(curve->ControlPointCount(), 10);
    // A reader sizing its copy of the file's knots by the count stays inside.
    EXPECT_EQ(curve->KnotCount(), 7);
}

TEST_F(NurbsCurveTest, RationalWeights) {
    // Weights are compared with 1 within a tolerance: 0.0000005 off on either side still counts as
    // 1, while 0.00001 off does not.
    const struct {
        double weight;
        bool rational;
    } kCases[] = {
        {1.0, false}, {1.0000005, false}, {0.9999995, false}, {1.00001, true}, {0.5, true}, {0.0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.weight);
        FbxNurbsCurve* curve = FbxNurbsCurve::Create(mManager, "curve");
        curve->SetOrder(2);
        ASSERT_TRUE(curve->SetPointCountAndForm(3, FbxNurbsCurve::eOpen));
        curve->PutControlPoint(FbxVec4(0.0, 0.0, 0.0, 1.0), 0);
        // A single point with another weight is enough. The answer comes from the weights and not
        // from the rational flag, which is true on a new curve even where false is expected here.
        curve->PutControlPoint(FbxVec4(1.0, 0.0, 0.0, c.weight), 1);
        curve->PutControlPoint(FbxVec4(2.0, 0.0, 0.0, 1.0), 2);
        EXPECT_EQ(curve->HasRationalWeights(), c.rational);
    }
}

TEST_F(NurbsCurveTest, CopyTakesShapeKnotsAndFlags) {
    FbxNurbsCurve* source = FbxNurbsCurve::Create(mManager, "source");
    source->SetOrder(3);
    source->SetDimension(2);
    source->SetRational(false);
    ASSERT_TRUE(source->SetPointCountAndForm(4, FbxNurbsCurve::eClosed));
    // Eight values, as many as a closed curve of 4 points and order 3 has, so the copy below fills
    // the curve's own vector exactly.
    const std::vector<double> knots = {0, 0, 0, 1, 2, 3, 3, 3};
    std::copy(knots.begin(), knots.end(), source->Knots());
    for (int32_t i = 0; i < 4; ++i) source->PutControlPoint(FbxVec4(i, 2.0 * i, 0.0, 1.0), i);

    FbxNurbsCurve* target = FbxNurbsCurve::Create(mManager, "target");
    // The target starts out larger, with 9 points and 9 + 10 - 1 = 18 knots, so the copy has to
    // shrink both arrays and not just overwrite their beginnings.
    target->SetOrder(5);
    ASSERT_TRUE(target->SetPointCountAndForm(9, FbxNurbsCurve::ePeriodic));
    target->CopyFrom(*source);
    EXPECT_EQ(target->GetOrder(), 3);
    EXPECT_EQ(target->GetDimension(), 2);
    EXPECT_EQ(target->GetForm(), FbxNurbsCurve::eClosed);
    EXPECT_FALSE(target->IsRational());
    EXPECT_EQ(Knots(*target), knots);
    ASSERT_EQ(target->ControlPointCount(), 4);
    EXPECT_EQ(target->ControlPointAt(3).Y(), 6.0);

    // A source whose points came without a knot vector gives zero knots.
    FbxNurbsCurve* bare = FbxNurbsCurve::Create(mManager, "bare");
    bare->SetOrder(2);
    bare->ResizeControlPoints(3);
    ASSERT_EQ(bare->Knots(), nullptr);
    // The source has no vector to copy, so the size comes from its shape, 3 points + order 2 = 5,
    // and the target's earlier eight knots must not show through.
    target->CopyFrom(*bare);
    EXPECT_EQ(Knots(*target), std::vector<double>(5, 0.0));

    // Another class leaves the curve as it is.
    FbxLine* line = FbxLine::Create(mManager, "line");
    target->CopyFrom(*line);
    EXPECT_EQ(target->KnotCount(), 5);
    EXPECT_EQ(target->GetOrder(), 2);
}

TEST_F(NurbsCurveTest, BoundaryCurvesInConnectionOrder) {
    FbxBoundary* boundary = FbxBoundary::Create(mManager, "boundary");
    EXPECT_EQ(PropertyNames(*boundary).back(), "OuterBoundary");
    EXPECT_FALSE(FbxAttributeBool(boundary->OuterBoundary));
    FbxNurbsCurve* curves[3] = {FbxNurbsCurve::Create(mManager, "c0"), FbxNurbsCurve::Create(mManager, "c1"),
                                FbxNurbsCurve::Create(mManager, "c2")};
    boundary->AttachSourceObject(curves[0]);
    // Sits between two curves to show that the count and the index skip sources of other classes:
    // the third connection is still curve 1.
    boundary->AttachSourceObject(FbxLine::Create(mManager, "not a curve"));
    boundary->AttachSourceObject(curves[1]);
    boundary->AttachSourceObject(curves[2]);
    EXPECT_EQ(boundary->CurveCount(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(boundary->CurveAt(i), curves[i]);
    EXPECT_EQ(boundary->CurveAt(3), nullptr);
    EXPECT_EQ(boundary->CurveAt(-1), nullptr);

    FbxStoreBool(boundary->OuterBoundary, true);
    // The flag was set to true just before, so reading false proves that the reset restores the
    // default.
    boundary->ResetOuterBoundary();
    EXPECT_FALSE(FbxAttributeBool(boundary->OuterBoundary));
}

TEST_F(NurbsCurveTest, BoundaryCopyDestroysItsOwnCurvesOnly) {
    FbxBoundary* source = FbxBoundary::Create(mManager, "source");
    FbxBoundary* target = FbxBoundary::Create(mManager, "target");
    FbxNurbsCurve* sourceCurve = FbxNurbsCurve::Create(mManager, "kept");
    source->AttachSourceObject(sourceCurve);
    FbxStoreBool(source->OuterBoundary, true);
    // The shared curve goes with the target's: the curve objects are destroyed,
    // not only disconnected.
    FbxNurbsCurve* shared = FbxNurbsCurve::Create(mManager, "shared");
    target->AttachSourceObject(FbxNurbsCurve::Create(mManager, "own"));
    target->AttachSourceObject(shared);
    source->AttachSourceObject(shared);
    // Taken once everything is made and connected, so the difference after the copy is just the
    // objects that CopyFrom destroys: "own" and "shared".
    const int32_t objects = mManager->GetObjectCount();

    target->CopyFrom(*source);
    EXPECT_EQ(mManager->GetObjectCount(), objects - 2);
    // The target takes over the flag but none of the source's curves. The source drops from two
    // curves to one, because the shared one no longer exists and its connection went with it.
    EXPECT_EQ(target->CurveCount(), 0);
    EXPECT_EQ(source->CurveCount(), 1);
    EXPECT_EQ(source->CurveAt(0), sourceCurve);
    EXPECT_TRUE(FbxAttributeBool(target->OuterBoundary));
}

}  // namespace
}  // namespace vuvuvu
