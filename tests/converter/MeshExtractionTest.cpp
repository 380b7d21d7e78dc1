// The mesh pass against values and bytes the tests lay out themselves: sharing of
// vertex records, the X mirror and v flip, the geometric transform, the skin
// weights and the polygons that are not triangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "converter/CollectSkeleton.h"
#include "converter/ConversionRecords.h"
#include "converter/ExtractionError.h"
#include "converter/MaterialExtraction.h"
#include "converter/MeshExtraction.h"
#include "converter/ModelFileWriter.h"
#include "converter/SharedVertexTable.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/ExtractionTestSupport.h"
#include "tests/support/FbxLiveBytes.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"

namespace tarvik::extraction_test {
namespace {

using vuvuvu::FbxLayerMappingMode;

// The extraction steps the model file needs, in the driver's order.
void RunMeshSteps(ConversionContext& context, vuvuvu::FbxScene& scene) {
    CollectSkeleton(context, scene);
    ExtractMeshes(context, scene);
    NormalizeVertexWeights(context);
    TrimTexturePaths(context);
}

void EncodeVertex(ByteEncoder& out, const float position[3], const float uv[2], const float normal[3],
                  const int32_t bones[4] = nullptr, const float weights[4] = nullptr) {
    for (int k = 0; k < 3; ++k) out.Float(position[k]);
    for (int k = 0; k < 2; ++k) out.Float(uv[k]);
    for (int k = 0; k < 3; ++k) out.Float(normal[k]);
    for (int k = 0; k < 4; ++k) out.Int32(bones ? bones[k] : -1);
    for (int k = 0; k < 4; ++k) out.Float(weights ? weights[k] : 0.0f);
}

class MeshExtraction : public SceneTest {
protected:
    std::vector<unsigned char> WrittenModel(const ConversionContext& context) {
        const vuvuvu::testing_support::TempFolder outputs;
        const std::string path = outputs.File("model.bin");
        ::testing::internal::CaptureStdout();
        const bool written = WriteModelFileInPlace(context, path);
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(written);
        return ReadFileBytes(path);
    }
};

TEST_F(MeshExtraction, OneTriangleGivesTheSmallestModelFile) {
    Mesh(Node("tri"), {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(0, 1, 0, 1)}, {{0, 1, 2}});
    ConversionContext context;
    ::testing::internal::CaptureStdout();
    RunMeshSteps(context, *mScene);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Not Found TextureFile. Replace to [Texture0.dds]\n");

    // No UV set reads as (0, 0), flipped to (0, 1); no normal as (0, 0, 0).
    ByteEncoder expected;
    expected.Int32(1).Int32(1).Int32(3);
    const float positions[3][3] = {{-0.0f, 0, 0}, {-1.0f, 0, 0}, {-0.0f, 1, 0}};
    const float uv[2] = {0.0f, 1.0f};
    const float normal[3] = {-0.0f, 0.0f, 0.0f};
    for (const auto& position : positions) EncodeVertex(expected, position, uv, normal);
    expected.Int32(3).Int32(0).Int32(1).Int32(2);
    expected.Int32(1).Text("").Text("Texture0.dds").Int32(1);
    expected.Int32(0);
    ASSERT_EQ(expected.Bytes().size(), 252u);
    EXPECT_EQ(WrittenModel(context), expected.Bytes());
}

// The cube's twelve triangles over its eight corners.
std::vector<std::vector<int32_t>> CubeTriangles() {
    return {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1},
            {1, 5, 6}, {1, 6, 2}, {2, 6, 7}, {2, 7, 3}, {3, 7, 4}, {3, 4, 0}};
}
std::vector<FbxVec4> CubePoints() {
    std::vector<FbxVec4> points;
    for (int i = 0; i < 8; ++i) points.emplace_back(i & 1 ? 1 : 0, i & 2 ? 1 : 0, i & 4 ? 1 : 0, 1);
    // Corners 0 1 2 3 go round the bottom face.
    std::swap(points[2], points[3]);
    std::swap(points[6], points[7]);
    return points;
}

TEST_F(MeshExtraction, CubeSharesRecordsPerControlPointOrPerFace) {
    struct Case {
        const char* name;
        bool faceNormals;
        size_t records;
    };
    for (const Case& c : {Case{"by control point", false, 8}, Case{"face normals by corner", true, 24}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::vector<FbxVec4> points = CubePoints();
        vuvuvu::FbxMesh* mesh = Mesh(Node("cube"), points, CubeTriangles());
        std::vector<FbxVec2d> uvs;
        for (const FbxVec4& p : points) uvs.emplace_back(p[0], p[1]);
        SetUVs(mesh, FbxLayerMappingMode::eByControlPoint, uvs);
        if (c.faceNormals) {
            std::vector<FbxVec4> normals;
            for (const auto& triangle : CubeTriangles()) {
                const FbxVec4 a = points[triangle[0]], b = points[triangle[1]], d = points[triangle[2]];
                // The axis along which the triangle's three corners agree.
                for (int axis = 0; axis < 3; ++axis) {
                    if (a[axis] == b[axis] && a[axis] == d[axis]) {
                        FbxVec4 n(0, 0, 0, 0);
                        n[axis] = a[axis] == 0 ? -1 : 1;
                        for (int k = 0; k < 3; ++k) normals.push_back(n);
                    }
                }
            }
            SetNormals(mesh, FbxLayerMappingMode::eByPolygonVertex, normals);
        } else {
            SetNormals(mesh, FbxLayerMappingMode::eByControlPoint, points);
        }
        ConversionContext context;
        ::testing::internal::CaptureStdout();
        RunMeshSteps(context, *mScene);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(context.indices.size(), 36u);
        EXPECT_EQ(context.vertices.size(), c.records);
        EXPECT_EQ(context.vertexCount, static_cast<int32_t>(c.records));
        EXPECT_EQ(context.polygonCount, 12);
        for (size_t i = 0; i < context.vertices.size(); ++i)
            EXPECT_EQ(context.vertices[i].vertexIndex, int32_t(i));
    }
}

TEST_F(MeshExtraction, MirrorsFlipsAndMovesByTheGeometricTranslation) {
    vuvuvu::FbxNode* node = Node("moved");
    node->SetPivotGeometricTranslation(vuvuvu::FbxNodePivotSets::SourceSet, FbxVec4(1, 0, 0, 0));
    vuvuvu::FbxMesh* mesh =
        Mesh(node, {FbxVec4(0, 0, 0, 1), FbxVec4(2, 0, 0, 1), FbxVec4(0, 3, 0, 1)}, {{0, 1, 2}, {2, 1, 0}});
    SetUVs(mesh, FbxLayerMappingMode::eByControlPoint,
           {FbxVec2d(0.25, 0.25), FbxVec2d(1, 0), FbxVec2d(0, 1)});
    SetNormals(mesh, FbxLayerMappingMode::eByControlPoint,
               {FbxVec4(1, 0, 0, 0), FbxVec4(0, 1, 0, 0), FbxVec4(0, 0, 1, 0)});
    ConversionContext context;
    ::testing::internal::CaptureStdout();
    RunMeshSteps(context, *mScene);
    ::testing::internal::GetCapturedStdout();

    ByteEncoder expected;
    expected.Int32(1).Int32(2).Int32(3);
    const float positions[3][3] = {{-1.0f, 0, 0}, {-3.0f, 0, 0}, {-1.0f, 3, 0}};
    const float uvs[3][2] = {{0.25f, 0.75f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    const float normals[3][3] = {{-1.0f, 0, 0}, {-0.0f, 1, 0}, {-0.0f, 0, 1}};
    for (int v = 0; v < 3; ++v) EncodeVertex(expected, positions[v], uvs[v], normals[v]);
    expected.Int32(6).Int32(0).Int32(1).Int32(2).Int32(2).Int32(1).Int32(0);
    expected.Int32(1).Text("").Text("Texture0.dds").Int32(2);
    expected.Int32(0);
    EXPECT_EQ(WrittenModel(context), expected.Bytes());
}

// The normal through the inverse transpose of the geometric block, kept at its
// length, computed here in double precision from the block's own definition.
TEST_F(MeshExtraction, NormalsFollowTheGeometricRotationAndScale) {
    struct Case {
        const char* name;
        FbxVec4 rotation;
        FbxVec4 scaling;
        FbxVec4 normal;
        double expected[3];  // before the mirror
    };
    const double h = std::sqrt(0.5);
    const double s = 1.0 / std::sqrt(1.25);
    const Case cases[] = {
        {"rotation about Z", FbxVec4(0, 0, 90, 0), FbxVec4(1, 1, 1, 0), FbxVec4(1, 0, 0, 0), {0, 1, 0}},
        {"stretch in X", FbxVec4(0, 0, 0, 0), FbxVec4(2, 1, 1, 0), FbxVec4(h, h, 0, 0), {0.5 * s, s, 0}},
        {"length kept", FbxVec4(0, 0, 0, 0), FbxVec4(1, 4, 1, 0), FbxVec4(0, 3, 0, 0), {0, 3, 0}},
        {"singular block", FbxVec4(0, 0, 0, 0), FbxVec4(0, 1, 1, 0), FbxVec4(0.6, 0.8, 0, 0), {0.6, 0.8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        vuvuvu::FbxNode* node = Node("turned");
        node->SetPivotGeometricRotation(vuvuvu::FbxNodePivotSets::SourceSet, c.rotation);
        node->SetPivotGeometricScaling(vuvuvu::FbxNodePivotSets::SourceSet, c.scaling);
        vuvuvu::FbxMesh* mesh =
            Mesh(node, {FbxVec4(1, 0, 0, 1), FbxVec4(0, 1, 0, 1), FbxVec4(0, 0, 1, 1)}, {{0, 1, 2}});
        SetNormals(mesh, FbxLayerMappingMode::eByPolygonVertex, {c.normal, c.normal, c.normal});
        ConversionContext context;
        ::testing::internal::CaptureStdout();
        RunMeshSteps(context, *mScene);
        ::testing::internal::GetCapturedStdout();
        ASSERT_FALSE(context.vertices.empty());
        const ModelVertex& v = context.vertices[0];
        EXPECT_NEAR(v.normal[0], -c.expected[0], 1e-6);
        EXPECT_NEAR(v.normal[1], c.expected[1], 1e-6);
        EXPECT_NEAR(v.normal[2], c.expected[2], 1e-6);
    }
}

// The driver's pass releases each mesh's arrays as it reads them, its normals
// turned into floats in their own block: the same records, indices and errors as
// the pass that leaves the mesh alone, and the mesh empty afterwards.
TEST_F(MeshExtraction, ConsumingPassGivesWhatTheKeepingPassGives) {
    struct Case {
        const char* name;
        FbxLayerMappingMode mapping;
        int32_t normalCount;           // items given, i numbered into the normal
        std::vector<int32_t> indexes;  // empty: direct
        bool turned;                   // a geometric rotation and stretch
        const char* error;             // nullptr: none
    };
    const Case cases[] = {
        {"by corner, direct", FbxLayerMappingMode::eByPolygonVertex, 6, {}, false, nullptr},
        {"by corner, direct, turned", FbxLayerMappingMode::eByPolygonVertex, 6, {}, true, nullptr},
        {"by point, direct, turned", FbxLayerMappingMode::eByControlPoint, 4, {}, true, nullptr},
        {"by corner, indexed", FbxLayerMappingMode::eByPolygonVertex, 2, {1, 0, 1, -1, 0, 1}, true, nullptr},
        {"by corner, too few",
         FbxLayerMappingMode::eByPolygonVertex,
         4,
         {},
         false,
         "normals: index outside its values"},
        {"by polygon", FbxLayerMappingMode::eByPolygon, 2, {}, false, "normals: mapping mode not supported"},
    };
    struct Outcome {
        LargeList<ModelVertex> vertices;
        LargeList<int32_t> indices;
        std::string error;
    };
    const auto run = [&](const Case& c, MeshArrays arrays) {
        TearDown();
        SetUp();
        vuvuvu::FbxNode* node = Node("m");
        if (c.turned) {
            node->SetPivotGeometricRotation(vuvuvu::FbxNodePivotSets::SourceSet, FbxVec4(10, 20, 30, 0));
            node->SetPivotGeometricScaling(vuvuvu::FbxNodePivotSets::SourceSet, FbxVec4(2, 1, 0.5, 0));
        }
        vuvuvu::FbxMesh* mesh =
            Mesh(node, {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(1, 1, 0, 1), FbxVec4(0, 1, 0, 1)},
                 {{0, 1, 2}, {0, 2, 3}});
        std::vector<FbxVec4> normals;
        for (int32_t i = 0; i < c.normalCount; ++i) normals.emplace_back(0.1 * i, 1.0 - 0.2 * i, 0.5 + i, 0);
        SetNormals(mesh, c.mapping, normals, c.indexes);
        SetUVs(mesh, FbxLayerMappingMode::eByControlPoint,
               {FbxVec2d(0, 0), FbxVec2d(1, 0), FbxVec2d(1, 1), FbxVec2d(0, 1)});
        Outcome outcome;
        ConversionContext context;
        ::testing::internal::CaptureStdout();
        try {
            ExtractMeshes(context, *mScene, arrays);
        } catch (const ExtractionError& error) {
            outcome.error = error.what();
        }
        ::testing::internal::GetCapturedStdout();
        if (arrays == MeshArrays::eConsumed && outcome.error.empty()) {
            EXPECT_EQ(mesh->ControlPointCount(), 0);
            EXPECT_EQ(mesh->CountPolygons(), 0);
            EXPECT_EQ(mesh->NormalChannelAt(0), nullptr);
        }
        outcome.vertices = context.vertices;
        outcome.indices = context.indices;
        return outcome;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome kept = run(c, MeshArrays::eKept);
        const Outcome consumed = run(c, MeshArrays::eConsumed);
        EXPECT_EQ(kept.error, c.error ? c.error : "");
        EXPECT_EQ(consumed.error, kept.error);
        EXPECT_EQ(consumed.indices, kept.indices);
        ASSERT_EQ(consumed.vertices.size(), kept.vertices.size());
        for (size_t v = 0; v < kept.vertices.size(); ++v)
            EXPECT_EQ(std::memcmp(&consumed.vertices[v], &kept.vertices[v], sizeof(ModelVertex)), 0) << v;
    }
}

TEST_F(MeshExtraction, LargerPolygonsGiveTheirFirstThreeCornersAndShortOnesNothing) {
    vuvuvu::FbxMesh* mesh =
        Mesh(Node("untriangulated"),
             {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(1, 1, 0, 1), FbxVec4(0, 1, 0, 1)},
             {{0, 1, 2, 3}, {0, 1}, {3, 2, 1}});
    // One UV per polygon vertex: u numbers the corner.
    std::vector<FbxVec2d> uvs;
    for (int i = 0; i < 9; ++i) uvs.emplace_back(i, 0);
    SetUVs(mesh, FbxLayerMappingMode::eByPolygonVertex, uvs);
    ConversionContext context;
    ::testing::internal::CaptureStdout();
    RunMeshSteps(context, *mScene);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(context.polygonCount, 2);
    ASSERT_EQ(context.meshes.size(), 1u);
    EXPECT_EQ(context.meshes[0].polygonCount, 2);
    ASSERT_EQ(context.indices.size(), 6u);
    std::vector<float> us;
    for (int32_t index : context.indices) us.push_back(context.vertices[size_t(index)].uv[0]);
    // The triangle after the quad (4 corners) and the short polygon (2) starts at corner 6.
    EXPECT_EQ(us, (std::vector<float>{0, 1, 2, 6, 7, 8}));
}

TEST_F(MeshExtraction, BadElementsAndCornersRaiseTheExtractionError) {
    struct Case {
        const char* name;
        void (*spoil)(vuvuvu::FbxMesh*);
    };
    const Case cases[] = {
        {"corner outside the control points",
         [](vuvuvu::FbxMesh* mesh) { mesh->PolygonVertexData()[1] = 7; }},
        {"UVs by polygon",
         [](vuvuvu::FbxMesh* mesh) { SetUVs(mesh, FbxLayerMappingMode::eByPolygon, {FbxVec2d(0, 0)}); }},
        {"normal index beyond the values",
         [](vuvuvu::FbxMesh* mesh) {
             SetNormals(mesh, FbxLayerMappingMode::eByControlPoint, {FbxVec4(0, 0, 1, 0)}, {0, 0, 1});
         }},
        {"direct UVs too few",
         [](vuvuvu::FbxMesh* mesh) {
             SetUVs(mesh, FbxLayerMappingMode::eByPolygonVertex, {FbxVec2d(0, 0), FbxVec2d(1, 1)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        vuvuvu::FbxMesh* mesh =
            Mesh(Node("bad"), {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(0, 1, 0, 1)}, {{0, 1, 2}});
        c.spoil(mesh);
        ConversionContext context;
        EXPECT_THROW(RunMeshSteps(context, *mScene), ExtractionError);
    }
}

TEST_F(MeshExtraction, NegativeIndexesAndIndexesPastTheIndexArrayReadAsZero) {
    vuvuvu::FbxMesh* mesh =
        Mesh(Node("indexed"), {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(0, 1, 0, 1)}, {{0, 1, 2}});
    // Corner 0 takes item 1, corner 1 a negative index, corner 2 lies past the index array (item 0).
    SetUVs(mesh, FbxLayerMappingMode::eByPolygonVertex, {FbxVec2d(0.5, 0.5), FbxVec2d(0.25, 0.75)}, {1, -1});
    ConversionContext context;
    ::testing::internal::CaptureStdout();
    RunMeshSteps(context, *mScene);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(context.vertices.size(), 3u);
    EXPECT_EQ(context.vertices[0].uv[0], 0.25f);
    EXPECT_EQ(context.vertices[0].uv[1], 0.25f);
    EXPECT_EQ(context.vertices[1].uv[0], 0.0f);
    EXPECT_EQ(context.vertices[1].uv[1], 1.0f);
    EXPECT_EQ(context.vertices[2].uv[0], 0.5f);
    EXPECT_EQ(context.vertices[2].uv[1], 0.5f);
}

// A strip longer than the groups the corners are handled in, each point in three
// neighbouring triangles with normals by corner: some corners of a point agree,
// some differ, -0 meets +0, and NaN shares with nothing. The records and indices
// are those of a plain search through every earlier record.
TEST_F(MeshExtraction, CornersShareExactlyWhatAPlainSearchShares) {
    constexpr int32_t kTriangles = 70;
    std::vector<FbxVec4> points;
    for (int32_t i = 0; i < kTriangles + 2; ++i) points.emplace_back(i, i % 2, 0, 1);
    std::vector<std::vector<int32_t>> triangles;
    for (int32_t t = 0; t < kTriangles; ++t) triangles.push_back({t, t + 1, t + 2});
    vuvuvu::FbxMesh* mesh = Mesh(Node("strip"), points, triangles);
    std::vector<FbxVec4> normals;
    for (int32_t c = 0; c < kTriangles * 3; ++c) {
        FbxVec4 n(0, 0, 1, 0);
        if (c % 7 == 3) n = FbxVec4(0, 1, 0, 0);
        if (c % 5 == 1) n = FbxVec4(-0.0, 0, 1, 0);
        if (c % 11 == 4) n[1] = std::nan("");
        normals.push_back(n);
    }
    SetNormals(mesh, FbxLayerMappingMode::eByPolygonVertex, normals);
    ConversionContext context;
    ::testing::internal::CaptureStdout();
    RunMeshSteps(context, *mScene);
    ::testing::internal::GetCapturedStdout();

    // Records as (point, normal y); the x of every normal is 0 or -0.
    std::vector<std::pair<int32_t, double>> records;
    std::vector<int32_t> expected;
    for (int32_t c = 0; c < kTriangles * 3; ++c) {
        const std::pair<int32_t, double> record(c / 3 + c % 3, normals[size_t(c)][1]);
        size_t r = 0;
        while (r < records.size() &&
               !(records[r].first == record.first && records[r].second == record.second))
            ++r;
        if (r == records.size()) records.push_back(record);
        expected.push_back(int32_t(r));
    }
    ASSERT_EQ(context.indices.size(), expected.size());
    for (size_t c = 0; c < expected.size(); ++c) EXPECT_EQ(context.indices[c], expected[c]) << "corner " << c;
    ASSERT_EQ(context.vertices.size(), records.size());
    for (size_t r = 0; r < records.size(); ++r) {
        EXPECT_EQ(context.vertices[r].position[0], -float(records[r].first)) << r;
        if (std::isnan(records[r].second))
            EXPECT_TRUE(std::isnan(context.vertices[r].normal[1])) << r;
        else
            EXPECT_EQ(context.vertices[r].normal[1], float(records[r].second)) << r;
    }
}

TEST(SharedVertexTable, FloatsCompareAsNumbers) {
    ModelVertex plus;
    plus.position[0] = 0.0f;
    ModelVertex minus = plus;
    minus.position[0] = -0.0f;
    minus.normal[2] = -0.0f;
    ModelVertex notANumber = plus;
    notANumber.uv[1] = std::nanf("");
    ModelVertex otherBone = plus;
    otherBone.boneIndex[3] = 7;
    ModelVertex otherWeight = plus;
    otherWeight.boneWeight[0] = 0.5f;

    LargeList<ModelVertex> vertices;
    SharedVertexTable table;
    EXPECT_EQ(table.FindOrAppend(vertices, plus), 0);
    EXPECT_EQ(table.FindOrAppend(vertices, minus), 0);
    EXPECT_EQ(table.FindOrAppend(vertices, notANumber), 1);
    EXPECT_EQ(table.FindOrAppend(vertices, notANumber), 2);
    EXPECT_EQ(table.FindOrAppend(vertices, otherBone), 3);
    EXPECT_EQ(table.FindOrAppend(vertices, otherWeight), 4);
    EXPECT_EQ(table.FindOrAppend(vertices, otherBone), 3);
    // Past the first growth of the table every record is still found.
    for (int i = 0; i < 3000; ++i) {
        ModelVertex v = plus;
        v.position[1] = float(i);
        table.FindOrAppend(vertices, v);
    }
    for (int i = 0; i < 3000; ++i) {
        ModelVertex v = plus;
        v.position[1] = float(i);
        EXPECT_EQ(table.FindOrAppend(vertices, v), i == 0 ? 0 : 4 + i);
    }
    EXPECT_EQ(vertices.size(), 5u + 2999u);
}

// A table finds every record it took, across its slot blocks' edges and whatever
// form each growth takes: blocks of their own where the heap holds enough room free,
// one block where it does not, and the one or the other growth by growth. Each is
// grown from its smallest size, and made whole up front (4 MiB of slots, where it
// takes one block) before it grows.
size_t AllTheRoom() {
    return SIZE_MAX;
}
size_t NoRoom() {
    return 0;
}
size_t RoomEveryOtherTime() {
    static bool room = false;
    room = !room;
    return room ? SIZE_MAX : 0;
}

TEST(SharedVertexTable, ATableOfManyBlocksFindsEveryRecord) {
    struct Case {
        size_t reserved;
        int records;
    };
    for (SharedVertexTable::FreeRoom freeRoom : {&AllTheRoom, &NoRoom, &RoomEveryOtherTime}) {
        for (const Case& c : {Case{0, 100000}, Case{140000, 270000}}) {
            LargeList<ModelVertex> vertices;
            SharedVertexTable table(freeRoom);
            table.Reserve(c.reserved);
            for (int pass = 0; pass < 2; ++pass) {
                for (int i = 0; i < c.records; ++i) {
                    ModelVertex v;
                    v.position[0] = float(i);
                    ASSERT_EQ(table.FindOrAppend(vertices, v), i) << c.reserved << " " << pass;
                }
            }
            EXPECT_EQ(vertices.size(), size_t(c.records)) << c.reserved;
            EXPECT_GE(table.Bytes(), uint64_t(2) * c.records * sizeof(uint64_t)) << c.reserved;
        }
    }
}

// Probes prepared for a whole group before any of it is found, the table growing
// in between, find what one-by-one calls find; a reserved table the same.
TEST(SharedVertexTable, ProbesPreparedAheadSurviveGrowth) {
    std::vector<ModelVertex> group;
    for (int i = 0; i < 5000; ++i) {
        ModelVertex v;
        v.position[0] = float(i % 2000);
        v.uv[1] = i == 4000 ? std::nanf("") : 0.0f;
        group.push_back(v);
    }
    LargeList<ModelVertex> expectedVertices;
    SharedVertexTable oneByOne;
    std::vector<int32_t> expected;
    for (const ModelVertex& v : group) expected.push_back(oneByOne.FindOrAppend(expectedVertices, v));

    for (size_t reserved : {size_t(0), size_t(3000)}) {
        SharedVertexTable table;
        table.Reserve(reserved);
        std::vector<SharedVertexTable::Probe> probes;
        for (const ModelVertex& v : group) probes.push_back(table.Prepare(v));
        LargeList<ModelVertex> vertices;
        std::vector<int32_t> found;
        for (size_t k = 0; k < group.size(); ++k)
            found.push_back(table.FindOrAppend(vertices, group[k], probes[k]));
        EXPECT_EQ(found, expected) << reserved;
        EXPECT_EQ(vertices.size(), 2001u) << reserved;
    }
}

TEST_F(MeshExtraction, LaterMeshesShareTheRecordsOfEarlierOnes) {
    const std::vector<FbxVec4> points = {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(0, 1, 0, 1)};
    Mesh(Node("first"), points, {{0, 1, 2}}, "first");
    Mesh(Node("second"), points, {{2, 1, 0}}, "second");
    ConversionContext context;
    ::testing::internal::CaptureStdout();
    RunMeshSteps(context, *mScene);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(context.vertices.size(), 3u);
    EXPECT_EQ(context.indices, (LargeList<int32_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(context.meshCount, 2);
    EXPECT_EQ(context.polygonCount, 2);
}

// A scene of many small meshes: what the pass asks of the allocator (the lists and
// each mesh's own per-point lists) stays within a few times what its lists end
// holding, however many meshes there are, so that no mesh moves the records of all
// the ones before it.
TEST_F(MeshExtraction, ManyMeshesAskForTheirListsOnce) {
    constexpr int32_t kMeshes = 300;
    constexpr int32_t kSide = 5;  // points a row of each mesh's grid
    for (int32_t m = 0; m < kMeshes; ++m) {
        std::vector<FbxVec4> points;
        for (int32_t k = 0; k < kSide * kSide; ++k) points.emplace_back(k % kSide, k / kSide, m, 1);
        std::vector<std::vector<int32_t>> triangles;
        for (int32_t y = 0; y + 1 < kSide; ++y) {
            for (int32_t x = 0; x + 1 < kSide; ++x) {
                const int32_t a = y * kSide + x;
                triangles.push_back({a, a + 1, a + kSide + 1});
                triangles.push_back({a, a + kSide + 1, a + kSide});
            }
        }
        Mesh(Node(("grid" + std::to_string(m)).c_str()), points, triangles);
    }
    ConversionContext context;
    int64_t asked = 0;
    ::testing::internal::CaptureStdout();
    {
        const vuvuvu::testing::FbxLiveBytes seen;
        ExtractMeshes(context, *mScene);
        asked = seen.Asked();
    }
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(context.vertices.size(), size_t(kMeshes) * kSide * kSide);
    ASSERT_EQ(context.indices.size(), size_t(kMeshes) * 2 * (kSide - 1) * (kSide - 1) * 3);
    const int64_t held = int64_t(context.vertices.capacity() * sizeof(ModelVertex) +
                                 context.indices.capacity() * sizeof(int32_t));
    // Room reserved mesh by mesh to the item asks for about kMeshes / 2 times what
    // the lists hold.
    EXPECT_LT(asked, 12 * held) << "lists hold " << held;
}

// A mesh whose polygons name few of its control points against the same mesh
// holding only those points: the same model file, and per-point lists of the
// used points only.
TEST_F(MeshExtraction, PointListsHoldOnlyThePointsTheCornersUse) {
    struct Case {
        const char* name;
        int32_t pointCount;
        std::vector<std::vector<int32_t>> polygons;
        std::vector<int32_t> kept;  // the compact mesh's points, in order
    };
    const Case cases[] = {
        {"a triangle on three of many points", 100000, {{0, 50000, 99999}}, {0, 50000, 99999}},
        // Only the first three corners of a polygon are read and a short polygon gives
        // none, so the compact mesh keeps 1, 2 and 19999 unused.
        {"a quad and a short polygon",
         20000,
         {{4000, 10, 20, 19999}, {1, 2}, {20, 10, 3000}},
         {1, 2, 10, 20, 3000, 4000, 19999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pointAt = [](int32_t k) { return FbxVec4(k % 7, k % 11, k % 13, 1); };
        auto convert = [&](bool compact, size_t* largest) {
            TearDown();
            SetUp();
            vuvuvu::FbxNode* b0 = Bone("b0");
            vuvuvu::FbxNode* b1 = Bone("b1");
            std::vector<FbxVec4> points;
            std::vector<int32_t> number(size_t(c.pointCount), -1);
            for (int32_t k = 0; k < c.pointCount; ++k) {
                const bool kept = std::find(c.kept.begin(), c.kept.end(), k) != c.kept.end();
                if (compact && !kept) continue;
                number[size_t(k)] = int32_t(points.size());
                points.push_back(pointAt(k));
            }
            std::vector<std::vector<int32_t>> polygons = c.polygons;
            for (auto& polygon : polygons)
                for (int32_t& corner : polygon) corner = number[size_t(corner)];
            vuvuvu::FbxMesh* mesh = Mesh(Node("sparse"), points, polygons);
            // b0 weighs every point, b1 every third, each in its own measure.
            ClusterSpec every{b0, {}, {}}, third{b1, {}, {}};
            for (int32_t k = 0; k < int32_t(points.size()); ++k) {
                every.points.push_back(k);
                every.weights.push_back(0.5);
                const int32_t original = compact ? c.kept[size_t(k)] : k;
                if (original % 3 == 0) {
                    third.points.push_back(k);
                    third.weights.push_back(0.125 * (original % 5 + 1));
                }
            }
            Skin(mesh, {every, third});
            ConversionContext context;
            ::testing::internal::CaptureStdout();
            {
                const vuvuvu::testing::FbxLiveBytes seen;
                RunMeshSteps(context, *mScene);
                *largest = size_t(seen.Largest());
            }
            ::testing::internal::GetCapturedStdout();
            return WrittenModel(context);
        };
        size_t sparseLargest = 0, compactLargest = 0;
        const std::vector<unsigned char> sparse = convert(false, &sparseLargest);
        const std::vector<unsigned char> compact = convert(true, &compactLargest);
        EXPECT_EQ(sparse, compact);
        // A list per point would take 12 to 32 bytes a control point; the largest
        // block (the sharing table's first 8 KiB, or the bit per point) stays under a
        // byte each.
        EXPECT_LT(sparseLargest, size_t(c.pointCount)) << compactLargest;
    }
}

// Through the geometry conversion: every corner of the triangles lies on the
// rectangle at z = 0 with a normal along z, and the triangles cover it once. Where
// the test gives the UVs and unit normals, each corner carries those of its place
// (u along x, v along y, v flipped).
class GeometryPass : public MeshExtraction {
protected:
    ConversionContext Convert() {
        vuvuvu::FbxGeometryConversion conversion(mManager);
        EXPECT_TRUE(conversion.TriangulateScene(mScene, true, false));
        ConversionContext context;
        ::testing::internal::CaptureStdout();
        RunMeshSteps(context, *mScene);
        ::testing::internal::GetCapturedStdout();
        return context;
    }
    // The area the triangles cover.
    static double CheckCorners(const ConversionContext& context, double width, double height, bool givenUVs) {
        double area = 0.0;
        for (size_t t = 0; t + 2 < context.indices.size(); t += 3) {
            double x[3], y[3];
            for (size_t k = 0; k < 3; ++k) {
                const ModelVertex& v = context.vertices[size_t(context.indices[t + k])];
                x[k] = -double(v.position[0]);
                y[k] = v.position[1];
                EXPECT_EQ(v.position[2], 0.0f);
                EXPECT_TRUE(x[k] >= 0 && x[k] <= width && y[k] >= 0 && y[k] <= height) << x[k] << " " << y[k];
                EXPECT_EQ(v.normal[0], 0.0f);
                EXPECT_EQ(v.normal[1], 0.0f);
                EXPECT_NE(v.normal[2], 0.0f);
                if (givenUVs) {
                    EXPECT_NEAR(v.uv[0], x[k] / width, 1e-6);
                    EXPECT_NEAR(v.uv[1], 1.0 - y[k] / height, 1e-6);
                    EXPECT_EQ(v.normal[2], 1.0f);
                } else {
                    EXPECT_TRUE(v.uv[0] >= 0 && v.uv[0] <= 1 && v.uv[1] >= 0 && v.uv[1] <= 1);
                }
            }
            area += std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) / 2.0;
        }
        return area;
    }
};

TEST_F(GeometryPass, QuadMeshBecomesTriangles) {
    // Two quads side by side, 2 x 1 each; UVs and normals by polygon vertex.
    const std::vector<FbxVec4> points = {FbxVec4(0, 0, 0, 1), FbxVec4(2, 0, 0, 1), FbxVec4(4, 0, 0, 1),
                                         FbxVec4(0, 1, 0, 1), FbxVec4(2, 1, 0, 1), FbxVec4(4, 1, 0, 1)};
    const std::vector<std::vector<int32_t>> quads = {{0, 1, 4, 3}, {1, 2, 5, 4}};
    vuvuvu::FbxMesh* mesh = Mesh(Node("quads"), points, quads);
    std::vector<FbxVec2d> uvs;
    std::vector<FbxVec4> normals;
    for (const auto& quad : quads) {
        for (int32_t point : quad) {
            uvs.emplace_back(points[size_t(point)][0] / 4.0, points[size_t(point)][1]);
            normals.emplace_back(0, 0, 1, 0);
        }
    }
    SetUVs(mesh, FbxLayerMappingMode::eByPolygonVertex, uvs);
    SetNormals(mesh, FbxLayerMappingMode::eByPolygonVertex, normals);
    const ConversionContext context = Convert();
    EXPECT_EQ(context.polygonCount, 4);
    EXPECT_EQ(context.indices.size(), 12u);
    EXPECT_EQ(context.vertices.size(), 6u);
    EXPECT_NEAR(CheckCorners(context, 4, 1, true), 4.0, 1e-9);
}

TEST_F(GeometryPass, NurbsPlaneBecomesTriangles) {
    // A bilinear plane over 2 x 3, its corners the control points.
    vuvuvu::FbxNurbsSurface* surface = vuvuvu::FbxNurbsSurface::Create(mManager, "plane");
    surface->SetOrders(2, 2);
    surface->SetSteps(2, 2);
    ASSERT_TRUE(
        surface->SetDimensions(2, vuvuvu::FbxNurbsParameters::eOpen, 2, vuvuvu::FbxNurbsParameters::eOpen));
    for (int32_t i = 0; i < 4; ++i) {
        surface->KnotsU()[i] = i < 2 ? 0.0 : 1.0;
        surface->KnotsV()[i] = i < 2 ? 0.0 : 1.0;
    }
    for (int32_t v = 0; v < 2; ++v)
        for (int32_t u = 0; u < 2; ++u)
            surface->ControlPointData()[v * 2 + u] = FbxVec4(2.0 * u, 3.0 * v, 0, 1);
    Node("plane")->AttachNodeAttribute(surface);
    const ConversionContext context = Convert();
    ASSERT_EQ(context.meshes.size(), 1u);
    EXPECT_GT(context.polygonCount, 0);
    EXPECT_EQ(context.indices.size(), size_t(context.polygonCount) * 3);
    EXPECT_NEAR(CheckCorners(context, 2, 3, false), 6.0, 1e-9);
}

// One control point's slots after the final pass.
struct WeightCase {
    const char* name;
    int32_t boneIndex[4];
    float boneWeight[4];
    int32_t influenceCount;
};

class SkinWeights : public SceneTest {
protected:
    // The first record: the triangle's point 0, which the cases give their clusters.
    ModelVertex PointZero() {
        ConversionContext context;
        ::testing::internal::CaptureStdout();
        RunMeshSteps(context, *mScene);
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(context.vertices.empty());
        return context.vertices.empty() ? ModelVertex{} : context.vertices[0];
    }
};

TEST_F(SkinWeights, FillSlotsInClusterOrderAndNormalise) {
    struct Case {
        const char* name;
        // Link by name ("" for none), point, weight.
        std::vector<std::vector<std::tuple<const char*, int32_t, double>>> skins;
        WeightCase expected;
    };
    const Case cases[] = {
        {"0.2 + 0.2", {{{"b0", 0, 0.2}, {"b1", 0, 0.2}}}, {"", {0, 1, -1, -1}, {0.5f, 0.5f, 0, 0}, 2}},
        {"five clusters",
         {{{"b0", 0, 0.1}, {"b1", 0, 0.1}, {"b2", 0, 0.1}, {"b0", 0, 0.1}, {"b1", 0, 0.6}}},
         {"", {0, 1, 2, 0}, {0.25f, 0.25f, 0.25f, 0.25f}, 4}},
        {"non-bone first link",
         {{{"prop", 0, 0.3}, {"b1", 0, 0.7}}},
         {"", {-1, 1, -1, -1}, {0.3f, 0.7f, 0, 0}, 0}},
        {"weight 0 leaves its slot free",
         {{{"b0", 0, 0.0}, {"b2", 0, 0.4}}},
         {"", {2, -1, -1, -1}, {1, 0, 0, 0}, 1}},
        {"weight 0 alone", {{{"b1", 0, 0.0}}}, {"", {1, -1, -1, -1}, {0, 0, 0, 0}, 1}},
        {"listed twice in a cluster",
         {{{"b2", 0, 0.25}, {"b2", 0, 0.25}}},
         {"", {2, 2, -1, -1}, {0.5f, 0.5f, 0, 0}, 2}},
        {"two skins in order",
         {{{"b1", 0, 0.5}}, {{"b0", 0, 0.5}}},
         {"", {1, 0, -1, -1}, {0.5f, 0.5f, 0, 0}, 2}},
        {"entries outside the mesh ignored",
         {{{"b0", 9, 0.5}, {"b1", -1, 0.5}, {"b2", 0, 0.5}}},
         {"", {2, -1, -1, -1}, {1, 0, 0, 0}, 1}},
        {"cluster without link skipped",
         {{{"", 0, 0.5}, {"b0", 0, 0.5}}},
         {"", {0, -1, -1, -1}, {1, 0, 0, 0}, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::map<std::string, vuvuvu::FbxNode*> links = {{"b0", Bone("b0")},
                                                         {"b1", Bone("b1")},
                                                         {"b2", Bone("b2")},
                                                         {"prop", Node("prop")},
                                                         {"", nullptr}};
        vuvuvu::FbxMesh* mesh = Mesh(
            Node("skinned"), {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(0, 1, 0, 1)}, {{0, 1, 2}});
        for (const auto& skin : c.skins) {
            std::vector<ClusterSpec> clusters;
            for (const auto& [link, point, weight] : skin)
                clusters.push_back({links[link], {point}, {weight}});
            Skin(mesh, clusters);
        }
        const ModelVertex v = PointZero();
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(v.boneIndex[k], c.expected.boneIndex[k]);
            EXPECT_FLOAT_EQ(v.boneWeight[k], c.expected.boneWeight[k]);
        }
        EXPECT_EQ(v.influenceCount, c.expected.influenceCount);
    }
}

TEST_F(SkinWeights, CoLocatedCornersWithOtherInfluencesKeepTheirOwnRecords) {
    vuvuvu::FbxNode* b0 = Bone("b0");
    vuvuvu::FbxNode* b1 = Bone("b1");
    // Points 0 and 3 lie at one place; only their influences differ. Points 1 and 4 too, alike.
    vuvuvu::FbxMesh* mesh = Mesh(Node("seam"),
                                 {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(0, 1, 0, 1),
                                  FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1)},
                                 {{0, 1, 2}, {3, 4, 2}});
    Skin(mesh, {{b0, {0, 1, 2, 4}, {1, 1, 1, 1}}, {b1, {3}, {1}}});
    ConversionContext context;
    ::testing::internal::CaptureStdout();
    RunMeshSteps(context, *mScene);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(context.indices, (LargeList<int32_t>{0, 1, 2, 3, 1, 2}));
    ASSERT_EQ(context.vertices.size(), 4u);
    EXPECT_EQ(context.vertices[3].boneIndex[0], 1);
}

}  // namespace
}  // namespace tarvik::extraction_test
