// The camera's film-back, lens, output-frame and clipping computations. Every
// write goes through the conversion check, so storing what the camera already
// holds changes nothing.

#include <algorithm>
#include <cmath>

#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
// The film setters raise smaller values to this, so a height stored through them cannot make the
// film ratio divide by zero.
constexpr double kSmallestFilmValue = 0.0001;

struct FilmFormatSize {
    double width;
    double height;
    double squeeze;
};
// Inches, by "FilmFormatIndex" from 1.
const FilmFormatSize kFilmFormatSizes[] = {
    {0.404, 0.295, 1.0}, {0.493, 0.292, 1.0}, {0.864, 0.63, 1.0},  {0.816, 0.612, 1.0},
    {0.98, 0.735, 1.0},  {0.825, 0.446, 1.0}, {0.864, 0.732, 2.0}, {2.066, 0.906, 1.0},
    {1.485, 0.991, 1.0}, {2.08, 1.48, 1.0},   {2.772, 2.072, 1.0},
};

struct CameraFormatSize {
    uint32_t width;
    uint32_t height;
    double screenAspect;
};
// By "CameraFormat" from 1. The screen aspects are the ten-decimal values files
// were written with, not 4/3 and 16/9.
constexpr double kScreen4x3 = 1.3333333333;
// Cut at ten decimals, this leaves the computed pixel aspect of 1920 x 1080 about 4e-11 short of 1
// rather than exactly on it.
constexpr double kScreen16x9 = 1.7777777777;
const CameraFormatSize kCameraFormatSizes[] = {
    {720, 486, kScreen4x3},    {640, 480, kScreen4x3},   {570, 486, kScreen4x3}, {720, 576, kScreen4x3},
    {1920, 1080, kScreen16x9}, {640, 480, kScreen4x3},   {320, 200, kScreen4x3}, {320, 240, kScreen4x3},
    {128, 128, kScreen4x3},    {1280, 1024, kScreen4x3},
};

// Below the low limit: the low limit; above the high one: the high one.
double ClampToLimits(const FbxPropertyRef& property, double value) {
    // A bound counts only when the property declares it, so without limits the value comes back as
    // given.
    if (property.HasLimitLow() && value < property.GetLimitLow()) value = property.GetLimitLow();
    if (property.HasLimitHigh() && value > property.GetLimitHigh()) value = property.GetLimitHigh();
    return value;
}

// A bound applies when the value does not exceed it.
double AtLeast(double value, double bound) {
    return value <= bound ? bound : value;
}

}  // namespace

// Only the vertical mode measures by height, and without the squeeze. Other mode values, unknown
// ones included, use the width multiplied by the squeeze: format 7 gives 0.864 * 25.4 * 2 =
// 43.8912 mm.
double FbxCamera::FilmSizeMillimetres() const {
    if (GetApertureMode() == eVertical) return GetFilmHeight() * kMillimetresPerInch;
    return GetFilmWidth() * kMillimetresPerInch * GetFilmSqueezeRatio();
}

// Half the film size over the tangent of half the angle, the inverse of ComputeFieldOfView. In a
// width-based mode with a 0.816 inch width and squeeze 1, the film is 20.7264 mm, so 90 degrees
// gives 10.3632 mm. An angle of 0 is answered first because its tangent would be the divisor.
double FbxCamera::ComputeFocalLength(double angleOfView) const {
    if (angleOfView == 0.0) return 0.0;
    const double halfTangent = std::tan(angleOfView * kRadiansPerDegree * 0.5);
    return FilmSizeMillimetres() / halfTangent * 0.5;
}

double FbxCamera::ComputeFieldOfView(double focalLength) const {
    if (focalLength == 0.0) return 0.0;
    return 2.0 * std::atan(FilmSizeMillimetres() / focalLength * 0.5) * kDegreesPerRadian;
}

double FbxCamera::ComputePixelRatio(uint32_t width, uint32_t height, double screenAspect) {
    // A side of 0 counts as 1, which keeps both divisions finite. For 720 x 486 at 4:3 the result
    // is 1.3333 / 1.4815, or 0.9.
    const double w = static_cast<double>(std::max<uint32_t>(width, 1));
    const double h = static_cast<double>(std::max<uint32_t>(height, 1));
    return screenAspect / (w / h);
}

void FbxCamera::UpdateFilmAspectRatio() {
    // A film height of 0 can come from a file; the ratio then keeps its value
    // rather than becoming infinite.
    const double height = GetFilmHeight();
    // The negated test also turns away a NaN height, which a plain height <= 0.0 would let
    // through.
    if (!(height > 0.0)) return;
    FbxStoreDouble(FilmAspectRatio, GetFilmWidth() / height);
}

void FbxCamera::SetFilmFormat(int32_t format) {
    if (format >= e16mmTheatrical && format <= eIMAX) {
        const FilmFormatSize& size = kFilmFormatSizes[format - 1];
        // These values are stored directly because SetFilmWidth and its siblings would set the
        // format back to custom on a change.
        FbxStoreInt(FilmFormatIndex, format);
        FbxStoreDouble(FilmWidth, size.width);
        FbxStoreDouble(FilmHeight, size.height);
        FbxStoreDouble(FilmSqueezeRatio, size.squeeze);
    } else {
        FbxStoreInt(FilmFormatIndex, eCustomAperture);
    }
    UpdateFilmAspectRatio();
}

// A request equal to the held value returns early and so keeps a named format. Otherwise the store
// has to come first, because SetFilmFormat with the custom index also recomputes the film ratio
// from the stored size.
void FbxCamera::StoreFilmDimension(const FbxPropertyRef& property, double value) {
    if (value == property.GetDouble()) return;
    FbxStoreDouble(property, AtLeast(value, kSmallestFilmValue));
    SetFilmFormat(eCustomAperture);
}

void FbxCamera::SetFilmWidth(double width) {
    StoreFilmDimension(FilmWidth, width);
}

void FbxCamera::SetFilmHeight(double height) {
    StoreFilmDimension(FilmHeight, height);
}

void FbxCamera::SetFilmSqueezeRatio(double ratio) {
    StoreFilmDimension(FilmSqueezeRatio, ratio);
}

void FbxCamera::SetApertureMode(int32_t mode) {
    FbxStoreInt(ApertureMode, mode);
}

void FbxCamera::SetAspect(int32_t mode, double width, double height) {
    switch (mode) {
        case eWindowSize:
            FbxStoreDouble(AspectWidth, width);
            FbxStoreDouble(AspectHeight, height);
            break;
        case eFixedRatio:
            // In this mode the width holds the ratio itself, over a height fixed at 1.
            FbxStoreDouble(AspectWidth, AtLeast(width, 0.001));
            FbxStoreDouble(AspectHeight, 1.0);
            break;
        case eFixedResolution:
            FbxStoreDouble(AspectWidth, AtLeast(width, 1.0));
            FbxStoreDouble(AspectHeight, AtLeast(height, 1.0));
            break;
        case eFixedWidth:
            FbxStoreDouble(AspectWidth, AtLeast(width, 1.0));
            // The height is a factor of the width here, not a pixel count, hence the smaller
            // floor. The fixed height mode mirrors this.
            FbxStoreDouble(AspectHeight, AtLeast(height, 0.001));
            break;
        case eFixedHeight:
            FbxStoreDouble(AspectWidth, AtLeast(width, 0.001));
            FbxStoreDouble(AspectHeight, AtLeast(height, 1.0));
            break;
        default:
            break;
    }
    // The custom index takes the early return in SetCameraFormat, so the two methods do not call
    // each other endlessly.
    SetCameraFormat(eCustomFormat);
    FbxStoreInt(AspectRatioMode, mode);
}

void FbxCamera::SetPixelAspectRatio(double ratio) {
    if (ratio == GetPixelAspectRatio()) return;
    FbxStoreDouble(PixelAspectRatio, ClampToLimits(PixelAspectRatio, ratio));
    SetCameraFormat(eCustomFormat);
}

void FbxCamera::SetCameraFormat(int32_t format) {
    // Read before SetAspect overwrites the mode with eFixedResolution, since the switch below
    // needs the earlier one.
    const int32_t previousMode = FbxAttributeInt(AspectRatioMode);
    if (format < eD1NTSC || format > eFullscreen) {
        FbxStoreInt(CameraFormat, eCustomFormat);
        return;
    }
    const CameraFormatSize& size = kCameraFormatSizes[format - 1];
    SetAspect(eFixedResolution, size.width, size.height);
    SetPixelAspectRatio(ComputePixelRatio(size.width, size.height, size.screenAspect));
    // Has to follow the two calls above, because both can mark the format custom.
    FbxStoreInt(CameraFormat, format);

    const double width = AspectWidth.GetDouble();
    const double height = AspectHeight.GetDouble();
    switch (previousMode) {
        case eFixedRatio:
            // Format 1 gives 720 / 486 * 0.9 = 1.3333, the screen aspect, provided the property's
            // limits leave the 0.9 alone.
            FbxStoreDouble(AspectWidth, width / height * GetPixelAspectRatio());
            FbxStoreDouble(AspectHeight, 1.0);
            break;
        case eFixedWidth:
            // The width stays in pixels and the height becomes its factor: 486 / 720 = 0.675 for
            // format 1.
            FbxStoreDouble(AspectHeight, height / width);
            break;
        case eFixedHeight:
            FbxStoreDouble(AspectWidth, width / height);
            break;
        default:
            // Window size, fixed resolution and unknown modes end up as eFixedResolution, which
            // SetAspect has already stored.
            return;
    }
    FbxStoreInt(AspectRatioMode, previousMode);
}

void FbxCamera::SetNearPlane(double distance) {
    FbxStoreDouble(NearPlane, ClampToLimits(NearPlane, distance));
    // Reads the near plane back after clamping, so the order matters. With the far plane at 40, a
    // near plane stored as 50 pushes it to 50; a far plane already beyond stays put.
    FbxStoreDouble(FarPlane, std::max(GetFarPlane(), GetNearPlane()));
}

void FbxCamera::SetFarPlane(double distance) {
    FbxStoreDouble(FarPlane, ClampToLimits(FarPlane, distance));
    // The mirror case: with the near plane at 10, a far plane stored as 5 pulls it down to 5.
    FbxStoreDouble(NearPlane, std::min(GetNearPlane(), GetFarPlane()));
}

}  // namespace vuvuvu
