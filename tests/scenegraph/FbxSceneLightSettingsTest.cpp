/*
 * Exercises the light settings: default values, the bounds that the setters enforce, and the list
 * of shadow planes. The tests need no manager or scene and work on settings objects of their own.
 * ExpectDefaults is shared by a fresh object and a reset one, so both are held to the same values.
 */
#include "vuvuvu/scenegraph/FbxSceneLightSettings.h"

#include <gtest/gtest.h>

#include "vuvuvu/base/status/FbxErrorState.h"

namespace vuvuvu {
namespace {

void ExpectDefaults(const FbxSceneLightSettings& settings) {
    const FbxRgba ambient = settings.GetAmbientColor();
    EXPECT_EQ(ambient.Red(), 0.4);
    EXPECT_EQ(ambient.Alpha(), 0.0);
    const FbxRgba fog = settings.GetFogColor();
    EXPECT_EQ(fog.Red(), 1.0);
    EXPECT_EQ(fog.Alpha(), 0.0);
    EXPECT_EQ(settings.GetFogEnable(), 0);
    EXPECT_EQ(settings.GetFogMode(), 0);
    EXPECT_EQ(settings.GetFogStart(), 0.3);
    EXPECT_EQ(settings.GetFogEnd(), 1000.0);
    EXPECT_EQ(settings.GetFogDensity(), 0.002);
    EXPECT_EQ(settings.GetShadowEnable(), 0);
    EXPECT_EQ(settings.GetShadowIntensity(), 0.0);
    EXPECT_EQ(settings.ShadowPlaneCount(), 0);
}

TEST(FbxSceneLightSettingsTest, DefaultsAndReset) {
    FbxSceneLightSettings settings;
    ExpectDefaults(settings);
    settings.SetAmbientColor(FbxRgba(2.0, -1.0, 0.5, 1.0));
    settings.SetFogEnable(1);
    settings.SetShadowIntensity(12.0);
    settings.AddShadowPlane(FbxShadowPlane());
    // Colour components are cut to the range 0 to 1 when set: red 2.0 becomes 1.0 and green -1.0
    // becomes 0.0.
    EXPECT_EQ(settings.GetAmbientColor().Red(), 1.0);
    EXPECT_EQ(settings.GetAmbientColor().Green(), 0.0);
    settings.Reset();
    ExpectDefaults(settings);
}

TEST(FbxSceneLightSettingsTest, FogRangeAndShadowIntensityStayInBounds) {
    struct Case {
        double start;
        double end;  // set first
        double wantStart;
        double wantEnd;
    };
    // Start and end limit each other. With the end at 1000, a start of 2000 is cut to 1000 and -5
    // is raised to 0. In the third row the end of 0.1 is set while the start is still at its
    // default of 0.3, so the end is raised to 0.3.
    const Case cases[] = {
        {2000.0, 1000.0, 1000.0, 1000.0},
        {-5.0, 1000.0, 0.0, 1000.0},
        {0.3, 0.1, 0.3, 0.3},
        {20.0, 50.0, 20.0, 50.0},
    };
    for (const Case& c : cases) {
        FbxSceneLightSettings settings;
        settings.SetFogEnd(c.end);
        settings.SetFogStart(c.start);
        EXPECT_EQ(settings.GetFogStart(), c.wantStart) << c.start;
        EXPECT_EQ(settings.GetFogEnd(), c.wantEnd) << c.start;
    }
    FbxSceneLightSettings settings;
    // Shadow intensity is held between 0 and 300.
    settings.SetShadowIntensity(500.0);
    EXPECT_EQ(settings.GetShadowIntensity(), 300.0);
    settings.SetShadowIntensity(-1.0);
    EXPECT_EQ(settings.GetShadowIntensity(), 0.0);
}

TEST(FbxSceneLightSettingsTest, ShadowPlanes) {
    FbxSceneLightSettings settings;
    FbxErrorState status;
    EXPECT_EQ(settings.GetShadowPlane(0, &status), nullptr);
    EXPECT_EQ(status.Code(), 4);

    FbxShadowPlane plane;
    EXPECT_TRUE(plane.enabled);
    EXPECT_EQ(plane.normal.Y(), 1.0);
    plane.point.Set(1.0, 2.0, 3.0, 0.0);
    EXPECT_EQ(settings.AddShadowPlane(plane), 0);
    // A plane of the list itself, appended while the list grows.
    EXPECT_EQ(settings.AddShadowPlane(*settings.GetShadowPlane(0)), 1);
    EXPECT_EQ(settings.AddShadowPlane(*settings.GetShadowPlane(1)), 2);
    ASSERT_EQ(settings.ShadowPlaneCount(), 3);
    // This plane was copied from a copy, each time through a reference into the list that was
    // being extended. The coordinate survives only if the value is kept when the storage moves.
    EXPECT_EQ(settings.GetShadowPlane(2, &status)->point.Z(), 3.0);
    // A successful call sets the status back to 0, so the earlier code 4 does not linger.
    EXPECT_EQ(status.Code(), 0);
    EXPECT_EQ(settings.GetShadowPlane(3, &status), nullptr);
    EXPECT_EQ(status.Code(), 4);
    EXPECT_EQ(settings.GetShadowPlane(-1), nullptr);

    FbxSceneLightSettings copy;
    // Set so that the copy has something to overwrite: the source still has mode 0, and that is
    // what must be found afterwards.
    copy.SetFogMode(2);
    settings.SetFogDensity(0.5);
    copy.Copy(settings);
    EXPECT_EQ(copy.ShadowPlaneCount(), 3);
    EXPECT_EQ(copy.GetShadowPlane(1)->point.Y(), 2.0);
    EXPECT_EQ(copy.GetFogDensity(), 0.5);
    EXPECT_EQ(copy.GetFogMode(), 0);

    FbxSceneLightSettings empty;
    // Copying replaces the list of planes rather than adding to it, so an empty source empties the
    // target.
    copy.Copy(empty);
    EXPECT_EQ(copy.ShadowPlaneCount(), 0);
    settings.RemoveAllShadowPlanes();
    EXPECT_EQ(settings.ShadowPlaneCount(), 0);
}

}  // namespace
}  // namespace vuvuvu
