// Scenes written as FBX 7, FBX 6 and FBX 5 (binary and text), read through the
// importer: a skinned triangle below two null bones, whose objects, properties and
// links come out the same and whose skin lands on the mesh either way (the FBX 5 file
// links it to the model); a bone, a null and a marker whose attribute reads the same
// "Properties" block as the node's transform settings; two meshes whose materials FBX 5
// reads equal and merges; a mesh whose polygons name two materials FBX 5 merges; a
// camera whose background texture FBX 5 merges.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

// FBX 5 meshes keep a blend shape even without shapes: one without channels is no
// difference.
bool V5EmptyBlendShape(const FbxObject& object) {
    return object.IsA(FbxBlendShape::ClassId) &&
           static_cast<const FbxBlendShape&>(object).ChannelCount() == 0;
}

TEST(FbxFileReaderV5CrossCheckTest, SkinnedSceneReadsAsFromFbx7) {
    const FbxFixtureImport fbx7("v5doc_rig7_7400.fbx");
    for (const char* fixture : {"v5doc_rig_5800.fbx", "v5doc_rig_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        const FbxFixtureImport fbx5(fixture);
        ASSERT_TRUE(fbx7.ok && fbx5.ok);
        const std::string text = FbxCrossPropertyDifferences(*fbx7.manager, *fbx5.manager);
        EXPECT_TRUE(text.empty()) << text;
        EXPECT_EQ(FbxCrossObjects(*fbx7.manager, V5EmptyBlendShape),
                  FbxCrossObjects(*fbx5.manager, V5EmptyBlendShape));

        // What a converter looks for: the mesh's skin, its cluster on the bone.
        for (const FbxFixtureImport* read : {&fbx7, &fbx5}) {
            FbxNode* body = read->Node("Body");
            ASSERT_NE(body, nullptr);
            auto* mesh = dynamic_cast<FbxMesh*>(body->GetNodeAttribute());
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->ControlPointCount(), 3);
            auto* skin = dynamic_cast<FbxSkin*>(mesh->DeformerOfType(0, FbxDeformer::eSkin));
            ASSERT_NE(skin, nullptr);
            ASSERT_EQ(skin->ClusterCount(), 1);
            EXPECT_EQ(skin->ClusterAt(0)->GetLinkedNode(), read->Node("Bone"));
            EXPECT_EQ(read->Node("Bone")->GetParent(), read->Node("Hip"));
        }
    }
}

TEST(FbxFileReaderV5CrossCheckTest, AttributesLeaveTheNodesTheirTransformSettings) {
    const FbxFixtureImport fbx7("v5doc_nodes7_7400.fbx");
    for (const char* fixture :
         {"v5doc_nodes6_6100.fbx", "v5doc_nodes_5800.fbx", "v5doc_nodes_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        const FbxFixtureImport other(fixture);
        ASSERT_TRUE(fbx7.ok && other.ok);
        const std::string text = FbxCrossPropertyDifferences(*fbx7.manager, *other.manager);
        EXPECT_TRUE(text.empty()) << text;
        EXPECT_EQ(FbxCrossObjects(*fbx7.manager), FbxCrossObjects(*other.manager));

        // The values the converter's animation file is made from.
        FbxNode* bone = other.Node("Bone");
        ASSERT_NE(bone, nullptr);
        const auto property = [bone](const char* name) {
            return bone->RootProperty().FindChildByName(name, FbxNameMatch::eExact);
        };
        double preRotation[3] = {};
        ASSERT_TRUE(property("PreRotation").GetValueTyped(preRotation, FbxValueType::Vector));
        EXPECT_EQ(preRotation[2], 90.0);
        int32_t order = 0;
        ASSERT_TRUE(property("RotationOrder").GetValueTyped(&order, FbxValueType::Integer));
        EXPECT_EQ(order, 2);
    }
}

// The materials' values as FBX 7 reads them; FBX 5 keeps the shading model as it is
// written, in lower case.
std::string MaterialDifferences(const FbxObject& fbx7, const FbxObject& other) {
    FbxComparisonRules rules;
    rules.ignoredProperties = {"ShadingModel"};
    std::vector<std::string> differences;
    CompareObjectProperties(fbx7, other, rules, differences);
    return ::testing::PrintToString(differences);
}

std::vector<FbxObject*> DirectItems(FbxMesh& mesh) {
    std::vector<FbxObject*> items;
    FbxLayerChannelArray& direct = mesh.MaterialChannelAt(0)->GetDirectArray();
    for (int32_t i = 0; i < direct.GetCount(); ++i) {
        FbxObject* item = nullptr;
        direct.GetAt(i, item);
        items.push_back(item);
    }
    return items;
}

// FBX 5 merges the three materials into "Skin", the first. Where connections link them
// (FBX 6, FBX 5 of the later layout) every mesh node keeps a material with the values
// of its first one in the FBX 7 read, and the file reads without a repair.
TEST(FbxFileReaderV5CrossCheckTest, MergedMaterialsStayOnEveryNodeThatNamedThem) {
    const FbxFixtureImport fbx7("v5doc_shared7_7400.fbx");
    for (const char* fixture :
         {"v5doc_shared6_6100.fbx", "v5doc_shared_5800.fbx", "v5doc_shared_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        const FbxFixtureImport other(fixture);
        ASSERT_TRUE(fbx7.ok && other.ok);
        EXPECT_EQ(other.code, eFbxSuccess);
        const bool merged = std::string(fixture).find("shared6") == std::string::npos;
        EXPECT_EQ(other.scene->GetMaterialCount(), merged ? 1 : 3);
        for (const char* name : {"Body", "Head"}) {
            SCOPED_TRACE(name);
            FbxNode* node = other.Node(name);
            FbxNode* node7 = fbx7.Node(name);
            ASSERT_TRUE(node && node7);
            ASSERT_GE(node->MaterialCount(), 1);
            if (merged) {
                EXPECT_STREQ(node->MaterialAt(0)->GetName(), "Skin");
            }
            EXPECT_EQ(MaterialDifferences(*node7->MaterialAt(0), *node->MaterialAt(0)), "{}");
            // The element still indexes the node's first material.
            auto* mesh = dynamic_cast<FbxMesh*>(node->GetNodeAttribute());
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(mesh->MaterialChannelCount(), 1);
            FbxLayerChannelArray& indexes = mesh->MaterialChannelAt(0)->GetIndexArray();
            ASSERT_EQ(indexes.GetCount(), 1);
            int32_t index = -1;
            EXPECT_TRUE(indexes.GetAt(0, index));
            EXPECT_EQ(index, 0);
        }
    }
}

// The early layout keeps the materials in the mesh blocks: the elements that named
// the merged ones name "Skin", nothing names a destroyed material, and each node has
// the materials its element names, so the file reads without a repair.
TEST(FbxFileReaderV5CrossCheckTest, MergedInlineMaterialsLeaveTheElementsTheFirst) {
    const FbxFixtureImport fbx7("v5doc_shared7_7400.fbx");
    for (const char* fixture : {"v5doc_shared_5000.fbx", "v5doc_shared_ascii_5000.fbx"}) {
        SCOPED_TRACE(fixture);
        const FbxFixtureImport other(fixture);
        ASSERT_TRUE(fbx7.ok && other.ok);
        EXPECT_EQ(other.code, eFbxSuccess);
        ASSERT_EQ(other.scene->GetMaterialCount(), 1);
        FbxObject* skin = other.scene->GetMaterial(0);
        EXPECT_STREQ(skin->GetName(), "Skin");
        EXPECT_EQ(MaterialDifferences(*fbx7.Node("Body")->MaterialAt(0), *skin), "{}");
        const std::pair<const char*, std::vector<FbxObject*>> expected[] = {{"Body", {skin}},
                                                                            {"Head", {skin, skin}}};
        for (const auto& [name, items] : expected) {
            FbxNode* node = other.Node(name);
            auto* mesh = dynamic_cast<FbxMesh*>(node->GetNodeAttribute());
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(DirectItems(*mesh), items) << name;
            std::vector<FbxObject*> onNode;
            for (int32_t i = 0; i < node->MaterialCount(); ++i) onNode.push_back(node->MaterialAt(i));
            EXPECT_EQ(onNode, items) << name;
        }
    }
}

// The material each polygon of the node's mesh names through the first material
// element, null where the slot holds none.
std::vector<FbxObject*> PolygonMaterials(FbxNode& node) {
    std::vector<FbxObject*> materials;
    auto* mesh = dynamic_cast<FbxMesh*>(node.GetNodeAttribute());
    if (!mesh || mesh->MaterialChannelCount() < 1) return materials;
    FbxLayerChannelArray& indexes = mesh->MaterialChannelAt(0)->GetIndexArray();
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        int32_t index = -1;
        indexes.GetAt(i, index);
        materials.push_back(index >= 0 && index < node.MaterialCount() ? node.MaterialAt(index) : nullptr);
    }
    return materials;
}

// FBX 5 makes every material a phong and keeps the model it names ("lambert"): the
// models and the values FBX 7's material has are compared.
std::string ShadedAlike(const FbxObject& fbx7, const FbxObject& other) {
    FbxComparisonRules rules;
    rules.ignoredProperties = {"ShadingModel"};
    if (!fbx7.IsA(FbxSurfacePhong::ClassId)) {
        rules.ignoredProperties.insert(
            rules.ignoredProperties.end(),
            {"SpecularColor", "SpecularFactor", "ShininessExponent", "ReflectionColor", "ReflectionFactor"});
    }
    std::vector<std::string> differences;
    CompareObjectProperties(fbx7, other, rules, differences);
    const auto model = [](const FbxObject& material) {
        const FbxPropertyRef property =
            material.RootProperty().FindChildByName("ShadingModel", FbxNameMatch::eExact);
        return std::string(property.GetStringValue().LowerCaseCopy().Text());
    };
    if (model(fbx7) != model(other)) differences.push_back(model(fbx7) + " read as " + model(other));
    return ::testing::PrintToString(differences);
}

// "Coat" names "Felt", "Fleece" and "Silk" polygon by polygon; FBX 5 merges "Fleece"
// into "Felt", so the later layout's node holds two materials for three slots. Every
// polygon keeps a material with the values of its FBX 7 one, the merged one's polygon
// the kept one, and the file reads without a repair.
TEST(FbxFileReaderV5CrossCheckTest, PolygonsOfAMergedSlotNameTheKeptMaterial) {
    const FbxFixtureImport fbx7("v5doc_slots7_7400.fbx");
    ASSERT_TRUE(fbx7.ok);
    const std::vector<FbxObject*> expected = PolygonMaterials(*fbx7.Node("Coat"));
    ASSERT_EQ(expected.size(), 3u);
    for (const char* fixture : {"v5doc_slots6_6100.fbx", "v5doc_slots_5800.fbx", "v5doc_slots_ascii_5800.fbx",
                                "v5doc_slots_5000.fbx", "v5doc_slots_ascii_5000.fbx"}) {
        SCOPED_TRACE(fixture);
        const FbxFixtureImport other(fixture);
        ASSERT_TRUE(other.ok);
        EXPECT_EQ(other.code, eFbxSuccess);
        FbxNode* coat = other.Node("Coat");
        ASSERT_NE(coat, nullptr);
        const std::vector<FbxObject*> materials = PolygonMaterials(*coat);
        ASSERT_EQ(materials.size(), expected.size());
        for (size_t p = 0; p < materials.size(); ++p) {
            ASSERT_NE(materials[p], nullptr) << p;
            EXPECT_EQ(ShadedAlike(*expected[p], *materials[p]), "{}") << p;
        }
        if (std::string(fixture).find("slots6") == std::string::npos) {
            EXPECT_STREQ(materials[1]->GetName(), "Felt");
            EXPECT_EQ(materials[1], materials[0]);
        }
    }
}

// The file texture that is the camera of the node "Cam"'s one background, or null.
FbxFileTexture* CameraBackground(const FbxFixtureImport& read) {
    FbxNode* node = read.Node("Cam");
    auto* camera = node ? dynamic_cast<FbxCamera*>(node->GetNodeAttribute()) : nullptr;
    if (!camera || camera->BackgroundTexture.GetSourceCount() != 1) return nullptr;
    return dynamic_cast<FbxFileTexture*>(camera->BackgroundTexture.GetSourceAt(0));
}

// "Cam" names "Wood2" as its background, which FBX 5 merges into the equal "Wood 1"
// after linking it: the camera keeps the kept one.
TEST(FbxFileReaderV5CrossCheckTest, ACameraBackgroundMovesToTheKeptTexture) {
    for (const char* fixture : {"v5doc_backdrop_5000.fbx", "v5doc_backdrop_ascii_5000.fbx"}) {
        SCOPED_TRACE(fixture);
        const FbxFixtureImport fbx5(fixture);
        ASSERT_TRUE(fbx5.ok);
        EXPECT_EQ(fbx5.code, eFbxSuccess);
        ASSERT_EQ(fbx5.scene->GetTextureCount(), 1);
        const FbxFileTexture* background = CameraBackground(fbx5);
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background, fbx5.scene->GetTexture(0));
        EXPECT_STREQ(background->GetName(), "Wood 1");
    }
}

}  // namespace
}  // namespace vuvuvu::testing
