// Scenes written as FBX 7, FBX 6 and FBX 5 (binary and text), read through the
// importer: a skinned triangle below two null bones, whose objects, properties and
// links come out the same and whose skin lands on the mesh either way (the FBX 5 file
// links it to the model); a bone, a null and a marker whose attribute reads the same
// "Properties" block as the node's transform settings.

#include <gtest/gtest.h>

#include <string>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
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

}  // namespace
}  // namespace vuvuvu::testing
