/*
 * Extends the camera attribute with stereo properties and finds the left and right cameras through
 * connections. The two cameras are not held as pointers: each lookup reads the first source of its
 * object property, so the answer follows the current connections. The property handles are filled
 * in by DeclareProperties, which the lookups depend on.
 */
#include "vuvuvu/scenegraph/FbxCameraStereo.h"

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxCameraStereo::ClassId;

namespace {

// The order has to match StereoMode, whose values are item positions in this list.
const char* const kStereoModes[] = {"None", "Converged", "Off-axis", "Parallel"};

FbxCamera* FirstCameraSource(const FbxPropertyRef& property) {
    property.NotifyOwnerBeforeGet();
    if (property.GetSourceCount() == 0) return nullptr;
    FbxObject* source = property.GetSourceAt(0);
    // The class check is what makes the static_cast below valid; a first source of another class
    // yields null.
    if (!source || !source->GetClassHandle().Inherits(FbxCamera::ClassId)) return nullptr;
    return static_cast<FbxCamera*>(source);
}

}  // namespace

FbxObject* FbxCameraStereo::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxCameraStereo>(manager, name, source);
}

FbxCameraStereo* FbxCameraStereo::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxCameraStereo*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxCameraStereo::DeclareProperties(bool firstInstance) {
    // The camera's own properties are declared first, ahead of the stereo ones.
    FbxCamera::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    constexpr FbxAnimatable kAnim = FbxAnimatable::eYes;
    Stereo = d.Enum("Stereo", eNone, kStereoModes);
    InteraxialSeparation = d.Number("InteraxialSeparation", 0.0, kAnim);
    ZeroParallax = d.Number("ZeroParallax", 0.0, kAnim);
    ToeInAdjust = d.Number("ToeInAdjust", 0.0, kAnim);
    FilmOffsetRightCam = d.Number("FilmOffsetRightCam", 0.0, kAnim);
    FilmOffsetLeftCam = d.Number("FilmOffsetLeftCam", 0.0, kAnim);
    RightCamera = d.Object("RightCamera");
    LeftCamera = d.Object("LeftCamera");
    PrecompFileName = d.String("PrecompFileName", "");
    RelativePrecompFileName = d.String("RelativePrecompFileName", "");
}

void FbxCameraStereo::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("CameraStereo", 0);
}

FbxCamera* FbxCameraStereo::GetLeftCamera() const {
    return FirstCameraSource(LeftCamera);
}

FbxCamera* FbxCameraStereo::GetRightCamera() const {
    return FirstCameraSource(RightCamera);
}

}  // namespace vuvuvu
