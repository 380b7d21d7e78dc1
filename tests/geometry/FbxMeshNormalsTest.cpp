/*
 * Checks how FbxMesh computes normals from its polygons, and how it averages existing normals
 * where a reference mesh says they agree. Each test builds a small mesh, optionally attaches
 * smoothing or normal items to its layers, runs one of the mesh's normal methods and compares the
 * resulting channel items with values worked out by hand or by a plain pairwise loop. Polygons
 * have to exist before channels are filled, and edges have to be rebuilt before smoothing values
 * can be matched to them. Refused calls are checked too: they must return false and leave the
 * stored items untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "FbxGeometryTestSupport.h"
#include "FbxMeshTopologyTestSupport.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"

namespace vuvuvu {
namespace {

using Points = std::vector<FbxVec4>;
using Normals = std::vector<FbxVec4>;

// Folded pair: triangle A (0, 1, 2) in the plane z = 0, triangle B (1, 0, 3) in the
// plane y = 0, sharing the edge 0-1. B is twice as large, so its unnormalised cross
// products are (0, 2, 0) against A's (0, 0, 1).
const Points kFoldedPoints = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 2, 1}};
// The shared edge runs 0 to 1 in A and 1 to 0 in B, so both polygons turn the same way and their
// normals can be added without cancelling.
const Polygons kFoldedPolygons = {{0, 1, 2}, {1, 0, 3}};
// Unit normals of A and B taken alone; the fourth component stays 1 in a finished normal.
const FbxVec4 kUp{0, 0, 1, 1};
const FbxVec4 kSide{0, 1, 0, 1};
// (0, 2, 0) + (0, 0, 1), normalised: the points on the fold.
const FbxVec4 kFold{0, 2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 1};

// Compares all four components, so a wrong fourth value fails as well. The size assertion guards
// the indexing below, but being fatal only inside this helper, it ends the comparison and not the
// calling test.
void ExpectNormals(const Normals& actual, const Normals& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[i][c], expected[i][c], 1e-12) << "item " << i << " [" << c << "]";
    }
}

// Fixture helpers that hand out live channel pointers, so a test can hold a channel across a call
// and see whether the mesh changed it in place.
class MeshNormalsTest : public GeometryTest {
protected:
    // Builds through the mesh's own polygon calls. The point count is set first so that each point
    // has a slot to go into, and corners are numbered in the order they are appended, which is the
    // order the expected per-corner lists use.
    FbxMesh* Build(const Points& points, const Polygons& polygons) {
        FbxMesh* mesh = FbxMesh::Create(mManager, "mesh");
        mesh->ResetControlPoints(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) mesh->PutControlPoint(points[i], static_cast<int32_t>(i));
        for (const auto& polygon : polygons) {
            mesh->StartPolygon();
            for (int32_t point : polygon) mesh->AppendPolygonVertex(point);
            mesh->FinishPolygon();
        }
        return mesh;
    }

    // Looks the channel up afresh on each call, which lets tests compare the result with an
    // earlier pointer to prove that the channel was reused and not replaced.
    static FbxLayerChannel* NormalElement(const FbxMesh& mesh, int32_t n = 0) {
        return mesh.NormalChannelAt(n);
    }

    // Reads the direct array in storage order and ignores mapping and index array, so with indexed
    // channels the result is the stored items, not the normal each corner resolves to.
    static Normals Items(FbxLayerChannel& element) {
        Normals items;
        FbxLayerChannelArray& array = element.GetDirectArray();
        for (int32_t i = 0; i < array.GetCount(); ++i) {
            FbxVec4 item;
            array.GetAt(i, item);
            items.push_back(item);
        }
        return items;
    }

    // Clearing first makes the item count exactly that of the given list, whatever size the
    // channel was initialised with.
    static void SetItems(FbxLayerChannel& element, const Normals& items) {
        FbxLayerChannelArray& array = element.GetDirectArray();
        array.Clear();
        for (const FbxVec4& item : items) array.Add(&item);
    }

    // Needs a mesh that already has layer 0, as the ones from Build do. The number of values is
    // free, so callers can supply too few on purpose.
    static FbxLayerChannel* AddSmoothing(FbxMesh& mesh, FbxLayerMappingMode mapping,
                                         std::vector<int32_t> values) {
        FbxLayerChannel* element = mesh.LayerAt(0)->CreateChannel(FbxLayerKind::eSmoothing, false);
        element->SetMappingMode(mapping);
        FbxLayerChannelArray& array = element->GetDirectArray();
        for (int32_t value : values) array.Add(&value);
        return element;
    }

    // Layer 0's normals, per corner, with the given items.
    static FbxLayerChannel* GiveCornerNormals(FbxMesh& mesh, const Normals& items) {
        // The channel is sized for one item per corner here, but SetItems then replaces the items,
        // so callers must pass as many as there are corners to keep the two in step.
        mesh.InitNormalChannel(mesh.PolygonVertexCount(), false, FbxNormalLayout::eByPolygonVertex);
        FbxLayerChannel* element = NormalElement(mesh);
        SetItems(*element, items);
        return element;
    }
};

TEST_F(MeshNormalsTest, SingleTriangleFacesTheWayItsCornersTurn) {
    struct Case {
        bool byControlPoint;
        bool clockwise;
        FbxLayerMappingMode mapping;
        FbxVec4 normal;
    };
    // The legs 3 and 5 give a cross product of (0, 0, 15), so a result of length 1 also shows that
    // normalising took place. Clockwise only flips the sign.
    const Case cases[] = {
        {false, false, FbxLayerMappingMode::eByPolygonVertex, {0, 0, 1, 1}},
        {false, true, FbxLayerMappingMode::eByPolygonVertex, {0, 0, -1, 1}},
        {true, false, FbxLayerMappingMode::eByControlPoint, {0, 0, 1, 1}},
        {true, true, FbxLayerMappingMode::eByControlPoint, {0, 0, -1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "by point " << c.byControlPoint << ", clockwise " << c.clockwise);
        // Three corners over three points: per corner must stay per corner.
        FbxMesh* mesh = Build({{0, 0, 0, 1}, {3, 0, 0, 1}, {0, 5, 0, 1}}, {{0, 1, 2}});
        ASSERT_TRUE(mesh->GenerateNormals(true, c.byControlPoint, c.clockwise));
        FbxLayerChannel* element = NormalElement(*mesh);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetMappingMode(), c.mapping);
        EXPECT_EQ(element->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
        ExpectNormals(Items(*element), {c.normal, c.normal, c.normal});

        // A second, fresh mesh goes through the point-only entry point, which must match the
        // by-point result for the same turning direction.
        FbxMesh* other = Build({{0, 0, 0, 1}, {3, 0, 0, 1}, {0, 5, 0, 1}}, {{0, 1, 2}});
        ASSERT_TRUE(other->GeneratePointNormals(c.clockwise));
        EXPECT_EQ(NormalElement(*other)->GetMappingMode(), FbxLayerMappingMode::eByControlPoint);
        ExpectNormals(Items(*NormalElement(*other)), {c.normal, c.normal, c.normal});
    }
}

TEST_F(MeshNormalsTest, PointNormalsWeighCornersByTheirCrossProducts) {
    // A fifth point no polygon uses gets the no-normal value.
    Points points = kFoldedPoints;
    points.push_back({9, 9, 9, 1});
    FbxMesh* mesh = Build(points, kFoldedPolygons);
    // The first argument is the overwrite flag. It is off here, yet normals are still expected
    // because nothing was set up on this mesh beforehand.
    ASSERT_TRUE(mesh->GenerateNormals(false, true, false));
    ExpectNormals(Items(*NormalElement(*mesh)), {kFold, kFold, kUp, kSide, {0, 0, 0, 1}});

    FbxDynArray<FbxNormalRecord> records;
    // The records hold the raw sums before normalising. Point 0 takes (0, 2, 0, 1) from B and (0,
    // 0, 1, 1) from A, giving (0, 2, 1, 2), so the fourth component counts corners just as the
    // count field does. Point 3 has only B's corner and keeps length 2.
    ASSERT_TRUE(mesh->AccumulatePointNormals(records, false));
    ASSERT_EQ(records.Count(), 5);
    EXPECT_EQ(records[0].count, 2);
    EXPECT_EQ(records[4].count, 0);
    ExpectNormals({records[0].vector, records[3].vector}, {{0, 2, 1, 2}, {0, 2, 0, 1}});
}

TEST_F(MeshNormalsTest, CornerNormalsAndSmoothing) {
    // Corners: A = 0, 1, 2 on points 0, 1, 2; B = 3, 4, 5 on points 1, 0, 3. Edges as
    // rebuilt: 0 = 0-1 (shared), 1 = 1-2, 2 = 2-0, 3 = 0-3, 4 = 3-1.
    struct Case {
        const char* name;
        FbxLayerMappingMode mapping;  // eNone: no smoothing element
        std::vector<int32_t> values;
        Normals expected;
    };
    // Only points 0 and 1 touch both polygons, so only corners 0, 1, 3 and 4 can become kFold;
    // corners 2 and 5 look the same smoothed or not. In "polygon A", A's corners take in B's cross
    // product although B is not smoothed, while B's own corners stay flat: smoothing is decided by
    // the corner's own polygon.
    const Case cases[] = {
        {"none", FbxLayerMappingMode::eNone, {}, {kUp, kUp, kUp, kSide, kSide, kSide}},
        {"all polygons", FbxLayerMappingMode::eByPolygon, {1, 1}, {kFold, kFold, kUp, kFold, kFold, kSide}},
        {"polygon A", FbxLayerMappingMode::eByPolygon, {1, 0}, {kFold, kFold, kUp, kSide, kSide, kSide}},
        {"no polygon", FbxLayerMappingMode::eByPolygon, {0, -1}, {kUp, kUp, kUp, kSide, kSide, kSide}},
        {"too few polygon values", FbxLayerMappingMode::eByPolygon, {}, {kUp, kUp, kUp, kSide, kSide, kSide}},
        {"shared edge",
         FbxLayerMappingMode::eByEdge,
         {1, 0, 0, 0, 0},
         {kFold, kFold, kUp, kFold, kFold, kSide}},
        // Only the corners of the polygon whose side it is: B's corner on point 1 stays.
        {"edge 1-2", FbxLayerMappingMode::eByEdge, {0, 1, 0, 0, 0}, {kUp, kFold, kUp, kSide, kSide, kSide}},
        // Edges beyond the values are not smoothed, and nothing past them is read.
        {"short edge values", FbxLayerMappingMode::eByEdge, {1}, {kFold, kFold, kUp, kFold, kFold, kSide}},
        {"by vertex is ignored",
         FbxLayerMappingMode::eByControlPoint,
         {1, 1, 1, 1},
         {kUp, kUp, kUp, kSide, kSide, kSide}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxMesh* mesh = Build(kFoldedPoints, kFoldedPolygons);
        // Edge smoothing values are matched by edge number, so the edges must exist before normals
        // are generated. Two triangles have six sides, and sharing one leaves five edges; the
        // assertion below confirms the numbering the cases rely on.
        mesh->RebuildEdges();
        ASSERT_EQ(mesh->EdgeCount(), 5);
        if (c.mapping != FbxLayerMappingMode::eNone) AddSmoothing(*mesh, c.mapping, c.values);
        ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
        FbxLayerChannel* element = NormalElement(*mesh);
        EXPECT_EQ(element->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
        ExpectNormals(Items(*element), c.expected);
        // The caches built for the edges are gone again.
        EXPECT_FALSE(mesh->Topology().HasVertexAdjacency());
        EXPECT_FALSE(mesh->Topology().HasClosingCornerCache());
        EXPECT_EQ(mesh->Topology().CornerEdgeMapCount(), 0);
    }
}

TEST_F(MeshNormalsTest, IndexedPolygonSmoothingReadsThroughItsIndexes) {
    FbxMesh* mesh = Build(kFoldedPoints, kFoldedPolygons);
    // Read directly, the values 0 and 1 would smooth B and not A. The indexes reverse that, so the
    // expected result can only come from going through them.
    FbxLayerChannel* smoothing = AddSmoothing(*mesh, FbxLayerMappingMode::eByPolygon, {0, 1});
    smoothing->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    // Polygon A reads value 1, polygon B an index outside the values (0).
    for (int32_t index : {1, 7}) smoothing->GetIndexArray().Add(&index);
    ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
    ExpectNormals(Items(*NormalElement(*mesh)), {kFold, kFold, kUp, kSide, kSide, kSide});
}

TEST_F(MeshNormalsTest, ExistingNormalsAreKeptUnlessOverwritten) {
    FbxMesh* mesh = Build(kFoldedPoints, kFoldedPolygons);
    // Initialising with count 0 and no layout argument leaves a channel mapped by control point,
    // as checked further down, hence four old items for four points.
    mesh->InitNormalChannel(0);
    FbxLayerChannel* element = NormalElement(*mesh);
    const Normals old = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 2, 3}, {4, 5, 6, 7}};
    SetItems(*element, old);
    element->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    for (int32_t index : {3, 2, 1, 0}) element->GetIndexArray().Add(&index);

    // With overwrite off, existing normals count as success and nothing is computed. The items are
    // read in storage order, so they must equal the old list and not its reversal by the indexes.
    EXPECT_TRUE(mesh->GenerateNormals(false, false, false));
    EXPECT_EQ(element->GetMappingMode(), FbxLayerMappingMode::eByControlPoint);
    ExpectNormals(Items(*element), old);

    // Overwriting reuses the same channel object but must switch it to direct and empty its
    // indexes; leftover indexes 3, 2, 1, 0 would no longer fit the six per-corner items.
    ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
    EXPECT_EQ(NormalElement(*mesh), element);
    EXPECT_EQ(element->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
    EXPECT_EQ(element->GetIndexArray().GetCount(), 0);
    ExpectNormals(Items(*element), {kUp, kUp, kUp, kSide, kSide, kSide});

    // Without a layer 0 there is nothing to generate into, and nothing is made.
    FbxMesh* bare = FbxMesh::Create(mManager, "bare");
    bare->ResetControlPoints(3);
    // Polygons go straight into the topology here, because building them as Build does would give
    // the mesh a layer 0.
    BuildPolygons(bare->Topology(), {{0, 1, 2}});
    EXPECT_FALSE(bare->GenerateNormals(true, false, false));
    EXPECT_EQ(bare->LayerCount(), 0);
}

TEST_F(MeshNormalsTest, ACornerNamingNoControlPointLeavesTheNormalsAsTheyWere) {
    // The bad point is a neighbour of every corner of the second polygon, and the
    // only corner of it that names no point is its last.
    for (int32_t bad : {4, -1}) {
        SCOPED_TRACE(bad);
        FbxMesh* mesh = Build(kFoldedPoints, {{0, 1, 2}, {1, 0, bad}});
        mesh->InitNormalChannel(0);
        FbxLayerChannel* element = NormalElement(*mesh);
        const Normals old = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
        SetItems(*element, old);
        // The old mapping and items must survive both target layouts, which requires the bad
        // corner to be found before the channel is reset or written.
        for (bool byControlPoint : {false, true}) {
            EXPECT_FALSE(mesh->GenerateNormals(true, byControlPoint, false));
            EXPECT_EQ(NormalElement(*mesh), element);
            EXPECT_EQ(element->GetMappingMode(), FbxLayerMappingMode::eByControlPoint);
            ExpectNormals(Items(*element), old);
        }
        EXPECT_FALSE(mesh->GeneratePointNormals(false));
        ExpectNormals(Items(*element), old);

        // The record methods follow the same rule for their output: on failure the array is left
        // empty, not filled for the corners handled before the bad one.
        FbxDynArray<FbxNormalRecord> records;
        EXPECT_FALSE(mesh->ComputeCornerNormals(records, false));
        EXPECT_EQ(records.Count(), 0);
        EXPECT_FALSE(mesh->AccumulatePointNormals(records, false));
        EXPECT_EQ(records.Count(), 0);
    }
}

// --- Equalising after a reference mesh ---

// A fan of triangles (0, i, i + 1) around point 0: its corners are 0, 3, 6, ...
FbxMesh* Fan(FbxObjectManager* manager, int32_t triangles) {
    // Needs two more points than triangles: three triangles use points 0 to 4 as (0, 1, 2), (0, 2,
    // 3) and (0, 3, 4). Inner rim points are shared by two triangles and the two end points belong
    // to one.
    FbxMesh* mesh = FbxMesh::Create(manager, "fan");
    mesh->ResetControlPoints(triangles + 2);
    for (int32_t t = 0; t < triangles; ++t) {
        mesh->StartPolygon();
        for (int32_t point : {0, t + 1, t + 2}) mesh->AppendPolygonVertex(point);
    }
    return mesh;
}

TEST_F(MeshNormalsTest, SmoothNormalsLikeAveragesWhereTheReferenceAgrees) {
    // Three triangles: point 0 has corners 0, 3 and 6; points 2 and 3 have two each.
    const FbxVec4 a{0, 0, 1, 1};
    const FbxVec4 b{1, 0, 0, 1};
    // Closeness is judged per component against 1e-6. nearA is off by 5e-7 in y and in z and still
    // agrees with a, while farA is off by 2e-6 in y alone and does not.
    const FbxVec4 nearA{0, 5e-7, 1 - 5e-7, 1};
    const FbxVec4 farA{0, 2e-6, 1, 1};
    // Item 6 has length 2, which shows that items are averaged as stored: (1, 0, 0) + (0, 1, 0) +
    // (0, 0, 2) is (1, 1, 2), and only the result is normalised, by the root of 6.
    const Normals mine = {{1, 0, 0, 1}, {3, 3, 3, 1}, {4, 4, 4, 1}, {0, 1, 0, 1}, {5, 5, 5, 1},
                          {6, 6, 6, 1}, {0, 0, 2, 1}, {7, 7, 7, 1}, {8, 8, 8, 1}};
    const double h = 1 / std::sqrt(2.0);
    const double s6 = 1 / std::sqrt(6.0);
    const double s5 = 1 / std::sqrt(5.0);
    struct Case {
        const char* name;
        FbxVec4 at0, at3, at6;
        Normals expectedAtPoint0;  // items 0, 3, 6
    };
    // The reference only decides which corners join; the averaged values come from the mesh
    // itself. A corner that agrees with no other keeps its item exactly, so the 2 in item 6 is not
    // normalised.
    const Case cases[] = {
        {"two agree", a, a, b, {{h, h, 0, 1}, {h, h, 0, 1}, {0, 0, 2, 1}}},
        {"all agree", a, a, a, {{s6, s6, 2 * s6, 1}, {s6, s6, 2 * s6, 1}, {s6, s6, 2 * s6, 1}}},
        {"within the tolerance", a, b, nearA, {{s5, 0, 2 * s5, 1}, {0, 1, 0, 1}, {s5, 0, 2 * s5, 1}}},
        {"outside the tolerance", a, b, farA, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxMesh* mesh = Fan(mManager, 3);
        FbxMesh* reference = Fan(mManager, 3);
        FbxLayerChannel* element = GiveCornerNormals(*mesh, mine);
        // Points 2 and 3 agree in the reference (corners 2 and 4, 5 and 7) but have
        // only two corners each.
        Normals theirs(9, FbxVec4{0, 1, 0, 1});
        theirs[0] = c.at0;
        theirs[3] = c.at3;
        theirs[6] = c.at6;
        GiveCornerNormals(*reference, theirs);
        ASSERT_TRUE(mesh->SmoothNormalsLike(reference));
        // Starting from the old items means that anything written outside corners 0, 3 and 6 shows
        // up as a difference.
        Normals expected = mine;
        expected[0] = c.expectedAtPoint0[0];
        expected[3] = c.expectedAtPoint0[1];
        expected[6] = c.expectedAtPoint0[2];
        ExpectNormals(Items(*element), expected);
    }
}

TEST_F(MeshNormalsTest, SmoothNormalsLikeRefusesAMeshThatDiffers) {
    const Normals mine(9, FbxVec4{1, 2, 3, 1});
    struct Case {
        const char* name;
        void (*change)(FbxMesh&);
    };
    // Each change breaks one property while the rest still match. Corner 4, for example, moves
    // from point 2 to point 3, which leaves all counts equal, so the corner lists themselves have
    // to be compared.
    const Case cases[] = {
        {"control points", [](FbxMesh& r) { r.ResizeControlPoints(6); }},
        {"a corner", [](FbxMesh& r) { r.PolygonVertexData()[4] = 3; }},
        {"mapping",
         [](FbxMesh& r) { r.NormalChannelAt(0)->SetMappingMode(FbxLayerMappingMode::eByPolygon); }},
        {"reference mode",
         [](FbxMesh& r) { r.NormalChannelAt(0)->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect); }},
        {"item count", [](FbxMesh& r) { r.NormalChannelAt(0)->GetDirectArray().Clear(); }},
        {"element count",
         [](FbxMesh& r) { r.LayerAt(r.AppendLayer())->CreateChannel(FbxLayerKind::eNormal, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxMesh* mesh = Fan(mManager, 3);
        FbxMesh* reference = Fan(mManager, 3);
        FbxLayerChannel* element = GiveCornerNormals(*mesh, mine);
        GiveCornerNormals(*reference, Normals(9, FbxVec4{0, 0, 1, 1}));
        c.change(*reference);
        EXPECT_FALSE(mesh->SmoothNormalsLike(reference));
        ExpectNormals(Items(*element), mine);
    }
    FbxMesh* mesh = Fan(mManager, 3);
    EXPECT_FALSE(mesh->SmoothNormalsLike(nullptr));
}

TEST_F(MeshNormalsTest, SmoothNormalsLikeAtAPointOfThousandsOfCornersMatchesThePairwiseRule) {
    // Reference values from a few exact groups, near copies and loners, with indexed
    // items in a scrambled order; the expected items follow the rule pair by pair.
    const int32_t triangles = 3000;
    // Both fans have 9000 corners, 3000 of them on point 0, which makes about 4.5 million pairs
    // under the plain rule.
    FbxMesh* mesh = Fan(mManager, triangles);
    FbxMesh* reference = Fan(mManager, triangles);
    const int32_t corners = mesh->PolygonVertexCount();
    Normals mine;
    Normals theirs;
    for (int32_t i = 0; i < corners; ++i) {
        mine.push_back({std::sin(i * 1.3), std::cos(i * 0.7), 0.5 + (i % 5), 1});
        // Kinds 0 to 2 repeat x = 0, 0.25 and 0.5 exactly. Kind 3 alternates between 0.5 and 0.5 +
        // 4e-7, both within tolerance of kind 2. The rest are loners, since their x values differ
        // by at least 1e-3 from one item to the next.
        const int32_t kind = i % 7;
        if (kind < 3) {
            theirs.push_back({0.25 * kind, 1, 0, 1});
        } else if (kind == 3) {
            theirs.push_back({0.5 + 4e-7 * (i % 2), 1, 0, 1});
        } else {
            theirs.push_back({10.0 + i * 1e-3, 0, 1, 1});
        }
    }
    std::vector<int32_t> indexes;
    // 7919 shares no factor with 9000, so this is a permutation: each item is used by exactly one
    // corner, and an average written for one corner cannot overwrite another's. The largest
    // product, about 71 million, fits in 32 bits.
    for (int32_t i = 0; i < corners; ++i) indexes.push_back((i * 7919) % corners);
    for (FbxMesh* m : {mesh, reference}) {
        FbxLayerChannel* element = GiveCornerNormals(*m, m == mesh ? mine : theirs);
        element->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
        for (int32_t index : indexes) element->GetIndexArray().Add(&index);
    }

    // The pairwise rule over the point-0 corners 0, 3, 6, ...
    std::set<int32_t> joined;
    // The set collects item numbers, not corner numbers, and an item joins as soon as one partner
    // agrees. Groups that do not agree with each other still land in the same set and share one
    // average.
    for (int32_t i = 0; i < corners; i += 3) {
        for (int32_t j = i + 3; j < corners; j += 3) {
            const FbxVec4& u = theirs[indexes[i]];
            const FbxVec4& v = theirs[indexes[j]];
            bool equal = true;
            for (int c = 0; c < 4; ++c) equal = equal && std::fabs(u[c] - v[c]) <= 1e-6;
            if (equal) {
                joined.insert(indexes[i]);
                joined.insert(indexes[j]);
            }
        }
    }
    // Guards against a pointless pass: if hardly any items joined, the expected list would be
    // little more than the input.
    ASSERT_GT(joined.size(), 100u);
    FbxVec4 sum;
    // The set yields items in ascending order. Floating-point sums depend on that order, and the
    // comparison at the end is exact, so a change of summing order here or in the mesh could make
    // the test fail.
    for (int32_t item : joined) sum.AddInPlace(mine[item]);
    FbxVec4 average = sum.Divided(static_cast<double>(joined.size()));
    average.Normalise3();
    Normals expected = mine;
    for (int32_t item : joined) expected[item] = average;
    // Every other point has at most two corners.

    ASSERT_TRUE(mesh->SmoothNormalsLike(reference));
    const Normals actual = Items(*NormalElement(*mesh));
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        // Exact equality, unlike ExpectNormals, and fatal so that one mismatch does not print
        // thousands of failures.
        for (int c = 0; c < 4; ++c) ASSERT_EQ(actual[i][c], expected[i][c]) << "item " << i;
    }
}

}  // namespace
}  // namespace vuvuvu
