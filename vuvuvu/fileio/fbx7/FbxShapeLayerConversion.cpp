/*
 * Rewrites the layer elements of a shape, stored as indexed changes, into full elements laid out
 * like those of the base mesh. CopyMeshLayerElements runs the conversion for normals, binormals,
 * tangents, vertex colours and UVs. Each conversion copies the old items out, clears the shape's
 * arrays, computes one value per index and writes the result back through StoreItems. The
 * functions at the end are array helpers, two of which share that same write path.
 */
#include "vuvuvu/fileio/fbx7/FbxShapeLayerConversion.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"

namespace vuvuvu {
namespace {

// These overloads let the conversion template pick the right array copy from its value type alone.
void CopyValues(FbxLayerChannelArray& array, FbxDynArray<FbxVec4>& out) {
    array.CopyToVec4dArray(out);
}
void CopyValues(FbxLayerChannelArray& array, FbxDynArray<FbxVec2d>& out) {
    array.CopyToVec2dArray(out);
}
void CopyValues(FbxLayerChannelArray& array, FbxDynArray<FbxRgba>& out) {
    array.CopyToRgbaArray(out);
}

FbxVec4 Sum(const FbxVec4& a, const FbxVec4& b) {
    return FbxVec4(a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]);
}
FbxVec2d Sum(const FbxVec2d& a, const FbxVec2d& b) {
    return FbxVec2d(a[0] + b[0], a[1] + b[1]);
}
// Colours stay colours: each component of the sum is clamped to [0, 1].
FbxRgba Sum(const FbxRgba& a, const FbxRgba& b) {
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return FbxRgba(clamp(a.Red() + b.Red()), clamp(a.Green() + b.Green()), clamp(a.Blue() + b.Blue()),
                   clamp(a.Alpha() + b.Alpha()));
}

// The element array's int32 items; empty when it holds another type.
FbxDynArray<int32_t> IndexItems(FbxLayerChannelArray& array) {
    FbxDynArray<int32_t> items;
    if (array.GetValueType() != FbxValueType::Integer) return items;
    const int32_t count = array.GetCount();
    items.Resize(count);
    for (int32_t i = 0; i < count; ++i) array.GetAt(i, items[i]);
    return items;
}

// Replaces the array's items by the values, in one write.
template <typename T>
void StoreItems(FbxLayerChannelArray& array, const FbxDynArray<T>& values) {
    // The items can stay unzeroed because the copy below is meant to fill them all. With no values
    // the array is simply left resized to none.
    if (!array.ReallocItems(values.Count(), /*noZero=*/true) || values.Count() == 0) return;
    if (!array.AcquireWrite()) return;
    void* items = nullptr;
    array.ItemAddressLocked(0, items);
    // The copy is raw bytes, so the array's item size must equal that of T.
    if (items && array.ItemSize() == sizeof(T))
        std::memcpy(items, values.Data(), sizeof(T) * static_cast<size_t>(values.Count()));
    array.ReleaseWrite();
}

}  // namespace

// Pairs layer i of the shape with layer i of the mesh and gives the shape one value per index.
// Absolute shapes take their stored value, others the mesh value plus the delta. Run it once per
// shape: where the mesh is indexed the result is indexed too, so a second run would pass the
// checks and add the mesh values again.
template <typename T>
void ConvertShapeLayerElement(int32_t kind, FbxMesh& mesh, FbxShape& shape, bool zeroForMissing) {
    const bool absolute = shape.IsAbsoluteMode();
    for (int32_t i = 0; i < shape.LayerCount(); ++i) {
        FbxGeometryLayer* shapeLayer = shape.GetLayerOfType(i, kind, false);
        FbxGeometryLayer* meshLayer = mesh.GetLayerOfType(i, kind, false);
        FbxLayerChannel* s = shapeLayer ? shapeLayer->GetChannel(kind) : nullptr;
        FbxLayerChannel* m = meshLayer ? meshLayer->GetChannel(kind) : nullptr;
        if (!s || !m || s->GetReferenceMode() != FbxLayerReferenceMode::eIndexToDirect) continue;
        const bool meshIndexed = m->GetReferenceMode() == FbxLayerReferenceMode::eIndexToDirect;
        const int32_t meshCount =
            meshIndexed ? m->GetIndexArray().GetCount() : m->GetDirectArray().GetCount();
        // Entry v of the shape is matched with entry v of the mesh, which only makes sense when
        // both have the same number of entries. Elements that differ are left untouched.
        if (meshCount != s->GetIndexArray().GetCount()) continue;
        s->SetMappingMode(m->GetMappingMode());
        s->SetReferenceMode(m->GetReferenceMode());

        FbxDynArray<T> deltas, meshValues;
        // Both value arrays are copied out first, because the shape's own arrays are cleared
        // before the new values are computed.
        CopyValues(s->GetDirectArray(), deltas);
        CopyValues(m->GetDirectArray(), meshValues);
        const FbxDynArray<int32_t> positions = IndexItems(s->GetIndexArray());
        if (s->GetIndexArray().GetValueType() != FbxValueType::Integer) s->GetIndexArray().Clear();
        const FbxDynArray<int32_t> meshIndices =
            meshIndexed ? IndexItems(m->GetIndexArray()) : FbxDynArray<int32_t>();
        s->GetDirectArray().Clear();
        s->GetIndexArray().Clear();

        FbxDynArray<T> values;
        FbxDynArray<int32_t> indices;
        values.Resize(positions.Count());
        if (meshIndexed) indices.Resize(positions.Count());
        for (int32_t v = 0; v < positions.Count(); ++v) {
            // Take mesh indices {1, 0}, shape positions {0, 5} and a single delta. For v = 0, mesh
            // value 1 is combined with delta 0. For v = 1, position 5 is out of range, so the
            // delta is missing and mesh value 0 is the fallback.
            const int32_t w = meshIndexed ? (v < meshIndices.Count() ? meshIndices[v] : -1) : v;
            const int32_t a = positions[v];
            // Indices come from the file: one outside either array is a missing delta.
            const bool meshHas = w >= 0 && w < meshValues.Count();
            const bool deltaHas = a >= 0 && a < deltas.Count();
            if (!deltaHas || !meshHas) {
                // A missing delta normally keeps the mesh value, or gives T() when zeroForMissing
                // is set; a missing mesh value also gives T(). An absolute delta needs no mesh
                // value, so the next line lets it win.
                values[v] = zeroForMissing || !meshHas ? T() : meshValues[w];
                if (deltaHas && absolute) values[v] = deltas[a];
            } else {
                values[v] = absolute ? deltas[a] : Sum(meshValues[w], deltas[a]);
            }
            // Every entry now has a value of its own, so the index array is simply 0, 1, 2 and so
            // on.
            if (meshIndexed) indices[v] = v;
        }
        StoreItems(s->GetDirectArray(), values);
        if (meshIndexed) StoreItems(s->GetIndexArray(), indices);
    }
}

// The template body lives in this source file, so other files can link only against the types
// instantiated here. A new value type needs its own line.
template void ConvertShapeLayerElement<FbxVec4>(int32_t, FbxMesh&, FbxShape&, bool);
template void ConvertShapeLayerElement<FbxVec2d>(int32_t, FbxMesh&, FbxShape&, bool);
template void ConvertShapeLayerElement<FbxRgba>(int32_t, FbxMesh&, FbxShape&, bool);

void CopyMeshLayerElements(FbxGeometry& base, FbxShape& shape) {
    auto* mesh = dynamic_cast<FbxMesh*>(&base);
    if (!mesh) return;
    for (int32_t kind : {FbxLayerKind::eNormal, FbxLayerKind::eBinormal, FbxLayerKind::eTangent})
        ConvertShapeLayerElement<FbxVec4>(kind, *mesh, shape, false);
    // Colours pass true, so an entry without a delta gets the default colour value instead of the
    // mesh's colour.
    ConvertShapeLayerElement<FbxRgba>(FbxLayerKind::eVertexColor, *mesh, shape, true);
    ConvertShapeLayerElement<FbxVec2d>(FbxLayerKind::eUV, *mesh, shape, false);
}

void StoreLayerElementVec4Items(FbxLayerChannelArray& array, const FbxDynArray<FbxVec4>& values) {
    StoreItems(array, values);
}

void CopyLayerElementVec4Array(FbxLayerChannelArray& target, FbxLayerChannelArray& source) {
    if (&target == &source) return;
    FbxDynArray<FbxVec4> values;
    source.CopyToVec4dArray(values);
    // Tests that the target accepts writes before StoreItems reallocates it, so a refusing target
    // keeps its items. The lock is released at once because StoreItems takes it again itself.
    if (!target.AcquireWrite()) return;
    target.ReleaseWrite();
    StoreItems(target, values);
}

bool FbxIntArrayResizeZeroed(FbxDynArray<int32_t>& array, int32_t n) {
    if (n < 0) return false;
    // An array that already has the room is left as it is.
    if (array.Capacity() >= n) return true;
    const int32_t count = array.Count();
    if (!array.Reserve(n)) return false;
    // Clears everything between the count and the new capacity, and leaves the count to the
    // caller. With 3 items and a capacity of 8 after the reserve, slots 3 to 7 are zeroed.
    std::memset(array.Data() + count, 0, sizeof(int32_t) * static_cast<size_t>(array.Capacity() - count));
    return true;
}

}  // namespace vuvuvu
