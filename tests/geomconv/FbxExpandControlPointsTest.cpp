/*
 * Checks the conversion that gives every polygon corner a control point of its own, on a cube with
 * 8 points and 6 x 4 = 24 corners. The first test builds the mesh with normals, a morph target and
 * a skin cluster, converts it, then reads back how each of them followed the split. The second
 * checks the inputs that are refused and that the meshes keep their 8 points. Normals must be in
 * place on the mesh and on its targets before the conversion is called.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FbxGeometryConversionTestSupport.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxSkin.h"

namespace vuvuvu::geomconv_test {
namespace {

class ExpandControlPointsTest : public ConversionTest {
protected:
    // Layer 0 normals by polygon vertex, normal i with w = i.
    static FbxLayerChannel* CornerNormals(FbxGeometryBase* geometry, int32_t count) {
        if (geometry->LayerCount() == 0) geometry->AppendLayer();
        FbxLayerChannel* normals = geometry->LayerAt(0)->CreateChannel(FbxLayerKind::eNormal);
        normals->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
        std::vector<FbxVec4> values;
        for (int32_t i = 0; i < count; ++i) values.emplace_back(0, 0, 1, i);
        Fill(normals->GetDirectArray(), values);
        return normals;
    }
};

TEST_F(ExpandControlPointsTest, CubeGetsAPointPerCorner) {
    FbxMesh* cube = Mesh(Node("cube"), 8, CubeFaces());
    FbxLayerChannel* normals = CornerNormals(cube, 24);
    FbxShape* target = Morph(cube, 1)[0];
    // The target needs normals for its corners too; without them the whole mesh is refused.
    CornerNormals(target, 24);
    FbxSkin* skin = FbxSkin::Create(mManager, "skin");
    cube->AttachDeformer(skin);
    FbxCluster* cluster = FbxCluster::Create(mManager, "cluster");
    skin->AttachSourceObject(cluster);
    cluster->ResizeInfluences(1);
    cluster->GetControlPointIndexData()[0] = 0;
    cluster->GetControlPointWeightData()[0] = 1.0;

    std::vector<int32_t> cornerPoints;
    // Corner i's old point, face after face: corners 4 to 7 belong to the second face and give 0,
    // 1, 5, 4.
    for (const auto& face : CubeFaces()) cornerPoints.insert(cornerPoints.end(), face.begin(), face.end());
    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.ExpandControlPointsPerPolygonVertex(cube));
    EXPECT_EQ(cube->ControlPointCount(), 24);
    // PointOf stores the old number in x, so new point 6 at (5, 50, 500) reads as old point 5.
    EXPECT_EQ(OldPointsOf(cube), cornerPoints);
    // Corners and points now match one to one, so the same 24 normals can be mapped by control
    // point.
    EXPECT_EQ(normals->GetMappingMode(), FbxLayerMappingMode::eByControlPoint);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 24);
    std::vector<int32_t> identity(24);
    for (int32_t i = 0; i < 24; ++i) identity[i] = i;
    EXPECT_EQ(std::vector<int32_t>(cube->PolygonVertexData(), cube->PolygonVertexData() + 24), identity);
    EXPECT_EQ(target->ControlPointCount(), 24);
    EXPECT_EQ(target->LayerAt(0)->GetNormalChannel()->GetMappingMode(), FbxLayerMappingMode::eByControlPoint);
    // The cluster on old point 0 now names the corners of point 0.
    ASSERT_EQ(skin->ClusterCount(), 1);
    const FbxCluster* resampled = skin->ClusterAt(0);
    // The skin holds a new cluster instead of the edited old one, so results must be read through
    // the skin.
    ASSERT_NE(resampled, cluster);
    std::vector<int32_t> influenced(
        resampled->GetControlPointIndexData(),
        resampled->GetControlPointIndexData() + resampled->GetControlPointIndexCount());
    std::vector<int32_t> expected;
    // Point 0 occurs in the first, second and fifth face, which gives corners 0, 4 and 17.
    for (int32_t i = 0; i < 24; ++i)
        if (cornerPoints[i] == 0) expected.push_back(i);
    EXPECT_EQ(influenced, expected);
}

TEST_F(ExpandControlPointsTest, RefusesWithoutANormalPerCorner) {
    FbxMesh* cube = Mesh(Node("cube"), 8, CubeFaces());
    // One normal short of the 24 corners.
    CornerNormals(cube, 23);
    FbxGeometryConversion conversion(mManager);
    EXPECT_FALSE(conversion.ExpandControlPointsPerPolygonVertex(cube));
    EXPECT_EQ(cube->ControlPointCount(), 8);

    // A target without normals per corner refuses the mesh too.
    FbxMesh* other = Mesh(Node("other"), 8, CubeFaces());
    CornerNormals(other, 24);
    // The mesh itself has all its normals, so only the bare target can cause the refusal.
    Morph(other, 1);
    EXPECT_FALSE(conversion.ExpandControlPointsPerPolygonVertex(other));
    EXPECT_EQ(other->ControlPointCount(), 8);
    EXPECT_FALSE(conversion.ExpandControlPointsPerPolygonVertex(nullptr));
}

}  // namespace
}  // namespace vuvuvu::geomconv_test
