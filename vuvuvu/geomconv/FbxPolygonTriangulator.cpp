#include "vuvuvu/geomconv/internal/FbxPolygonTriangulator.h"

#include <cstddef>

namespace vuvuvu {

namespace {

// √3 to twelve decimals, not the full double: the enclosing triangle's corners,
// and through them every later decision, depend on the exact value.
constexpr double kSqrt3 = 1.732050807568;

// The order in which the points are inserted: s, s+1, ..., n-1, then 0, 5, 10, ...
// below s, then the other indices below s. Spreading the first points over the
// polygon keeps the walks of point location short.
class InsertionOrder {
public:
    InsertionOrder(int32_t pointCount, int32_t sequentialStart)
        : mStart(sequentialStart), mTailLength(pointCount - sequentialStart) {
        mPhase = mTailLength >= 1 ? Phase::Tail : Phase::Fifths;
    }

    int32_t First() const { return mPhase == Phase::Tail ? mStart : 0; }

    // Called exactly n - 1 times after First, which visits every index once.
    int32_t Next() {
        if (mPhase == Phase::Tail) {
            if (++mCounter < mTailLength) return mStart + mCounter;
            mCounter = -5;
            mPhase = Phase::Fifths;
        }
        if (mPhase == Phase::Fifths) {
            mCounter += 5;
            if (mCounter < mStart) return mCounter;
            mCounter = -1;
            mPhase = Phase::Rest;
        }
        do {
            ++mCounter;
        } while (mCounter % 5 == 0 && mCounter < mStart);
        return mCounter < mStart ? mCounter : -1;
    }

private:
    enum class Phase { Tail, Fifths, Rest };

    int32_t mStart;
    int32_t mTailLength;
    int32_t mCounter = 0;
    Phase mPhase;
};

}  // namespace

bool FbxPolygonTriangulator::CheckArguments(std::span<const FbxVec2d> points, int32_t sequentialStart,
                                            std::span<const int32_t> loopIndices,
                                            std::span<const int32_t> loopSizes) {
    // The vertex table holds the points and the enclosing triangle's three corners.
    if (points.size() < 3 || points.size() > size_t{INT32_MAX} - 3) return false;
    const int32_t n = int32_t(points.size());
    if (sequentialStart < 0 || sequentialStart > n) return false;
    for (int32_t index : loopIndices)
        if (index < 0 || index >= n) return false;
    uint64_t covered = 0;
    for (int32_t size : loopSizes) {
        if (size < 0) return false;
        covered += uint64_t(size);
        if (covered > loopIndices.size()) return false;
    }
    return true;
}

bool FbxPolygonTriangulator::Triangulate(std::span<const FbxVec2d> points, int32_t sequentialStart,
                                         std::span<const int32_t> loopIndices,
                                         std::span<const int32_t> loopSizes, FbxWinding winding,
                                         FbxReusableArray<int32_t>& output) {
    output.Clear();
    if (!CheckArguments(points, sequentialStart, loopIndices, loopSizes)) return false;
    mPointCount = int32_t(points.size());
    mCounterClockwise = winding == FbxWinding::CounterClockwise;
    if (mPointCount == 3) {
        // A triangle is itself, whatever its points and loops.
        Reset();
        mVertexTable.Resize(3);
        for (int32_t i = 0; i < 3; ++i) AddMappedVertex(i, points[i].X(), points[i].Y());
        mMesh->AddTriangle(mVertexTable[0], mVertexTable[1], mVertexTable[2]);
        Emit(output);
        return true;
    }
    Prepare(points);
    if (!InsertPoints(points, sequentialStart) || !InsertConstraints(loopIndices, loopSizes)) {
        output.Clear();
        return false;
    }
    RemoveOutside(loopIndices, loopSizes);
    return Emit(output);
}

bool FbxPolygonTriangulator::TriangulatePolygon(std::span<const FbxVec2d> points,
                                                FbxReusableArray<int32_t>& output) {
    if (points.size() < 3 || points.size() > size_t{INT32_MAX} - 3) {
        output.Clear();
        return false;
    }
    const int32_t n = int32_t(points.size());
    mPolygonLoop.Resize(n + 2);
    for (int32_t i = 0; i < n; ++i) mPolygonLoop[i] = i;
    mPolygonLoop[n] = 0;
    // The loop's size rides behind it.
    mPolygonLoop[n + 1] = n + 1;
    const std::span<const int32_t> loop(mPolygonLoop.Data(), size_t(n) + 2);
    return Triangulate(points, n, loop.first(size_t(n) + 1), loop.last(1), FbxWinding::CounterClockwise,
                       output);
}

FbxPolygonTriangulator::Vertex* FbxPolygonTriangulator::AddMappedVertex(int32_t pointIndex, double x,
                                                                        double y) {
    Vertex* v = mMesh->AddVertex(x, y, 0.0);
    v->pointIndex = pointIndex;
    mVertexTable[pointIndex] = v;
    return v;
}

void FbxPolygonTriangulator::Reset() {
    if (mMesh) {
        mMesh->Reset();
    } else {
        mMesh = FbxMakeOwned<FbxHalfEdgeMesh>();
    }
    mVertexTable.Clear();
    mStamp = 0;
}

void FbxPolygonTriangulator::BuildEnclosingTriangle(std::span<const FbxVec2d> points,
                                                    FbxVec2d corners[3]) const {
    FbxRect2 box = FbxRect2::FromPoint(points[0]);
    for (size_t i = 1; i < points.size(); ++i) box.Extend(points[i]);
    const FbxVec2d centre = box.Center();
    // The box's diagonal: the radius of the triangle's inscribed circle.
    const double d = 2.0 * FbxDistance2d(centre, FbxVec2d(box.maxX, box.maxY));
    const FbxVec2d left(centre.X() - kSqrt3 * d, centre.Y() - d);
    const FbxVec2d right(centre.X() + kSqrt3 * d, centre.Y() - d);
    corners[0] = FbxVec2d(centre.X(), centre.Y() + 2.0 * d);
    corners[1] = mCounterClockwise ? left : right;
    corners[2] = mCounterClockwise ? right : left;
}

void FbxPolygonTriangulator::Prepare(std::span<const FbxVec2d> points) {
    Reset();
    FbxVec2d corners[3];
    BuildEnclosingTriangle(points, corners);
    mVertexTable.Resize(mPointCount + 3);
    for (int32_t i = 0; i < 3; ++i) AddMappedVertex(mPointCount + i, corners[i].X(), corners[i].Y());
    mMesh->AddTriangle(mVertexTable[mPointCount], mVertexTable[mPointCount + 1],
                       mVertexTable[mPointCount + 2]);
}

bool FbxPolygonTriangulator::InsertPoints(std::span<const FbxVec2d> points, int32_t sequentialStart) {
    if (mMesh->FaceCount() != 1) return false;
    InsertionOrder order(mPointCount, sequentialStart);
    const int32_t first = order.First();
    Vertex* v = mMesh->InsertVertex(mMesh->FirstFace(), points[first].X(), points[first].Y(), 0.0);
    v->pointIndex = first;
    mVertexTable[first] = v;
    Face* start = v->halfEdge->face;
    bool result = true;
    for (int32_t inserted = 1; inserted < mPointCount && result; ++inserted) {
        const int32_t d = order.Next();
        const FbxVec2d& p = points[d];
        Face* face = Locate(p, start);
        if (!face) return false;
        v = mMesh->InsertVertex(face, p.X(), p.Y(), 0.0);
        v->pointIndex = d;
        mVertexTable[d] = v;
        // Taken before any flip: the next point is likely near this one.
        start = v->halfEdge->face;
        mScratch.Clear();
        FbxHalfEdgeMesh::OutgoingIterator around(v);
        while (HalfEdge* h = around.Next()) mScratch.Append(h);
        // Only the last side's answer counts; every side is legalised.
        for (HalfEdge* h : mScratch) result = Legalize(h->next, v);
    }
    return result;
}

FbxPolygonTriangulator::Face* FbxPolygonTriangulator::Locate(const FbxVec2d& p, Face* start) const {
    const FbxWinding winding = mCounterClockwise ? FbxWinding::CounterClockwise : FbxWinding::Clockwise;
    const int32_t limit = mMesh->FaceCount();
    int32_t steps = 0;
    Face* face = start;
    for (;;) {
        HalfEdge* const e0 = face->halfEdge;
        HalfEdge* const e1 = e0->next;
        HalfEdge* const e2 = e1->next;
        const TrianglePlace place =
            PointInTriangle(p, Point(e0->origin), Point(e1->origin), Point(e2->origin), winding);
        if (place == kInTriangle) return face;
        if (place == kOnEveryEdgeLine) break;
        const HalfEdge* across = (place == kBeyondEdge01 ? e0 : place == kBeyondEdge12 ? e1 : e2)->twin;
        if (!across) break;
        face = across->face;
        if (++steps > limit) break;
    }
    return LocateExhaustive(p);
}

FbxPolygonTriangulator::Face* FbxPolygonTriangulator::LocateExhaustive(const FbxVec2d& p) const {
    const FbxWinding winding = mCounterClockwise ? FbxWinding::CounterClockwise : FbxWinding::Clockwise;
    for (Face* face = mMesh->FirstFace(); face; face = face->next) {
        const HalfEdge* e0 = face->halfEdge;
        if (PointInTriangle(p, Point(e0->origin), Point(e0->next->origin), Point(e0->next->next->origin),
                            winding) == kInTriangle)
            return face;
    }
    return nullptr;
}

bool FbxPolygonTriangulator::NeedsFlip(const HalfEdge* edge) const {
    const HalfEdge* twin = edge->twin;
    if (!twin) return false;
    const FbxVec2d p = Point(edge->origin);
    const FbxVec2d q = Point(FbxHalfEdgeMesh::End(edge));
    const FbxVec2d own = Point(edge->prev->origin);
    const FbxVec2d across = Point(twin->prev->origin);
    return mCounterClockwise ? SwapTest(p, q, own, across) : SwapTest(p, q, across, own);
}

// After a flip the edge runs from v to the far corner; the two sides that face
// v in its two new triangles are legalised in turn, the first side's answer
// dropped and the second's returned. A stack instead of recursion: a long run
// of nearly collinear points would nest thousands deep. Each entry is a flipped
// edge whose first side is being legalised.
bool FbxPolygonTriangulator::Legalize(HalfEdge* edge, const Vertex* v) {
    mLegalizeStack.Clear();
    HalfEdge* current = edge;
    for (;;) {
        bool result;
        if (!NeedsFlip(current)) {
            result = true;
        } else if (!mMesh->FlipEdge(current)) {
            result = false;
        } else {
            mLegalizeStack.Append(current);
            current = FbxHalfEdgeMesh::FaceHalfEdgeFrom(current->face, v)->next;
            continue;
        }
        if (mLegalizeStack.IsEmpty()) return result;
        // The first side is done; the flipped edge's answer is its second side's.
        HalfEdge* flipped = mLegalizeStack.PopBack();
        current = FbxHalfEdgeMesh::FaceHalfEdgeFrom(flipped->twin->face, v)->next;
    }
}

bool FbxPolygonTriangulator::Emit(FbxReusableArray<int32_t>& output) const {
    const int64_t room = int64_t{3} * mMesh->FaceCount();
    output.Reserve(room < INT32_MAX ? int32_t(room) : INT32_MAX);
    for (const Face* face = mMesh->FirstFace(); face; face = face->next) {
        const HalfEdge* e0 = face->halfEdge;
        const HalfEdge* e1 = e0->next;
        const HalfEdge* e2 = e1->next;
        if (e2->next != e0) continue;
        const int32_t i0 = e0->origin->pointIndex;
        const int32_t i1 = e1->origin->pointIndex;
        const int32_t i2 = e2->origin->pointIndex;
        // Leaves out the faces that touch the enclosing triangle.
        if (i0 < 0 || i0 >= mPointCount || i1 < 0 || i1 >= mPointCount || i2 < 0 || i2 >= mPointCount)
            continue;
        output.Append(i0);
        output.Append(i1);
        output.Append(i2);
    }
    return output.Count() >= 3;
}

}  // namespace vuvuvu
