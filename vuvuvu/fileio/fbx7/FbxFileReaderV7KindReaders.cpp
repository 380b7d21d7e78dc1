// The object dispatch's kind readers of deformers, shapes, the NURBS family,
// materials and textures: each creates (or reuses) its object through the object
// factory, runs its record reader and keeps the object under the record's id.

#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7KindReaders.h"

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Objects.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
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
    // These overloads are called for a copy made from a referenced object, whose inherited content
    // would otherwise mix with what the record brings. A kind without an overload is read over
    // what the copy holds.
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
    // Of a boundary, just the outer boundary state is reset here, not its whole content as for the
    // curves and surfaces above.
    boundary.ResetOuterBoundary();
}
void ResetForRead(FbxLine& line) {
    line.ResetContent();
}
void ResetForRead(FbxShape& shape) {
    shape.Reset();
}

// The object of the record's kind made or reused, read, and kept; with dropIfFalse a
// false read destroys it instead.
template <typename T, typename Base>
void ReadObjectOfKind(const FbxV7SectionContext& context, const FbxObjectRecord& record,
                      bool (FbxFileReaderV7::*read)(Base&), bool dropIfFalse) {
    // Set by the factory when the object is an instanced copy; it stays false for a freshly made
    // one, which has nothing to drop.
    bool instanced = false;
    T* object = CreateOrReuseReadObject<T>(context.reader.GetManager(), record.name.Text(), record.referenced,
                                           context.reader.GetTemplateMap(), &instanced);
    // Without an object the record is passed over and nothing is kept under its id.
    if (!object) return;
    // Settled at compile time: a kind with no matching overload, such as FbxSkin, skips the reset.
    // A new overload must stand above this template, because lookup from here does not find one
    // declared later in the unnamed namespace; the test would then quietly be false and the copy
    // would keep its old content.
    if constexpr (requires(T & kind) { ResetForRead(kind); }) {
        if (instanced) ResetForRead(*object);
    }
    // The record is read in either case, as the call comes first in the condition. With
    // dropIfFalse off, a false answer changes nothing and the object is kept as far as it was
    // read.
    if (!(context.reader.*read)(*object) && dropIfFalse) {
        // Destroyed before FbxV7Keep has seen it, so this call has put nothing under the record's
        // id that would need removing.
        FbxObject::Destroy(object);
        return;
    }
    FbxV7Keep(context, record.document, record.id, object);
}

}  // namespace

void FbxV7ReadSkinRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    // The false at the end keeps the skin even when its reader answers false; the cluster, blend
    // shape channel and binding kinds below do the same.
    ReadObjectOfKind<FbxSkin>(context, record, &FbxFileReaderV7::ReadSkin, false);
}

void FbxV7ReadClusterRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxCluster>(context, record, &FbxFileReaderV7::ReadCluster, false);
}

void FbxV7ReadBlendShapeChannelRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    // With shapes off the channel's record is skipped and nothing is kept under its id, unlike a
    // shape record, which is then still read as generic geometry.
    if (context.reader.IsReadOptionOn(FbxFileReaderV7::eShape))
        ReadObjectOfKind<FbxBlendShapeChannel>(context, record, &FbxFileReaderV7::ReadBlendShapeChannel,
                                               false);
}

void FbxV7ReadBindingTableRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    // Tables and operators share one reader. The template takes the kind to create from T and the
    // reader's parameter from Base, so the two may differ as long as T converts to Base.
    ReadObjectOfKind<FbxBindingTable>(context, record, &FbxFileReaderV7::ReadBindingOperator, false);
}

void FbxV7ReadBindingOperatorRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxBindingOperator>(context, record, &FbxFileReaderV7::ReadBindingOperator, false);
}

// With shapes switched off the record is read as any other geometry.
void FbxV7ReadShapeObjectRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    if (!context.reader.IsReadOptionOn(FbxFileReaderV7::eShape))
        return FbxV7ReadGenericGeometryRecord(context, record);
    // From here down to the line kind, true is passed: geometry whose reader answers false is
    // destroyed and its id stays without an object.
    ReadObjectOfKind<FbxShape>(context, record, &FbxFileReaderV7::ReadShape, true);
}

void FbxV7ReadNurbsRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxNurbs>(context, record, &FbxFileReaderV7::ReadNurbs, true);
}

void FbxV7ReadNurbsSurfaceRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxNurbsSurface>(context, record, &FbxFileReaderV7::ReadNurbsSurface, true);
}

void FbxV7ReadPatchRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxPatch>(context, record, &FbxFileReaderV7::ReadPatch, true);
}

void FbxV7ReadNurbsCurveRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxNurbsCurve>(context, record, &FbxFileReaderV7::ReadNurbsCurve, true);
}

void FbxV7ReadTrimNurbsSurfaceRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxTrimNurbsSurface>(context, record, &FbxFileReaderV7::ReadTrimNurbsSurface, true);
}

void FbxV7ReadBoundaryRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxBoundary>(context, record, &FbxFileReaderV7::ReadBoundary, true);
}

void FbxV7ReadLineRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadObjectOfKind<FbxLine>(context, record, &FbxFileReaderV7::ReadLine, true);
}

// A second record under an id already read is passed over.
void FbxV7ReadMaterialRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    // Tested before anything is made, so the first material stays under the id and the second one
    // costs nothing.
    if (context.reader.FindObjectById(record.id)) return;
    // A referenced object of some other class is handed on as null, so ReadSurfaceMaterial is not
    // given something that is no material.
    FbxObject* referenced = record.referenced && record.referenced->IsA(FbxSurfaceMaterial::ClassId)
                                ? record.referenced
                                : nullptr;
    // Creation and reading happen in one call here, which also needs the record's subtype. A null
    // result keeps nothing.
    if (FbxSurfaceMaterial* material =
            context.reader.ReadSurfaceMaterial(record.name, record.subtype, referenced))
        FbxV7Keep(context, record.document, record.id, material);
}

void FbxV7ReadTextureRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    // Null stands where the instanced flag would go: a texture copied from a referenced one is not
    // reset before its record is read.
    FbxFileTexture* texture = CreateOrReuseReadObject<FbxFileTexture>(
        context.reader.GetManager(), record.name.Text(), record.referenced, context.reader.GetTemplateMap(),
        nullptr, "VAZUTextureDefinition");
    // The class is asked for at run time as well; an object that is no file texture is neither
    // read nor kept.
    if (!texture || !texture->IsA(FbxFileTexture::ClassId)) return;
    context.reader.ReadFileTexture(*texture);
    FbxV7Keep(context, record.document, record.id, texture);
}

void FbxV7ReadLayeredTextureRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxLayeredTexture* texture = CreateOrReuseReadObject<FbxLayeredTexture>(
        context.reader.GetManager(), record.name.Text(), record.referenced, context.reader.GetTemplateMap());
    if (!texture) return;
    // The reader's result is not looked at, so a layered texture is kept however its read went, as
    // the file texture above is.
    context.reader.ReadLayeredTexture(*texture);
    FbxV7Keep(context, record.document, record.id, texture);
}

}  // namespace vuvuvu
