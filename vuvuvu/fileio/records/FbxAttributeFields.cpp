// Node attribute fields shared by the FBX 7 and the legacy readers.

#include "vuvuvu/fileio/records/internal/FbxAttributeFields.h"

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/objects/FbxRgba.h"
#include "vuvuvu/scenegraph/FbxCachedEffect.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraStereo.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxLODGroup.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxMarker.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxOpticalReference.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

using Fields = FbxAttributeFieldKind;

// Rows are positional, so a new one must follow the member order of FbxAttributeKind. Subtypes
// that share a class differ in the marker type or the skeleton type, the two integer columns:
// "Root" and "Limb" both give FbxSkeleton, with eRoot and eLimb. A row whose class has no use for
// one of these columns carries -1 there. The Fields value says which group of record fields
// belongs to the subtype.
constexpr FbxAttributeKind kAttributeKinds[] = {
    {"CachedEffect", &FbxCachedEffect::ClassId, nullptr, -1, -1, Fields::eNone, true},
    {"LodGroup", &FbxLODGroup::ClassId, nullptr, -1, -1, Fields::eNone, false},
    {"Null", &FbxNull::ClassId, nullptr, -1, -1, Fields::eNullSize, false},
    {"Light", &FbxLight::ClassId, "VAZULightDefinition", -1, -1, Fields::eNone, false},
    {"Camera", &FbxCamera::ClassId, nullptr, -1, -1, Fields::eCamera, false},
    {"CameraStereo", &FbxCameraStereo::ClassId, nullptr, -1, -1, Fields::eCameraStereo, false},
    {"CameraSwitcher", &FbxCameraSwitcher::ClassId, nullptr, -1, -1, Fields::eSwitcher, false},
    {"Optical", &FbxOpticalReference::ClassId, nullptr, -1, -1, Fields::eNone, false},
    {"Marker", &FbxMarker::ClassId, nullptr, FbxMarker::eStandard, -1, Fields::eMarker, false},
    {"OpticalMarker", &FbxMarker::ClassId, nullptr, FbxMarker::eOptical, -1, Fields::eMarker, false},
    {"IKEffector", &FbxMarker::ClassId, nullptr, FbxMarker::eEffectorIK, -1, Fields::eMarker, false},
    {"FKEffector", &FbxMarker::ClassId, nullptr, FbxMarker::eEffectorFK, -1, Fields::eMarker, false},
    {"Root", &FbxSkeleton::ClassId, nullptr, -1, FbxSkeleton::eRoot, Fields::eRoot, false},
    {"Effector", &FbxSkeleton::ClassId, nullptr, -1, FbxSkeleton::eEffector, Fields::eNone, false},
    {"Limb", &FbxSkeleton::ClassId, nullptr, -1, FbxSkeleton::eLimb, Fields::eLimb, false},
    {"LimbNode", &FbxSkeleton::ClassId, nullptr, -1, FbxSkeleton::eLimbNode, Fields::eLimbNode, false},
};

// The numbers of a named field of the current block; false, out untouched, when absent.
bool ReadNumbersField(FbxFieldFile& file, const char* name, double* out, int32_t count) {
    // Count values are read without a look at how many the field holds, so out needs room for
    // count numbers.
    if (!file.OpenReadField(name)) return false;
    for (int32_t i = 0; i < count; ++i) out[i] = ReadStoredNumber(file);
    file.CloseReadField();
    return true;
}

// Runs read inside the record's "Properties" block; false without one.
template <typename Read>
bool InPropertiesBlock(FbxFieldFile& file, Read read) {
    // The result tells whether the field is there, not whether read ran: a "Properties" field
    // whose block cannot be entered still answers true, and the caller then skips its fallback for
    // records without the block.
    if (!file.OpenReadField("Properties")) return false;
    if (file.EnterReadBlock()) {
        read();
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    return true;
}

// A missing field leaves its property as it was. The colour array needs no start value, because it
// is used only after all three numbers were read.
void ReadSkeletonProperties(FbxFieldFile& file, FbxSkeleton& skeleton, bool withColor) {
    double size = 0.0;
    if (ReadNumbersField(file, "Size", &size, 1)) FbxStoreDouble(skeleton.Size, size);
    double color[3];
    if (withColor && ReadNumbersField(file, "Color", color, 3))
        skeleton.SetLimbNodeColor(FbxRgba(color[0], color[1], color[2], 1.0));
}

// The colour's components from the "Default" of the "X", "Y" and "Z" channels under
// the first "Color" channel of the record.
void ReadMarkerChannelColor(FbxFieldFile& file, double color[3]) {
    // Each pass takes the next "Channel" record. Its name has to be read before its block is
    // entered, and every opened field is closed again whether or not the name matched.
    while (file.OpenReadField("Channel")) {
        const bool isColor = FbxCharString(RemoveNameSpacePrefix(file.ReadStringValue())).EqualsText("Color");
        if (isColor && file.EnterReadBlock()) {
            while (file.OpenReadField("Channel")) {
                const FbxCharString axis(RemoveNameSpacePrefix(file.ReadStringValue()));
                const int32_t component = axis.EqualsText("X")   ? 0
                                          : axis.EqualsText("Y") ? 1
                                          : axis.EqualsText("Z") ? 2
                                                                 : -1;
                if (component >= 0 && file.EnterReadBlock()) {
                    // The present component serves as the default, so a channel without "Default"
                    // keeps what the caller put there. A start colour of 1, 0, 0 with only a "Y"
                    // channel of 0.5 ends as 1, 0.5, 0.
                    color[component] = ReadStoredNumberField(file, "Default", color[component]);
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
        if (isColor) break;
    }
    // The search for channels has moved the read position forward; back at the start, the caller
    // can still find the record's other fields by name.
    file.RewindReadBlock();
}

}  // namespace

// The answer points into the static table, so it stays valid and is not the caller's to free. An
// unknown subtype gives null.
const FbxAttributeKind* FbxAttributeKindOf(const FbxCharString& subtype) {
    for (const FbxAttributeKind& kind : kAttributeKinds) {
        if (subtype.EqualsText(kind.subtype)) return &kind;
    }
    return nullptr;
}

// "LimbLength" is taken from the record's own level, and for eLimb only. Size and colour come from
// the "Properties" block; where that field exists, the size at the record's level is not looked
// at.
void FbxReadSkeletonFields(FbxFieldFile& file, FbxSkeleton& skeleton, FbxAttributeFieldKind fields) {
    if (fields == Fields::eLimb) {
        double length = 0.0;
        if (ReadNumbersField(file, "LimbLength", &length, 1)) FbxStoreDouble(skeleton.LimbLength, length);
    }
    const bool withColor = fields != Fields::eRoot;
    if (InPropertiesBlock(file, [&] { ReadSkeletonProperties(file, skeleton, withColor); })) return;
    // Older limb nodes kept their size at the record's level, in hundredths.
    double size = 0.0;
    // A stored 0.5 becomes a Size of 50.
    if (fields == Fields::eLimbNode && ReadNumbersField(file, "Size", &size, 1))
        FbxStoreDouble(skeleton.Size, size * 100.0);
}

// There is no fallback here: without the block or its "Size" the null keeps the size it has.
void FbxReadNullSizeFields(FbxFieldFile& file, FbxNull& null) {
    InPropertiesBlock(file, [&] {
        double size = 0.0;
        if (ReadNumbersField(file, "Size", &size, 1)) FbxStoreDouble(null.Size, size);
    });
}

// The marker's type must be set before the call, since it decides whether the IK fields are read.
// Fields of the "Properties" block fall back on the marker's present values, so an incomplete
// record changes only what it names.
void FbxReadMarkerFields(FbxFieldFile& file, FbxMarker& marker, bool withPull) {
    double color[3] = {};
    marker.Color.GetValueTyped(color, FbxValueType::Vector);
    const bool inBlock = InPropertiesBlock(file, [&] {
        FbxStoreInt(marker.LookProperty,
                    ReadStoredIntField(file, "Look", FbxAttributeInt(marker.LookProperty)));
        FbxStoreDouble(marker.Size, ReadStoredNumberField(file, "Size", FbxAttributeDouble(marker.Size)));
        ReadNumbersField(file, "Color", color, 3);
        double pivot[3];
        if (ReadNumbersField(file, "IKPivot", pivot, 3))
            FbxStoreVector(marker.IKPivot, pivot[0], pivot[1], pivot[2]);
        const int32_t showLabel = FbxAttributeBool(marker.ShowLabel) ? 1 : 0;
        FbxStoreBool(marker.ShowLabel, ReadStoredIntField(file, "ShowLabel", showLabel) != 0);
    });
    // A record without the block can still give its colour, through its channels. Either way color
    // began as the marker's own, so storing it below is harmless when neither place held one.
    if (!inBlock) ReadMarkerChannelColor(file, color);
    FbxStoreVector(marker.Color, color[0], color[1], color[2]);
    if (marker.GetType() != FbxMarker::eEffectorIK) return;
    // Unlike the fields above, an absent reach or pull value is set to 0 and does not keep the
    // marker's present value.
    marker.SetIKReachTranslation(ReadStoredNumberField(file, "IKReachTranslation", 0.0));
    marker.SetIKReachRotation(ReadStoredNumberField(file, "IKReachRotation", 0.0));
    if (withPull) {
        marker.SetIKPull(ReadStoredNumberField(file, "IKPull", 0.0));
        marker.SetIKPullHips(ReadStoredNumberField(file, "IKPullHips", 0.0));
    }
    // An effector that was already of its kind before the read, say an instance of a
    // referenced one, may lack some: every IK effector leaves with all it reads.
    static const struct {
        const char* name;
        const FbxDataTypeRef* type;
        bool pull;
    } kIKProperties[] = {{"IK Reach Translation", &FbxIKReachTranslationDataType, false},
                         {"IK Reach Rotation", &FbxIKReachRotationDataType, false},
                         {"IK Pull", &FbxNumberDataType, true},
                         {"IK Pull Hips", &FbxNumberDataType, true}};
    for (const auto& ik : kIKProperties) {
        if (ik.pull && !withPull) continue;
        // A property that is already there is left alone, so reading a marker twice adds no second
        // one of the same name.
        if (marker.RootProperty().FindChildByName(ik.name, FbxNameMatch::eExact).IsValid()) continue;
        const FbxPropertyRef added =
            FbxPropertyRef::CreateDynamic(&marker, *ik.type, ik.name, "", true, nullptr);
        if (added.IsValid()) added.SetFlag(eFbxPropertyAnimatable, true);
    }
}

void FbxReadCameraFields(FbxFieldFile& file, FbxCamera& camera) {
    ReadStoredIntField(file, "Version", 0);
    // Position, up vector and look-at point are replaced only when the record holds them. The
    // values after them are stored on every read, whatever the camera held before.
    double vector[3];
    if (ReadNumbersField(file, "Position", vector, 3))
        FbxStoreVector(camera.Position, vector[0], vector[1], vector[2]);
    if (ReadNumbersField(file, "Up", vector, 3))
        FbxStoreVector(camera.UpVector, vector[0], vector[1], vector[2]);
    if (ReadNumbersField(file, "LookAt", vector, 3))
        FbxStoreVector(camera.InterestPosition, vector[0], vector[1], vector[2]);
    // These are set from the record or its defaults, before the properties.
    FbxStoreBool(camera.ShowInfoOnMoving, ReadStoredIntField(file, "ShowInfoOnMoving", 1) != 0);
    FbxStoreBool(camera.ShowAudio, ReadStoredIntField(file, "ShowAudio", 0) != 0);
    // Green stays when "AudioColor" is absent, because ReadNumbersField then leaves the array
    // untouched.
    double audioColor[3] = {0.0, 1.0, 0.0};
    ReadNumbersField(file, "AudioColor", audioColor, 3);
    FbxStoreVector(camera.AudioColor, audioColor[0], audioColor[1], audioColor[2]);
    FbxStoreDouble(camera.OrthoZoom, ReadStoredNumberField(file, "CameraOrthoZoom", 1.0));
}

void FbxReadCameraSwitcherFields(FbxFieldFile& file, FbxCameraSwitcher& switcher) {
    switcher.SetCameraIndex(ReadStoredIntField(file, "CameraId", 0));
    // The old names go even when the record has no "CameraIndexName", so the list never mixes
    // names of an earlier read with those of this one.
    switcher.ClearCameraNames();
    if (file.OpenReadField("CameraIndexName")) {
        // The names are the values of one field; each ReadStringValue call takes the next, which
        // keeps them in file order.
        const int32_t count = file.ValueCount();
        for (int32_t i = 0; i < count; ++i)
            switcher.AddCameraName(RemoveNameSpacePrefix(file.ReadStringValue()));
        file.CloseReadField();
    }
}

// Whether it could be written is not looked at: the read goes on either way.
void FbxExtractStereoPrecomp(FbxFieldFile& file, const FbxCameraStereo& stereo, bool extract,
                             const FbxIOSettings* settings) {
    // These are local copies and the stereo camera is const, so whatever the extraction does to
    // the names does not reach its properties.
    FbxCharString name = stereo.PrecompFileName.GetStringValue();
    FbxCharString relativeName = stereo.RelativePrecompFileName.GetStringValue();
    // Opening the field comes last in the condition: the early return is then taken only while no
    // field is open, and the close at the end matches exactly one open.
    if (!extract || name.IsEmpty() || relativeName.IsEmpty() || !file.OpenReadField("PrecompFileContent"))
        return;
    // Without settings, or with an empty option, MediaFolder gets null in place of a requested
    // folder.
    const FbxCharString requested =
        settings ? settings->GetStringOption(kFbxImportExtractFolder, "") : FbxCharString();
    const FbxCharString folder = file.MediaFolder(true, requested.IsEmpty() ? nullptr : requested.Text());
    bool written = false;
    file.ExtractEmbeddedFile(name, relativeName, folder.IsEmpty() ? nullptr : folder.Text(), &written,
                             const_cast<FbxClassHandle*>(&FbxCameraStereo::ClassId));
    file.CloseReadField();
}

}  // namespace vuvuvu
