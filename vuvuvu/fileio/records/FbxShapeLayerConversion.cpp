/*
 * Turns a shape's indexed layer elements, stored as sparse deltas, into elements laid out like the
 * mesh's own, with one value per mesh entry. CopyMeshLayerElements runs the conversion for each
 * supported kind; ConvertLayers pairs shape and mesh layers by number, combines their values and
 * rewrites the shape's arrays. Reading and writing go through helpers that use an array's buffer
 * in place when the item type fits and fall back to a converted copy otherwise. Each buffer taken
 * must be released before the same array is resized or cleared.
 */
#include "vuvuvu/fileio/records/internal/FbxShapeLayerConversion.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"

namespace vuvuvu {
namespace {

// The overloads let the templates below choose the conversion by item type alone. There is none
// for int32_t, which is why integer arrays are read in place only.
void CopyValues(FbxLayerChannelArray& array, FbxDynArray<FbxVec4>& out) {
    array.CopyToVec4dArray(out);
}
void CopyValues(FbxLayerChannelArray& array, FbxDynArray<FbxVec2d>& out) {
    array.CopyToVec2dArray(out);
}
void CopyValues(FbxLayerChannelArray& array, FbxDynArray<FbxRgba>& out) {
    array.CopyToRgbaArray(out);
}

// The element value type each item type is stored as.
template <typename T>
constexpr FbxValueType kStoredAs = sizeof(T) == sizeof(FbxVec2d) ? FbxValueType::Vector2
                                                                 : FbxValueType::Vector4;
// kStoredAs goes by size alone, and items are read and written as raw memory, so these layouts
// must hold: two doubles mean Vector2, four mean Vector4.
static_assert(sizeof(FbxVec4) == 4 * sizeof(double) && sizeof(FbxRgba) == 4 * sizeof(double) &&
              sizeof(FbxVec2d) == 2 * sizeof(double));

// All four components are added, the last one included.
FbxVec4 Sum(const FbxVec4& a, const FbxVec4& b) {
    return FbxVec4(a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]);
}
FbxVec2d Sum(const FbxVec2d& a, const FbxVec2d& b) {
    return FbxVec2d(a[0] + b[0], a[1] + b[1]);
}
// Colours stay colours: each component of the sum is clamped to [0, 1].
FbxRgba Sum(const FbxRgba& a, const FbxRgba& b) {
    // For example, 0.75 + 0.5 gives 1.25, stored as 1.
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return FbxRgba(clamp(a.Red() + b.Red()), clamp(a.Green() + b.Green()), clamp(a.Blue() + b.Blue()),
                   clamp(a.Alpha() + b.Alpha()));
}

// An element array's items as T for reading: in place when it stores exactly T (the
// large arrays of a mesh are not copied once per shape), else a converted copy.
// Integer arrays read in place only; another type reads as no items.
template <typename T>
class ItemsForReading {
public:
    // Leaves Count() at 0 when the type does not fit or no buffer is handed out, so callers check
    // their index against Count() and need no other test.
    explicit ItemsForReading(FbxLayerChannelArray& array) : mArray(array) {
        const int32_t count = array.GetCount();
        if constexpr (std::is_same_v<T, int32_t>) {
            if (array.GetValueType() != FbxValueType::Integer || array.ItemSize() != sizeof(T)) return;
        } else if (array.GetValueType() != kStoredAs<T> || array.ItemSize() != sizeof(T)) {
            CopyValues(array, mCopy);
            mItems = mCopy.Data();
            mCount = mCopy.Count();
            return;
        }
        if (count > 0) mBuffer = array.GetBuffer(FbxLayerChannelArray::eRead);
        mItems = static_cast<const T*>(mBuffer);
        mCount = mBuffer ? count : 0;
    }
    // A copy would release the same buffer a second time.
    ItemsForReading(const ItemsForReading&) = delete;
    ItemsForReading& operator=(const ItemsForReading&) = delete;
    ~ItemsForReading() { Release(); }

    // May be called early, before the array is rewritten; the destructor then finds no buffer and
    // does nothing. Count() is 0 afterwards, so a caller that still needs the count saves it
    // first.
    void Release() {
        if (mBuffer) mArray.ReleaseBuffer(mBuffer);
        mBuffer = nullptr;
        mItems = nullptr;
        mCount = 0;
    }
    int32_t Count() const { return mCount; }
    const T& operator[](int32_t i) const { return mItems[i]; }

private:
    FbxLayerChannelArray& mArray;
    // Null when the items come from mCopy or there are none; only a buffer set here has to be
    // given back.
    void* mBuffer = nullptr;
    FbxDynArray<T> mCopy;
    // Points into either mBuffer or mCopy, and is valid only until Release.
    const T* mItems = nullptr;
    int32_t mCount = 0;
};

// Replaces the array's items by the values, in one write.
template <typename T>
void StoreItems(FbxLayerChannelArray& array, const FbxDynArray<T>& values) {
    // Empty values still shrink the array to no items before returning.
    if (!array.ReallocItems(values.Count(), /*noZero=*/true) || values.Count() == 0) return;
    if (!array.AcquireWrite()) return;
    void* items = nullptr;
    array.ItemAddressLocked(0, items);
    if (items && array.ItemSize() == sizeof(T))
        std::memcpy(items, values.Data(), sizeof(T) * static_cast<size_t>(values.Count()));
    array.ReleaseWrite();
}

// The array resized to count items and handed out for writing them all as T; null
// (nothing changed beyond the size) when it does not store T.
template <typename T>
T* ItemsForWriting(FbxLayerChannelArray& array, int32_t count) {
    // The item size is checked before the resize, so an array of another type keeps its items. A
    // non-null result must be given back with ReleaseBuffer once filled.
    if (array.ItemSize() != sizeof(T) || !array.ReallocItems(count, /*noZero=*/true) || count == 0)
        return nullptr;
    return static_cast<T*>(array.GetBuffer(FbxLayerChannelArray::eReadWrite));
}

template <typename T>
void ConvertLayers(int32_t kind, FbxMesh& mesh, FbxShape& shape, bool zeroForMissing) {
    const bool absolute = shape.IsAbsoluteMode();
    for (int32_t i = 0; i < shape.LayerCount(); ++i) {
        FbxGeometryLayer* shapeLayer = shape.GetLayerOfType(i, kind, false);
        FbxGeometryLayer* meshLayer = mesh.GetLayerOfType(i, kind, false);
        FbxLayerChannel* s = shapeLayer ? shapeLayer->GetChannel(kind) : nullptr;
        FbxLayerChannel* m = meshLayer ? meshLayer->GetChannel(kind) : nullptr;
        // Only an indexed shape element holds sparse deltas; one stored directly is left as it is.
        if (!s || !m || s->GetReferenceMode() != FbxLayerReferenceMode::eIndexToDirect) continue;
        const bool meshIndexed = m->GetReferenceMode() == FbxLayerReferenceMode::eIndexToDirect;
        const int32_t meshCount =
            meshIndexed ? m->GetIndexArray().GetCount() : m->GetDirectArray().GetCount();
        // The shape's index array has one entry per mesh entry, so differing counts cannot be
        // paired and the element stays unchanged.
        if (meshCount != s->GetIndexArray().GetCount()) continue;
        s->SetMappingMode(m->GetMappingMode());
        s->SetReferenceMode(m->GetReferenceMode());

        FbxDynArray<T> deltas;
        // Copied, since the direct array is overwritten below while valueAt still reads the
        // deltas.
        CopyValues(s->GetDirectArray(), deltas);
        const ItemsForReading<T> meshValues(m->GetDirectArray());
        ItemsForReading<int32_t> positions(s->GetIndexArray());
        const ItemsForReading<int32_t> meshIndices(m->GetIndexArray());
        // Saved now because positions is released before the index array is rewritten.
        const int32_t count = positions.Count();
        // Indices come from the file: one outside either array is a missing delta.
        const auto valueAt = [&](int32_t v) {
            // Example in relative mode: with meshIndices[v] = 2 and positions[v] = 0, a mesh value
            // 2 of (0, 0, 1, 0) and a delta 0 of (0, 1, 0, 0) give (0, 1, 1, 0). In absolute mode
            // the delta alone is the result. With positions[v] = -1 the mesh value is kept, or a
            // default T is used if zeroForMissing is set.
            const int32_t w = meshIndexed ? (v < meshIndices.Count() ? meshIndices[v] : -1) : v;
            const int32_t a = positions[v];
            const bool meshHas = w >= 0 && w < meshValues.Count();
            const bool deltaHas = a >= 0 && a < deltas.Count();
            if (deltaHas && (absolute || !meshHas)) return absolute ? deltas[a] : T();
            if (!deltaHas) return zeroForMissing || !meshHas ? T() : meshValues[w];
            return Sum(meshValues[w], deltas[a]);
        };
        FbxLayerChannelArray& direct = s->GetDirectArray();
        if (T* out = ItemsForWriting<T>(direct, count)) {
            for (int32_t v = 0; v < count; ++v) out[v] = valueAt(v);
            void* buffer = out;
            direct.ReleaseBuffer(buffer);
        } else {
            // Reached when the direct array does not store T, could not be resized or has no
            // entries; the values are gathered first and stored in one write.
            FbxDynArray<T> values;
            values.Resize(count);
            for (int32_t v = 0; v < count; ++v) values[v] = valueAt(v);
            StoreItems(direct, values);
        }
        // The read buffer on the index array has to go before that array is cleared or resized.
        positions.Release();
        FbxLayerChannelArray& index = s->GetIndexArray();
        if (!meshIndexed) {
            index.Clear();
        } else if (int32_t* out = ItemsForWriting<int32_t>(index, count)) {
            // Each entry now has its own value, so the index is the identity: 0, 1, 2 for three
            // entries.
            for (int32_t v = 0; v < count; ++v) out[v] = v;
            void* buffer = out;
            index.ReleaseBuffer(buffer);
        } else {
            index.Clear();
        }
    }
}

}  // namespace

template <typename T>
void ConvertShapeLayerElement(int32_t kind, FbxMesh& mesh, FbxShape& shape, bool zeroForMissing) {
    ConvertLayers<T>(kind, mesh, shape, zeroForMissing);
}

// The template is defined in this source file, so other files can link only against the item types
// instantiated here.
template void ConvertShapeLayerElement<FbxVec4>(int32_t, FbxMesh&, FbxShape&, bool);
template void ConvertShapeLayerElement<FbxVec2d>(int32_t, FbxMesh&, FbxShape&, bool);
template void ConvertShapeLayerElement<FbxRgba>(int32_t, FbxMesh&, FbxShape&, bool);

// Does nothing for a base that is not a mesh. Vertex colours pass true, so an entry without a
// delta gets a default colour, while the other kinds keep the mesh's value there.
void CopyMeshLayerElements(FbxGeometry& base, FbxShape& shape) {
    auto* mesh = dynamic_cast<FbxMesh*>(&base);
    if (!mesh) return;
    for (int32_t kind : {FbxLayerKind::eNormal, FbxLayerKind::eBinormal, FbxLayerKind::eTangent})
        ConvertShapeLayerElement<FbxVec4>(kind, *mesh, shape, false);
    ConvertShapeLayerElement<FbxRgba>(FbxLayerKind::eVertexColor, *mesh, shape, true);
    ConvertShapeLayerElement<FbxVec2d>(FbxLayerKind::eUV, *mesh, shape, false);
}

// Counts index entries plus direct values of the indexed elements, so 4 indices over 3 values add
// 7. The mesh is not consulted, so elements that ConvertLayers would skip are counted too.
int64_t ShapeLayerItemsToRebuild(FbxShape& shape) {
    int64_t items = 0;
    for (int32_t kind : {FbxLayerKind::eNormal, FbxLayerKind::eBinormal, FbxLayerKind::eTangent,
                         FbxLayerKind::eVertexColor, FbxLayerKind::eUV}) {
        for (int32_t i = 0; i < shape.LayerCount(); ++i) {
            FbxGeometryLayer* layer = shape.GetLayerOfType(i, kind, false);
            FbxLayerChannel* element = layer ? layer->GetChannel(kind) : nullptr;
            if (!element || element->GetReferenceMode() != FbxLayerReferenceMode::eIndexToDirect) continue;
            items += element->GetIndexArray().GetCount() + element->GetDirectArray().GetCount();
        }
    }
    return items;
}

void StoreLayerElementVec4Items(FbxLayerChannelArray& array, const FbxDynArray<FbxVec4>& values) {
    StoreItems(array, values);
}

void CopyLayerElementVec4Array(FbxLayerChannelArray& target, FbxLayerChannelArray& source) {
    if (&target == &source) return;
    FbxDynArray<FbxVec4> values;
    source.CopyToVec4dArray(values);
    // Tries the write lock before StoreItems resizes anything, so a target that refuses it keeps
    // its items. The lock is let go again because StoreItems takes its own.
    if (!target.AcquireWrite()) return;
    target.ReleaseWrite();
    StoreItems(target, values);
}

// Works on capacity and leaves the count alone. With count 3 and capacity 5, asking for 8 reserves
// and zeroes every slot from 3 up to the new capacity. If the capacity already suffices, nothing
// is touched, so the spare slots are not zeroed then.
bool FbxIntArrayResizeZeroed(FbxDynArray<int32_t>& array, int32_t n) {
    if (n < 0) return false;
    if (array.Capacity() >= n) return true;
    const int32_t count = array.Count();
    if (!array.Reserve(n)) return false;
    std::memset(array.Data() + count, 0, sizeof(int32_t) * static_cast<size_t>(array.Capacity() - count));
    return true;
}

}  // namespace vuvuvu
