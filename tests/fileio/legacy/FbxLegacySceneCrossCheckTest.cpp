// Nodes, a stack with its layer and a generic object, written as FBX 7 and as FBX 6
// (binary and text): both readers, through the importer, make the same objects with
// the same properties and connections.

#include <gtest/gtest.h>

#include <string>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"

namespace vuvuvu::testing {
namespace {

TEST(FbxLegacySceneCrossCheckTest, Fbx6AndFbx7ReadIntoEqualScenes) {
    const FbxFixtureImport fbx7("cross7_7400.fbx");
    for (const char* fixture : {"cross6_6100.fbx", "cross6_ascii_6100.fbx"}) {
        const FbxFixtureImport fbx6(fixture);
        ASSERT_TRUE(fbx7.ok && fbx6.ok);
        const std::string text = FbxCrossPropertyDifferences(*fbx7.manager, *fbx6.manager);
        EXPECT_TRUE(text.empty()) << fixture << text;
        EXPECT_EQ(FbxCrossObjects(*fbx7.manager), FbxCrossObjects(*fbx6.manager)) << fixture;
    }
}

}  // namespace
}  // namespace vuvuvu::testing
