// Nodes, a stack with its layer and a generic object, written as FBX 7 and as FBX 6
// (binary and text): both readers, through the importer, make the same objects with
// the same properties and connections.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxSceneComparison.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

// Every object's key (class and name) with its sources' keys, sorted: the formats
// connect a node's attribute at different moments, so source order is no difference.
std::multiset<std::string> LegacyCrossObjects(const FbxObjectManager& manager) {
    std::multiset<std::string> objects;
    for (int32_t i = 0; i < manager.GetObjectCount(); ++i) {
        const FbxObject& object = *manager.GetObjectAt(i);
        std::vector<std::string> sources;
        for (int32_t s = 0; s < object.GetSourceObjectCount(); ++s)
            sources.push_back(FbxComparisonKey(*object.GetSourceObject(s)));
        std::sort(sources.begin(), sources.end());
        std::string line = FbxComparisonKey(object) + " <-";
        for (const std::string& source : sources) line += " " + source;
        // The scene's unnamed producer cameras are the FBX 7 read's own business.
        if (line.rfind("FbxCamera/ ", 0) != 0) objects.insert(line);
    }
    return objects;
}

struct LegacyCrossImport {
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxScene* scene = nullptr;
    bool ok = false;

    explicit LegacyCrossImport(const std::string& fixture) {
        FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
        FbxImporter* importer = FbxImporter::Create(manager, "");
        scene = FbxScene::Create(manager, "");
        ok =
            importer->InitializeByName(FixturePath(fixture).c_str(), -1, settings) && importer->Import(scene);
        EXPECT_TRUE(ok) << fixture << ": " << importer->GetStatus().MessageText();
    }
    ~LegacyCrossImport() { manager->Destroy(); }
};

TEST(FbxLegacySceneCrossCheckTest, Fbx6AndFbx7ReadIntoEqualScenes) {
    const LegacyCrossImport fbx7("cross7_7400.fbx");
    for (const char* fixture : {"cross6_6100.fbx", "cross6_ascii_6100.fbx"}) {
        const LegacyCrossImport fbx6(fixture);
        ASSERT_TRUE(fbx7.ok && fbx6.ok);
        FbxComparisonRules rules;
        rules.ignoredProperties = {"SrcDocumentUrl"};  // the file names differ
        // Properties of the objects matched by class and name (unnamed ones pair up
        // only once there, so objects and links are compared whole below).
        std::string text;
        for (const std::string& line : CompareManagers(*fbx7.manager, *fbx6.manager, rules)) {
            if (line.find(" missing on the ") == std::string::npos &&
                line.find(" sources differ") == std::string::npos)
                text += "\n  " + line;
        }
        EXPECT_TRUE(text.empty()) << fixture << text;
        EXPECT_EQ(LegacyCrossObjects(*fbx7.manager), LegacyCrossObjects(*fbx6.manager)) << fixture;
    }
}

}  // namespace
}  // namespace vuvuvu::testing
