// Copying, duplicating, clearing and tearing down a scene.

#include "vuvuvu/objects/FbxObjectCloner.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeEvaluator.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxTimeWarpSet.h"

namespace vuvuvu {
namespace {

// Destroys the scene's first member until none is left. An object whose
// destruction leaves it connected (bulk destruction) is let go instead, so the
// loop always ends.
void DestroyMembersFromFront(FbxScene& scene, bool recursive) {
    while (scene.GetMemberCount() > 0) {
        FbxObject* member = scene.GetMember(0);
        if (!member) break;
        FbxObject::Destroy(member, recursive);
        if (scene.GetMemberCount() > 0 && scene.GetMember(0) == member) scene.DetachMember(member);
    }
}

int32_t ConnectionCount(const FbxObject& object) {
    // Every link of the root property once, whether its other end is an object or
    // one of its properties.
    const FbxPropertyRef root = object.RootProperty();
    return root.CountSources() + root.CountDestinations();
}

}  // namespace

FbxObject& FbxScene::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxDocument::CopyFrom(other);
    const auto& source = static_cast<const FbxScene&>(other);
    if (mLightSettings && source.mLightSettings) mLightSettings->Copy(*source.mLightSettings);
    if (mCameraSettings && source.mCameraSettings) mCameraSettings->Copy(*source.mCameraSettings);
    FbxGlobalSettings* settings = GetGlobalSettings();
    const FbxGlobalSettings* sourceSettings = source.GetGlobalSettings();
    if (settings && sourceSettings) settings->CopyFrom(*sourceSettings);
    ReleaseTimeWarpSets();
    for (int32_t i = 0; i < source.mTimeWarpSets.Count(); ++i) {
        const char* takeName = nullptr;
        auto* set = static_cast<FbxTimeWarpSet*>(source.mTimeWarpSets.ItemAt(i, &takeName));
        set->AddReference();
        mTimeWarpSets.Add(takeName, set);
    }
    return *this;
}

FbxObject* FbxScene::Duplicate(CloneType, FbxObject* container, FbxCloneMap* cloneMap) const {
    FbxScene* copy = Create(GetManager(), GetName());
    if (!copy) return nullptr;
    copy->CopyFrom(*this);
    // The copy's root node is the clone of this scene's one.
    if (FbxNode* ownRoot = copy->mRootNode) {
        copy->mRootNode = nullptr;
        FbxObject::Destroy(ownRoot, false);
    }

    FbxObjectCloner cloner;
    FbxCloneMap localMap;
    FbxCloneMap& map = cloneMap ? *cloneMap : localMap;
    FbxCloneRequest request;
    request.Init(FbxCloneRequest::eToClonedSources, FbxCloneRequest::eDestinationsNone,
                 CloneType::eSameClass);
    const FbxFilterHandle everything = FbxObjectFilter::ForClass(FbxObject::ClassId);

    const FbxGlobalSettings* settings = GetGlobalSettings();
    FbxDynArray<FbxObject*> removals;
    FbxDynArray<FbxObject*> extras;
    const int32_t memberCount = GetMemberCount();
    for (int32_t i = 0; i < memberCount; ++i) {
        FbxObject* member = GetMember(i);
        // The copy made its own settings and evaluator; a clone would be a second one.
        if (!member || member == settings || member == mEvaluator) continue;
        if (cloner.IsDeformationMember(member)) {
            removals.Append(member);
        } else {
            cloner.AddCharacterDependencies(member, map, extras);
        }
        if (!map.Contains(member)) {
            cloner.AddSourcesToMap(map, member, request, everything, kFbxCloneMaxDepth);
            map.Add(member, request);
        }
    }
    // The geometries' own clones re-create their deformation objects.
    for (FbxObject* removal : removals) map.Remove(removal);
    for (FbxObject* extra : extras) {
        if (map.Contains(extra)) continue;
        cloner.AddSourcesToMap(map, extra, request, everything, kFbxCloneMaxDepth);
        map.Add(extra, request);
    }

    if (!cloner.CloneAndConnect(map, copy)) {
        FbxObject::Destroy(copy, false);
        return nullptr;
    }
    if (container) container->AttachSourceObject(copy);
    FbxObject* root = FbxFindSourceOfClass(*copy, FbxObject::ClassId, "RootNode");
    copy->mRootNode = dynamic_cast<FbxNode*>(root);
    return copy;
}

void FbxScene::RemoveAllMembers() {
    mCurrentAnimStack = nullptr;
    mKeepingParts = true;
    if (mRootNode) DetachMember(mRootNode);
    if (mEvaluator) DetachMember(mEvaluator);
    mKeepingParts = false;
    if (mCameraSettings) {
        // A switcher is a member read into the scene: it goes with the members, and
        // the settings must not keep pointing at it.
        mCameraSettings->SetCameraSwitcher(nullptr);
        mCameraSettings->InitProducerCameras();
    }
    DestroyMembersFromFront(*this, true);
    if (mLightSettings) mLightSettings->Reset();
    const FbxCharString noStack;
    ActiveAnimStackName().SetValueTyped(&noStack, FbxValueType::String, true);
    DestroyTakeRecords();
    FbxDocument::RemoveAllMembers();
    if (mRootNode) AttachMember(mRootNode);
    if (mEvaluator) {
        ResetEvaluatorCaches();
        AttachMember(mEvaluator);
    } else {
        CreateEvaluator();
    }
    CreateGlobalSettings();
    FbxObjectManager* manager = GetManager();
    if (FbxNodeEvaluator* managerEvaluator =
            FbxNodeEvaluator::Of(manager ? manager->FindDefaultEvaluator() : nullptr)) {
        managerEvaluator->Reset();
    }
}

void FbxScene::TearDown(bool recursive) {
    mEvaluator = nullptr;
    mCurrentAnimStack = nullptr;
    mLightSettings.reset();
    // The producer cameras' nodes go with the camera settings.
    mCameraSettings.reset();
    ReleaseTimeWarpSets();
    DestroyTakeRecords();
    // A thumbnail that only this scene's information holds goes with it.
    if (FbxDocumentInfo* info = GetInfo()) {
        FbxObject* thumbnail = info->GetSceneThumbnail();
        if (thumbnail && ConnectionCount(*thumbnail) <= 1) FbxObject::Destroy(thumbnail, false);
    }
    if (recursive) DestroyMembersFromFront(*this, false);
    mRootNode = nullptr;
    FbxDocument::TearDown(recursive);
}

}  // namespace vuvuvu
