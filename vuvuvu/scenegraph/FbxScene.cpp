/*
 * Builds a scene and its fixed parts, answers queries for its members by class, and tracks which
 * animation stack is current. Members are connections to the scene's root property, so counts,
 * index lookups and name searches run a class filter over those sources instead of separate lists.
 * The root node, evaluator and current stack are also kept as plain pointers, which
 * OnConnectionEvent looks after when a member disconnects. Replacing or losing the current stack
 * resets the evaluator. Time-warp sets sit apart, in a name table that holds one reference to
 * each.
 */
#include "vuvuvu/scenegraph/FbxScene.h"

#include <cstring>

#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeEvaluator.h"
#include "vuvuvu/scenegraph/FbxTimeWarpSet.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {

constinit FbxClassHandle FbxScene::ClassId;

// --- Sources by class ---

int32_t FbxCountSourcesOfClass(const FbxObject& object, FbxClassHandle objectClass) {
    if (!objectClass) return 0;
    return object.RootProperty().GetSourceObjectCount(FbxObjectFilter::ForClass(objectClass));
}

FbxObject* FbxSourceOfClassAt(const FbxObject& object, FbxClassHandle objectClass, int32_t index) {
    if (!objectClass || index < 0) return nullptr;
    return object.RootProperty().GetSourceObject(FbxObjectFilter::ForClass(objectClass), index);
}

FbxObject* FbxFindSourceOfClass(const FbxObject& object, FbxClassHandle objectClass, const char* name) {
    if (!objectClass) return nullptr;
    return object.RootProperty().FindSourceObjectByName(FbxObjectFilter::ForClass(objectClass),
                                                        name ? name : "", 0);
}

// --- Making the scene ---

FbxObject* FbxScene::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxScene>(manager, name, source);
}

FbxScene* FbxScene::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxScene*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxScene::FbxScene(FbxObjectManager* manager, const char* name) : FbxDocument(manager, name) {}

FbxScene::~FbxScene() {
    // Teardown has released them; a scene that never was torn down must not keep them.
    ReleaseTimeWarpSets();
}

// dynamic_cast also answers null for a null object, so BuildPropertyTable can pass a missing
// source straight in.
FbxScene* FbxScene::AsScene(FbxObject* object) {
    return dynamic_cast<FbxScene*>(object);
}

// Runs the document's part first, then creates the root node, settings and evaluator as new
// objects even when a source is given. From a source scene this method itself takes over only the
// light, camera and global settings.
void FbxScene::BuildPropertyTable(const FbxObject* source) {
    FbxDocument::BuildPropertyTable(source);
    mRootNode = FbxNode::CreateInContainer(this, "RootNode");
    mLightSettings = FbxMakeOwned<FbxSceneLightSettings>();
    mCameraSettings = FbxMakeOwned<FbxSceneCameraSettings>(this);
    CreateGlobalSettings();
    CreateEvaluator();
    mCurrentAnimStack = nullptr;
    const FbxScene* sourceScene = AsScene(source);
    if (!sourceScene) return;
    if (sourceScene->mLightSettings) mLightSettings->Copy(*sourceScene->mLightSettings);
    if (sourceScene->mCameraSettings) mCameraSettings->Copy(*sourceScene->mCameraSettings);
    FbxGlobalSettings* settings = GetGlobalSettings();
    const FbxGlobalSettings* sourceSettings = sourceScene->GetGlobalSettings();
    if (settings && sourceSettings) settings->CopyFrom(*sourceSettings);
}

void FbxScene::CreateGlobalSettings() {
    FbxGlobalSettings::CreateInContainer(this, "GlobalSettings");
}

void FbxScene::CreateEvaluator() {
    FbxObjectManager* manager = GetManager();
    mEvaluator =
        manager ? manager->CreateObjectOfClass(FbxUpper().animEvalClassic.Get(), "VuvUvuSceneEvaluator", this)
                : nullptr;
}

// --- Parts ---

FbxObject* FbxScene::GetRootNodeObject() const {
    return mRootNode;
}

FbxGlobalSettings* FbxScene::GetGlobalSettings() const {
    // Searched on each call, not cached, so settings that are replaced or destroyed leave no stale
    // pointer behind. The cast rests on the filter selecting by this class.
    return static_cast<FbxGlobalSettings*>(FbxSourceOfClassAt(*this, FbxGlobalSettings::ClassId, 0));
}

FbxNodeEvaluator* FbxScene::GetNodeEvaluator() const {
    return FbxNodeEvaluator::Of(mEvaluator);
}

std::atomic<uint64_t> FbxScene::sStackChanges{0};

// The counter is static and shared by all scenes, so evaluators that are not the scene's own can
// notice a change by comparing counts; a change in one scene therefore shows in the count read for
// another. Relaxed order makes the increment atomic but orders no other memory.
void FbxScene::ResetEvaluatorCaches() const {
    sStackChanges.fetch_add(1, std::memory_order_relaxed);
    if (FbxNodeEvaluator* evaluator = GetNodeEvaluator()) evaluator->Reset();
}

bool FbxScene::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    // Property id 0 as source and this scene's root property as destination mean a whole object
    // leaving the scene; connections to other properties are not membership.
    const bool memberLeft = event.type == FbxConnectionEventType::eDisconnected && event.source &&
                            event.destination && event.source->GetId() == 0 &&
                            event.destination->IsSameAs(RootProperty());
    const bool memberJoined = event.type == FbxConnectionEventType::eConnected && event.source &&
                              event.destination && event.source->GetId() == 0 &&
                              event.destination->IsSameAs(RootProperty());
    // Skipped while a stack is cached, since a further stack does not change the current one.
    if (memberJoined && !mCurrentAnimStack) {
        // Evaluators keep the layers they found: a first stack must reach them.
        const FbxObject* member = event.source->GetOwner();
        if (member && member->RuntimeClassInherits(FbxUpper().animStack.Get())) ResetEvaluatorCaches();
    }
    if (memberLeft) {
        // A part that leaves the scene, most often because it is destroyed, is
        // no longer the scene's; clearing lets its parts go on purpose and keeps them.
        const FbxObject* member = event.source->GetOwner();
        if (member == mCurrentAnimStack) {
            // Cleared so that no dangling pointer stays and the next GetCurrentAnimationStack
            // chooses again.
            mCurrentAnimStack = nullptr;
            // What the evaluator computed came from the stack that left.
            ResetEvaluatorCaches();
        }
        if (!mKeepingParts) {
            if (member == mRootNode) mRootNode = nullptr;
            if (member == mEvaluator) mEvaluator = nullptr;
        }
    }
    return FbxDocument::OnConnectionEvent(event);
}

// --- Members by class ---

int32_t FbxScene::GetCharacterCount() const {
    // This and the getters below pair a count with an index lookup over the same filter, so valid
    // indexes run from 0 to count - 1. An index is a position, not a lasting identity.
    return FbxCountSourcesOfClass(*this, FbxUpper().character.Get());
}
FbxObject* FbxScene::GetCharacter(int32_t index) const {
    return FbxSourceOfClassAt(*this, FbxUpper().character.Get(), index);
}
int32_t FbxScene::GetCharacterPoseCount() const {
    return FbxCountSourcesOfClass(*this, FbxUpper().characterPose.Get());
}
FbxObject* FbxScene::GetCharacterPose(int32_t index) const {
    return FbxSourceOfClassAt(*this, FbxUpper().characterPose.Get(), index);
}
int32_t FbxScene::GetControlSetPlugCount() const {
    return FbxCountSourcesOfClass(*this, FbxUpper().controlSetPlug.Get());
}
FbxObject* FbxScene::GetControlSetPlug(int32_t index) const {
    return FbxSourceOfClassAt(*this, FbxUpper().controlSetPlug.Get(), index);
}
int32_t FbxScene::GetGenericNodeCount() const {
    return FbxCountSourcesOfClass(*this, FbxGenericNode::ClassId);
}
FbxGenericNode* FbxScene::GetGenericNode(int32_t index) const {
    return static_cast<FbxGenericNode*>(FbxSourceOfClassAt(*this, FbxGenericNode::ClassId, index));
}
FbxGenericNode* FbxScene::FindGenericNode(const char* name) const {
    return static_cast<FbxGenericNode*>(FbxFindSourceOfClass(*this, FbxGenericNode::ClassId, name));
}
int32_t FbxScene::GetGeometryCount() const {
    return FbxCountSourcesOfClass(*this, FbxUpper().geometry.Get());
}
FbxObject* FbxScene::GetGeometry(int32_t index) const {
    return FbxSourceOfClassAt(*this, FbxUpper().geometry.Get(), index);
}
int32_t FbxScene::GetMaterialCount() const {
    return FbxCountSourcesOfClass(*this, FbxUpper().surfaceMaterial.Get());
}
FbxObject* FbxScene::GetMaterial(int32_t index) const {
    return FbxSourceOfClassAt(*this, FbxUpper().surfaceMaterial.Get(), index);
}
FbxObject* FbxScene::FindMaterial(const char* name) const {
    return FbxFindSourceOfClass(*this, FbxUpper().surfaceMaterial.Get(), name);
}
int32_t FbxScene::GetNodeCount() const {
    return FbxCountSourcesOfClass(*this, FbxNode::ClassId);
}
FbxNode* FbxScene::GetNode(int32_t index) const {
    return static_cast<FbxNode*>(FbxSourceOfClassAt(*this, FbxNode::ClassId, index));
}
int32_t FbxScene::GetPoseCount() const {
    return FbxCountSourcesOfClass(*this, FbxUpper().pose.Get());
}
FbxObject* FbxScene::GetPose(int32_t index) const {
    return FbxSourceOfClassAt(*this, FbxUpper().pose.Get(), index);
}
int32_t FbxScene::GetTextureCount() const {
    return FbxCountSourcesOfClass(*this, FbxUpper().texture.Get());
}
FbxObject* FbxScene::GetTexture(int32_t index) const {
    return FbxSourceOfClassAt(*this, FbxUpper().texture.Get(), index);
}
FbxObject* FbxScene::FindTexture(const char* name) const {
    return FbxFindSourceOfClass(*this, FbxUpper().texture.Get(), name);
}
int32_t FbxScene::GetVideoCount() const {
    return FbxCountSourcesOfClass(*this, FbxVideo::ClassId);
}
FbxVideo* FbxScene::GetVideo(int32_t index) const {
    return static_cast<FbxVideo*>(FbxSourceOfClassAt(*this, FbxVideo::ClassId, index));
}

namespace {

// Frees the list first, so a class without members leaves it empty, not holding earlier results.
// Reserving the count once spares regrowth while appending.
void ListSourcesOfClass(const FbxObject& object, FbxClassHandle objectClass, FbxDynArray<FbxObject*>& list) {
    list.Free();
    const int32_t count = FbxCountSourcesOfClass(object, objectClass);
    if (count == 0) return;
    list.Reserve(count);
    for (int32_t i = 0; i < count; ++i) list.Append(FbxSourceOfClassAt(object, objectClass, i));
}

}  // namespace

void FbxScene::GetMaterials(FbxDynArray<FbxObject*>& list) const {
    ListSourcesOfClass(*this, FbxUpper().surfaceMaterial.Get(), list);
}

void FbxScene::GetTextures(FbxDynArray<FbxObject*>& list) const {
    ListSourcesOfClass(*this, FbxUpper().texture.Get(), list);
}

namespace {

int32_t CreateMember(FbxScene& scene, FbxClassHandle objectClass, const char* name) {
    FbxObjectManager* manager = scene.GetManager();
    if (!manager || !objectClass) return -1;
    FbxObject* made = manager->CreateObjectOfClass(objectClass, name, &scene);
    if (!made) return -1;
    // The new object is connected last, so its index is the count less one: with three characters
    // present, the fourth answers 3.
    return FbxCountSourcesOfClass(scene, objectClass) - 1;
}

}  // namespace

int32_t FbxScene::CreateCharacter(const char* name) {
    return CreateMember(*this, FbxUpper().character.Get(), name);
}

int32_t FbxScene::CreateControlSetPlug(const char* name) {
    return CreateMember(*this, FbxUpper().controlSetPlug.Get(), name);
}

int32_t FbxScene::CreateCharacterPose(const char* name) {
    return CreateMember(*this, FbxUpper().characterPose.Get(), name);
}

// Poses after the destroyed one move down a place, so destroy several from the highest index down.
bool FbxScene::DestroyCharacterPose(int32_t index) {
    FbxObject* pose = GetCharacterPose(index);
    if (!pose) return false;
    FbxObject::Destroy(pose, false);
    return true;
}

// --- Animation ---

FbxObject* FbxScene::GetCurrentAnimationStack() {
    if (mCurrentAnimStack) return mCurrentAnimStack;
    const FbxClassHandle stackClass = FbxUpper().animStack.Get();
    const int32_t count = FbxCountSourcesOfClass(*this, stackClass);
    FbxObject* chosen = nullptr;
    if (count > 1) {
        const FbxCharString active = ActiveAnimStackName().GetStringValue();
        for (int32_t i = 0; i < count && !chosen; ++i) {
            FbxObject* stack = FbxSourceOfClassAt(*this, stackClass, i);
            if (stack && std::strcmp(stack->GetName(), active.Text()) == 0) chosen = stack;
        }
    }
    if (!chosen) chosen = FbxSourceOfClassAt(*this, stackClass, 0);
    mCurrentAnimStack = chosen;
    return chosen;
}

// Stores the new stack before resetting, so an evaluator that asks during the reset gets the new
// one. Null drops the choice and lets the next GetCurrentAnimationStack search again. The pointer
// carries no ownership, and OnConnectionEvent can clear it only for a stack that is a member.
void FbxScene::SetCurrentAnimationStack(FbxObject* stack) {
    if (stack == mCurrentAnimStack) return;
    mCurrentAnimStack = stack;
    ResetEvaluatorCaches();
}

// --- Time-warp sets ---

FbxTimeWarpSet* FbxScene::AddTimeWarpSet(const char* takeName) {
    FbxHeld<FbxTimeWarpSet> set(FbxTimeWarpSet::Create());
    mTimeWarpSets.Add(takeName, set.get());
    return set.release();
}

FbxTimeWarpSet* FbxScene::FindTimeWarpSet(const char* takeName) const {
    return static_cast<FbxTimeWarpSet*>(mTimeWarpSets.Find(takeName ? takeName : ""));
}

// Releases each set before clearing, because Clear would drop the table's pointers to them. The
// emptied table makes a second call do nothing, as when the destructor runs after teardown.
void FbxScene::ReleaseTimeWarpSets() {
    for (int32_t i = 0; i < mTimeWarpSets.Count(); ++i) {
        static_cast<FbxTimeWarpSet*>(mTimeWarpSets.ItemAt(i))->Release();
    }
    mTimeWarpSets.Clear();
}

}  // namespace vuvuvu
