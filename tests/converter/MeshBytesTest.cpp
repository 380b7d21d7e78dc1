// A few hundred kilobytes of file can name tens of millions of triangles. The mesh
// pass spends each list from the run's account before it is made or grown, so a
// model past the memory the file allows ends the run before the allocation, while
// one within it comes out as it always did.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/ConversionRecords.h"
#include "converter/ExtractionError.h"
#include "converter/MeshBytes.h"
#include "converter/MeshExtraction.h"
#include "converter/SharedVertexTable.h"
#include "tests/converter/ExtractionTestSupport.h"
#include "vuvuvu/base/memory/FbxMemoryAccount.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"

namespace tarvik::extraction_test {
namespace {

class MeshBytesPass : public SceneTest {};

// What the pass's lists hold at most: their blocks, as spent.
uint64_t ListBytes(const ConversionContext& context, const SharedVertexTable& table) {
    return uint64_t(context.indices.capacity()) * sizeof(int32_t) +
           uint64_t(context.vertices.capacity()) * sizeof(ModelVertex) + table.Bytes();
}

TEST_F(MeshBytesPass, ListsStayWithinTheAccountOrTheMeshFailsFirst) {
    struct Case {
        const char* name;
        int32_t triangles;
        bool ownNormals;  // a normal per corner, so every corner a record of its own
        uint64_t limit;   // of the account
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
        vuvuvu::FbxMemoryAccount memory(int64_t(c.limit));
        bool fits = true;
        try {
            EXPECT_EQ(ExtractMeshCorners(context, *mesh, table, MeshArrays::eKept, memory), c.triangles);
            EXPECT_EQ(context.indices.size(), size_t(3 * c.triangles));
            EXPECT_EQ(context.vertices.size(), size_t(c.ownNormals ? 3 * c.triangles : 3));
        } catch (const ExtractionError& error) {
            fits = false;
            EXPECT_EQ(std::string(error.what()), "model past the memory the file allows");
        }
        EXPECT_EQ(fits, c.fits);
        EXPECT_LE(ListBytes(context, table), c.limit);
        // The lists are all that stays spent once the pass is done or has failed.
        EXPECT_EQ(uint64_t(memory.Spent()), ListBytes(context, table));
    }
}

// The growth is the least the cut adds, measured: what the meshes hold after the cut
// less what they held before (the line opens before the mesh is made, so that its
// old arrays give their bytes back when the cut frees them) is never below it, and
// a cut that adds corners adds something.
TEST_F(MeshBytesPass, TriangulationGrowthIsTheLeastTheCutAdds) {
    struct Case {
        const char* name;
        int32_t polygons;
        int32_t corners;  // per polygon
        bool layers;      // normals by corner (32 bytes an item), materials by polygon (an index)
    };
    const Case cases[] = {
        {"triangles are not cut", 20000, 3, true},
        {"quads", 20000, 4, false},
        {"quads with layers", 20000, 4, true},
        {"hexagons with layers", 10000, 6, true},
        {"one polygon past the triangulator's size", 1, 70000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        vuvuvu::FbxMemoryLine line(INT64_MAX);
        ASSERT_TRUE(line.IsOpen());
        std::vector<FbxVec4> points;
        for (int32_t k = 0; k < c.corners; ++k) {
            const double angle = 6.283185307179586 * k / c.corners;
            points.emplace_back(std::cos(angle), std::sin(angle), 0, 1);
        }
        std::vector<int32_t> polygon(size_t(c.corners));
        for (int32_t k = 0; k < c.corners; ++k) polygon[size_t(k)] = k;
        vuvuvu::FbxMesh* mesh =
            Mesh(Node("mesh"), points, std::vector<std::vector<int32_t>>(size_t(c.polygons), polygon));
        if (c.layers) {
            SetNormals(mesh, vuvuvu::FbxLayerMappingMode::eByPolygonVertex,
                       std::vector<FbxVec4>(size_t(c.polygons) * size_t(c.corners), FbxVec4(0, 0, 1, 0)));
            mesh->InitMaterialChannel(c.polygons);
        }
        const int64_t growth = TriangulationGrowth(*mScene);
        if (c.corners == 3) {
            EXPECT_EQ(growth, 0);
        } else if (c.polygons > 1) {
            EXPECT_GT(growth, 0);
        }
        const int64_t before = line.Live();
        vuvuvu::FbxGeometryConversion conversion(mManager);
        ASSERT_TRUE(conversion.TriangulateScene(mScene, true, false));
        EXPECT_LE(growth, line.Live() - before) << "growth " << growth;
    }
}

}  // namespace
}  // namespace tarvik::extraction_test
