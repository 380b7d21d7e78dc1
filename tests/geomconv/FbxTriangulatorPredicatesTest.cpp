#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "vuvuvu/geomconv/internal/FbxHalfEdgeMesh.h"
#include "vuvuvu/geomconv/internal/FbxPolygonTriangulator.h"
#include "vuvuvu/geomconv/internal/FbxTriangulationGeometry.h"

namespace vuvuvu::triangulator_predicates_test {

using T = FbxPolygonTriangulator;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FbxTriangulatorPredicatesTest, SideAnswersTheSameForEitherDirectionOfTheLine) {
    struct Case {
        FbxVec2d p, p1, p2;
        T::LineSide expected;
    } cases[] = {
        {{0, 0}, {1, 1}, {2, 2}, T::kOnLine},
        {{0, 0}, {2, 2}, {1, 1}, T::kOnLine},
        {{0, 1}, {0, 0}, {1, 0}, T::kLeftOfLine},
        {{0, 1}, {1, 0}, {0, 0}, T::kRightOfLine},
        {{0, -1}, {0, 0}, {1, 0}, T::kRightOfLine},
        // Equal x: the greater y is the greater end.
        {{-1, 0}, {0, 0}, {0, 1}, T::kLeftOfLine},
        {{-1, 0}, {0, 1}, {0, 0}, T::kRightOfLine},
        // Equal ends make no line.
        {{3, 4}, {1, 1}, {1, 1}, T::kOnLine},
        {{kNaN, 0}, {0, 0}, {1, 0}, T::kOnLine},
        {{0, 1}, {kNaN, 0}, {1, 0}, T::kOnLine},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::Side(c.p, c.p1, c.p2), c.expected)
            << c.p.X() << "," << c.p.Y() << " against " << c.p1.X() << "," << c.p1.Y() << " -> " << c.p2.X()
            << "," << c.p2.Y();

    // Near a line, rounding would make a formula taken from either end disagree
    // with itself; computing from the greater end mirrors the answer exactly.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::uniform_real_distribution<double> along(0.0, 1.0);
    for (int i = 0; i < 2000; ++i) {
        const FbxVec2d a(coordinate(random), coordinate(random));
        const FbxVec2d b(coordinate(random), coordinate(random));
        const double t = along(random);
        const FbxVec2d p(a.X() + t * (b.X() - a.X()), a.Y() + t * (b.Y() - a.Y()));
        const T::LineSide forward = T::Side(p, a, b);
        const T::LineSide backward = T::Side(p, b, a);
        const T::LineSide mirrored = forward == T::kOnLine       ? T::kOnLine
                                     : forward == T::kLeftOfLine ? T::kRightOfLine
                                                                 : T::kLeftOfLine;
        ASSERT_EQ(backward, mirrored) << i;
    }
}

TEST(FbxTriangulatorPredicatesTest, PointInTriangleNamesTheFirstEdgeItLiesBeyond) {
    const FbxVec2d t0(0, 0), t1(1, 0), t2(0, 1);
    struct Case {
        FbxVec2d p;
        FbxWinding winding;
        T::TrianglePlace expected;
    } cases[] = {
        {{0, 0}, FbxWinding::CounterClockwise, T::kInTriangle},
        {{0.5, 0}, FbxWinding::CounterClockwise, T::kInTriangle},
        {{0.25, 0.25}, FbxWinding::CounterClockwise, T::kInTriangle},
        {{0.5, -1}, FbxWinding::CounterClockwise, T::kBeyondEdge01},
        // On the line of the first edge but beyond the triangle.
        {{2, 0}, FbxWinding::CounterClockwise, T::kBeyondEdge12},
        {{1, 1}, FbxWinding::CounterClockwise, T::kBeyondEdge12},
        {{-1, 0.5}, FbxWinding::CounterClockwise, T::kBeyondEdge20},
        // Beyond two edges: the first in the order t0t1, t1t2, t2t0 answers.
        {{-1, -1}, FbxWinding::CounterClockwise, T::kBeyondEdge01},
        // Read as clockwise, every point strictly inside is beyond the first edge.
        {{0.25, 0.25}, FbxWinding::Clockwise, T::kBeyondEdge01},
        {{0.5, -1}, FbxWinding::Clockwise, T::kBeyondEdge12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::PointInTriangle(c.p, t0, t1, t2, c.winding), c.expected) << c.p.X() << "," << c.p.Y();

    // A clockwise triangle read as clockwise.
    EXPECT_EQ(T::PointInTriangle({0.25, 0.25}, t0, t2, t1, FbxWinding::Clockwise), T::kInTriangle);
    EXPECT_EQ(T::PointInTriangle({-1, 0.5}, t0, t2, t1, FbxWinding::Clockwise), T::kBeyondEdge01);
    // Three equal corners: every point lies on all three lines.
    for (FbxVec2d p : {FbxVec2d(0, 0), FbxVec2d(5, -3)})
        EXPECT_EQ(T::PointInTriangle(p, {2, 2}, {2, 2}, {2, 2}, FbxWinding::CounterClockwise),
                  T::kOnEveryEdgeLine);
    // Collinear corners: a point on their line but not on the first edge's answers
    // inside, one on the first edge's line only when all three agree.
    EXPECT_EQ(T::PointInTriangle({5, 0}, {0, 0}, {1, 0}, {2, 0}, FbxWinding::CounterClockwise),
              T::kOnEveryEdgeLine);
    EXPECT_EQ(T::PointInTriangle({5, 0}, {0, 0}, {0, 0}, {2, 0}, FbxWinding::CounterClockwise),
              T::kOnEveryEdgeLine);
}

TEST(FbxTriangulatorPredicatesTest, SwapTestFlipsWhenTheOppositeAnglesExceedHalfATurn) {
    const FbxVec2d p(0, 0), q(2, 0);
    struct Case {
        const char* name;
        FbxVec2d c, d;
        bool expected;
    } cases[] = {
        {"both acute", {1, 2}, {1, -2}, false},
        {"both obtuse", {1, 0.5}, {1, -0.5}, true},
        // A right angle at D: the sines decide (126.9 + 90 degrees).
        {"obtuse and right", {1, 0.5}, {1, -1}, true},
        {"obtuse and acute, sum below", {1, 0.5}, {1, -3}, false},
        {"not a number", {1, kNaN}, {1, -3}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(T::SwapTest(p, q, c.c, c.d), c.expected) << c.name;
    // Four points on one circle with right angles at C and D: both cosines are 0,
    // so the edge stays.
    EXPECT_FALSE(T::SwapTest({0, 0}, {1, 1}, {1, 0}, {0, 1}));
    EXPECT_FALSE(T::SwapTest({1, 1}, {0, 0}, {0, 1}, {1, 0}));
}

TEST(FbxTriangulatorPredicatesTest, InCircleComparesTheDeterminantWithTheTolerance) {
    // The unit circle through A, B, C, counter-clockwise. The determinant is 2
    // for the centre and -34 for (3, 3).
    const FbxVec2d a(1, 0), b(0, 1), c(-1, 0);
    struct Case {
        FbxVec2d d;
        double tolerance;
        T::CirclePlace expected;
    } cases[] = {
        {{0, 0}, 0.0, T::kInsideCircle},
        {{0, 0}, 2.0, T::kInsideCircle},
        {{0, 0}, 2.5, T::kNearCircle},
        {{3, 3}, 0.0, T::kOutsideCircle},
        {{3, 3}, 34.0, T::kOutsideCircle},
        {{3, 3}, 34.5, T::kNearCircle},
        // Exactly on the circle: the determinant is 0, which counts as inside
        // without a tolerance.
        {{0, -1}, 0.0, T::kInsideCircle},
        {{0, -1}, 1e-9, T::kNearCircle},
    };
    for (const Case& k : cases)
        EXPECT_EQ(T::InCircle(a, b, c, k.d, k.tolerance), k.expected)
            << k.d.X() << "," << k.d.Y() << " tolerance " << k.tolerance;
    // Four corners of a square lie on one circle: exactly 0, whatever the order.
    EXPECT_EQ(T::InCircle({0, 0}, {1, 0}, {1, 1}, {0, 1}, 0.0), T::kInsideCircle);
    EXPECT_EQ(T::InCircle({0, 0}, {1, 0}, {1, 1}, {0, 1}, 1e-300), T::kNearCircle);
}

TEST(FbxTriangulatorPredicatesTest, BoxesAndIntervals) {
    FbxRect2 box = FbxRect2::FromPoint({0, 0});
    box.Extend({1, 1});
    box.Extend({0.5, 0.25});
    EXPECT_EQ(box.minX, 0.0);
    EXPECT_EQ(box.maxY, 1.0);
    EXPECT_EQ(box.Center().X(), 0.5);
    EXPECT_EQ(box.Center().Y(), 0.5);
    FbxRect2 empty;
    EXPECT_TRUE(empty.IsEmpty());
    empty.Extend({5, 5});
    EXPECT_TRUE(empty.IsEmpty());

    struct Code {
        FbxVec2d p;
        int32_t expected;
    } codes[] = {{{0.5, 0.5}, 0}, {{-1, 0.5}, 1}, {{2, 0.5}, 2}, {{0.5, -1}, 4},
                 {{0.5, 2}, 8},   {{-1, -1}, 5},  {{2, 2}, 10},  {{1, 1}, 0}};
    for (const Code& c : codes) EXPECT_EQ(box.OutCode(c.p), c.expected) << c.p.X() << "," << c.p.Y();

    using S = FbxRect2::SegmentClass;
    struct Segment {
        FbxVec2d p, q;
        S expected;
    } segments[] = {
        {{-1, 0}, {-2, 3}, S::BeyondOneSide},    {{-1, -1}, {2, -2}, S::BeyondOneSide},
        {{0.2, 0.2}, {0.8, 0.9}, S::Inside},     {{0.5, 0.5}, {3, 3}, S::OneEndInside},
        {{-1, 0.5}, {2, 0.5}, S::OppositeSides}, {{0.5, 2}, {0.5, -1}, S::OppositeSides},
        {{-1, 0.5}, {0.5, 2}, S::AcrossACorner}, {{-1, -1}, {2, 2}, S::AcrossACorner},
    };
    for (const Segment& s : segments) EXPECT_EQ(box.ClassifySegment(s.p, s.q), s.expected);

    FbxInterval interval = FbxInterval::FromValue(2.0);
    T::GrowInterval(interval, 1.0);
    T::GrowInterval(interval, 1.5);
    EXPECT_EQ(interval.min, 1.0);
    EXPECT_EQ(interval.max, 2.0);
    const FbxInterval unit{0, 1};
    // Touching at one end is no overlap without a tolerance.
    EXPECT_FALSE(T::IntervalsOverlap(unit, {1, 2}, 0.0));
    EXPECT_TRUE(T::IntervalsOverlap(unit, {1, 2}, 0.5));
    EXPECT_FALSE(T::IntervalsOverlap(unit, {-2, 0}, 0.0));
    EXPECT_TRUE(T::IntervalsOverlap(unit, {0.5, 0.6}, 0.0));
    EXPECT_TRUE(T::IntervalsOverlap(unit, FbxInterval{}, 0.0));
    EXPECT_TRUE(T::IntervalsOverlap(FbxInterval{}, unit, 0.0));

    EXPECT_TRUE(T::PointsNear2({0, 0}, {0.5, -0.5}, 0.6));
    EXPECT_FALSE(T::PointsNear2({0, 0}, {0.5, -0.6}, 0.6));
    EXPECT_TRUE(T::PointsNear3({0, 0, 0}, {0.1, 0.1, 0.1}, 0.2));
    EXPECT_FALSE(T::PointsNear3({0, 0, 0}, {0.1, 0.1, 0.3}, 0.2));
    EXPECT_EQ(FbxDistance2d({0, 0}, {3, 4}), 5.0);
}

TEST(FbxTriangulatorPredicatesTest, VectorsLinesAndPlanes) {
    EXPECT_DOUBLE_EQ(FbxTriangulationTolerances::kParallel, 3.046174197867056e-14);
    EXPECT_DOUBLE_EQ(FbxDegToRad(180.0), 3.141592653589793);

    const FbxVec3d cross = FbxVec3d::Cross({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(cross.z, 1.0);
    EXPECT_EQ(FbxVec3d::DistanceSquared({1, 2, 3}, {2, 4, 6}), 14.0);

    const FbxUnitVec3 unit = FbxUnitVec3::FromVector({3, 4, 0});
    EXPECT_TRUE(unit.valid);
    EXPECT_DOUBLE_EQ(unit.x, 0.6);
    EXPECT_DOUBLE_EQ(unit.y, 0.8);
    // Squared length 1e-26, not above 1e-24.
    const FbxUnitVec3 tooShort = FbxUnitVec3::FromVector({1e-13, 0, 0});
    EXPECT_FALSE(tooShort.valid);
    EXPECT_EQ(tooShort.x, 0.0);
    EXPECT_TRUE(FbxUnitVec3::FromVector({1e-11, 0, 0}).valid);

    const FbxSegment3 segment = T::MakeSegment({1, 1, 0}, {3, 1, 0});
    EXPECT_EQ(segment.direction.x, 2.0);
    EXPECT_EQ(T::SegmentPointAt(segment, 0.5).x, 2.0);
    EXPECT_EQ(FbxSegmentParameter({2, 5, 0}, segment), 0.5);
    const FbxSegmentProjection projection = FbxProjectOnSegment({4, -3, 0}, segment);
    EXPECT_EQ(projection.t, 1.5);
    EXPECT_EQ(projection.foot.x, 4.0);
    EXPECT_EQ(projection.foot.y, 1.0);
    // A direction shorter than 1e-12 projects everything to 0.
    EXPECT_EQ(FbxProjectionRatio({1, 0, 0}, {1e-13, 0, 0}), 0.0);

    const FbxLine3 xAxis = FbxLine3::FromSegment(T::MakeSegment({0, 0, 0}, {5, 0, 0}));
    const FbxPlane3 plane{{2, 7, 7}, FbxUnitVec3::FromVector({1, 0, 0})};
    EXPECT_EQ(plane.Offset(), -2.0);
    FbxVec3d point;
    ASSERT_TRUE(FbxLinePlaneIntersect(xAxis, plane, 1e-9, point));
    EXPECT_EQ(point.x, 2.0);
    const FbxPlane3 parallelPlane{{0, 1, 0}, FbxUnitVec3::FromVector({0, 1, 0})};
    EXPECT_FALSE(FbxLinePlaneIntersect(xAxis, parallelPlane, 1e-9, point));
    EXPECT_EQ(point.x, 0.0);

    const FbxLine3 vertical = FbxLine3::FromSegment(T::MakeSegment({1, -1, 0}, {1, 3, 0}));
    ASSERT_TRUE(FbxLineIntersect(xAxis, vertical, FbxTriangulationTolerances::kParallel, point));
    EXPECT_DOUBLE_EQ(point.x, 1.0);
    EXPECT_DOUBLE_EQ(point.y, 0.0);
    const FbxLine3 shifted = FbxLine3::FromSegment(T::MakeSegment({0, 1, 0}, {5, 1, 0}));
    EXPECT_FALSE(FbxLineIntersect(xAxis, shifted, FbxTriangulationTolerances::kParallel, point));
}

TEST(FbxTriangulatorPredicatesTest, SegmentIntersectionWithItsTolerances) {
    const FbxVec2d p(0, 0), q(1, 0);
    struct Case {
        const char* name;
        FbxVec2d r, s;
        bool intersects, singlePoint;
    } cases[] = {
        {"collinear, touching end to end", {1, 0}, {2, 0}, false, false},
        {"collinear, overlapping", {0.5, 0}, {2, 0}, true, false},
        {"collinear, overlapping less than the tolerance", {1 - 5e-7, 0}, {2, 0}, true, true},
        {"collinear, apart", {2, 0}, {3, 0}, false, false},
        {"proper crossing", {0.5, -1}, {0.5, 1}, true, true},
        {"through an end", {1, -1}, {1, 1}, true, true},
        {"within the tolerance beyond an end", {1.0000005, -1}, {1.0000005, 1}, true, true},
        {"beyond the tolerance", {1.000002, -1}, {1.000002, 1}, false, true},
        {"short of the other segment", {0.5, 0.5}, {0.5, 1}, false, true},
        {"parallel", {0, 1}, {1, 1}, false, false},
        {"too short to normalise", {0.5, 0}, {0.5 + 1e-13, 0}, false, false},
    };
    for (const Case& c : cases) {
        const FbxSegmentIntersection result = FbxSegmentIntersect(p, q, c.r, c.s, 1e-6);
        EXPECT_EQ(result.intersects, c.intersects) << c.name;
        EXPECT_EQ(result.singlePoint, c.singlePoint) << c.name;
    }
}

TEST(FbxTriangulatorPredicatesTest, EdgeCrossedCountsSinglePointContactsOnly) {
    FbxHalfEdgeMesh mesh;
    FbxHalfEdgeMesh::Vertex* a = mesh.AddVertex(0, 0, 0);
    FbxHalfEdgeMesh::Vertex* b = mesh.AddVertex(1, 0, 0);
    FbxHalfEdgeMesh::Vertex* c = mesh.AddVertex(0, 1, 0);
    const FbxHalfEdgeMesh::HalfEdge* edge = mesh.AddTriangle(a, b, c)->halfEdge;
    const FbxHalfEdgeMesh::HalfEdge* slanted = edge->next;  // (1, 0) to (0, 1)
    struct Case {
        const FbxHalfEdgeMesh::HalfEdge* edge;
        FbxVec2d from, to;
        bool expected;
    } cases[] = {
        {edge, {0.5, -1}, {0.5, 1}, true},                       // across
        {edge, {-1, -1}, {2, -1}, false},                        // the box rejects it at once
        {edge, {0.5, 0}, {3, 0}, false},                         // collinear over a stretch
        {edge, {1, 0}, {3, 0}, false},                           // collinear, end to end
        {edge, {1 - 5e-7, 0}, {3, 0}, true},                     // collinear over less than the tolerance
        {slanted, {0.5, -0.5 - 1e-7}, {1.5, 0.5 - 1e-7}, true},  // within the tolerance beyond (1, 0)
        {slanted, {0.5, -0.5 - 1e-5}, {1.5, 0.5 - 1e-5}, false},
        // The box takes no tolerance: a segment wholly beyond one side of it is
        // never crossed, however near.
        {edge, {1.0000005, -1}, {1.0000005, 1}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(T::EdgeCrossed(k.edge, k.from, k.to), k.expected) << k.from.X() << "," << k.from.Y();
}

}  // namespace vuvuvu::triangulator_predicates_test
