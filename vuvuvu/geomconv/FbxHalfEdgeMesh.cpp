/*
 * Keeps the connectivity of a polygon mesh in vertex, half-edge and face records that come from
 * three pools and point to one another. The half-edges of a face form a closed ring through next
 * and prev, and twin leads to the opposite half-edge in the neighbouring face, or is null on a
 * border. AddVertex and AddTriangle build the mesh; the other edits rewire rings in place and
 * reuse records where they can. Each edit must leave a vertex's halfEdge on a half-edge that still
 * leaves it, since walks around the vertex start there. Single vertices are not freed by the
 * edits; Reset drops all records together.
 */
#include "vuvuvu/geomconv/internal/FbxHalfEdgeMesh.h"

#include <cassert>
#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

FbxHalfEdgeMesh::OwnedPool::OwnedPool(uint64_t blockSize) {
    // A record type may grow only as long as its block still fits in kChunkSize.
    const bool created = FbxChunkPool::Create(handle, blockSize, kChunkSize);
    assert(created && "a record fits in a chunk");
    (void)created;
}

FbxHalfEdgeMesh::FbxHalfEdgeMesh()
    : mVertexPool(sizeof(Vertex)), mHalfEdgePool(sizeof(HalfEdge)), mFacePool(sizeof(Face)) {}

FbxHalfEdgeMesh* FbxHalfEdgeMesh::Create() {
    return FbxNew<FbxHalfEdgeMesh>();
}

// Takes the pointer by reference, so the caller's own copy is null afterwards.
void FbxHalfEdgeMesh::Destroy(FbxHalfEdgeMesh*& mesh) {
    FbxDelete(mesh);
    mesh = nullptr;
}

// Every vertex, half-edge and face pointer obtained earlier is stale after this. The list ends and
// counts have to be cleared with the pools, or the next AllocFace would link to a dropped face.
void FbxHalfEdgeMesh::Reset() {
    mVertexPool.handle.pool->Reset();
    mHalfEdgePool.handle.pool->Reset();
    mFacePool.handle.pool->Reset();
    mFirstFace = nullptr;
    mLastFace = nullptr;
    mVertexCount = 0;
    mFaceCount = 0;
    mHalfEdgeCount = 0;
}

// --- Iteration and queries ---

int32_t FbxHalfEdgeMesh::FaceDegree(const Face* face) {
    int32_t degree = 0;
    // Counts before it compares, because the walk starts on the half-edge that also ends it: a
    // triangle gives 3. An unclosed ring would never end the loop.
    const HalfEdge* h = face->halfEdge;
    do {
        ++degree;
        h = h->next;
    } while (h != face->halfEdge);
    return degree;
}

// Gives a vertex a new starting half-edge when a face goes away; null when no other face uses the
// vertex.
FbxHalfEdgeMesh::HalfEdge* FbxHalfEdgeMesh::NextOutgoing(const Vertex* vertex, const Face* leaving) {
    OutgoingIterator it(vertex);
    while (HalfEdge* h = it.Next())
        if (h->face != leaving) return h;
    return nullptr;
}

// --- Records ---

FbxHalfEdgeMesh::Vertex* FbxHalfEdgeMesh::AllocVertex() {
    Vertex* vertex = new (mVertexPool.handle.Allocate()) Vertex;
    ++mVertexCount;
    return vertex;
}

FbxHalfEdgeMesh::HalfEdge* FbxHalfEdgeMesh::AllocHalfEdge() {
    // Value-initialised, so twin is null and the half-edge counts as a border until SetTwins pairs
    // it.
    HalfEdge* h = new (mHalfEdgePool.handle.Allocate()) HalfEdge{};
    ++mHalfEdgeCount;
    return h;
}

FbxHalfEdgeMesh::Face* FbxHalfEdgeMesh::AllocFace() {
    Face* face = new (mFacePool.handle.Allocate()) Face{};
    // Appended at the tail, so the face list keeps the order of creation.
    face->prev = mLastFace;
    if (mLastFace) {
        mLastFace->next = face;
    } else {
        mFirstFace = face;
    }
    mLastFace = face;
    ++mFaceCount;
    return face;
}

// Only returns the block. The caller must first redirect whatever still points here: the twin, the
// ring neighbours, the face and the origin's halfEdge.
void FbxHalfEdgeMesh::FreeHalfEdge(HalfEdge* h) {
    mHalfEdgePool.handle.Free(h);
    --mHalfEdgeCount;
}

void FbxHalfEdgeMesh::FreeFace(Face* face) {
    if (face->prev) {
        face->prev->next = face->next;
    } else {
        mFirstFace = face->next;
    }
    if (face->next) {
        face->next->prev = face->prev;
    } else {
        mLastFace = face->prev;
    }
    mFacePool.handle.Free(face);
    --mFaceCount;
}

// Leaves next, prev and twin for the caller to link.
FbxHalfEdgeMesh::HalfEdge* FbxHalfEdgeMesh::MakeHalfEdge(Vertex* origin, Face* face) {
    HalfEdge* h = AllocHalfEdge();
    h->origin = origin;
    h->face = face;
    return h;
}

// --- Edits ---

FbxHalfEdgeMesh::Vertex* FbxHalfEdgeMesh::AddVertex(double x, double y, double z) {
    Vertex* vertex = AllocVertex();
    vertex->x = x;
    vertex->y = y;
    vertex->z = z;
    vertex->halfEdge = nullptr;
    vertex->pointIndex = -1;
    return vertex;
}

// The corner order sets the direction of the ring, and neighbours must run along a shared edge in
// opposite directions. After triangle (0, 1, 2), adding (2, 1, 3) makes 2→1, which finds 1→2 and
// pairs with it.
FbxHalfEdgeMesh::Face* FbxHalfEdgeMesh::AddTriangle(Vertex* a, Vertex* b, Vertex* c) {
    Face* face = AllocFace();
    HalfEdge* ab = MakeHalfEdge(a, face);
    HalfEdge* bc = MakeHalfEdge(b, face);
    HalfEdge* ca = MakeHalfEdge(c, face);
    ab->next = bc;
    bc->next = ca;
    ca->next = ab;
    ab->prev = ca;
    bc->prev = ab;
    ca->prev = bc;
    face->halfEdge = ab;
    // A vertex already in use keeps its starting half-edge.
    if (!a->halfEdge) a->halfEdge = ab;
    if (!b->halfEdge) b->halfEdge = bc;
    if (!c->halfEdge) c->halfEdge = ca;
    if (HalfEdge* twin = FindHalfEdge(b, a)) SetTwins(ab, twin);
    if (HalfEdge* twin = FindHalfEdge(c, b)) SetTwins(bc, twin);
    if (HalfEdge* twin = FindHalfEdge(a, c)) SetTwins(ca, twin);
    return face;
}

// Fans the face out around the new vertex: n sides become n triangles, the first reusing the face
// record. A triangle thus gains two faces and six half-edges. The outer half-edges stay, and with
// them their twins to the neighbours.
FbxHalfEdgeMesh::Vertex* FbxHalfEdgeMesh::InsertVertex(Face* face, double x, double y, double z) {
    Vertex* v = AddVertex(x, y, z);
    HalfEdge* const first = face->halfEdge;
    HalfEdge* firstVx = nullptr;
    HalfEdge* previousYv = nullptr;
    HalfEdge* q = first;
    do {
        // The old cycle is read ahead of the rewiring.
        HalfEdge* const oldNext = q->next;
        Vertex* const qy = oldNext->origin;
        Face* triangle = q == first ? face : AllocFace();
        triangle->halfEdge = q;
        HalfEdge* yv = MakeHalfEdge(qy, triangle);
        HalfEdge* vx = MakeHalfEdge(v, triangle);
        q->face = triangle;
        q->next = yv;
        yv->prev = q;
        yv->next = vx;
        vx->prev = yv;
        vx->next = q;
        q->prev = vx;
        if (q == first) {
            v->halfEdge = vx;
            firstVx = vx;
        } else {
            // The spoke from v to this side's origin runs opposite to the previous triangle's last
            // spoke, since that side ended at the same vertex.
            SetTwins(vx, previousYv);
        }
        previousYv = yv;
        q = oldNext;
    } while (q != first);
    // The first triangle had no predecessor yet; its spoke pairs with the last one and closes the
    // fan.
    SetTwins(firstVx, previousYv);
    return v;
}

// Cuts the face along a→b. In a quad 0, 1, 2, 3 split from 0 to 2, the old face keeps 0, 2, 3 and
// the new one gets 2, 0, 1. The corners should not be neighbours, or one part would have only two
// sides.
FbxHalfEdgeMesh::HalfEdge* FbxHalfEdgeMesh::SplitFace(Face* face, Vertex* a, Vertex* b) {
    HalfEdge* q = FaceHalfEdgeFrom(face, a);
    HalfEdge* r = FaceHalfEdgeFrom(face, b);
    if (!q || !r || q == r) return nullptr;
    HalfEdge* h = MakeHalfEdge(a, face);
    HalfEdge* g = MakeHalfEdge(b, nullptr);
    Face* other = AllocFace();
    HalfEdge* const qPrev = q->prev;
    HalfEdge* const rPrev = r->prev;
    face->halfEdge = h;
    other->halfEdge = g;
    h->prev = qPrev;
    qPrev->next = h;
    h->next = r;
    r->prev = h;
    g->prev = rPrev;
    rPrev->next = g;
    g->next = q;
    q->prev = g;
    HalfEdge* x = g;
    do {
        x->face = other;
        x = x->next;
    } while (x != g);
    SetTwins(h, g);
    return h;
}

// Turns the diagonal of two triangles: edge a→b with opposite corners c and d becomes c→d. Refuses
// a border edge, a face that is no triangle, and an existing edge between c and d, which would
// otherwise be doubled; nothing has changed by then.
bool FbxHalfEdgeMesh::FlipEdge(HalfEdge* e) {
    HalfEdge* t = e->twin;
    if (!t || e->face == t->face || !IsTriangle(e->face) || !IsTriangle(t->face)) return false;
    HalfEdge* const bc = e->next;
    HalfEdge* const ca = e->prev;
    HalfEdge* const ad = t->next;
    HalfEdge* const db = t->prev;
    Vertex* const a = e->origin;
    Vertex* const b = t->origin;
    Vertex* const c = ca->origin;
    Vertex* const d = db->origin;
    if (FindHalfEdge(c, d) || FindHalfEdge(d, c)) return false;
    Face* const first = e->face;
    Face* const second = t->face;
    e->origin = c;
    t->origin = d;
    // First face: c→d, d→b, b→c.
    e->next = db;
    db->prev = e;
    db->next = bc;
    bc->prev = db;
    bc->next = e;
    e->prev = bc;
    db->face = first;
    first->halfEdge = e;
    // Second face: d→c, c→a, a→d.
    t->next = ca;
    ca->prev = t;
    ca->next = ad;
    ad->prev = ca;
    ad->next = t;
    t->prev = ad;
    ca->face = second;
    second->halfEdge = t;
    // The starting half-edges of a and b may have been e and t, which now leave c and d.
    a->halfEdge = ad;
    b->halfEdge = bc;
    c->halfEdge = e;
    d->halfEdge = t;
    return true;
}

// Merges the twin's face into the face of h: two triangles become a quad (3 + 3 - 2 sides).
// Refuses a border edge and an edge with the same face on both sides.
bool FbxHalfEdgeMesh::DeleteEdge(HalfEdge* h) {
    if (!h || !h->twin || h->face == h->twin->face) return false;
    HalfEdge* const t = h->twin;
    Face* const kept = h->face;
    Face* const merged = t->face;
    // Walks the twin's ring while it is still closed, before the links change.
    HalfEdge* x = t;
    do {
        x->face = kept;
        x = x->next;
    } while (x != t);
    if (kept->halfEdge == h) kept->halfEdge = h->next;
    // Each end records the first half-edge after the deleted one in its
    // outgoing order.
    if (h->origin->halfEdge == h) h->origin->halfEdge = h->prev->twin ? h->prev->twin : t->next;
    if (t->origin->halfEdge == t) t->origin->halfEdge = t->prev->twin ? t->prev->twin : h->next;
    HalfEdge* const hPrev = h->prev;
    HalfEdge* const hNext = h->next;
    HalfEdge* const tPrev = t->prev;
    HalfEdge* const tNext = t->next;
    hPrev->next = tNext;
    tNext->prev = hPrev;
    tPrev->next = hNext;
    hNext->prev = tPrev;
    h->twin = nullptr;
    t->twin = nullptr;
    FreeHalfEdge(h);
    FreeHalfEdge(t);
    FreeFace(merged);
    return true;
}

// The vertices stay, and the neighbours' sides become borders. The first loop runs before any twin
// is cut or half-edge freed, so that NextOutgoing still finds its way around each vertex.
void FbxHalfEdgeMesh::DeleteFace(Face* face) {
    HalfEdge* const first = face->halfEdge;
    HalfEdge* q = first;
    do {
        if (q->origin->halfEdge == q) q->origin->halfEdge = NextOutgoing(q->origin, face);
        q = q->next;
    } while (q != first);
    q = first;
    do {
        // The freed block's first bytes take the pool's link: read on first.
        HalfEdge* const next = q->next;
        if (q->twin) q->twin->twin = nullptr;
        FreeHalfEdge(q);
        q = next;
    } while (q != first);
    FreeFace(face);
}

}  // namespace vuvuvu
