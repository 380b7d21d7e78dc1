#pragma once
// The media clip of a picture or an image sequence. When a video is connected to a
// file texture, a light or a shader binding table, its file names are copied there.

#include <cstdint>

#include "vuvuvu/scenegraph/FbxMediaClip.h"

namespace vuvuvu {

class FbxTextureFileNames;

// The items of "InterlaceMode".
enum class FbxVideoInterlaceMode : int32_t {
    eNone = 0,
    eFields = 1,
    eHalfEven = 2,
    eHalfOdd = 3,
    eFullEven = 4,
    eFullOdd = 5,
    eFullEvenOdd = 6,
};

class FbxVideo : public FbxMediaClip {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxVideo* Create(FbxObjectManager* manager, const char* name);
    // Made in the container's manager and connected to the container.
    static FbxVideo* Create(FbxObject* container, const char* name);

    FbxVideo(FbxObjectManager* manager, const char* name) : FbxMediaClip(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;

    void Reset() override;
    // Also renames the first file texture the video is connected to. Answers
    // whether the clip took the text.
    bool SetFileName(const char* text) override;
    bool SetRelativeFileName(const char* text) override;

    bool GetImageSequence() const;
    int32_t GetUseMipMap() const { return mUseMipMap; }
    void SetUseMipMap(int32_t useMipMap) { mUseMipMap = useMipMap; }

    const FbxPropertyRef& ImageSequence() const { return mImageSequence; }
    const FbxPropertyRef& ImageSequenceOffset() const { return mImageSequenceOffset; }
    const FbxPropertyRef& FrameRate() const { return mFrameRate; }
    const FbxPropertyRef& LastFrame() const { return mLastFrame; }
    const FbxPropertyRef& Width() const { return mWidth; }
    const FbxPropertyRef& Height() const { return mHeight; }
    const FbxPropertyRef& StartFrame() const { return mStartFrame; }
    const FbxPropertyRef& StopFrame() const { return mStopFrame; }
    const FbxPropertyRef& InterlaceMode() const { return mInterlaceMode; }

private:
    FbxTextureFileNames* FirstDestinationTexture() const;

    FbxPropertyRef mImageSequence;
    FbxPropertyRef mImageSequenceOffset;
    FbxPropertyRef mFrameRate;
    FbxPropertyRef mLastFrame;
    FbxPropertyRef mWidth;
    FbxPropertyRef mHeight;
    FbxPropertyRef mStartFrame;
    FbxPropertyRef mStopFrame;
    FbxPropertyRef mInterlaceMode;
    int32_t mUseMipMap = 0;
};

}  // namespace vuvuvu
