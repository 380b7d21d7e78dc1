/*
 * Declares an audio layer's five settings under its root property, each with its default: the
 * three switches off, volume 0 and colour 0.8 in all three components. DeclareProperties also
 * fills the member refs that the accessors hand out, so it has to run before they are used.
 */
#include "vuvuvu/rigging/FbxAudioLayer.h"

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxAudioLayer::ClassId;

FbxObject* FbxAudioLayer::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxAudioLayer>(manager, name, source);
}

FbxAudioLayer* FbxAudioLayer::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxAudioLayer*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxAudioLayer::DeclareProperties(bool firstInstance) {
    FbxCollection::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // The flags default to 0, so a setting asks for nothing special unless it says so; only Volume
    // passes a flag here, to be animatable.
    auto declare = [&](const char* name, const FbxDataTypeRef& type, const void* value, uint32_t flags = 0) {
        return FbxDeclareProperty(root, name, type, firstInstance, value, type.GetValueType(), flags);
    };
    const bool off = false;
    const double silent = 0.0;
    const double grey[3] = {0.8, 0.8, 0.8};
    mMute = declare("Mute", FbxBoolDataType, &off);
    mSolo = declare("Solo", FbxBoolDataType, &off);
    mLock = declare("Lock", FbxBoolDataType, &off);
    mVolume = declare("Volume", FbxNumberDataType, &silent, eFbxPropertyAnimatable);
    mColor = declare("Color", FbxColorDataType, grey);
}

}  // namespace vuvuvu
