/*
 * Keeps a character pose as a private scene whose first character is the pose character. The scene
 * is made and filled while the property table is built, and the accessors reach through it, giving
 * null when there is none. Copying drops the scene; duplicating copies first, then puts a deep
 * clone of the source's scene in its place. Teardown destroys the scene unless the manager is
 * destroying everything in bulk.
 */
#include "vuvuvu/rigging/FbxCharacterPose.h"

#include <utility>

#include "vuvuvu/objects/FbxCloneMap.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/internal/FbxSameClassDuplicate.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

constexpr char kPoseCharacterName[] = "PoseCharacter";

}  // namespace

constinit FbxClassHandle FbxCharacterPose::ClassId;

FbxObject* FbxCharacterPose::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxCharacterPose>(manager, name, source);
}

FbxCharacterPose* FbxCharacterPose::CreateIn(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxCharacterPose*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxCharacterPose::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    // The scene must exist before ResetScene, which returns at once without one.
    mScene.reset(FbxScene::Create(GetManager(), ""));
    ResetScene();
}

FbxCharacter* FbxCharacterPose::PoseCharacter() const {
    if (!mScene) return nullptr;
    FbxObject* character = mScene->GetCharacter(0);
    return character && character->IsA(FbxCharacter::ClassId) ? static_cast<FbxCharacter*>(character)
                                                              : nullptr;
}

FbxNode* FbxCharacterPose::PoseRootNode() const {
    return mScene ? mScene->GetRootNode() : nullptr;
}

// Refills an existing scene but never makes one, so it can't restore a pose that CopyFrom left
// without a scene.
void FbxCharacterPose::ResetScene() {
    if (!mScene) return;
    // Cleared first, because PoseCharacter reads only character 0.
    mScene->Clear();
    mScene->CreateCharacter(kPoseCharacterName);
}

// Members one by one from the front, then the scene itself.
void FbxCharacterPose::DestroyScene() {
    // The local takes ownership, so the scene outlives the loop and goes when the function
    // returns.
    const FbxOwnedObject<FbxScene> scene = std::move(mScene);
    if (!scene) return;
    while (scene->GetMemberCount() > 0) {
        FbxObject* member = scene->GetMember(0);
        if (!member) break;
        FbxObject::Destroy(member, false);
        // A member that stays connected must not keep the loop going.
        if (scene->GetMemberCount() > 0 && scene->GetMember(0) == member) scene->DetachMember(member);
    }
}

void FbxCharacterPose::ReplaceSceneWithClone(const FbxScene* scene, CloneType type, FbxObject* container,
                                             FbxCloneMap* cloneMap) {
    // Runs even for a null source, which leaves the pose without a scene.
    DestroyScene();
    if (!scene) return;
    FbxOwnedObject<FbxObject> clone(scene->Duplicate(type, container, cloneMap));
    if (FbxScene* asScene = FbxScene::AsScene(clone.get())) {
        (void)clone.release();
        // The first owner has let go by now, so the clone has a single owner; a clone that is no
        // scene stays with the first one and is dropped.
        mScene.reset(asScene);
    }
}

FbxObject& FbxCharacterPose::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxObject::CopyFrom(other);
    // The scene's members go with it, the pose character among them.
    DestroyScene();
    return *this;
}

FbxObject* FbxCharacterPose::Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const {
    if (type != CloneType::eSameClass) return FbxObject::Duplicate(type, container, cloneMap);
    // A pose already cloned through this map is returned again, not cloned twice.
    const FbxObject* known = cloneMap ? cloneMap->CloneOf(this) : nullptr;
    if (known && known->IsA(ClassId)) return const_cast<FbxObject*>(known);
    FbxObject* made = FbxDuplicateSameClass(*this, container, cloneMap);
    if (!made) return nullptr;
    // The copy left it without a scene: it gets a deep clone of this one's.
    static_cast<FbxCharacterPose*>(made)->ReplaceSceneWithClone(mScene.get(), CloneType::eSameClass, nullptr,
                                                                nullptr);
    return made;
}

void FbxCharacterPose::TearDown(bool recursive) {
    const FbxObjectManager* manager = GetManager();
    // Without a manager the scene is destroyed here as well.
    if (manager && manager->GetBulkDestroyMode()) {
        // The manager destroys the scene and its content itself.
        (void)mScene.release();
    } else {
        DestroyScene();
    }
    FbxObject::TearDown(recursive);
}

}  // namespace vuvuvu
