/*
 * Extends a collection with refs to five settings, filled by DeclareProperties, so that callers
 * reach each value through its property and the layer keeps no second copy of it.
 */
#pragma once
// A collection of audio clips with mute, solo, lock, volume and colour settings.

#include "vuvuvu/objects/FbxCollection.h"

namespace vuvuvu {

class FbxAudioLayer : public FbxCollection {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxAudioLayer* Create(FbxObjectManager* manager, const char* name);

    FbxAudioLayer(FbxObjectManager* manager, const char* name) : FbxCollection(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;

    // These accessors return references to members, valid only while the layer lives; copy the ref
    // to hold it longer.
    const FbxPropertyRef& Mute() const { return mMute; }
    const FbxPropertyRef& Solo() const { return mSolo; }
    const FbxPropertyRef& Lock() const { return mLock; }
    const FbxPropertyRef& Volume() const { return mVolume; }
    const FbxPropertyRef& Color() const { return mColor; }

private:
    FbxPropertyRef mMute;
    FbxPropertyRef mSolo;
    FbxPropertyRef mLock;
    FbxPropertyRef mVolume;
    FbxPropertyRef mColor;
};

}  // namespace vuvuvu
