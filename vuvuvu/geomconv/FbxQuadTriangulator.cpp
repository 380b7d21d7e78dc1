#include "vuvuvu/geomconv/FbxQuadTriangulator.h"

#include <cmath>

#include "vuvuvu/geomconv/FbxPolygonTriangulator.h"
#include "vuvuvu/geomconv/FbxTriangulationGeometry.h"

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

// The enclosing triangle's top, left and right corners after the quad's points.
void EncloseQuad(FbxVec2d points[kVertexCount]) {
    FbxRect2 box = FbxRect2::FromPoint(points[0]);
    for (int32_t i = 1; i < kQuadCorners; ++i) box.Extend(points[i]);
    const FbxVec2d centre = box.Center();
    const double d = 2.0 * FbxDistance2d(centre, FbxVec2d(box.maxX, box.maxY));
    points[4] = FbxVec2d(centre.X(), centre.Y() + 2.0 * d);
    points[5] = FbxVec2d(centre.X() - kQuadSqrt3 * d, centre.Y() - d);
    points[6] = FbxVec2d(centre.X() + kQuadSqrt3 * d, centre.Y() - d);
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

    // The triangles of quad points only, in face order from each recorded half-edge.
    bool EmitQuadTriangles(int32_t triangles[6]) const {
        int32_t written = 0;
        for (int32_t face = 0; face < mFaceCount; ++face) {
            const int8_t e0 = mFaceEdge[face];
            const int8_t e1 = mEdges[e0].next;
            const int8_t e2 = mEdges[e1].next;
            const int8_t corners[3] = {mEdges[e0].origin, mEdges[e1].origin, mEdges[e2].origin};
            if (corners[0] >= kQuadCorners || corners[1] >= kQuadCorners || corners[2] >= kQuadCorners)
                continue;
            if (written == 6) return false;
            for (int8_t corner : corners) triangles[written++] = corner;
        }
        return written == 6;
    }

    int32_t DecisionCount() const { return mDecisionCount; }

    bool HasSides() const {
        // Per vertex, the vertices its half-edges run to, in one pass.
        uint8_t ends[kVertexCount] = {};
        for (int32_t h = 0; h < mEdgeCount; ++h) ends[mEdges[h].origin] |= uint8_t(1u << End(int8_t(h)));
        for (int8_t k = 0; k < kQuadCorners; ++k)
            if ((ends[k] & (1u << ((k + 1) % kQuadCorners))) == 0) return false;
        return true;
    }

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
    if (!IsStrictlyConvex(points)) return false;
    FbxVec2d vertices[kVertexCount];
    for (int32_t i = 0; i < kQuadCorners; ++i) vertices[i] = points[i];
    EncloseQuad(vertices);
    if (mSkips > 0) {
        --mSkips;
    } else if (mTraceLength > 0) {
        if (FollowsTrace(vertices)) {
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
    Decision decisions[kMaxDecisions];
    QuadMesh mesh(decisions, kMaxDecisions);
    // With all four sides in place nothing is forced in, and the outside faces
    // the triangulator removes all touch the enclosing triangle.
    if (!mesh.Build(vertices) || !mesh.HasSides() || !mesh.EmitQuadTriangles(triangles)) return false;
    if (mesh.DecisionCount() <= kMaxDecisions) {
        mTraceLength = mesh.DecisionCount();
        for (int32_t i = 0; i < mTraceLength; ++i) mTrace[i] = decisions[i];
        for (int32_t i = 0; i < 6; ++i) mTraceTriangles[i] = triangles[i];
    }
    return true;
}

bool FbxQuadTriangulator::FollowsTrace(const FbxVec2d vertices[7]) const {
    for (int32_t i = 0; i < mTraceLength; ++i)
        if (Decide(mTrace[i], vertices) != mTrace[i].outcome) return false;
    return true;
}

}  // namespace vuvuvu
