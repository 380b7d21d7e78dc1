// The object dispatch's kind readers of deformers, shapes, the NURBS family,
// materials and textures: each creates (or reuses) its object through the object
// factory, runs its record reader and keeps the object under the record's id.

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7Objects.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/FbxObjectFactory.h"
#include "vuvuvu/geometry/FbxBindingOperator.h"
#include "vuvuvu/geometry/FbxBindingTable.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxBoundary.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxLine.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"

namespace vuvuvu {
namespace {

// What an instanced copy of each kind drops before it is read afresh.
void ResetForRead(FbxNurbs& nurbs) {
    nurbs.ResetContent();
}
void ResetForRead(FbxNurbsSurface& surface) {
    surface.ResetContent();
}
void ResetForRead(FbxPatch& patch) {
    patch.ResetContent();
}
void ResetForRead(FbxNurbsCurve& curve) {
    curve.ResetContent();
}
void ResetForRead(FbxTrimNurbsSurface& surface) {
    surface.ResetContent();
}
void ResetForRead(FbxBoundary& boundary) {
    boundary.ResetOuterBoundary();
}
void ResetForRead(FbxLine& line) {
    line.ResetContent();
}
void ResetForRead(FbxShape& shape) {
    shape.Reset();
}

}  // namespace

template <typename T, typename Base>
void FbxFileReaderV7::ReadObjectOfKind(const FbxObjectRecord& record, bool (FbxFileReaderV7::*read)(Base&),
                                       bool dropIfFalse) {
    bool instanced = false;
    T* object = CreateOrReuseReadObject<T>(*mPrivate->manager, record.name.Text(), record.referenced,
                                           mPrivate->templates, &instanced);
    if (!object) return;
    if constexpr (requires(T & kind) { ResetForRead(kind); }) {
        if (instanced) ResetForRead(*object);
    }
    if (!(this->*read)(*object) && dropIfFalse) {
        FbxObject::Destroy(object);
        return;
    }
    FbxV7Keep(SectionContext(), record.document, record.id, object);
}

void FbxFileReaderV7::ReadSkinRecord(const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxSkin>(record, &FbxFileReaderV7::ReadSkin, false);
}

void FbxFileReaderV7::ReadClusterRecord(const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxCluster>(record, &FbxFileReaderV7::ReadCluster, false);
}

void FbxFileReaderV7::ReadBlendShapeChannelRecord(const FbxObjectRecord& record) {
    if (mPrivate->options[eShape])
        ReadObjectOfKind<FbxBlendShapeChannel>(record, &FbxFileReaderV7::ReadBlendShapeChannel, false);
}

void FbxFileReaderV7::ReadBindingTableRecord(const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxBindingTable>(record, &FbxFileReaderV7::ReadBindingOperator, false);
}

void FbxFileReaderV7::ReadBindingOperatorRecord(const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxBindingOperator>(record, &FbxFileReaderV7::ReadBindingOperator, false);
}

// With shapes switched off the record is read as any other geometry.
void FbxFileReaderV7::ReadShapeObjectRecord(const FbxObjectRecord& record) {
    if (!mPrivate->options[eShape]) return ReadGenericGeometryRecord(record);
    ReadObjectOfKind<FbxShape>(record, &FbxFileReaderV7::ReadShape, true);
}

void FbxFileReaderV7::ReadNurbsRecord(const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxNurbs>(record, &FbxFileReaderV7::ReadNurbs, true);
}

void FbxFileReaderV7::ReadNurbsSurfaceRecord(const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxNurbsSurface>(record, &FbxFileReaderV7::ReadNurbsSurface, true);
}

void FbxFileReaderV7::ReadPatchRecord(const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxPatch>(record, &FbxFileReaderV7::ReadPatch, true);
}

void FbxFileReaderV7::ReadNurbsCurveRecord(const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxNurbsCurve>(record, &FbxFileReaderV7::ReadNurbsCurve, true);
}

void FbxFileReaderV7::ReadTrimNurbsSurfaceRecord(const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxTrimNurbsSurface>(record, &FbxFileReaderV7::ReadTrimNurbsSurface, true);
}

void FbxFileReaderV7::ReadBoundaryRecord(const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxBoundary>(record, &FbxFileReaderV7::ReadBoundary, true);
}

void FbxFileReaderV7::ReadLineRecord(const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxLine>(record, &FbxFileReaderV7::ReadLine, true);
}

// A second record under an id already read is passed over.
void FbxFileReaderV7::ReadMaterialRecord(const FbxObjectRecord& record) {
    if (FindObjectById(record.id)) return;
    FbxObject* referenced = record.referenced && record.referenced->IsA(FbxSurfaceMaterial::ClassId)
                                ? record.referenced
                                : nullptr;
    if (FbxSurfaceMaterial* material = ReadSurfaceMaterial(record.name, record.subtype, referenced))
        FbxV7Keep(SectionContext(), record.document, record.id, material);
}

void FbxFileReaderV7::ReadTextureRecord(const FbxObjectRecord& record) {
    FbxFileTexture* texture =
        CreateOrReuseReadObject<FbxFileTexture>(*mPrivate->manager, record.name.Text(), record.referenced,
                                                mPrivate->templates, nullptr, "VAZUTextureDefinition");
    if (!texture || !texture->IsA(FbxFileTexture::ClassId)) return;
    ReadFileTexture(*texture);
    FbxV7Keep(SectionContext(), record.document, record.id, texture);
}

void FbxFileReaderV7::ReadLayeredTextureRecord(const FbxObjectRecord& record) {
    FbxLayeredTexture* texture = CreateOrReuseReadObject<FbxLayeredTexture>(
        *mPrivate->manager, record.name.Text(), record.referenced, mPrivate->templates);
    if (!texture) return;
    ReadLayeredTexture(*texture);
    FbxV7Keep(SectionContext(), record.document, record.id, texture);
}

}  // namespace vuvuvu
