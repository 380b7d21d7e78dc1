#pragma once
// The planar subdivision the polygon triangulator works on: vertices with
// coordinates, faces bounded by cycles of half-edges, and twin links between the
// two half-edges of an edge. Every operation is topological and trusts its
// arguments; nothing geometric is decided here.
//
// The face list order and each face's recorded half-edge are part of the
// contract: the triangulator emits its triangles in face-list order, each from
// its recorded half-edge. New records go to the end of their list.
//
// Records come from three chunk pools and never move while they live. Only the
// face list exists: vertices are never deleted and half-edges are reached
// through their faces, so the other two lists would only cost stores.
// Internal to the library: the triangulator's kernel, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/geomconv/internal/FbxChunkPool.h"

namespace vuvuvu {

class FbxHalfEdgeMesh {
public:
    struct HalfEdge;
    struct Face;

    struct Vertex {
        double x, y, z;
        HalfEdge* halfEdge;  // one half-edge leaving the vertex, or null
        int32_t pointIndex;  // the caller's index of the point (the triangulator's vertex map)
    };

    struct HalfEdge {
        Vertex* origin;
        HalfEdge* next;  // around the face
        HalfEdge* prev;
        HalfEdge* twin;  // null on a border
        Face* face;
    };

    struct Face {
        HalfEdge* halfEdge;  // one half-edge of its cycle
        Face* next;          // in the face list
        Face* prev;
        uint32_t mark;  // free for the caller, 0 when made
    };

    // Walks the half-edges that leave a vertex: forward through twin(prev(h)),
    // counter-clockwise for counter-clockwise faces, until the start comes back;
    // a border sends it back to the start to go on backward through
    // next(twin(h)) until the next border.
    class OutgoingIterator {
    public:
        explicit OutgoingIterator(const Vertex* vertex)
            : mStart(vertex->halfEdge), mDone(mStart == nullptr) {}
        // The next half-edge, null when the visit is complete.
        HalfEdge* Next();

    private:
        HalfEdge* mStart;
        HalfEdge* mCurrent = nullptr;
        bool mBackward = false;
        bool mDone;
    };

    // Each record kind has its own pool of 1 MiB chunks.
    static constexpr uint64_t kChunkSize = 1048576;

    FbxHalfEdgeMesh();
    FbxHalfEdgeMesh(const FbxHalfEdgeMesh&) = delete;
    FbxHalfEdgeMesh& operator=(const FbxHalfEdgeMesh&) = delete;

    static FbxHalfEdgeMesh* Create();
    // Destroys the mesh with its pools; the handle becomes null (null stays null).
    static void Destroy(FbxHalfEdgeMesh*& mesh);

    // Empties the mesh; its records' blocks go back to the pools, which keep
    // their chunks. Every record handed out becomes invalid.
    void Reset();

    // --- Queries ---
    static Vertex* End(const HalfEdge* h) { return h->next->origin; }
    // The first half-edge of a, in the outgoing iterator's order, that ends at b.
    static HalfEdge* FindHalfEdge(const Vertex* a, const Vertex* b);
    // The first half-edge of the face's cycle from its recorded one whose origin is v.
    static HalfEdge* FaceHalfEdgeFrom(const Face* face, const Vertex* v);
    static int32_t FaceDegree(const Face* face);
    static bool IsTriangle(const Face* face) { return face->halfEdge->next->next->next == face->halfEdge; }
    Face* FirstFace() const { return mFirstFace; }
    Face* LastFace() const { return mLastFace; }
    int32_t VertexCount() const { return mVertexCount; }
    int32_t FaceCount() const { return mFaceCount; }
    int32_t HalfEdgeCount() const { return mHalfEdgeCount; }

    // --- Edits ---
    Vertex* AddVertex(double x, double y, double z);
    // The face a→b→c; each half-edge finds its twin among the existing ones.
    Face* AddTriangle(Vertex* a, Vertex* b, Vertex* c);
    // Turns the face into a fan of triangles around a new vertex at the point, one
    // per side, in the order of the face's half-edges from its recorded one: the
    // face keeps the first, the others are appended. The new vertex records its
    // half-edge in the face.
    Vertex* InsertVertex(Face* face, double x, double y, double z);
    // Splits the face by a new edge between its corners a and b: the face keeps
    // a→b and the corners from b on to a, a new face gets b→a and the corners from
    // a on to b. Returns a→b, or null (changing nothing) when a or b is no corner
    // of the face.
    HalfEdge* SplitFace(Face* face, Vertex* a, Vertex* b);
    // The diagonal of the two triangles beside e swaps to their other corners;
    // both faces keep their places. Refused (false, nothing changes) when c and d
    // are joined already, and when e has no twin or either face is no triangle.
    bool FlipEdge(HalfEdge* e);
    // Merges the face across h into h's face. Refused (false) for null, a border
    // half-edge, or one with its twin in the same face.
    bool DeleteEdge(HalfEdge* h);
    // Removes the face and its half-edges; their twins become borders.
    void DeleteFace(Face* face);

    // --- Records ---
    Vertex* AllocVertex();
    HalfEdge* AllocHalfEdge();  // zero-filled
    Face* AllocFace();          // zero-filled, at the end of the face list
    void FreeHalfEdge(HalfEdge* h);
    void FreeFace(Face* face);
    static void SetTwins(HalfEdge* a, HalfEdge* b) {
        a->twin = b;
        b->twin = a;
    }

private:
    HalfEdge* MakeHalfEdge(Vertex* origin, Face* face);
    // The half-edge a vertex records once the face `leaving` is gone: the first of
    // its outgoing iterator outside that face (which is the first after the
    // vertex's own unless the face touches the vertex twice), or null.
    static HalfEdge* NextOutgoing(const Vertex* vertex, const Face* leaving);

    // An owning handle that destroys its pool with the mesh, or when a later
    // member of the mesh fails to build.
    struct OwnedPool {
        FbxChunkPoolHandle handle;
        explicit OwnedPool(uint64_t blockSize);
        ~OwnedPool() { FbxChunkPool::Destroy(handle); }
        OwnedPool(const OwnedPool&) = delete;
        OwnedPool& operator=(const OwnedPool&) = delete;
    };

    OwnedPool mVertexPool;
    OwnedPool mHalfEdgePool;
    OwnedPool mFacePool;
    Face* mFirstFace = nullptr;
    Face* mLastFace = nullptr;
    int32_t mVertexCount = 0;
    int32_t mFaceCount = 0;
    int32_t mHalfEdgeCount = 0;
};

inline FbxHalfEdgeMesh::HalfEdge* FbxHalfEdgeMesh::OutgoingIterator::Next() {
    if (mDone) return nullptr;
    if (!mCurrent) {
        mCurrent = mStart;
        return mCurrent;
    }
    if (!mBackward) {
        HalfEdge* step = mCurrent->prev->twin;
        if (step == mStart) {
            mDone = true;
            return nullptr;
        }
        if (step) {
            mCurrent = step;
            return step;
        }
        mBackward = true;
        mCurrent = mStart;
    }
    if (!mCurrent->twin) {
        mDone = true;
        return nullptr;
    }
    mCurrent = mCurrent->twin->next;
    return mCurrent;
}

inline FbxHalfEdgeMesh::HalfEdge* FbxHalfEdgeMesh::FindHalfEdge(const Vertex* a, const Vertex* b) {
    OutgoingIterator it(a);
    while (HalfEdge* h = it.Next())
        if (End(h) == b) return h;
    return nullptr;
}

inline FbxHalfEdgeMesh::HalfEdge* FbxHalfEdgeMesh::FaceHalfEdgeFrom(const Face* face, const Vertex* v) {
    HalfEdge* h = face->halfEdge;
    do {
        if (h->origin == v) return h;
        h = h->next;
    } while (h != face->halfEdge);
    return nullptr;
}

}  // namespace vuvuvu
