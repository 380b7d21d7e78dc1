#include "vuvuvu/geometry/FbxMeshTopology.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"

namespace vuvuvu {

namespace {

// Past this many corners a polygon's repeated control points are found through a
// bit per value rather than by comparing every pair.
constexpr int32_t kPairwiseRepeatLimit = 32;

// The bits a polygon's values are marked in: at most a byte's worth per corner of
// the mesh (a quarter of what the corners take) and never fewer than this. A
// polygon whose values spread wider is looked at one window of values after
// another, each a pass over its corners: all passes of a search stay within about
// 2^29 corner reads beyond one per corner.
constexpr int64_t kLeastRepeatBits = int64_t{1} << 16;

// The seen bits of the long polygons of one search, made at the first of them and
// left clear between polygons.
class RepeatBits {
public:
    explicit RepeatBits(int32_t cornerCount)
        : mMostBits(std::max<int64_t>(kLeastRepeatBits, int64_t{cornerCount} * 8)) {}

    bool Repeats(const int32_t* corners, int32_t size) {
        const auto [low, high] = std::minmax_element(corners, corners + size);
        const int64_t span = int64_t{*high} - *low + 1;
        // More corners than values between the extremes: two of them agree.
        if (span < size) return true;
        const int64_t window = std::min(span, mMostBits);
        if (mBits.Count() * int64_t{64} < window) mBits.Resize(int32_t((window + 63) / 64));
        uint64_t* bits = mBits.Data();
        for (int64_t first = *low; first <= *high; first += window) {
            bool repeated = false;
            for (int32_t k = 0; k < size && !repeated; ++k) {
                const uint64_t at = uint64_t(int64_t{corners[k]} - first);
                if (at >= uint64_t(window)) continue;
                const uint64_t bit = uint64_t{1} << (at % 64);
                repeated = (bits[at / 64] & bit) != 0;
                bits[at / 64] |= bit;
            }
            for (int32_t k = 0; k < size; ++k) {
                const uint64_t at = uint64_t(int64_t{corners[k]} - first);
                if (at < uint64_t(window)) bits[at / 64] = 0;
            }
            if (repeated) return true;
        }
        return false;
    }

private:
    int64_t mMostBits;
    FbxDynArray<uint64_t> mBits;
};

bool RepeatsControlPoint(const int32_t* corners, int32_t size, RepeatBits& seen) {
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
    return seen.Repeats(corners, size);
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
    RepeatBits seen(mCorners.Count());
    for (int32_t p = 0; p < mPolygons.Count(); ++p) {
        const FbxPolygonRecord& polygon = mPolygons[p];
        if (polygon.size < 3) {
            list.Append(p);
            continue;
        }
        const int32_t* corners = mCorners.Data() + polygon.start;
        bool bad = RepeatsControlPoint(corners, polygon.size, seen);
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
