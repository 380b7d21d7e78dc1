#pragma once
// Cuts one planar polygon into triangles: a Delaunay triangulation of all its
// points inside a large enclosing triangle (incremental insertion with edge
// flips), with every loop edge forced in (the triangles a missing edge crosses
// are merged and both sides triangulated again), the triangles outside the
// loops removed, and the rest returned as triples of point indices.
//
// The output order is part of the contract: the mesh's face-list order after all
// steps, each triangle from its face's recorded half-edge. It follows from the
// insertion order, the order of the legalisations and how every mesh edit places
// its faces, so each of those is kept exactly.
//
// One triangulator serves any number of polygons, one after another: every call
// starts over, but the mesh keeps its pool chunks and the lists their blocks, so
// a warm triangulator allocates nothing for a polygon no larger than the ones
// before. Point location is quadratic at worst: callers keep very large polygons
// away.
// Internal to the library: the geometry conversion's triangulator, not in vuvuvu/vuvuvu.h.

#include <cstdint>
#include <span>

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geomconv/internal/FbxHalfEdgeMesh.h"
#include "vuvuvu/geomconv/internal/FbxReusableArray.h"
#include "vuvuvu/geomconv/internal/FbxTriangulationGeometry.h"

namespace vuvuvu {

// Which way the loops to keep run: the region kept lies to the left of every
// closed loop's edges when counter-clockwise, to the right when clockwise.
enum class FbxWinding : int32_t { Clockwise = 0, CounterClockwise = 1 };

class FbxPolygonTriangulator {
public:
    using Vertex = FbxHalfEdgeMesh::Vertex;
    using HalfEdge = FbxHalfEdgeMesh::HalfEdge;
    using Face = FbxHalfEdgeMesh::Face;

    // Side's answers.
    enum LineSide : int32_t { kOnLine = 0, kLeftOfLine = 1, kRightOfLine = 2 };
    // PointInTriangle's answers: inside or on the boundary, beyond one of the
    // edges t0t1, t1t2, t2t0, or on the lines of all three (a degenerate triangle).
    enum TrianglePlace : int32_t {
        kInTriangle = 1,
        kBeyondEdge01 = 2,
        kBeyondEdge12 = 3,
        kBeyondEdge20 = 4,
        kOnEveryEdgeLine = -1,
    };
    // InCircle's answers: the determinant within the tolerance of zero, below it
    // (outside a counter-clockwise circle), or otherwise (inside).
    enum CirclePlace : int32_t { kNearCircle = 12, kOutsideCircle = 11, kInsideCircle = 1 };

    FbxPolygonTriangulator() = default;
    FbxPolygonTriangulator(const FbxPolygonTriangulator&) = delete;
    FbxPolygonTriangulator& operator=(const FbxPolygonTriangulator&) = delete;

    // Points are inserted from sequentialStart on in plain order, then every fifth
    // point below it from 0, then the others below it. Loop k is the next
    // loopSizes[k] entries of loopIndices; a loop whose last entry equals its first
    // is closed. The output is cleared and receives three point indices per
    // triangle; the result is whether it holds one. Three points always give
    // 0, 1, 2. Fewer than three points, a start outside 0 .. n, a loop index
    // outside 0 .. n - 1, or sizes that are negative or run past the indices give
    // false with nothing done.
    bool Triangulate(std::span<const FbxVec2d> points, int32_t sequentialStart,
                     std::span<const int32_t> loopIndices, std::span<const int32_t> loopSizes,
                     FbxWinding winding, FbxReusableArray<int32_t>& output);
    // The geometry conversion's call: the polygon's corners in order, running
    // counter-clockwise, as one closed loop, inserted 0, 5, 10, ... then the rest.
    bool TriangulatePolygon(std::span<const FbxVec2d> points, FbxReusableArray<int32_t>& output);

    // The mesh of the last call, null before the first.
    const FbxHalfEdgeMesh* Mesh() const { return mMesh.get(); }

    // --- Predicates ---
    // Where p lies against the directed line P1→P2, computed from the
    // lexicographically greater end so that swapping the ends mirrors the answer
    // exactly. On the line, or with a coordinate not a number: kOnLine.
    static LineSide Side(const FbxVec2d& p, const FbxVec2d& p1, const FbxVec2d& p2);
    static TrianglePlace PointInTriangle(const FbxVec2d& p, const FbxVec2d& t0, const FbxVec2d& t1,
                                         const FbxVec2d& t2, FbxWinding winding);
    // Whether the edge PQ between the triangles PQC and QPD must be flipped: the
    // angles at C and D add up to more than 180 degrees (for counter-clockwise P, Q, C).
    static bool SwapTest(const FbxVec2d& p, const FbxVec2d& q, const FbxVec2d& c, const FbxVec2d& d);
    static CirclePlace InCircle(const FbxVec2d& a, const FbxVec2d& b, const FbxVec2d& c, const FbxVec2d& d,
                                double tolerance);
    // Whether the segment a-b crosses the edge: properly, within the edge-crossing
    // distance beyond an end, or collinear over less than that distance.
    static bool EdgeCrossed(const HalfEdge* edge, const FbxVec2d& a, const FbxVec2d& b);

    static void GrowInterval(FbxInterval& interval, double v);
    // True when either is empty; touching ends do not overlap without a tolerance.
    static bool IntervalsOverlap(const FbxInterval& i, const FbxInterval& j, double tolerance);
    static bool PointsNear2(const FbxVec2d& a, const FbxVec2d& b, double tolerance);
    static bool PointsNear3(const FbxVec3d& a, const FbxVec3d& b, double tolerance);
    static FbxSegment3 MakeSegment(const FbxVec3d& a, const FbxVec3d& b);
    static FbxVec3d SegmentPointAt(const FbxSegment3& segment, double t);

private:
    struct RetriangulateTask {
        Face* face;
        HalfEdge* edge;
    };

    static bool CheckArguments(std::span<const FbxVec2d> points, int32_t sequentialStart,
                               std::span<const int32_t> loopIndices, std::span<const int32_t> loopSizes);
    static FbxVec2d Point(const Vertex* v) { return {v->x, v->y}; }
    Vertex* AddMappedVertex(int32_t pointIndex, double x, double y);
    void Reset();
    void Prepare(std::span<const FbxVec2d> points);
    void BuildEnclosingTriangle(std::span<const FbxVec2d> points, FbxVec2d corners[3]) const;
    bool InsertPoints(std::span<const FbxVec2d> points, int32_t sequentialStart);
    Face* Locate(const FbxVec2d& p, Face* start) const;
    Face* LocateExhaustive(const FbxVec2d& p) const;
    bool Legalize(HalfEdge* edge, const Vertex* v);
    bool NeedsFlip(const HalfEdge* edge) const;
    bool InsertConstraints(std::span<const int32_t> loopIndices, std::span<const int32_t> loopSizes);
    bool InsertConstraintEdge(Vertex* a, Vertex* b);
    void CollectFan(const Vertex* a);
    HalfEdge* FirstCrossing(const Vertex* a, const Vertex* b) const;
    bool Retriangulate(Face* face, HalfEdge* edge);
    bool RetriangulateOne(const RetriangulateTask& task);
    void RemoveOutside(std::span<const int32_t> loopIndices, std::span<const int32_t> loopSizes);
    void CollectCornerFaces(const HalfEdge* incoming, const HalfEdge* outgoing, uint32_t stamp);
    bool Emit(FbxReusableArray<int32_t>& output) const;
    // A stamp no face of the current mesh carries yet.
    uint32_t NextStamp() { return ++mStamp; }

    int32_t mPointCount = 0;
    bool mCounterClockwise = true;
    FbxOwned<FbxHalfEdgeMesh> mMesh;
    // The vertex of every point index; the enclosing triangle's are n, n+1, n+2.
    FbxReusableArray<Vertex*> mVertexTable;
    // The fan of a vertex, then the edges a constraint crosses.
    FbxReusableArray<HalfEdge*> mScratch;
    // Edges whose first legalisation is under way.
    FbxReusableArray<HalfEdge*> mLegalizeStack;
    FbxReusableArray<RetriangulateTask> mRetriangulateStack;
    FbxReusableArray<Face*> mOutsideFaces;
    FbxReusableArray<int32_t> mPolygonLoop;
    uint32_t mStamp = 0;
};

// The predicates every insertion runs many times over, inline; every expression
// is evaluated in the order written, as the answers at exact zeros depend on it.
inline FbxPolygonTriangulator::LineSide FbxPolygonTriangulator::Side(const FbxVec2d& p, const FbxVec2d& p1,
                                                                     const FbxVec2d& p2) {
    // On equal ends, or a comparison with a value that is not a number, P2 is the greater.
    const bool firstIsGreater = p1.X() > p2.X() || (p1.X() == p2.X() && p1.Y() > p2.Y());
    const FbxVec2d& greater = firstIsGreater ? p1 : p2;
    const FbxVec2d& other = firstIsGreater ? p2 : p1;
    const double det =
        (p.X() - greater.X()) * (other.Y() - greater.Y()) - (other.X() - greater.X()) * (p.Y() - greater.Y());
    if (det > 0.0) return firstIsGreater ? kRightOfLine : kLeftOfLine;
    if (det < 0.0) return firstIsGreater ? kLeftOfLine : kRightOfLine;
    return kOnLine;
}

inline FbxPolygonTriangulator::TrianglePlace FbxPolygonTriangulator::PointInTriangle(
    const FbxVec2d& p, const FbxVec2d& t0, const FbxVec2d& t1, const FbxVec2d& t2, FbxWinding winding) {
    const LineSide outside = winding == FbxWinding::CounterClockwise ? kRightOfLine : kLeftOfLine;
    const LineSide b = Side(p, t0, t1);
    if (b == outside) return kBeyondEdge01;
    const LineSide c = Side(p, t1, t2);
    if (c == outside) return kBeyondEdge12;
    const LineSide d = Side(p, t2, t0);
    if (d == outside) return kBeyondEdge20;
    if (c == kOnLine && d == kOnLine) return b != kOnLine ? kInTriangle : kOnEveryEdgeLine;
    return kInTriangle;
}

inline bool FbxPolygonTriangulator::SwapTest(const FbxVec2d& p, const FbxVec2d& q, const FbxVec2d& c,
                                             const FbxVec2d& d) {
    const double cosC = (q.Y() - c.Y()) * (p.Y() - c.Y()) + (q.X() - c.X()) * (p.X() - c.X());
    const double cosD = (q.Y() - d.Y()) * (p.Y() - d.Y()) + (q.X() - d.X()) * (p.X() - d.X());
    if (cosC >= 0.0 && cosD >= 0.0) return false;
    if (cosC < 0.0 && cosD < 0.0) return true;
    const double sinC = (q.Y() - c.Y()) * (p.X() - c.X()) - (p.Y() - c.Y()) * (q.X() - c.X());
    const double sinD = (p.Y() - d.Y()) * (q.X() - d.X()) - (q.Y() - d.Y()) * (p.X() - d.X());
    // A sum that is not a number flips too.
    return !(sinD * cosC + sinC * cosD >= 0.0);
}

}  // namespace vuvuvu
