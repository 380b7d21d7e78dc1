// Character poses: the private scene with its "PoseCharacter", emptying it, copies
// without a scene, duplicates with a scene of their own, teardown that takes the
// scene along (and leaves it to the manager in bulk destruction), and the scene's
// list and creation of poses by class.

#include "vuvuvu/rigging/FbxCharacterPose.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vuvuvu/objects/FbxCloneMap.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

class FbxCharacterPoseTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mScene = FbxScene::Create(mManager, "Outer");
    }
    void TearDown() override {
        if (mManager) mManager->Destroy();
    }

    FbxCharacterPose* MakePose(const char* name) {
        const int32_t index = mScene->CreateCharacterPose(name);
        if (index < 0) return nullptr;
        return static_cast<FbxCharacterPose*>(mScene->GetCharacterPose(index));
    }

    // Objects of the manager with this name.
    int32_t CountNamed(const char* name) const {
        int32_t count = 0;
        for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
            if (std::strcmp(mManager->GetObjectAt(i)->GetName(), name) == 0) ++count;
        }
        return count;
    }

    bool IsDocument(const FbxObject* object) const {
        for (int32_t i = 0; i < mManager->GetDocumentCount(); ++i) {
            if (mManager->GetDocumentAt(i) == object) return true;
        }
        return false;
    }

    static FbxNode* AddPosedNode(FbxCharacterPose& pose, const char* name) {
        FbxNode* node = FbxNode::CreateInContainer(pose.PoseScene(), name);
        pose.PoseRootNode()->AddChild(node);
        return node;
    }

    FbxObjectManager* mManager = nullptr;
    FbxScene* mScene = nullptr;
};

TEST_F(FbxCharacterPoseTest, ANewPoseHasAPrivateSceneWithItsCharacter) {
    FbxCharacterPose* pose = MakePose("Stance");
    ASSERT_NE(pose, nullptr);
    FbxScene* scene = pose->PoseScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene, mScene);
    EXPECT_TRUE(IsDocument(scene));
    ASSERT_NE(pose->PoseCharacter(), nullptr);
    EXPECT_STREQ(pose->PoseCharacter()->GetName(), "PoseCharacter");
    EXPECT_EQ(scene->GetCharacterCount(), 1);
    EXPECT_EQ(pose->PoseRootNode(), scene->GetRootNode());
    EXPECT_NE(pose->PoseRootNode(), nullptr);
}

TEST_F(FbxCharacterPoseTest, ResetSceneEmptiesItAndMakesTheCharacterAgain) {
    FbxCharacterPose* pose = MakePose("Stance");
    AddPosedNode(*pose, "Hip");
    FbxCharacter* before = pose->PoseCharacter();
    ASSERT_EQ(CountNamed("Hip"), 1);
    pose->ResetScene();
    EXPECT_EQ(CountNamed("Hip"), 0);
    EXPECT_EQ(pose->PoseScene()->GetCharacterCount(), 1);
    EXPECT_EQ(CountNamed("PoseCharacter"), 1);
    ASSERT_NE(pose->PoseCharacter(), nullptr);
    (void)before;  // destroyed with the scene's content
    EXPECT_NE(pose->PoseRootNode(), nullptr);
}

TEST_F(FbxCharacterPoseTest, ACopyIsLeftWithoutScene) {
    FbxCharacterPose* source = MakePose("Source");
    FbxCharacterPose* target = MakePose("Target");
    FbxScene* targetScene = target->PoseScene();
    const int32_t documents = mManager->GetDocumentCount();
    target->CopyFrom(*source);
    EXPECT_EQ(target->PoseScene(), nullptr);
    EXPECT_EQ(target->PoseCharacter(), nullptr);
    EXPECT_EQ(target->PoseRootNode(), nullptr);
    EXPECT_FALSE(IsDocument(targetScene));
    EXPECT_EQ(mManager->GetDocumentCount(), documents - 1);
    EXPECT_EQ(CountNamed("PoseCharacter"), 1);  // the source's
    // Callers that ask a scene-less pose for its scene's parts get null, never a crash.
    target->ResetScene();
    EXPECT_EQ(target->PoseScene(), nullptr);
    // Another class copies nothing.
    source->CopyFrom(*mScene);
    EXPECT_NE(source->PoseScene(), nullptr);
}

// A copy drops the target's character and scene once each and leaves the source's
// alone; both poses then go in either order, and the manager takes what is left.
TEST_F(FbxCharacterPoseTest, CopiedPosesGoInEitherOrder) {
    for (const bool sourceFirst : {true, false}) {
        SCOPED_TRACE(sourceFirst ? "source first" : "target first");
        FbxCharacterPose* source = MakePose("Source");
        FbxCharacterPose* target = MakePose("Target");
        AddPosedNode(*source, "Hip");
        AddPosedNode(*target, "Knee");
        target->CopyFrom(*source);
        EXPECT_EQ(target->PoseScene(), nullptr);
        EXPECT_EQ(CountNamed("Knee"), 0);
        ASSERT_NE(source->PoseCharacter(), nullptr);
        EXPECT_EQ(source->PoseRootNode()->GetChildCount(), 1);
        target->CopyFrom(*source);  // a second copy finds nothing left to destroy
        FbxObject::Destroy(sourceFirst ? source : target);
        FbxObject::Destroy(sourceFirst ? target : source);
        EXPECT_EQ(CountNamed("Hip"), 0);
        EXPECT_EQ(CountNamed("PoseCharacter"), 0);
    }
    // Copied poses the manager still holds go with it.
    FbxCharacterPose* source = MakePose("Source");
    MakePose("Target")->CopyFrom(*source);
    mManager->Destroy();
    mManager = nullptr;
}

TEST_F(FbxCharacterPoseTest, ADuplicateOwnsACloneOfTheScene) {
    FbxCharacterPose* source = MakePose("Source");
    AddPosedNode(*source, "Hip");
    FbxObject* made = source->Duplicate(FbxObject::CloneType::eSameClass, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsA(FbxCharacterPose::ClassId));
    auto* duplicate = static_cast<FbxCharacterPose*>(made);
    ASSERT_NE(duplicate->PoseScene(), nullptr);
    EXPECT_NE(duplicate->PoseScene(), source->PoseScene());
    EXPECT_STREQ(duplicate->GetName(), "Source");
    FbxObject::Destroy(source);
    // The duplicate's nodes and character are its own.
    EXPECT_EQ(CountNamed("Hip"), 1);
    ASSERT_NE(duplicate->PoseCharacter(), nullptr);
    EXPECT_STREQ(duplicate->PoseCharacter()->GetName(), "PoseCharacter");
    ASSERT_EQ(duplicate->PoseRootNode()->GetChildCount(), 1);
    EXPECT_STREQ(duplicate->PoseRootNode()->ChildAt(0)->GetName(), "Hip");
}

TEST_F(FbxCharacterPoseTest, ADuplicateIsRecordedInTheCloneMapAndFoundThere) {
    FbxCharacterPose* source = MakePose("Source");
    FbxCloneMap map;
    map.Add(source, FbxCloneRequest());  // listed without a clone yet
    FbxObject* made = source->Duplicate(FbxObject::CloneType::eSameClass, nullptr, &map);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(map.CloneOf(source), made);
    EXPECT_NE(static_cast<FbxCharacterPose*>(made)->PoseScene(), nullptr);
    // Asked again, the map's clone is the answer and no scene is cloned twice.
    const int32_t documents = mManager->GetDocumentCount();
    EXPECT_EQ(source->Duplicate(FbxObject::CloneType::eSameClass, nullptr, &map), made);
    EXPECT_EQ(mManager->GetDocumentCount(), documents);
}

TEST_F(FbxCharacterPoseTest, ReplaceSceneWithCloneTakesAClone) {
    FbxCharacterPose* pose = MakePose("Stance");
    FbxScene* other = FbxScene::Create(mManager, "Other");
    FbxNode* knee = FbxNode::CreateInContainer(other, "Knee");
    other->GetRootNode()->AddChild(knee);
    FbxScene* old = pose->PoseScene();
    pose->ReplaceSceneWithClone(other, FbxObject::CloneType::eSameClass, nullptr, nullptr);
    EXPECT_FALSE(IsDocument(old));
    ASSERT_NE(pose->PoseScene(), nullptr);
    EXPECT_NE(pose->PoseScene(), other);
    EXPECT_EQ(CountNamed("Knee"), 2);
    pose->ReplaceSceneWithClone(nullptr, FbxObject::CloneType::eSameClass, nullptr, nullptr);
    EXPECT_EQ(pose->PoseScene(), nullptr);
    EXPECT_EQ(CountNamed("Knee"), 1);
}

TEST_F(FbxCharacterPoseTest, DestroyingAPoseDestroysItsSceneAndContent) {
    FbxCharacterPose* pose = MakePose("Stance");
    AddPosedNode(*pose, "Hip");
    FbxScene* scene = pose->PoseScene();
    const int32_t documents = mManager->GetDocumentCount();
    ASSERT_TRUE(mScene->DestroyCharacterPose(0));
    EXPECT_EQ(mScene->GetCharacterPoseCount(), 0);
    EXPECT_FALSE(IsDocument(scene));
    EXPECT_EQ(mManager->GetDocumentCount(), documents - 1);
    EXPECT_EQ(CountNamed("Hip"), 0);
    EXPECT_EQ(CountNamed("PoseCharacter"), 0);
    EXPECT_FALSE(mScene->DestroyCharacterPose(0));
}

TEST_F(FbxCharacterPoseTest, InBulkDestructionThePoseLeavesItsSceneToTheManager) {
    FbxCharacterPose* pose = MakePose("Stance");
    AddPosedNode(*pose, "Hip");
    FbxScene* scene = pose->PoseScene();
    mManager->SetBulkDestroyMode(true);
    FbxObject::Destroy(pose);
    mManager->SetBulkDestroyMode(false);
    EXPECT_TRUE(IsDocument(scene));
    EXPECT_EQ(CountNamed("Hip"), 1);
    // The manager's own end destroys scenes, then poses in bulk, whatever their order.
    MakePose("Second");
    AddPosedNode(*static_cast<FbxCharacterPose*>(mScene->GetCharacterPose(0)), "Knee");
    mManager->Destroy();
    mManager = nullptr;
}

TEST_F(FbxCharacterPoseTest, PosesAreMadeByClassAndListedByTheScene) {
    EXPECT_EQ(mManager->FindClassByTypeAndSubtype("Pose", "CharacterPose"), FbxCharacterPose::ClassId);
    EXPECT_EQ(FbxObjectManager::FindClassByName("FbxCharacterPose"), FbxCharacterPose::ClassId);
    EXPECT_EQ(mScene->CreateCharacterPose("First"), 0);
    EXPECT_EQ(mScene->CreateCharacterPose("Second"), 1);
    ASSERT_EQ(mScene->GetCharacterPoseCount(), 2);
    EXPECT_STREQ(mScene->GetCharacterPose(1)->GetName(), "Second");
    // A bind pose is no character pose.
    EXPECT_EQ(mScene->GetPoseCount(), 0);
    EXPECT_EQ(FbxCharacterPose::CreateIn(nullptr, "None"), nullptr);
    FbxCharacterPose* inScene = FbxCharacterPose::CreateIn(mScene, "Third");
    ASSERT_NE(inScene, nullptr);
    EXPECT_EQ(mScene->GetCharacterPoseCount(), 3);
}

}  // namespace
}  // namespace vuvuvu
