// FBX 5 meshes of the early layout: old normals, groups, colours, inline materials and
// textures, texture layers with lying counts, and texture ids far past the list.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyGeometryTestSupport.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMeshSections.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"

namespace vuvuvu::testing {
namespace {

// Reads meshes of the FBX 5 early layout and checks that their old fields turn up as ordinary
// layers, deformers and shapes. The blocks lie in the FBX 6 geometry fixtures: ReadEarly switches
// the opened field file to the early layout, runs ReadLegacyGeometryV5 on one named record and
// switches back. OpenObjects must therefore come before ReadEarly. Most expected values concern
// indices that point past their lists, which have to end up inside them or at -1.
std::vector<int32_t> IndexValues(FbxLayerChannel& element) {
    FbxLayerChannelArray& array = element.GetIndexArray();
    // Sized before the loop because GetAt writes each item into an existing element.
    std::vector<int32_t> out(size_t(array.GetCount()));
    for (int32_t i = 0; i < array.GetCount(); ++i) array.GetAt(i, out[size_t(i)]);
    return out;
}

class FbxLegacyEarlyGeometryTest : public FbxLegacyGeometryTest {
protected:
    // Returns null and leaves ok untouched when the record is not found, so callers start ok at
    // the opposite of what they expect.
    FbxMesh* ReadEarly(const char* name, bool* ok) {
        // The layout is a state of the open file, not of one read. It is set back below so that
        // later reads from the same file see the usual layout.
        FbxFieldReadProtocol::SetEarlyLayout(*V6().GetFieldFile(), true);
        FbxMesh* mesh = ReadMeshWith(name, ReadLegacyGeometryV5, true, ok);
        FbxFieldReadProtocol::SetEarlyLayout(*V6().GetFieldFile(), false);
        return mesh;
    }
};

TEST_F(FbxLegacyEarlyGeometryTest, OldFieldsBecomeLayerZeroElements) {
    for (const char* fixture : kGeometry6Files) {
        SCOPED_TRACE(fixture);
        mV6.reset();
        OpenObjects(fixture);
        bool ok = false;
        FbxMesh* mesh = ReadEarly("Early", &ok);
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(ok);
        const FbxGeometryLayer& zero = *mesh->LayerAt(0);
        ASSERT_NE(zero.GetNormalChannel(), nullptr);
        EXPECT_EQ(zero.GetNormalChannel()->GetMappingMode(), FbxLayerMappingMode::eByControlPoint);
        EXPECT_EQ(zero.GetNormalChannel()->GetDirectArray().GetCount(), 4);
        FbxVec4 normal;
        // Index 3 is the last of the four normals, so this also shows that the array was filled to
        // its end.
        zero.GetNormalChannel()->GetDirectArray().GetAt(3, normal);
        EXPECT_EQ(normal[2], 1.0);
        EXPECT_EQ(mesh->PolygonGroup(0), 3);
        EXPECT_EQ(mesh->PolygonGroup(1), 4);
        ASSERT_NE(zero.GetVertexColorChannel(), nullptr);
        EXPECT_EQ(zero.GetVertexColorChannel()->GetDirectArray().GetCount(), 4);
        EXPECT_EQ(zero.GetVertexColorChannel()->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
        // The inline material joined layer 0's material element.
        ASSERT_NE(zero.GetMaterialChannel(), nullptr);
        EXPECT_EQ(zero.GetMaterialChannel()->GetDirectArray().GetCount(), 1);
        // The link's name loses its namespace; the shape's index 9 becomes 0.
        ASSERT_EQ(mesh->DeformerCountOfType(FbxDeformer::eSkin), 1);
        auto* skin = static_cast<FbxSkin*>(mesh->DeformerOfType(0, FbxDeformer::eSkin));
        EXPECT_STREQ(skin->ClusterAt(0)->GetLinkName().Text(), "Hips");
        auto* blend = static_cast<FbxBlendShape*>(mesh->DeformerOfType(0, FbxDeformer::eBlendShape));
        ASSERT_NE(blend, nullptr);
        ASSERT_EQ(blend->ChannelCount(), 1);
        EXPECT_STREQ(blend->ChannelAt(0)->GetName(), "");
        FbxShape* smile = blend->ChannelAt(0)->TargetShapeAt(0);
        // The mesh has four control points, so index 9 names none of them; its value lands on
        // point 0, which the two coordinates show.
        EXPECT_EQ(smile->ControlPoints()[0][0], 1.0);
        EXPECT_EQ(smile->ControlPoints()[0][1], 1.0);

        // Two "GeometryLayer" infos append layers 1 and 2.
        ASSERT_EQ(mesh->LayerCount(), 3);
        FbxLayerChannelTexture* byPolygon =
            mesh->LayerAt(1)->GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
        ASSERT_NE(byPolygon, nullptr);
        EXPECT_EQ(byPolygon->GetMappingMode(), FbxLayerMappingMode::eByPolygon);
        EXPECT_EQ(byPolygon->GetBlendMode(), 1);
        // Id 1 is the second texture; id 7 names none and gets -1.
        EXPECT_EQ(IndexValues(*byPolygon), (std::vector<int32_t>{0, -1}));
        // Only textures that are used enter the array. Id 1 is the only valid one here, so it
        // becomes entry 0 and the array holds one item, though the mesh has more textures.
        EXPECT_EQ(byPolygon->GetDirectArray().GetCount(), 1);
        // "UVCount" 1,000,000 but five pairs: five UVs; index 7 is past them.
        FbxLayerChannelUV* uvs = mesh->LayerAt(1)->GetUVSetOfType(FbxLayerKind::eDiffuseTexture);
        ASSERT_NE(uvs, nullptr);
        EXPECT_EQ(uvs->GetDirectArray().GetCount(), 5);
        EXPECT_EQ(uvs->GetMappingMode(), FbxLayerMappingMode::eByControlPoint);
        // With five UVs the valid indices run from 0 to 4. The 4 is kept as the last valid one,
        // while 7 does not survive.
        EXPECT_EQ(IndexValues(*uvs), (std::vector<int32_t>{0, 1, 0, 4}));

        // Texture id 2^31 - 1 reads as the first texture: one entry, never billions.
        FbxLayerChannelTexture* ids = zero.GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
        ASSERT_NE(ids, nullptr);
        EXPECT_EQ(IndexValues(*ids), (std::vector<int32_t>{0, 0}));
        // Both polygons share one entry, so the array grows with the textures in use and not with
        // the size of the id.
        EXPECT_EQ(ids->GetDirectArray().GetCount(), 1);
    }
}

TEST_F(FbxLegacyEarlyGeometryTest, PolygonIndicesAreCheckedWhateverTheOptions) {
    // The option goes in through mSettings only; ReadEarly still passes strict as true.
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck", true);
    OpenObjects("geometry6_ascii_6100.fbx");
    Status().Clear();
    // Starts as true so that the false below must have been written by the reader.
    bool ok = true;
    ReadEarly("EarlyBad", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Status().Code(), 4);
    EXPECT_STREQ(Status().MessageText(),
                 "Bad value in array (PolygonVertexIndex) would cause an out of bounds access");
}

}  // namespace
}  // namespace vuvuvu::testing
