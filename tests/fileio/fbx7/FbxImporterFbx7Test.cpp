// A program that knows only the importer opens FBX 7 files: the factory's probe
// table hands them to the FBX 7 reader.

#include <gtest/gtest.h>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/fileio/FbxTestReader.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxUnitScale.h"
#include "vuvuvu/scenegraph/FbxAxisFrame.h"

namespace vuvuvu::fbx7_importer_test {

TEST(FbxImporterFbx7Test, AnFbx7FileOpensThroughTheImporterInEveryForm) {
    for (const char* file : {"scene7_7400.fbx", "scene7_7500.fbx", "scene7_ascii_7400.fbx"}) {
        SCOPED_TRACE(file);
        FbxObjectManager* manager = FbxObjectManager::Create();
        FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
        FbxImporter* importer = FbxImporter::Create(manager, "");
        importer->SetParseGlobalSettings(true);
        ASSERT_TRUE(importer->InitializeByName(testing::FixturePath(file).c_str(), -1, settings))
            << importer->GetStatus().MessageText();
        int32_t major = 0, minor = 0, revision = 0;
        importer->GetFileVersion(major, minor, revision);
        EXPECT_EQ(major, 7);
        EXPECT_EQ(importer->GetAxisFrame(), FbxAxisFrame::ZUpRightHandedA);
        EXPECT_DOUBLE_EQ(importer->GetSystemUnit().GetScaleFactor(), 2.54);
        EXPECT_EQ(importer->GetFrameRate(), 11);
        testing::TestCountList counts;
        ASSERT_TRUE(importer->GetStatistics(&counts));
        EXPECT_EQ(counts.GetCount(), 15);
        manager->Destroy();
    }
}

}  // namespace vuvuvu::fbx7_importer_test
