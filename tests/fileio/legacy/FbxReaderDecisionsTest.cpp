// Layer elements whose reference is "Index" read their index records in every reader,
// on one scene the fixture writer says as FBX 7, FBX 6 and FBX 5 (fbxdecisions.py);
// their names lose the text up to their first "::" only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyGeometryTestSupport.h"
#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/fileio/legacy/FbxLegacyMeshSections.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::reader_decisions_test {

using testing::FbxFixtureImport;

enum Formats : unsigned { kFbx7 = 1, kFbx6 = 2, kFbx5 = 4 };

struct DecisionFile {
    const char* name;
    Formats format;
};

const DecisionFile kDecisionFiles[] = {
    {"decisions7_7400.fbx", kFbx7},           {"decisions7_7500.fbx", kFbx7},
    {"decisions7_ascii_7400.fbx", kFbx7},     {"decisions6_p60_6100.fbx", kFbx6},
    {"decisions6_p60_ascii_6100.fbx", kFbx6}, {"decisions6_p70_6100.fbx", kFbx6},
    {"decisions6_p70_ascii_6100.fbx", kFbx6}, {"decisions5_5800.fbx", kFbx5},
    {"decisions5_ascii_5800.fbx", kFbx5},
};

std::vector<int32_t> DecisionInts(FbxLayerChannelArray& array) {
    std::vector<int32_t> out(size_t(array.GetCount()));
    for (int32_t i = 0; i < array.GetCount(); ++i) array.GetAt(i, out[size_t(i)]);
    return out;
}

FbxGeometryLayer* DecisionLayer(const FbxFixtureImport& read) {
    FbxNode* node = read.Node("Indexed");
    auto* mesh = node ? dynamic_cast<FbxMesh*>(node->GetNodeAttribute()) : nullptr;
    EXPECT_NE(mesh, nullptr);
    return mesh ? mesh->LayerAt(0) : nullptr;
}

// One element of layer 0: its kind, its slot for texture kinds, the formats that
// write it, the name it must read with (null: not checked) and the indices written.
struct IndexedElement {
    const char* what;
    int32_t kind;
    FbxLayerSlot slot;
    unsigned formats;
    const char* name;
    std::vector<int32_t> indices;
};

constexpr unsigned kFbx76 = kFbx7 | kFbx6;
constexpr unsigned kAllFormats = kFbx7 | kFbx6 | kFbx5;
constexpr FbxLayerSlot kPlainSlot = FbxLayerSlot::eTexture;

const IndexedElement kIndexedElements[] = {
    // "Geometry::Set::Normals": only the class goes.
    {"normals", FbxLayerKind::eNormal, kPlainSlot, kFbx76, "Set::Normals", {1, 0, 0, 1, 1, 0}},
    // A name without "::" stays whole.
    {"binormals", FbxLayerKind::eBinormal, kPlainSlot, kFbx76, "Plain", {0, 1, 1, 0, 0, 1}},
    {"tangents", FbxLayerKind::eTangent, kPlainSlot, kFbx76, nullptr, {1, 1, 0, 0, 1, 1}},
    {"colours", FbxLayerKind::eVertexColor, kPlainSlot, kAllFormats, nullptr, {0, 0, 1, 1, 0, 1}},
    {"UVs", FbxLayerKind::eDiffuseTexture, FbxLayerSlot::eUVSet, kAllFormats, "Set::map", {2, 1, 0, 0, 1, 2}},
    // Two columns: the indices stay below the column count the readers bound them by.
    {"user data", FbxLayerKind::eUserData, kPlainSlot, kFbx76, nullptr, {1, 0, 0, 1}},
};

TEST(FbxReaderDecisionsTest, IndexReferenceReadsTheIndexRecordOfEveryKind) {
    for (const DecisionFile& file : kDecisionFiles) {
        SCOPED_TRACE(file.name);
        const FbxFixtureImport read(file.name);
        ASSERT_TRUE(read.ok);
        FbxGeometryLayer* layer = DecisionLayer(read);
        ASSERT_NE(layer, nullptr);
        for (const IndexedElement& element : kIndexedElements) {
            if (!(element.formats & file.format)) continue;
            SCOPED_TRACE(element.what);
            FbxLayerChannel* channel = layer->GetChannel(element.kind, element.slot);
            EXPECT_NE(channel, nullptr);
            if (!channel) continue;
            EXPECT_EQ(channel->GetReferenceMode(), FbxLayerReferenceMode::eIndex);
            EXPECT_EQ(DecisionInts(channel->GetIndexArray()), element.indices);
            if (element.name) {
                EXPECT_STREQ(channel->GetName().Text(), element.name);
            }
        }
    }
}

// The import turns texture elements into the textures' links and takes them off the
// layers, so the mesh readers are run on the model's block itself.
using FbxReaderDecisionsSectionTest = testing::FbxLegacyGeometryTest;

TEST_F(FbxReaderDecisionsSectionTest, IndexReferenceReadsTheTextureIds) {
    struct Case {
        const char* fixture;
        bool fbx5;
    };
    const Case cases[] = {{"decisions6_p60_6100.fbx", false},
                          {"decisions6_p70_ascii_6100.fbx", false},
                          {"decisions5_5800.fbx", true},
                          {"decisions5_ascii_5800.fbx", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        mV6.reset();
        OpenObjects(c.fixture);
        ASSERT_TRUE(EnterRecord("Model", "Indexed"));
        FbxMesh* mesh = FbxMesh::CreateInContainer(mScene, "Indexed");
        EXPECT_TRUE(c.fbx5 ? ReadLegacyGeometryV5(Context(), *mesh) : ReadLegacyMeshV6(Context(), *mesh));
        LeaveRecord();
        ASSERT_GT(mesh->LayerCount(), 0);
        FbxLayerChannelTexture* texture =
            mesh->LayerAt(0)->GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetReferenceMode(), FbxLayerReferenceMode::eIndex);
        EXPECT_EQ(DecisionInts(texture->GetIndexArray()), (std::vector<int32_t>{1, 0}));
    }
}

}  // namespace vuvuvu::reader_decisions_test
