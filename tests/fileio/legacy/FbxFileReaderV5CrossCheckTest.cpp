// A skinned triangle below two null bones, written as FBX 7 and as FBX 5 of the later
// layout (binary and text): both reads, through the importer, make the same objects
// with the same properties and links, and the skin lands on the mesh either way (the
// FBX 5 file links it to the model).

#include <gtest/gtest.h>

#include <string>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxObjectManager.h"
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

}  // namespace
}  // namespace vuvuvu::testing
