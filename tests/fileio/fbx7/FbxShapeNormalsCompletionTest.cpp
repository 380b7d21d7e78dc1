// Shape normals after completion. Legacy shapes get the normals of their deformed base
// mesh, in the mesh's layout, with the file's normal offsets applied; checked against
// normals worked out by hand on a unit square of two triangles whose point 2 the shape
// lifts by 1 in z. Newer shapes take their offsets onto the mesh's own normals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu::fbx7_legacy_normals_test {

const double kS = 1.0 / std::sqrt(2.0);

// Point 2 lifted: triangle (0, 1, 2) faces (0, -s, s), triangle (0, 2, 3) (-s, 0, s),
// and the offset (1, 0, 0) on the base normal (0, 0, 1) gives (s, 0, s).
const FbxVec4 kFirstFace(0, -kS, kS, 0);
const FbxVec4 kSecondFace(-kS, 0, kS, 0);
const FbxVec4 kUp(0, 0, 1, 0);
const FbxVec4 kOffsetApplied(kS, 0, kS, 0);

struct BaseNormals {
    FbxLayerMappingMode mapping;
    FbxLayerReferenceMode reference;
};

class FbxLegacyShapeNormalsTest : public testing::FbxReaderV7Test {
protected:
    void SetUp() override {
        FbxReaderV7Test::SetUp();
        mReader->LoadReadOptions();
    }

    // The unit square as two triangles; `split` 0 cuts it along 0-2, 1 along 1-3.
    FbxMesh* Square(const char* name, int split) {
        FbxMesh* mesh = FbxMesh::Create(mManager, name);
        mesh->ResetControlPoints(4);
        const FbxVec4 points[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
        for (int32_t i = 0; i < 4; ++i) mesh->PutControlPoint(points[i], i);
        const int32_t corners[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 1, 3, 1, 2, 3}};
        for (int32_t p = 0; p < 2; ++p) {
            mesh->StartPolygon();
            for (int32_t k = 0; k < 3; ++k) mesh->AppendPolygonVertex(corners[split][3 * p + k]);
        }
        mesh->RebuildEdges();
        mScene->AttachSourceObject(mesh);
        return mesh;
    }
    // Normals (0, 0, 1) on layer 0, one per item the mapping needs.
    void UpNormals(FbxMesh& mesh, const BaseNormals& layout) {
        if (mesh.LayerCount() == 0) mesh.AppendLayer();
        FbxLayerChannelNormal* normals = FbxLayerChannelNormal::CreateNormal(&mesh, "");
        mesh.LayerAt(0)->SetNormalChannel(normals);
        normals->SetMappingMode(layout.mapping);
        normals->SetReferenceMode(layout.reference);
        const int32_t count = layout.mapping == FbxLayerMappingMode::eByControlPoint ? 4 : 6;
        for (int32_t i = 0; i < count; ++i) {
            normals->GetDirectArray().Add(&kUp);
            if (layout.reference != FbxLayerReferenceMode::eDirect) normals->GetIndexArray().Add(&i);
        }
    }
    // A legacy shape of the mesh as a "Shape" record leaves it: points and normal
    // offsets per index.
    FbxShape* LegacyShape(FbxMesh& base, std::vector<int32_t> indices, std::vector<FbxVec4> offsets) {
        FbxShape* shape = FbxShape::Create(mManager, "shape");
        const auto n = int32_t(indices.size());
        shape->ResizePointIndices(n);
        shape->ResetControlPoints(n);
        for (int32_t j = 0; j < n; ++j) {
            shape->PointIndexData()[j] = indices[j];
            shape->PutControlPoint(FbxVec4(0, 0, indices[j] == 2 ? 1.0 : 0.0, 0), j);
        }
        shape->AppendLayer();
        FbxLayerChannelNormal* normals = FbxLayerChannelNormal::CreateNormal(shape, "");
        shape->LayerAt(0)->SetNormalChannel(normals);
        for (const FbxVec4& offset : offsets) normals->GetDirectArray().Add(&offset);
        FbxBlendShape* blendShape = FbxBlendShape::Create(mManager, "");
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(mManager, "");
        EXPECT_TRUE(channel->AppendTargetShape(shape, 100.0));
        blendShape->AttachSourceObject(channel);
        base.AttachDeformer(blendShape);
        mScene->AttachSourceObject(shape);
        return shape;
    }
    static std::vector<FbxVec4> NormalsOf(FbxShape& shape) {
        FbxLayerChannel* normals = shape.LayerAt(0)->GetNormalChannel();
        std::vector<FbxVec4> out(size_t(normals->GetDirectArray().GetCount()));
        for (size_t i = 0; i < out.size(); ++i) normals->GetDirectArray().GetAt(int32_t(i), out[i]);
        return out;
    }
    static void ExpectNormals(FbxShape& shape, const std::vector<FbxVec4>& expected) {
        const std::vector<FbxVec4> actual = NormalsOf(shape);
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(actual[i][c], expected[i][c], 1e-12) << i << "," << c;
        }
    }
    // The indices in the shape's order, the points it gained sorted (they join in the
    // order the edge table lists them).
    static std::vector<int32_t> IndicesOf(const FbxShape& shape, size_t own) {
        std::vector<int32_t> out(shape.PointIndexData(), shape.PointIndexData() + shape.PointIndexCount());
        if (out.size() > own) std::sort(out.begin() + std::ptrdiff_t(own), out.end());
        return out;
    }
};

TEST_F(FbxLegacyShapeNormalsTest, ByControlPointTheOffsetAddsToTheBaseNormal) {
    FbxMesh* base = Square("base", 0);
    UpNormals(*base, {FbxLayerMappingMode::eByControlPoint, FbxLayerReferenceMode::eDirect});
    // Index 1 has no offset in the file (a short list): it keeps the generated normal.
    FbxShape* shape = LegacyShape(*base, {2, 1}, {FbxVec4(1, 0, 0, 0)});
    mReader->ComputeShapeNormals(*mScene);

    // Per point, the normalised sum of its corners' normals.
    const double a = 1.0 / std::sqrt(6.0);
    const FbxVec4 shared(-a, -a, 2 * a, 0);  // point 0, on both triangles
    EXPECT_EQ(shape->LayerAt(0)->GetNormalChannel()->GetMappingMode(), FbxLayerMappingMode::eByControlPoint);
    ExpectNormals(*shape, {shared, kFirstFace, kOffsetApplied, kSecondFace});
    EXPECT_EQ(IndicesOf(*shape, 2), (std::vector<int32_t>{2, 1}));
}

TEST_F(FbxLegacyShapeNormalsTest, ByPolygonVertexChangedCornersJoinTheShape) {
    FbxMesh* base = Square("base", 0);
    UpNormals(*base, {FbxLayerMappingMode::eByPolygonVertex, FbxLayerReferenceMode::eDirect});
    FbxShape* shape = LegacyShape(*base, {2}, {FbxVec4(1, 0, 0, 0)});
    mReader->ComputeShapeNormals(*mScene);

    // Corners 0-2 are the first triangle's, 3-5 the second's; both corners of point 2
    // carry its offset, and every other point whose corners changed joins the shape.
    EXPECT_EQ(shape->LayerAt(0)->GetNormalChannel()->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
    ExpectNormals(*shape, {kFirstFace, kFirstFace, kOffsetApplied, kSecondFace, kOffsetApplied, kSecondFace});
    EXPECT_EQ(IndicesOf(*shape, 1), (std::vector<int32_t>{2, 0, 1, 3}));
}

// Base normals that index their values do not match the generated ones: the
// generated normals stand, and only the shape's own corners take its offset.
TEST_F(FbxLegacyShapeNormalsTest, UnmatchedNormalsKeepTheGeneratedOnes) {
    FbxMesh* base = Square("base", 0);
    UpNormals(*base, {FbxLayerMappingMode::eByPolygonVertex, FbxLayerReferenceMode::eIndexToDirect});
    FbxShape* shape = LegacyShape(*base, {2}, {FbxVec4(1, 0, 0, 0)});
    mReader->ComputeShapeNormals(*mScene);
    ExpectNormals(*shape, {kFirstFace, kFirstFace, kOffsetApplied, kSecondFace, kOffsetApplied, kSecondFace});
    EXPECT_EQ(IndicesOf(*shape, 1), (std::vector<int32_t>{2}));
}

// Two base meshes of one point count but different polygons: each shape meets the
// scratch mesh and tables of its own base.
TEST_F(FbxLegacyShapeNormalsTest, EachBaseMeshGetsItsOwnScratchMesh) {
    const BaseNormals byCorner = {FbxLayerMappingMode::eByPolygonVertex, FbxLayerReferenceMode::eDirect};
    FbxMesh* first = Square("first", 0);
    UpNormals(*first, byCorner);
    FbxShape* firstShape = LegacyShape(*first, {2}, {FbxVec4(1, 0, 0, 0)});
    FbxMesh* second = Square("second", 1);
    UpNormals(*second, byCorner);
    FbxShape* secondShape = LegacyShape(*second, {2}, {FbxVec4(1, 0, 0, 0)});
    mReader->ComputeShapeNormals(*mScene);

    ExpectNormals(*firstShape,
                  {kFirstFace, kFirstFace, kOffsetApplied, kSecondFace, kOffsetApplied, kSecondFace});
    // Cut along 1-3, lifting point 2 tilts only triangle (1, 2, 3), to (-s, -s, s)
    // normalised; point 0's corners keep the base normal.
    const double a = 1.0 / std::sqrt(3.0);
    const FbxVec4 tilted(-a, -a, a, 0);
    ExpectNormals(*secondShape, {kUp, kUp, kUp, tilted, kOffsetApplied, tilted});
    EXPECT_EQ(IndicesOf(*secondShape, 1), (std::vector<int32_t>{2, 1, 3}));
}

// A base whose polygons name a point it does not have: no neighbour is followed
// (code 4), nothing is read outside the arrays, the shape still gets one normal
// per corner.
TEST_F(FbxLegacyShapeNormalsTest, ABaseCornerOutsideItsPointsStopsOnlyTheNeighbours) {
    FbxMesh* base = Square("base", 0);
    base->PolygonVertexData()[5] = 9;
    UpNormals(*base, {FbxLayerMappingMode::eByPolygonVertex, FbxLayerReferenceMode::eDirect});
    FbxShape* shape = LegacyShape(*base, {2, 3}, {FbxVec4(1, 0, 0, 0)});
    Status().Clear();
    mReader->ComputeShapeNormals(*mScene);
    EXPECT_EQ(Status().Code(), eFbxIndexOutOfRange);
    EXPECT_STREQ(Status().Message().Text(),
                 "Bad value in array (EdgeVertices) would cause an out of bounds access");
    EXPECT_EQ(NormalsOf(*shape).size(), 6u);
    EXPECT_EQ(IndicesOf(*shape, 2), (std::vector<int32_t>{2, 3}));
}

// A shape of the newer kind: its normal offsets, indexed per corner (-1 for none),
// land on the mesh's normals, in the mesh's direct layout.
TEST_F(FbxLegacyShapeNormalsTest, NewerShapesAddTheirOffsetsToTheMeshNormals) {
    FbxMesh* base = Square("base", 0);
    UpNormals(*base, {FbxLayerMappingMode::eByPolygonVertex, FbxLayerReferenceMode::eDirect});
    FbxShape* shape = LegacyShape(*base, {2}, {FbxVec4(1, 0, 0, 0)});
    FbxStoreBool(shape->LegacyStyle, false);
    FbxLayerChannel* normals = shape->LayerAt(0)->GetNormalChannel();
    normals->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    normals->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    for (int32_t corner : {-1, -1, 0, -1, 0, -1}) normals->GetIndexArray().Add(&corner);
    mReader->ComputeShapeNormals(*mScene);

    EXPECT_EQ(normals->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
    const FbxVec4 moved(1, 0, 1, 0);
    ExpectNormals(*shape, {kUp, kUp, moved, kUp, moved, kUp});
    EXPECT_EQ(IndicesOf(*shape, 1), (std::vector<int32_t>{2}));
}

}  // namespace vuvuvu::fbx7_legacy_normals_test
