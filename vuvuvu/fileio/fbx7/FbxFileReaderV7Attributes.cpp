// Node attributes ("NodeAttribute" records): the class the subtype names, the
// legacy fields of its kind, then its properties. The attribute joins its node
// later, through the connections.

#include <cmath>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/FbxDynArray.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/fbx7/FbxObjectFactory.h"
#include "vuvuvu/fileio/fbx7/FbxStoredValues.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/objects/FbxRgba.h"
#include "vuvuvu/scenegraph/FbxAttributeDeclare.h"
#include "vuvuvu/scenegraph/FbxCachedEffect.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraStereo.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxLODGroup.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxMarker.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxOpticalReference.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace vuvuvu {
namespace {

constexpr char kOptionExtractFolder[] = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

enum class AttributeFields {
    eNone,
    eNullSize,
    eCamera,
    eCameraStereo,
    eSwitcher,
    eMarker,
    eRoot,
    eLimb,
    eLimbNode
};

// One row per subtype, first match; a subtype without a row takes a class resolved
// below FbxNodeAttribute. A kind of -1 sets none.
struct AttributeKind {
    const char* subtype;
    const FbxClassHandle* objectClass;
    const char* className;
    int32_t markerType;
    int32_t skeletonType;
    AttributeFields fields;
};

constexpr AttributeKind kAttributeKinds[] = {
    {"CachedEffect", &FbxCachedEffect::ClassId, nullptr, -1, -1, AttributeFields::eNone},
    {"LodGroup", &FbxLODGroup::ClassId, nullptr, -1, -1, AttributeFields::eNone},
    {"Null", &FbxNull::ClassId, nullptr, -1, -1, AttributeFields::eNullSize},
    {"Light", &FbxLight::ClassId, "VAZULightDefinition", -1, -1, AttributeFields::eNone},
    {"Camera", &FbxCamera::ClassId, nullptr, -1, -1, AttributeFields::eCamera},
    {"CameraStereo", &FbxCameraStereo::ClassId, nullptr, -1, -1, AttributeFields::eCameraStereo},
    {"CameraSwitcher", &FbxCameraSwitcher::ClassId, nullptr, -1, -1, AttributeFields::eSwitcher},
    {"Optical", &FbxOpticalReference::ClassId, nullptr, -1, -1, AttributeFields::eNone},
    {"Marker", &FbxMarker::ClassId, nullptr, FbxMarker::eStandard, -1, AttributeFields::eMarker},
    {"OpticalMarker", &FbxMarker::ClassId, nullptr, FbxMarker::eOptical, -1, AttributeFields::eMarker},
    {"IKEffector", &FbxMarker::ClassId, nullptr, FbxMarker::eEffectorIK, -1, AttributeFields::eMarker},
    {"FKEffector", &FbxMarker::ClassId, nullptr, FbxMarker::eEffectorFK, -1, AttributeFields::eMarker},
    {"Root", &FbxSkeleton::ClassId, nullptr, -1, FbxSkeleton::eRoot, AttributeFields::eRoot},
    {"Effector", &FbxSkeleton::ClassId, nullptr, -1, FbxSkeleton::eEffector, AttributeFields::eNone},
    {"Limb", &FbxSkeleton::ClassId, nullptr, -1, FbxSkeleton::eLimb, AttributeFields::eLimb},
    {"LimbNode", &FbxSkeleton::ClassId, nullptr, -1, FbxSkeleton::eLimbNode, AttributeFields::eLimbNode},
};

const AttributeKind* KindOfSubtype(const FbxCharString& subtype) {
    for (const AttributeKind& kind : kAttributeKinds) {
        if (subtype.EqualsText(kind.subtype)) return &kind;
    }
    return nullptr;
}

// The numbers of a named field of the current block; false, out untouched, when absent.
bool ReadNumbersField(FbxFieldFile& file, const char* name, double* out, int32_t count) {
    if (!file.OpenReadField(name)) return false;
    for (int32_t i = 0; i < count; ++i) out[i] = ReadStoredNumber(file);
    file.CloseReadField();
    return true;
}

// Runs read inside the record's "Properties" block; false without one.
template <typename Read>
bool InPropertiesBlock(FbxFieldFile& file, Read read) {
    if (!file.OpenReadField("Properties")) return false;
    if (file.EnterReadBlock()) {
        read();
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    return true;
}

void ReadSkeletonProperties(FbxFieldFile& file, FbxSkeleton& skeleton, bool withColor) {
    double size = 0.0;
    if (ReadNumbersField(file, "Size", &size, 1)) FbxStoreDouble(skeleton.Size, size);
    double color[3];
    if (withColor && ReadNumbersField(file, "Color", color, 3))
        skeleton.SetLimbNodeColor(FbxRgba(color[0], color[1], color[2], 1.0));
}

void ReadSkeletonFields(FbxFieldFile& file, FbxSkeleton& skeleton, AttributeFields fields) {
    if (fields == AttributeFields::eLimb) {
        double length = 0.0;
        if (ReadNumbersField(file, "LimbLength", &length, 1)) FbxStoreDouble(skeleton.LimbLength, length);
    }
    const bool withColor = fields != AttributeFields::eRoot;
    if (InPropertiesBlock(file, [&] { ReadSkeletonProperties(file, skeleton, withColor); })) return;
    // Older limb nodes kept their size at the record's level, in hundredths.
    double size = 0.0;
    if (fields == AttributeFields::eLimbNode && ReadNumbersField(file, "Size", &size, 1))
        FbxStoreDouble(skeleton.Size, size * 100.0);
}

// The colour's components from the "Default" of the "X", "Y" and "Z" channels under
// the first "Color" channel of the record.
void ReadMarkerChannelColor(FbxFieldFile& file, double color[3]) {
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
    file.RewindReadBlock();
}

// The name a camera is matched by: its own, else its first node's.
const char* CameraMatchName(const FbxObject& camera) {
    if (*camera.GetName()) return camera.GetName();
    for (int32_t i = 0; i < camera.GetDestinationObjectCount(); ++i) {
        const FbxObject* destination = camera.GetDestinationObject(i);
        if (destination->IsA(FbxNode::ClassId)) return destination->GetName();
    }
    return "";
}

}  // namespace

void FbxFileReaderV7::ReadNodeAttributeRecord(const FbxObjectRecord& record) {
    if (FbxObject* attribute = ReadNodeAttribute(record.subtype, record.name, record.id, record.referenced))
        Keep(record.document, record.id, attribute);
}

FbxObject* FbxFileReaderV7::ReadNodeAttribute(const FbxCharString& subtype, const FbxCharString& name,
                                              int64_t id, FbxObject* referenced) {
    if (id == 0) return nullptr;
    FbxFileReaderV7Private& state = *mPrivate;
    FbxObjectManager& manager = *state.manager;
    FbxFieldFile& file = *state.fieldFile;
    const AttributeKind* kind = KindOfSubtype(subtype);
    FbxObject* attribute = nullptr;
    if (kind) {
        attribute = CreateOrReuseReadObjectOf(*kind->objectClass, manager, name.Text(), referenced,
                                              state.templates, nullptr, kind->className);
    } else if (const FbxClassHandle resolved =
                   ResolveReadClass<FbxNodeAttribute>(FbxCharString("NodeAttribute"), subtype, manager)) {
        if (referenced) {
            attribute =
                CreateOrReuseReadObjectByClass(manager, name.Text(), referenced, resolved, state.templates);
        } else {
            attribute = manager.CreateObjectOfClass(resolved, name.Text());
            state.templates.ApplyTemplate(attribute);
        }
    }
    if (!attribute) return nullptr;

    const AttributeFields fields = kind ? kind->fields : AttributeFields::eNone;
    if (kind && kind->markerType >= 0) static_cast<FbxMarker*>(attribute)->SetType(kind->markerType);
    if (kind && kind->skeletonType >= 0) {
        FbxSkeleton& skeleton = *static_cast<FbxSkeleton*>(attribute);
        skeleton.SetSkeletonType(kind->skeletonType);
        ReadSkeletonFields(file, skeleton, fields);
    }
    switch (fields) {
        case AttributeFields::eNullSize:
            ReadNullSize(*attribute);
            break;
        case AttributeFields::eCamera:
            ReadCamera(*attribute);
            break;
        case AttributeFields::eCameraStereo:
            ReadCameraStereo(*attribute);
            break;
        case AttributeFields::eSwitcher:
            ReadCameraSwitcher(*static_cast<FbxCameraSwitcher*>(attribute));
            break;
        case AttributeFields::eMarker:
            ReadMarker(*attribute);
            break;
        default:
            break;
    }
    ReadObjectProperties(*attribute);
    if (fields == AttributeFields::eCameraStereo) ReadCameraStereoPrecomp(*attribute);
    return attribute;
}

bool FbxFileReaderV7::ReadNullSize(FbxObject& attribute) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    InPropertiesBlock(file, [&] {
        double size = 0.0;
        if (ReadNumbersField(file, "Size", &size, 1))
            FbxStoreDouble(static_cast<FbxNull&>(attribute).Size, size);
    });
    return true;
}

bool FbxFileReaderV7::ReadCamera(FbxObject& attribute) {
    FbxCamera& camera = static_cast<FbxCamera&>(attribute);
    FbxFieldFile& file = *mPrivate->fieldFile;
    ReadStoredIntField(file, "Version", 0);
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
    double audioColor[3] = {0.0, 1.0, 0.0};
    ReadNumbersField(file, "AudioColor", audioColor, 3);
    FbxStoreVector(camera.AudioColor, audioColor[0], audioColor[1], audioColor[2]);
    FbxStoreDouble(camera.OrthoZoom, ReadStoredNumberField(file, "CameraOrthoZoom", 1.0));
    return true;
}

bool FbxFileReaderV7::ReadCameraStereo(FbxObject&) {
    ReadStoredIntField(*mPrivate->fieldFile, "Version", 0);
    return true;
}

// Written only inside the media folder, under the field file's rules for embedded
// files; whether it could be is not looked at.
bool FbxFileReaderV7::ReadCameraStereoPrecomp(FbxObject& attribute) {
    const FbxCameraStereo& stereo = static_cast<const FbxCameraStereo&>(attribute);
    FbxFieldFile& file = *mPrivate->fieldFile;
    FbxCharString name = stereo.PrecompFileName.GetStringValue();
    FbxCharString relativeName = stereo.RelativePrecompFileName.GetStringValue();
    if (!IsReadOptionOn(eExtractEmbeddedData) || name.IsEmpty() || relativeName.IsEmpty() ||
        !file.OpenReadField("PrecompFileContent"))
        return true;
    const FbxIOSettings* settings = GetIOSettings();
    const FbxCharString requested =
        settings ? settings->GetStringOption(kOptionExtractFolder, "") : FbxCharString();
    const FbxCharString folder = file.MediaFolder(true, requested.IsEmpty() ? nullptr : requested.Text());
    bool written = false;
    file.ExtractEmbeddedFile(name, relativeName, folder.IsEmpty() ? nullptr : folder.Text(), &written,
                             const_cast<FbxClassHandle*>(&FbxCameraStereo::ClassId));
    file.CloseReadField();
    return true;
}

bool FbxFileReaderV7::ReadMarker(FbxObject& attribute) {
    FbxMarker& marker = static_cast<FbxMarker&>(attribute);
    FbxFieldFile& file = *mPrivate->fieldFile;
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
    if (!inBlock) ReadMarkerChannelColor(file, color);
    FbxStoreVector(marker.Color, color[0], color[1], color[2]);
    if (marker.GetType() == FbxMarker::eEffectorIK) {
        marker.SetIKReachTranslation(ReadStoredNumberField(file, "IKReachTranslation", 0.0));
        marker.SetIKReachRotation(ReadStoredNumberField(file, "IKReachRotation", 0.0));
        marker.SetIKPull(ReadStoredNumberField(file, "IKPull", 0.0));
        marker.SetIKPullHips(ReadStoredNumberField(file, "IKPullHips", 0.0));
        // An effector that was already of its kind before the read, say an instance of
        // a referenced one, may lack some: every IK effector leaves with all four.
        static const struct {
            const char* name;
            const FbxDataTypeRef* type;
        } kIKProperties[] = {{"IK Reach Translation", &FbxIKReachTranslationDataType},
                             {"IK Reach Rotation", &FbxIKReachRotationDataType},
                             {"IK Pull", &FbxNumberDataType},
                             {"IK Pull Hips", &FbxNumberDataType}};
        for (const auto& ik : kIKProperties) {
            if (marker.RootProperty().FindChildByName(ik.name, FbxNameMatch::eExact).IsValid()) continue;
            const FbxPropertyRef added =
                FbxPropertyRef::CreateDynamic(&marker, *ik.type, ik.name, "", true, nullptr);
            if (added.IsValid()) added.SetFlag(eFbxPropertyAnimatable, true);
        }
    }
    return true;
}

bool FbxFileReaderV7::ReadCameraSwitcher(FbxCameraSwitcher& switcher) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    switcher.SetCameraIndex(ReadStoredIntField(file, "CameraId", 0));
    switcher.ClearCameraNames();
    if (file.OpenReadField("CameraIndexName")) {
        const int32_t count = file.ValueCount();
        for (int32_t i = 0; i < count; ++i)
            switcher.AddCameraName(RemoveNameSpacePrefix(file.ReadStringValue()));
        file.CloseReadField();
    }
    return true;
}

void FbxFileReaderV7::ReadCameraSwitcherSection(FbxScene& scene) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    if (!file.OpenReadField("Switcher")) return;
    if (file.EnterReadBlock()) {
        const FbxSceneCameraSettings* settings = scene.GetCameraSettings();
        if (FbxCameraSwitcher* switcher = settings ? settings->GetCameraSwitcher() : nullptr)
            ReadCameraSwitcher(*switcher);
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

// After the read: the animated "Camera Index" of the scene's switcher counts into the
// file's camera names; it is made to count into the scene's cameras instead.
void FbxFileReaderV7::ResolveCameraSwitcherCameras(FbxScene& scene) {
    const FbxSceneCameraSettings* settings = scene.GetCameraSettings();
    const FbxCameraSwitcher* global = settings ? settings->GetCameraSwitcher() : nullptr;
    const FbxNode* node = global ? global->GetNode(0) : nullptr;
    FbxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    if (!attribute || !attribute->IsA(FbxCameraSwitcher::ClassId)) return;
    const FbxCameraSwitcher& switcher = static_cast<const FbxCameraSwitcher&>(*attribute);
    const int32_t nameCount = switcher.GetCameraNameCount();
    if (nameCount == 0) return;

    FbxDynArray<const FbxObject*> cameras;
    for (int32_t i = 0; i < scene.GetSourceObjectCount(); ++i) {
        const FbxObject* source = scene.GetSourceObject(i);
        if (source->IsA(FbxCamera::ClassId)) cameras.Append(source);
    }
    // Per file position (1-based), the scene position, or -1 for no camera of that name.
    FbxDynArray<int32_t> scenePosition;
    for (int32_t n = 0; n < nameCount; ++n) {
        int32_t found = -1;
        for (int32_t c = 0; c < cameras.Count() && found < 0; ++c) {
            if (FbxCharString(CameraMatchName(*cameras[c])).EqualsText(switcher.GetCameraName(n)))
                found = c + 1;
        }
        scenePosition.Append(found);
    }
    const auto remap = [&](double value, int32_t& out) {
        // Only finite values within the names are indices; others are left as they are.
        if (!std::isfinite(value) || value < 1.0 || value >= double(nameCount) + 1.0) return false;
        out = scenePosition[int32_t(value) - 1];
        return out != -1;
    };

    for (int32_t s = 0; s < scene.GetSourceObjectCount(); ++s) {
        FbxObject* stack = scene.GetSourceObject(s);
        if (!stack->IsA(FbxAnimStack::ClassId)) continue;
        for (int32_t l = 0; l < stack->GetSourceObjectCount(); ++l) {
            FbxObject* layer = stack->GetSourceObject(l);
            if (!layer->IsA(FbxAnimLayer::ClassId)) continue;
            FbxObject* found = switcher.CameraIndex.FindCurveNode(layer, false);
            if (!found) continue;
            FbxAnimCurveNode& curveNode = static_cast<FbxAnimCurveNode&>(*found);
            int32_t index = 0;
            const FbxPropertyRef channel = curveNode.ChannelAt(0);
            if (channel.IsValid() && channel.GetValueTyped(&index, FbxValueType::Integer) &&
                remap(index, index))
                channel.SetValueTyped(&index, FbxValueType::Integer, false);
            FbxAnimCurve* curve = FbxAnimCurveNode::ChannelCurveOf(0, 0, &curveNode);
            for (int32_t k = 0; curve && k < curve->KeyCount(); ++k) {
                if (remap(curve->KeyValue(k), index)) curve->SetKeyValue(k, float(index));
            }
        }
    }
}

}  // namespace vuvuvu
