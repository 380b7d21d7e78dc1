// Node attributes ("NodeAttribute" records): the class the subtype names, the
// legacy fields of its kind, then its properties. The attribute joins its node
// later, through the connections.

#include <cmath>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Objects.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxAttributeFields.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/objects/FbxRgba.h"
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
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

// The name a camera is matched by: its own, else its first node's.
const char* CameraMatchName(const FbxObject& camera) {
    // A non-empty name of its own wins, so the nodes are looked at only for unnamed cameras.
    if (*camera.GetName()) return camera.GetName();
    // The first destination that is a node decides, even if its name is empty; destinations of
    // other classes are passed over.
    for (int32_t i = 0; i < camera.GetDestinationObjectCount(); ++i) {
        const FbxObject* destination = camera.GetDestinationObject(i);
        if (destination->IsA(FbxNode::ClassId)) return destination->GetName();
    }
    return "";
}

}  // namespace

// Builds the attribute and hands it to FbxV7Keep under its file id. A null result, from id 0 or a
// subtype with no class, is not kept.
void FbxV7ReadNodeAttributeRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    if (FbxObject* attribute =
            context.reader.ReadNodeAttribute(record.subtype, record.name, record.id, record.referenced))
        FbxV7Keep(context, record.document, record.id, attribute);
}

// Works in a fixed order: pick the class, create or reuse the object, set the type its kind
// implies, read the legacy fields, then read the properties. The static_casts below rely on the
// kind table pairing each field kind and type with an object class that fits it.
FbxObject* FbxFileReaderV7::ReadNodeAttribute(const FbxCharString& subtype, const FbxCharString& name,
                                              int64_t id, FbxObject* referenced) {
    // Id 0 is not an object id in this format: ReadConnections takes it as the root node of the
    // scene.
    if (id == 0) return nullptr;
    FbxFileReaderV7Private& state = *mPrivate;
    FbxObjectManager& manager = *state.manager;
    FbxFieldFile& file = *state.fieldFile;
    const FbxAttributeKind* kind = FbxAttributeKindOf(subtype);
    FbxObject* attribute = nullptr;
    // The kind table is asked first. A subtype it lacks is resolved as a class derived from
    // FbxNodeAttribute, and such an attribute gets no legacy fields, only properties.
    if (kind) {
        attribute = CreateOrReuseReadObjectOf(*kind->objectClass, manager, name.Text(), referenced,
                                              state.templates, nullptr, kind->className);
    } else if (const FbxClassHandle resolved =
                   ResolveReadClass<FbxNodeAttribute>(FbxCharString("NodeAttribute"), subtype, manager)) {
        if (referenced) {
            attribute =
                CreateOrReuseReadObjectByClass(manager, name.Text(), referenced, resolved, state.templates);
        } else {
            // The template goes on straight after creation, ahead of ReadObjectProperties, so that
            // values stored in the record land on top of the template's defaults.
            attribute = manager.CreateObjectOfClass(resolved, name.Text());
            state.templates.ApplyTemplate(attribute);
        }
    }
    if (!attribute) return nullptr;

    const FbxAttributeFieldKind fields = kind ? kind->fields : FbxAttributeFieldKind::eNone;
    // A negative type in the table means the kind sets none, which also keeps the cast away from
    // objects that are not markers.
    if (kind && kind->markerType >= 0) static_cast<FbxMarker*>(attribute)->SetType(kind->markerType);
    if (kind && kind->skeletonType >= 0) {
        FbxSkeleton& skeleton = *static_cast<FbxSkeleton*>(attribute);
        skeleton.SetSkeletonType(kind->skeletonType);
        FbxReadSkeletonFields(file, skeleton, fields);
    }
    // Skeleton fields were read just above, so those kinds and eNone fall through to the default
    // and go straight to the properties.
    switch (fields) {
        case FbxAttributeFieldKind::eNullSize:
            ReadNullSize(*attribute);
            break;
        case FbxAttributeFieldKind::eCamera:
            ReadCamera(*attribute);
            break;
        case FbxAttributeFieldKind::eCameraStereo:
            ReadCameraStereo(*attribute);
            break;
        case FbxAttributeFieldKind::eSwitcher:
            ReadCameraSwitcher(*static_cast<FbxCameraSwitcher*>(attribute));
            break;
        case FbxAttributeFieldKind::eMarker:
            ReadMarker(*attribute);
            break;
        default:
            break;
    }
    ReadObjectProperties(*attribute);
    // The stereo step comes last because it takes the camera as const: whatever it needs from the
    // camera must already have been read into it.
    if (fields == FbxAttributeFieldKind::eCameraStereo) ReadCameraStereoPrecomp(*attribute);
    return attribute;
}

bool FbxFileReaderV7::ReadNullSize(FbxObject& attribute) {
    FbxReadNullSizeFields(*mPrivate->fieldFile, static_cast<FbxNull&>(attribute));
    return true;
}

bool FbxFileReaderV7::ReadCamera(FbxObject& attribute) {
    FbxReadCameraFields(*mPrivate->fieldFile, static_cast<FbxCamera&>(attribute));
    return true;
}

// The version is read and dropped. The rest of the stereo data waits for ReadCameraStereoPrecomp,
// after the properties.
bool FbxFileReaderV7::ReadCameraStereo(FbxObject&) {
    ReadStoredIntField(*mPrivate->fieldFile, "Version", 0);
    return true;
}

bool FbxFileReaderV7::ReadCameraStereoPrecomp(FbxObject& attribute) {
    FbxExtractStereoPrecomp(*mPrivate->fieldFile, static_cast<const FbxCameraStereo&>(attribute),
                            IsReadOptionOn(eExtractEmbeddedData), GetIOSettings());
    return true;
}

// The cast is unchecked, as in the other wrappers here: the caller must pass an attribute whose
// kind was matched to this reader.
bool FbxFileReaderV7::ReadMarker(FbxObject& attribute) {
    FbxReadMarkerFields(*mPrivate->fieldFile, static_cast<FbxMarker&>(attribute), true);
    return true;
}

bool FbxFileReaderV7::ReadCameraSwitcher(FbxCameraSwitcher& switcher) {
    FbxReadCameraSwitcherFields(*mPrivate->fieldFile, switcher);
    return true;
}

// Reads the switcher fields from a section of their own into the switcher the scene's camera
// settings already hold. Nothing is created: without settings or a switcher the block is entered
// and left unread, so the file position stays balanced.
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
    // Goes from the settings' switcher to its first node and back to that node's attribute. The
    // names and the animation used below belong to that attribute, which must itself be a
    // switcher.
    const FbxSceneCameraSettings* settings = scene.GetCameraSettings();
    const FbxCameraSwitcher* global = settings ? settings->GetCameraSwitcher() : nullptr;
    const FbxNode* node = global ? global->GetNode(0) : nullptr;
    FbxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    if (!attribute || !attribute->IsA(FbxCameraSwitcher::ClassId)) return;
    const FbxCameraSwitcher& switcher = static_cast<const FbxCameraSwitcher&>(*attribute);
    const int32_t nameCount = switcher.GetCameraNameCount();
    if (nameCount == 0) return;

    // Cameras are kept in the order of the scene's source objects; that order defines the scene
    // positions written below.
    FbxDynArray<const FbxObject*> cameras;
    for (int32_t i = 0; i < scene.GetSourceObjectCount(); ++i) {
        const FbxObject* source = scene.GetSourceObject(i);
        if (source->IsA(FbxCamera::ClassId)) cameras.Append(source);
    }
    // Per file position (1-based), the scene position, or -1 for no camera of that name.
    FbxDynArray<int32_t> scenePosition;
    for (int32_t n = 0; n < nameCount; ++n) {
        int32_t found = -1;
        // Stops at the first match, so of two cameras with the same name the earlier one is taken.
        // With file names Left, Right and scene cameras Right, Left, scenePosition becomes 2, 1.
        for (int32_t c = 0; c < cameras.Count() && found < 0; ++c) {
            if (FbxCharString(CameraMatchName(*cameras[c])).EqualsText(switcher.GetCameraName(n)))
                found = c + 1;
        }
        scenePosition.Append(found);
    }
    // Returns true only when out holds a usable scene position. The upper bound is nameCount + 1
    // because fractions are cut off: with 3 names, 3.9 is read as index 3, while 4.0 is left
    // alone.
    const auto remap = [&](double value, int32_t& out) {
        // Only finite values within the names are indices; others are left as they are.
        if (!std::isfinite(value) || value < 1.0 || value >= double(nameCount) + 1.0) return false;
        // On a name without a camera, out becomes -1 and the result is false, so callers must not
        // store out unless the call succeeds.
        out = scenePosition[int32_t(value) - 1];
        return out != -1;
    };

    // Visits each layer of each stack and rewrites its values in place. A second run would
    // translate indices already translated: with positions 2, 1 an index of 1 would become 2 and
    // then 1 again, so this should run once per read.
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
            // The channel's own value is remapped apart from the keys. Passing index twice works
            // because remap takes the value by copy before it writes out.
            if (channel.IsValid() && channel.GetValueTyped(&index, FbxValueType::Integer) &&
                remap(index, index))
                channel.SetValueTyped(&index, FbxValueType::Integer, false);
            FbxAnimCurve* curve = FbxAnimCurveNode::ChannelCurveOf(0, 0, &curveNode);
            // A channel without a curve has no keys to visit; the null test in the loop condition
            // covers that case.
            for (int32_t k = 0; curve && k < curve->KeyCount(); ++k) {
                if (remap(curve->KeyValue(k), index)) curve->SetKeyValue(k, float(index));
            }
        }
    }
}

}  // namespace vuvuvu
