// Normals of a mesh: the per-corner cross products, their sums per control point,
// smoothing by polygon and by edge, and the equalising of per-corner normals after
// a reference mesh.

#include <algorithm>
#include <cassert>
#include <cmath>

#include "vuvuvu/geometry/FbxDynArrayPair.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"

namespace vuvuvu {

namespace {

// Computes mesh normals and evens out existing ones. Generation gathers records, each a vector sum
// with a count, per corner or per control point, and only then prepares layer 0's normal element
// and writes the normalised averages into it; this order keeps the old normals when the geometry
// cannot be used. Per-corner records can first be replaced by control point averages where
// smoothing elements ask for it. SmoothNormalsLike works separately on normals already stored: a
// reference mesh of the same topology decides which corners belong together, and the mesh's own
// normals at those corners are averaged.
constexpr double kSameNormal = 1e-6;

// The generators ask this before changing anything, so a direct array in use elsewhere makes them
// give up with the mesh untouched.
bool IsLocked(FbxLayerChannelArray& array) {
    return array.IsWriteLocked() || array.GetReadLockCount() > 0;
}

bool NearlyEqual4(const FbxVec4& a, const FbxVec4& b) {
    for (int c = 0; c < 4; ++c) {
        // Written as a negated <= so that a NaN difference counts as unequal; a plain > would let
        // it pass as equal.
        if (!(std::fabs(a[c] - b[c]) <= kSameNormal)) return false;
    }
    return true;
}

FbxVec4 NormalOfRecord(const FbxNormalRecord& record) {
    // A control point that no polygon uses has count 0; it gets a zero vector rather than a
    // division by zero.
    if (record.count < 1) return {0.0, 0.0, 0.0, 1.0};
    // A sum of (0, 0, 6) over 3 corners becomes (0, 0, 2), then (0, 0, 1).
    FbxVec4 normal = record.vector.Divided(record.count);
    normal.Normalise3();
    return normal;
}

// The cross product at corner k of polygon p; false when the corner or one of its
// neighbours names no control point.
bool CornerCross(const FbxMesh& mesh, int32_t p, int32_t k, bool clockwise, FbxVec4& cross, int32_t& point) {
    const int32_t start = mesh.PolygonStart(p);
    const int32_t size = mesh.PolygonSize(p);
    const int32_t* corners = mesh.PolygonVertexData();
    const int32_t pointCount = mesh.ControlPointCount();
    // Neighbours wrap around the polygon: with four corners, corner 0 has 3 before it and corner 3
    // has 0 after it.
    const int32_t previous = corners[start + (k == 0 ? size - 1 : k - 1)];
    const int32_t next = corners[start + (k + 1 == size ? 0 : k + 1)];
    point = corners[start + k];
    for (int32_t index : {previous, point, next}) {
        // Checked before the control points are read, since any of the three indexes would
        // otherwise reach outside the array.
        if (index < 0 || index >= pointCount) return false;
    }
    const FbxVec4* points = mesh.ControlPoints();
    const FbxVec4 e1 = points[previous].Difference(points[point]);
    const FbxVec4 e2 = points[next].Difference(points[point]);
    // Swapping the operands flips the normal. With the point at the origin, next on +x and
    // previous on +y, e2 x e1 points to +z, and clockwise gives -z. The length is kept: it grows
    // with both edges and the sine of their angle, which AccumulatePointNormals uses as a weight.
    cross = clockwise ? e1.Cross3(e2) : e2.Cross3(e1);
    return true;
}

// Layer 0's normal element, just sized to the records, takes their normals.
bool WriteNormals(FbxMesh& mesh, const FbxDynArray<FbxNormalRecord>& records) {
    FbxLayerChannelArray* direct = nullptr;
    if (!mesh.FirstNormalArray(&direct)) return false;
    const int32_t count = records.Count();
    // An empty mesh succeeds here without asking for a buffer.
    if (count == 0) return true;
    // Record i goes to item i, so a different size would leave items unset or write past the
    // buffer.
    if (direct->GetCount() != count) return false;
    void* buffer = direct->GetBuffer(FbxLayerChannelArray::eReadWrite);
    if (!buffer) return false;
    assert(direct->GetBufferItemSize() == sizeof(FbxVec4));
    auto* items = static_cast<FbxVec4*>(buffer);
    for (int32_t i = 0; i < count; ++i) items[i] = NormalOfRecord(records[i]);
    direct->ReleaseBuffer(buffer);
    return true;
}

// The smoothing value of polygon p; 0 when it cannot be read.
int32_t PolygonSmoothing(FbxLayerChannel& element, int32_t p) {
    int32_t item = p;
    // An unindexed element holds polygon p's value at p. In an indexed one, entry 5 holding 2
    // sends polygon 5 to value 2.
    if (FbxMesh::IsIndexed(element)) {
        FbxLayerChannelArray& indexes = element.GetIndexArray();
        if (p >= indexes.GetCount() || !indexes.GetAt(p, item)) return 0;
    }
    FbxLayerChannelArray& direct = element.GetDirectArray();
    int32_t value = 0;
    if (item < 0 || item >= direct.GetCount() || !direct.GetAt(item, value)) return 0;
    return value;
}

// Flags are set to 1 and never cleared, so calls for several smoothing elements add up: a corner
// is smoothed if one of them asks for it. Elements mapped neither by polygon nor by edge mark
// nothing. The edge branch looks up edges and corner points, for which SmoothCornerNormals builds
// its maps beforehand.
void MarkSmoothedCorners(FbxMesh& mesh, FbxLayerChannel& element, FbxDynArray<uint8_t>& smoothed) {
    const int32_t polygonCount = mesh.CountPolygons();
    const int32_t pointCount = mesh.ControlPointCount();
    if (element.GetMappingMode() == FbxLayerMappingMode::eByPolygon) {
        for (int32_t p = 0; p < polygonCount; ++p) {
            if (PolygonSmoothing(element, p) <= 0) continue;
            const int32_t start = mesh.PolygonStart(p);
            for (int32_t k = 0; k < mesh.PolygonSize(p); ++k) smoothed[start + k] = 1;
        }
    } else if (element.GetMappingMode() == FbxLayerMappingMode::eByEdge) {
        // Edge values are always read directly, whatever the reference mode says.
        FbxLayerChannelArray& direct = element.GetDirectArray();
        const int32_t valueCount = direct.GetCount();
        for (int32_t p = 0; p < polygonCount; ++p) {
            const int32_t start = mesh.PolygonStart(p);
            const int32_t size = mesh.PolygonSize(p);
            for (int32_t k = 0; k < size; ++k) {
                const int32_t edge = mesh.EdgeOfCorner(p, k);
                int32_t value = 0;
                // Skips corners without a usable edge as well as edges whose value is zero or
                // negative, which stay hard.
                if (edge < 0 || edge >= valueCount || !direct.GetAt(edge, value) || value <= 0) continue;
                int32_t a;
                int32_t b;
                mesh.EdgePoints(edge, a, b);
                // Looks through the whole polygon, so a polygon naming an end point more than once
                // has all those corners marked. Only this polygon's corners are touched; the
                // polygon across the edge marks its own when the outer loop reaches it.
                for (int32_t j = 0; j < size; ++j) {
                    const int32_t point = mesh.ClampedCornerPoint(start + j, pointCount);
                    if (point == a || point == b) smoothed[start + j] = 1;
                }
            }
        }
    }
}

// Smoothed corners take the normalised average normal of their control point.
bool SmoothCornerNormals(FbxMesh& mesh, FbxDynArray<FbxNormalRecord>& corners, bool clockwise) {
    FbxDynArray<FbxNormalRecord> points;
    if (!mesh.AccumulatePointNormals(points, clockwise)) return false;
    // Normalised once per point here instead of once per corner. The count of 1 makes the later
    // division in NormalOfRecord harmless.
    for (FbxNormalRecord& record : points) {
        if (record.count < 1) continue;
        record.vector = NormalOfRecord(record);
        record.count = 1;
    }
    const int32_t cornerCount = corners.Count();
    // The flags are not initialised here, so this relies on FbxResizeExact giving zeroed items.
    FbxDynArray<uint8_t> smoothed;
    if (!FbxResizeExact(smoothed, cornerCount)) return false;
    // The corner-edge map builds the vertex adjacency, which drops the closing-corner
    // cache: the cache comes second.
    mesh.BuildCornerEdgeMap();
    mesh.BuildClosingCornerCache();
    const int32_t elementCount = mesh.SmoothingChannelCount();
    for (int32_t s = 0; s < elementCount; ++s) {
        if (FbxLayerChannel* element = mesh.SmoothingChannelAt(s))
            MarkSmoothedCorners(mesh, *element, smoothed);
    }
    // Nothing returns between the build calls and here, so the temporary maps are freed whenever
    // they were built.
    mesh.FreeClosingCornerCache();
    mesh.FreeCornerEdgeMap();
    mesh.FreeVertexAdjacency();
    const int32_t pointCount = mesh.ControlPointCount();
    for (int32_t i = 0; i < cornerCount; ++i) {
        // The average covers all polygons at the point, including those whose own corners are not
        // smoothed. Unmarked corners keep the normal from ComputeCornerNormals.
        if (smoothed[i]) corners[i] = points[mesh.ClampedCornerPoint(i, pointCount)];
    }
    return true;
}

}  // namespace

// Gives one record per corner, in corner order. Each normal comes from the corner's own two edges,
// so the corners of a polygon that is not flat can differ. One unusable corner fails the whole
// mesh and leaves records empty.
bool FbxMesh::ComputeCornerNormals(FbxDynArray<FbxNormalRecord>& records, bool clockwise) const {
    records.Free();
    const int32_t polygonCount = CountPolygons();
    if (!FbxResizeExact(records, PolygonVertexCount())) return false;
    for (int32_t p = 0; p < polygonCount; ++p) {
        const int32_t start = PolygonStart(p);
        for (int32_t k = 0; k < PolygonSize(p); ++k) {
            FbxVec4 cross;
            int32_t point;
            if (!CornerCross(*this, p, k, clockwise, cross, point)) {
                records.Free();
                return false;
            }
            cross.Normalise3();
            records[start + k] = {cross, 1};
        }
    }
    return true;
}

// Gives one record per control point, summing the crosses of all corners that name it. One
// unusable corner discards everything.
bool FbxMesh::AccumulatePointNormals(FbxDynArray<FbxNormalRecord>& records, bool clockwise) const {
    records.Free();
    const int32_t polygonCount = CountPolygons();
    if (!FbxResizeExact(records, ControlPointCount())) return false;
    for (int32_t p = 0; p < polygonCount; ++p) {
        for (int32_t k = 0; k < PolygonSize(p); ++k) {
            FbxVec4 cross;
            int32_t point;
            if (!CornerCross(*this, p, k, clockwise, cross, point)) {
                records.Free();
                return false;
            }
            // Added without normalising, so larger polygons pull harder: (0, 0, 4) and (1, 0, 0)
            // sum to (1, 0, 4), which normalises to about (0.24, 0, 0.97).
            records[point].vector.AddInPlace(cross);
            ++records[point].count;
        }
    }
    return true;
}

// Replaces the normals without asking for an overwrite flag, and does not refuse a mesh that lacks
// layer 0, unlike GenerateNormals. The records are complete before InitNormalChannel touches the
// element.
bool FbxMesh::GeneratePointNormals(bool clockwise) {
    const FbxGeometryLayer* layer = LayerAt(0);
    FbxLayerChannel* existing = layer ? layer->GetNormalChannel() : nullptr;
    if (existing && IsLocked(existing->GetDirectArray())) return false;
    FbxDynArray<FbxNormalRecord> records;
    if (!AccumulatePointNormals(records, clockwise)) return false;
    InitNormalChannel(0, true);
    return WriteNormals(*this, records);
}

bool FbxMesh::GenerateNormals(bool overwrite, bool byControlPoint, bool clockwise) {
    const FbxGeometryLayer* layer = LayerAt(0);
    if (!layer) return false;
    FbxLayerChannel* existing = layer->GetNormalChannel();
    // Normals already present count as success and are left alone, whatever layout they have.
    if (existing && !overwrite) return true;
    if (existing && IsLocked(existing->GetDirectArray())) return false;
    // Everything is computed before the element is touched, so a corner naming no
    // control point leaves the normals the mesh had.
    FbxDynArray<FbxNormalRecord> records;
    if (byControlPoint) {
        if (!AccumulatePointNormals(records, clockwise)) return false;
    } else {
        if (!ComputeCornerNormals(records, clockwise)) return false;
        // Smoothing elements matter only for per-corner normals; per control point, everything is
        // averaged anyway.
        if (SmoothingChannelCount() > 0 && !SmoothCornerNormals(*this, records, clockwise)) return false;
    }
    if (existing) existing->Clear();
    if (byControlPoint) {
        InitNormalChannel(0, true);
    } else {
        // Per corner even when there are as many corners as control points: mapped by
        // control point, the corner normals would land on the wrong points.
        InitNormalChannel(PolygonVertexCount(), true, FbxNormalLayout::eByPolygonVertex);
    }
    return WriteNormals(*this, records);
}

namespace {

// Compares connectivity only. Control point positions may differ, so a deformed copy of a mesh
// still matches.
bool SameTopology(const FbxMesh& a, const FbxMesh& b) {
    const int32_t polygonCount = a.CountPolygons();
    const int32_t cornerCount = a.PolygonVertexCount();
    // Also guards the final comparison, which reads as many corners from b as a has.
    if (a.ControlPointCount() != b.ControlPointCount() || polygonCount != b.CountPolygons() ||
        cornerCount != b.PolygonVertexCount()) {
        return false;
    }
    // Equal totals are not enough: polygons of 3 and 5 corners have as many corners as two of 4.
    for (int32_t p = 0; p < polygonCount; ++p) {
        if (a.PolygonSize(p) != b.PolygonSize(p)) return false;
    }
    return cornerCount == 0 ||
           std::equal(a.PolygonVertexData(), a.PolygonVertexData() + cornerCount, b.PolygonVertexData());
}

// Compares modes and array sizes, not contents. ResolveCornerItems depends on this likeness, as it
// uses one mesh's indexes to address both direct arrays.
bool AlikeNormalElements(const FbxMesh& a, const FbxMesh& b) {
    const int32_t count = a.NormalChannelCount();
    if (count != b.NormalChannelCount()) return false;
    for (int32_t n = 0; n < count; ++n) {
        FbxLayerChannel* mine = a.NormalChannelAt(n);
        FbxLayerChannel* theirs = b.NormalChannelAt(n);
        if (mine->GetMappingMode() != theirs->GetMappingMode() ||
            mine->GetReferenceMode() != theirs->GetReferenceMode() ||
            mine->GetDirectArray().GetCount() != theirs->GetDirectArray().GetCount()) {
            return false;
        }
        // Index arrays of directly referenced elements are not used, so their sizes may differ.
        if (mine->GetReferenceMode() != FbxLayerReferenceMode::eDirect &&
            mine->GetIndexArray().GetCount() != theirs->GetIndexArray().GetCount()) {
            return false;
        }
    }
    return true;
}

struct CornerValue {
    FbxVec4 value;  // the reference normal
    int32_t item;   // the item index it was read at
};

// Comparing x first is what lets CollectMatchingItems stop its search early. The item breaks ties,
// which makes the order fully determined. NaN values must be kept out, because they would break
// the ordering std::sort requires.
bool LessByValue(const CornerValue& a, const CornerValue& b) {
    for (int c = 0; c < 4; ++c) {
        if (a.value[c] != b.value[c]) return a.value[c] < b.value[c];
    }
    return a.item < b.item;
}

// Exact on purpose: equal values must sit side by side after LessByValue, which a tolerance would
// not guarantee.
bool SameValue(const FbxVec4& a, const FbxVec4& b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// The items of one control point whose reference value has a partner among the
// point's other corners within the tolerance, in increasing order without repeats.
// Sorting by value puts exact repeats side by side, and a partner that is only near
// lies within the tolerance on x, so thousands of corners sharing a normal cost a
// sort rather than every pair.
void CollectMatchingItems(FbxDynArray<CornerValue>& values, FbxDynArray<int32_t>& items) {
    items.Resize(0, true);
    const int32_t count = values.Count();
    std::sort(values.begin(), values.end(), LessByValue);
    FbxDynArray<uint8_t> matched;
    FbxResizeExact(matched, count);
    // Runs of exactly equal values: [runStart, runEnd).
    FbxDynArray<int32_t> runStarts;
    for (int32_t i = 0; i < count; ++i) {
        if (i == 0 || !SameValue(values[i].value, values[i - 1].value)) runStarts.Append(i);
    }
    const int32_t runCount = runStarts.Count();
    auto runEnd = [&](int32_t r) { return r + 1 < runCount ? runStarts[r + 1] : count; };
    auto markRun = [&](int32_t r) {
        for (int32_t i = runStarts[r]; i < runEnd(r); ++i) matched[i] = 1;
    };
    for (int32_t r = 0; r < runCount; ++r) {
        // Two or more equal values are partners of each other, so the run needs no match
        // elsewhere.
        if (runEnd(r) - runStarts[r] > 1) markRun(r);
        const FbxVec4& value = values[runStarts[r]].value;
        for (int32_t later = r + 1; later < runCount; ++later) {
            const FbxVec4& other = values[runStarts[later]].value;
            // Runs are in increasing x, so once x is too far off, all later runs are too. With x
            // values 0, 0.0000005 and 0.5, the first run is compared with the second and stops at
            // the third.
            if (other[0] - value[0] > kSameNormal) break;
            if (NearlyEqual4(value, other)) {
                markRun(r);
                markRun(later);
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (matched[i]) items.Append(values[i].item);
    }
    // Corners can share an item through the index array. Without removing repeats, such an item
    // would weigh more than once in the average.
    std::sort(items.begin(), items.end());
    items.Resize(static_cast<int32_t>(std::unique(items.begin(), items.end()) - items.begin()), true);
}

// Per corner, the item index of the element both meshes share the layout of; -1
// where it cannot be resolved or lies outside either direct array.
void ResolveCornerItems(FbxLayerChannel& mine, int32_t theirCount, int32_t cornerCount,
                        FbxDynArray<int32_t>& itemOfCorner) {
    FbxResizeExact(itemOfCorner, cornerCount);
    const bool indexed = mine.GetReferenceMode() != FbxLayerReferenceMode::eDirect;
    FbxLayerChannelArray& indexes = mine.GetIndexArray();
    const int32_t indexCount = indexed ? indexes.GetCount() : 0;
    const int32_t myCount = mine.GetDirectArray().GetCount();
    for (int32_t i = 0; i < cornerCount; ++i) {
        // In direct mode corner i owns item i; otherwise entry 7 holding 3 sends corner 7 to item
        // 3.
        int32_t item = i;
        if (indexed && (i >= indexCount || !indexes.GetAt(i, item))) item = -1;
        itemOfCorner[i] = item >= 0 && item < myCount && item < theirCount ? item : -1;
    }
}

// The reference values only decide which items belong together; the values averaged and
// overwritten are mine. Locks taken on both arrays are released on every path.
bool SmoothElementLike(FbxLayerChannel& mine, FbxLayerChannel& theirs, const FbxDynArrayPair& pointCorners,
                       int32_t cornerCount) {
    FbxLayerChannelArray& myDirect = mine.GetDirectArray();
    FbxLayerChannelArray& theirDirect = theirs.GetDirectArray();
    FbxDynArray<int32_t> itemOfCorner;
    ResolveCornerItems(mine, theirDirect.GetCount(), cornerCount, itemOfCorner);
    // When both elements use the same array, one read-write buffer serves both roles instead of a
    // second one being requested. Later points then read reference values that earlier points may
    // already have averaged.
    const bool shared = &myDirect == &theirDirect;
    void* theirBuffer = shared ? nullptr : theirDirect.GetBuffer(FbxLayerChannelArray::eRead);
    if (!shared && !theirBuffer) return false;
    void* myBuffer = myDirect.GetBuffer(FbxLayerChannelArray::eReadWrite);
    if (!myBuffer) {
        if (theirBuffer) theirDirect.ReleaseBuffer(theirBuffer);
        return false;
    }
    auto* items = static_cast<FbxVec4*>(myBuffer);
    const auto* reference = static_cast<const FbxVec4*>(shared ? myBuffer : theirBuffer);

    FbxDynArray<CornerValue> values;
    FbxDynArray<int32_t> matching;
    const int32_t pointCount = pointCorners.KeyCount();
    for (int32_t point = 0; point < pointCount; ++point) {
        const int32_t cornersHere = pointCorners.CountOf(point);
        // Points with one or two corners keep their normals as they are.
        if (cornersHere <= 2) continue;
        values.Resize(0, true);
        for (int32_t j = 0; j < cornersHere; ++j) {
            const int32_t item = itemOfCorner[pointCorners.ValueAt(point, j)];
            if (item < 0) continue;
            const FbxVec4& value = reference[item];
            // A NaN equals nothing, and would upset the sort.
            if (std::isnan(value[0]) || std::isnan(value[1]) || std::isnan(value[2]) ||
                std::isnan(value[3])) {
                continue;
            }
            values.Append({value, item});
        }
        CollectMatchingItems(values, matching);
        if (matching.Count() == 0) continue;
        FbxVec4 sum;
        for (int32_t item : matching) sum.AddInPlace(items[item]);
        // All matching items of the point get one common normal: (1, 0, 0) and (0, 1, 0) average
        // to (0.5, 0.5, 0) and become about (0.707, 0.707, 0).
        FbxVec4 average = sum.Divided(matching.Count());
        average.Normalise3();
        for (int32_t item : matching) items[item] = average;
    }
    myDirect.ReleaseBuffer(myBuffer);
    if (theirBuffer) theirDirect.ReleaseBuffer(theirBuffer);
    return true;
}

}  // namespace

// Refuses a null reference or one differing in connectivity or normal layout before anything is
// changed.
bool FbxMesh::SmoothNormalsLike(const FbxMesh* reference) {
    if (!reference || !SameTopology(*this, *reference) || !AlikeNormalElements(*this, *reference))
        return false;
    FbxDynArrayPair pointCorners;
    // Lists the corners of each control point once for all elements, as they depend on the
    // topology alone.
    BuildPointCorners(pointCorners);
    if (!pointCorners.HasKeys()) return false;
    bool result = true;
    const int32_t elementCount = NormalChannelCount();
    for (int32_t n = 0; n < elementCount; ++n) {
        FbxLayerChannel* mine = NormalChannelAt(n);
        // Other mappings are skipped without counting as failure, so a mesh with no per-corner
        // normals returns true unchanged.
        if (mine->GetMappingMode() != FbxLayerMappingMode::eByPolygonVertex) continue;
        if (!SmoothElementLike(*mine, *reference->NormalChannelAt(n), pointCorners, PolygonVertexCount())) {
            // A failed element does not stop the loop: the others are still smoothed, and false
            // means at least one was not.
            result = false;
        }
    }
    return result;
}

}  // namespace vuvuvu
