// FBX 6 scene-wide settings: light, time and renderer settings of "Version5", and
// the "GlobalSettings" object.

#include "vuvuvu/fileio/legacy/FbxLegacyGlobalSettings.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/base/FbxTimeMode.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fbx7/FbxStoredValues.h"
#include "vuvuvu/fileio/legacy/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/FbxLegacyObjects.h"
#include "vuvuvu/objects/FbxRgba.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"
#include "vuvuvu/scenegraph/FbxSceneLightSettings.h"
#include "vuvuvu/scenegraph/FbxTimeMarker.h"

namespace vuvuvu {
namespace {

constexpr double kMaxShadowIntensity = 300.0;

constexpr const char* kNamedCameras[] = {"Producer Perspective", "Producer Top",   "Producer Bottom",
                                         "Producer Front",       "Producer Back",  "Producer Right",
                                         "Producer Left",        "Camera Switcher"};

// Runs read inside the named field's block; nothing when the field or block is not there.
template <typename Read>
void InSettingsBlock(FbxFieldFile& file, const char* name, Read read) {
    if (!file.OpenReadField(name)) return;
    if (file.EnterReadBlock()) {
        read();
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

// The first count numbers of a named field; false, out untouched, when absent.
bool ReadSettingsNumbers(FbxFieldFile& file, const char* name, double* out, int32_t count) {
    if (!file.OpenReadField(name)) return false;
    for (int32_t i = 0; i < count; ++i) out[i] = ReadStoredNumber(file);
    file.CloseReadField();
    return true;
}

void ReadAmbient(FbxFieldFile& file, FbxScene& scene) {
    if (!file.OpenReadField("AmbientRenderSettings")) return;
    double color[4] = {};
    if (file.EnterReadBlock()) {
        ReadSettingsNumbers(file, "AmbientLightColor", color, 4);
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    const FbxRgba ambient(color[0], color[1], color[2], color[3]);
    scene.GetLightSettings()->SetAmbientColor(ambient);
    scene.GetGlobalSettings()->SetAmbientColor(ambient);
}

void ReadFog(FbxFieldFile& file, FbxSceneLightSettings& light) {
    InSettingsBlock(file, "FogOptions", [&] {
        light.SetFogEnable(ReadStoredIntField(file, "FlogEnable", 0) != 0 ? 1 : 0);
        light.SetFogMode(ReadStoredIntField(file, "FogMode", 0));
        light.SetFogDensity(ReadStoredNumberField(file, "FogDensity", 0.0));
        light.SetFogStart(ReadStoredNumberField(file, "FogStart", 0.0));
        light.SetFogEnd(ReadStoredNumberField(file, "FogEnd", 0.0));
        double color[3] = {};
        ReadSettingsNumbers(file, "FogColor", color, 3);
        light.SetFogColor(FbxRgba(color[0], color[1], color[2], 1.0));
    });
}

void ReadShadowPlanes(FbxFieldFile& file, FbxSceneLightSettings& light) {
    light.RemoveAllShadowPlanes();
    InSettingsBlock(file, "ShadowPlanes", [&] {
        const int32_t count = ReadStoredIntField(file, "Count", 0);
        if (count <= 0) return;
        // A lying count ends at the first missing plane, not after 2^31 tries.
        for (int32_t i = 0; i < count && file.OpenReadField("Plane"); ++i) {
            FbxShadowPlane plane;
            for (int32_t k = 0; k < 3; ++k) plane.point[k] = ReadStoredNumber(file);
            for (int32_t k = 0; k < 3; ++k) plane.normal[k] = ReadStoredNumber(file);
            plane.enabled = ReadStoredInteger(file) != 0;
            file.CloseReadField();
            light.AddShadowPlane(plane);
        }
        light.SetShadowEnable(ReadStoredIntField(file, "UseShadow", 0) != 0 ? 1 : 0);
        light.SetShadowIntensity(
            std::clamp(ReadStoredNumberField(file, "ShadowIntensity", 0.0), 0.0, kMaxShadowIntensity));
    });
}

void ReadTimeMarkers(FbxFieldFile& file, FbxGlobalSettings& settings) {
    const int32_t count = file.CountFields("TimeMarker");
    settings.RemoveAllTimeMarkers();
    for (int32_t i = 0; i < count && file.OpenReadField("TimeMarker"); ++i) {
        FbxTimeMarker marker;
        marker.name = FbxCharString(RemoveNameSpacePrefix(file.ReadStringValue()));
        if (file.EnterReadBlock()) {
            marker.time = file.ReadTimeField("Time");
            marker.loop = ReadStoredIntField(file, "Loop", 0) != 0;
            file.LeaveReadBlock();
            settings.AddTimeMarker(marker);
        }
        file.CloseReadField();
        // An index outside the markers is refused by the settings, quietly.
        if (settings.GetTimeMarkerCount() > 0)
            settings.SetCurrentTimeMarker(
                ReadStoredIntField(file, "ReferenceTimeIndex", settings.GetCurrentTimeMarkerIndex()));
    }
}

// The time line, in the file's stored time base like every other time of the file.
void ReadTimeLine(FbxFieldFile& file, FbxGlobalSettings& settings) {
    const bool hasStart = file.CountFields("TimeLineStartTime") > 0;
    const bool hasStop = file.CountFields("TimeLineStopTime") > 0;
    const FbxTimeSpan current = settings.GetTimelineSpan();
    // Without either field a span the "GlobalSettings" object gave stays.
    if (!hasStart && !hasStop && current.stop.Ticks() != current.start.Ticks()) return;
    FbxTimeSpan span;
    span.start = hasStart ? file.ReadTimeField("TimeLineStartTime") : FbxTimeValue();
    span.stop =
        hasStop ? file.ReadTimeField("TimeLineStopTime") : FbxTimeValue(FbxTimeValue::kTicksPerSecond);
    settings.SetTimelineSpan(span);
}

const char* CameraFromName(const char* name) {
    constexpr char kModelPrefix[] = "Model::";
    if (std::strncmp(name, kModelPrefix, sizeof(kModelPrefix) - 1) != 0) return name;
    const char* rest = name + sizeof(kModelPrefix) - 1;
    for (const char* known : kNamedCameras) {
        if (std::strcmp(rest, known) == 0) return known;
    }
    return name;
}

}  // namespace

void FbxReadLegacyVersion5Settings(FbxFieldFile& file, FbxScene& scene) {
    FbxSceneLightSettings& light = *scene.GetLightSettings();
    light.Reset();
    ReadAmbient(file, scene);
    ReadFog(file, light);
    ReadShadowPlanes(file, light);
}

void FbxReadLegacyTimeSettings(FbxFieldFile& file, FbxScene& scene, bool withSpan) {
    FbxGlobalSettings& settings = *scene.GetGlobalSettings();
    InSettingsBlock(file, "Settings", [&] {
        const FbxCharString rate(file.ReadStringField("FrameRate", "0"));
        int32_t mode = settings.GetTimeMode();
        if (!rate.EqualsText("0")) {
            mode = FbxTimeModeFromText(rate.Text());
        } else if (file.OpenReadField("TimeMode")) {
            mode = FbxTimeModeFromLegacyId(ReadStoredInt32(file));
            file.CloseReadField();
        }
        settings.SetTimeMode(mode);
        settings.SetTimeProtocol(ReadStoredIntField(file, "TimeFormat", settings.GetTimeProtocol()));
        settings.SetSnapOnFrameMode(ReadStoredIntField(file, "SnapOnFrames", settings.GetSnapOnFrameMode()));
        if (withSpan) ReadTimeLine(file, settings);
        ReadTimeMarkers(file, settings);
    });
}

void FbxReadLegacyGlobalCameraSettings(FbxFieldFile& file, FbxScene& scene) {
    FbxGlobalSettings& settings = *scene.GetGlobalSettings();
    InSettingsBlock(file, "RendererSetting", [&] {
        const FbxCharString current = settings.GetDefaultCamera();
        const FbxCharString stored(file.ReadStringField("DefaultCamera", current.Text()));
        const FbxCharString name(CameraFromName(RemoveNameSpacePrefix(stored.Text())));
        settings.SetDefaultCamera(name.Text());
        FbxSceneCameraSettings* cameras = scene.GetCameraSettings();
        if (!cameras) return;
        cameras->SetDefaultCamera(name.Text());
        cameras->SetViewingMode(ReadStoredIntField(file, "DefaultViewingMode", cameras->GetViewingMode()));
    });
}

void FbxReadLegacyVersion5Block(FbxFieldFile& file, FbxScene& scene) {
    InSettingsBlock(file, "Version5", [&] {
        FbxReadLegacyVersion5Settings(file, scene);
        FbxReadLegacyTimeSettings(file, scene, true);
        FbxReadLegacyGlobalCameraSettings(file, scene);
    });
}

void FbxV6ReadGlobalSettingsRecord(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    if (record.scene) reader.ReadGlobalSettings(*record.scene->GetGlobalSettings());
}

}  // namespace vuvuvu
