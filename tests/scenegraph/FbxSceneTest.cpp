/*
 * Drives a scene through its public calls and compares the results with exact pointers, names,
 * counts and orders. Each test starts from the fixture's fresh scene, adds nodes, materials,
 * stacks or settings, and then reads them back or copies, duplicates, clears or destroys the
 * scene. Members are expected in the order in which they were connected, and counts by class
 * include what the scene makes for itself, such as the root node. The evaluator behind the scene
 * is a counting test class, so a test can see when the scene resets it.
 */
#include "vuvuvu/scenegraph/FbxScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxDocumentTestClasses.h"
#include "FbxSceneGraphTestSupport.h"
#include "FbxSceneTestClasses.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"
#include "vuvuvu/scenegraph/FbxTimeWarpSet.h"

namespace vuvuvu {
namespace {

using testing_support::TestAnimStack;
using testing_support::TestEvaluator;
using testing_support::TestThumbnail;

class FbxSceneTest : public SceneGraphTest {
protected:
    void SetUp() override {
        // The base set-up runs first because mManager is inherited and the next line needs it. A
        // failed ASSERT here makes gtest skip the test body, so the tests may use mScene without
        // checking it.
        SceneGraphTest::SetUp();
        mScene = FbxScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }

    static std::vector<std::string> MemberNames(const FbxScene& scene) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < scene.GetMemberCount(); ++i) names.push_back(scene.GetMember(i)->GetName());
        return names;
    }
    FbxObject* Stack(const char* name) {
        return mManager->CreateObjectOfClass(TestAnimStack::ClassId, name, mScene);
    }
    TestEvaluator* Evaluator() const { return static_cast<TestEvaluator*>(mScene->GetAnimationEvaluator()); }
    // Writes only the name property. A stack the scene has already chosen is unaffected, so a name
    // that is meant to count must be set before the first GetCurrentAnimationStack.
    void SetActiveStackName(const char* name) {
        const FbxCharString text(name);
        mScene->ActiveAnimStackName().SetValueTyped(&text, FbxValueType::String, true);
    }

    // The fixture has no teardown of its own, so a test may destroy the scene itself, as two of
    // them do, and must not use the pointer afterwards.
    FbxScene* mScene = nullptr;
};

TEST_F(FbxSceneTest, AFreshSceneHoldsItsRootNodeSettingsAndEvaluatorInOrder) {
    EXPECT_EQ(MemberNames(*mScene),
              (std::vector<std::string>{"RootNode", "GlobalSettings", "VuvUvuSceneEvaluator"}));
    EXPECT_EQ(mScene->GetNodeCount(), 1);
    EXPECT_EQ(mScene->GetNode(0), mScene->GetRootNode());
    EXPECT_EQ(mScene->GetNode(1), nullptr);
    EXPECT_EQ(mScene->GetGlobalSettings(), mScene->GetMember(1));
    EXPECT_EQ(mScene->GetAnimationEvaluator(), mScene->GetMember(2));
    EXPECT_EQ(mScene->GetNodeEvaluator(), Evaluator());
    EXPECT_NE(mScene->GetInfo(), nullptr);
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), nullptr);
    EXPECT_STREQ(mScene->GetClassHandle().Name(), "FbxScene");
    EXPECT_EQ(FbxScene::AsScene(static_cast<FbxObject*>(mScene)), mScene);
    EXPECT_EQ(FbxScene::AsScene(mScene->GetRootNode()), nullptr);
    EXPECT_EQ(mScene->GetRootNode()->GetScene(), mScene);
}

TEST_F(FbxSceneTest, TheCurrentStackIsTheNamedOneOnlyAmongSeveral) {
    struct Case {
        std::vector<const char*> stacks;
        const char* active;
        int expected;  // index of the stack chosen, -1 for none
    };
    // Without stacks the answer is null. A single stack wins whatever the name says, so "only" is
    // chosen for "other". Among several the name decides, and one that matches nothing falls back
    // to the first, index 0.
    const Case cases[] = {
        {{}, "", -1},
        {{"only"}, "other", 0},
        {{"first", "second"}, "second", 1},
        {{"first", "second"}, "Second", 0},  // names compare exactly
        {{"first", "second"}, "none", 0},
    };
    for (const Case& c : cases) {
        // A new scene for each case, since a scene keeps the stack it first chose and would carry
        // it into the next case.
        FbxScene* scene = FbxScene::Create(mManager, "stacks");
        std::vector<FbxObject*> made;
        for (const char* name : c.stacks) {
            made.push_back(mManager->CreateObjectOfClass(TestAnimStack::ClassId, name, scene));
        }
        const FbxCharString active(c.active);
        scene->ActiveAnimStackName().SetValueTyped(&active, FbxValueType::String, true);
        EXPECT_EQ(scene->GetCurrentAnimationStack(), c.expected < 0 ? nullptr : made[c.expected]) << c.active;
        FbxObject::Destroy(scene, true);
    }
}

TEST_F(FbxSceneTest, TheChosenStackStaysUntilSetOrGone) {
    FbxObject* first = Stack("first");
    FbxObject* second = Stack("second");
    SetActiveStackName("second");
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), second);
    SetActiveStackName("first");
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), second);

    // Setting the stack that is already current leaves the evaluator alone; changing to another
    // resets it exactly once, so the count goes from resets to resets + 1.
    const int resets = Evaluator()->resets;
    mScene->SetCurrentAnimationStack(second);
    EXPECT_EQ(Evaluator()->resets, resets);
    mScene->SetCurrentAnimationStack(first);
    EXPECT_EQ(Evaluator()->resets, resets + 1);
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), first);

    // A destroyed stack is never handed out again.
    FbxObject::Destroy(first);
    // The active name is still "first", which no longer matches, so the remaining stack is chosen
    // afresh.
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), second);
}

TEST_F(FbxSceneTest, MembersAreListedByClassInConnectionOrder) {
    FbxObject* bark = Material("Bark");
    FbxObject* skin = Material("Skin");
    mScene->AttachMember(bark);
    // The node placed between the two materials shows that an index counts only objects of the
    // class asked for: skin is material 1 although another member stands before it.
    mScene->AttachMember(Node("a"));
    mScene->AttachMember(skin);
    const FbxClassHandle textureClass = FbxObjectManager::FindClassByName("FbxTexture");
    ASSERT_TRUE(textureClass);
    FbxObject* texture = mManager->CreateObjectOfClass(textureClass, "Wood", mScene);

    EXPECT_EQ(mScene->GetMaterialCount(), 2);
    EXPECT_EQ(mScene->GetMaterial(0), bark);
    EXPECT_EQ(mScene->GetMaterial(1), skin);
    EXPECT_EQ(mScene->GetMaterial(2), nullptr);
    EXPECT_EQ(mScene->GetMaterial(-1), nullptr);
    EXPECT_EQ(mScene->FindMaterial("Skin"), skin);
    EXPECT_EQ(mScene->FindMaterial("skin"), nullptr);
    EXPECT_EQ(mScene->GetNodeCount(), 2);
    EXPECT_EQ(mScene->GetTextureCount(), 1);
    EXPECT_EQ(mScene->FindTexture("Wood"), texture);
    EXPECT_EQ(mScene->GetVideoCount(), 0);
    EXPECT_EQ(mScene->GetPoseCount(), 0);
    EXPECT_EQ(mScene->GetPose(0), nullptr);

    FbxDynArray<FbxObject*> list;
    // The list starts with a foreign entry so that the count of 2, not 3, proves that the call
    // replaces the contents. Below, the scene without materials empties a list that held one
    // texture.
    list.Append(texture);
    mScene->GetMaterials(list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], bark);
    EXPECT_EQ(list[1], skin);
    mScene->GetTextures(list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], texture);
    FbxScene* empty = FbxScene::Create(mManager, "empty");
    empty->GetMaterials(list);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(FbxSceneTest, CharactersAndPosesAreMadeAsMembersAndAnswerTheirIndex) {
    // Each call answers the new object's index among its own class, which equals the count before
    // the call: 0, 1, 2. Plugs and poses start at 0 again although characters are already there.
    EXPECT_EQ(mScene->CreateCharacter("a"), 0);
    EXPECT_EQ(mScene->CreateCharacter("b"), 1);
    EXPECT_EQ(mScene->CreateCharacter("c"), 2);
    EXPECT_EQ(mScene->GetCharacterCount(), 3);
    EXPECT_STREQ(mScene->GetCharacter(2)->GetName(), "c");
    // The library's plug class is bound: the plug is made and listed.
    EXPECT_EQ(mScene->CreateControlSetPlug("plug"), 0);
    EXPECT_EQ(mScene->GetControlSetPlugCount(), 1);
    EXPECT_STREQ(mScene->GetControlSetPlug(0)->GetName(), "plug");

    EXPECT_EQ(mScene->CreateCharacterPose("p"), 0);
    EXPECT_EQ(mScene->CreateCharacterPose("q"), 1);
    FbxObject* q = mScene->GetCharacterPose(1);
    // With two poses the valid indices are 0 and 1; these two are outside, are refused and destroy
    // nothing. Removing pose 0 then moves q from index 1 to 0, so held indices go stale.
    EXPECT_FALSE(mScene->DestroyCharacterPose(2));
    EXPECT_FALSE(mScene->DestroyCharacterPose(-1));
    EXPECT_TRUE(mScene->DestroyCharacterPose(0));
    EXPECT_EQ(mScene->GetCharacterPoseCount(), 1);
    EXPECT_EQ(mScene->GetCharacterPose(0), q);
}

TEST_F(FbxSceneTest, TimeWarpSetsAreFoundByTakeAndSharedWithCopies) {
    FbxTimeWarpSet* walk = mScene->AddTimeWarpSet("Walk");
    FbxTimeWarpSet* run = mScene->AddTimeWarpSet("Run");
    // One reference is the scene's own. The copy takes a second on the same set instead of cloning
    // it, and destroying the copy gives it back, so the count runs 1, 2, 1 and the set outlives
    // the copy.
    EXPECT_EQ(walk->ReferenceCount(), 1);
    EXPECT_EQ(mScene->FindTimeWarpSet("Walk"), walk);
    EXPECT_EQ(mScene->FindTimeWarpSet("Run"), run);
    EXPECT_EQ(mScene->FindTimeWarpSet("Jump"), nullptr);

    FbxScene* copy = FbxScene::Create(mManager, "copy");
    // Present before the copy so that its absence afterwards shows that the list is replaced, not
    // merged: two sets, not three.
    copy->AddTimeWarpSet("Old");
    copy->CopyFrom(*mScene);
    EXPECT_EQ(copy->GetTimeWarpSetCount(), 2);
    EXPECT_EQ(copy->FindTimeWarpSet("Walk"), walk);
    EXPECT_EQ(copy->FindTimeWarpSet("Old"), nullptr);
    EXPECT_EQ(walk->ReferenceCount(), 2);
    FbxObject::Destroy(copy);
    EXPECT_EQ(walk->ReferenceCount(), 1);
    EXPECT_EQ(mScene->FindTimeWarpSet("Walk"), walk);
}

TEST_F(FbxSceneTest, CopyTakesTheGlobalSettingsThroughTheirOwnCopy) {
    mScene->GetGlobalSettings()->SetTimeMode(11);
    mScene->GetGlobalSettings()->SetUnitScale(FbxUnitScale::m);
    mScene->GetLightSettings()->SetFogEnable(1);
    mScene->GetCameraSettings()->SetViewingMode(2);
    SetActiveStackName("Walk");
    FbxScene* copy = FbxScene::Create(mManager, "copy");
    // Taken before the copy so that the later comparison proves the values were written into the
    // existing settings object, leaving earlier pointers to it valid.
    FbxGlobalSettings* settings = copy->GetGlobalSettings();
    copy->CopyFrom(*mScene);
    EXPECT_EQ(copy->GetGlobalSettings(), settings);
    EXPECT_EQ(settings->GetTimeMode(), 11);
    EXPECT_TRUE(settings->GetUnitScale() == FbxUnitScale::m);
    EXPECT_STREQ(copy->ActiveAnimStackName().GetStringValue().Text(), "Walk");
    EXPECT_EQ(copy->GetLightSettings()->GetFogEnable(), 1);
    EXPECT_EQ(copy->GetCameraSettings()->GetViewingMode(), 2);
    // The camera settings copy their values, yet each scene must keep its own producer cameras, or
    // changing one scene's camera would change the other's.
    EXPECT_NE(copy->GetCameraSettings()->GetProducerPerspective(),
              mScene->GetCameraSettings()->GetProducerPerspective());
    // The copy keeps its own parts.
    EXPECT_NE(copy->GetRootNode(), mScene->GetRootNode());
    EXPECT_EQ(copy->GetNodeCount(), 1);
    // Another class is not copied.
    FbxObject* node = Node("n");
    copy->CopyFrom(*node);
    EXPECT_STREQ(copy->GetName(), "scene");
}

TEST_F(FbxSceneTest, ADuplicateHasItsOwnRootNodeAndClonesOfTheHierarchy) {
    FbxNode* arm = Node("Arm");
    FbxNode* hand = Node("Hand");
    mScene->AttachMember(arm);
    mScene->AttachMember(hand);
    mScene->GetRootNode()->AddChild(arm);
    arm->AddChild(hand);
    FbxObject* skin = Material("Skin");
    mScene->AttachMember(skin);
    arm->AddMaterial(skin);
    mScene->GetGlobalSettings()->SetTimeMode(6);

    FbxCollection* holder = FbxCollection::Create(mManager, "holder");
    auto* copy = static_cast<FbxScene*>(mScene->Duplicate(FbxObject::CloneType::eSameClass, holder, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, mScene);
    EXPECT_TRUE(holder->HasMember(copy));
    FbxNode* root = copy->GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, mScene->GetRootNode());
    EXPECT_STREQ(root->GetName(), "RootNode");
    EXPECT_TRUE(copy->HasMember(root));
    ASSERT_EQ(root->GetChildCount(), 1);
    FbxNode* armCopy = root->ChildAt(0);
    EXPECT_NE(armCopy, arm);
    EXPECT_STREQ(armCopy->GetName(), "Arm");
    ASSERT_EQ(armCopy->GetChildCount(), 1);
    EXPECT_STREQ(armCopy->ChildAt(0)->GetName(), "Hand");
    ASSERT_EQ(armCopy->MaterialCount(), 1);
    // The link from node to material must lead to the clone inside the copy. If it still led to
    // skin, the copied arm would share a material with the source scene.
    EXPECT_NE(armCopy->MaterialAt(0), skin);
    EXPECT_TRUE(copy->HasMember(armCopy->MaterialAt(0)));
    EXPECT_EQ(copy->GetNodeCount(), 3);
    // The source keeps its hierarchy; the copy has one set of global settings.
    EXPECT_EQ(mScene->GetRootNode()->ChildAt(0), arm);
    EXPECT_EQ(arm->GetParent(), mScene->GetRootNode());
    ASSERT_NE(copy->GetGlobalSettings(), nullptr);
    EXPECT_NE(copy->GetGlobalSettings(), mScene->GetGlobalSettings());
    EXPECT_EQ(copy->GetGlobalSettings()->GetTimeMode(), 6);
    EXPECT_EQ(FbxCountSourcesOfClass(*copy, FbxGlobalSettings::ClassId), 1);
}

TEST_F(FbxSceneTest, ClearingKeepsRootNodeAndEvaluatorAndStartsAgain) {
    FbxNode* root = mScene->GetRootNode();
    TestEvaluator* evaluator = Evaluator();
    const double moved[3] = {1.0, 2.0, 3.0};
    // Set on the root node because Clear drops its children but must leave its own properties; the
    // 2.0 read back below is the second component.
    root->LclTranslation.SetValueTyped(moved, FbxValueType::Vector, true);
    FbxNode* child = Node("child");
    mScene->AttachMember(child);
    root->AddChild(child);
    mScene->AttachMember(Material("m"));
    FbxObject* stack = Stack("Walk");
    // With one stack, this query makes the scene hold it, so the null after Clear also shows that
    // the held choice is dropped.
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), stack);
    FbxTakeRecord record;
    record.name = FbxCharString("Walk");
    ASSERT_TRUE(mScene->StoreTakeRecord(record));
    SetActiveStackName("Walk");
    mScene->GetGlobalSettings()->SetTimeMode(11);
    mScene->GetLightSettings()->SetFogEnable(1);
    FbxCamera* perspective = mScene->GetCameraSettings()->GetProducerPerspective();
    ASSERT_NE(perspective, nullptr);
    const double nearPlane = perspective->GetNearPlane();
    perspective->SetNearPlane(nearPlane + 5.0);
    // Read after all the preparation, since changing stacks may reset the evaluator as well; the
    // difference below then belongs to Clear alone.
    const int resets = evaluator->resets;
    const int32_t listedBefore = mManager->GetObjectCount();

    mScene->Clear();
    // The settings now come last because they are made anew while the other two members stay
    // connected. Reach them through GetGlobalSettings, not by position.
    EXPECT_EQ(MemberNames(*mScene),
              (std::vector<std::string>{"RootNode", "VuvUvuSceneEvaluator", "GlobalSettings"}));
    EXPECT_EQ(mScene->GetRootNode(), root);
    EXPECT_EQ(root->GetChildCount(), 0);
    double kept[3] = {};
    root->LclTranslation.GetValueTyped(kept, FbxValueType::Vector);
    EXPECT_EQ(kept[1], 2.0);
    EXPECT_EQ(mScene->GetAnimationEvaluator(), evaluator);
    EXPECT_EQ(evaluator->resets, resets + 1);
    EXPECT_NE(mScene->GetGlobalSettings()->GetTimeMode(), 11);
    EXPECT_EQ(mScene->GetLightSettings()->GetFogEnable(), 0);
    // The camera object is kept and its near plane goes back to the value it had at first, so
    // pointers to the camera survive a Clear.
    EXPECT_EQ(mScene->GetCameraSettings()->GetProducerPerspective(), perspective);
    EXPECT_DOUBLE_EQ(perspective->GetNearPlane(), nearPlane);
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), nullptr);
    EXPECT_EQ(mScene->GetTakeRecordCount(), 0);
    EXPECT_STREQ(mScene->ActiveAnimStackName().GetStringValue().Text(), "");
    EXPECT_EQ(mScene->GetInfo(), nullptr);
    EXPECT_EQ(mManager->GetObjectCount(), listedBefore - 3);  // child, material, stack; settings replaced

    // A scene without its information still copies, duplicates, clears and ends.
    FbxScene* copy = FbxScene::Create(mManager, "copy");
    copy->CopyFrom(*mScene);
    EXPECT_NE(copy->GetInfo(), nullptr);
    mScene->Clear();
    EXPECT_EQ(mScene->GetMemberCount(), 3);
    FbxObject* duplicate = mScene->Duplicate(FbxObject::CloneType::eSameClass, nullptr, nullptr);
    ASSERT_NE(duplicate, nullptr);
    FbxObject::Destroy(duplicate);
    FbxObject::Destroy(mScene);
}

TEST_F(FbxSceneTest, DestroyingTheSceneEndsItsMembersAndAThumbnailOnlyItHolds) {
    const int32_t listedBefore = mManager->GetObjectCount();
    FbxNode* child = Node("child");
    mScene->AttachMember(child);
    mScene->GetRootNode()->AddChild(child);
    FbxObject* thumbnail = mManager->CreateObjectOfClass(TestThumbnail::ClassId, "thumb");
    mScene->GetInfo()->SetSceneThumbnail(thumbnail);
    mScene->AddTimeWarpSet("Walk");
    FbxScene* other = FbxScene::Create(mManager, "other");
    FbxObject* shared = mManager->CreateObjectOfClass(TestThumbnail::ClassId, "shared");
    other->GetInfo()->SetSceneThumbnail(shared);
    FbxCollection* album = FbxCollection::Create(mManager, "album");
    album->AttachMember(shared);

    FbxObject::Destroy(mScene);
    EXPECT_FALSE(Listed(child));
    EXPECT_FALSE(Listed(thumbnail));
    // Gone: this scene's parts and its producer cameras with their nodes; made
    // since: the other scene's, its thumbnail and the album.
    const int32_t producerObjects = 2 * FbxSceneCameraSettings::kProducerCameraCount;
    // Written out by group: minus and plus 3 stand for the two scenes, plus 2 for shared and
    // album. The child and the first thumbnail came after the baseline and are gone again, so they
    // cancel out, and the net change is +2 whatever the number of producer cameras.
    EXPECT_EQ(mManager->GetObjectCount(), listedBefore - 3 - producerObjects + 3 + producerObjects + 2);
    // Held by the album as well, the other scene's thumbnail stays.
    FbxObject* otherRoot = other->GetRootNode();
    FbxObject::Destroy(other, true);
    EXPECT_TRUE(Listed(shared));
    EXPECT_FALSE(Listed(otherRoot));
}

TEST_F(FbxSceneTest, ADestroyedRootNodeIsNoLongerTheScenes) {
    // The scene must forget the pointer rather than return a dead node. Clear does not make a new
    // root, so two members remain: the evaluator and the new settings.
    FbxObject::Destroy(mScene->GetRootNode());
    EXPECT_EQ(mScene->GetRootNode(), nullptr);
    mScene->Clear();
    EXPECT_EQ(mScene->GetRootNode(), nullptr);
    EXPECT_EQ(mScene->GetMemberCount(), 2);
}

}  // namespace
}  // namespace vuvuvu
