/*
 * Checks a camera's property defaults and limits, the sharing of properties between cameras,
 * copying and reset, lens arithmetic, and the setters that keep related properties in step.
 * Defaults and limits are read by name through the attribute helpers, and later cameras are
 * compared with earlier ones because they draw on a class template. Film and camera formats are
 * presets: choosing one fills in several properties, while changing one of those by hand sets the
 * format index back to 0, custom. Expected doubles are compared exactly unless the value comes
 * from rounded arithmetic.
 */
#include "vuvuvu/scenegraph/FbxCamera.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "FbxAttributeTestSupport.h"
#include "FbxSceneGraphTestSupport.h"

namespace vuvuvu {
namespace {

using namespace attribute_test;
using FbxCameraTest = SceneGraphTest;
using Rgb = std::array<double, 3>;

TEST_F(FbxCameraTest, NumberDefaults) {
    // One expected property: its name as stored, its exact default, and whether it can be
    // animated. Two similar looking defaults are different doubles: FilmAspectRatio is a
    // full-precision 4/3, while SafeAreaAspectRatio stops after fourteen decimals.
    struct Row {
        const char* name;
        double value;
        bool animatable;
    };
    // The lens values are the class defaults that every camera starts from.
    const Row rows[] = {
        {"FieldOfView", 25.114999771118164, true},
        {"FieldOfViewX", 40.0, true},
        {"FieldOfViewY", 40.0, true},
        {"FocalLength", 34.89327621672628, true},
        {"FilmWidth", 0.816, false},
        {"FilmHeight", 0.612, false},
        {"FilmAspectRatio", 1.3333333333333333, false},
        {"FilmSqueezeRatio", 1.0, false},
        {"AspectWidth", 320.0, false},
        {"AspectHeight", 200.0, false},
        {"PixelAspectRatio", 1.0, false},
        {"NearPlane", 10.0, false},
        {"FarPlane", 4000.0, false},
        {"BackPlaneDistance", 4000.0, true},
        {"FrontPlaneDistance", 10.0, true},
        {"Roll", 0.0, true},
        {"Motion Blur Intensity", 1.0, true},
        {"BackgroundAlphaTreshold", 0.5, false},
        {"Foreground Opacity", 1.0, false},
        {"SafeAreaAspectRatio", 1.33333333333333, false},
        {"2D Magnifier Zoom", 100.0, true},
        {"2D Magnifier X", 50.0, true},
        {"OrthoZoom", 1.0, false},
        {"FocusAngle", 3.5, false},
        {"FocusDistance", 200.0, false},
        {"AntialiasingIntensity", 0.77777, false},
        {"BackPlaneScaleX", 1.0, true},
        {"FrontPlaneScaleY", 1.0, true},
    };
    // The second camera reads its values from the class template the first built.
    for (const char* name : {"first", "second"}) {
        FbxCamera* camera = FbxCamera::Create(mManager, name);
        ASSERT_NE(camera, nullptr);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(Number(camera, row.name), row.value);
            EXPECT_EQ(Animatable(camera, row.name), row.animatable);
            // The flag has to be set on the second camera too, although its values come from the
            // template.
            EXPECT_TRUE(Prop(camera, row.name).TestFlag(eFbxPropertyDeclared));
        }
    }
}

TEST_F(FbxCameraTest, OtherDefaultsTypeAndItems) {
    FbxCamera* camera = FbxCamera::Create(mManager, "cam");
    EXPECT_EQ(camera->GetAttributeType(), FbxNodeAttribute::eCamera);
    EXPECT_EQ(TypeName(camera), "Camera");
    EXPECT_EQ(TypeFlags(camera), "Camera");
    EXPECT_EQ(camera->GetApertureMode(), FbxCamera::eVertical);
    EXPECT_EQ(Int(camera, "AspectRatioMode"), 0);
    EXPECT_EQ(Int(camera, "ViewFrustumBackPlaneMode"), 2);
    EXPECT_EQ(Int(camera, "BackPlaneDistanceMode"), 1);
    EXPECT_EQ(Int(camera, "SafeAreaDisplayStyle"), 1);
    EXPECT_EQ(Int(camera, "FrameSamplingType"), 1);
    // A plain Integer property, so the helper's default type of Enum is overridden.
    EXPECT_EQ(Int(camera, "FrameSamplingCount", FbxValueType::Integer), 7);
    EXPECT_EQ(Vec3(camera, "UpVector"), (Rgb{0.0, 1.0, 0.0}));
    EXPECT_EQ(Vec3(camera, "BackgroundColor"), (Rgb{0.63, 0.63, 0.63}));
    EXPECT_EQ(Vec3(camera, "FrameColor"), (Rgb{0.3, 0.3, 0.3}));
    EXPECT_EQ(Vec3(camera, "Color"), (Rgb{0.8, 0.8, 0.8}));
    EXPECT_TRUE(Bool(camera, "UseRealTimeMotionBlur"));
    EXPECT_TRUE(Bool(camera, "ShowAzimut"));
    EXPECT_TRUE(Bool(camera, "FrontPlateFitImage"));
    EXPECT_FALSE(Bool(camera, "BackPlateFitImage"));
    EXPECT_TRUE(Prop(camera, "Background Texture").IsValid());
    EXPECT_TRUE(Prop(camera, "Foreground Texture").IsValid());

    const FbxPropertyRef method = Prop(camera, "AntialiasingMethod");
    // Fatal, because the item reads below need both entries to exist.
    ASSERT_EQ(method.GetEnumCount(), 2);
    EXPECT_STREQ(method.GetEnumItem(0), "Camera Interest");
    EXPECT_STREQ(method.GetEnumItem(1), "Specific Distance");
    EXPECT_EQ(Prop(camera, "FilmFormatIndex").GetEnumCount(), 12);
    EXPECT_EQ(Prop(camera, "CameraFormat").GetEnumCount(), 11);
    EXPECT_STREQ(Prop(camera, "GateFit").GetEnumItem(5), "Stretch Fit");
}

TEST_F(FbxCameraTest, LimitsOnEveryCamera) {
    struct Row {
        const char* name;
        double low;
        double high;
    };
    const Row rows[] = {{"PixelAspectRatio", 0.05, 20.0}, {"NearPlane", 0.001, 600000.0},
                        {"FarPlane", 0.001, 600000.0},    {"FieldOfView", 1.0, 179.0},
                        {"FieldOfViewX", 1.0, 179.0},     {"FieldOfViewY", 1.0, 179.0}};
    // The first camera builds the template; the limits are then checked on one that comes after
    // it.
    FbxCamera::Create(mManager, "first");
    FbxCamera* camera = FbxCamera::Create(mManager, "second");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FbxPropertyRef property = Prop(camera, row.name);
        // A bound is read only after it is known to exist, so a missing limit is reported as
        // missing and not as a wrong number.
        ASSERT_TRUE(property.HasLimitLow());
        ASSERT_TRUE(property.HasLimitHigh());
        EXPECT_EQ(property.GetLimitLow(), row.low);
        EXPECT_EQ(property.GetLimitHigh(), row.high);
    }
}

// What one property of a camera shows, its value aside.
std::string Described(const FbxPropertyRef& property) {
    // Builds one line from name, id, type, flags, limits and enum items, so that a single string
    // comparison covers them all and a failure prints both sides. std::to_string gives six
    // decimals, so the limit 0.001 reads as 0.001000 and smaller differences do not show.
    std::string text = std::string(property.GetNameText()) + " #" + std::to_string(property.GetId()) + " " +
                       property.GetDataType().GetNameText() + " flags " + std::to_string(property.GetFlags());
    if (property.HasLimitLow()) text += " low " + std::to_string(property.GetLimitLow());
    if (property.HasLimitHigh()) text += " high " + std::to_string(property.GetLimitHigh());
    for (int32_t i = 0; i < property.GetEnumCount(); ++i) text += std::string(" |") + property.GetEnumItem(i);
    return text;
}

// The third camera takes the ids the second found by name; both must end up alike,
// and their handles name the same properties.
TEST_F(FbxCameraTest, LaterCamerasTakeWhatTheSecondFoundByName) {
    FbxCamera::Create(mManager, "first");
    const FbxCamera* byName = FbxCamera::Create(mManager, "second");
    const FbxCamera* taken = FbxCamera::Create(mManager, "third");
    // The third camera's own table starts without entries: what it shows comes from the template
    // until a value is set on it.
    EXPECT_EQ(taken->RootProperty().GetTable()->GetEntryCount(), 0);

    const FbxPropertyRef byNameRoot = byName->RootProperty();
    const FbxPropertyRef takenRoot = taken->RootProperty();
    FbxPropertyRef a = byNameRoot.GetFirstDescendant();
    FbxPropertyRef b = takenRoot.GetFirstDescendant();
    int32_t count = 0;
    // Walks both trees in step and stops as soon as either ends. Position counts, so the same
    // properties in another order would fail on the first pair that differs.
    for (; a.IsValid() && b.IsValid();
         a = byNameRoot.GetNextDescendant(a), b = takenRoot.GetNextDescendant(b)) {
        SCOPED_TRACE(a.GetNameText());
        EXPECT_EQ(Described(b), Described(a));
        // Reference properties are left out of the value comparison; their description is still
        // compared above.
        if (a.GetValueType() != FbxValueType::Reference) {
            EXPECT_TRUE(b.HasSameValue(a));
        }
        ++count;
    }
    // Both walks must have ended together, otherwise one camera has properties that the other
    // lacks.
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
    // Keeps the loop from passing on an empty or nearly empty tree.
    EXPECT_GT(count, 100);

    using Member = FbxPropertyRef FbxCamera::*;
    const Member members[] = {
        &FbxCamera::Position,           &FbxCamera::PixelAspectRatio,  &FbxCamera::FilmAspectRatio,
        &FbxCamera::FilmFormatIndex,    &FbxCamera::FieldOfView,       &FbxCamera::FieldOfViewY,
        &FbxCamera::FocalLength,        &FbxCamera::NearPlane,         &FbxCamera::FarPlane,
        &FbxCamera::BackgroundTexture,  &FbxCamera::ForegroundTexture, &FbxCamera::AntialiasingMethod,
        &FbxCamera::FrameSamplingCount, &FbxCamera::FrameSamplingType};
    for (const Member member : members) {
        // Pointers to members let one loop compare the same handle on both cameras. The ids must
        // agree, while the table must be the third camera's own, or a write through its handle
        // would land on another camera.
        const FbxPropertyRef& expected = byName->*member;
        SCOPED_TRACE(expected.GetNameText());
        EXPECT_EQ((taken->*member).GetId(), expected.GetId());
        EXPECT_EQ((taken->*member).GetTable(), takenRoot.GetTable());
    }

    // A read may change the limits every camera shares; the next camera sets them again.
    taken->PixelAspectRatio.SetLimits(3.0, 4.0);
    // Both limits are moved away from their defaults on the third camera, so the fourth shows the
    // right ones only if its creation sets them again.
    taken->NearPlane.SetLimits(1.0, 2.0);
    const FbxCamera* next = FbxCamera::Create(mManager, "fourth");
    EXPECT_EQ(next->PixelAspectRatio.GetLimitLow(), 0.05);
    EXPECT_EQ(next->PixelAspectRatio.GetLimitHigh(), 20.0);
    EXPECT_EQ(next->NearPlane.GetLimitLow(), 0.001);
    EXPECT_EQ(next->NearPlane.GetLimitHigh(), 600000.0);
}

TEST_F(FbxCameraTest, MediaNamesAndCopy) {
    FbxCamera* source = FbxCamera::Create(mManager, "source");
    // A file name that was never set reads as null, not as an empty string.
    EXPECT_EQ(source->GetBackgroundFileName(), nullptr);
    EXPECT_EQ(source->GetForegroundFileName(), nullptr);
    source->SetBackgroundFileName("back.png");
    source->SetBackgroundRelativeFileName("media/back.png");
    source->SetForegroundRelativeFileName("media/front.png");
    const double far = 1234.0;
    Prop(source, "FarPlane").SetValueTyped(&far, FbxValueType::Number, false);

    FbxCamera* target = FbxCamera::Create(mManager, "target");
    target->CopyFrom(*source);
    EXPECT_STREQ(target->GetBackgroundFileName(), "back.png");
    EXPECT_STREQ(target->GetBackgroundRelativeFileName(), "media/back.png");
    // The two background names arrive with the copy, but the relative foreground name stays null
    // although the source had one.
    EXPECT_EQ(target->GetForegroundRelativeFileName(), nullptr);
    EXPECT_EQ(target->GetFarPlane(), 1234.0);

    // Reset undoes the copied far plane of 1234 and brings back the class default.
    target->Reset();
    EXPECT_EQ(target->GetFarPlane(), 4000.0);
    EXPECT_EQ(Number(target, "FieldOfView"), 25.114999771118164);
}

// Closed forms: the film size in millimetres is the height (vertical mode) or
// width x squeeze (other modes) times 25.4; f = size / (2 tan(a / 2)).
TEST_F(FbxCameraTest, FocalLengthAndFieldOfView) {
    FbxCamera* camera = FbxCamera::Create(mManager, "cam");
    // In vertical mode the default height gives 0.612 x 25.4 = 15.5448 mm, and 15.5448 / (2 tan
    // 20°) is about 21.354.
    EXPECT_DOUBLE_EQ(camera->ComputeFocalLength(40.0), 21.354493494969105);
    // Ties two defaults together: an angle of 25.115 degrees gives the default Focallength of
    // about 34.893.
    EXPECT_DOUBLE_EQ(camera->ComputeFocalLength(25.115), 34.89327621672628);
    // Zero has no meaningful counterpart in either direction, so both functions return 0 and avoid
    // the division.
    EXPECT_EQ(camera->ComputeFocalLength(0.0), 0.0);
    EXPECT_EQ(camera->ComputeFieldOfView(0.0), 0.0);
    EXPECT_DOUBLE_EQ(camera->ComputeFieldOfView(21.354493494969105), 40.0);

    // Horizontal mode on the anamorphic format: 0.864 in x 2 x 25.4 = 43.8912 mm.
    camera->SetFilmFormat(FbxCamera::e35mmAnamorphic);
    camera->SetApertureMode(FbxCamera::eHorizontal);
    // 2 atan(43.8912 / 100) is about 47.394 degrees.
    EXPECT_DOUBLE_EQ(camera->ComputeFieldOfView(50.0), 47.394493672681634);

    // Each function undoes the other in all four aperture modes, because both take the film size
    // from the same mode. Doubles pass through tan and atan here, hence the tolerance.
    for (int32_t mode = 0; mode < 4; ++mode) {
        camera->SetApertureMode(mode);
        for (double angle : {1.0, 25.115, 40.0, 90.0, 170.0}) {
            EXPECT_NEAR(camera->ComputeFieldOfView(camera->ComputeFocalLength(angle)), angle, 1e-9)
                << mode << " " << angle;
        }
    }
}

TEST_F(FbxCameraTest, FilmFormats) {
    struct Row {
        int32_t index;
        double width;
        double height;
        double squeeze;
    };
    // Film sizes are in inches. Format 7 is the only one with a squeeze other than 1.
    const Row rows[] = {
        {1, 0.404, 0.295, 1.0}, {2, 0.493, 0.292, 1.0}, {3, 0.864, 0.63, 1.0},   {4, 0.816, 0.612, 1.0},
        {5, 0.98, 0.735, 1.0},  {6, 0.825, 0.446, 1.0}, {7, 0.864, 0.732, 2.0},  {8, 2.066, 0.906, 1.0},
        {9, 1.485, 0.991, 1.0}, {10, 2.08, 1.48, 1.0},  {11, 2.772, 2.072, 1.0},
    };
    FbxCamera* camera = FbxCamera::Create(mManager, "cam");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        camera->SetFilmFormat(row.index);
        EXPECT_EQ(camera->GetFilmFormat(), row.index);
        EXPECT_EQ(camera->GetFilmWidth(), row.width);
        EXPECT_EQ(camera->GetFilmHeight(), row.height);
        EXPECT_EQ(camera->GetFilmSqueezeRatio(), row.squeeze);
        // The aspect ratio is width over height without the squeeze: format 7 gives 0.864 / 0.732,
        // not twice that.
        EXPECT_EQ(Number(camera, "FilmAspectRatio"), row.width / row.height);
    }
    // Outside the table only the index goes back to custom.
    for (int32_t index : {12, -1, 0}) {
        // Loads a preset with a squeeze of 2 first, so that the unchanged width and squeeze can be
        // told apart from the defaults.
        camera->SetFilmFormat(7);
        camera->SetFilmFormat(index);
        EXPECT_EQ(camera->GetFilmFormat(), 0);
        EXPECT_EQ(camera->GetFilmWidth(), 0.864);
        EXPECT_EQ(camera->GetFilmSqueezeRatio(), 2.0);
    }
}

TEST_F(FbxCameraTest, FilmSizeSetters) {
    FbxCamera* camera = FbxCamera::Create(mManager, "cam");
    camera->SetFilmFormat(FbxCamera::e35mmAcademy);
    // Writing the value already stored is not an edit and keeps the preset; a real change drops
    // it.
    camera->SetFilmWidth(0.864);  // the current width: nothing changes
    EXPECT_EQ(camera->GetFilmFormat(), FbxCamera::e35mmAcademy);

    camera->SetFilmWidth(0.0);
    // Width, height and squeeze have to stay positive, so zero is raised to 0.0001. The aspect
    // ratio is then computed from the raised value over the preset's height of 0.63.
    EXPECT_EQ(camera->GetFilmWidth(), 0.0001);
    EXPECT_EQ(camera->GetFilmFormat(), 0);
    EXPECT_EQ(Number(camera, "FilmAspectRatio"), 0.0001 / 0.63);

    // Restores width 0.864 and height 0.63, so the height setter is tested apart from the width
    // change above.
    camera->SetFilmFormat(FbxCamera::e35mmAcademy);
    camera->SetFilmHeight(1.26);
    EXPECT_EQ(camera->GetFilmFormat(), 0);
    EXPECT_EQ(Number(camera, "FilmAspectRatio"), 0.864 / 1.26);
    camera->SetFilmSqueezeRatio(-3.0);
    EXPECT_EQ(camera->GetFilmSqueezeRatio(), 0.0001);
}

TEST_F(FbxCameraTest, ZeroFilmHeightFromAFileDividesByNothing) {
    FbxCamera* camera = FbxCamera::Create(mManager, "cam");
    const double zero = 0.0;
    // Writes the property directly, since SetFilmHeight would not store a zero.
    Prop(camera, "FilmHeight").SetValueTyped(&zero, FbxValueType::Number, false);
    camera->SetFilmFormat(0);
    // The custom format leaves the stored ratio alone, so the zero height is never used as a
    // divisor.
    EXPECT_EQ(Number(camera, "FilmAspectRatio"), 1.3333333333333333);
    camera->SetFilmWidth(2.0);
    // The setter does recompute the ratio; with a zero height the result must still be finite.
    EXPECT_TRUE(std::isfinite(Number(camera, "FilmAspectRatio")));
    EXPECT_EQ(camera->ComputeFieldOfView(35.0), 0.0);  // vertical mode over a zero height
}

TEST_F(FbxCameraTest, PixelRatioOfTheCameraFormats) {
    struct Row {
        int32_t index;
        double width;
        double height;
        // Picture ratio times height over width, with the picture ratio held to ten decimals. For
        // 720 x 486 that is 1.3333333333 x 486 / 720 = 0.8999999999775; the 1920 x 1080 row uses
        // 1.7777777777.
        double pixelRatio;
    };
    const Row rows[] = {
        {1, 720, 486, 0.8999999999775},    {2, 640, 480, 0.999999999975},
        {3, 570, 486, 1.1368421052347366}, {4, 720, 576, 1.06666666664},
        {5, 1920, 1080, 0.99999999995625}, {6, 640, 480, 0.999999999975},
        {7, 320, 200, 0.8333333333124999}, {8, 320, 240, 0.999999999975},
        {9, 128, 128, 1.3333333333},       {10, 1280, 1024, 1.06666666664},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        // A fresh camera for each row, because an earlier format would already have changed the
        // aspect mode from its default of 0.
        FbxCamera* camera = FbxCamera::Create(mManager, "cam");
        camera->SetCameraFormat(row.index);
        EXPECT_EQ(Int(camera, "AspectRatioMode"), FbxCamera::eFixedResolution);
        EXPECT_EQ(Number(camera, "AspectWidth"), row.width);
        EXPECT_EQ(Number(camera, "AspectHeight"), row.height);
        EXPECT_DOUBLE_EQ(camera->GetPixelAspectRatio(), row.pixelRatio);
        // Formats 2 and 6 have the same size and pixel ratio, so the index has to be stored; it
        // could not be worked out from them.
        EXPECT_EQ(camera->GetCameraFormat(), row.index);
    }
    // Without a width and height there is nothing to scale by, and the given ratio comes back
    // unchanged.
    EXPECT_EQ(FbxCamera::ComputePixelRatio(0, 0, 2.0), 2.0);
}

// A format chosen under a fixed ratio, width or height keeps that mode and expresses its size in
// that mode's terms; only the default mode switches to fixed resolution.
TEST_F(FbxCameraTest, CameraFormatKeepsAFixedMode) {
    FbxCamera* camera = FbxCamera::Create(mManager, "cam");
    camera->SetAspect(FbxCamera::eFixedRatio, 2.0, 0.0);
    camera->SetCameraFormat(FbxCamera::eHD);
    EXPECT_EQ(Int(camera, "AspectRatioMode"), FbxCamera::eFixedRatio);
    // With a fixed ratio the height is 1 and the width carries the whole picture ratio, pixel
    // shape included: 1920 / 1080 x 0.99999999995625, about 1.7777777777.
    EXPECT_DOUBLE_EQ(Number(camera, "AspectWidth"), 1920.0 / 1080.0 * 0.99999999995625);
    EXPECT_EQ(Number(camera, "AspectHeight"), 1.0);
    EXPECT_EQ(camera->GetCameraFormat(), FbxCamera::eHD);

    camera->SetAspect(FbxCamera::eFixedWidth, 100.0, 50.0);
    camera->SetCameraFormat(FbxCamera::eNTSC);
    EXPECT_EQ(Int(camera, "AspectRatioMode"), FbxCamera::eFixedWidth);
    EXPECT_EQ(Number(camera, "AspectWidth"), 640.0);
    // A fixed width keeps 640 in pixels and turns the height into a fraction of it, 480 / 640 =
    // 0.75.
    EXPECT_EQ(Number(camera, "AspectHeight"), 480.0 / 640.0);

    camera->SetAspect(FbxCamera::eFixedHeight, 100.0, 50.0);
    camera->SetCameraFormat(FbxCamera::eNTSC);
    EXPECT_EQ(Int(camera, "AspectRatioMode"), FbxCamera::eFixedHeight);
    // The mirror case: the height stays 480 pixels and the width becomes the ratio 640 / 480,
    // about 1.333.
    EXPECT_EQ(Number(camera, "AspectWidth"), 640.0 / 480.0);
    EXPECT_EQ(Number(camera, "AspectHeight"), 480.0);

    // An index outside the table ends as 0, custom.
    camera->SetCameraFormat(42);
    EXPECT_EQ(camera->GetCameraFormat(), 0);
}

TEST_F(FbxCameraTest, AspectBoundsByMode) {
    struct Row {
        int32_t mode;
        double width;
        double height;
    };
    // The same input of -5 by 0 is bounded by mode. Mode 0 stores it as given and mode 2 raises
    // both numbers to 1. Mode 3 uses 1 for the width and 0.001 for the height, while modes 1 and 4
    // do the reverse.
    const Row rows[] = {{0, -5.0, 0.0}, {1, 0.001, 1.0}, {2, 1.0, 1.0}, {3, 1.0, 0.001}, {4, 0.001, 1.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        FbxCamera* camera = FbxCamera::Create(mManager, "cam");
        // Chooses a preset first, so the format index of 0 below shows that SetAspect cleared it.
        camera->SetCameraFormat(FbxCamera::ePAL);
        camera->SetAspect(row.mode, -5.0, 0.0);
        EXPECT_EQ(Number(camera, "AspectWidth"), row.width);
        EXPECT_EQ(Number(camera, "AspectHeight"), row.height);
        EXPECT_EQ(Int(camera, "AspectRatioMode"), row.mode);
        EXPECT_EQ(camera->GetCameraFormat(), 0);
    }
    FbxCamera* camera = FbxCamera::Create(mManager, "cam");
    // A mode outside the known ones is stored, but the width and height passed with it are dropped
    // and the defaults stay.
    camera->SetAspect(7, 10.0, 10.0);
    EXPECT_EQ(Number(camera, "AspectWidth"), 320.0);
    EXPECT_EQ(Number(camera, "AspectHeight"), 200.0);
    EXPECT_EQ(Int(camera, "AspectRatioMode"), 7);
}

TEST_F(FbxCameraTest, PixelAspectAndPlanesClampIntoTheirLimits) {
    FbxCamera* camera = FbxCamera::Create(mManager, "cam");
    camera->SetCameraFormat(FbxCamera::eHD);
    // A clamped value still counts as an edit: the ratio stops at 20 and the camera format goes
    // back to custom.
    camera->SetPixelAspectRatio(100.0);
    EXPECT_EQ(camera->GetPixelAspectRatio(), 20.0);
    EXPECT_EQ(camera->GetCameraFormat(), 0);
    camera->SetPixelAspectRatio(0.0);
    EXPECT_EQ(camera->GetPixelAspectRatio(), 0.05);

    // The near plane may not lie beyond the far plane. Setting it to 5000 passes the default far
    // plane of 4000, so the far plane moves along to 5000.
    camera->SetNearPlane(5000.0);
    EXPECT_EQ(camera->GetNearPlane(), 5000.0);
    EXPECT_EQ(camera->GetFarPlane(), 5000.0);
    camera->SetFarPlane(1000000.0);
    EXPECT_EQ(camera->GetFarPlane(), 600000.0);
    // The same rule from the other side: pulling the far plane in to 1 drags the near plane down
    // from 5000.
    camera->SetFarPlane(1.0);
    EXPECT_EQ(camera->GetFarPlane(), 1.0);
    EXPECT_EQ(camera->GetNearPlane(), 1.0);
    // Only the lower limit applies here; 0.001 is still in front of the far plane at 1.
    camera->SetNearPlane(-1.0);
    EXPECT_EQ(camera->GetNearPlane(), 0.001);
}

}  // namespace
}  // namespace vuvuvu
