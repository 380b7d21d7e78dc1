// FBX 5 node attributes: the "Type" of a model picks the class, the model block holds
// the attribute's own fields. Cameras have their FBX 5 table, most of whose rows only
// the early layout wrote.

#include <charconv>
#include <cstring>

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyAttributeSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMeshSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionRows.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySurfaceSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyV5Sections.h"
#include "vuvuvu/fileio/records/internal/FbxAttributeFields.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxMarker.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxOpticalReference.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

// Aspect fields were whole numbers before this camera version.
constexpr int32_t kV5FirstRealAspectVersion = 117;
// The lens by focal length from this camera version on, by aperture angle before.
constexpr int32_t kV5FirstFocalLengthVersion = 210;
// The background by media name from this camera version on, by texture name before.
constexpr int32_t kV5FirstMediaVersion = 200;

// The position in the list, counted from 1, is the number handed to the camera, so reordering or
// inserting entries would change the format that files load with.
constexpr const char* kV5CameraFormats[] = {"D1 NTSC", "NTSC",    "PAL",     "D1 PAL",  "HD",
                                            "640x480", "320x200", "320x240", "128x128", "Full Screen"};
// Numbered like the list above. "35mm Academy" stands third, which is the 3 of the default below,
// so the two must change together.
constexpr const char* kV5FilmFormats[] = {"16mm Theatrical",
                                          "Super 16mm",
                                          "35mm Academy",
                                          "35mm TV Projection",
                                          "35mm Full Aperture",
                                          "35mm 1.85 Projection",
                                          "35mm Anamorphic",
                                          "70mm Projection",
                                          "VistaVision",
                                          "Dynavision",
                                          "Imax"};
// An empty aperture format is the academy one.
constexpr int32_t kV5DefaultFilmFormat = 3;

// 1-based position of the exact text in the list; 0 when absent.
template <size_t N>
int32_t V5FormatNumber(const char* text, const char* const (&names)[N]) {
    // The match includes case and blanks: "PAL" gives 3, "pal" gives 0. Adding 1 to the index
    // keeps 0 free for a text that is not listed.
    for (size_t i = 0; i < N; ++i) {
        if (std::strcmp(text, names[i]) == 0) return static_cast<int32_t>(i) + 1;
    }
    return 0;
}

// The array is written only when the field is there, so callers either preset it with their
// defaults or test the result. `out` must have room for `count` numbers, as the loop has no other
// limit.
bool ReadV5Numbers(FbxFieldFile& file, const char* name, double* out, int32_t count) {
    if (!file.OpenReadField(name)) return false;
    for (int32_t i = 0; i < count; ++i) out[i] = ReadStoredNumber(file);
    file.CloseReadField();
    return true;
}

// The fallback passes through the integer read as 1 or 0, and any stored number other than 0
// counts as true.
bool ReadV5Bool(FbxFieldFile& file, const char* name, bool fallback) {
    return ReadStoredIntField(file, name, fallback ? 1 : 0) != 0;
}

// A vector field when present, else the fallback.
void StoreV5VectorOr(FbxFieldFile& file, const char* name, const FbxPropertyRef& property, double x, double y,
                     double z) {
    // The preset values survive a missing field, so the result of the read needs no test and the
    // property is written either way.
    double v[3] = {x, y, z};
    ReadV5Numbers(file, name, v, 3);
    FbxStoreVector(property, v[0], v[1], v[2]);
}

void StoreV5NumberIfPresent(FbxFieldFile& file, const char* name, const FbxPropertyRef& property) {
    // The counterpart to the reads with a fallback: a missing field leaves the property at the
    // value the camera already had.
    double value = 0.0;
    if (ReadV5Numbers(file, name, &value, 1)) FbxStoreDouble(property, value);
}

// The fields in this block hold several values side by side without names, so the sequence of the
// reads is what gives a value to its property. A read added or left out would move all later
// values of that field.
void ReadV5CameraAndLens(FbxFieldFile& file, FbxCamera& camera) {
    if (!file.OpenReadField("CameraAndLens")) return;
    if (file.EnterReadBlock()) {
        // Four values in order: the switch, the focus source, the angle and the distance. Without
        // the field all four properties are left alone.
        if (file.OpenReadField("DepthOfField")) {
            FbxStoreBool(camera.UseDepthOfField, ReadStoredInteger(file) != 0);
            FbxStoreInt(camera.FocusSource, ReadStoredInt32(file));
            FbxStoreDouble(camera.FocusAngle, ReadStoredNumber(file));
            FbxStoreDouble(camera.FocusDistance, ReadStoredNumber(file));
            file.CloseReadField();
        }
        // The first value is dropped but still has to be read, since that is what moves on to the
        // method and the intensity behind it.
        if (file.OpenReadField("Antialiasing")) {
            ReadStoredInteger(file);  // the switch of the time, now the method's
            FbxStoreInt(camera.AntialiasingMethod, ReadStoredInt32(file));
            FbxStoreDouble(camera.AntialiasingIntensity, ReadStoredNumber(file));
            file.CloseReadField();
        }
        if (file.OpenReadField("OverSampling")) {
            FbxStoreInt(camera.FrameSamplingCount, ReadStoredInt32(file), FbxValueType::Integer);
            FbxStoreInt(camera.FrameSamplingType, ReadStoredInt32(file));
            FbxStoreBool(camera.UseAccumulationBuffer, ReadStoredInteger(file) != 0);
            file.CloseReadField();
        }
        // The sense is turned round: a stored 1, which is also assumed for a missing field, gives
        // false, and a stored 0 gives true.
        FbxStoreBool(camera.UseRealTimeDOFAndAA, ReadStoredIntField(file, "UseOverSamplingTime", 1) == 0);
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

// The early layout's "Type" is first the model's kind ("Camera"), which is no projection
// type: a text there, in either form, reads as the number it starts with or 0, and is
// no damaged number.
int32_t ReadV5ProjectionType(FbxFieldFile& file) {
    if (!file.OpenReadField("Type")) return 0;
    int32_t type = 0;
    // Only a binary file has a type code to ask, and there anything but 'S' is read as a number.
    // The text form takes the other branch even for a plain number.
    if (file.IsBinary() && file.CurrentValueType() != 'S') {
        type = ReadStoredInt32(file);
    } else {
        const char* text = file.ReadStringValue();
        // The leading digits count and the rest is ignored, so "2" and "2x" both give 2. "Camera"
        // has no digit to start with, and a number beyond 32 bits does not fit; both report an
        // error and end as 0.
        if (std::from_chars(text, text + std::strlen(text), type).ec != std::errc()) type = 0;
    }
    file.CloseReadField();
    return type;
}

// Sets picture, film and lens of an early-layout camera. Missing fields store a default over what
// the camera had, except for the aperture pair and the five properties at the end, which are
// written only when present.
void ReadV5CameraFrame(FbxFieldFile& file, FbxCamera& camera, int32_t version) {
    FbxStoreDouble(camera.Roll, ReadStoredNumberField(file, "Roll", 0.0));
    FbxStoreInt(camera.ProjectionType, ReadV5ProjectionType(file));
    double height = 0.0;
    double width = 0.0;
    // Both branches read the same two fields, up to version 116 as integers and from 117 on as
    // real numbers. The version has to be known before this point.
    if (version < kV5FirstRealAspectVersion) {
        height = ReadStoredIntField(file, "AspectH", 0);
        width = ReadStoredIntField(file, "AspectW", 0);
    } else {
        height = ReadStoredNumberField(file, "AspectH", 0.0);
        width = ReadStoredNumberField(file, "AspectW", 0.0);
    }
    // The file's fields are read height first, but the call takes the width before the height.
    camera.SetAspect(ReadStoredIntField(file, "AspectType", 0), width, height);
    camera.SetPixelAspectRatio(ReadStoredNumberField(file, "PixelRatio", 1.0));
    // A missing name and an unlisted one both end as 0 here, unlike the film format below, where
    // the empty text has its own default.
    camera.SetCameraFormat(V5FormatNumber(file.ReadStringField("FormatName", ""), kV5CameraFormats));
    FbxStoreBool(camera.LockMode, ReadV5Bool(file, "CameraLock", false));
    camera.SetApertureMode(ReadStoredIntField(file, "ApertureMode", 0));
    double aperture[2];
    // Width comes first, then height. Without the field both film sizes stay as they are, so the
    // array needs no preset.
    if (ReadV5Numbers(file, "CameraAperture", aperture, 2)) {
        camera.SetFilmWidth(aperture[0]);
        camera.SetFilmHeight(aperture[1]);
    }
    camera.SetFilmSqueezeRatio(ReadStoredNumberField(file, "SqueezeRatio", 0.0));
    // The prefix has to go before the comparison, because the list holds bare names and the match
    // is exact.
    const char* filmFormat = RemoveNameSpacePrefix(file.ReadStringField("ApertureFormat", ""));
    // There are three outcomes: an empty text gives 3, a listed name its position, such as 11 for
    // "Imax", and an unlisted name 0.
    camera.SetFilmFormat(*filmFormat ? V5FormatNumber(filmFormat, kV5FilmFormats) : kV5DefaultFilmFormat);
    camera.SetNearPlane(ReadStoredNumberField(file, "NearPlane", 10.0));
    camera.SetFarPlane(ReadStoredNumberField(file, "FarPlane", 4000.0));
    // Version 209 still stores the angle and 210 the focal length. One of the two is written here
    // and the other is not touched.
    if (version < kV5FirstFocalLengthVersion)
        FbxStoreDouble(camera.FieldOfView, ReadStoredNumberField(file, "Aperture", 0.0));
    else
        FbxStoreDouble(camera.FocalLength, ReadStoredNumberField(file, "FocalLength", 35.0));
    StoreV5NumberIfPresent(file, "FieldOfViewXProperty", camera.FieldOfViewX);
    StoreV5NumberIfPresent(file, "FieldOfViewYProperty", camera.FieldOfViewY);
    StoreV5NumberIfPresent(file, "OpticalCenterXProperty", camera.OpticalCenterX);
    StoreV5NumberIfPresent(file, "OpticalCenterYProperty", camera.OpticalCenterY);
    StoreV5NumberIfPresent(file, "TurnTable", camera.TurnTable);
}

void ReadV5CameraBackground(FbxFieldFile& file, FbxCamera& camera, int32_t version,
                            FbxNameTable* cameraBackgrounds) {
    // From version 200 on the media name is all that is read, and the camera is not entered in the
    // table.
    if (version >= kV5FirstMediaVersion) {
        camera.SetBackgroundFileName(file.ReadStringField("Media", ""));
        return;
    }
    // Both fields are tried. When a file has both, the second one wins, because it writes the same
    // file name again.
    for (const char* field : {"BackgroundTexture", "VideoClipTexture"}) {
        if (!file.OpenReadField(field)) continue;
        camera.SetBackgroundRelativeFileName(file.ReadStringValue());
        file.CloseReadField();
    }
    // The name is asked back from the camera, so with neither field present it is the one the
    // camera held before. It is entered in the table together with the camera, unless the caller
    // gave no table.
    const char* texture = camera.GetBackgroundRelativeFileName();
    if (texture && cameraBackgrounds) cameraBackgrounds->Add(texture, &camera);
}

// The fields read here have defaults that are stored when they are missing, so the properties
// written do not depend on what the camera held before.
void ReadV5CameraDisplay(FbxFieldFile& file, FbxCamera& camera) {
    FbxStoreInt(camera.ViewFrustumBackPlaneMode, ReadStoredIntField(file, "ViewFrustumPlane", 2));
    FbxStoreBool(camera.ShowFrontplate, ReadV5Bool(file, "ForegroundTransparent", true));
    FbxStoreDouble(camera.BackgroundAlphaTreshold, ReadStoredNumberField(file, "BackgroundTreshold", 0.5));
    // Four switches are packed into one number. The default 6 is 2 + 4, which turns centre and
    // keep ratio on and leaves fit and crop off; a stored 9 is 1 + 8 and gives fit and crop
    // instead.
    const int32_t displayMode = ReadStoredIntField(file, "DisplayMode", 6);
    FbxStoreBool(camera.BackPlateFitImage, (displayMode & 1) != 0);
    FbxStoreBool(camera.BackPlateCenter, (displayMode & 2) != 0);
    FbxStoreBool(camera.BackPlateKeepRatio, (displayMode & 4) != 0);
    FbxStoreBool(camera.BackPlateCrop, (displayMode & 8) != 0);
    FbxStoreDouble(camera.BackPlaneDistance, ReadStoredNumberField(file, "ViewFrustumPlaneDistance", 100.0));
    FbxStoreInt(camera.BackPlaneDistanceMode, ReadStoredIntField(file, "ViewFrustumPlaneDistanceMode", 0));
    FbxStoreBool(camera.ViewCameraToLookAt, ReadV5Bool(file, "ViewLookAt", true));
    FbxStoreBool(camera.ViewFrustumNearFarPlane, ReadV5Bool(file, "ViewFrustum", false));
    FbxStoreBool(camera.ShowGrid, ReadV5Bool(file, "ShowGrid", true));
    FbxStoreBool(camera.ShowAzimut, ReadV5Bool(file, "ShowAzimut", true));
    FbxStoreBool(camera.ShowName, ReadV5Bool(file, "ShowName", true));
    FbxStoreBool(camera.ShowTimeCode, ReadV5Bool(file, "ShowTimeCode", false));
    FbxStoreBool(camera.DisplaySafeArea, ReadV5Bool(file, "DisplaySafeArea", false));
    FbxStoreInt(camera.SafeAreaDisplayStyle, ReadStoredIntField(file, "SafeAreaStyle", 1));
    FbxStoreBool(camera.DisplaySafeAreaOnRender, ReadV5Bool(file, "DisplaySafeAreaOnRender", false));
}

// The attribute becomes the node's and a member of the scene.
void AttachV5Attribute(FbxScene* scene, FbxNode& node, FbxNodeAttribute* attribute) {
    node.SetNodeAttribute(attribute);
    // Without a scene the attribute still becomes the node's; it is just not attached to any
    // scene.
    if (scene) scene->AttachSourceObject(attribute);
}

// An early-layout mesh holds its materials inline. Its material element binds to the
// node as the mesh joins it but hands its items over only when next written: the node
// takes them now, in the element's order, which the polygons' indexes follow.
void HandInlineMaterialsToNode(FbxMesh& mesh) {
    for (int32_t i = 0; i < mesh.MaterialChannelCount(); ++i) {
        FbxLayerChannelArray& direct = mesh.MaterialChannelAt(i)->GetDirectArray();
        // Nothing is changed between taking and giving back the write access; asking for it is
        // what makes the element hand its items over. It is given back only when it was granted,
        // and empty arrays are left out as they have nothing to pass on.
        if (direct.GetCount() > 0 && direct.AcquireWrite()) direct.ReleaseWrite();
    }
}

// The attribute of the type, attached; null when the type has none or its geometry
// was refused. `userProperties` tells whether the model's user properties follow.
FbxNodeAttribute* ReadV5TypedAttribute(FbxFileReaderV5& reader, FbxScene* scene, FbxNode& node,
                                       const FbxCharString& type, bool typed, bool& userProperties) {
    FbxFieldFile& file = *reader.GetFieldFile();
    FbxObjectManager* manager = &reader.GetManager();
    // On by default, and turned off below for a refused mesh, a camera switcher and an unknown
    // type.
    userProperties = true;
    // A model without a "Type" field is read as a mesh. The presence of the field decides, not its
    // text.
    if (!typed) {
        FbxMesh* mesh = FbxMesh::Create(manager, "");
        if (!mesh) return nullptr;
        // A refused mesh is left out of the node; the manager still holds it.
        if (!ReadLegacyGeometryV5(FbxV5FileSectionContext(reader, scene), *mesh)) {
            userProperties = false;
            return nullptr;
        }
        AttachV5Attribute(scene, node, mesh);
        // This must follow the attachment, because the materials go to the node the mesh has
        // joined, and before that there is none to take them.
        if (file.IsEarlyLayout()) HandInlineMaterialsToNode(*mesh);
        return mesh;
    }
    // One lookup serves the marker and the skeleton. It may give null, and a negative number in
    // the entry means that the type is not of that sort, so both have to be tested.
    const FbxAttributeKind* kind = FbxAttributeKindOf(type);
    if (type.EqualsText("Null")) {
        FbxNull* null = FbxNull::Create(manager, "");
        if (!null) return nullptr;
        FbxReadNullSizeFields(file, *null);
        AttachV5Attribute(scene, node, null);
        return null;
    }
    if (kind && kind->markerType >= 0) {
        FbxMarker* marker = FbxMarker::Create(manager, "");
        if (!marker) return nullptr;
        marker->SetType(kind->markerType);
        AttachV5Attribute(scene, node, marker);
        FbxReadMarkerFields(file, *marker, false);
        return marker;
    }
    if (kind && kind->skeletonType >= 0) {
        FbxSkeleton* skeleton = FbxSkeleton::Create(manager, "");
        if (!skeleton) return nullptr;
        skeleton->SetSkeletonType(kind->skeletonType);
        FbxReadSkeletonFields(file, *skeleton, kind->fields);
        AttachV5Attribute(scene, node, skeleton);
        return skeleton;
    }
    if (type.EqualsText("Nurb")) {
        FbxNurbs* nurbs = FbxNurbs::Create(manager, "");
        if (!nurbs) return nullptr;
        // The read is not tested here, in contrast to the mesh: a nurbs, like the patch below,
        // joins the node in any case.
        ReadLegacyNurbsV5(FbxV5FileSectionContext(reader, scene), *nurbs);
        AttachV5Attribute(scene, node, nurbs);
        return nurbs;
    }
    if (type.EqualsText("Patch")) {
        FbxPatch* patch = FbxPatch::Create(manager, "");
        if (!patch) return nullptr;
        ReadLegacyPatchV5(FbxV5FileSectionContext(reader, scene), *patch);
        AttachV5Attribute(scene, node, patch);
        return patch;
    }
    if (type.EqualsText("Light")) {
        FbxLight* light = FbxLight::Create(manager, "");
        if (!light) return nullptr;
        AttachV5Attribute(scene, node, light);
        FbxReadLegacyLightFields(file, *light);
        return light;
    }
    if (type.EqualsText("Camera")) {
        FbxCamera* camera = FbxCamera::Create(manager, "");
        if (!camera) return nullptr;
        // The table goes along so that an early-layout camera with a texture as its background can
        // be entered in it while its fields are read.
        FbxV5ReadCamera(file, *camera, &reader.GetCameraBackgroundTable());
        AttachV5Attribute(scene, node, camera);
        return camera;
    }
    // The types above leave the flag on. From here it is off for the switcher and for unknown
    // types, and only the optical reference turns it on again.
    userProperties = false;
    if (type.EqualsText("CameraSwitcher")) {
        FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(manager, "");
        if (!switcher) return nullptr;
        AttachV5Attribute(scene, node, switcher);
        // The node is asked again for its attribute, and the fields go into the switcher it holds
        // now. When it holds none, they are not read, and the one created above is returned all
        // the same.
        if (auto* attached = dynamic_cast<FbxCameraSwitcher*>(node.GetNodeAttribute()))
            FbxReadCameraSwitcherFields(file, *attached);
        return switcher;
    }
    if (type.EqualsText("Optical")) {
        FbxOpticalReference* optical = FbxOpticalReference::Create(manager, "");
        if (!optical) return nullptr;
        AttachV5Attribute(scene, node, optical);
        userProperties = true;
        return optical;
    }
    // An unknown type leaves the node without an attribute, which the caller does not treat as a
    // failure.
    return nullptr;
}

}  // namespace

// The model's block must be the current one. Position, up vector, look-at point, the two show
// switches, the audio colour and the zoom are read in either layout; frame, background, display,
// frame colour and lens only in the early one.
void FbxV5ReadCamera(FbxFieldFile& file, FbxCamera& camera, FbxNameTable* cameraBackgrounds) {
    // The camera's version is the block's first "Version", which the model read
    // already took: the block is read again from its start.
    file.RewindReadBlock();
    const int32_t version = ReadStoredIntField(file, "Version", 0);
    const bool old = file.IsEarlyLayout();
    double v[3];
    // These three vectors have no fallback: a missing field leaves the camera's own value. Sharing
    // `v` does no harm, because it is stored only after a read that has filled it.
    if (ReadV5Numbers(file, "Position", v, 3)) FbxStoreVector(camera.Position, v[0], v[1], v[2]);
    if (ReadV5Numbers(file, "Up", v, 3)) FbxStoreVector(camera.UpVector, v[0], v[1], v[2]);
    if (ReadV5Numbers(file, "LookAt", v, 3)) FbxStoreVector(camera.InterestPosition, v[0], v[1], v[2]);
    if (old) {
        ReadV5CameraFrame(file, camera, version);
        ReadV5CameraBackground(file, camera, version, cameraBackgrounds);
        ReadV5CameraDisplay(file, camera);
    }
    FbxStoreBool(camera.ShowInfoOnMoving, ReadV5Bool(file, "ShowInfoOnMoving", true));
    FbxStoreBool(camera.ShowAudio, ReadV5Bool(file, "ShowAudio", false));
    if (old) {
        // Black is preset for a missing field, and the store follows either way.
        double background[3] = {0.0, 0.0, 0.0};
        ReadV5Numbers(file, "BackGroundColor", background, 3);
        FbxStoreVector(camera.BackgroundColor, background[0], background[1], background[2]);
    }
    StoreV5VectorOr(file, "AudioColor", camera.AudioColor, 0.0, 1.0, 0.0);
    FbxStoreDouble(camera.OrthoZoom, ReadStoredNumberField(file, "CameraOrthoZoom", 1.0));
    if (!old) return;
    FbxStoreBool(camera.UseFrameColor, ReadV5Bool(file, "UseFrameColor", false));
    // A grey of 0.3 in all three channels is stored when the field is missing.
    double frame[3] = {0.3, 0.3, 0.3};
    ReadV5Numbers(file, "FrameColor", frame, 3);
    FbxStoreVector(camera.FrameColor, frame[0], frame[1], frame[2]);
    ReadV5CameraAndLens(file, camera);
}

void FbxV5ReadCameraSwitcherSection(FbxFieldFile& file, FbxScene& scene) {
    // Without the section the scene's switcher stays as it is, and none is created here in any
    // case.
    if (!file.OpenReadField("Switcher")) return;
    FbxSceneCameraSettings* cameras = scene.GetCameraSettings();
    FbxCameraSwitcher* switcher = cameras ? cameras->GetCameraSwitcher() : nullptr;
    // Without a switcher of its own the scene skips the block.
    if (switcher && file.EnterReadBlock()) {
        FbxReadCameraSwitcherFields(file, *switcher);
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

// Takes the model's type, builds the attribute for it and lets the user properties follow where
// the type allows them.
bool FbxV5ReadNodeAttribute(FbxFileReaderV5& reader, FbxScene* scene, FbxNode& node) {
    FbxFieldFile& file = *reader.GetFieldFile();
    FbxCharString type;
    // The flag is kept beside the text, since a missing field means a mesh, while a text that fits
    // nothing means no attribute at all.
    const bool typed = file.OpenReadField("Type");
    if (typed) {
        type = FbxCharString(file.ReadStringValue());
        file.CloseReadField();
    }
    bool userProperties = false;
    FbxNodeAttribute* attribute = ReadV5TypedAttribute(reader, scene, node, type, typed, userProperties);
    // Three things must hold: an attribute came out, its type lets user properties follow, and the
    // block has the early layout. The properties are read for the node, not for the attribute.
    if (attribute && userProperties && file.IsEarlyLayout()) reader.ReadUserProperties(node);
    // True even when no attribute came out, so an unknown type or a refused mesh does not show in
    // the result.
    return true;
}

}  // namespace vuvuvu
