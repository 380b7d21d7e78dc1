// One skinned mesh with a shape, normals, UVs and two materials, written as FBX 7 and
// as FBX 6 (binary and text): the FBX 7 reader and the legacy mesh reader give equal
// meshes, layer elements, skins and blend-shape channels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyGeometryTestSupport.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7.h"
#include "vuvuvu/fileio/legacy/FbxLegacyMeshSections.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"

namespace vuvuvu::testing {
namespace {

// Everything a mesh read keeps that both formats say alike, as numbers and names.
struct CrossMeshSummary {
    std::vector<double> numbers;
    std::vector<std::string> names;
    bool operator==(const CrossMeshSummary&) const = default;

    void Channel(FbxLayerChannel* element, int32_t doublesPerItem) {
        names.push_back(element ? element->GetName().Text() : "(none)");
        if (!element) return;
        numbers.push_back(double(element->GetMappingMode()));
        numbers.push_back(double(element->GetReferenceMode()));
        FbxLayerChannelArray& direct = element->GetDirectArray();
        for (int32_t i = 0; doublesPerItem > 0 && i < direct.GetCount(); ++i) {
            FbxVec4 item;
            direct.GetAt(i, &item, sizeof(item));
            for (int32_t k = 0; k < doublesPerItem; ++k) numbers.push_back(item[k]);
        }
        FbxLayerChannelArray& index = element->GetIndexArray();
        for (int32_t i = 0; i < index.GetCount(); ++i) {
            int32_t value = 0;
            index.GetAt(i, value);
            numbers.push_back(value);
        }
    }
    void Matrix(const FbxAffineMatrix& matrix) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) numbers.push_back(matrix.ElementAt(r, c));
    }
};

CrossMeshSummary SummaryOf(const FbxMesh& mesh) {
    CrossMeshSummary summary;
    for (int32_t i = 0; i < mesh.ControlPointCount(); ++i)
        for (int32_t c = 0; c < 3; ++c) summary.numbers.push_back(mesh.ControlPoints()[i][c]);
    for (int32_t p = 0; p < mesh.CountPolygons(); ++p)
        for (int32_t k = 0; k < mesh.PolygonSize(p); ++k) summary.numbers.push_back(mesh.PolygonVertex(p, k));
    for (int32_t e = 0; e < mesh.EdgeCount(); ++e) summary.numbers.push_back(mesh.EdgeData()[e]);
    const FbxGeometryLayer* layer = mesh.LayerAt(0);
    summary.numbers.push_back(mesh.LayerCount());
    if (layer) {
        summary.Channel(layer->GetNormalChannel(), 3);
        summary.Channel(layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture), 2);
        summary.Channel(layer->GetMaterialChannel(), 0);
    }
    for (int32_t s = 0; s < mesh.DeformerCountOfType(FbxDeformer::eSkin); ++s) {
        auto* skin = static_cast<FbxSkin*>(mesh.DeformerOfType(s, FbxDeformer::eSkin));
        for (int32_t c = 0; c < skin->ClusterCount(); ++c) {
            FbxCluster* cluster = skin->ClusterAt(c);
            summary.names.push_back(cluster->GetLinkName().Text());
            summary.names.push_back(cluster->GetAssociateModelName().Text());
            summary.numbers.push_back(cluster->GetLinkModeCode());
            for (int32_t i = 0; i < cluster->GetControlPointIndexCount(); ++i) {
                summary.numbers.push_back(cluster->GetControlPointIndexData()[i]);
                summary.numbers.push_back(cluster->GetControlPointWeightData()[i]);
            }
            summary.Matrix(cluster->GetBindMeshMatrix());
            summary.Matrix(cluster->GetBindLinkMatrix());
            summary.Matrix(cluster->GetBindAssociateMatrix());
        }
    }
    for (int32_t b = 0; b < mesh.DeformerCountOfType(FbxDeformer::eBlendShape); ++b) {
        auto* blend = static_cast<FbxBlendShape*>(mesh.DeformerOfType(b, FbxDeformer::eBlendShape));
        summary.names.push_back(blend->GetName());
        for (int32_t c = 0; c < blend->ChannelCount(); ++c) {
            summary.names.push_back(blend->ChannelAt(c)->GetName());
            FbxShape* shape = blend->ChannelAt(c)->TargetShapeAt(0);
            summary.names.push_back(shape ? shape->GetName() : "(none)");
        }
    }
    return summary;
}

class FbxLegacyCrossCheckTest : public FbxLegacyGeometryTest {
protected:
    CrossMeshSummary ReadWithFbx7() {
        FbxOwned<FbxFileReaderV7> reader = FbxMakeOwned<FbxFileReaderV7>(*mManager, *mImporter, 0, Status());
        reader->SetIOSettings(mSettings);
        EXPECT_TRUE(reader->FileOpenWithFlags(FixturePath("crosscheck_7400.fbx").c_str(), eFbxOpenPlain));
        reader->LoadReadOptions();
        FbxFieldFile& file = *reader->GetFieldFile();
        EXPECT_TRUE(file.OpenFirstSection() && file.OpenReadField("Objects") && file.EnterReadBlock() &&
                    file.OpenReadField("Geometry") && file.EnterReadBlock());
        FbxMesh* mesh = FbxMesh::Create(mManager, "Cross");
        EXPECT_TRUE(reader->ReadMesh(*mesh));
        return SummaryOf(*mesh);
    }
};

TEST_F(FbxLegacyCrossCheckTest, Fbx7AndFbx6ReadIntoEqualMeshesSkinsAndShapes) {
    const CrossMeshSummary fbx7 = ReadWithFbx7();
    ASSERT_GT(fbx7.numbers.size(), 100u);
    for (const char* fixture : {"crosscheck_6100.fbx", "crosscheck_ascii_6100.fbx"}) {
        SCOPED_TRACE(fixture);
        mV6.reset();
        OpenObjects(fixture);
        FbxMesh* mesh = ReadMeshWith("Cross", ReadLegacyMeshV6);
        ASSERT_NE(mesh, nullptr);
        const CrossMeshSummary fbx6 = SummaryOf(*mesh);
        EXPECT_EQ(fbx6.names, fbx7.names);
        ASSERT_EQ(fbx6.numbers.size(), fbx7.numbers.size());
        for (size_t i = 0; i < fbx6.numbers.size(); ++i)
            EXPECT_DOUBLE_EQ(fbx6.numbers[i], fbx7.numbers[i]) << i;
    }
}

}  // namespace
}  // namespace vuvuvu::testing
