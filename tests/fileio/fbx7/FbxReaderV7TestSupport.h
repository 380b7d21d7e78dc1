#pragma once
// A manager with an importer and an FBX 7 reader made for it, and the steps a
// document read will run, so the section readers can be driven on fixture files.

#include <gtest/gtest.h>

#include <string>

#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/fileio/records/internal/FbxReferenceTable.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {

class FbxReaderV7Test : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mImporter = FbxImporter::Create(mManager, "");
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        mScene = FbxScene::Create(mManager, "Scene");
        mReader = FbxMakeOwned<FbxFileReaderV7>(*mManager, *mImporter, 0, mImporter->GetStatus());
        mReader->SetIOSettings(mSettings);
    }
    void TearDown() override {
        mReader.reset();
        mManager->Destroy();
    }

    // A fresh manager and reader, for the next form of a fixture.
    void Renew() {
        TearDown();
        SetUp();
        mTypes.Clear();
    }

    FbxErrorState& Status() { return mImporter->GetStatus(); }

    // Opens the fixture plainly and its first section, ready for the section readers.
    bool OpenSection(const std::string& fixture) {
        if (!mReader->FileOpenWithFlags(FixturePath(fixture).c_str(), eFbxOpenPlain)) return false;
        mReader->LoadReadOptions();
        return mReader->GetFieldFile()->OpenFirstSection();
    }

    // Definitions, then Objects, into the scene (or the given document).
    bool ReadObjects(FbxDocument* document = nullptr, const FbxReferenceTable* references = nullptr) {
        mReader->ReadDefinitions(document ? document : mScene, mTypes);
        return mReader->ReadObjectsSection(document ? document : mScene, mTypes, references);
    }

    FbxObjectManager* mManager = nullptr;
    FbxImporter* mImporter = nullptr;
    FbxIOSettings* mSettings = nullptr;
    FbxScene* mScene = nullptr;
    FbxOwned<FbxFileReaderV7> mReader;
    FbxObjectTypeList mTypes;
};

// The three forms every scene fixture is written in.
inline const char* const kSceneForms[] = {"_7400.fbx", "_7500.fbx", "_ascii_7400.fbx"};

}  // namespace vuvuvu::testing
