// Forcing the loop edges into the Delaunay triangulation and removing what lies
// outside the loops.

#include "vuvuvu/geomconv/internal/FbxPolygonTriangulator.h"

namespace vuvuvu {

bool FbxPolygonTriangulator::InsertConstraints(std::span<const int32_t> loopIndices,
                                               std::span<const int32_t> loopSizes) {
    size_t begin = 0;
    for (int32_t size : loopSizes) {
        for (size_t j = begin; j + 1 < begin + size_t(size); ++j) {
            const int32_t i = loopIndices[j];
            const int32_t k = loopIndices[j + 1];
            if (i == k) continue;
            Vertex* a = mVertexTable[i];
            Vertex* b = mVertexTable[k];
            if (FbxHalfEdgeMesh::FindHalfEdge(a, b)) continue;
            // A single segment is a hint; an edge of a longer loop must hold.
            if (!InsertConstraintEdge(a, b) && size != 2) return false;
        }
        begin += size_t(size);
    }
    return true;
}

void FbxPolygonTriangulator::CollectFan(const Vertex* a) {
    mScratch.Clear();
    HalfEdge* const start = a->halfEdge;
    if (!start) return;
    const int32_t limit = mMesh->HalfEdgeCount();
    HalfEdge* h = start;
    do {
        if (!h->face || !FbxHalfEdgeMesh::IsTriangle(h->face) || mScratch.Count() >= limit) {
            mScratch.Clear();
            return;
        }
        mScratch.Append(h);
        h = h->prev->twin;
        if (!h) {
            mScratch.Clear();
            return;
        }
    } while (h != start);
}

// The edge opposite a in the triangle of a's fan through which a-b leaves a:
// b strictly between the triangle's two sides at a. Null when there is none (an
// empty fan, or b on the line of a fan edge).
FbxPolygonTriangulator::HalfEdge* FbxPolygonTriangulator::FirstCrossing(const Vertex* a,
                                                                        const Vertex* b) const {
    const LineSide before = mCounterClockwise ? kLeftOfLine : kRightOfLine;
    const LineSide after = mCounterClockwise ? kRightOfLine : kLeftOfLine;
    const FbxVec2d pa = Point(a);
    const FbxVec2d pb = Point(b);
    const int32_t m = mScratch.Count();
    for (int32_t i = 1; i <= m; ++i) {
        HalfEdge* g = mScratch[i - 1];
        const HalfEdge* h = mScratch[i % m];
        if (Side(pb, pa, Point(FbxHalfEdgeMesh::End(g))) == before &&
            Side(pb, pa, Point(FbxHalfEdgeMesh::End(h))) == after)
            return g->next;
    }
    return nullptr;
}

bool FbxPolygonTriangulator::InsertConstraintEdge(Vertex* a, Vertex* b) {
    CollectFan(a);
    HalfEdge* s = FirstCrossing(a, b);
    if (!s) return true;
    if (FbxHalfEdgeMesh::FaceHalfEdgeFrom(s->face, b)) return false;

    // Walk the triangles that a-b crosses, listing the crossed edges. A walk that
    // comes back to a triangle has lost the segment: deleting an edge it listed
    // twice would free it twice.
    const FbxVec2d pa = Point(a);
    const FbxVec2d pb = Point(b);
    const uint32_t stamp = NextStamp();
    s->face->mark = stamp;
    mScratch.Clear();
    const int32_t limit = mMesh->HalfEdgeCount();
    for (;;) {
        mScratch.Append(s);
        if (mScratch.Count() > limit) return false;
        HalfEdge* t = s->twin;
        if (!t || !t->face || t->face->mark == stamp) return false;
        t->face->mark = stamp;
        if (FbxHalfEdgeMesh::FaceHalfEdgeFrom(t->face, b)) break;
        if (EdgeCrossed(t->next, pa, pb)) {
            s = t->next;
        } else if (EdgeCrossed(t->prev, pa, pb)) {
            s = t->prev;
        } else {
            return false;
        }
    }

    if (mScratch.Count() == 1) {
        mMesh->FlipEdge(mScratch[0]);
    } else {
        // Merge the crossed triangles into the one at a, cut it along a-b and
        // triangulate both halves again.
        Face* merged = mScratch[0]->face;
        for (HalfEdge* crossed : mScratch) mMesh->DeleteEdge(crossed);
        HalfEdge* h = mMesh->SplitFace(merged, a, b);
        if (!h) return false;
        const bool first = Retriangulate(h->face, h);
        const bool second = h->twin ? Retriangulate(h->twin->face, h->twin) : false;
        if (!first || !second) return false;
    }
    return FbxHalfEdgeMesh::FindHalfEdge(a, b) != nullptr;
}

// Splits the face A, B, ... at the corner that with A and B makes the triangle
// whose circle holds no other corner (the last of several on the circle), and
// goes on with the parts beside the new triangle.
bool FbxPolygonTriangulator::RetriangulateOne(const RetriangulateTask& task) {
    Face* const face = task.face;
    HalfEdge* const e = task.edge;
    if (FbxHalfEdgeMesh::IsTriangle(face)) return true;
    Vertex* const a = e->origin;
    Vertex* const b = FbxHalfEdgeMesh::End(e);
    const FbxVec2d pa = Point(a);
    const FbxVec2d pb = Point(b);
    Vertex* best = e->next->next->origin;
    for (const HalfEdge* x = e->next->next->next; x != e; x = x->next)
        if (InCircle(pa, pb, Point(best), Point(x->origin), 0.0) == kInsideCircle) best = x->origin;

    // Each split leaves the triangle's side in the face and hands back the other
    // part's half of the new edge: best→B, then A→best.
    HalfEdge* afterB = nullptr;
    if (!FbxHalfEdgeMesh::FindHalfEdge(b, best)) {
        HalfEdge* split = mMesh->SplitFace(face, b, best);
        if (!split) return false;
        afterB = split->twin;
    }
    HalfEdge* beforeA = nullptr;
    if (!FbxHalfEdgeMesh::FindHalfEdge(best, a)) {
        HalfEdge* split = mMesh->SplitFace(face, best, a);
        if (!split) return false;
        beforeA = split->twin;
    }
    if (!FbxHalfEdgeMesh::IsTriangle(face)) return false;
    // Popped first: the part after B is done before the other, as a recursion would.
    if (beforeA) mRetriangulateStack.Append({beforeA->face, beforeA});
    if (afterB) mRetriangulateStack.Append({afterB->face, afterB});
    return true;
}

// A stack instead of recursion, visiting the parts in the same order; the first
// failure ends the whole re-triangulation.
bool FbxPolygonTriangulator::Retriangulate(Face* face, HalfEdge* edge) {
    mRetriangulateStack.Clear();
    mRetriangulateStack.Append({face, edge});
    while (!mRetriangulateStack.IsEmpty())
        if (!RetriangulateOne(mRetriangulateStack.PopBack())) return false;
    return true;
}

void FbxPolygonTriangulator::RemoveOutside(std::span<const int32_t> loopIndices,
                                           std::span<const int32_t> loopSizes) {
    const uint32_t stamp = NextStamp();
    mOutsideFaces.Clear();
    size_t begin = 0;
    for (int32_t size : loopSizes) {
        const int32_t* loop = loopIndices.data() + begin;
        begin += size_t(size);
        // Open loops and loops of fewer than three corners constrain edges only.
        if (size < 4 || loop[size - 1] != loop[0]) continue;
        const int32_t corners = size - 1;
        for (int32_t j = 0; j < corners; ++j) {
            const Vertex* u = mVertexTable[loop[(j + corners - 1) % corners]];
            const Vertex* x = mVertexTable[loop[j]];
            const Vertex* w = mVertexTable[loop[(j + 1) % corners]];
            const HalfEdge* incoming = FbxHalfEdgeMesh::FindHalfEdge(u, x);
            const HalfEdge* outgoing = incoming ? FbxHalfEdgeMesh::FindHalfEdge(x, w) : nullptr;
            if (outgoing) CollectCornerFaces(incoming, outgoing, stamp);
        }
    }
    for (Face* face : mOutsideFaces) mMesh->DeleteFace(face);
}

// The faces around the corner from its incoming edge to its outgoing one, over the
// angle outside a loop of the kept winding; the face of the outgoing edge is not
// taken.
void FbxPolygonTriangulator::CollectCornerFaces(const HalfEdge* incoming, const HalfEdge* outgoing,
                                                uint32_t stamp) {
    const HalfEdge* h = incoming->twin;
    for (int32_t steps = mMesh->HalfEdgeCount(); h && steps > 0; --steps) {
        if (h->face->mark != stamp) {
            h->face->mark = stamp;
            mOutsideFaces.Append(h->face);
        }
        h = h->prev->twin;
        if (h == outgoing) break;
    }
}

}  // namespace vuvuvu
