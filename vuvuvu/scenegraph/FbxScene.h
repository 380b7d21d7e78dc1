#pragma once
// The document a scene file is read into and the converter walks. It holds the
// root of the node hierarchy ("RootNode"), the global settings
// ("GlobalSettings"), the animation evaluator ("VuvUvuSceneEvaluator"), its
// light and camera settings and the time-warp sets of the older readers' takes; every other object of the
// scene is a member. Members are listed by class in connection order; the same lists serve any object's
// sources (a node's children, a geometry's materials).

#include <atomic>
#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/text/FbxNameTable.h"
#include "vuvuvu/objects/FbxCloneParticipants.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"
#include "vuvuvu/scenegraph/FbxSceneLightSettings.h"

namespace vuvuvu {

class FbxGenericNode;
class FbxGlobalSettings;
class FbxNode;
class FbxNodeEvaluator;
class FbxTimeWarpSet;
class FbxVideo;

// Sources of the object's root property of the named class, in connection
// order; a class that is not registered has none.
int32_t FbxCountSourcesOfClass(const FbxObject& object, FbxClassHandle objectClass);
FbxObject* FbxSourceOfClassAt(const FbxObject& object, FbxClassHandle objectClass, int32_t index);
// The first source of the class with exactly this name.
FbxObject* FbxFindSourceOfClass(const FbxObject& object, FbxClassHandle objectClass, const char* name);

class FbxScene : public FbxDocument, public FbxRootNodeHolder {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxScene* Create(FbxObjectManager* manager, const char* name);

    FbxScene(FbxObjectManager* manager, const char* name);
    ~FbxScene() override;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the document part, the light and camera settings, the
    // global settings through their own copy, and the time-warp sets shared with
    // the source.
    FbxObject& CopyFrom(const FbxObject& other) override;
    // A new scene in the same manager with clones of every member and their
    // connections, and its own root node; null when cloning failed.
    FbxObject* Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const override;
    void BuildPropertyTable(const FbxObject* source) override;
    void TearDown(bool recursive) override;
    // Destroys every member but the root node and the evaluator, and starts the
    // scene again with fresh global settings, default light settings and producer
    // cameras, and no document information.
    void RemoveAllMembers() override;
    void Clear() { RemoveAllMembers(); }
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;
    // As the destination, members joining and leaving.
    static constexpr FbxHeardConnectionEvents<FbxScene> kHeardConnectionEvents{
        FbxDocument::kHeardConnectionEvents.asSource,
        static_cast<uint8_t>(FbxDocument::kHeardConnectionEvents.asDestination |
                             FbxEventBit(FbxConnectionEventType::eConnected) |
                             FbxEventBit(FbxConnectionEventType::eDisconnected))};

    FbxObject* GetRootNodeObject() const override;

    // --- Parts ---
    FbxNode* GetRootNode() const { return mRootNode; }
    // The first member of the global settings class; null when there is none.
    FbxGlobalSettings* GetGlobalSettings() const;
    FbxObject* GetAnimationEvaluator() const { return mEvaluator; }
    // The evaluator calls it with null when it ends while it is the scene's.
    void SetAnimationEvaluator(FbxObject* evaluator) { mEvaluator = evaluator; }
    // Null after teardown.
    FbxSceneLightSettings* GetLightSettings() const { return mLightSettings.get(); }
    FbxSceneCameraSettings* GetCameraSettings() const { return mCameraSettings.get(); }
    // The evaluator's node evaluation; null without an evaluator.
    FbxNodeEvaluator* GetNodeEvaluator() const;

    // --- Members by class; out of range answers null ---
    int32_t GetCharacterCount() const;
    FbxObject* GetCharacter(int32_t index) const;
    int32_t GetCharacterPoseCount() const;
    FbxObject* GetCharacterPose(int32_t index) const;
    int32_t GetControlSetPlugCount() const;
    FbxObject* GetControlSetPlug(int32_t index) const;
    int32_t GetGenericNodeCount() const;
    FbxGenericNode* GetGenericNode(int32_t index) const;
    FbxGenericNode* FindGenericNode(const char* name) const;
    int32_t GetGeometryCount() const;
    FbxObject* GetGeometry(int32_t index) const;
    int32_t GetMaterialCount() const;
    FbxObject* GetMaterial(int32_t index) const;
    FbxObject* FindMaterial(const char* name) const;
    int32_t GetNodeCount() const;
    FbxNode* GetNode(int32_t index) const;
    int32_t GetPoseCount() const;
    FbxObject* GetPose(int32_t index) const;
    int32_t GetTextureCount() const;
    FbxObject* GetTexture(int32_t index) const;
    FbxObject* FindTexture(const char* name) const;
    int32_t GetVideoCount() const;
    FbxVideo* GetVideo(int32_t index) const;
    // The list holds exactly the members of the class, in member order.
    void GetMaterials(FbxDynArray<FbxObject*>& list) const;
    void GetTextures(FbxDynArray<FbxObject*>& list) const;

    // Each makes the object, joins it to the scene and answers its index; -1 when
    // the class cannot make one.
    int32_t CreateCharacter(const char* name);
    int32_t CreateControlSetPlug(const char* name);
    int32_t CreateCharacterPose(const char* name);
    // False, nothing destroyed, outside the poses.
    bool DestroyCharacterPose(int32_t index);

    // --- Animation ---
    // The cached choice; else, among two or more stacks, the first named by
    // "ActiveAnimStackName", otherwise the first stack (null without any).
    FbxObject* GetCurrentAnimationStack();
    void SetCurrentAnimationStack(FbxObject* stack);

    // --- Time-warp sets by take name ---
    // The scene holds the new set's reference.
    FbxTimeWarpSet* AddTimeWarpSet(const char* takeName);
    FbxTimeWarpSet* FindTimeWarpSet(const char* takeName) const;
    int32_t GetTimeWarpSetCount() const { return mTimeWarpSets.Count(); }

    // --- Passes the readers run after reading a document ---
    // Material channels in index form come to hold the node's materials
    // themselves, in "IndexToDirect" form; direct ones are padded with them.
    void ResolveMaterialLayerReferences();
    // The same for channels in "Index" form only.
    void ResolveMaterialIndexReferences();
    void ResolveTextureLayerReferences();
    // The reverse: the materials (textures) of the channels become connections
    // of each node that uses the geometry.
    void ConnectMaterialLayersToNodes();
    void ConnectTextureLayersToNodes();
    // Skeletons of old model records below a node that is not a skeleton inherit
    // "RSrs"; from the node down. Answers the node's child count.
    int32_t FixSkeletonInheritTypes(FbxNode* node);

    // Grows whenever a scene's current stack may have changed (chosen, replaced
    // or gone): every evaluator of the scene reads it, not only the scene's own.
    static uint64_t StackChangeCount() { return sStackChanges.load(std::memory_order_relaxed); }

    // Null for an object that is no scene.
    static FbxScene* AsScene(FbxObject* object);
    static const FbxScene* AsScene(const FbxObject* object) {
        return AsScene(const_cast<FbxObject*>(object));
    }

private:
    void CreateEvaluator();
    void CreateGlobalSettings();
    void ResetEvaluatorCaches() const;
    void ReleaseTimeWarpSets();

    FbxNode* mRootNode = nullptr;  // a member
    FbxOwned<FbxSceneLightSettings> mLightSettings;
    FbxOwned<FbxSceneCameraSettings> mCameraSettings;
    FbxObject* mEvaluator = nullptr;         // a member
    FbxObject* mCurrentAnimStack = nullptr;  // a member, chosen on first ask
    FbxNameTable mTimeWarpSets{20};          // take name -> FbxTimeWarpSet, one reference each
    bool mKeepingParts = false;              // while clearing lets the root node and evaluator go
    static std::atomic<uint64_t> sStackChanges;
};

}  // namespace vuvuvu
