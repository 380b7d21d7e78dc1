/*
 * Declares a camera's lens, film, clipping, plate and display settings as properties with their
 * defaults, and gives typed access to some of them. DeclareProperties does most of the work: it
 * runs for the class template first, which then receives different lens values for later cameras
 * to start from. The getters read the properties when called and keep no copy. Background and
 * foreground file names are ordinary string members beside the property table, with an empty name
 * reported as null.
 */
#include "vuvuvu/scenegraph/FbxCamera.h"

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxCamera::ClassId;

namespace {

// Shorthand for the declarations below: a property given this argument is declared animatable, and
// the others keep the declarer's default.
constexpr FbxAnimatable kAnim = FbxAnimatable::eYes;

// The position of a text in these lists is the value that goes with it, so the order must match
// the enum constants and numeric defaults used below. Inserting an entry in the middle would shift
// the meaning of every value after it.
const char* const kAspectRatioModes[] = {"Window Size", "Fixed Ratio", "Fixed Resolution", "Fixed Width",
                                         "Fixed Height"};
const char* const kFilmFormats[] = {"Aperture Format",     "16mm Theatrical",    "Super 16mm",
                                    "35mm Academy",        "35mm TV Projection", "35mm Full Aperture",
                                    "35mm 185 Projection", "35mm Anamorphic",    "70mm Projection",
                                    "VistaVision",         "DynaVision",         "IMax"};
const char* const kFilmRollOrders[] = {"Rotate-Translate", "Translate-Rotate"};
const char* const kApertureModes[] = {"Horizontal And Vertical", "Horizontal", "Vertical", "Focal Length"};
const char* const kGateFits[] = {"No Fit",   "Vertical Fit", "Horizontal Fit",
                                 "Fill Fit", "Overscan Fit", "Stretch Fit"};
const char* const kCameraFormats[] = {"Custom Format", "D1 NTSC",   "NTSC",       "PAL",
                                      "D1 PAL",        "HD",        "640 x 480",  "320 x 200",
                                      "320 x 240",     "128 x 128", "Full Screen"};
const char* const kPlaneModes[] = {"Disabled", "Always", "When Media"};
const char* const kDistanceModes[] = {"Relative To Interest", "Absolute From Camera"};
const char* const kSafeAreaStyles[] = {"Round", "Square"};
const char* const kProjectionTypes[] = {"Perspective", "Orthogonal"};
const char* const kFocusSources[] = {"Camera Interest", "Specific Distance"};
const char* const kSamplingTypes[] = {"Uniform", "Stochastic"};

// The class defaults of a new camera's lens; an object's own declaration states
// 40 degrees, which the class template then overrides. Files hold the angle as
// a single-precision value, the focal length as computed from the exact one.
constexpr double kDeclaredFieldOfView = 40.0;
constexpr double kClassFieldOfView = 25.115;

// The result points into the member string, so it must not be kept past the next change of that
// name or the life of the camera. A name set to empty text reads back as null, the same as one
// never set.
const char* TextOrNull(const FbxCharString& text) {
    return text.IsEmpty() ? nullptr : text.Text();
}

}  // namespace

FbxObject* FbxCamera::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxCamera>(manager, name, source);
}

FbxCamera* FbxCamera::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxCamera*>(manager->CreateObjectOfClass(ClassId, name));
}

// The manager is taken from the container, so both belong to the same one. A null container, or
// one without a manager, gives null.
FbxCamera* FbxCamera::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxCamera*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxCamera::DeclareProperties(bool firstInstance) {
    FbxNodeAttribute::DeclareProperties(firstInstance);
    // A scene makes several cameras: the later ones take the ids the first found.
    FbxDeclaredIdsRecall recall(RootProperty(), firstInstance, &ClassId);
    // The declarer carries the root, the first-instance flag and the id recall, so the lines below
    // need only state a name, a default and any special type.
    const FbxAttributeDeclarer d(RootProperty(), firstInstance, &recall);

    Position = d.Vector("Position", 0.0, 0.0, 0.0, kAnim);
    UpVector = d.Vector("UpVector", 0.0, 1.0, 0.0, kAnim);
    InterestPosition = d.Vector("InterestPosition", 0.0, 0.0, 0.0, kAnim);
    Roll = d.Number("Roll", 0.0, kAnim, FbxRollDataType);
    OpticalCenterX = d.Number("OpticalCenterX", 0.0, kAnim, FbxOpticalCenterXDataType);
    OpticalCenterY = d.Number("OpticalCenterY", 0.0, kAnim, FbxOpticalCenterYDataType);
    BackgroundColor = d.Color("BackgroundColor", 0.63, 0.63, 0.63, kAnim);
    TurnTable = d.Number("TurnTable", 0.0, kAnim);
    DisplayTurnTableIcon = d.Bool("DisplayTurnTableIcon", false);
    UseMotionBlur = d.Bool("UseMotionBlur", false);
    UseRealTimeMotionBlur = d.Bool("UseRealTimeMotionBlur", true);
    // The string is the property's name, with its spaces and its exact spelling, and it need not
    // match the member. Changing it would declare a different property from the one that lookups
    // by the old name expect.
    MotionBlurIntensity = d.Number("Motion Blur Intensity", 1.0, kAnim);
    AspectRatioMode = d.Enum("AspectRatioMode", eWindowSize, kAspectRatioModes);
    AspectWidth = d.Number("AspectWidth", 320.0);
    AspectHeight = d.Number("AspectHeight", 200.0);
    PixelAspectRatio = d.Number("PixelAspectRatio", 1.0);
    // The range excludes zero and negative ratios; the default 1.0 stands for square pixels.
    PixelAspectRatio.SetLimits(0.05, 20.0);
    FilmOffsetX = d.Number("FilmOffsetX", 0.0, kAnim);
    FilmOffsetY = d.Number("FilmOffsetY", 0.0, kAnim);
    FilmWidth = d.Number("FilmWidth", 0.816);
    FilmHeight = d.Number("FilmHeight", 0.612);
    // The aspect ratio is derived from what the two film properties hold at this point, so they
    // must be declared first. With the defaults it is 0.816 / 0.612, about 1.3333. A height of
    // zero or less gives 0.0 instead of a division by zero.
    const double filmHeight = FilmHeight.GetDouble();
    FilmAspectRatio =
        d.Number("FilmAspectRatio", filmHeight > 0.0 ? FilmWidth.GetDouble() / filmHeight : 0.0);
    FilmSqueezeRatio = d.Number("FilmSqueezeRatio", 1.0);
    FilmFormatIndex = d.Enum("FilmFormatIndex", eCustomAperture, kFilmFormats);
    PreScale = d.Number("PreScale", 1.0, kAnim);
    FilmTranslateX = d.Number("FilmTranslateX", 0.0, kAnim);
    FilmTranslateY = d.Number("FilmTranslateY", 0.0, kAnim);
    FilmRollPivotX = d.Number("FilmRollPivotX", 0.0, kAnim);
    FilmRollPivotY = d.Number("FilmRollPivotY", 0.0, kAnim);
    FilmRollValue = d.Number("FilmRollValue", 0.0, kAnim);
    FilmRollOrder = d.Enum("FilmRollOrder", 0, kFilmRollOrders);
    ApertureMode = d.Enum("ApertureMode", eVertical, kApertureModes);
    GateFit = d.Enum("GateFit", 0, kGateFits);
    // The 40 degrees here is only the declared value. On the first instance the block at the end
    // replaces it, and it also replaces the 1.0 given to the two per-axis angles.
    FieldOfView = d.Number("FieldOfView", kDeclaredFieldOfView, kAnim, FbxFieldOfViewDataType);
    FieldOfViewX = d.Number("FieldOfViewX", 1.0, kAnim, FbxFieldOfViewXDataType);
    FieldOfViewY = d.Number("FieldOfViewY", 1.0, kAnim, FbxFieldOfViewYDataType);
    // All three angles get the same range, 1 to 179 degrees. It stays clear of 0 and 180, where
    // the tangent of the half angle is zero or unbounded and no focal length corresponds to the
    // angle.
    for (const FbxPropertyRef* angle : {&FieldOfView, &FieldOfViewX, &FieldOfViewY})
        angle->SetLimits(1.0, 179.0);
    // Computed from the same 40 degrees as the angle above, so the two declared values describe
    // one lens. Whoever changes the declared angle changes this default with it.
    FocalLength = d.Number("FocalLength", ComputeFocalLength(kDeclaredFieldOfView), kAnim);
    CameraFormat = d.Enum("CameraFormat", eCustomFormat, kCameraFormats);
    UseFrameColor = d.Bool("UseFrameColor", false);
    FrameColor = d.Color("FrameColor", 0.3, 0.3, 0.3);
    ShowName = d.Bool("ShowName", true);
    ShowInfoOnMoving = d.Bool("ShowInfoOnMoving", true);
    ShowGrid = d.Bool("ShowGrid", true);
    ShowOpticalCenter = d.Bool("ShowOpticalCenter", false);
    ShowAzimut = d.Bool("ShowAzimut", true);
    ShowTimeCode = d.Bool("ShowTimeCode", false);
    ShowAudio = d.Bool("ShowAudio", false);
    AudioColor = d.Vector("AudioColor", 0.0, 1.0, 0.0);
    NearPlane = d.Number("NearPlane", 10.0);
    FarPlane = d.Number("FarPlane", 4000.0);
    // Both clip planes share one range that starts above zero, since a perspective projection
    // needs a positive near distance. The range does not order them: nothing here keeps the near
    // plane in front of the far one.
    NearPlane.SetLimits(0.001, 600000.0);
    FarPlane.SetLimits(0.001, 600000.0);
    AutoComputeClipPanes = d.Bool("AutoComputeClipPanes", false);
    ViewCameraToLookAt = d.Bool("ViewCameraToLookAt", true);
    ViewFrustumNearFarPlane = d.Bool("ViewFrustumNearFarPlane", false);
    // The 2 selects "When Media", the third text of the list. The front plane uses the same mode.
    ViewFrustumBackPlaneMode = d.Enum("ViewFrustumBackPlaneMode", 2, kPlaneModes);
    // The plane distances start equal to the clip planes, 4000 at the back and 10 in front, but
    // they are separate properties: moving a clip plane here does not move its image plane. Mode 1
    // is "Absolute From Camera".
    BackPlaneDistance = d.Number("BackPlaneDistance", 4000.0, kAnim);
    BackPlaneDistanceMode = d.Enum("BackPlaneDistanceMode", 1, kDistanceModes);
    ViewFrustumFrontPlaneMode = d.Enum("ViewFrustumFrontPlaneMode", 2, kPlaneModes);
    FrontPlaneDistance = d.Number("FrontPlaneDistance", 10.0, kAnim);
    FrontPlaneDistanceMode = d.Enum("FrontPlaneDistanceMode", 1, kDistanceModes);
    LockMode = d.Bool("LockMode", false);
    LockInterestNavigation = d.Bool("LockInterestNavigation", false);
    BackPlateFitImage = d.Bool("BackPlateFitImage", false);
    BackPlateCrop = d.Bool("BackPlateCrop", false);
    BackPlateCenter = d.Bool("BackPlateCenter", true);
    BackPlateKeepRatio = d.Bool("BackPlateKeepRatio", true);
    BackgroundAlphaTreshold = d.Number("BackgroundAlphaTreshold", 0.5);
    ShowBackplate = d.Bool("ShowBackplate", true);
    BackPlaneOffsetX = d.Number("BackPlaneOffsetX", 0.0, kAnim);
    BackPlaneOffsetY = d.Number("BackPlaneOffsetY", 0.0, kAnim);
    BackPlaneRotation = d.Number("BackPlaneRotation", 0.0, kAnim);
    BackPlaneScaleX = d.Number("BackPlaneScaleX", 1.0, kAnim);
    BackPlaneScaleY = d.Number("BackPlaneScaleY", 1.0, kAnim);
    BackgroundTexture = d.Object("Background Texture");
    FrontPlateFitImage = d.Bool("FrontPlateFitImage", true);
    FrontPlateCrop = d.Bool("FrontPlateCrop", false);
    FrontPlateCenter = d.Bool("FrontPlateCenter", true);
    FrontPlateKeepRatio = d.Bool("FrontPlateKeepRatio", true);
    ForegroundOpacity = d.Number("Foreground Opacity", 1.0);
    ShowFrontplate = d.Bool("ShowFrontplate", true);
    FrontPlaneOffsetX = d.Number("FrontPlaneOffsetX", 0.0, kAnim);
    FrontPlaneOffsetY = d.Number("FrontPlaneOffsetY", 0.0, kAnim);
    FrontPlaneRotation = d.Number("FrontPlaneRotation", 0.0, kAnim);
    FrontPlaneScaleX = d.Number("FrontPlaneScaleX", 1.0, kAnim);
    FrontPlaneScaleY = d.Number("FrontPlaneScaleY", 1.0, kAnim);
    ForegroundTexture = d.Object("Foreground Texture");
    DisplaySafeArea = d.Bool("DisplaySafeArea", false);
    DisplaySafeAreaOnRender = d.Bool("DisplaySafeAreaOnRender", false);
    SafeAreaDisplayStyle = d.Enum("SafeAreaDisplayStyle", 1, kSafeAreaStyles);
    // A rounded literal for 4:3, unlike the film aspect ratio, which is divided out. The two need
    // not be bit-identical, so compare them with a tolerance.
    SafeAreaAspectRatio = d.Number("SafeAreaAspectRatio", 1.33333333333333);
    Use2DMagnifierZoom = d.Bool("Use2DMagnifierZoom", false);
    Magnifier2DZoom = d.Number("2D Magnifier Zoom", 100.0, kAnim);
    Magnifier2DX = d.Number("2D Magnifier X", 50.0, kAnim);
    Magnifier2DY = d.Number("2D Magnifier Y", 50.0, kAnim);
    // The property's name is longer than the member's: a lookup by name has to use
    // "CameraProjectionType".
    ProjectionType = d.Enum("CameraProjectionType", ePerspective, kProjectionTypes);
    OrthoZoom = d.Number("OrthoZoom", 1.0);
    UseRealTimeDOFAndAA = d.Bool("UseRealTimeDOFAndAA", false);
    UseDepthOfField = d.Bool("UseDepthOfField", false);
    FocusSource = d.Enum("FocusSource", 0, kFocusSources);
    FocusAngle = d.Number("FocusAngle", 3.5);
    FocusDistance = d.Number("FocusDistance", 200.0);
    UseAntialiasing = d.Bool("UseAntialiasing", false);
    AntialiasingIntensity = d.Number("AntialiasingIntensity", 0.77777);
    AntialiasingMethod = d.Enum("AntialiasingMethod", 0, kFocusSources);
    UseAccumulationBuffer = d.Bool("UseAccumulationBuffer", false);
    FrameSamplingCount = d.Integer("FrameSamplingCount", 7);
    FrameSamplingType = d.Enum("FrameSamplingType", 1, kSamplingTypes);
    // Comes after the last declaration so that the recall has seen the whole list. A new property
    // belongs above this line.
    recall.Keep();

    // This must follow the declarations, which would otherwise set the lens back to 40 degrees,
    // and it is skipped for later cameras. Narrowing 25.115 to single precision stores about
    // 25.1149998, while the focal length is computed from the unrounded constant.
    if (firstInstance) {
        // What the template holds now is what every later camera starts from.
        FbxStoreDouble(FieldOfView, static_cast<double>(static_cast<float>(kClassFieldOfView)));
        FbxStoreDouble(FieldOfViewX, kDeclaredFieldOfView);
        FbxStoreDouble(FieldOfViewY, kDeclaredFieldOfView);
        FbxStoreDouble(FocalLength, ComputeFocalLength(kClassFieldOfView));
    }
}

void FbxCamera::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("Camera", 0);
}

// Works through the properties alone. The class defaults include the lens values stored on the
// template, so the field of view goes to about 25.115 degrees and not to the declared 40.
void FbxCamera::Reset() {
    ResetPropertiesToClassDefaults();
}

FbxObject& FbxCamera::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxNodeAttribute::CopyFrom(other);
    const FbxCamera& source = static_cast<const FbxCamera&>(other);
    // These names are plain members and not properties, so the base copy does not carry them. A
    // source of another class was already turned away above, which is what makes the static_cast
    // valid.
    mBackgroundFileName = source.mBackgroundFileName;
    mBackgroundRelativeFileName = source.mBackgroundRelativeFileName;
    return *this;
}

// This getter and those after it read the property at each call, so a value changed directly
// through the public property is seen at once.
int32_t FbxCamera::GetFilmFormat() const {
    return FbxAttributeInt(FilmFormatIndex);
}
double FbxCamera::GetFilmWidth() const {
    return FilmWidth.GetDouble();
}
double FbxCamera::GetFilmHeight() const {
    return FilmHeight.GetDouble();
}
int32_t FbxCamera::GetApertureMode() const {
    return FbxAttributeInt(ApertureMode);
}
double FbxCamera::GetFilmSqueezeRatio() const {
    return FilmSqueezeRatio.GetDouble();
}
int32_t FbxCamera::GetCameraFormat() const {
    return FbxAttributeInt(CameraFormat);
}
double FbxCamera::GetPixelAspectRatio() const {
    return PixelAspectRatio.GetDouble();
}
double FbxCamera::GetNearPlane() const {
    return NearPlane.GetDouble();
}
double FbxCamera::GetFarPlane() const {
    return FarPlane.GetDouble();
}

const char* FbxCamera::GetBackgroundFileName() const {
    return TextOrNull(mBackgroundFileName);
}
const char* FbxCamera::GetBackgroundRelativeFileName() const {
    return TextOrNull(mBackgroundRelativeFileName);
}
const char* FbxCamera::GetForegroundFileName() const {
    return TextOrNull(mForegroundFileName);
}
const char* FbxCamera::GetForegroundRelativeFileName() const {
    return TextOrNull(mForegroundRelativeFileName);
}
// The text is wrapped in a new string that replaces the old one, so a pointer obtained earlier
// from the matching getter must not be used afterwards. The path is stored as given, without a
// check that the file exists and without updating the relative name.
void FbxCamera::SetBackgroundFileName(const char* name) {
    mBackgroundFileName = FbxCharString(name);
}
void FbxCamera::SetBackgroundRelativeFileName(const char* name) {
    mBackgroundRelativeFileName = FbxCharString(name);
}
void FbxCamera::SetForegroundRelativeFileName(const char* name) {
    mForegroundRelativeFileName = FbxCharString(name);
}

}  // namespace vuvuvu
