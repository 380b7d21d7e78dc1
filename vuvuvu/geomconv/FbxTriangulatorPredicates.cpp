// The triangulator's geometric decisions. Every expression is evaluated in the
// order written; the answers at exact zeros depend on it.

#include <cmath>

#include "vuvuvu/geomconv/internal/FbxPolygonTriangulator.h"

namespace vuvuvu {

// The determinant is positive for d inside the circle when a, b, c run counter-clockwise; a
// clockwise triple flips the sign. With a (0,0), b (1,0), c (0,1), the centre (0.5,0.5) gives 0.5,
// and (1,1), on the circle, gives 0.
FbxPolygonTriangulator::CirclePlace FbxPolygonTriangulator::InCircle(const FbxVec2d& a, const FbxVec2d& b,
                                                                     const FbxVec2d& c, const FbxVec2d& d,
                                                                     double tolerance) {
    const double adx = a.X() - d.X();
    const double ady = a.Y() - d.Y();
    const double bdx = b.X() - d.X();
    const double bdy = b.Y() - d.Y();
    const double cdx = c.X() - d.X();
    const double cdy = c.Y() - d.Y();
    const double ad2 = adx * adx + ady * ady;
    const double bd2 = bdx * bdx + bdy * bdy;
    const double cd2 = cdx * cdx + cdy * cdy;
    const double det =
        bd2 * (cdx * ady - cdy * adx) + (cdy * bdx - cdx * bdy) * ad2 + cd2 * (bdy * adx - bdx * ady);
    // Both comparisons are strict, so with tolerance 0 nothing is near and a determinant of
    // exactly 0 counts as inside. RetriangulateOne passes 0 and therefore moves on to the later of
    // two corners on one circle.
    if (tolerance > std::fabs(det)) return kNearCircle;
    if (tolerance > det) return kOutsideCircle;
    return kInsideCircle;
}

void FbxPolygonTriangulator::GrowInterval(FbxInterval& interval, double v) {
    // An empty interval stays empty, so it has to be seeded with a first value before it can grow.
    if (interval.IsEmpty()) return;
    if (v < interval.min) interval.min = v;
    if (v > interval.max) interval.max = v;
}

bool FbxPolygonTriangulator::IntervalsOverlap(const FbxInterval& i, const FbxInterval& j, double tolerance) {
    if (i.IsEmpty() || j.IsEmpty()) return true;
    // Strict on both sides: with tolerance 0, intervals that merely touch, such as 0..1 and 1..2,
    // do not overlap.
    return j.max > i.min - tolerance && j.min < i.max + tolerance;
}

bool FbxPolygonTriangulator::PointsNear2(const FbxVec2d& a, const FbxVec2d& b, double tolerance) {
    // A per-axis test, so the accepted area is a square around b, not a disc. With tolerance 0
    // even equal points are not near.
    return std::fabs(a.X() - b.X()) < tolerance && std::fabs(a.Y() - b.Y()) < tolerance;
}

bool FbxPolygonTriangulator::PointsNear3(const FbxVec3d& a, const FbxVec3d& b, double tolerance) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
           std::fabs(a.z - b.z) < tolerance;
}

FbxSegment3 FbxPolygonTriangulator::MakeSegment(const FbxVec3d& a, const FbxVec3d& b) {
    // The direction keeps its length, which is what makes parameter 1 land on b.
    return {a, FbxVec3d::Difference(b, a)};
}

FbxVec3d FbxPolygonTriangulator::SegmentPointAt(const FbxSegment3& segment, double t) {
    return FbxVec3d::PointAt(segment.origin, t, segment.direction);
}

// Works in the parameters of both segments: collinear ones are compared as ranges along p-q,
// others through the crossing of their carrying lines. singlePoint can be true while intersects is
// false, when the lines cross outside the segments, so callers need to read both.
FbxSegmentIntersection FbxSegmentIntersect(const FbxVec2d& p, const FbxVec2d& q, const FbxVec2d& r,
                                           const FbxVec2d& s, double tolerance) {
    using Triangulator = FbxPolygonTriangulator;
    FbxSegmentIntersection result;
    const FbxVec3d p3 = FbxVec3d::FromPoint2(p);
    const FbxVec3d r3 = FbxVec3d::FromPoint2(r);
    const FbxVec3d s3 = FbxVec3d::FromPoint2(s);
    const FbxSegment3 first = Triangulator::MakeSegment(p3, FbxVec3d::FromPoint2(q));
    const FbxSegment3 second = Triangulator::MakeSegment(r3, s3);
    const FbxLine3 line1 = FbxLine3::FromSegment(first);
    const FbxLine3 line2 = FbxLine3::FromSegment(second);
    if (!line1.direction.valid || !line2.direction.valid) return result;

    const FbxSegmentProjection onR = FbxProjectOnSegment(r3, first);
    const FbxSegmentProjection onS = FbxProjectOnSegment(s3, first);
    const double distanceR = FbxVec3d::DistanceSquared(r3, onR.foot);
    const double distanceS = FbxVec3d::DistanceSquared(s3, onS.foot);
    const double squaredTolerance = tolerance * tolerance;
    // Both ends of r-s must lie within the tolerance of the line through p-q. The projections are
    // not clamped, so r-s may lie far beyond p or q and still get here.
    if (squaredTolerance > std::fabs(distanceR) && squaredTolerance > std::fabs(distanceS)) {
        // Collinear: the overlap of the parameter ranges decides.
        FbxInterval range = FbxInterval::FromValue(onR.t);
        Triangulator::GrowInterval(range, onS.t);
        // Tolerance 0 means collinear segments that only meet end to end, such as 0..1 and 1..2,
        // are not reported as an overlap.
        if (!Triangulator::IntervalsOverlap(FbxInterval{0.0, 1.0}, range, 0.0)) return result;
        // Clips the range to p-q. For p-q from x = 0 to 10 and r-s from 4 to 12, the range
        // 0.4..1.2 becomes 0.4..1.
        const double low = range.min > 0.0 ? range.min : 0.0;
        const double high = range.max < 1.0 ? range.max : 1.0;
        // The parameter bound is relative to the length of p-q, so on a long segment the point
        // distance must agree before the overlap counts as one point.
        if (high - low < 0.001 &&
            Triangulator::PointsNear3(Triangulator::SegmentPointAt(first, low),
                                      Triangulator::SegmentPointAt(first, high), tolerance))
            result.singlePoint = true;
        result.intersects = true;
        return result;
    }

    FbxVec3d crossing;
    if (!FbxLineIntersect(line1, line2, FbxTriangulationTolerances::kParallel, crossing)) return result;
    result.singlePoint = true;
    const FbxVec2d crossing2{crossing.x, crossing.y};
    const double h = FbxSegmentParameter(crossing, first);
    const double k = FbxSegmentParameter(crossing, second);
    // A parameter outside 0..1 is still accepted when the crossing lies within the tolerance of
    // the end it overshoots. A NaN parameter fails every comparison and is refused.
    const auto accepts = [&](double t, const FbxVec2d& start, const FbxVec2d& end) {
        if (t >= 0.0 && t <= 1.0) return true;
        if (t < 0.0) return Triangulator::PointsNear2(crossing2, start, tolerance);
        return t > 1.0 && Triangulator::PointsNear2(crossing2, end, tolerance);
    };
    result.intersects = accepts(h, p, q) && accepts(k, r, s);
    return result;
}

bool FbxPolygonTriangulator::EdgeCrossed(const HalfEdge* edge, const FbxVec2d& a, const FbxVec2d& b) {
    const FbxVec2d x = Point(edge->origin);
    const FbxVec2d y = Point(FbxHalfEdgeMesh::End(edge));
    FbxRect2 box = FbxRect2::FromPoint(x);
    box.Extend(y);
    // This rejection has no tolerance: a segment wholly beyond one side of the edge's box is
    // refused even if it is closer than kEdgeCrossingDistance.
    if (box.ClassifySegment(a, b) == FbxRect2::SegmentClass::BeyondOneSide) return false;
    const FbxSegmentIntersection crossing =
        FbxSegmentIntersect(x, y, a, b, FbxTriangulationTolerances::kEdgeCrossingDistance);
    // Requiring a single point keeps a segment that runs along the edge from counting as crossing
    // it. A touch at an end of the edge does count.
    return crossing.intersects && crossing.singlePoint;
}

}  // namespace vuvuvu
