#include "vuvuvu/geometry/FbxMeshTopology.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"

namespace vuvuvu {

namespace {

// Past this many corners a polygon's repeated control points are found by sorting
// a copy rather than by comparing every pair.
constexpr int32_t kPairwiseRepeatLimit = 32;

bool RepeatsControlPoint(const int32_t* corners, int32_t size, FbxDynArray<int32_t>& scratch) {
    if (size == 4) {
        // Quads carry most meshes: their six pairs at once, without a branch each.
        const int32_t a = corners[0], b = corners[1], c = corners[2], d = corners[3];
        return (int(a == b) | int(a == c) | int(a == d) | int(b == c) | int(b == d) | int(c == d)) != 0;
    }
    if (size <= kPairwiseRepeatLimit) {
        for (int32_t i = 0; i < size; ++i)
            for (int32_t j = i + 1; j < size; ++j)
                if (corners[i] == corners[j]) return true;
        return false;
    }
    scratch.Resize(size, true);
    std::copy(corners, corners + size, scratch.Data());
    std::sort(scratch.begin(), scratch.end());
    return std::adjacent_find(scratch.begin(), scratch.end()) != scratch.end();
}

}  // namespace

int32_t FbxMeshTopology::StartPolygon(int32_t group) {
    return mPolygons.Append(FbxPolygonRecord{mCorners.Count(), 0, group});
}

int32_t FbxMeshTopology::AppendPolygonVertex(int32_t controlPoint) {
    const int32_t polygonCount = mPolygons.Count();
    if (polygonCount == 0) return -1;
    const int32_t corner = mCorners.Append(controlPoint);
    ++mPolygons[polygonCount - 1].size;
    return corner;
}

void FbxMeshTopology::ReservePolygons(int32_t polygonCount, int32_t cornerCount) {
    if (polygonCount > mPolygons.Capacity()) mPolygons.Reserve(polygonCount);
    if (cornerCount > mCorners.Capacity()) mCorners.Reserve(cornerCount);
}

void FbxMeshTopology::AdoptPolygons(FbxDynArray<FbxPolygonRecord>& polygons, FbxDynArray<int32_t>& corners) {
    assert(polygons.Count() == 0 ||
           polygons[polygons.Count() - 1].start + polygons[polygons.Count() - 1].size == corners.Count());
    FreeCaches();
    mPolygons = std::move(polygons);
    mCorners = std::move(corners);
}

int32_t FbxMeshTopology::PolygonVertex(int32_t p, int32_t k) const {
    if (!IsPolygon(p)) return -1;
    const FbxPolygonRecord& polygon = mPolygons[p];
    if (k < 0 || k >= polygon.size) return -1;
    return mCorners[polygon.start + k];
}

bool FbxMeshTopology::IsTriangleMesh() const {
    for (const FbxPolygonRecord& polygon : mPolygons)
        if (polygon.size != 3) return false;
    return true;
}

bool FbxMeshTopology::FindBadPolygons(FbxDynArray<int32_t>& list, bool stopAtFirst) const {
    FbxDynArray<int32_t> scratch;
    for (int32_t p = 0; p < mPolygons.Count(); ++p) {
        const FbxPolygonRecord& polygon = mPolygons[p];
        if (polygon.size < 3) {
            list.Append(p);
            continue;
        }
        const int32_t* corners = mCorners.Data() + polygon.start;
        bool bad = RepeatsControlPoint(corners, polygon.size, scratch);
        for (int32_t k = 0; !bad && k < polygon.size - 1; ++k) bad = corners[k] == -1;
        if (!bad) continue;
        if (stopAtFirst) return true;
        list.Append(p);
    }
    return list.Count() > 0;
}

bool FbxMeshTopology::HasBadPolygons() const {
    FbxDynArray<int32_t> scratch;
    return FindBadPolygons(scratch, true);
}

int32_t FbxMeshTopology::FirstCornerOutOfRange(int32_t controlPointCount) const {
    const int32_t* corners = mCorners.Data();
    for (int32_t i = 0; i < mCorners.Count(); ++i)
        if (corners[i] < 0 || corners[i] >= controlPointCount) return i;
    return -1;
}

int32_t FbxMeshTopology::ClampedCornerPoint(int32_t i, int32_t count) const {
    if (!IsCorner(i)) return -1;
    const int32_t point = mCorners[i];
    return static_cast<uint32_t>(point) < static_cast<uint32_t>(count) ? point : count - 1;
}

bool FbxMeshTopology::ResizeEdges(int32_t n) {
    return FbxResizeExact(mEdges, n);
}

int32_t FbxMeshTopology::PolygonOfCorner(int32_t i) const {
    if (!IsCorner(i)) return -1;
    // The last polygon starting at or before i holds it: a polygon of no corners
    // shares its start with the next one, which then comes later.
    const FbxPolygonRecord* first = mPolygons.begin();
    const FbxPolygonRecord* found = std::upper_bound(
        first, mPolygons.end(), i,
        [](int32_t corner, const FbxPolygonRecord& polygon) { return corner < polygon.start; });
    if (found == first) return -1;
    const int32_t p = static_cast<int32_t>(found - first) - 1;
    return i < mPolygons[p].start + mPolygons[p].size ? p : -1;
}

int32_t FbxMeshTopology::NextCornerOf(int32_t i) const {
    const int32_t p = PolygonOfCorner(i);
    if (p < 0) return -1;
    const FbxPolygonRecord& polygon = mPolygons[p];
    return i + 1 < polygon.start + polygon.size ? i + 1 : polygon.start;
}

void FbxMeshTopology::ReleasePolygons(FbxDynArray<FbxPolygonRecord>& polygons,
                                      FbxDynArray<int32_t>& corners) {
    polygons = std::move(mPolygons);
    corners = std::move(mCorners);
    Reset();
}

void FbxMeshTopology::Reset() {
    mPolygons.Free();
    mCorners.Free();
    mEdges.Free();
    FreeCaches();
}

void FbxMeshTopology::FreeCaches() {
    FreeClosingCornerCache();
    FreeVertexAdjacency();
    mCornerEdgeMap.Free();
}

void FbxMeshTopology::CopyFrom(const FbxMeshTopology& other) {
    if (&other == this) return;
    FreeCaches();
    FbxCopyExact(mPolygons, other.mPolygons);
    FbxCopyExact(mCorners, other.mCorners);
    FbxCopyExact(mEdges, other.mEdges);
}

void FbxMeshTopology::ShrinkToFit() {
    // A count of 0 frees the block.
    mPolygons.Resize(mPolygons.Count());
    mCorners.Resize(mCorners.Count());
    mEdges.Resize(mEdges.Count());
    mCornerEdgeMap.Resize(mCornerEdgeMap.Count());
    mClosingCorners.Resize(mClosingCorners.Count());
}

}  // namespace vuvuvu
