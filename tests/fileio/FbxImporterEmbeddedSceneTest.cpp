// A scene embedded in a block of an open field file, read into a target scene through
// the embedded-scene reader of the FBX reader's table: the FBX 5 reader's entry reads
// it and leaves the outer file where it was; the refusals; nesting on one field file
// stops four deep.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

// Puts the table's embedded-scene reader back when the test ends.
class EmbeddedReaderSwap {
public:
    explicit EmbeddedReaderSwap(FbxEmbeddedSceneReader reader)
        : mPrevious(FbxBuiltInFormats::SetEmbeddedSceneReader(reader)) {}
    ~EmbeddedReaderSwap() { FbxBuiltInFormats::SetEmbeddedSceneReader(mPrevious); }
    EmbeddedReaderSwap(const EmbeddedReaderSwap&) = delete;
    EmbeddedReaderSwap& operator=(const EmbeddedReaderSwap&) = delete;

private:
    FbxEmbeddedSceneReader mPrevious;
};

class FbxImporterEmbeddedSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        mImporter = FbxImporter::Create(mManager, "");
        mImporter->SetIOSettings(mSettings);
        mScene = FbxScene::Create(mManager, "Pose");
    }
    void TearDown() override { mManager->Destroy(); }

    // The fixture's first section open and its "PoseScene" block entered.
    void EnterPoseScene(FbxFieldFile& file, const char* fixture) {
        ASSERT_TRUE(file.OpenFileForRead(FixturePath(fixture).c_str(), nullptr, false, true, nullptr));
        ASSERT_EQ(file.ReadIntField("Before", 0), 7);
        ASSERT_TRUE(file.OpenReadField("PoseScene"));
        ASSERT_TRUE(file.EnterReadBlock());
    }

    FbxNode* Node(const char* name) const {
        return mScene->GetRootNode() ? mScene->GetRootNode()->FindChildByName(name, true) : nullptr;
    }

    FbxObjectManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
    FbxImporter* mImporter = nullptr;
    FbxScene* mScene = nullptr;
};

TEST_F(FbxImporterEmbeddedSceneTest, TheFbx5ReaderReadsTheBlockIntoTheScene) {
    struct Case {
        const char* fixture;
        bool early;  // the caller says which layout the block holds
    };
    const Case cases[] = {{"v5doc_embedded_5800.fbx", false},
                          {"v5doc_embedded_ascii_5800.fbx", false},
                          {"v5doc_embeddedearly_5800.fbx", true},
                          {"v5doc_embeddedearly_ascii_5800.fbx", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        mScene->Clear();
        FbxErrorState status;
        FbxFieldFile file(FbxRecordWidth::eNarrow, status);
        EnterPoseScene(file, c.fixture);
        FbxFieldReadProtocol::SetEarlyLayout(file, c.early);
        ASSERT_TRUE(mImporter->ImportEmbeddedScene(mScene, &file)) << mImporter->GetStatus().MessageText();
        FbxNode* hip = Node("Hip");
        FbxNode* knee = Node("Knee");
        ASSERT_TRUE(hip && knee);
        EXPECT_EQ(hip->GetParent(), mScene->GetRootNode());
        EXPECT_EQ(knee->GetParent(), hip);
        EXPECT_EQ(file.EmbeddedImportDepth(), 0);
        EXPECT_EQ(file.IsEarlyLayout(), c.early);
        // The outer read goes on after the block.
        file.LeaveReadBlock();
        file.CloseReadField();
        EXPECT_EQ(file.ReadIntField("After", 0), 42);
        EXPECT_TRUE(file.Close());
    }
}

TEST_F(FbxImporterEmbeddedSceneTest, Refusals) {
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eNarrow, status);
    EnterPoseScene(file, "v5doc_embedded_5800.fbx");
    FbxNode* kept = FbxNode::Create(mManager, "Kept");
    mScene->GetRootNode()->AddChild(kept);

    EXPECT_FALSE(mImporter->ImportEmbeddedScene(mScene, nullptr));
    EXPECT_EQ(mImporter->GetStatus().Code(), eFbxUnknownError);
    EXPECT_STREQ(mImporter->GetStatus().MessageText(), "File not created");

    mImporter->GetStatus().Clear();
    FbxDocument* plain = FbxDocument::Create(mManager, "Plain");
    EXPECT_FALSE(mImporter->ImportEmbeddedScene(plain, &file));
    EXPECT_EQ(mImporter->GetStatus().Code(), eFbxUnknownError);
    EXPECT_FALSE(mImporter->ImportEmbeddedScene(nullptr, &file));

    {
        const EmbeddedReaderSwap none(nullptr);
        mImporter->GetStatus().Clear();
        EXPECT_FALSE(mImporter->ImportEmbeddedScene(mScene, &file));
        EXPECT_EQ(mImporter->GetStatus().Code(), eFbxUnknownError);
    }
    // Nothing was read: the scene keeps what it had.
    EXPECT_EQ(Node("Kept"), kept);
    EXPECT_EQ(Node("Hip"), nullptr);
    EXPECT_EQ(file.EmbeddedImportDepth(), 0);
}

// A reader that imports again from inside itself, as a pose inside a pose's scene
// would: each level records the depth it ran at and what its own nested import said.
struct NestingRecord {
    std::vector<int32_t> depths;
    std::vector<bool> innerResults;
};
NestingRecord* gNesting = nullptr;

bool NestingReader(FbxObjectManager& manager, FbxImporter&, int32_t, FbxErrorState&, FbxScene& scene,
                   FbxFieldFile& file) {
    gNesting->depths.push_back(file.EmbeddedImportDepth());
    FbxImporter* inner = FbxImporter::Create(&manager, "");
    const bool innerOk = inner->ImportEmbeddedScene(&scene, &file);
    gNesting->innerResults.push_back(innerOk);
    FbxObject::Destroy(inner);
    return true;
}

TEST_F(FbxImporterEmbeddedSceneTest, NestedImportsOnOneFileStopFourDeep) {
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eNarrow, status);
    EnterPoseScene(file, "v5doc_embedded_5800.fbx");
    NestingRecord record;
    gNesting = &record;
    {
        const EmbeddedReaderSwap nesting(&NestingReader);
        EXPECT_TRUE(mImporter->ImportEmbeddedScene(mScene, &file));
    }
    gNesting = nullptr;
    EXPECT_EQ(record.depths, (std::vector<int32_t>{1, 2, 3, 4}));
    // The innermost level's own import is the fifth and is refused; the results come
    // back innermost first.
    EXPECT_EQ(record.innerResults, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(file.EmbeddedImportDepth(), 0);

    // Another field file counts its own nesting.
    FbxErrorState otherStatus;
    FbxFieldFile other(FbxRecordWidth::eNarrow, otherStatus);
    EnterPoseScene(other, "v5doc_embedded_5800.fbx");
    FbxFieldReadProtocol::SetEmbeddedImportDepth(other, FbxImporter::kMaxEmbeddedImportDepth);
    EXPECT_FALSE(mImporter->ImportEmbeddedScene(mScene, &other));
    EXPECT_EQ(file.EmbeddedImportDepth(), 0);
}

}  // namespace
}  // namespace vuvuvu::testing
