// A few hundred kilobytes of file can name tens of millions of triangles. The mesh
// pass charges each list before it is made or grown, so a model past the memory
// the file allows ends the run before the allocation, while one within it comes
// out as it always did.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "converter/ConversionRecords.h"
#include "converter/ExtractionBudget.h"
#include "converter/ExtractionError.h"
#include "converter/MeshExtraction.h"
#include "converter/SharedVertexTable.h"
#include "tests/converter/ExtractionTestSupport.h"

namespace tarvik::extraction_test {
namespace {

TEST(ExtractionBudgetLine, IsSixtyFourTimesTheInputAnd256MiB) {
    EXPECT_EQ(MemoryLine(0), uint64_t{256} << 20);
    EXPECT_EQ(MemoryLine(1000), (uint64_t{256} << 20) + 64000);
    EXPECT_EQ(MemoryLine(UINT64_MAX / 2), UINT64_MAX);

    ExtractionBudget budget(100);
    budget.Charge(60);
    EXPECT_THROW(budget.Charge(41), ExtractionError);
    EXPECT_EQ(budget.Held(), 60u);  // a refused charge takes nothing
    budget.Charge(40);
    budget.Give(70);
    EXPECT_EQ(budget.Held(), 30u);
    EXPECT_THROW(budget.Charge(UINT64_MAX), ExtractionError);
}

class ExtractionBudgetPass : public SceneTest {};

// What the pass's lists hold at most: their blocks, as charged.
uint64_t ListBytes(const ConversionContext& context, const SharedVertexTable& table) {
    return uint64_t(context.indices.capacity()) * sizeof(int32_t) +
           uint64_t(context.vertices.capacity()) * sizeof(ModelVertex) + table.Bytes();
}

TEST_F(ExtractionBudgetPass, ListsStayWithinTheBudgetOrTheMeshFailsFirst) {
    struct Case {
        const char* name;
        int32_t triangles;
        bool ownNormals;  // a normal per corner, so every corner a record of its own
        uint64_t limit;   // of the budget
        bool fits;
    };
    // The sharing table starts at 1,024 slots (8 KiB).
    const Case cases[] = {
        {"shared records, within", 1000, false, 64 << 10, true},
        {"shared records, indices past it", 2000, false, 20 << 10, false},
        {"a record per corner, within", 300, true, 256 << 10, true},
        // The indices and the room reserved for records fit; growing them does not.
        {"a record per corner, growing past it", 3000, true, 300 << 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::vector<std::vector<int32_t>> polygons(size_t(c.triangles), {0, 1, 2});
        vuvuvu::FbxMesh* mesh =
            Mesh(Node("mesh"), {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(0, 1, 0, 1)}, polygons);
        if (c.ownNormals) {
            std::vector<FbxVec4> normals;
            for (int32_t k = 0; k < 3 * c.triangles; ++k) normals.emplace_back(0, k, 1, 0);
            SetNormals(mesh, vuvuvu::FbxLayerMappingMode::eByPolygonVertex, normals);
        }
        ConversionContext context;
        SharedVertexTable table;
        ExtractionBudget budget(c.limit);
        bool fits = true;
        try {
            EXPECT_EQ(ExtractMeshCorners(context, *mesh, table, MeshArrays::eKept, budget), c.triangles);
            EXPECT_EQ(context.indices.size(), size_t(3 * c.triangles));
            EXPECT_EQ(context.vertices.size(), size_t(c.ownNormals ? 3 * c.triangles : 3));
        } catch (const ExtractionError& error) {
            fits = false;
            EXPECT_EQ(std::string(error.what()), "model past the memory the file allows");
        }
        EXPECT_EQ(fits, c.fits);
        EXPECT_LE(ListBytes(context, table), c.limit);
        // The lists are all that stays charged once the pass is done or has failed.
        EXPECT_EQ(budget.Held(), ListBytes(context, table));
    }
}

TEST_F(ExtractionBudgetPass, TriangulationIsPricedFromPolygonSizesAndLayers) {
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> polygons;
        bool layers;  // normals by corner (32 bytes an item), materials by polygon (an index)
        uint64_t bytes;
    };
    const Case cases[] = {
        {"triangles are not cut", {{0, 1, 2}, {2, 1, 3}}, true, 0},
        {"a polygon repeating a point is not cut", {{0, 1, 2, 3}, {0, 1, 0, 2}}, true, 0},
        // Per new corner its index; per new triangle a source polygon and a record.
        {"a pentagon", {{0, 1, 2, 3, 4}}, false, 9 * 4 + 3 * (4 + 12)},
        {"two quads with layers", {{0, 1, 2, 3}, {1, 4, 2, 3}}, true, 12 * (4 + 32) + 4 * (4 + 12 + 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        vuvuvu::FbxMesh* mesh = Mesh(Node("mesh"),
                                     {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(1, 1, 0, 1),
                                      FbxVec4(0, 1, 0, 1), FbxVec4(2, 0, 0, 1)},
                                     c.polygons);
        if (c.layers) {
            int32_t corners = 0;
            for (const auto& polygon : c.polygons) corners += int32_t(polygon.size());
            SetNormals(mesh, vuvuvu::FbxLayerMappingMode::eByPolygonVertex,
                       std::vector<FbxVec4>(size_t(corners), FbxVec4(0, 0, 1, 0)));
            mesh->InitMaterialChannel(3);
        }
        EXPECT_EQ(TriangulationBytes(*mScene), c.bytes);
        // The meshes' own arrays count beside what the cut builds.
        EXPECT_TRUE(TriangulationFitsInput(*mScene, 0));
    }
}

}  // namespace
}  // namespace tarvik::extraction_test
