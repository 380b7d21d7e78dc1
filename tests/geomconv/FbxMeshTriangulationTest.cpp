/*
 * Builds small meshes in memory, cuts their polygons into triangles and checks both the new corner
 * list and the data that hangs on it: UV indexes, normals, colours, materials, edges, skins and
 * target shapes. Two tests call the position and projection helpers directly; the others go
 * through FbxGeometryConversion, with TriangulateMesh and TriangulateMeshStrips giving a new mesh
 * beside the old one, and TriangulateScene putting new meshes in the place of old ones. Where the
 * choice of diagonal is the triangulator's, the expected triangles come from asking the
 * triangulator itself. The replacement tests build the same mesh twice and compare the replaced
 * result with the kept one. Anything needed from an old mesh must be read before TriangulateScene
 * runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "FbxGeometryConversionTestSupport.h"
#include "vuvuvu/geomconv/internal/FbxMeshTriangulation.h"
#include "vuvuvu/geomconv/internal/FbxPolygonTriangulator.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxSkin.h"

namespace vuvuvu::geomconv_test {
namespace {

// Fixture for the tests that need a manager or a scene, which it takes from ConversionTest. Its
// helpers build a mesh with chosen positions, add layer channels, and work out expected triangles.
// The two plain TEST cases below need none of this, as they call free functions.
class MeshTriangulationTest : public ConversionTest {
protected:
    // A mesh of the points and polygons (no PointOf positions).
    FbxMesh* MeshAt(const std::vector<FbxVec4>& points, const Polygons& polygons) {
        // Mesh() sets the point count and polygons; the loop then overwrites every position.
        // Positions matter because both the projection plane and the diagonals depend on them. The
        // mesh hangs on a fresh node, which tests reach later with GetNode(0).
        FbxMesh* mesh = Mesh(Node("shape"), int32_t(points.size()), polygons);
        for (size_t i = 0; i < points.size(); ++i) mesh->ControlPointData()[i] = points[i];
        return mesh;
    }
    // Appends layers until the wanted index exists, so asking for layer 1 on a mesh with one layer
    // adds just one. The slot matters for UVs: a diffuse texture channel made with eUVSet is the
    // one that GetUVSetOfType finds again on the triangulated mesh.
    static FbxLayerChannel* NewElement(FbxMesh* mesh, int32_t kind, FbxLayerMappingMode mapping,
                                       FbxLayerReferenceMode reference, int32_t layer = 0,
                                       FbxLayerSlot slot = FbxLayerSlot::eTexture) {
        while (mesh->LayerCount() <= layer) mesh->AppendLayer();
        FbxLayerChannel* element = mesh->LayerAt(layer)->CreateChannel(kind, slot);
        element->SetMappingMode(mapping);
        element->SetReferenceMode(reference);
        return element;
    }
    // The triangulator's own answer for the polygon, projected as given.
    static std::vector<int32_t> TriangulatorAnswer(const std::vector<FbxVec2d>& points) {
        // The output holds positions within the given point list, not control point indexes, so
        // callers map them through ByPositions. The check is an EXPECT because a gtest ASSERT
        // can't be used in a function that returns a value; after a failure the caller still goes
        // on with whatever was output.
        FbxPolygonTriangulator triangulator;
        FbxReusableArray<int32_t> output;
        EXPECT_TRUE(triangulator.TriangulatePolygon(std::span<const FbxVec2d>(points), output));
        return std::vector<int32_t>(output.begin(), output.end());
    }
    // Turns positions within a polygon into triangles of control points. With corners {1, 2, 5,
    // 4}, the positions 2, 3, 0 give the triangle {5, 4, 1}. The positions are read in threes, so
    // their count must be a multiple of three, and each must be less than the number of corners.
    static Polygons ByPositions(const std::vector<int32_t>& corners, const std::vector<int32_t>& positions) {
        Polygons triangles;
        for (size_t i = 0; i < positions.size(); i += 3)
            triangles.push_back(
                {corners[positions[i]], corners[positions[i + 1]], corners[positions[i + 2]]});
        return triangles;
    }
};

// Counterclockwise in the XY plane, so its normal points to +Z and its projection is plain (x, y).
// Both diagonals are equally long, which is why tests that use it don't write down which one is
// taken.
const std::vector<FbxVec4> kUnitSquare = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};

// Pins the exact order of the strip corners, not just the set of triangles, since the edge test
// below counts on the place of each corner in this list.
TEST(StripPositionsTest, FollowTheFrontAndBackIndexes) {
    // One row per corner count from 4 to 7. Each triangle shares a diagonal with the one before
    // it. For 7 corners the cut starts with 0 1 2 and 2 3 0, then takes corner 6 from the back (0
    // 3 6), 4 from the front (3 4 6) and 5 last (6 4 5).
    const std::vector<std::vector<int32_t>> expected = {
        {0, 1, 2, 2, 3, 0},
        {0, 1, 2, 2, 3, 0, 0, 3, 4},
        {0, 1, 2, 2, 3, 0, 0, 3, 5, 3, 4, 5},
        {0, 1, 2, 2, 3, 0, 0, 3, 6, 3, 4, 6, 6, 4, 5},
    };
    for (int32_t n = 4; n <= 7; ++n) {
        // A polygon of n corners gives n - 2 triangles, so 3n - 6 positions. FbxStripPositions
        // writes through a bare pointer, so the buffer must have its full size beforehand: 6
        // entries for n = 4, 15 for n = 7.
        std::vector<int32_t> positions(3 * n - 6);
        FbxStripPositions(n, positions.data());
        EXPECT_EQ(positions, expected[n - 4]) << n;
    }
}

TEST(PolygonProjectionTest, DominantAxisAndSignChooseThePlane) {
    // The cases step by half of this epsilon to stay inside a tie and by four times it to leave
    // one, so neither depends on rounding right at the limit.
    const double e = kFbxAxisTie;
    struct Case {
        FbxVec3d normal;
        FbxProjection projection;
    };
    // Sizes are compared without sign, and the sign of the winning axis then picks the plane or
    // its mirror. In a full tie y wins, and a zero normal lands on MinusXZ as well. When x and y
    // are equal, x is taken once it beats z by more than epsilon, as in {0.5, 0.5, 0.5 - 4e},
    // which gives YZ.
    const Case cases[] = {
        {{0, 0, 1}, FbxProjection::XY},
        {{0, 0, -1}, FbxProjection::XMinusY},
        {{0, 1, 0}, FbxProjection::MinusXZ},
        {{0, -1, 0}, FbxProjection::XZ},
        {{1, 0, 0}, FbxProjection::YZ},
        {{-1, 0, 0}, FbxProjection::MinusYZ},
        // Ties within epsilon: z beats y only by more than it; x beats z likewise.
        {{0.5, 0.5, 0.5}, FbxProjection::MinusXZ},
        {{0.5, 0.5 - e / 2, 0.5}, FbxProjection::MinusXZ},
        {{0.5, 0.5 - 4 * e, 0.5}, FbxProjection::XY},
        {{0.5, 0.5, 0.5 - 4 * e}, FbxProjection::YZ},
        {{0.5 + 4 * e, 0.5 + 4 * e, 0.5}, FbxProjection::YZ},
        {{0.5 + e / 2, 0.5, 0.5}, FbxProjection::MinusXZ},
        {{-0.5, 0.3, -0.5 + 4 * e}, FbxProjection::MinusYZ},
        {{0, 0, 0}, FbxProjection::MinusXZ},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FbxProjectionOf(c.normal), c.projection)
            << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    }
    // Three different coordinates make a swapped axis or a lost sign show up. In each plane the
    // two output axes, crossed in order, point along the normal that chose it: for +Y, (-x) cross
    // z is +y. A polygon therefore stays counterclockwise after projection, whichever way it
    // faces.
    const FbxVec4 p(1, 2, 3, 1);
    const struct {
        FbxProjection projection;
        double x, y;
    } planes[] = {{FbxProjection::XY, 1, 2},       {FbxProjection::XMinusY, 1, -2},
                  {FbxProjection::MinusXZ, -1, 3}, {FbxProjection::XZ, 1, 3},
                  {FbxProjection::YZ, 2, 3},       {FbxProjection::MinusYZ, -2, 3}};
    for (const auto& plane : planes) {
        const FbxVec2d q = FbxProject(p, plane.projection);
        EXPECT_EQ(q.X(), plane.x);
        EXPECT_EQ(q.Y(), plane.y);
    }
}

TEST_F(MeshTriangulationTest, QuadTakesTheTriangulatorsTrianglesWithItsUVIndexes) {
    FbxMesh* mesh = MeshAt(kUnitSquare, {{0, 1, 2, 3}});
    FbxLayerChannel* uvs =
        NewElement(mesh, FbxLayerKind::eDiffuseTexture, FbxLayerMappingMode::eByPolygonVertex,
                   FbxLayerReferenceMode::eIndexToDirect, 0, FbxLayerSlot::eUVSet);
    Fill(uvs->GetDirectArray(), std::vector<FbxVec2d>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // These indexes lie past the four direct values on purpose to be told apart from corner
    // numbers: new corner values must be the old index entries moved along, not looked up or
    // renumbered. Position p must come out as 10 + p.
    Fill(uvs->GetIndexArray(), std::vector<int32_t>{10, 11, 12, 13});

    FbxGeometryConversion conversion(mManager);
    FbxMesh* triangles = conversion.TriangulateMesh(mesh);
    ASSERT_NE(triangles, nullptr);
    std::vector<FbxVec2d> flat;
    // Dropping z is the XY projection that a +Z normal selects, so the triangulator is asked about
    // the same flat points here as inside the conversion. Any other plane could give another
    // diagonal.
    for (const FbxVec4& p : kUnitSquare) flat.emplace_back(p[0], p[1]);
    const std::vector<int32_t> positions = TriangulatorAnswer(flat);
    EXPECT_EQ(PolygonsOf(triangles), ByPositions({0, 1, 2, 3}, positions));
    std::vector<int32_t> expected;
    for (int32_t position : positions) expected.push_back(10 + position);
    EXPECT_EQ(
        Items<int32_t>(triangles->LayerAt(0)->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetIndexArray()),
        expected);
    // The old mesh is untouched.
    EXPECT_EQ(PolygonsOf(mesh), (Polygons{{0, 1, 2, 3}}));
}

// A direct material channel has one entry per polygon and no indexes. After the cut there are more
// triangles than entries, so the new channel needs an index per triangle: two quads give 0, 0, 1,
// 1.
TEST_F(MeshTriangulationTest, DirectMaterialsAreIndexedInTheCopyAndRestoredInTheOriginal) {
    FbxNode* node = Node("materials", 2);
    FbxMesh* mesh = Mesh(node, 8, {{0, 1, 2, 3}, {4, 5, 6, 7}});
    FbxLayerChannel* materials = NewElement(mesh, FbxLayerKind::eMaterial, FbxLayerMappingMode::eByPolygon,
                                            FbxLayerReferenceMode::eDirect);
    FbxLayerChannel* holes = NewElement(mesh, FbxLayerKind::eHole, FbxLayerMappingMode::eByPolygon,
                                        FbxLayerReferenceMode::eDirect);
    holes->GetDirectArray().ReallocItems(2);

    FbxGeometryConversion conversion(mManager);
    FbxMesh* triangles = conversion.TriangulateMeshStrips(mesh);
    ASSERT_NE(triangles, nullptr);
    FbxLayerChannel* newMaterials = triangles->LayerAt(0)->GetMaterialChannel();
    EXPECT_EQ(newMaterials->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
    EXPECT_EQ(Items<int32_t>(newMaterials->GetIndexArray()), (std::vector<int32_t>{0, 0, 1, 1}));
    // The source is kept, so it must end as it began: still direct and with an empty index array.
    // Indexes left behind would change how the original mesh is read.
    EXPECT_EQ(materials->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
    EXPECT_EQ(materials->GetIndexArray().GetCount(), 0);
    // Holes are not rewritten: one value per old polygon.
    EXPECT_EQ(triangles->LayerAt(0)->GetHoleChannel()->GetDirectArray().GetCount(), 2);
}

// Mixes a triangle, a pentagon and another triangle, giving 1 + 3 + 1 = 5 triangles in the order
// of the old polygons. The existing triangles must pass through with the same corners in the same
// order.
TEST_F(MeshTriangulationTest, MixedPolygonsKeepTrianglesAndTheirMaterials) {
    FbxNode* node = Node("mixed", 3);
    FbxMesh* mesh =
        MeshAt({{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 1, 0, 1}, {1, 2, 0, 1}, {0, 1, 0, 1}, {3, 0, 0, 1}},
               {{0, 1, 4}, {0, 1, 2, 3, 4}, {1, 5, 2}});
    MaterialIndexes(mesh, {2, 1});  // the last polygon has no entry
    (void)node;
    FbxGeometryConversion conversion(mManager);
    FbxMesh* triangles = conversion.TriangulateMesh(mesh);
    ASSERT_NE(triangles, nullptr);
    const Polygons polygons = PolygonsOf(triangles);
    ASSERT_EQ(polygons.size(), 5u);
    EXPECT_EQ(polygons.front(), (std::vector<int32_t>{0, 1, 4}));
    EXPECT_EQ(polygons.back(), (std::vector<int32_t>{1, 5, 2}));
    // The pentagon's material 1 is repeated for its three triangles. The last polygon lies beyond
    // the two given entries, so its triangle gets -1 and not a neighbour's material.
    EXPECT_EQ(Items<int32_t>(triangles->MaterialChannelAt(0)->GetIndexArray()),
              (std::vector<int32_t>{2, 1, 1, 1, -1}));
}

TEST_F(MeshTriangulationTest, ConcaveHexagonGetsTheTriangulatorsTriangles) {
    // An L in the XZ plane, wound so that its normal points to -Y.
    const std::vector<FbxVec4> points = {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 0, 1, 1},
                                         {1, 0, 1, 1}, {1, 0, 2, 1}, {0, 0, 2, 1}};
    FbxMesh* mesh = MeshAt(points, {{0, 1, 2, 3, 4, 5}});
    FbxGeometryConversion conversion(mManager);
    FbxMesh* triangles = conversion.TriangulateMesh(mesh);
    ASSERT_NE(triangles, nullptr);
    std::vector<FbxVec2d> projected;
    // The normal points to -Y, so the plane is XZ without a mirrored axis. Corner 3 at (1, 1) is
    // the inward one; a cut that ignored it could lay a triangle outside the L. Six corners give
    // four triangles, hence the 12 positions checked below.
    for (const FbxVec4& p : points) projected.push_back(FbxProject(p, FbxProjection::XZ));
    const std::vector<int32_t> positions = TriangulatorAnswer(projected);
    EXPECT_EQ(positions.size(), 12u);
    EXPECT_EQ(PolygonsOf(triangles), ByPositions({0, 1, 2, 3, 4, 5}, positions));
}

TEST_F(MeshTriangulationTest, UncoveredCornersAndHugePolygonsTakeTheStrips) {
    // Collinear corners: the triangulator cannot use them all.
    FbxMesh* line =
        MeshAt({{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 0, 0, 1}}, {{0, 1, 2, 3, 4}});
    FbxGeometryConversion conversion(mManager);
    FbxMesh* strips = conversion.TriangulateMesh(line);
    ASSERT_NE(strips, nullptr);
    // These are the strip positions for five corners, {0, 1, 2, 2, 3, 0, 0, 3, 4}, read as control
    // points. The triangles have no area, but every corner is still used and the polygon isn't
    // lost.
    EXPECT_EQ(PolygonsOf(strips), (Polygons{{0, 1, 2}, {2, 3, 0}, {0, 3, 4}}));

    // 70,000 corners on a circle: strips at once, without the triangulator.
    constexpr int32_t kCorners = 70000;
    std::vector<FbxVec4> circle;
    std::vector<int32_t> loop;
    for (int32_t i = 0; i < kCorners; ++i) {
        const double angle = 6.283185307179586 * i / kCorners;
        circle.emplace_back(std::cos(angle), std::sin(angle), 0.0, 1.0);
        loop.push_back(i);
    }
    FbxMesh* big = MeshAt(circle, {loop});
    FbxMesh* cut = conversion.TriangulateMesh(big);
    ASSERT_NE(cut, nullptr);
    // This has to be an ASSERT: the comparison below reads 3 * 70,000 - 6 = 209,994 corners
    // through a bare pointer and would run past the end of a shorter mesh.
    ASSERT_EQ(cut->CountPolygons(), kCorners - 2);
    std::vector<int32_t> expected(3 * kCorners - 6);
    FbxStripPositions(kCorners, expected.data());
    // The loop uses control point i at corner i, so positions and control points are the same
    // numbers and can be compared without mapping.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), cut->PolygonVertexData()));
}

TEST_F(MeshTriangulationTest, PolygonsTooSmallForATriangleGiveNone) {
    // The two-corner and one-corner polygons yield nothing, and the quad between them yields two
    // triangles with six corners. Edges are built first so that the conversion also has to handle
    // sides of polygons that leave no triangle.
    FbxMesh* mesh = Mesh(Node("small"), 6, {{0, 1}, {2, 3, 4, 5}, {1}});
    mesh->RebuildEdges();
    FbxGeometryConversion conversion(mManager);
    // Both conversions run before the loop body, on the same source, so the first must leave the
    // mesh fit for the second.
    for (FbxMesh* triangles : {conversion.TriangulateMesh(mesh), conversion.TriangulateMeshStrips(mesh)}) {
        ASSERT_NE(triangles, nullptr);
        EXPECT_EQ(triangles->CountPolygons(), 2);
        EXPECT_EQ(triangles->PolygonVertexCount(), 6);
    }
}

// An edge is stored as the index of the corner where it starts in the polygon vertex list. Cutting
// a polygon moves those corners, so each old side has to be found again in the new list, and the
// new diagonals come after all the old sides.
TEST_F(MeshTriangulationTest, StripEdgesFollowTheirSidesAndAddTheDiagonals) {
    struct Case {
        int32_t n;
        std::vector<int32_t> sides;  // new start of each old side, from m = 0
    };
    // For n = 5 the new corners are 0 1 2 2 3 0 0 3 4. Side 2-3 starts at index 3, side 3-4 at
    // index 7 and side 4-0 at index 8, which gives {0, 1, 3, 7, 8}.
    const Case cases[] = {{3, {0, 1, 2}},
                          {4, {0, 1, 3, 4}},
                          {5, {0, 1, 3, 7, 8}},
                          {6, {0, 1, 3, 9, 10, 8}},
                          {7, {0, 1, 3, 9, 13, 14, 8}}};
    for (const Case& c : cases) {
        std::vector<int32_t> loop;
        for (int32_t i = 0; i < c.n; ++i) loop.push_back(i);
        FbxMesh* mesh = Mesh(Node("strip"), c.n, {loop});
        mesh->RebuildEdges();
        FbxGeometryConversion conversion(mManager);
        FbxMesh* strips = conversion.TriangulateMeshStrips(mesh);
        ASSERT_NE(strips, nullptr);
        std::vector<int32_t> expected = c.sides;
        // The first diagonal, 2-0, starts at index 2. Each further one starts at the middle corner
        // of triangle t, index 3t + 1: for n = 6 these are 4 (3-0) and 7 (3-5). That makes n - 3
        // diagonals in all, and none for a triangle.
        if (c.n >= 4) expected.push_back(2);
        for (int32_t t = 1; t <= c.n - 4; ++t) expected.push_back(3 * t + 1);
        EXPECT_EQ(std::vector<int32_t>(strips->EdgeData(), strips->EdgeData() + strips->EdgeCount()),
                  expected)
            << c.n;
    }
}

TEST_F(MeshTriangulationTest, TargetShapeNormalsFollowTheirCorners) {
    for (const bool indexed : {false, true}) {
        FbxMesh* mesh = MeshAt(kUnitSquare, {{0, 1, 2, 3}});
        FbxShape* target = Morph(mesh, 1)[0];
        target->AppendLayer();
        FbxLayerChannel* normals = target->LayerAt(0)->CreateChannel(FbxLayerKind::eNormal);
        normals->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
        normals->SetReferenceMode(indexed ? FbxLayerReferenceMode::eIndexToDirect
                                          : FbxLayerReferenceMode::eDirect);
        // Corner k's normal has w = k; indexed, the values stand reversed.
        std::vector<FbxVec4> values;
        // Both forms describe the same normals. In the indexed one, corner 0 has index 3 and value
        // 3 has w = 0, so a conversion that skipped the index array would give the corners in
        // reverse.
        for (int32_t k = 0; k < 4; ++k) values.emplace_back(0, 0, 1, indexed ? 3 - k : k);
        Fill(normals->GetDirectArray(), values);
        if (indexed) Fill(normals->GetIndexArray(), std::vector<int32_t>{3, 2, 1, 0});

        FbxGeometryConversion conversion(mManager);
        FbxMesh* triangles = conversion.TriangulateMesh(mesh);
        ASSERT_NE(triangles, nullptr);
        auto* blendShape =
            static_cast<FbxBlendShape*>(triangles->DeformerOfType(0, FbxDeformer::eBlendShape));
        ASSERT_NE(blendShape, nullptr);
        FbxShape* newTarget = blendShape->ChannelAt(0)->TargetShapeAt(0);
        // The new mesh needs its own target shape: writing the longer normal list into the old one
        // would break the kept mesh, which still has four corners.
        ASSERT_NE(newTarget, target);
        FbxLayerChannel* newNormals = newTarget->LayerAt(0)->GetNormalChannel();
        EXPECT_EQ(newNormals->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
        std::vector<int32_t> corners;
        for (const FbxVec4& normal : Items<FbxVec4>(newNormals->GetDirectArray()))
            corners.push_back(int32_t(normal[3]));
        std::vector<int32_t> expected;
        // The quad uses control point k at corner k, so the point numbers of the new triangles are
        // also the w values expected at each new corner. Indexed input is resolved on the way and
        // comes out direct.
        for (const auto& triangle : PolygonsOf(triangles))
            for (int32_t point : triangle) expected.push_back(point);
        EXPECT_EQ(corners, expected) << indexed;
        // The old target keeps its values.
        EXPECT_EQ(normals->GetDirectArray().GetCount(), 4);
    }
}

// Each array holds fewer entries than the mesh needs: two UV indexes and one colour for four
// corners, and no group index for the one polygon. Corners without an entry must get a fixed
// filler, not whatever lies behind the array.
TEST_F(MeshTriangulationTest, ShortArraysGiveNoValueInsteadOfAnOverread) {
    FbxMesh* mesh = MeshAt(kUnitSquare, {{0, 1, 2, 3}});
    FbxLayerChannel* uvs =
        NewElement(mesh, FbxLayerKind::eDiffuseTexture, FbxLayerMappingMode::eByPolygonVertex,
                   FbxLayerReferenceMode::eIndexToDirect, 0, FbxLayerSlot::eUVSet);
    Fill(uvs->GetDirectArray(), std::vector<FbxVec2d>{{0, 0}});
    Fill(uvs->GetIndexArray(), std::vector<int32_t>{7, 8});
    FbxLayerChannel* colors =
        NewElement(mesh, FbxLayerKind::eVertexColor, FbxLayerMappingMode::eByPolygonVertex,
                   FbxLayerReferenceMode::eDirect);
    Fill(colors->GetDirectArray(), std::vector<FbxVec4>{{1, 1, 1, 1}});
    FbxLayerChannel* groups = NewElement(mesh, FbxLayerKind::ePolygonGroup, FbxLayerMappingMode::eByPolygon,
                                         FbxLayerReferenceMode::eIndex);

    FbxGeometryConversion conversion(mManager);
    for (FbxMesh* triangles : {conversion.TriangulateMesh(mesh), conversion.TriangulateMeshStrips(mesh)}) {
        ASSERT_NE(triangles, nullptr);
        FbxGeometryLayer* layer = triangles->LayerAt(0);
        std::vector<int32_t> expectedUV;
        std::vector<double> expectedRed;
        for (const auto& triangle : PolygonsOf(triangles)) {
            for (int32_t point : triangle) {
                // The filler depends on the kind of array: a missing index becomes -1 and a
                // missing colour becomes zero. Points 0 and 1 give UV indexes 7 and 8, points 2
                // and 3 give -1, and just point 0 keeps its red of 1.
                expectedUV.push_back(point < 2 ? 7 + point : -1);
                expectedRed.push_back(point == 0 ? 1.0 : 0.0);
            }
        }
        EXPECT_EQ(Items<int32_t>(layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetIndexArray()),
                  expectedUV);
        std::vector<double> red;
        for (const FbxVec4& color : Items<FbxVec4>(layer->GetVertexColorChannel()->GetDirectArray()))
            red.push_back(color[0]);
        EXPECT_EQ(red, expectedRed);
        EXPECT_EQ(Items<int32_t>(layer->GetPolygonGroupChannel()->GetIndexArray()),
                  (std::vector<int32_t>{-1, -1}));
    }
    (void)groups;
}

// A mesh about to be replaced hands its layer arrays over, rewritten where they
// lie; the result is the one a kept mesh's copy gets. The first quad's first
// triangle starts at its third corner, so the first new corners come from old
// ones after them; some arrays are short.
TEST_F(MeshTriangulationTest, ReplacedMeshGivesItsArraysTheSameItemsAsAKeptOne) {
    const std::vector<FbxVec4> points = {{0, 0, 0, 1},     {1, 0, 0, 1},    {2, 0, 0, 1},   {0, 1, 0, 1},
                                         {1.1, 1, 0, 1},   {2, 1.05, 0, 1}, {0, 2.2, 0, 1}, {1, 2, 0, 1},
                                         {2.3, 2.1, 0, 1}, {3, 0.5, 0, 1},  {3, 1.8, 0, 1}};
    const Polygons polygons = {{0, 1, 4, 3}, {1, 2, 5, 4},     {3, 4, 7, 6},
                               {4, 5, 8},    {5, 2, 9, 10, 8}, {4, 8, 7}};
    // Makes an equal mesh on each call, because the replaced one doesn't outlive the scene pass
    // and can't serve for both results. The six polygons have 4 + 4 + 4 + 3 + 5 + 3 = 23 corners
    // and become 11 triangles with 33 corners.
    const auto build = [&]() {
        FbxMesh* mesh = MeshAt(points, polygons);
        const int32_t corners = mesh->PolygonVertexCount();
        std::vector<FbxVec4> normals;
        std::vector<int32_t> uvIndexes;
        for (int32_t c = 0; c < corners; ++c) {
            // The w of each normal is its old corner number, and each UV index is that number plus
            // 100, so every new item tells which old corner it was taken from.
            normals.emplace_back(0.0, 0.0, 1.0, double(c));
            uvIndexes.push_back(100 + c);
        }
        Fill(NewElement(mesh, FbxLayerKind::eNormal, FbxLayerMappingMode::eByPolygonVertex,
                        FbxLayerReferenceMode::eDirect)
                 ->GetDirectArray(),
             normals);
        FbxLayerChannel* uvs =
            NewElement(mesh, FbxLayerKind::eDiffuseTexture, FbxLayerMappingMode::eByPolygonVertex,
                       FbxLayerReferenceMode::eIndexToDirect, 0, FbxLayerSlot::eUVSet);
        Fill(uvs->GetDirectArray(), std::vector<FbxVec2d>{{0, 0}, {1, 0}});
        Fill(uvs->GetIndexArray(), uvIndexes);
        // Five colours for 23 corners and three group indexes for six polygons: the rewrite in
        // place has to tell entries that were there from ones it has just written when it picks
        // the filler.
        Fill(NewElement(mesh, FbxLayerKind::eVertexColor, FbxLayerMappingMode::eByPolygonVertex,
                        FbxLayerReferenceMode::eDirect)
                 ->GetDirectArray(),
             std::vector<FbxVec4>(5, FbxVec4(0.5, 0.5, 0.5, 1.0)));
        Fill(NewElement(mesh, FbxLayerKind::ePolygonGroup, FbxLayerMappingMode::eByPolygon,
                        FbxLayerReferenceMode::eIndex)
                 ->GetIndexArray(),
             std::vector<int32_t>{5, 6, 7});
        MaterialIndexes(mesh, {1, 0, 1, 0, 1, 0});
        // Carried as they are: holes by polygon, normals by control point.
        NewElement(mesh, FbxLayerKind::eHole, FbxLayerMappingMode::eByPolygon, FbxLayerReferenceMode::eDirect)
            ->GetDirectArray()
            .ReallocItems(mesh->CountPolygons());
        std::vector<FbxVec4> pointNormals;
        for (int32_t p = 0; p < mesh->ControlPointCount(); ++p)
            pointNormals.emplace_back(0.0, 1.0, 0.0, double(p));
        Fill(NewElement(mesh, FbxLayerKind::eNormal, FbxLayerMappingMode::eByControlPoint,
                        FbxLayerReferenceMode::eDirect, 1)
                 ->GetDirectArray(),
             pointNormals);
        return mesh;
    };
    FbxGeometryConversion conversion(mManager);
    FbxMesh* kept = conversion.TriangulateMesh(build());
    FbxMesh* old = build();
    // The node is fetched while the old mesh still exists; after the scene pass it is the way to
    // the new mesh.
    FbxNode* node = old->GetNode(0);
    EXPECT_TRUE(conversion.TriangulateScene(mScene, true, false));
    auto* replaced = static_cast<FbxMesh*>(node->GetNodeAttribute());
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(replaced, nullptr);
    ASSERT_NE(replaced, old);
    EXPECT_EQ(PolygonsOf(replaced), PolygonsOf(kept));
    FbxGeometryLayer* ours = replaced->LayerAt(0);
    FbxGeometryLayer* theirs = kept->LayerAt(0);
    // Folds an item into one number that covers both fillers and values. A normal gives its corner
    // number, as its x is 0; a colour of 0.5 with w = 1 gives 6, and a zero filler gives 0.
    const auto w = [](const std::vector<FbxVec4>& items) {
        std::vector<double> values;
        for (const FbxVec4& item : items) values.push_back(item[3] + 10.0 * item[0]);
        return values;
    };
    EXPECT_EQ(w(Items<FbxVec4>(ours->GetNormalChannel()->GetDirectArray())),
              w(Items<FbxVec4>(theirs->GetNormalChannel()->GetDirectArray())));
    EXPECT_EQ(Items<int32_t>(ours->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetIndexArray()),
              Items<int32_t>(theirs->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetIndexArray()));
    EXPECT_EQ(w(Items<FbxVec4>(ours->GetVertexColorChannel()->GetDirectArray())),
              w(Items<FbxVec4>(theirs->GetVertexColorChannel()->GetDirectArray())));
    EXPECT_EQ(Items<int32_t>(ours->GetPolygonGroupChannel()->GetIndexArray()),
              Items<int32_t>(theirs->GetPolygonGroupChannel()->GetIndexArray()));
    EXPECT_EQ(Items<int32_t>(ours->GetMaterialChannel()->GetIndexArray()),
              Items<int32_t>(theirs->GetMaterialChannel()->GetIndexArray()));
    EXPECT_EQ(Items<int32_t>(ours->GetMaterialChannel()->GetIndexArray()).size(), kept->CountPolygons());
    // What the old mesh carried as it was, taken over whole.
    const auto uv = [](const std::vector<FbxVec2d>& items) {
        std::vector<double> values;
        for (const FbxVec2d& item : items) values.insert(values.end(), {item[0], item[1]});
        return values;
    };
    // Direct values behind an index are not stored per corner, so both stay as they were while the
    // 23 indexes grow to 33.
    EXPECT_EQ(uv(Items<FbxVec2d>(ours->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetDirectArray())),
              (std::vector<double>{0, 0, 1, 0}));
    EXPECT_EQ(uv(Items<FbxVec2d>(theirs->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetDirectArray())),
              (std::vector<double>{0, 0, 1, 0}));
    EXPECT_EQ(ours->GetHoleChannel()->GetDirectArray().GetCount(), 6);
    EXPECT_EQ(theirs->GetHoleChannel()->GetDirectArray().GetCount(), 6);
    ASSERT_EQ(replaced->LayerCount(), 2);
    EXPECT_EQ(w(Items<FbxVec4>(replaced->LayerAt(1)->GetNormalChannel()->GetDirectArray())),
              w(Items<FbxVec4>(kept->LayerAt(1)->GetNormalChannel()->GetDirectArray())));
    EXPECT_EQ(replaced->LayerAt(1)->GetNormalChannel()->GetDirectArray().GetCount(), 11);
    // The first new corner comes from a later old one.
    EXPECT_GT(Items<FbxVec4>(theirs->GetNormalChannel()->GetDirectArray())[0][3], 0.0);
}

// Arrays large enough to come with room for their triangles' corners are
// gathered where they lie: the replaced mesh's normals keep the old block and
// hold what a kept mesh's copy gets. The concave polygons come first, so that
// early new corners come from later old ones.
TEST_F(MeshTriangulationTest, ReplacedMeshGathersLargeArraysWhereTheyLie) {
    constexpr int32_t kSide = 520;  // over a million corners: 33 MB of normals
    std::vector<FbxVec4> points = {{0, 0, 0, 1},     {1, 0, 0, 1},    {2, 0, 0, 1},   {0, 1, 0, 1},
                                   {1.1, 1, 0, 1},   {2, 1.05, 0, 1}, {0, 2.2, 0, 1}, {1, 2, 0, 1},
                                   {2.3, 2.1, 0, 1}, {3, 0.5, 0, 1},  {3, 1.8, 0, 1}};
    Polygons polygons = {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8}, {5, 2, 9, 10, 8}, {4, 8, 7}};
    const int32_t first = int32_t(points.size());
    // The grid has 521 points a side and starts at x = 10, clear of the hand-made patch that ends
    // at x = 3. The division is a whole-number one and gives the row; the small term by i % 7
    // makes the quads slightly uneven.
    for (int32_t i = 0; i < (kSide + 1) * (kSide + 1); ++i)
        points.emplace_back(10.0 + i % (kSide + 1), i / (kSide + 1) + 0.001 * (i % 7), 0.0, 1.0);
    for (int32_t row = 0; row < kSide; ++row) {
        for (int32_t column = 0; column < kSide; ++column) {
            // Points run row by row, so the corner above is kSide + 1 further on. The first quad
            // is {11, 12, 533, 532}, counterclockwise like the others. With the patch there are
            // 1,081,623 old corners and 1,622,433 new ones.
            const int32_t base = first + row * (kSide + 1) + column;
            polygons.push_back({base, base + 1, base + kSide + 2, base + kSide + 1});
        }
    }
    const auto build = [&]() {
        FbxMesh* mesh = MeshAt(points, polygons);
        FbxLayerChannelArray& normals =
            NewElement(mesh, FbxLayerKind::eNormal, FbxLayerMappingMode::eByPolygonVertex,
                       FbxLayerReferenceMode::eDirect)
                ->GetDirectArray();
        normals.ReallocItems(mesh->PolygonVertexCount());
        void* buffer = normals.GetBuffer(FbxLayerChannelArray::eReadWrite);
        auto* items = static_cast<FbxVec4*>(buffer);
        for (int32_t c = 0; c < mesh->PolygonVertexCount(); ++c) items[c] = FbxVec4(0.0, 0.0, 1.0, double(c));
        normals.ReleaseBuffer(buffer);
        return mesh;
    };
    // Returns the w of every normal, which is its old corner number, and can also hand out the
    // address of the items. That address is kept after the buffer is released, so callers may
    // compare it but must not read through it.
    const auto cornersOf = [](FbxMesh* mesh, const void** at) {
        FbxLayerChannelArray& normals = mesh->LayerAt(0)->GetNormalChannel()->GetDirectArray();
        void* buffer = normals.GetBuffer(FbxLayerChannelArray::eRead);
        const auto* items = static_cast<const FbxVec4*>(buffer);
        std::vector<double> corners;
        for (int32_t i = 0; i < normals.GetCount(); ++i) corners.push_back(items[i][3]);
        if (at) *at = buffer;
        normals.ReleaseBuffer(buffer);
        return corners;
    };
    const auto pointsOf = [](const FbxMesh* mesh) {
        return std::vector<int32_t>(mesh->PolygonVertexData(),
                                    mesh->PolygonVertexData() + mesh->PolygonVertexCount());
    };
    FbxGeometryConversion conversion(mManager);
    FbxMesh* source = build();
    FbxMesh* kept = conversion.TriangulateMesh(source);
    ASSERT_NE(kept, nullptr);
    // The kept result no longer needs its source. Destroying it first leaves the scene pass
    // without a second quad mesh of this size to convert.
    FbxObject::Destroy(source);
    FbxMesh* old = build();
    FbxNode* node = old->GetNode(0);
    const void* oldItems = nullptr;
    cornersOf(old, &oldItems);
    EXPECT_TRUE(conversion.TriangulateScene(mScene, true, false));
    auto* replaced = static_cast<FbxMesh*>(node->GetNodeAttribute());
    ASSERT_NE(replaced, nullptr);
    ASSERT_NE(replaced, old);
    EXPECT_EQ(replaced->CountPolygons(), kept->CountPolygons());
    EXPECT_EQ(pointsOf(replaced), pointsOf(kept));
    const void* newItems = nullptr;
    const std::vector<double> ours = cornersOf(replaced, &newItems);
    EXPECT_EQ(ours, cornersOf(kept, nullptr));
    EXPECT_EQ(ours.size(), size_t(kept->PolygonVertexCount()));
    EXPECT_GT(ours[0], 0.0);
    // Equal addresses show that the block itself changed hands. The contents alone, checked above,
    // would be the same if the normals had been copied into a new block.
    EXPECT_EQ(newItems, oldItems);
}

// A mesh about to be replaced hands its control points and its skin's
// influences over rather than copies: the skin and its clusters go with it, so
// the new mesh's copies are all that is left of them. Its target shapes may
// outlive it and are copied. The result is the one a kept mesh's copy gets.
TEST_F(MeshTriangulationTest, ReplacedMeshHandsItsPointsAndInfluencesOver) {
    const std::vector<FbxVec4> points = {{0, 0, 0, 1}, {1, 0, 0, 1},   {2, 0.1, 0, 1},
                                         {0, 1, 0, 1}, {1.2, 1, 0, 1}, {2, 1, 0, 1}};
    // Not sorted, with weights that all differ, so a reordered list or a weight paired with the
    // wrong point fails the comparison.
    const std::vector<int32_t> influencePoints = {5, 0, 3, 1};
    const std::vector<double> influenceWeights = {0.5, 0.25, 1.0, 0.75};
    const auto build = [&]() {
        FbxMesh* mesh = MeshAt(points, {{0, 1, 4, 3}, {1, 2, 5, 4}});
        // Without edges both edge lists below would be empty and their comparison would prove
        // nothing, which is also why the kept mesh's edge count is asserted to be above zero.
        mesh->RebuildEdges();
        FbxSkin* skin = FbxSkin::Create(mManager, "skin");
        mesh->AttachDeformer(skin);
        FbxCluster* cluster = FbxCluster::Create(mManager, "cluster");
        skin->AttachSourceObject(cluster);
        for (size_t i = 0; i < influencePoints.size(); ++i)
            cluster->AppendInfluence(influencePoints[i], influenceWeights[i]);
        Morph(mesh, 1);
        return mesh;
    };
    const auto skinOf = [](const FbxMesh* mesh) {
        return static_cast<FbxSkin*>(mesh->DeformerOfType(0, FbxDeformer::eSkin));
    };
    const auto influencesOf = [](const FbxSkin* skin) {
        // A missing skin or cluster gives two empty lists, so a lost skin shows as a failed
        // comparison with the four expected influences and not as a crash.
        const FbxCluster* cluster = skin ? skin->ClusterAt(0) : nullptr;
        if (!cluster) return std::pair<std::vector<int32_t>, std::vector<double>>{};
        const int32_t count = cluster->GetControlPointIndexCount();
        return std::pair{std::vector<int32_t>(cluster->GetControlPointIndexData(),
                                              cluster->GetControlPointIndexData() + count),
                         std::vector<double>(cluster->GetControlPointWeightData(),
                                             cluster->GetControlPointWeightData() + count)};
    };
    // Every coordinate of every point, in order.
    const auto pointsOf = [](const FbxGeometryBase* geometry) {
        std::vector<double> coordinates;
        for (int32_t i = 0; geometry && i < geometry->ControlPointCount(); ++i)
            for (int32_t k = 0; k < 4; ++k) coordinates.push_back(geometry->ControlPointAt(i)[k]);
        return coordinates;
    };
    const auto targetOf = [](const FbxMesh* mesh) {
        auto* blendShape = static_cast<FbxBlendShape*>(mesh->DeformerOfType(0, FbxDeformer::eBlendShape));
        FbxBlendShapeChannel* channel = blendShape ? blendShape->ChannelAt(0) : nullptr;
        return channel ? channel->TargetShapeAt(0) : nullptr;
    };

    FbxGeometryConversion conversion(mManager);
    FbxMesh* kept = conversion.TriangulateMesh(build());
    FbxMesh* old = build();
    FbxNode* node = old->GetNode(0);
    FbxSkin* oldSkin = skinOf(old);
    FbxCluster* oldCluster = oldSkin->ClusterAt(0);
    FbxShape* oldTarget = targetOf(old);
    // Taken as copies before the scene pass, since the old mesh is destroyed by it and its points
    // may by then belong to the new one.
    const std::vector<double> targetPoints = pointsOf(oldTarget);
    const std::vector<double> oldPoints = pointsOf(old);
    EXPECT_TRUE(conversion.TriangulateScene(mScene, true, false));
    auto* replaced = static_cast<FbxMesh*>(node->GetNodeAttribute());
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(replaced, nullptr);
    ASSERT_NE(replaced, old);
    EXPECT_FALSE(Alive(old));

    EXPECT_EQ(pointsOf(replaced), oldPoints);
    EXPECT_EQ(oldPoints.size(), 4 * points.size());
    EXPECT_EQ(replaced->SourceControlPointCount(), int32_t(points.size()));
    EXPECT_EQ(PolygonsOf(replaced), PolygonsOf(kept));
    ASSERT_GT(kept->EdgeCount(), 0);
    EXPECT_EQ(std::vector<int32_t>(replaced->EdgeData(), replaced->EdgeData() + replaced->EdgeCount()),
              std::vector<int32_t>(kept->EdgeData(), kept->EdgeData() + kept->EdgeCount()));

    // Checked before the influences are compared: with the old skin and cluster gone, the lists
    // read next can come from the new mesh's objects alone.
    EXPECT_FALSE(Alive(oldSkin));
    EXPECT_FALSE(Alive(oldCluster));
    EXPECT_EQ(influencesOf(skinOf(replaced)), std::pair(influencePoints, influenceWeights));
    EXPECT_EQ(influencesOf(skinOf(replaced)), influencesOf(skinOf(kept)));
    EXPECT_NE(targetOf(replaced), oldTarget);
    EXPECT_EQ(pointsOf(targetOf(replaced)), targetPoints);
    // The old target may or may not survive the pass, so either is accepted. If it is still there,
    // its points must be intact, which would fail had they been moved out as the mesh's own points
    // are.
    if (Alive(oldTarget)) {
        EXPECT_EQ(pointsOf(oldTarget), targetPoints);
    }
}

TEST_F(MeshTriangulationTest, SceneTriangulationReplacesQuadMeshes) {
    FbxNode* node = Node("quads");
    FbxMesh* mesh = MeshAt(kUnitSquare, {{0, 1, 2, 3}});
    // MeshAt has already given the mesh a node of its own, so this attaches it to a second one.
    // The new mesh is then looked up through this node, which shows that it too is switched over.
    node->AttachNodeAttribute(mesh);
    FbxGeometryConversion conversion(mManager);
    EXPECT_TRUE(conversion.TriangulateScene(mScene, true, false));
    EXPECT_FALSE(Alive(mesh));
    auto* triangles = static_cast<FbxMesh*>(node->GetNodeAttribute());
    ASSERT_NE(triangles, nullptr);
    EXPECT_TRUE(triangles->IsTriangleMesh());
    EXPECT_EQ(triangles->CountPolygons(), 2);
    // The new mesh remembers what it was cut from: one polygon of size 4, its corners 0 to 3 and
    // four control points, although it now holds two triangles itself.
    EXPECT_EQ(triangles->SourcePolygonCount(), 1);
    EXPECT_EQ(triangles->SourcePolygonData()[0].size, 4);
    EXPECT_EQ(
        std::vector<int32_t>(triangles->SourcePolygonVertexData(),
                             triangles->SourcePolygonVertexData() + triangles->SourcePolygonVertexCount()),
        (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(triangles->SourceControlPointCount(), 4);
}

}  // namespace
}  // namespace vuvuvu::geomconv_test
