#pragma once
// What cloning (and the scene walks that share it) asks of classes that live
// above the object model. Each is implemented by the class named with it and
// found on an object by dynamic_cast, so an object without it simply has
// nothing of the kind.

#include <cstdint>

#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

class FbxObject;

// The scene: the root of its node hierarchy, which a clone must never join
// through the scene's own destinations.
class FbxRootNodeHolder {
public:
    virtual FbxObject* GetRootNodeObject() const = 0;

protected:
    ~FbxRootNodeHolder() = default;
};

// The character: the property whose first source object comes along, before the
// character, when a character is cloned with an object it drives.
class FbxCharacterLinkHolder {
public:
    virtual FbxPropertyRef GetCharacterLinkProperty() const = 0;

protected:
    ~FbxCharacterLinkHolder() = default;
};

// Kinds of layer channel whose direct arrays hold object references.
enum class FbxLayerChannelKind : int32_t {
    eMaterial = 4,
    eFirstTexture = 14,
    eLastTexture = 30,
};

// How a layer channel addresses its direct array.
enum class FbxLayerReferenceMode : int32_t {
    eDirect = 0,
    eIndex = 1,
    eIndexToDirect = 2,
};

// One channel's direct array of object references, handed out locked.
struct FbxLayerReferenceBlock {
    FbxObject** items = nullptr;
    int32_t count = 0;
};

// The layer container: the object references held in its layers' material and
// texture channels, which a clone must point at the clones of those objects and
// the reader's collector of repeated names reads.
class FbxLayerReferenceHolder {
public:
    virtual int32_t GetReferenceLayerCount() const = 0;
    // False when layer n has no channel of the kind.
    virtual bool GetLayerReferenceMode(int32_t layer, FbxLayerChannelKind kind,
                                       FbxLayerReferenceMode& mode) const = 0;
    // Locks the direct array of layer n's channel of the kind for writing and
    // hands out its items (the cloner rewrites them); false, locking nothing, when the layer or the channel
    // is absent. The block stays valid until ReleaseLayerReferences.
    virtual bool AcquireLayerReferences(int32_t layer, FbxLayerChannelKind kind,
                                        FbxLayerReferenceBlock& block) = 0;
    virtual void ReleaseLayerReferences(int32_t layer, FbxLayerChannelKind kind) = 0;

protected:
    ~FbxLayerReferenceHolder() = default;
};

// One channel's references for the length of a scope: acquired when made,
// released when it goes. Absent channels hold nothing and count 0.
class FbxLayerReferenceLock {
public:
    FbxLayerReferenceLock(FbxLayerReferenceHolder& holder, int32_t layer, FbxLayerChannelKind kind)
        : mHolder(holder),
          mLayer(layer),
          mKind(kind),
          mHeld(holder.AcquireLayerReferences(layer, kind, mBlock)) {}
    ~FbxLayerReferenceLock() {
        if (mHeld) mHolder.ReleaseLayerReferences(mLayer, mKind);
    }
    FbxLayerReferenceLock(const FbxLayerReferenceLock&) = delete;
    FbxLayerReferenceLock& operator=(const FbxLayerReferenceLock&) = delete;

    bool IsHeld() const { return mHeld; }
    int32_t Count() const { return mHeld ? mBlock.count : 0; }
    FbxObject*& operator[](int32_t index) const { return mBlock.items[index]; }

private:
    FbxLayerReferenceHolder& mHolder;
    int32_t mLayer;
    FbxLayerChannelKind mKind;
    FbxLayerReferenceBlock mBlock;
    bool mHeld;
};

}  // namespace vuvuvu
