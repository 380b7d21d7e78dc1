#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FbxGeometryConversionTestSupport.h"

namespace vuvuvu::geomconv_test {
namespace {

class SmoothingGroupsTest : public ConversionTest {
protected:
    // Layer 0's smoothing element by edge with these values, one per edge.
    static FbxLayerChannel* EdgeSmoothing(FbxMesh* mesh, const std::vector<int32_t>& values) {
        if (mesh->LayerCount() == 0) mesh->AppendLayer();
        FbxLayerChannel* element = mesh->LayerAt(0)->CreateChannel(FbxLayerKind::eSmoothing);
        element->SetMappingMode(FbxLayerMappingMode::eByEdge);
        Fill(element->GetDirectArray(), values);
        return element;
    }
    // Smooth everywhere except along the edge joining a and b.
    static FbxLayerChannel* HardOnlyBetween(FbxMesh* mesh, int32_t a, int32_t b) {
        mesh->RebuildEdges();
        std::vector<int32_t> values(mesh->EdgeCount(), 1);
        values[EdgeBetween(mesh, a, b)] = 0;
        return EdgeSmoothing(mesh, values);
    }
    // The value of the edge joining the two points.
    static int32_t EdgeBetween(FbxMesh* mesh, int32_t a, int32_t b) {
        bool reversed = false;
        return mesh->FindEdgeByPoints(a, b, reversed);
    }
};

// Two quads side by side: 0 1 2 over 3 4 5, joined along 1-4.
const Polygons kTwoQuads = {{0, 1, 4, 3}, {1, 2, 5, 4}};

// 33 quads sharing their first side, which is hard; each has smooth sides of
// its own. Every quad meets all earlier ones across the hard side, so each
// needs a group none of them has: the 33rd finds none left.
Polygons SharedSideBook(int32_t pages) {
    Polygons polygons;
    for (int32_t p = 0; p < pages; ++p) polygons.push_back({0, 1, 2 + 2 * p, 3 + 2 * p});
    return polygons;
}

TEST_F(SmoothingGroupsTest, CubeAllHardGivesNoGroupAllSmoothOneGroup) {
    for (const int32_t value : {0, 1}) {
        FbxMesh* cube = Mesh(Node("cube"), 8, CubeFaces());
        cube->RebuildEdges();
        FbxLayerChannel* element = EdgeSmoothing(cube, std::vector<int32_t>(12, value));
        FbxGeometryConversion conversion(mManager);
        ASSERT_TRUE(conversion.EdgeToPolygonSmoothing(cube, 0));
        EXPECT_EQ(element->GetMappingMode(), FbxLayerMappingMode::eByPolygon);
        EXPECT_EQ(Items<int32_t>(element->GetDirectArray()), std::vector<int32_t>(6, value)) << value;
    }
}

TEST_F(SmoothingGroupsTest, QuadsAcrossAHardEdgeTakeDifferentGroups) {
    FbxMesh* mesh = Mesh(Node("pair"), 6, kTwoQuads);
    FbxLayerChannel* element = HardOnlyBetween(mesh, 1, 4);
    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.EdgeToPolygonSmoothing(mesh, 0));
    EXPECT_EQ(Items<int32_t>(element->GetDirectArray()), (std::vector<int32_t>{1, 2}));
}

TEST_F(SmoothingGroupsTest, RunningOutOfGroupsFailsAndTriangulationClearsTheGroups) {
    const Polygons book = SharedSideBook(33);
    FbxMesh* mesh = Mesh(Node("book"), 2 + 2 * 33, book);
    FbxLayerChannel* element = HardOnlyBetween(mesh, 0, 1);
    const std::vector<int32_t> values = Items<int32_t>(element->GetDirectArray());
    FbxGeometryConversion conversion(mManager);
    EXPECT_FALSE(conversion.EdgeToPolygonSmoothing(mesh, 0));
    EXPECT_EQ(element->GetMappingMode(), FbxLayerMappingMode::eByEdge);
    EXPECT_EQ(Items<int32_t>(element->GetDirectArray()), values);

    // One page fewer fits in 32 groups: the last page takes the top bit.
    FbxMesh* fits = Mesh(Node("fits"), 2 + 2 * 32, SharedSideBook(32));
    FbxLayerChannel* fitElement = HardOnlyBetween(fits, 0, 1);
    ASSERT_TRUE(conversion.EdgeToPolygonSmoothing(fits, 0));
    EXPECT_EQ(Items<int32_t>(fitElement->GetDirectArray()).back(), INT32_MIN);

    // The triangulated copy holds groups by polygon, none set, one per triangle.
    FbxMesh* triangles = conversion.TriangulateMesh(mesh);
    ASSERT_NE(triangles, nullptr);
    FbxLayerChannel* groups = triangles->SmoothingChannelAt(0);
    EXPECT_EQ(groups->GetMappingMode(), FbxLayerMappingMode::eByPolygon);
    EXPECT_EQ(Items<int32_t>(groups->GetDirectArray()), std::vector<int32_t>(66, 0));
    // The strips keep the stale edge element, as their edges keep the old ones.
    FbxMesh* strips = conversion.TriangulateMeshStrips(mesh);
    EXPECT_EQ(strips->SmoothingChannelAt(0)->GetMappingMode(), FbxLayerMappingMode::eByEdge);
}

TEST_F(SmoothingGroupsTest, TriangulationHandsEachTriangleItsPolygonsGroups) {
    FbxMesh* mesh = Mesh(Node("pair"), 6, kTwoQuads);
    HardOnlyBetween(mesh, 1, 4);
    FbxGeometryConversion conversion(mManager);
    FbxMesh* triangles = conversion.TriangulateMesh(mesh);
    ASSERT_NE(triangles, nullptr);
    FbxLayerChannel* groups = triangles->SmoothingChannelAt(0);
    EXPECT_EQ(groups->GetMappingMode(), FbxLayerMappingMode::eByPolygon);
    EXPECT_EQ(Items<int32_t>(groups->GetDirectArray()), (std::vector<int32_t>{1, 1, 2, 2}));
    // The old mesh keeps its edge values.
    EXPECT_EQ(mesh->SmoothingChannelAt(0)->GetMappingMode(), FbxLayerMappingMode::eByEdge);
}

TEST_F(SmoothingGroupsTest, TriangulationOfAMeshWithoutEdgesGroupsOverTheEdgesARebuildGives) {
    FbxMesh* mesh = Mesh(Node("pair"), 6, kTwoQuads);
    HardOnlyBetween(mesh, 1, 4);
    // The values stay those of the rebuilt edges, which the mesh no longer holds.
    mesh->ResizeEdges(0);
    mesh->Topology().BuildVertexAdjacency(6);
    FbxGeometryConversion conversion(mManager);
    FbxMesh* triangles = conversion.TriangulateMesh(mesh);
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(Items<int32_t>(triangles->SmoothingChannelAt(0)->GetDirectArray()),
              (std::vector<int32_t>{1, 1, 2, 2}));
    EXPECT_EQ(triangles->EdgeCount(), 0);
    // The old mesh gains no edges and keeps its caches.
    EXPECT_EQ(mesh->EdgeCount(), 0);
    EXPECT_TRUE(mesh->Topology().HasVertexAdjacency());
}

TEST_F(SmoothingGroupsTest, PolygonGroupsBecomeEdgeValues) {
    struct Case {
        int32_t first, second;
        int32_t shared;  // the value of the shared edge
    };
    const Case cases[] = {{1, 3, 1}, {1, 2, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        FbxMesh* mesh = Mesh(Node("pair"), 6, kTwoQuads);
        mesh->RebuildEdges();
        mesh->AppendLayer();
        FbxLayerChannel* element = mesh->LayerAt(0)->CreateChannel(FbxLayerKind::eSmoothing);
        element->SetMappingMode(FbxLayerMappingMode::eByPolygon);
        Fill(element->GetDirectArray(), std::vector<int32_t>{c.first, c.second});
        FbxGeometryConversion conversion(mManager);
        ASSERT_TRUE(conversion.PolygonToEdgeSmoothing(mesh, 0));
        EXPECT_EQ(element->GetMappingMode(), FbxLayerMappingMode::eByEdge);
        const std::vector<int32_t> edges = Items<int32_t>(element->GetDirectArray());
        ASSERT_EQ(int32_t(edges.size()), mesh->EdgeCount());
        EXPECT_EQ(edges[EdgeBetween(mesh, 1, 4)], c.shared) << c.first << " " << c.second;
        // A border edge of the first quad is smooth exactly when it has a group.
        EXPECT_EQ(edges[EdgeBetween(mesh, 0, 1)], c.first != 0 ? 1 : 0);
        EXPECT_FALSE(conversion.PolygonToEdgeSmoothing(mesh, 0));
        EXPECT_FALSE(conversion.PolygonToEdgeSmoothing(mesh, 1));
    }
}

}  // namespace
}  // namespace vuvuvu::geomconv_test
