#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "FbxGeometryConversionTestSupport.h"
#include "vuvuvu/geomconv/internal/FbxSmoothingGroups.h"
#include "vuvuvu/geomconv/internal/FbxTriangleLayerRemap.h"
#include "vuvuvu/geometry/FbxMeshTopology.h"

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

// The groups the plain way, step by step as the conversion goes, over the
// edge and polygon tables and the edge values; nothing when they run out.
std::optional<std::vector<int32_t>> PlainGroups(const FbxEdgePolygonTable& edgeTable,
                                                const FbxEdgePolygonTable& polygonTable,
                                                const std::vector<int32_t>& values, int32_t polygonCount) {
    const auto smooth = [&](int32_t edge) {
        return edge >= 0 && edge < int32_t(values.size()) && values[size_t(edge)] != 0;
    };
    const auto polygonsOn = [&](int32_t edge) {
        std::vector<int32_t> polygons;
        if (edge >= 0 && edge + 1 < edgeTable.offsets.Count())
            for (int32_t i = edgeTable.offsets[edge]; i < edgeTable.offsets[edge + 1]; ++i)
                polygons.push_back(edgeTable.values[i]);
        return polygons;
    };
    const auto edgesOf = [&](int32_t polygon) {
        return std::vector<int32_t>(polygonTable.values.Data() + polygonTable.offsets[polygon],
                                    polygonTable.values.Data() + polygonTable.offsets[polygon + 1]);
    };
    std::vector<int32_t> masks(size_t(polygonCount), 0);
    std::vector<bool> assigned(size_t(polygonCount), false);
    std::vector<bool> queued(size_t(polygonCount), false);
    for (int32_t start = 0; start < polygonCount; ++start) {
        if (assigned[size_t(start)]) continue;
        std::vector<int32_t> region;
        std::vector<std::pair<int32_t, int32_t>> pairs;
        std::vector<int32_t> stack{start};
        std::vector<int32_t> queuedNow;
        int32_t used = 0;
        bool noSmoothEdge = true;
        while (!stack.empty()) {
            const int32_t polygon = stack.back();
            stack.pop_back();
            region.push_back(polygon);
            assigned[size_t(polygon)] = true;
            std::vector<int32_t> smoothEdges;
            int32_t collected = 0;
            bool conflict = false;
            for (int32_t edge : edgesOf(polygon)) {
                if (smooth(edge)) {
                    smoothEdges.push_back(edge);
                    noSmoothEdge = false;
                    continue;
                }
                for (int32_t other : polygonsOn(edge)) {
                    if (other == polygon || !assigned[size_t(other)]) continue;
                    if (std::find(region.begin(), region.end(), other) != region.end()) conflict = true;
                    collected |= masks[size_t(other)];
                }
            }
            if (conflict) {
                region.pop_back();
                assigned[size_t(polygon)] = false;
                continue;
            }
            used |= collected;
            for (int32_t edge : smoothEdges) {
                for (int32_t other : polygonsOn(edge)) {
                    if (other == polygon || queued[size_t(other)]) continue;
                    if (assigned[size_t(other)]) {
                        pairs.emplace_back(other, polygon);
                        continue;
                    }
                    stack.push_back(other);
                    queued[size_t(other)] = true;
                    queuedNow.push_back(other);
                }
            }
        }
        for (int32_t polygon : queuedNow) queued[size_t(polygon)] = false;
        if (noSmoothEdge) continue;
        const auto bitOf = [](int32_t bit) { return int32_t(uint32_t{1} << bit); };
        int32_t group = 0;
        for (int32_t bit = 0; bit < 32 && group == 0; ++bit)
            if ((used & bitOf(bit)) == 0) group = bitOf(bit);
        if (group == 0) return std::nullopt;
        for (int32_t member : region) masks[size_t(member)] = group;
        for (const auto& [earlier, current] : pairs) {
            bool accepted = false;
            for (int32_t bit = 0; bit < 32 && !accepted; ++bit) {
                const int32_t q = bitOf(bit);
                if ((used & q) != 0) continue;
                if ((masks[size_t(earlier)] & q) == 0) {
                    bool neighbourHas = false;
                    for (int32_t edge : edgesOf(earlier)) {
                        if (smooth(edge)) continue;
                        for (int32_t other : polygonsOn(edge))
                            neighbourHas =
                                neighbourHas || (other != earlier && (masks[size_t(other)] & q) != 0);
                    }
                    if (neighbourHas) continue;
                    masks[size_t(earlier)] |= q;
                }
                masks[size_t(current)] |= q;
                accepted = true;
            }
            if (!accepted) return std::nullopt;
        }
    }
    return masks;
}

// A random mesh for the grouping: few points, so that sides are shared by
// one, two or more polygons; holes, repeated points, points outside the
// control points, polygons of one or two corners; a grid whose sides pair
// up; or a book of pages around one hard side, which can run out of groups.
struct RandomSmoothing {
    Polygons polygons;
    int32_t pointCount = 0;
    bool extraEdges = false;  // random entries after the rebuilt edges
    bool noEdges = false;     // the mesh holds no edges; the values are the rebuilt ones'
    std::vector<int32_t> values;
};

RandomSmoothing MakeRandomSmoothing(std::mt19937& random, int32_t round) {
    RandomSmoothing made;
    if (round % 5 == 2) {
        // A grid with holes and turned quads: every side in one or two
        // polygons.
        const int32_t columns = 1 + int32_t(random() % 7);
        const int32_t rows = 1 + int32_t(random() % 7);
        made.pointCount = (columns + 1) * (rows + 1);
        for (int32_t row = 0; row < rows; ++row) {
            for (int32_t column = 0; column < columns; ++column) {
                if (random() % 5 == 0) continue;
                const int32_t base = row * (columns + 1) + column;
                std::vector<int32_t> quad{base, base + 1, base + columns + 2, base + columns + 1};
                if (random() % 4 == 0) std::reverse(quad.begin(), quad.end());
                made.polygons.push_back(quad);
            }
        }
        if (made.polygons.empty()) made.polygons.push_back({0, 1, columns + 2, columns + 1});
    } else if (round % 5 == 4) {
        const int32_t pages = 20 + int32_t(random() % 20);
        made.polygons = SharedSideBook(pages);
        // Some pages share their last side with the page before.
        for (int32_t p = 0; p + 1 < pages; ++p)
            if (random() % 3 == 0) made.polygons[size_t(p + 1)][3] = made.polygons[size_t(p)][3];
        made.pointCount = 2 + 2 * pages;
    } else {
        made.pointCount = 3 + int32_t(random() % 14);
        for (int32_t p = 0, count = 1 + int32_t(random() % 24); p < count; ++p) {
            std::vector<int32_t> polygon(size_t(1 + random() % 6));
            for (int32_t& point : polygon) point = int32_t(random() % uint32_t(made.pointCount + 2)) - 1;
            made.polygons.push_back(polygon);
        }
    }
    made.noEdges = round % 7 == 3;
    made.extraEdges = round % 3 == 1 && !made.noEdges;
    return made;
}

// Values of every kind: hard, smooth as 1 or any other number, and arrays
// shorter or longer than the edges.
std::vector<int32_t> RandomValues(std::mt19937& random, int32_t edgeCount, bool mostlySmooth) {
    const int32_t kinds[] = {0, 1, -1, 7, INT32_MIN};
    int32_t count = edgeCount;
    if (random() % 4 == 0) count = int32_t(random() % uint32_t(edgeCount + 3));
    std::vector<int32_t> values(static_cast<size_t>(count));
    for (int32_t& value : values)
        value = mostlySmooth && random() % 4 != 0 ? 1 : kinds[random() % (sizeof(kinds) / sizeof(kinds[0]))];
    return values;
}

// The conversion in place and the one the triangulation runs on its copy give
// the groups the plain way gives, over the same tables; running out leaves the
// element as it was, or the copy's groups all 0.
TEST_F(SmoothingGroupsTest, GroupsOfRandomMeshesMatchThePlainWay) {
    std::mt19937 random(4606);
    int32_t grouped = 0;
    int32_t failed = 0;
    for (int32_t round = 0; round < 400; ++round) {
        RandomSmoothing made = MakeRandomSmoothing(random, round);
        FbxMesh* mesh = Mesh(Node("random"), made.pointCount, made.polygons);
        mesh->RebuildEdges();
        if (made.extraEdges) {
            std::vector<int32_t> edges(mesh->EdgeData(), mesh->EdgeData() + mesh->EdgeCount());
            for (int32_t extra = 0; extra < 5; ++extra)
                edges.push_back(int32_t(random() % uint32_t(mesh->PolygonVertexCount() + 2)) - 1);
            mesh->ResizeEdges(int32_t(edges.size()));
            std::copy(edges.begin(), edges.end(), mesh->EdgeData());
        }
        const std::vector<int32_t> edges(mesh->EdgeData(), mesh->EdgeData() + mesh->EdgeCount());
        made.values = RandomValues(random, int32_t(edges.size()), round % 2 == 0);
        // A book's shared first side is hard.
        if (round % 5 == 4 && !made.values.empty()) made.values[0] = 0;
        FbxLayerChannel* element = EdgeSmoothing(mesh, made.values);
        if (made.noEdges) mesh->ResizeEdges(0);

        FbxDynArray<int32_t> tableEdges;
        tableEdges.Resize(int32_t(edges.size()));
        std::copy(edges.begin(), edges.end(), tableEdges.begin());
        FbxEdgePolygonTable edgeTable;
        FbxEdgePolygonTable polygonTable;
        mesh->Topology().BuildEdgePolygonTablesFor(tableEdges, edgeTable, polygonTable, made.pointCount);
        const int32_t polygonCount = mesh->CountPolygons();
        const std::optional<std::vector<int32_t>> plain =
            PlainGroups(edgeTable, polygonTable, made.values, polygonCount);
        (plain ? grouped : failed) += 1;

        // The triangulation's copy, grouped from the old mesh's element.
        FbxMesh* copy = FbxMesh::Create(mManager, "copy");
        copy->CopyAllButPolygons(*mesh, FbxTriangleLayerFilter());
        FbxConvertCopiedEdgeSmoothing(*mesh, *copy);
        FbxLayerChannel* copied = copy->SmoothingChannelAt(0);
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->GetMappingMode(), FbxLayerMappingMode::eByPolygon) << "round " << round;
        EXPECT_EQ(Items<int32_t>(copied->GetDirectArray()),
                  plain ? *plain : std::vector<int32_t>(size_t(polygonCount), 0))
            << "round " << round;
        EXPECT_EQ(mesh->EdgeCount(), made.noEdges ? 0 : int32_t(edges.size())) << "round " << round;

        // In place, over the mesh's own edges (rebuilt when it has none).
        FbxGeometryConversion conversion(mManager);
        EXPECT_EQ(conversion.EdgeToPolygonSmoothing(mesh, 0), plain.has_value()) << "round " << round;
        EXPECT_EQ(element->GetMappingMode(),
                  plain ? FbxLayerMappingMode::eByPolygon : FbxLayerMappingMode::eByEdge)
            << "round " << round;
        EXPECT_EQ(Items<int32_t>(element->GetDirectArray()), plain ? *plain : made.values)
            << "round " << round;
    }
    // Both outcomes were met often enough to mean something.
    EXPECT_GT(grouped, 100);
    EXPECT_GT(failed, 10);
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
