/*
 * Builds and copies a polygon mesh held in two places: the topology object has the polygons,
 * corners and edges, while layer 0 has material and texture indexes per polygon and UV indexes per
 * corner. StartPolygon must come before the corners of its polygon, and the position the topology
 * returns for a new polygon or corner is the slot written in the layer's index array. A second
 * pair of arrays remembers the polygons of the mesh this one was made from; resetting empties it.
 */
#include "vuvuvu/geometry/FbxMesh.h"

#include <cassert>

#include "vuvuvu/geometry/FbxDynArrayPair.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

// constinit demands static initialisation, so the handle is ready before any dynamic initialiser
// in another source file uses it.
constinit FbxClassHandle FbxMesh::ClassId;

namespace {

// A by-polygon indexed element takes the value at the new polygon's position,
// its index array grown to the polygon count first.
void StoreAtPolygon(FbxLayerChannel* element, int32_t polygon, int32_t value) {
    if (!element || element->GetMappingMode() != FbxLayerMappingMode::eByPolygon ||
        !FbxMesh::IsIndexed(*element))
        return;
    FbxLayerChannelArray& indexes = element->GetIndexArray();
    // Only grows: with 2 entries, polygon 4 extends the array to 5, while a longer array keeps its
    // length.
    if (indexes.GetCount() < polygon + 1) indexes.SetItemCount(polygon + 1);
    indexes.SetAt(polygon, &value);
}

}  // namespace

FbxObject* FbxMesh::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxMesh>(manager, name, source);
}

FbxMesh* FbxMesh::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxMesh*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxMesh* FbxMesh::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxMesh*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxMesh::BuildPropertyTable(const FbxObject* source) {
    FbxGeometry::BuildPropertyTable(source);
    mSourcePolygons.Free();
    mSourceCorners.Free();
    // ResetContent keeps this count, so it is zeroed here separately.
    mSourceControlPointCount = 0;
    ResetContent();
}

void FbxMesh::ResetSubdivision() {
    mSmoothness = 0;
    mPreviewDivisions = 0;
    mRenderDivisions = 0;
    mShowSubdivisions = false;
    mBorderRule = 0;
    mKeepBorders = false;
    mKeepHardEdges = false;
    mSpreadEdgeHardness = false;
}

void FbxMesh::ResetContent() {
    mSourcePolygons.Free();
    mSourceCorners.Free();
    mTopology.Reset();
    ResetControlPoints(0);
    ClearLayers();
    ResetSubdivision();
}

void FbxMesh::ClearContent() {
    mSourcePolygons.Free();
    mSourceCorners.Free();
    mSourceControlPointCount = 0;
    FbxGeometry::ClearContent();
}

void FbxMesh::TearDown(bool recursive) {
    ResetContent();
    FbxGeometry::TearDown(recursive);
}

FbxObject& FbxMesh::CopyFrom(const FbxObject& other) {
    // Only an object with the same class handle passes, which makes the static_cast below valid;
    // otherwise nothing changes.
    if (&other == this || other.GetClassHandle() != GetClassHandle()) return *this;
    FbxGeometry::CopyFrom(other);
    const FbxMesh& source = static_cast<const FbxMesh&>(other);
    mTopology.CopyFrom(source.mTopology);
    CopySubdivisionFrom(source);
    return *this;
}

void FbxMesh::CopyAllButPolygons(const FbxMesh& source, const FbxLayerCopyFilter& filter) {
    if (&source == this) return;
    // Set for this copy only, also when it throws.
    struct FilterScope {
        // A reference to the member itself, so the destructor clears the mesh's own pointer; the
        // filter belongs to the caller and must not be remembered past this call.
        const FbxLayerCopyFilter*& slot;
        ~FilterScope() { slot = nullptr; }
    } scope{mLayerCopyFilter};
    mLayerCopyFilter = &filter;
    FbxGeometry::CopyFrom(source);
    // Drops this mesh's old polygons and edges, which would otherwise refer to control points that
    // were just replaced.
    mTopology.Reset();
    CopySubdivisionFrom(source);
}

void FbxMesh::CopySubdivisionFrom(const FbxMesh& source) {
    mSmoothness = source.mSmoothness;
    mPreviewDivisions = source.mPreviewDivisions;
    mRenderDivisions = source.mRenderDivisions;
    mShowSubdivisions = source.mShowSubdivisions;
    mBorderRule = source.mBorderRule;
    mKeepBorders = source.mKeepBorders;
    mKeepHardEdges = source.mKeepHardEdges;
    mSpreadEdgeHardness = source.mSpreadEdgeHardness;
}

void FbxMesh::ShrinkToFit() {
    mTopology.ShrinkToFit();
    FbxGeometry::ShrinkToFit();
}

void FbxMesh::RecordSourceTopology(const FbxMesh& source) {
    if (&source == this) return;
    FbxCopyExact(mSourcePolygons, source.mTopology.PolygonRecords());
    FbxCopyExact(mSourceCorners, source.mTopology.Corners());
    mSourceControlPointCount = source.ControlPointCount();
}

void FbxMesh::TakeSourceTopology(FbxMesh& source) {
    if (&source == this) return;
    // Without the self test above, a mesh would give its own polygons away. The control-point
    // count can still be read afterwards, because only the topology is released.
    source.mTopology.ReleasePolygons(mSourcePolygons, mSourceCorners);
    mSourceControlPointCount = source.ControlPointCount();
}

bool FbxMesh::IsIndexed(const FbxLayerChannel& element) {
    const FbxLayerReferenceMode mode = element.GetReferenceMode();
    return mode == FbxLayerReferenceMode::eIndex || mode == FbxLayerReferenceMode::eIndexToDirect;
}

FbxGeometryLayer* FbxMesh::LayerZero() {
    if (LayerCount() == 0) AppendLayer();
    return LayerAt(0);
}

const FbxGeometryLayer* FbxMesh::ExistingLayerZero() const {
    return LayerCount() > 0 ? LayerAt(0) : nullptr;
}

FbxLayerChannel* FbxMesh::LayerZeroUVSet(int32_t textureKind) {
    FbxGeometryLayer* layer = LayerZero();
    FbxLayerChannel* uvSet = layer->GetUVSetOfType(textureKind);
    return uvSet ? uvSet : layer->CreateChannel(textureKind, FbxLayerSlot::eUVSet);
}

// Missing elements are created only at polygon 0. If polygon 0 passes material -1 and polygon 1
// passes 3, no material element appears and the 3 is not stored.
void FbxMesh::StartPolygon(int32_t materialIndex, int32_t textureIndex, int32_t group, bool legacyTexture) {
    const int32_t polygon = mTopology.StartPolygon(group);
    FbxGeometryLayer* layer = LayerZero();
    // A created element starts without mapping, so nothing is stored into it yet.
    if (FbxLayerChannel* material = layer->GetMaterialChannel()) {
        StoreAtPolygon(material, polygon, materialIndex);
    } else if (polygon == 0 && materialIndex != -1) {
        layer->CreateChannel(FbxLayerKind::eMaterial);
    }
    if (!legacyTexture) return;
    if (FbxLayerChannel* texture = layer->GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture)) {
        StoreAtPolygon(texture, polygon, textureIndex);
    } else if (polygon == 0 && textureIndex != -1) {
        layer->CreateChannel(FbxLayerKind::eDiffuseTexture, FbxLayerSlot::eTexture);
    }
}

void FbxMesh::AdoptPolygons(FbxDynArray<FbxPolygonRecord>& polygons, FbxDynArray<int32_t>& corners) {
    assert(CountPolygons() == 0);
    // Read before the call, since adopting takes the arrays over and their count may no longer
    // tell.
    const bool anyPolygon = polygons.Count() > 0;
    mTopology.AdoptPolygons(polygons, corners);
    if (anyPolygon) LayerZero();
}

int32_t FbxMesh::AppendPolygonVertex(int32_t controlPoint, int32_t uvIndex) {
    const int32_t corner = mTopology.AppendPolygonVertex(controlPoint);
    // A negative corner means no polygon was started, so no UV index is stored either.
    if (corner < 0 || uvIndex == -1) return CountPolygons();
    FbxLayerChannel* uvSet = LayerZeroUVSet(FbxLayerKind::eDiffuseTexture);
    // A set mapped or referenced any other way is left as it is: the corner stays, its UV index is
    // dropped.
    if (uvSet && uvSet->GetMappingMode() == FbxLayerMappingMode::eByPolygonVertex &&
        uvSet->GetReferenceMode() == FbxLayerReferenceMode::eIndexToDirect) {
        FbxLayerChannelArray& indexes = uvSet->GetIndexArray();
        // Corners are counted over the whole mesh: corner 4, the fifth, makes the array 5 entries
        // long, so UV indexes line up with corners across polygons.
        indexes.SetItemCount(corner + 1);
        indexes.SetAt(corner, &uvIndex);
    }
    return CountPolygons();
}

void FbxMesh::BuildPointCorners(FbxDynArrayPair& pair) const {
    // The control points belong to the geometry, so the mesh passes their count to go with the
    // topology.
    pair.BuildPointCorners(mTopology, ControlPointCount());
}

}  // namespace vuvuvu
