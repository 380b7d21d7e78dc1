#pragma once
// A posture of a character kept as a small scene of its own: a private scene (one
// of the manager's documents) that holds the character "PoseCharacter" and the
// nodes the pose places. The readers read the file's "PoseScene" into it; nothing
// here evaluates it.
//
// A copy (CopyFrom) has no private scene until one is given to it, so every
// answer about the scene may be null.

#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxOwnedObject.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

class FbxCharacter;
class FbxNode;

class FbxCharacterPose : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    // Null for a null container or one without a manager; else a source of it.
    static FbxCharacterPose* CreateIn(FbxObject* container, const char* name);

    FbxCharacterPose(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: names and properties; this pose's scene goes and none
    // takes its place.
    FbxObject& CopyFrom(const FbxObject& other) override;
    // Kind 0: a new pose with a deep clone of this one's scene.
    FbxObject* Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const override;
    // A private scene holding "PoseCharacter".
    void BuildPropertyTable(const FbxObject* source) override;
    // The scene and its content go too, unless the manager is destroying in bulk
    // (it then destroys them itself).
    void TearDown(bool recursive) override;

    FbxScene* PoseScene() const { return mScene.get(); }
    // The scene's first character; null without scene or character.
    FbxCharacter* PoseCharacter() const;
    // Null without scene.
    FbxNode* PoseRootNode() const;
    // The scene emptied and "PoseCharacter" made again; nothing without scene.
    void ResetScene();
    // The current scene destroyed; a clone of the given one (when it is given and
    // its clone is a scene) becomes the private scene.
    void ReplaceSceneWithClone(const FbxScene* scene, CloneType type, FbxObject* container,
                               FbxCloneMap* cloneMap);

private:
    void DestroyScene();

    FbxOwnedObject<FbxScene> mScene;
};

}  // namespace vuvuvu
