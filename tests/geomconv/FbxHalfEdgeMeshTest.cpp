#include "vuvuvu/geomconv/internal/FbxHalfEdgeMesh.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace vuvuvu::half_edge_mesh_test {

using Mesh = FbxHalfEdgeMesh;
using Vertex = Mesh::Vertex;
using HalfEdge = Mesh::HalfEdge;
using Face = Mesh::Face;
using Corners = std::vector<const Vertex*>;

// Each face's corners from its recorded half-edge, in face-list order.
std::vector<Corners> MeshFaceCorners(const Mesh& mesh) {
    std::vector<Corners> faces;
    for (const Face* face = mesh.FirstFace(); face; face = face->next) {
        Corners corners;
        const HalfEdge* h = face->halfEdge;
        do {
            corners.push_back(h->origin);
            h = h->next;
        } while (h != face->halfEdge);
        faces.push_back(corners);
    }
    return faces;
}

// Every invariant the edits keep; `vertices` are all the vertices made.
void ExpectMeshInvariants(const Mesh& mesh, const std::vector<Vertex*>& vertices) {
    std::set<const HalfEdge*> live;
    int32_t faceCount = 0;
    const Face* previous = nullptr;
    for (const Face* face = mesh.FirstFace(); face; face = face->next) {
        ++faceCount;
        ASSERT_EQ(face->prev, previous);
        previous = face;
        const HalfEdge* h = face->halfEdge;
        ASSERT_NE(h, nullptr);
        int32_t guard = 0;
        do {
            ASSERT_LT(++guard, 100000) << "a cycle that does not close";
            ASSERT_EQ(h->face, face);
            ASSERT_EQ(h->next->prev, h);
            ASSERT_EQ(h->prev->next, h);
            ASSERT_TRUE(live.insert(h).second) << "a half-edge in two cycles";
            h = h->next;
        } while (h != face->halfEdge);
    }
    ASSERT_EQ(mesh.LastFace(), previous);
    EXPECT_EQ(faceCount, mesh.FaceCount());
    EXPECT_EQ(int32_t(live.size()), mesh.HalfEdgeCount());
    for (const HalfEdge* h : live) {
        if (!h->twin) continue;
        ASSERT_TRUE(live.count(h->twin)) << "a twin that is gone";
        ASSERT_EQ(h->twin->twin, h);
        ASSERT_EQ(Mesh::End(h), h->twin->origin);
        ASSERT_EQ(h->origin, Mesh::End(h->twin));
    }
    for (const Vertex* v : vertices) {
        if (!v->halfEdge) continue;
        ASSERT_TRUE(live.count(v->halfEdge)) << "a vertex recording a half-edge that is gone";
        ASSERT_EQ(v->halfEdge->origin, v);
    }
}

TEST(FbxHalfEdgeMeshTest, TrianglesFindTheirTwins) {
    Mesh mesh;
    Vertex* a = mesh.AddVertex(0, 0, 0);
    Vertex* b = mesh.AddVertex(1, 0, 0);
    Vertex* c = mesh.AddVertex(0, 1, 0);
    Vertex* d = mesh.AddVertex(1, -1, 0);
    EXPECT_EQ(a->halfEdge, nullptr);
    EXPECT_EQ(mesh.VertexCount(), 4);
    Face* first = mesh.AddTriangle(a, b, c);
    HalfEdge* ab = first->halfEdge;
    EXPECT_EQ(ab->origin, a);
    EXPECT_EQ(a->halfEdge, ab);
    EXPECT_EQ(ab->twin, nullptr);
    Face* second = mesh.AddTriangle(b, a, d);
    HalfEdge* ba = second->halfEdge;
    EXPECT_EQ(ab->twin, ba);
    EXPECT_EQ(ba->twin, ab);
    EXPECT_EQ(a->halfEdge, ab);
    EXPECT_EQ(Mesh::FindHalfEdge(a, b), ab);
    EXPECT_EQ(Mesh::FindHalfEdge(b, a), ba);
    EXPECT_EQ(Mesh::FindHalfEdge(c, d), nullptr);
    EXPECT_EQ(Mesh::FaceHalfEdgeFrom(first, c), ab->prev);
    EXPECT_EQ(Mesh::FaceHalfEdgeFrom(first, d), nullptr);
    EXPECT_EQ(mesh.FaceCount(), 2);
    EXPECT_EQ(mesh.HalfEdgeCount(), 6);
    EXPECT_EQ(MeshFaceCorners(mesh), (std::vector<Corners>{{a, b, c}, {b, a, d}}));
    ExpectMeshInvariants(mesh, {a, b, c, d});

    // The outgoing iterator turns counter-clockwise and, at a border, goes back
    // to walk the other way.
    std::vector<HalfEdge*> around;
    Mesh::OutgoingIterator it(a);
    while (HalfEdge* h = it.Next()) around.push_back(h);
    EXPECT_EQ(around, (std::vector<HalfEdge*>{ab, ba->next}));
    Vertex* lonely = mesh.AddVertex(5, 5, 0);
    EXPECT_EQ(Mesh::OutgoingIterator(lonely).Next(), nullptr);
}

TEST(FbxHalfEdgeMeshTest, InsertVertexMakesAFanInTheOrderOfTheFace) {
    Mesh mesh;
    Vertex* a = mesh.AddVertex(0, 0, 0);
    Vertex* b = mesh.AddVertex(4, 0, 0);
    Vertex* c = mesh.AddVertex(0, 4, 0);
    Vertex* x = mesh.AddVertex(9, 9, 0);
    Face* before = mesh.AddTriangle(x, c, b);  // a face ahead of the one split
    Face* face = mesh.AddTriangle(a, b, c);
    Vertex* v = mesh.InsertVertex(face, 1, 1, 0);
    EXPECT_EQ(v->x, 1.0);
    EXPECT_EQ(mesh.FirstFace(), before);
    EXPECT_EQ(before->next, face);
    EXPECT_EQ(MeshFaceCorners(mesh), (std::vector<Corners>{{x, c, b}, {a, b, v}, {b, c, v}, {c, a, v}}));
    EXPECT_EQ(v->halfEdge, Mesh::FindHalfEdge(v, a));
    EXPECT_EQ(v->halfEdge->face, face);
    EXPECT_EQ(Mesh::FaceDegree(face), 3);
    EXPECT_EQ(mesh.FaceCount(), 4);
    EXPECT_EQ(mesh.HalfEdgeCount(), 12);
    // Around v every half-edge has its twin: the fan is closed.
    int32_t around = 0;
    Mesh::OutgoingIterator it(v);
    while (HalfEdge* h = it.Next()) {
        EXPECT_NE(h->twin, nullptr);
        ++around;
    }
    EXPECT_EQ(around, 3);
    ExpectMeshInvariants(mesh, {a, b, c, x, v});
}

TEST(FbxHalfEdgeMeshTest, FlipEdgeKeepsTheFacesInTheirPlaces) {
    Mesh mesh;
    Vertex* a = mesh.AddVertex(0, 0, 0);
    Vertex* b = mesh.AddVertex(2, 0, 0);
    Vertex* c = mesh.AddVertex(1, 1, 0);
    Vertex* d = mesh.AddVertex(1, -1, 0);
    Face* first = mesh.AddTriangle(a, b, c);
    Face* second = mesh.AddTriangle(b, a, d);
    HalfEdge* e = first->halfEdge;
    HalfEdge* twin = e->twin;
    ASSERT_TRUE(mesh.FlipEdge(e));
    EXPECT_EQ(MeshFaceCorners(mesh), (std::vector<Corners>{{c, d, b}, {d, c, a}}));
    EXPECT_EQ(first->halfEdge, e);
    EXPECT_EQ(second->halfEdge, twin);
    EXPECT_EQ(a->halfEdge, Mesh::FindHalfEdge(a, d));
    EXPECT_EQ(b->halfEdge, Mesh::FindHalfEdge(b, c));
    EXPECT_EQ(c->halfEdge, e);
    EXPECT_EQ(d->halfEdge, twin);
    ExpectMeshInvariants(mesh, {a, b, c, d});
    // Flipping c→d again brings back the first triangles, held crosswise.
    ASSERT_TRUE(mesh.FlipEdge(e));
    EXPECT_EQ(MeshFaceCorners(mesh), (std::vector<Corners>{{b, a, d}, {a, b, c}}));
    EXPECT_EQ(first->halfEdge->origin, b);
    EXPECT_EQ(second->halfEdge->origin, a);
    ExpectMeshInvariants(mesh, {a, b, c, d});

    // A border half-edge has no second triangle to flip with.
    EXPECT_FALSE(mesh.FlipEdge(first->halfEdge->next));
    EXPECT_EQ(MeshFaceCorners(mesh), (std::vector<Corners>{{b, a, d}, {a, b, c}}));
}

TEST(FbxHalfEdgeMeshTest, FlipEdgeIsRefusedWhenTheOppositeCornersAreJoined) {
    // The closed surface of a tetrahedron: every edge has its twin and the two
    // corners across any edge are joined already.
    Mesh mesh;
    Vertex* a = mesh.AddVertex(0, 0, 0);
    Vertex* b = mesh.AddVertex(1, 0, 0);
    Vertex* c = mesh.AddVertex(0, 1, 0);
    Vertex* d = mesh.AddVertex(0, 0, 1);
    Face* abc = mesh.AddTriangle(a, b, c);
    mesh.AddTriangle(a, d, b);
    mesh.AddTriangle(b, d, c);
    mesh.AddTriangle(c, d, a);
    const std::vector<Corners> before = MeshFaceCorners(mesh);
    ASSERT_NE(abc->halfEdge->twin, nullptr);
    EXPECT_FALSE(mesh.FlipEdge(abc->halfEdge));
    EXPECT_EQ(MeshFaceCorners(mesh), before);
    ExpectMeshInvariants(mesh, {a, b, c, d});
}

TEST(FbxHalfEdgeMeshTest, FlipEdgeIsRefusedBesideAFaceThatIsNoTriangle) {
    // A failed re-triangulation can leave a larger face; flipping an edge of it
    // as if it were a triangle would cut half-edges out of their cycles.
    Mesh mesh;
    Vertex* a = mesh.AddVertex(0, 0, 0);
    Vertex* b = mesh.AddVertex(2, 0, 0);
    Vertex* c = mesh.AddVertex(2, 2, 0);
    Vertex* d = mesh.AddVertex(0, 2, 0);
    Vertex* e = mesh.AddVertex(1, -1, 0);
    Face* quad = mesh.AddTriangle(a, b, c);
    mesh.AddTriangle(a, c, d);
    mesh.AddTriangle(b, a, e);
    ASSERT_TRUE(mesh.DeleteEdge(Mesh::FindHalfEdge(c, a)));
    HalfEdge* ab = Mesh::FindHalfEdge(a, b);
    ASSERT_EQ(ab->face, quad);
    const std::vector<Corners> before = MeshFaceCorners(mesh);
    EXPECT_FALSE(mesh.FlipEdge(ab));
    EXPECT_FALSE(mesh.FlipEdge(ab->twin));
    EXPECT_EQ(MeshFaceCorners(mesh), before);
    ExpectMeshInvariants(mesh, {a, b, c, d, e});
}

TEST(FbxHalfEdgeMeshTest, DeleteEdgeMergesAndSplitFaceCutsAgain) {
    Mesh mesh;
    Vertex* a = mesh.AddVertex(0, 0, 0);
    Vertex* b = mesh.AddVertex(2, 0, 0);
    Vertex* c = mesh.AddVertex(2, 2, 0);
    Vertex* d = mesh.AddVertex(0, 2, 0);
    Face* first = mesh.AddTriangle(a, b, c);
    mesh.AddTriangle(a, c, d);
    HalfEdge* ca = first->halfEdge->prev;
    // A border half-edge, and a null one, are refused.
    EXPECT_FALSE(mesh.DeleteEdge(first->halfEdge));
    EXPECT_FALSE(mesh.DeleteEdge(nullptr));
    EXPECT_EQ(mesh.FaceCount(), 2);

    // Merging: the face across goes, its half-edges join this face's cycle. c
    // recorded the deleted c→a and now records the next half-edge around c.
    EXPECT_EQ(c->halfEdge, ca);
    ASSERT_TRUE(mesh.DeleteEdge(ca));
    EXPECT_EQ(mesh.FaceCount(), 1);
    EXPECT_EQ(mesh.HalfEdgeCount(), 4);
    EXPECT_EQ(MeshFaceCorners(mesh), (std::vector<Corners>{{a, b, c, d}}));
    EXPECT_EQ(c->halfEdge, Mesh::FindHalfEdge(c, d));
    EXPECT_EQ(a->halfEdge, Mesh::FindHalfEdge(a, b));
    ExpectMeshInvariants(mesh, {a, b, c, d});

    // Splitting by the other diagonal: the face keeps b→d and the corners from d
    // on to b; the new face at the end holds d→b and the corners from b on to d.
    HalfEdge* bd = mesh.SplitFace(first, b, d);
    ASSERT_NE(bd, nullptr);
    EXPECT_EQ(bd->origin, b);
    EXPECT_EQ(first->halfEdge, bd);
    EXPECT_EQ(MeshFaceCorners(mesh), (std::vector<Corners>{{b, d, a}, {d, b, c}}));
    EXPECT_EQ(bd->twin, mesh.LastFace()->halfEdge);
    ExpectMeshInvariants(mesh, {a, b, c, d});

    // A corner the face lacks, or the same corner twice, cuts nothing.
    Vertex* outside = mesh.AddVertex(7, 7, 0);
    EXPECT_EQ(mesh.SplitFace(first, b, outside), nullptr);
    EXPECT_EQ(mesh.SplitFace(first, b, b), nullptr);
    EXPECT_EQ(mesh.FaceCount(), 2);

    // Merged again and cut by the first diagonal.
    ASSERT_TRUE(mesh.DeleteEdge(bd));
    ASSERT_NE(mesh.SplitFace(mesh.FirstFace(), a, c), nullptr);
    EXPECT_EQ(MeshFaceCorners(mesh), (std::vector<Corners>{{a, c, d}, {c, a, b}}));
    ExpectMeshInvariants(mesh, {a, b, c, d, outside});
}

TEST(FbxHalfEdgeMeshTest, DeleteFaceLeavesItsNeighboursWithBorders) {
    Mesh mesh;
    Vertex* a = mesh.AddVertex(0, 0, 0);
    Vertex* b = mesh.AddVertex(2, 0, 0);
    Vertex* c = mesh.AddVertex(1, 1, 0);
    Vertex* d = mesh.AddVertex(1, -1, 0);
    Face* first = mesh.AddTriangle(a, b, c);
    Face* second = mesh.AddTriangle(b, a, d);
    HalfEdge* ba = second->halfEdge;
    mesh.DeleteFace(first);
    EXPECT_EQ(mesh.FaceCount(), 1);
    EXPECT_EQ(mesh.FirstFace(), second);
    EXPECT_EQ(mesh.HalfEdgeCount(), 3);
    EXPECT_EQ(ba->twin, nullptr);
    EXPECT_EQ(Mesh::FindHalfEdge(b, a), ba);
    EXPECT_EQ(Mesh::FindHalfEdge(a, b), nullptr);
    // a recorded a→b, which is gone: it records the next half-edge around it.
    EXPECT_EQ(a->halfEdge, Mesh::FindHalfEdge(a, d));
    // c is left with nothing.
    EXPECT_EQ(c->halfEdge, nullptr);
    ExpectMeshInvariants(mesh, {a, b, c, d});
    mesh.DeleteFace(second);
    EXPECT_EQ(mesh.FirstFace(), nullptr);
    EXPECT_EQ(mesh.HalfEdgeCount(), 0);
    ExpectMeshInvariants(mesh, {a, b, c, d});
}

TEST(FbxHalfEdgeMeshTest, DeleteFaceOfAFaceThatMeetsACornerTwice) {
    // Merging two of the three triangles around v, then the third, leaves one
    // face a→b→c→v→c→a whose cycle leaves c twice, with the edge c-v inside it.
    Mesh mesh;
    Vertex* a = mesh.AddVertex(0, 0, 0);
    Vertex* b = mesh.AddVertex(4, 0, 0);
    Vertex* c = mesh.AddVertex(0, 4, 0);
    Face* face = mesh.AddTriangle(a, b, c);
    Vertex* v = mesh.InsertVertex(face, 1, 1, 0);
    ASSERT_TRUE(mesh.DeleteEdge(v->halfEdge));
    ASSERT_TRUE(mesh.DeleteEdge(Mesh::FindHalfEdge(b, v)));
    ASSERT_EQ(mesh.FaceCount(), 1);
    EXPECT_EQ(MeshFaceCorners(mesh), (std::vector<Corners>{{a, b, c, v, c}}));
    ExpectMeshInvariants(mesh, {a, b, c, v});
    // c's next half-edge after c→a is c→v, in the same face: it goes too, so c
    // is left with nothing rather than with a half-edge that is gone.
    mesh.DeleteFace(mesh.FirstFace());
    EXPECT_EQ(mesh.HalfEdgeCount(), 0);
    for (const Vertex* corner : {a, b, c, v}) EXPECT_EQ(corner->halfEdge, nullptr);
}

TEST(FbxHalfEdgeMeshTest, ResetEmptiesTheMeshAndReusesItsChunks) {
    Mesh* mesh = Mesh::Create();
    Vertex* a = mesh->AddVertex(0, 0, 0);
    Vertex* b = mesh->AddVertex(1, 0, 0);
    Vertex* c = mesh->AddVertex(0, 1, 0);
    mesh->AddTriangle(a, b, c);
    mesh->Reset();
    EXPECT_EQ(mesh->FirstFace(), nullptr);
    EXPECT_EQ(mesh->VertexCount(), 0);
    EXPECT_EQ(mesh->FaceCount(), 0);
    EXPECT_EQ(mesh->HalfEdgeCount(), 0);
    // The same blocks serve again.
    EXPECT_EQ(mesh->AddVertex(2, 2, 2), a);
    Mesh::Destroy(mesh);
    EXPECT_EQ(mesh, nullptr);
    Mesh::Destroy(mesh);
}

// Random edits, each with arguments that meet its preconditions, keep every
// invariant. Flips and edge deletions are tried anywhere; they refuse what they
// cannot do.
TEST(FbxHalfEdgeMeshTest, RandomEditsKeepTheInvariants) {
    std::mt19937 random(11);
    Mesh mesh;
    for (int32_t round = 0; round < 20; ++round) {
        mesh.Reset();
        std::vector<Vertex*> vertices{mesh.AddVertex(0, 0, 0), mesh.AddVertex(1, 0, 0),
                                      mesh.AddVertex(0, 1, 0)};
        mesh.AddTriangle(vertices[0], vertices[1], vertices[2]);
        for (int32_t step = 0; step < 60 && mesh.FaceCount() > 0; ++step) {
            std::vector<Face*> faces;
            for (Face* face = mesh.FirstFace(); face; face = face->next) faces.push_back(face);
            Face* face = faces[random() % faces.size()];
            std::vector<HalfEdge*> cycle;
            HalfEdge* h = face->halfEdge;
            do {
                cycle.push_back(h);
                h = h->next;
            } while (h != face->halfEdge);
            HalfEdge* edge = cycle[random() % cycle.size()];
            const uint32_t kind = random() % 10;
            if (kind < 4) {
                vertices.push_back(mesh.InsertVertex(face, 0.5, 0.5, 0));
            } else if (kind < 6) {
                mesh.FlipEdge(edge);
            } else if (kind < 8) {
                // A face never merges with itself.
                const bool mergeable = edge->twin && edge->twin->face != face;
                EXPECT_EQ(mesh.DeleteEdge(edge), mergeable);
            } else if (kind < 9) {
                // Two corners apart on the cycle, both met once.
                const size_t n = cycle.size();
                std::set<const Vertex*> distinct;
                for (HalfEdge* x : cycle) distinct.insert(x->origin);
                if (n >= 4 && distinct.size() == n) {
                    const size_t i = random() % n;
                    const size_t j = (i + 2 + random() % (n - 3)) % n;
                    ASSERT_NE(mesh.SplitFace(face, cycle[i]->origin, cycle[j]->origin), nullptr);
                }
            } else if (mesh.FaceCount() > 1) {
                mesh.DeleteFace(face);
            }
            ExpectMeshInvariants(mesh, vertices);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace vuvuvu::half_edge_mesh_test
