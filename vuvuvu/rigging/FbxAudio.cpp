/*
 * Gives an audio clip its four sound properties and an "AnimFX" group with a "Volume" child.
 * DeclareProperties makes the properties and keeps their refs in members, and Reset later writes
 * through those refs. Both finish in RebuildAudioEffects, which replaces the group instead of
 * clearing it.
 */
#include "vuvuvu/rigging/FbxAudio.h"

#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxAudio::ClassId;

FbxObject* FbxAudio::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxAudio>(manager, name, source);
}

FbxAudio* FbxAudio::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxAudio*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxObject& FbxAudio::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    return FbxMediaClip::CopyFrom(other);
}

void FbxAudio::BuildPropertyTable(const FbxObject* source) {
    FbxMediaClip::BuildPropertyTable(source);
    ResetClip();
}

void FbxAudio::DeclareProperties(bool firstInstance) {
    FbxMediaClip::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // The value type is taken from the data type, so the untyped pointer must address the matching
    // C++ type: int32_t, uint8_t or FbxTimeValue here.
    auto declare = [&](const char* name, const FbxDataTypeRef& type, const void* value) {
        return FbxDeclareProperty(root, name, type, firstInstance, value, type.GetValueType());
    };
    const int32_t zero = 0;
    const uint8_t noChannels = 0;
    const FbxTimeValue zeroTime;
    mBitRate = declare("BitRate", FbxIntegerDataType, &zero);
    mSampleRate = declare("SampleRate", FbxIntegerDataType, &zero);
    mChannels = declare("Channels", FbxUByteDataType, &noChannels);
    mDuration = declare("Duration", FbxTimeDataType, &zeroTime);
    // Every object, not only the class template, gets its own group.
    RebuildAudioEffects();
}

void FbxAudio::Reset() {
    const int32_t zero = 0;
    const uint8_t noChannels = 0;
    const FbxTimeValue zeroTime;
    mBitRate.SetValueTyped(&zero, FbxValueType::Integer, true);
    mSampleRate.SetValueTyped(&zero, FbxValueType::Integer, true);
    mChannels.SetValueTyped(&noChannels, FbxValueType::UByte, true);
    mDuration.SetValueTyped(&zeroTime, FbxValueType::Time, true);
    RebuildAudioEffects();
}

FbxPropertyRef FbxAudio::AnimFX() const {
    return RootProperty().FindChildByName("AnimFX", FbxNameMatch::eExact);
}

FbxPropertyRef FbxAudio::Volume() const {
    const FbxPropertyRef group = AnimFX();
    // Without a group the answer is an invalid ref, so callers test IsValid() before using it.
    return group.IsValid() ? group.FindChildByName("Volume", FbxNameMatch::eExact) : FbxPropertyRef();
}

void FbxAudio::RebuildAudioEffects() {
    const FbxPropertyRef old = AnimFX();
    // The old group must go before the new one is made, or two children would share the name that
    // AnimFX() searches for. Refs a caller took earlier still name the destroyed properties and
    // have to be fetched again.
    if (old.IsValid()) old.DestroyRecursive();
    const FbxPropertyRef group =
        FbxPropertyRef::CreateChildWithLabel(RootProperty(), "AnimFX", FbxCompoundDataType, "");
    if (!group.IsValid()) return;
    const FbxPropertyRef volume =
        FbxPropertyRef::CreateChildWithLabel(group, "Volume", FbxNumberDataType, "");
    // A failure here leaves the group without a child, and Volume() then finds nothing.
    if (!volume.IsValid()) return;
    volume.SetFlag(eFbxPropertyAnimatable, true);
    const double silent = 0.0;
    volume.SetValueTyped(&silent, FbxValueType::Number, true);
}

}  // namespace vuvuvu
