// FBX 6 scene-wide settings: light, time and renderer settings of "Version5", and
// the "GlobalSettings" object.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyGlobalSettings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/time/FbxTimeMode.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyV5Sections.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/objects/FbxRgba.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"
#include "vuvuvu/scenegraph/FbxSceneLightSettings.h"
#include "vuvuvu/scenegraph/FbxTimeMarker.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

constexpr double kMaxShadowIntensity = 300.0;

// Names that CameraFromName accepts behind "Model::" for FBX 6 files. A name left out of the table
// keeps its prefix.
constexpr const char* kNamedCameras[] = {"Producer Perspective", "Producer Top",   "Producer Bottom",
                                         "Producer Front",       "Producer Back",  "Producer Right",
                                         "Producer Left",        "Camera Switcher"};
// FBX 5 files never named the bottom camera as the default one.
constexpr const char* kV5NamedCameras[] = {"Producer Perspective", "Producer Top",   "Producer Front",
                                           "Producer Back",        "Producer Right", "Producer Left",
                                           "Camera Switcher"};

// Runs read inside the named field's block; nothing when the field or block is not there.
template <typename Read>
void InSettingsBlock(FbxFieldFile& file, const char* name, Read read) {
    // The block is left only if it was entered, but the field is closed either way. A return
    // inside read ends just the callable, so the closing calls here still run.
    if (!file.OpenReadField(name)) return;
    if (file.EnterReadBlock()) {
        read();
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

// The first count numbers of a named field; false, out untouched, when absent.
bool ReadSettingsNumbers(FbxFieldFile& file, const char* name, double* out, int32_t count) {
    // Callers that ignore the result zero out beforehand, so an absent field reads as zeros for
    // them.
    if (!file.OpenReadField(name)) return false;
    for (int32_t i = 0; i < count; ++i) out[i] = ReadStoredNumber(file);
    file.CloseReadField();
    return true;
}

// The colour goes to both the light settings and the global settings, which have to agree. Without
// the "AmbientRenderSettings" field neither is touched; with the field but no "AmbientLightColor"
// both get 0, 0, 0, 0.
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

// Once the block is entered every fog setting is written, with 0 for an absent number and black
// for an absent colour. The alpha is not read from the file but set to 1.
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

// The old planes go before the block is looked for, so a file without one ends with no planes. A
// "Count" of 0 or less leaves the callable early, and shadow enable and intensity then keep the
// values they had.
void ReadShadowPlanes(FbxFieldFile& file, FbxSceneLightSettings& light) {
    light.RemoveAllShadowPlanes();
    InSettingsBlock(file, "ShadowPlanes", [&] {
        const int32_t count = ReadStoredIntField(file, "Count", 0);
        if (count <= 0) return;
        // A lying count ends at the first missing plane, not after 2^31 tries.
        for (int32_t i = 0; i < count && file.OpenReadField("Plane"); ++i) {
            FbxShadowPlane plane;
            // One "Plane" field holds seven values in a row: three for the point, three for the
            // normal and the enabled flag. The reads advance the cursor, so their order is the
            // format.
            for (int32_t k = 0; k < 3; ++k) plane.point[k] = ReadStoredNumber(file);
            for (int32_t k = 0; k < 3; ++k) plane.normal[k] = ReadStoredNumber(file);
            plane.enabled = ReadStoredInteger(file) != 0;
            file.CloseReadField();
            light.AddShadowPlane(plane);
        }
        light.SetShadowEnable(ReadStoredIntField(file, "UseShadow", 0) != 0 ? 1 : 0);
        // Limits the intensity to 0 through 300: a stored 450 becomes 300 and -5 becomes 0.
        light.SetShadowIntensity(
            std::clamp(ReadStoredNumberField(file, "ShadowIntensity", 0.0), 0.0, kMaxShadowIntensity));
    });
}

// Replaces the markers of the settings with those of the file; a marker without a block is passed
// over. The reference index is tried again after each record, since it is refused until its marker
// has been added: with three markers, index 2 takes hold on the third pass.
void ReadTimeMarkers(FbxFieldFile& file, FbxGlobalSettings& settings) {
    const int32_t count = file.CountFields("TimeMarker");
    settings.RemoveAllTimeMarkers();
    for (int32_t i = 0; i < count && file.OpenReadField("TimeMarker"); ++i) {
        FbxTimeMarker marker;
        // The name is a value of the field itself, so it is read before the block is entered.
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
    // Each missing end has its own default: 0 for the start, one second for the stop. With neither
    // field and an empty current span, the time line becomes 0 to 1 second.
    FbxTimeSpan span;
    span.start = hasStart ? file.ReadTimeField("TimeLineStartTime") : FbxTimeValue();
    span.stop =
        hasStop ? file.ReadTimeField("TimeLineStopTime") : FbxTimeValue(FbxTimeValue::kTicksPerSecond);
    settings.SetTimelineSpan(span);
}

// "Model::" and a name the format knows becomes that name; other texts stay.
template <size_t N>
const char* CameraFromName(const char* name, const char* const (&known)[N]) {
    // "Model::Producer Top" gives "Producer Top", while "Model::Box" comes back whole, prefix
    // included. The result points either into the table or at name itself, so it must not be used
    // after name is gone.
    constexpr char kModelPrefix[] = "Model::";
    if (std::strncmp(name, kModelPrefix, sizeof(kModelPrefix) - 1) != 0) return name;
    const char* rest = name + sizeof(kModelPrefix) - 1;
    for (const char* camera : known) {
        if (std::strcmp(rest, camera) == 0) return camera;
    }
    return name;
}

// The rate, format, snapping, time line (withSpan) and markers of the entered
// "Settings" block.
void ReadTimeSettingsBody(FbxFieldFile& file, FbxGlobalSettings& settings, bool withSpan) {
    // A "FrameRate" text other than "0" wins over the numeric "TimeMode", which is looked at only
    // when the rate is absent or "0". With neither, the current mode is set again. Time format and
    // snapping likewise fall back to their current values.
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
}

// The default camera of the entered "RendererSetting" block, its prefix gone and a
// known camera's model name made plain.
template <size_t N>
FbxCharString DefaultCameraName(FbxFieldFile& file, const char* current, const char* const (&known)[N]) {
    // When the field is absent, current goes through the same prefix removal and name lookup as a
    // stored name would.
    const FbxCharString stored(file.ReadStringField("DefaultCamera", current));
    return FbxCharString(CameraFromName(RemoveNameSpacePrefix(stored.Text()), known));
}

template <size_t N>
void ReadRendererSettings(FbxFieldFile& file, FbxScene& scene, const char* const (&known)[N]) {
    // The default camera is kept in two places, the global settings and the scene's camera
    // settings, and both get the same name. The viewing mode belongs to the camera settings alone,
    // so it is skipped when the scene has none.
    FbxGlobalSettings& settings = *scene.GetGlobalSettings();
    InSettingsBlock(file, "RendererSetting", [&] {
        const FbxCharString current = settings.GetDefaultCamera();
        const FbxCharString name = DefaultCameraName(file, current.Text(), known);
        settings.SetDefaultCamera(name.Text());
        FbxSceneCameraSettings* cameras = scene.GetCameraSettings();
        if (!cameras) return;
        cameras->SetDefaultCamera(name.Text());
        cameras->SetViewingMode(ReadStoredIntField(file, "DefaultViewingMode", cameras->GetViewingMode()));
    });
}

// The scene's producer camera of the exact name; null for any other name.
FbxCamera* ProducerCameraNamed(FbxSceneCameraSettings& cameras, const char* name) {
    for (int32_t i = 0; i < FbxSceneCameraSettings::kProducerCameraCount; ++i) {
        const auto which = static_cast<FbxSceneCameraSettings::ProducerCamera>(i);
        if (std::strcmp(FbxSceneCameraSettings::ProducerCameraName(which), name) == 0)
            return cameras.GetProducerCamera(which);
    }
    return nullptr;
}

// The entered "Settings" block's "Camera" records into the producer cameras.
void ReadProducerCameras(FbxFieldFile& file, FbxSceneCameraSettings& cameras) {
    // A camera that is not one of the producer cameras is passed over, yet its block and field are
    // still closed so the next "Camera" can be found. The stored name goes through the FBX 5 table
    // first, because the lookup wants the exact plain name.
    const int32_t count = file.CountFields("Camera");
    for (int32_t i = 0; i < count && file.OpenReadField("Camera"); ++i) {
        const FbxCharString name(
            CameraFromName(RemoveNameSpacePrefix(file.ReadStringValue()), kV5NamedCameras));
        if (file.EnterReadBlock()) {
            if (FbxCamera* camera = ProducerCameraNamed(cameras, name.Text()))
                FbxV5ReadCamera(file, *camera, nullptr);
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
}

// Holds one gobo between the two passes of ReadGobos, until the links tell which light it belongs
// to. The flags stay false when the record has no "DrawComponent" field.
struct V5Gobo {
    FbxCharString name;
    FbxCharString path;
    bool drawGroundProjection = false;
    bool drawVolumetricLight = false;
    bool drawFrontFacingVolumetricLight = false;
};

V5Gobo ReadGobo(FbxFieldFile& file) {
    V5Gobo gobo;
    gobo.name = FbxCharString(RemoveNameSpacePrefix(file.ReadStringField("GoboName", "")));
    gobo.path = FbxCharString(file.ReadStringField("GoboPath", ""));
    if (file.OpenReadField("DrawComponent")) {
        // The three flags are consecutive values of one field, so these reads must keep their
        // order.
        gobo.drawGroundProjection = ReadStoredInteger(file) != 0;
        gobo.drawVolumetricLight = ReadStoredInteger(file) != 0;
        gobo.drawFrontFacingVolumetricLight = ReadStoredInteger(file) != 0;
        file.CloseReadField();
    }
    return gobo;
}

// Null when the scene has no root, no node bears the name, or the node's attribute is absent or
// not a light.
FbxLight* LightOfNode(FbxScene& scene, const char* nodeName) {
    FbxNode* root = scene.GetRootNode();
    FbxNode* node = root ? root->FindChildByName(nodeName, true) : nullptr;
    return node ? dynamic_cast<FbxLight*>(node->GetNodeAttribute()) : nullptr;
}

// The gobos of the entered "GoboManager" block, then the links that give a light one.
void ReadGobos(FbxFieldFile& file, FbxScene& scene) {
    // All gobos are collected before the first link is read, since links refer to them by name.
    // The vector does not grow after that, which keeps the gobo pointer taken in the second loop
    // valid.
    FbxHandlerVector<V5Gobo> gobos;
    const int32_t goboCount = file.CountFields("Gobo");
    for (int32_t i = 0; i < goboCount && file.OpenReadField("Gobo"); ++i) {
        if (file.EnterReadBlock()) {
            gobos.push_back(ReadGobo(file));
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    const int32_t linkCount = file.CountFields("LightGobo");
    for (int32_t i = 0; i < linkCount && file.OpenReadField("LightGobo"); ++i) {
        // The light's name is stored first, the gobo's second.
        const FbxCharString lightName(RemoveNameSpacePrefix(file.ReadStringValue()));
        const FbxCharString goboName(RemoveNameSpacePrefix(file.ReadStringValue()));
        file.CloseReadField();
        FbxLight* light = LightOfNode(scene, lightName.Text());
        const V5Gobo* gobo = nullptr;
        for (const V5Gobo& known : gobos) {
            // Among gobos of the same name the first one wins.
            if (!gobo && known.name == goboName) gobo = &known;
        }
        // A link whose light or gobo cannot be found is dropped without a report.
        if (!light || !gobo) continue;
        light->FileName.SetValueTyped(&gobo->path, FbxValueType::String, false);
        FbxStoreBool(light->DrawGroundProjection, gobo->drawGroundProjection);
        FbxStoreBool(light->DrawVolumetricLight, gobo->drawVolumetricLight);
        FbxStoreBool(light->DrawFrontFacingVolumetricLight, gobo->drawFrontFacingVolumetricLight);
    }
}

}  // namespace

// Reset has to come first: it gives settings the file lacks their starting values, and run later
// it would undo what the three readers have just stored. The file must already stand where these
// sections can be opened.
void FbxReadLegacyVersion5Settings(FbxFieldFile& file, FbxScene& scene) {
    FbxSceneLightSettings& light = *scene.GetLightSettings();
    light.Reset();
    ReadAmbient(file, scene);
    ReadFog(file, light);
    ReadShadowPlanes(file, light);
}

// With withSpan false the time line fields are ignored and the scene keeps its span; rate, format,
// snapping and markers are read in both cases.
void FbxReadLegacyTimeSettings(FbxFieldFile& file, FbxScene& scene, bool withSpan) {
    FbxGlobalSettings& settings = *scene.GetGlobalSettings();
    InSettingsBlock(file, "Settings", [&] { ReadTimeSettingsBody(file, settings, withSpan); });
}

void FbxReadLegacyGlobalCameraSettings(FbxFieldFile& file, FbxScene& scene) {
    ReadRendererSettings(file, scene, kNamedCameras);
}

void FbxReadLegacyVersion5Block(FbxFieldFile& file, FbxScene& scene) {
    InSettingsBlock(file, "Version5", [&] {
        FbxReadLegacyVersion5Settings(file, scene);
        FbxReadLegacyTimeSettings(file, scene, true);
        FbxReadLegacyGlobalCameraSettings(file, scene);
    });
}

// A record without a scene is ignored.
void FbxV6ReadGlobalSettingsRecord(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    if (record.scene) reader.ReadGlobalSettings(*record.scene->GetGlobalSettings());
}

// ---------------------------------------------------------------- FBX 5

void FbxV5ReadTimeSettings(FbxFieldFile& file, FbxScene& scene) {
    // The FBX 5 readers leave the scene's time line span as it is.
    FbxReadLegacyTimeSettings(file, scene, false);
}

void FbxV5ReadGlobalCameraSettings(FbxFieldFile& file, FbxScene& scene) {
    ReadRendererSettings(file, scene, kV5NamedCameras);
}

// Takes the same three steps as the FBX 6 block, but without the time line span and with the FBX 5
// camera names.
void FbxV5ReadVersion5Block(FbxFieldFile& file, FbxScene& scene) {
    InSettingsBlock(file, "Version5", [&] {
        FbxReadLegacyVersion5Settings(file, scene);
        FbxV5ReadTimeSettings(file, scene);
        FbxV5ReadGlobalCameraSettings(file, scene);
    });
}

// The early layout keeps the default camera in the camera settings only, and the
// producer cameras' own settings beside the time settings.
void FbxV5ReadEarlySettings(FbxFieldFile& file, FbxScene& scene) {
    FbxReadLegacyVersion5Settings(file, scene);
    FbxSceneCameraSettings* cameras = scene.GetCameraSettings();
    // The light settings are already stored at this point. Everything after needs the camera
    // settings or comes behind them, so a scene without them gets no time settings here either.
    if (!cameras) return;
    // Comes before the "Camera" records are read, because ReadProducerCameras fills cameras that
    // it looks up in these settings.
    cameras->InitProducerCameras();
    InSettingsBlock(file, "RendererSetting", [&] {
        // The fallback name comes from the camera settings here, whereas ReadRendererSettings
        // takes it from the global settings.
        const FbxCharString current(cameras->GetDefaultCamera());
        cameras->SetDefaultCamera(DefaultCameraName(file, current.Text(), kV5NamedCameras).Text());
        cameras->SetViewingMode(ReadStoredIntField(file, "DefaultViewingMode", cameras->GetViewingMode()));
    });
    InSettingsBlock(file, "Settings", [&] {
        ReadProducerCameras(file, *cameras);
        ReadTimeSettingsBody(file, *scene.GetGlobalSettings(), false);
    });
}

// The scene's nodes and their light attributes must be in place before this call, as each link
// finds its light by node name and is dropped if it does not.
void FbxV5ReadGoboManager(FbxFieldFile& file, FbxScene& scene) {
    InSettingsBlock(file, "GoboManager", [&] { ReadGobos(file, scene); });
}

}  // namespace vuvuvu
