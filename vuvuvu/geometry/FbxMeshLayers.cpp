// The mesh's layer 0 helpers and the per-corner lookups of layer elements.

#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"

namespace vuvuvu {

namespace {

// Prepares the layer 0 material, texture and UV elements of a mesh and answers what index or value
// an element holds at a polygon corner. The init functions set an element's mapping and reference
// modes and reset its arrays; InitUVMapping empties the UV values, so InitUVValues has to follow
// it. The array getters hand out pointers into layer 0's elements and leave null on failure.
// Corner lookups go in two steps: ElementIndexAtCorner turns polygon p and corner k into an item
// index, then ItemAtCorner reads that item from the direct array. They take the element as an
// argument, so they are not tied to layer 0.
bool IsTextureKind(int32_t kind) {
    return FbxLayerKind::IsTexture(kind);
}

// The index array emptied and sized to n zero items.
void ResetIndexes(FbxLayerChannel& element, int32_t n) {
    FbxLayerChannelArray& indexes = element.GetIndexArray();
    indexes.Clear();
    indexes.SetItemCount(n);
}

// Mapping 3 gives one index per polygon; any other value one index for all.
void IndexByPolygonOrAllSame(FbxLayerChannel& element, int32_t mapping, int32_t polygonCount) {
    // With 12 polygons, mapping 3 leaves twelve index entries; a by-polygon-vertex request falls
    // back to eAllSame with a single entry.
    const bool byPolygon = mapping == static_cast<int32_t>(FbxLayerMappingMode::eByPolygon);
    element.SetMappingMode(byPolygon ? FbxLayerMappingMode::eByPolygon : FbxLayerMappingMode::eAllSame);
    ResetIndexes(element, byPolygon ? polygonCount : 1);
}

}  // namespace

// An existing material element is reused and a missing one created. For 8 control points and 6
// polygons the index array ends with 8 entries by control point, 6 by polygon and 1 for any other
// mapping.
void FbxMesh::InitMaterialChannel(int32_t mapping) {
    FbxGeometryLayer* layer = LayerZero();
    FbxLayerChannel* material = layer->GetMaterialChannel();
    if (!material) material = layer->CreateChannel(FbxLayerKind::eMaterial);
    if (!material) return;
    material->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    // Needed for the by-control-point case on a mesh without control points: nothing below runs
    // then, and the old indexes would otherwise survive.
    material->GetIndexArray().Clear();
    if (mapping == static_cast<int32_t>(FbxLayerMappingMode::eByControlPoint)) {
        if (ControlPointCount() > 0) {
            material->SetMappingMode(FbxLayerMappingMode::eByControlPoint);
            ResetIndexes(*material, ControlPointCount());
        }
    } else {
        IndexByPolygonOrAllSame(*material, mapping, CountPolygons());
    }
}

void FbxMesh::InitTextureChannel(int32_t mapping, int32_t textureKind) {
    if (!IsTextureKind(textureKind)) return;
    FbxGeometryLayer* layer = LayerZero();
    FbxLayerChannelTexture* texture = layer->GetTextureChannelOfType(textureKind);
    if (!texture)
        texture =
            static_cast<FbxLayerChannelTexture*>(layer->CreateChannel(textureKind, FbxLayerSlot::eTexture));
    // A failed creation arrives here as null, which ResetTextureMapping accepts and ignores.
    ResetTextureMapping(texture, mapping);
}

// Resets modes and indexes but does not touch the direct array. Unlike the material version, a
// by-control-point request ends as eAllSame.
void FbxMesh::ResetTextureMapping(FbxLayerChannelTexture* element, int32_t mapping) {
    if (!element) return;
    element->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    IndexByPolygonOrAllSame(*element, mapping, CountPolygons());
}

// Both arrays are emptied whatever the mapping, so UVs set earlier are lost.
void FbxMesh::InitUVMapping(int32_t mapping, int32_t textureKind) {
    if (!IsTextureKind(textureKind)) return;
    FbxLayerChannel* uvSet = LayerZeroUVSet(textureKind);
    if (!uvSet) return;
    uvSet->GetDirectArray().Clear();
    uvSet->GetIndexArray().Clear();
    switch (static_cast<FbxLayerMappingMode>(mapping)) {
        // One value per control point, or one for the whole mesh, is found by position, so the
        // index array stays empty and unused.
        case FbxLayerMappingMode::eByControlPoint:
        case FbxLayerMappingMode::eAllSame:
            uvSet->SetMappingMode(static_cast<FbxLayerMappingMode>(mapping));
            uvSet->SetReferenceMode(FbxLayerReferenceMode::eDirect);
            break;
        // The indexes let several corners share a UV. They are left empty here, and
        // UVIndexAtCorner gives -1 until they are filled.
        case FbxLayerMappingMode::eByPolygonVertex:
            uvSet->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
            uvSet->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
            break;
        // By polygon also ends here. ElementIndexAtCorner resolves no corner of an element mapped
        // eNone.
        default:
            uvSet->SetMappingMode(FbxLayerMappingMode::eNone);
            uvSet->SetReferenceMode(FbxLayerReferenceMode::eDirect);
            break;
    }
}

// Changes only the number of UV values; modes and indexes stay as InitUVMapping left them.
void FbxMesh::InitUVValues(int32_t count, int32_t textureKind) {
    if (!IsTextureKind(textureKind)) return;
    FbxLayerChannel* uvSet = LayerZeroUVSet(textureKind);
    if (!uvSet) return;
    FbxLayerChannelArray& direct = uvSet->GetDirectArray();
    direct.Clear();
    direct.SetItemCount(count);
}

// Fails for an element that is not indexed, even if it exists. The pointer refers to the element's
// own array, so writes through it change the mesh.
bool FbxMesh::MaterialIndexArray(FbxLayerChannelArray*& array) const {
    array = nullptr;
    const FbxGeometryLayer* layer = ExistingLayerZero();
    FbxLayerChannel* material = layer ? layer->GetMaterialChannel() : nullptr;
    if (!material || !IsIndexed(*material)) return false;
    array = &material->GetIndexArray();
    return true;
}

bool FbxMesh::TextureIndexArray(FbxLayerChannelArray*& array, int32_t textureKind) const {
    array = nullptr;
    if (!IsTextureKind(textureKind)) return false;
    const FbxGeometryLayer* layer = ExistingLayerZero();
    FbxLayerChannel* texture = layer ? layer->GetTextureChannelOfType(textureKind) : nullptr;
    if (!texture || !IsIndexed(*texture)) return false;
    array = &texture->GetIndexArray();
    return true;
}

// Needs no index check, unlike the two getters above: the values are handed out in either
// reference mode.
bool FbxMesh::UVDirectArray(FbxLayerChannelArray*& array, int32_t textureKind) const {
    array = nullptr;
    if (!IsTextureKind(textureKind)) return false;
    const FbxGeometryLayer* layer = ExistingLayerZero();
    FbxLayerChannel* uvSet = layer ? layer->GetUVSetOfType(textureKind) : nullptr;
    if (!uvSet) return false;
    array = &uvSet->GetDirectArray();
    return true;
}

// A missing UV set and an empty one both count as 0.
int32_t FbxMesh::UVCount(int32_t textureKind) const {
    FbxLayerChannelArray* array;
    return UVDirectArray(array, textureKind) ? array->GetCount() : 0;
}

// Gives the stored index without checking it against the UV count. Since -1 also reports failure,
// a stored -1 cannot be told from a corner that could not be looked up.
int32_t FbxMesh::UVIndexAtCorner(int32_t p, int32_t k, int32_t textureKind) const {
    const FbxGeometryLayer* layer = ExistingLayerZero();
    if (!IsTextureKind(textureKind) || !layer) return -1;
    FbxLayerChannel* uvSet = layer->GetUVSetOfType(textureKind);
    if (!uvSet || uvSet->GetMappingMode() != FbxLayerMappingMode::eByPolygonVertex ||
        uvSet->GetReferenceMode() != FbxLayerReferenceMode::eIndexToDirect)
        return -1;
    const int32_t size = PolygonSize(p);
    if (size < 0 || k < 0 || k >= size) return -1;
    // Corners are numbered through all polygons in order: corner 2 of a polygon starting at 8 is
    // entry 10.
    const int32_t corner = PolygonStart(p) + k;
    FbxLayerChannelArray& indexes = uvSet->GetIndexArray();
    if (corner >= indexes.GetCount()) return -1;
    int32_t index = -1;
    indexes.GetAt(corner, index);
    return index;
}

// The mapping mode picks a position, which an indexed element then exchanges for the entry stored
// there. For a polygon starting at corner 8 and k = 1, by-polygon-vertex mapping gives position 9;
// if entry 9 holds 4, the index is 4. A true result may still carry a negative stored index, or
// one past the direct array, so callers must check the range.
bool FbxMesh::ElementIndexAtCorner(FbxLayerChannel* element, int32_t p, int32_t k, int32_t& index) const {
    index = -1;
    const int32_t size = PolygonSize(p);
    if (!element || size < 0 || k < 0 || k >= size) return false;
    const int32_t corner = PolygonStart(p) + k;
    int32_t value;
    switch (element->GetMappingMode()) {
        case FbxLayerMappingMode::eByControlPoint:
            value = PolygonVertexData()[corner];
            break;
        case FbxLayerMappingMode::eByPolygonVertex:
            value = corner;
            break;
        case FbxLayerMappingMode::eByPolygon:
            value = p;
            break;
        // eAllSame is not resolved either; index keeps the -1 set at the start.
        default:
            return false;
    }
    if (IsIndexed(*element)) {
        FbxLayerChannelArray& indexes = element->GetIndexArray();
        if (value < 0 || value >= indexes.GetCount()) return false;
        if (!indexes.GetAt(value, value)) return false;
    }
    index = value;
    return true;
}

namespace {

template <typename T>
bool ItemAtCorner(const FbxMesh& mesh, FbxLayerChannel* element, int32_t p, int32_t k, T& value,
                  bool acceptUnmapped) {
    int32_t index;
    // The result can be ignored because a failed lookup leaves index at -1.
    mesh.ElementIndexAtCorner(element, p, k, index);
    if (element && index >= 0) {
        FbxLayerChannelArray& direct = element->GetDirectArray();
        if (index < direct.GetCount() && direct.GetAt(index, value)) return true;
    }
    // With acceptUnmapped, -1 succeeds and value is not written. A failed lookup gives -1 too, so
    // a caller that must tell the two apart has to call ElementIndexAtCorner itself first. Other
    // bad indexes, such as -5 or one past the end, fail regardless.
    return acceptUnmapped && index == -1;
}

}  // namespace

bool FbxMesh::Vec2AtCorner(FbxLayerChannel* element, int32_t p, int32_t k, FbxVec2d& value,
                           bool acceptUnmapped) const {
    return ItemAtCorner(*this, element, p, k, value, acceptUnmapped);
}

bool FbxMesh::Vec4AtCorner(FbxLayerChannel* element, int32_t p, int32_t k, FbxVec4& value,
                           bool acceptUnmapped) const {
    return ItemAtCorner(*this, element, p, k, value, acceptUnmapped);
}

bool FbxMesh::CornerNormal(int32_t p, int32_t k, FbxVec4& normal) const {
    FbxLayerChannel* normals = NormalChannelAt(0);
    return normals && Vec4AtCorner(normals, p, k, normal, false);
}

bool FbxMesh::CornerUVByName(int32_t p, int32_t k, const char* uvSetName, FbxVec2d& uv,
                             bool& unmapped) const {
    FbxLayerChannel* uvSet = FindUVSetByName(uvSetName);
    if (!uvSet) return false;
    int32_t index;
    // Filters out failed lookups first, so the -1 accepted below can only be one stored in the
    // element. On this path unmapped is not written.
    if (!ElementIndexAtCorner(uvSet, p, k, index)) return false;
    // For an unmapped corner the function returns true but leaves uv as the caller had it, so
    // unmapped must be read before uv.
    unmapped = index == -1;
    return Vec2AtCorner(uvSet, p, k, uv, true);
}

}  // namespace vuvuvu
