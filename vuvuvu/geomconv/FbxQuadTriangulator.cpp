#include "vuvuvu/geomconv/internal/FbxQuadTriangulator.h"

#include <cmath>

#include "vuvuvu/geomconv/internal/FbxPolygonTriangulator.h"
#include "vuvuvu/geomconv/internal/FbxTriangulationGeometry.h"

namespace vuvuvu {
namespace {

// √3 as the triangulator takes it; the enclosing triangle must be its, bit for bit.
constexpr double kQuadSqrt3 = 1.732050807568;
constexpr int32_t kQuadCorners = 4;
// The quad's points, then the enclosing triangle's top, left and right corners.
constexpr int32_t kVertexCount = 7;
// One triangle, then three new half-edge pairs and two new faces per point.
constexpr int32_t kMaxHalfEdges = 3 + 6 * kQuadCorners;
constexpr int32_t kMaxFaces = 1 + 2 * kQuadCorners;
constexpr int32_t kMaxPendingFlips = 32;
constexpr int8_t kNone = -1;

using Triangulator = FbxPolygonTriangulator;
using Decision = FbxQuadTriangulator::Decision;

// The larger of two finite numbers, without a library call.
inline double LargerOf(double a, double b) {
    return a > b ? a : b;
}

// The quad's box: its centre, its diagonal and its largest coordinate.
struct QuadBox {
    FbxVec2d centre;
    double span;
    double magnitude;
};

// The enclosing triangle's top, left and right corners after the quad's points.
QuadBox EncloseQuad(FbxVec2d points[kVertexCount]) {
    FbxRect2 box = FbxRect2::FromPoint(points[0]);
    for (int32_t i = 1; i < kQuadCorners; ++i) box.Extend(points[i]);
    const FbxVec2d centre = box.Center();
    const double d = 2.0 * FbxDistance2d(centre, FbxVec2d(box.maxX, box.maxY));
    points[4] = FbxVec2d(centre.X(), centre.Y() + 2.0 * d);
    points[5] = FbxVec2d(centre.X() - kQuadSqrt3 * d, centre.Y() - d);
    points[6] = FbxVec2d(centre.X() + kQuadSqrt3 * d, centre.Y() - d);
    const double magnitude = LargerOf(LargerOf(std::fabs(box.minX), std::fabs(box.maxX)),
                                      LargerOf(std::fabs(box.minY), std::fabs(box.maxY)));
    return {centre, d, magnitude};
}

// Which kept tests a quad of nearly the kept quad's shape may take as answered.
//
// Every test's sign comes from a value of degree 2 (a line test's determinant,
// a swap test's cosines and sines) or 4 (the swap test's sum) in differences of
// the seven points. Moved to the box centre c and divided by the box diagonal
// d, the quad points lie within 0.5 of the origin and the triangle's corners at
// (0, 2), (-1.732, -1) and (1.732, -1), each moved by its rounding, at most
// 2^-53 (M / d + 4) for the largest coordinate M. Every difference is then below
// 5 per coordinate and every degree-2 value below 50 (in units of d^2). So:
// - rounding: a degree-2 value computed as the triangulator does is off by at
//   most 4.01u * 50 < 256u d^2 (u = 2^-53: one rounding per difference, product
//   and sum); a degree-4 sum by at most 2 * (2 * 50 * 200u + 2500u) + 5000u <
//   65536u d^4;
// - shape: moving every point by at most D per coordinate moves a degree-2
//   value by at most 2 * (4 * 5 D + 4 D^2) < 64 D and a degree-4 sum by at most
//   2 * (2 * 50 * 41 D + (41 D)^2) < 16384 D.
// A kept value v of the kept quad (diagonal d) with |v| >= 2 (error + slope * D)
// d^k therefore has a true value of that sign at least slope * D d^k from zero,
// and any quad within D of its shape (rounding of both shapes and both
// triangles included) computes the same sign: the factor 2 covers the
// rounding of these bounds themselves. Spans from 2^-200 and coordinates up
// to 2^200 keep every degree-4 value clear of underflow and overflow.
constexpr double kUnitRoundoff = 0x1p-53;
constexpr double kMaxShapeDistance = 0x1p-28;
constexpr double kClearDegree2 = 2 * (256 * kUnitRoundoff + 64 * kMaxShapeDistance);
constexpr double kClearDegree4 = 2 * (65536 * kUnitRoundoff + 16384 * kMaxShapeDistance);
constexpr double kMinShapeSpan = 0x1p-200;
constexpr double kMaxShapeMagnitude = 0x1p200;

// False when the quad's numbers are out of the range the bounds hold for.
bool ShapeOf(const FbxVec2d points[kQuadCorners], const QuadBox& box, FbxQuadTriangulator::Shape& shape) {
    if (!(box.span >= kMinShapeSpan) || !(box.magnitude <= kMaxShapeMagnitude)) return false;
    const double scale = 1.0 / box.span;
    for (int32_t i = 0; i < kQuadCorners; ++i) {
        shape.x[i] = (points[i].X() - box.centre.X()) * scale;
        shape.y[i] = (points[i].Y() - box.centre.Y()) * scale;
    }
    // The triangle's corners, then the three roundings of each coordinate above.
    shape.slack = 2 * kUnitRoundoff * (box.magnitude * scale + 4) + 0x1p-48;
    return true;
}

bool IsCloseShape(const FbxQuadTriangulator::Shape& a, const FbxQuadTriangulator::Shape& b) {
    double distance = 0.0;
    for (int32_t i = 0; i < kQuadCorners; ++i)
        distance = LargerOf(distance, LargerOf(std::fabs(a.x[i] - b.x[i]), std::fabs(a.y[i] - b.y[i])));
    return distance + a.slack + b.slack <= kMaxShapeDistance;
}

// A degree-2 value as the triangulator's tests compute them: two products of
// differences, summed.
bool IsClearOfTie(double value, double unit) {
    return std::fabs(value) >= kClearDegree2 * unit;
}

// Whether every value the test's answer came from is clear of a tie.
bool IsClearDecision(const Decision& decision, const FbxVec2d points[kVertexCount], double span) {
    const double unit = span * span;
    const FbxVec2d& a = points[decision.a];
    const FbxVec2d& b = points[decision.b];
    const FbxVec2d& c = points[decision.c];
    const FbxVec2d& d = points[decision.d];
    if (decision.kind == Decision::kPlace) {
        // The line tests it ran: up to the side it lies beyond, or all three.
        const FbxVec2d* corners[4] = {&b, &c, &d, &b};
        const int32_t sides =
            decision.outcome >= Triangulator::kBeyondEdge01 && decision.outcome <= Triangulator::kBeyondEdge20
                ? decision.outcome - Triangulator::kBeyondEdge01 + 1
                : 3;
        for (int32_t side = 0; side < sides; ++side) {
            const FbxVec2d& from = *corners[side];
            const FbxVec2d& to = *corners[side + 1];
            const double det =
                (to.X() - from.X()) * (a.Y() - from.Y()) - (to.Y() - from.Y()) * (a.X() - from.X());
            if (!IsClearOfTie(det, unit)) return false;
        }
        return true;
    }
    const double cosC = (b.Y() - c.Y()) * (a.Y() - c.Y()) + (b.X() - c.X()) * (a.X() - c.X());
    const double cosD = (b.Y() - d.Y()) * (a.Y() - d.Y()) + (b.X() - d.X()) * (a.X() - d.X());
    if (!IsClearOfTie(cosC, unit) || !IsClearOfTie(cosD, unit)) return false;
    if ((cosC < 0.0) == (cosD < 0.0)) return true;
    const double sinC = (b.Y() - c.Y()) * (a.X() - c.X()) - (a.Y() - c.Y()) * (b.X() - c.X());
    const double sinD = (a.Y() - d.Y()) * (b.X() - d.X()) - (b.Y() - d.Y()) * (a.X() - d.X());
    return std::fabs(sinD * cosC + sinC * cosD) >= kClearDegree4 * unit * unit;
}

// A decision taken again on other points. Inline: a quad that follows the
// kept trace runs some twenty of them and little else.
inline int8_t Decide(const Decision& decision, const FbxVec2d points[kVertexCount]) {
    const FbxVec2d& a = points[decision.a];
    const FbxVec2d& b = points[decision.b];
    const FbxVec2d& c = points[decision.c];
    const FbxVec2d& d = points[decision.d];
    if (decision.kind == Decision::kPlace)
        return int8_t(Triangulator::PointInTriangle(a, b, c, d, FbxWinding::CounterClockwise));
    return int8_t(Triangulator::SwapTest(a, b, c, d));
}

// The half-edge mesh of four points in their enclosing triangle, with the face
// order and recorded half-edges of FbxHalfEdgeMesh's edits. Faces are never
// deleted here, so the face list is the order of allocation.
class QuadMesh {
public:
    // Every decision taken is written to the trace while it has room; the
    // count goes on past it.
    QuadMesh(Decision* trace, int32_t room) : mTrace(trace), mTraceRoom(room) {}

    // False when the insertion leaves the path this table follows.
    bool Build(const FbxVec2d points[kVertexCount]) {
        for (int32_t i = 0; i < kVertexCount; ++i) mPoints[i] = points[i];
        AddTriangle(4, 5, 6);
        int8_t start = InsertVertex(0, 0);
        for (int8_t point = 1; point < kQuadCorners; ++point) {
            const int8_t face = Locate(point, start);
            if (face == kNone) return false;
            start = InsertVertex(face, point);
            // The sides facing the new point, from its first half-edge around it.
            int8_t around[kMaxFaces];
            int32_t count = 0;
            const int8_t first = mVertexEdge;
            int8_t h = first;
            do {
                around[count++] = h;
                h = mEdges[mEdges[h].prev].twin;
            } while (h != first && h != kNone && count < kMaxFaces);
            if (h != first) return false;
            for (int32_t i = 0; i < count; ++i)
                if (!Legalize(mEdges[around[i]].next, point)) return false;
        }
        return true;
    }

    // The triangles of quad points only, in face order from each recorded
    // half-edge; false unless there are two and they hold the four sides as the
    // quad runs. Then nothing is forced in, and every face the triangulator
    // removes, swept around each corner from the side coming in to the side
    // going out, lies outside them: only faces touching the enclosing triangle.
    // A mesh turned inside out by overflowing tests holds the sides the other
    // way round and is left to the triangulator.
    bool EmitQuadTriangles(int32_t triangles[6]) const {
        int32_t written = 0;
        int32_t sides = 0;
        for (int32_t face = 0; face < mFaceCount; ++face) {
            const int8_t e0 = mFaceEdge[face];
            const int8_t e1 = mEdges[e0].next;
            const int8_t e2 = mEdges[e1].next;
            const int8_t corners[3] = {mEdges[e0].origin, mEdges[e1].origin, mEdges[e2].origin};
            if (corners[0] >= kQuadCorners || corners[1] >= kQuadCorners || corners[2] >= kQuadCorners)
                continue;
            if (written == 6) return false;
            for (int32_t k = 0; k < 3; ++k) {
                triangles[written++] = corners[k];
                if (corners[(k + 1) % 3] == (corners[k] + 1) % kQuadCorners) ++sides;
            }
        }
        return written == 6 && sides == kQuadCorners;
    }

    int32_t DecisionCount() const { return mDecisionCount; }

private:
    struct HalfEdge {
        int8_t origin;
        int8_t next;
        int8_t prev;
        int8_t twin;
        int8_t face;
    };

    int8_t End(int8_t h) const { return mEdges[mEdges[h].next].origin; }

    int8_t Take(Decision::Kind kind, int8_t a, int8_t b, int8_t c, int8_t d) {
        Decision decision{kind, a, b, c, d, 0};
        decision.outcome = Decide(decision, mPoints);
        if (mDecisionCount < mTraceRoom) mTrace[mDecisionCount] = decision;
        ++mDecisionCount;
        return decision.outcome;
    }

    int8_t NewHalfEdge(int8_t origin, int8_t face) {
        mEdges[mEdgeCount] = {origin, kNone, kNone, kNone, face};
        return int8_t(mEdgeCount++);
    }
    void SetTwins(int8_t a, int8_t b) {
        mEdges[a].twin = b;
        mEdges[b].twin = a;
    }
    // A half-edge from a to b or from b to a.
    bool JoinedEitherWay(int8_t a, int8_t b) const {
        for (int32_t h = 0; h < mEdgeCount; ++h) {
            const int8_t origin = mEdges[h].origin;
            if ((origin == a || origin == b) && End(int8_t(h)) == (origin == a ? b : a)) return true;
        }
        return false;
    }

    // The enclosing triangle: no twins yet.
    void AddTriangle(int8_t a, int8_t b, int8_t c) {
        const int8_t face = int8_t(mFaceCount++);
        const int8_t ab = NewHalfEdge(a, face);
        const int8_t bc = NewHalfEdge(b, face);
        const int8_t ca = NewHalfEdge(c, face);
        mEdges[ab].next = bc;
        mEdges[bc].next = ca;
        mEdges[ca].next = ab;
        mEdges[ab].prev = ca;
        mEdges[bc].prev = ab;
        mEdges[ca].prev = bc;
        mFaceEdge[face] = ab;
    }

    // The face becomes a fan around the new vertex, one triangle per side from its
    // recorded half-edge on: the face keeps the first, the others are appended.
    // Answers the face that holds the vertex's first half-edge (the face itself).
    int8_t InsertVertex(int8_t face, int8_t v) {
        const int8_t first = mFaceEdge[face];
        int8_t firstVx = kNone;
        int8_t previousYv = kNone;
        int8_t q = first;
        do {
            const int8_t oldNext = mEdges[q].next;
            const int8_t qy = mEdges[oldNext].origin;
            const int8_t triangle = q == first ? face : int8_t(mFaceCount++);
            mFaceEdge[triangle] = q;
            const int8_t yv = NewHalfEdge(qy, triangle);
            const int8_t vx = NewHalfEdge(v, triangle);
            mEdges[q].face = triangle;
            mEdges[q].next = yv;
            mEdges[yv].prev = q;
            mEdges[yv].next = vx;
            mEdges[vx].prev = yv;
            mEdges[vx].next = q;
            mEdges[q].prev = vx;
            if (q == first) {
                mVertexEdge = vx;
                firstVx = vx;
            } else {
                SetTwins(vx, previousYv);
            }
            previousYv = yv;
            q = oldNext;
        } while (q != first);
        SetTwins(firstVx, previousYv);
        return face;
    }

    // The walk of the triangulator's point location; none where it would fall
    // back to its exhaustive search.
    int8_t Locate(int8_t point, int8_t start) {
        const int32_t limit = mFaceCount;
        int32_t steps = 0;
        int8_t face = start;
        for (;;) {
            const int8_t e0 = mFaceEdge[face];
            const int8_t e1 = mEdges[e0].next;
            const int8_t e2 = mEdges[e1].next;
            const auto place = Triangulator::TrianglePlace(
                Take(Decision::kPlace, point, mEdges[e0].origin, mEdges[e1].origin, mEdges[e2].origin));
            if (place == Triangulator::kInTriangle) return face;
            if (place == Triangulator::kOnEveryEdgeLine) return kNone;
            const int8_t side = place == Triangulator::kBeyondEdge01   ? e0
                                : place == Triangulator::kBeyondEdge12 ? e1
                                                                       : e2;
            const int8_t across = mEdges[side].twin;
            if (across == kNone) return kNone;
            face = mEdges[across].face;
            if (++steps > limit) return kNone;
        }
    }

    bool NeedsFlip(int8_t e) {
        const int8_t twin = mEdges[e].twin;
        if (twin == kNone) return false;
        return Take(Decision::kSwap, mEdges[e].origin, End(e), mEdges[mEdges[e].prev].origin,
                    mEdges[mEdges[twin].prev].origin) != 0;
    }

    bool FlipEdge(int8_t e) {
        const int8_t t = mEdges[e].twin;
        if (t == kNone || mEdges[e].face == mEdges[t].face) return false;
        const int8_t bc = mEdges[e].next;
        const int8_t ca = mEdges[e].prev;
        const int8_t ad = mEdges[t].next;
        const int8_t db = mEdges[t].prev;
        const int8_t c = mEdges[ca].origin;
        const int8_t d = mEdges[db].origin;
        if (JoinedEitherWay(c, d)) return false;
        const int8_t first = mEdges[e].face;
        const int8_t second = mEdges[t].face;
        mEdges[e].origin = c;
        mEdges[t].origin = d;
        mEdges[e].next = db;
        mEdges[db].prev = e;
        mEdges[db].next = bc;
        mEdges[bc].prev = db;
        mEdges[bc].next = e;
        mEdges[e].prev = bc;
        mEdges[db].face = first;
        mFaceEdge[first] = e;
        mEdges[t].next = ca;
        mEdges[ca].prev = t;
        mEdges[ca].next = ad;
        mEdges[ad].prev = ca;
        mEdges[ad].next = t;
        mEdges[t].prev = ad;
        mEdges[ca].face = second;
        mFaceEdge[second] = t;
        return true;
    }

    int8_t FaceHalfEdgeFrom(int8_t face, int8_t v) const {
        const int8_t first = mFaceEdge[face];
        int8_t h = first;
        do {
            if (mEdges[h].origin == v) return h;
            h = mEdges[h].next;
        } while (h != first);
        return kNone;
    }

    // The triangulator's legalisation, flip for flip; false where it would
    // refuse a flip.
    bool Legalize(int8_t edge, int8_t v) {
        int8_t pending[kMaxPendingFlips];
        int32_t pendingCount = 0;
        int8_t current = edge;
        for (;;) {
            if (NeedsFlip(current)) {
                if (!FlipEdge(current) || pendingCount == kMaxPendingFlips) return false;
                pending[pendingCount++] = current;
                const int8_t from = FaceHalfEdgeFrom(mEdges[current].face, v);
                if (from == kNone) return false;
                current = mEdges[from].next;
                continue;
            }
            if (pendingCount == 0) return true;
            const int8_t flipped = pending[--pendingCount];
            const int8_t from = FaceHalfEdgeFrom(mEdges[mEdges[flipped].twin].face, v);
            if (from == kNone) return false;
            current = mEdges[from].next;
        }
    }

    FbxVec2d mPoints[kVertexCount];
    HalfEdge mEdges[kMaxHalfEdges];
    int8_t mFaceEdge[kMaxFaces];
    int32_t mEdgeCount = 0;
    int32_t mFaceCount = 0;
    // The first half-edge of the vertex inserted last.
    int8_t mVertexEdge = kNone;
    Decision* mTrace;
    int32_t mTraceRoom;
    int32_t mDecisionCount = 0;
};

// Every corner strictly left of every side, by the triangulator's own test.
bool IsStrictlyConvex(const FbxVec2d points[4]) {
    for (int32_t k = 0; k < kQuadCorners; ++k) {
        const FbxVec2d& a = points[k];
        const FbxVec2d& b = points[(k + 1) % kQuadCorners];
        if (Triangulator::Side(points[(k + 2) % kQuadCorners], a, b) != Triangulator::kLeftOfLine ||
            Triangulator::Side(points[(k + 3) % kQuadCorners], a, b) != Triangulator::kLeftOfLine)
            return false;
    }
    return true;
}

}  // namespace

bool FbxQuadTriangulator::Triangulate(const FbxVec2d points[4], int32_t triangles[6]) {
    for (int32_t i = 0; i < kQuadCorners; ++i)
        if (!std::isfinite(points[i].X()) || !std::isfinite(points[i].Y())) return false;
    FbxVec2d vertices[kVertexCount];
    for (int32_t i = 0; i < kQuadCorners; ++i) vertices[i] = points[i];
    const QuadBox box = EncloseQuad(vertices);
    Shape shape;
    const bool hasShape = ShapeOf(points, box, shape);
    if (mSkips > 0) {
        --mSkips;
    } else if (mTraceLength > 0) {
        const bool close = hasShape && mHasShape && IsCloseShape(shape, mShape);
        if (close ? FollowsCloseTests(vertices) : FollowsTrace(vertices)) {
            for (int32_t i = 0; i < 6; ++i) triangles[i] = mTraceTriangles[i];
            mMisses = 0;
            ++mTracedAnswers;
            return true;
        }
        // Quads unlike each other do not try the trace for a while, longer
        // after every miss in a row.
        if (mMisses < kMaxSkipShift) ++mMisses;
        mSkips = (1 << mMisses) - 1;
    }
    if (!IsStrictlyConvex(points)) return false;
    Decision decisions[kMaxDecisions];
    QuadMesh mesh(decisions, kMaxDecisions);
    if (!mesh.Build(vertices) || !mesh.EmitQuadTriangles(triangles)) return false;
    if (mesh.DecisionCount() <= kMaxDecisions)
        KeepTrace(decisions, mesh.DecisionCount(), triangles, vertices, hasShape ? &shape : nullptr,
                  box.span);
    return true;
}

void FbxQuadTriangulator::KeepTrace(const Decision* decisions, int32_t count, const int32_t triangles[6],
                                    const FbxVec2d vertices[7], const Shape* shape, double span) {
    mTraceLength = count;
    for (int32_t i = 0; i < count; ++i) mTrace[i] = decisions[i];
    for (int32_t i = 0; i < 6; ++i) mTraceTriangles[i] = triangles[i];
    mHasShape = shape != nullptr;
    mCloseTestsSorted = false;
    if (!mHasShape) return;
    mShape = *shape;
    for (int32_t i = 0; i < kVertexCount; ++i) mKeptVertices[i] = vertices[i];
    mKeptSpan = span;
}

bool FbxQuadTriangulator::FollowsTrace(const FbxVec2d vertices[7]) const {
    for (int32_t i = 0; i < mTraceLength; ++i)
        if (Decide(mTrace[i], vertices) != mTrace[i].outcome) return false;
    return true;
}

bool FbxQuadTriangulator::FollowsCloseTests(const FbxVec2d vertices[7]) {
    // Sorted only now: quads unlike each other keep a trace each and never need it.
    if (!mCloseTestsSorted) {
        mCloseTestCount = 0;
        for (int32_t i = 0; i < mTraceLength; ++i)
            if (!IsClearDecision(mTrace[i], mKeptVertices, mKeptSpan))
                mCloseTests[mCloseTestCount++] = mTrace[i];
        mCloseTestsSorted = true;
    }
    for (int32_t i = 0; i < mCloseTestCount; ++i)
        if (Decide(mCloseTests[i], vertices) != mCloseTests[i].outcome) return false;
    return true;
}

}  // namespace vuvuvu
