// A skinned triangle below two null bones, written as FBX 7 and as FBX 5 of the later
// layout (binary and text): both reads, through the importer, make the same objects
// with the same properties and links, and the skin lands on the mesh either way (the
// FBX 5 file links it to the model).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxSceneComparison.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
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

// Every object's key (class and name) with its sources' keys, sorted. FBX 5 meshes
// keep a blend shape even without shapes: one without channels is no difference.
bool V5EmptyBlendShape(const FbxObject& object) {
    return object.IsA(FbxBlendShape::ClassId) &&
           static_cast<const FbxBlendShape&>(object).ChannelCount() == 0;
}

std::multiset<std::string> V5CrossObjects(const FbxObjectManager& manager) {
    std::multiset<std::string> objects;
    for (int32_t i = 0; i < manager.GetObjectCount(); ++i) {
        const FbxObject& object = *manager.GetObjectAt(i);
        if (V5EmptyBlendShape(object)) continue;
        std::vector<std::string> sources;
        for (int32_t s = 0; s < object.GetSourceObjectCount(); ++s)
            if (!V5EmptyBlendShape(*object.GetSourceObject(s)))
                sources.push_back(FbxComparisonKey(*object.GetSourceObject(s)));
        std::sort(sources.begin(), sources.end());
        std::string line = FbxComparisonKey(object) + " <-";
        for (const std::string& source : sources) line += " " + source;
        // The scene's unnamed producer cameras are the FBX 7 read's own business.
        if (line.rfind("FbxCamera/ ", 0) != 0) objects.insert(line);
    }
    return objects;
}

struct V5CrossImport {
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxScene* scene = nullptr;
    bool ok = false;

    explicit V5CrossImport(const std::string& fixture) {
        FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
        FbxImporter* importer = FbxImporter::Create(manager, "");
        scene = FbxScene::Create(manager, "");
        ok =
            importer->InitializeByName(FixturePath(fixture).c_str(), -1, settings) && importer->Import(scene);
        EXPECT_TRUE(ok) << fixture << ": " << importer->GetStatus().MessageText();
    }
    ~V5CrossImport() { manager->Destroy(); }

    FbxNode* Node(const char* name) const { return scene->GetRootNode()->FindChildByName(name, true); }
};

TEST(FbxFileReaderV5CrossCheckTest, SkinnedSceneReadsAsFromFbx7) {
    const V5CrossImport fbx7("v5doc_rig7_7400.fbx");
    for (const char* fixture : {"v5doc_rig_5800.fbx", "v5doc_rig_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        const V5CrossImport fbx5(fixture);
        ASSERT_TRUE(fbx7.ok && fbx5.ok);
        FbxComparisonRules rules;
        rules.ignoredProperties = {"SrcDocumentUrl"};  // the file names differ
        std::string text;
        for (const std::string& line : CompareManagers(*fbx7.manager, *fbx5.manager, rules)) {
            if (line.find(" missing on the ") == std::string::npos &&
                line.find(" sources differ") == std::string::npos)
                text += "\n  " + line;
        }
        EXPECT_TRUE(text.empty()) << text;
        EXPECT_EQ(V5CrossObjects(*fbx7.manager), V5CrossObjects(*fbx5.manager));

        // What a converter looks for: the mesh's skin, its cluster on the bone.
        for (const V5CrossImport* read : {&fbx7, &fbx5}) {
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
