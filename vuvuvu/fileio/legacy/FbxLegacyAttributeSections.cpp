// FBX 6 node attributes: the type table shared with the FBX 7 reader, plus the
// geometry a model block holds and the legacy light fields.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyAttributeSections.h"

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMeshSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionRows.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySurfaceSections.h"
#include "vuvuvu/fileio/records/internal/FbxAttributeFields.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraStereo.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxMarker.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

// Below this light version the file's colour, intensity, cone and fog were not yet
// its own: the class defaults stand.
constexpr int32_t kLastBareLightVersion = 201;

// One slot for each thread, shared by all readers running on that thread. It outlives a single
// file, so vectors from an earlier import remain until FbxResetLastLegacyCamera is called.
FbxLegacyCameraVectors& LastCameraSlot() {
    thread_local FbxLegacyCameraVectors vectors;
    return vectors;
}

void StoreCameraVector(const FbxPropertyRef& property, double out[3]) {
    // Zeroed first, so that a property that yields no value leaves 0, 0, 0 and not the vector of
    // the camera before.
    out[0] = out[1] = out[2] = 0.0;
    property.GetValueTyped(out, FbxValueType::Vector);
}

// The geometry a model block holds (mesh, NURBS, patch), read by its section; null,
// the geometry destroyed, when the section refuses it.
template <typename T, typename Read>
FbxNodeAttribute* ReadModelGeometry(FbxFileReaderV6& reader, FbxDocument* document, const FbxCharString& name,
                                    FbxObject* templateObject, Read read) {
    bool cloned = false;
    auto* geometry = CreateOrReuseReadObject<T>(reader.GetManager(), name.Text(), templateObject,
                                                reader.GetTemplateMap(), &cloned);
    if (!geometry) return nullptr;
    // A clone arrives with the content of its source; the section must start from empty geometry
    // or the two would mix.
    if (cloned) geometry->ResetContent();
    // On success the caller records the name and attaches the geometry, so a refused one has not
    // been registered by this code.
    if (read(FbxV6DocumentSectionContext(reader, document), *geometry)) return geometry;
    // The template belongs to another document: only a geometry made here goes.
    if (geometry != templateObject) FbxObject::Destroy(geometry);
    return nullptr;
}

}  // namespace

// The reference is to the live slot: the next camera read on this thread overwrites it, so copy
// the vectors if they must last.
FbxLegacyCameraVectors& FbxLastLegacyCamera() {
    return LastCameraSlot();
}

void FbxResetLastLegacyCamera() {
    LastCameraSlot() = FbxLegacyCameraVectors();
}

void FbxReadLegacyLightFields(FbxFieldFile& file, FbxLight& light) {
    // Version 201 itself still counts as bare, as does a missing version, which reads as 0. From
    // 202 on the file's values are taken.
    if (ReadStoredIntField(file, "LightTypeVersion", 0) > kLastBareLightVersion) {
        // Colour is stored only when the field is there; otherwise the light keeps the colour it
        // has.
        if (file.OpenReadField("Color")) {
            double color[3];
            for (double& c : color) c = ReadStoredNumber(file);
            file.CloseReadField();
            FbxStoreVector(light.Color, color[0], color[1], color[2]);
        }
        // Unlike colour, these three are stored even when their field is missing, as 0.
        FbxStoreDouble(light.Intensity, ReadStoredNumberField(file, "Intensity", 0.0));
        FbxStoreDouble(light.OuterAngle, ReadStoredNumberField(file, "ConeAngle", 0.0));
        FbxStoreDouble(light.Fog, ReadStoredNumberField(file, "Fog", 0.0));
    }
    // Type and shadow switch are read at every version. A missing "CastLight" reads as 1, which
    // stores true.
    FbxStoreInt(light.LightType, ReadStoredIntField(file, "LightType", 0));
    FbxStoreBool(light.CastLight, ReadStoredIntField(file, "CastLight", 1) != 0);
}

// Reads from the current block of the field file. Three geometry types go to their own sections;
// other types are looked up in the attribute table. An unknown type, or one marked for FBX 7 only,
// gives null and registers nothing.
FbxNodeAttribute* FbxV6ReadNodeAttribute(FbxFileReaderV6& reader, FbxDocument* document,
                                         const FbxCharString& type, const FbxCharString& shortName,
                                         const FbxCharString& fullName, FbxObject* templateObject) {
    FbxFieldFile& file = *reader.GetFieldFile();
    FbxNodeAttribute* attribute = nullptr;
    // Handed to the NURBS and patch sections only; the mesh section takes none.
    FbxSceneValidator* validator = reader.GetValidator();
    if (type.EqualsText("Mesh")) {
        attribute = ReadModelGeometry<FbxMesh>(reader, document, shortName, templateObject, ReadLegacyMeshV6);
    } else if (type.EqualsText("Nurb")) {
        attribute = ReadModelGeometry<FbxNurbs>(reader, document, shortName, templateObject,
                                                [validator](const FbxLegacySectionContext& c, FbxNurbs& n) {
                                                    return ReadLegacyNurbsV6(c, n, validator);
                                                });
    } else if (type.EqualsText("Patch")) {
        attribute = ReadModelGeometry<FbxPatch>(reader, document, shortName, templateObject,
                                                [validator](const FbxLegacySectionContext& c, FbxPatch& p) {
                                                    return ReadLegacyPatchV6(c, p, validator);
                                                });
    } else if (const FbxAttributeKind* kind = FbxAttributeKindOf(type); kind && !kind->fbx7Only) {
        bool cloned = false;
        // The casts further down rely on the table: its fields, markerType and skeletonType must
        // suit its objectClass.
        attribute = static_cast<FbxNodeAttribute*>(
            CreateOrReuseReadObjectOf(*kind->objectClass, reader.GetManager(), shortName.Text(),
                                      templateObject, reader.GetTemplateMap(), &cloned, kind->className));
        if (!attribute) return nullptr;
        // A cloned camera is reset before its fields are read, so that values of the source do not
        // survive where the file has no field.
        if (cloned && kind->fields == FbxAttributeFieldKind::eCamera)
            static_cast<FbxCamera*>(attribute)->Reset();
        if (cloned && kind->fields == FbxAttributeFieldKind::eCameraStereo)
            static_cast<FbxCameraStereo*>(attribute)->Reset();
        // A negative marker or skeleton type means the kind is not one of these. Zero is a valid
        // type and is set.
        if (kind->markerType >= 0) static_cast<FbxMarker*>(attribute)->SetType(kind->markerType);
        if (kind->skeletonType >= 0) {
            auto& skeleton = *static_cast<FbxSkeleton*>(attribute);
            // The type is set before the fields are read, and the fields are chosen by the kind
            // from the table.
            skeleton.SetSkeletonType(kind->skeletonType);
            FbxReadSkeletonFields(file, skeleton, kind->fields);
        }
        switch (kind->fields) {
            case FbxAttributeFieldKind::eNullSize:
                FbxReadNullSizeFields(file, *static_cast<FbxNull*>(attribute));
                break;
            case FbxAttributeFieldKind::eMarker:
                FbxReadMarkerFields(file, *static_cast<FbxMarker*>(attribute), false);
                break;
            case FbxAttributeFieldKind::eCamera: {
                auto& camera = *static_cast<FbxCamera*>(attribute);
                FbxReadCameraFields(file, camera);
                // Taken from the camera's properties after its fields are read, so a vector absent
                // from the file still gets the property's current value. A property block the
                // caller reads afterwards no longer changes the slot. Stereo cameras do not touch
                // it.
                FbxLegacyCameraVectors& last = LastCameraSlot();
                StoreCameraVector(camera.Position, last.position);
                StoreCameraVector(camera.UpVector, last.up);
                StoreCameraVector(camera.InterestPosition, last.interest);
                break;
            }
            case FbxAttributeFieldKind::eCameraStereo:
                // The value is read and dropped; no stereo field is filled here.
                ReadStoredIntField(file, "Version", 0);
                break;
            case FbxAttributeFieldKind::eSwitcher:
                FbxReadCameraSwitcherFields(file, *static_cast<FbxCameraSwitcher*>(attribute));
                break;
            default:
                break;
        }
        // Decided by class and not by the table's field kind, so each attribute that is a light
        // gets the legacy fields.
        if (attribute->IsA(FbxLight::ClassId))
            FbxReadLegacyLightFields(file, *static_cast<FbxLight*>(attribute));
    }
    if (!attribute) return nullptr;
    // An empty full name leaves the attribute unrecorded, but it is still attached to the
    // document.
    if (!fullName.IsEmpty()) reader.RecordObjectName(fullName.Text(), attribute);
    if (document) document->AttachSourceObject(attribute);
    return attribute;
}

void FbxV6ReadNodeAttributeRecord(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    // The record's subtype, such as "Mesh" or "Nurb", is what selects the attribute. Name and
    // document are already handled inside the call, so KeepObject is not needed.
    FbxNodeAttribute* attribute = FbxV6ReadNodeAttribute(reader, record.document, record.subtype, record.name,
                                                         record.fullName, record.referenced);
    // Read last, so that property entries override values the legacy fields have set.
    if (attribute) reader.ReadObjectProperties(*attribute, FbxAttributeEntries::eAccept);
}

}  // namespace vuvuvu
