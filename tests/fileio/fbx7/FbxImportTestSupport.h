#pragma once
// A test that imports whole files through the importer, as a user reads them, each
// into a scene of a fresh manager.

#include <gtest/gtest.h>

#include <string>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {

class FbxImportTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (mManager) mManager->Destroy();
    }

    // The file's scene; the previous import's manager goes. A read that fails or
    // leaves a status is reported.
    FbxScene* Import(const std::string& path) {
        if (mManager) mManager->Destroy();
        mManager = FbxObjectManager::Create();
        FbxIOSettings* settings = FbxIOSettings::Create(mManager, "IOSRoot");
        FbxImporter* importer = FbxImporter::Create(mManager, "");
        FbxScene* scene = FbxScene::Create(mManager, "Scene");
        EXPECT_TRUE(importer->InitializeByName(path.c_str(), -1, settings))
            << importer->GetStatus().MessageText();
        EXPECT_TRUE(importer->Import(scene)) << importer->GetStatus().MessageText();
        EXPECT_EQ(importer->GetStatus().Code(), eFbxSuccess) << importer->GetStatus().MessageText();
        return scene;
    }

    FbxObjectManager* mManager = nullptr;
};

}  // namespace vuvuvu::testing
