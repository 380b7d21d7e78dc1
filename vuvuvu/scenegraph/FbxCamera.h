#pragma once
// The attribute of a camera: where it sits and looks, its film back and lens,
// its output frame, clipping planes, background and foreground plates and its
// display switches, nearly all of it in declared properties. The setters of the
// film, aperture, frame and clipping values keep those properties consistent
// with one another.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

class FbxCamera : public FbxNodeAttribute {
public:
    // The item positions of "ApertureMode".
    enum ApertureMode : int32_t {
        eHorizAndVert = 0,
        eHorizontal = 1,
        eVertical = 2,
        eFocalLength = 3,
    };
    // The item positions of "AspectRatioMode".
    enum AspectRatioMode : int32_t {
        eWindowSize = 0,
        eFixedRatio = 1,
        eFixedResolution = 2,
        eFixedWidth = 3,
        eFixedHeight = 4,
    };
    // The item positions of "FilmFormatIndex".
    enum FilmFormat : int32_t {
        eCustomAperture = 0,
        e16mmTheatrical = 1,
        eSuper16mm = 2,
        e35mmAcademy = 3,
        e35mmTVProjection = 4,
        e35mmFullAperture = 5,
        e35mm185Projection = 6,
        e35mmAnamorphic = 7,
        e70mmProjection = 8,
        eVistaVision = 9,
        eDynaVision = 10,
        eIMAX = 11,
    };
    // The item positions of "CameraFormat".
    enum CameraFormat : int32_t {
        eCustomFormat = 0,
        eD1NTSC = 1,
        eNTSC = 2,
        ePAL = 3,
        eD1PAL = 4,
        eHD = 5,
        e640x480 = 6,
        e320x200 = 7,
        e320x240 = 8,
        e128x128 = 9,
        eFullscreen = 10,
    };
    // The item positions of "CameraProjectionType".
    enum ProjectionType : int32_t {
        ePerspective = 0,
        eOrthogonal = 1,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxCamera* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxCamera* CreateInContainer(FbxObject* container, const char* name);

    using FbxNodeAttribute::FbxNodeAttribute;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: property values and the background names; the target keeps
    // its foreground names.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void DeclareProperties(bool firstInstance) override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t GetAttributeType() const override { return eCamera; }

    // Every property back to its class default.
    void Reset();

    // --- Typed reads ---
    int32_t GetFilmFormat() const;
    double GetFilmWidth() const;
    double GetFilmHeight() const;
    int32_t GetApertureMode() const;
    double GetFilmSqueezeRatio() const;
    int32_t GetCameraFormat() const;
    double GetPixelAspectRatio() const;
    double GetNearPlane() const;
    double GetFarPlane() const;

    // --- Media names: null while empty ---
    const char* GetBackgroundFileName() const;
    const char* GetBackgroundRelativeFileName() const;
    const char* GetForegroundFileName() const;
    const char* GetForegroundRelativeFileName() const;
    void SetBackgroundFileName(const char* name);
    void SetBackgroundRelativeFileName(const char* name);
    void SetForegroundRelativeFileName(const char* name);

    // --- Lens, in millimetres and degrees, over the film size of the aperture mode ---
    // 0 for an angle of exactly 0.
    double ComputeFocalLength(double angleOfView) const;
    // 0 for a focal length of exactly 0.
    double ComputeFieldOfView(double focalLength) const;
    // The pixel aspect that shows width x height pixels at the screen aspect.
    static double ComputePixelRatio(uint32_t width, uint32_t height, double screenAspect);

    // --- Film back ---
    // 1 to 11 apply the format's size and squeeze; any other index only marks the
    // film custom. "FilmAspectRatio" follows the size.
    void SetFilmFormat(int32_t format);
    // At least 0.0001; a changed value marks the film format custom.
    void SetFilmWidth(double width);
    void SetFilmHeight(double height);
    void SetFilmSqueezeRatio(double ratio);
    void SetApertureMode(int32_t mode);

    // --- Output frame ---
    // Bounds the width and height by mode, marks the camera format custom and
    // stores the mode, whatever its value.
    void SetAspect(int32_t mode, double width, double height);
    // Clamped into the property's limits; a changed value marks the camera format custom.
    void SetPixelAspectRatio(double ratio);
    // 1 to 10 apply the format's resolution and pixel aspect, keeping a fixed
    // ratio, width or height mode; any other index only marks the format custom.
    void SetCameraFormat(int32_t format);

    // --- Clipping: each clamped into its limits; the other plane follows ---
    void SetNearPlane(double distance);
    void SetFarPlane(double distance);

    // Property handles, in declaration order.
    FbxPropertyRef Position, UpVector, InterestPosition, Roll, OpticalCenterX, OpticalCenterY,
        BackgroundColor, TurnTable, DisplayTurnTableIcon, UseMotionBlur, UseRealTimeMotionBlur,
        MotionBlurIntensity;
    FbxPropertyRef AspectRatioMode, AspectWidth, AspectHeight, PixelAspectRatio, FilmOffsetX, FilmOffsetY,
        FilmWidth, FilmHeight, FilmAspectRatio, FilmSqueezeRatio, FilmFormatIndex, PreScale, FilmTranslateX,
        FilmTranslateY, FilmRollPivotX, FilmRollPivotY, FilmRollValue, FilmRollOrder, ApertureMode, GateFit;
    FbxPropertyRef FieldOfView, FieldOfViewX, FieldOfViewY, FocalLength, CameraFormat;
    FbxPropertyRef UseFrameColor, FrameColor, ShowName, ShowInfoOnMoving, ShowGrid, ShowOpticalCenter,
        ShowAzimut, ShowTimeCode, ShowAudio, AudioColor;
    FbxPropertyRef NearPlane, FarPlane, AutoComputeClipPanes, ViewCameraToLookAt, ViewFrustumNearFarPlane,
        ViewFrustumBackPlaneMode, BackPlaneDistance, BackPlaneDistanceMode, ViewFrustumFrontPlaneMode,
        FrontPlaneDistance, FrontPlaneDistanceMode, LockMode, LockInterestNavigation;
    FbxPropertyRef BackPlateFitImage, BackPlateCrop, BackPlateCenter, BackPlateKeepRatio,
        BackgroundAlphaTreshold, ShowBackplate, BackPlaneOffsetX, BackPlaneOffsetY, BackPlaneRotation,
        BackPlaneScaleX, BackPlaneScaleY, BackgroundTexture;
    FbxPropertyRef FrontPlateFitImage, FrontPlateCrop, FrontPlateCenter, FrontPlateKeepRatio,
        ForegroundOpacity, ShowFrontplate, FrontPlaneOffsetX, FrontPlaneOffsetY, FrontPlaneRotation,
        FrontPlaneScaleX, FrontPlaneScaleY, ForegroundTexture;
    FbxPropertyRef DisplaySafeArea, DisplaySafeAreaOnRender, SafeAreaDisplayStyle, SafeAreaAspectRatio,
        Use2DMagnifierZoom, Magnifier2DZoom, Magnifier2DX, Magnifier2DY, ProjectionType, OrthoZoom;
    FbxPropertyRef UseRealTimeDOFAndAA, UseDepthOfField, FocusSource, FocusAngle, FocusDistance,
        UseAntialiasing, AntialiasingIntensity, AntialiasingMethod, UseAccumulationBuffer, FrameSamplingCount,
        FrameSamplingType;

private:
    // The film size in millimetres that the aperture mode measures the lens against.
    double FilmSizeMillimetres() const;
    void UpdateFilmAspectRatio();
    void StoreFilmDimension(const FbxPropertyRef& property, double value);

    FbxCharString mBackgroundFileName;
    FbxCharString mBackgroundRelativeFileName;
    FbxCharString mForegroundFileName;
    FbxCharString mForegroundRelativeFileName;
};

}  // namespace vuvuvu
