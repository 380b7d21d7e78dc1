#pragma once
// An audio clip: a media clip with the sound's bit rate, sample rate, channel count
// and duration, and an animatable volume grouped under "AnimFX".

#include "vuvuvu/scenegraph/FbxMediaClip.h"

namespace vuvuvu {

class FbxAudio : public FbxMediaClip {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxAudio* Create(FbxObjectManager* manager, const char* name);

    FbxAudio(FbxObjectManager* manager, const char* name) : FbxMediaClip(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    // Bit rate, sample rate, channels and duration back to 0 and a fresh "AnimFX"
    // group; what the file said of its original format and name stays.
    void Reset() override;

    const FbxPropertyRef& BitRate() const { return mBitRate; }
    const FbxPropertyRef& SampleRate() const { return mSampleRate; }
    const FbxPropertyRef& Channels() const { return mChannels; }
    const FbxPropertyRef& Duration() const { return mDuration; }
    // Looked up each time: a reset replaces the group.
    FbxPropertyRef AnimFX() const;
    FbxPropertyRef Volume() const;

private:
    // Destroys "AnimFX" with its child when there is one, then makes both anew with
    // "Volume" animatable at 0.
    void RebuildAudioEffects();

    FbxPropertyRef mBitRate;
    FbxPropertyRef mSampleRate;
    FbxPropertyRef mChannels;
    FbxPropertyRef mDuration;
};

}  // namespace vuvuvu
