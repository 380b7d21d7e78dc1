#pragma once
// A camera with a stereo rig on top: the stereo mode, separation and
// convergence values, and the left and right cameras it drives.

#include <cstdint>

#include "vuvuvu/scenegraph/FbxCamera.h"

namespace vuvuvu {

class FbxCameraStereo : public FbxCamera {
public:
    // The item positions of "Stereo".
    enum StereoMode : int32_t {
        eNone = 0,
        eConverged = 1,
        eOffAxis = 2,
        eParallel = 3,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxCameraStereo* Create(FbxObjectManager* manager, const char* name);

    using FbxCamera::FbxCamera;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t GetAttributeType() const override { return eCameraStereo; }

    // The first source of "LeftCamera" (or "RightCamera") when it is a camera;
    // later sources are never searched.
    FbxCamera* GetLeftCamera() const;
    FbxCamera* GetRightCamera() const;
    // Every property back to its class default.
    void Reset() { ResetPropertiesToClassDefaults(); }

    FbxPropertyRef Stereo, InteraxialSeparation, ZeroParallax, ToeInAdjust, FilmOffsetRightCam,
        FilmOffsetLeftCam, RightCamera, LeftCamera, PrecompFileName, RelativePrecompFileName;
};

}  // namespace vuvuvu
