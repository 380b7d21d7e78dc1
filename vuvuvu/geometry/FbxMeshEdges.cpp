// The edge list of a mesh topology and the caches and tables built over it.

#include <algorithm>
#include <cstring>

#include "vuvuvu/geometry/FbxDeformerArrays.h"
#include "vuvuvu/geometry/FbxMeshTopology.h"
#include "vuvuvu/geometry/FbxPairHashSet.h"

namespace vuvuvu {

namespace {

bool IsValidPoint(int32_t point, int32_t controlPointCount) {
    return point >= 0 && point < controlPointCount;
}

// Per edge, 1 when an earlier edge starts at a valid corner with the same start
// and end points in the same direction. Edges are bucketed by start point, in
// edge order within a bucket, so that memory is walked about in order.
void MarkRepeatedSides(const FbxDynArray<int32_t>& edges, const int32_t* points, int32_t cornerCount,
                       const FbxDynArray<int32_t>& sideEnd, int32_t controlPointCount,
                       FbxDynArray<uint8_t>& repeated) {
    struct Side {
        int32_t end;
        int32_t edge;
    };
    const int32_t edgeCount = edges.Count();
    FbxResizeExact(repeated, edgeCount);
    const int32_t bucketCount = controlPointCount > 0 ? controlPointCount : 0;
    const auto startOf = [&](int32_t m) {
        const int32_t corner = edges[m];
        if (corner < 0 || corner >= cornerCount) return -1;
        const int32_t a = points[corner];
        return a >= 0 && a < bucketCount ? a : -1;
    };
    FbxDynArray<int32_t> bucketStart;
    FbxResizeExact(bucketStart, bucketCount + 1);
    int32_t sideCount = 0;
    for (int32_t m = 0; m < edgeCount; ++m) {
        const int32_t a = startOf(m);
        if (a < 0) continue;
        ++bucketStart[a + 1];
        ++sideCount;
    }
    if (sideCount == 0) return;
    for (int32_t k = 0; k < bucketCount; ++k) bucketStart[k + 1] += bucketStart[k];
    FbxDynArray<int32_t> fill;
    FbxCopyExact(fill, bucketStart);
    FbxDynArray<Side> sides;
    sides.Reserve(sideCount);
    sides.Resize(sideCount, true);
    for (int32_t m = 0; m < edgeCount; ++m) {
        const int32_t a = startOf(m);
        if (a >= 0) sides[fill[a]++] = Side{sideEnd[edges[m]], m};
    }
    for (int32_t k = 0; k < bucketCount; ++k) {
        Side* first = sides.Data() + bucketStart[k];
        Side* last = sides.Data() + bucketStart[k + 1];
        if (last - first < 2) continue;
        std::sort(first, last, [](const Side& x, const Side& y) {
            return x.end != y.end ? x.end < y.end : x.edge < y.edge;
        });
        for (Side* side = first + 1; side < last; ++side)
            if (side[-1].end == side->end) repeated[side->edge] = 1;
    }
}

}  // namespace

void FbxMeshTopology::CollectNewEdgeCorners(FbxDynArray<int32_t>& corners) const {
    corners.Free();
    const int32_t* points = mCorners.Data();
    int32_t low = 0;
    int32_t high = -1;
    if (mCorners.Count() > 0) {
        const auto [lowest, highest] = std::minmax_element(points, points + mCorners.Count());
        low = *lowest;
        high = *highest;
    }
    const int64_t span = int64_t{high} - low;
    if (span < kSideBucketsPerCorner * int64_t{mCorners.Count()} && span < INT32_MAX) {
        CollectNewEdgeCornersByBuckets(corners, low, high);
        return;
    }
    // A closed mesh has about half as many edges as corners.
    FbxPairHashSet sides(mCorners.Count() / 2 + 1);
    for (const FbxPolygonRecord& polygon : mPolygons) {
        const int32_t end = polygon.start + polygon.size;
        for (int32_t corner = polygon.start; corner < end; ++corner) {
            const int32_t next = corner + 1 < end ? corner + 1 : polygon.start;
            if (sides.Insert(FbxPairHashSet::UndirectedKey(points[corner], points[next])))
                corners.Append(corner);
        }
    }
}

void FbxMeshTopology::CollectNewEdgeCornersByBuckets(FbxDynArray<int32_t>& corners, int32_t low,
                                                     int32_t high) const {
    // Sides bucketed by their lower point, in corner order within a bucket; a
    // side is new when no earlier corner in its bucket has the same higher point.
    // Touches memory about in corner order, where a hash of sides jumps at random.
    struct Side {
        int32_t higher;
        int32_t corner;
    };
    const int32_t cornerCount = mCorners.Count();
    const int32_t* points = mCorners.Data();
    const auto forEachSide = [&](auto&& visit) {
        for (const FbxPolygonRecord& polygon : mPolygons) {
            const int32_t end = polygon.start + polygon.size;
            for (int32_t corner = polygon.start; corner < end; ++corner) {
                const int32_t a = points[corner];
                const int32_t b = points[corner + 1 < end ? corner + 1 : polygon.start];
                visit(corner, a < b ? a : b, a < b ? b : a);
            }
        }
    };
    const int32_t bucketCount = high - low + 1;
    FbxDynArray<int32_t> bucketStart;
    FbxResizeExact(bucketStart, bucketCount + 1);
    int32_t sideCount = 0;
    forEachSide([&](int32_t, int32_t lower, int32_t) {
        ++bucketStart[lower - low + 1];
        ++sideCount;
    });
    for (int32_t k = 0; k < bucketCount; ++k) bucketStart[k + 1] += bucketStart[k];
    FbxDynArray<int32_t> filled;
    FbxCopyExact(filled, bucketStart);
    FbxDynArray<Side> sides;
    sides.Reserve(sideCount);
    sides.Resize(sideCount, true);
    forEachSide([&](int32_t corner, int32_t lower, int32_t higher) {
        sides[filled[lower - low]++] = Side{higher, corner};
    });

    FbxDynArray<uint8_t> isNew;
    FbxResizeExact(isNew, cornerCount);
    int32_t newCount = 0;
    for (int32_t k = 0; k < bucketCount; ++k) {
        Side* first = sides.Data() + bucketStart[k];
        Side* last = sides.Data() + bucketStart[k + 1];
        if (last - first > 1)
            std::sort(first, last, [](const Side& x, const Side& y) {
                return x.higher != y.higher ? x.higher < y.higher : x.corner < y.corner;
            });
        for (Side* side = first; side < last; ++side) {
            if (side != first && side[-1].higher == side->higher) continue;
            isNew[side->corner] = 1;
            ++newCount;
        }
    }
    // No edges leave the list without a block, as the hashed pass would.
    if (newCount == 0) return;
    corners.Reserve(newCount);
    for (int32_t corner = 0; corner < cornerCount; ++corner)
        if (isNew[corner]) corners.Append(corner);
}

void FbxMeshTopology::RebuildEdges() {
    CollectNewEdgeCorners(mEdges);
}

void FbxMeshTopology::EdgePoints(int32_t e, int32_t& a, int32_t& b) const {
    a = -1;
    b = -1;
    if (e < 0 || e >= mEdges.Count()) return;
    const int32_t start = mEdges[e];
    if (!IsCorner(start)) return;
    a = mCorners[start];
    // The cache holds -1 both for a corner that closes no polygon and for one whose
    // polygon starts at control point -1; the second must not be read as the first.
    if (mClosingCornerBuilt && start < mClosingCorners.Count() && mClosingCorners[start] != -1) {
        b = mClosingCorners[start];
        return;
    }
    const int32_t next = NextCornerOf(start);
    if (next >= 0) b = mCorners[next];
}

int32_t FbxMeshTopology::PolygonOfEdge(int32_t e) const {
    if (e < 0 || e >= mEdges.Count()) return -1;
    return PolygonOfCorner(mEdges[e]);
}

int32_t FbxMeshTopology::FindEdgeByPoints(int32_t a, int32_t b, bool& reversed, int32_t n,
                                          int32_t controlPointCount) const {
    reversed = false;
    if (!IsValidPoint(a, controlPointCount) || !IsValidPoint(b, controlPointCount)) return -1;
    if (n == -1) n = mEdges.Count();
    if (n > mEdges.Count()) return -1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t corner = mEdges[i];
        if (!IsCorner(corner)) continue;
        const int32_t start = mCorners[corner];
        if (start != a && start != b) continue;
        const int32_t next = NextCornerOf(corner);
        if (next < 0) continue;
        const int32_t end = mCorners[next];
        if (start == a && end == b) return i;
        if (start == b && end == a) {
            reversed = true;
            return i;
        }
    }
    return -1;
}

int32_t FbxMeshTopology::MappedEdgeAt(int32_t i) const {
    // Corners that start no edge read 0 like the rest of the zero-filled map, which
    // would name edge 0; only an edge that starts at the corner is an answer.
    const int32_t e = i < mCornerEdgeMap.Count() ? mCornerEdgeMap[i] : 0;
    return e >= 0 && e < mEdges.Count() && mEdges[e] == i ? e : -1;
}

int32_t FbxMeshTopology::EdgeOfCorner(int32_t p, int32_t k, int32_t controlPointCount) const {
    if (!IsPolygon(p) || k < 0 || k >= mPolygons[p].size) return -1;
    const FbxPolygonRecord& polygon = mPolygons[p];
    const int32_t c = mCorners[polygon.start + k];
    const int32_t d = mCorners[polygon.start + (k + 1 < polygon.size ? k + 1 : 0)];
    if (!mAdjacencyBuilt || mCornerEdgeMap.Count() == 0) {
        bool reversed;
        return FindEdgeByPoints(c, d, reversed, -1, controlPointCount);
    }
    for (int32_t j = 0; j < AdjacentCornerCount(c); ++j) {
        const CornerRef& ref = mAdjacencyPairs[mAdjacencyOffsets[c] + j];
        if (!IsPolygon(ref.polygon)) continue;
        const FbxPolygonRecord& around = mPolygons[ref.polygon];
        if (ref.corner >= around.size) continue;
        const int32_t here = around.start + ref.corner;
        const int32_t previous = around.start + (ref.corner > 0 ? ref.corner - 1 : around.size - 1);
        const int32_t next = around.start + (ref.corner + 1 < around.size ? ref.corner + 1 : 0);
        if (mCorners[previous] == d) {
            const int32_t e = MappedEdgeAt(previous);
            if (e >= 0) return e;
        }
        if (mCorners[next] == d) {
            const int32_t e = MappedEdgeAt(here);
            if (e >= 0) return e;
        }
    }
    return -1;
}

void FbxMeshTopology::BuildClosingCornerCache() {
    if (mClosingCornerBuilt) return;
    mClosingCorners.Resize(mCorners.Count());
    int32_t* closing = mClosingCorners.Data();
    for (int32_t i = 0; i < mCorners.Count(); ++i) closing[i] = -1;
    for (const FbxPolygonRecord& polygon : mPolygons)
        if (polygon.size > 0) closing[polygon.start + polygon.size - 1] = mCorners[polygon.start];
    mClosingCornerBuilt = true;
}

void FbxMeshTopology::FreeClosingCornerCache() {
    if (!mClosingCornerBuilt) return;
    mClosingCorners.Free();
    mClosingCornerBuilt = false;
}

void FbxMeshTopology::BuildVertexAdjacency(int32_t controlPointCount) {
    if (mAdjacencyBuilt) return;
    FreeVertexAdjacency();
    const int32_t keys = controlPointCount > 0 ? controlPointCount : 0;
    FbxResizeExact(mAdjacencyCounts, keys);
    FbxResizeExact(mAdjacencyOffsets, keys + 1);
    const int32_t* points = mCorners.Data();
    for (int32_t i = 0; i < mCorners.Count(); ++i)
        if (IsValidPoint(points[i], keys)) ++mAdjacencyCounts[points[i]];
    for (int32_t c = 0; c < keys; ++c) mAdjacencyOffsets[c + 1] = mAdjacencyOffsets[c] + mAdjacencyCounts[c];

    FbxResizeExact(mAdjacencyPairs, mAdjacencyOffsets[keys]);
    FbxDynArray<int32_t> filled;
    FbxResizeExact(filled, keys);
    for (int32_t p = 0; p < mPolygons.Count(); ++p) {
        const FbxPolygonRecord& polygon = mPolygons[p];
        for (int32_t k = 0; k < polygon.size; ++k) {
            const int32_t point = points[polygon.start + k];
            if (!IsValidPoint(point, keys)) continue;
            mAdjacencyPairs[mAdjacencyOffsets[point] + filled[point]++] = CornerRef{p, k};
        }
    }

    FreeClosingCornerCache();
    // The map's storage covers every corner from here on, zero-filled, while it
    // still counts nothing.
    if (mCorners.Count() > 0) {
        mCornerEdgeMap.Reserve(mCorners.Count());
        std::memset(mCornerEdgeMap.Data(), 0, sizeof(int32_t) * static_cast<size_t>(mCorners.Count()));
    }
    mAdjacencyBuilt = true;
}

void FbxMeshTopology::FreeVertexAdjacency() {
    mAdjacencyCounts.Free();
    mAdjacencyOffsets.Free();
    mAdjacencyPairs.Free();
    mAdjacencyBuilt = false;
    mCornerEdgeMap.Free();
}

int32_t FbxMeshTopology::AdjacentCornerCount(int32_t controlPoint) const {
    if (!mAdjacencyBuilt || controlPoint < 0 || controlPoint >= mAdjacencyCounts.Count()) return 0;
    return mAdjacencyCounts[controlPoint];
}

bool FbxMeshTopology::AdjacentCornerAt(int32_t controlPoint, int32_t j, int32_t& polygon,
                                       int32_t& corner) const {
    if (j < 0 || j >= AdjacentCornerCount(controlPoint)) return false;
    const CornerRef& ref = mAdjacencyPairs[mAdjacencyOffsets[controlPoint] + j];
    polygon = ref.polygon;
    corner = ref.corner;
    return true;
}

void FbxMeshTopology::BuildCornerEdgeMap(int32_t controlPointCount) {
    BuildVertexAdjacency(controlPointCount);
    const int32_t cornerCount = mCorners.Count();
    // Where each corner first occurs in the edge list, so that a new edge's corner
    // is found without searching the list.
    FbxDynArray<int32_t> firstPosition;
    if (mEdges.Count() > 0) {
        firstPosition.Resize(cornerCount);
        for (int32_t i = 0; i < cornerCount; ++i) firstPosition[i] = -1;
        for (int32_t m = 0; m < mEdges.Count(); ++m) {
            const int32_t corner = mEdges[m];
            if (IsCorner(corner) && firstPosition[corner] == -1) firstPosition[corner] = m;
        }
    }
    FbxDynArray<int32_t> newEdgeCorners;
    CollectNewEdgeCorners(newEdgeCorners);
    if (mCornerEdgeMap.Capacity() < cornerCount) mCornerEdgeMap.Reserve(cornerCount);
    for (const int32_t corner : newEdgeCorners) {
        const int32_t count = mCornerEdgeMap.Count();
        if (corner >= count) {
            mCornerEdgeMap.Resize(corner + 1, true);
            for (int32_t i = count; i < corner; ++i) mCornerEdgeMap[i] = 0;
        }
        mCornerEdgeMap[corner] = mEdges.Count() > 0 ? firstPosition[corner] : -1;
    }
}

void FbxMeshTopology::FreeCornerEdgeMap() {
    mCornerEdgeMap.Free();
    FreeVertexAdjacency();
}

void FbxMeshTopology::BuildEdgePolygonTables(FbxEdgePolygonTable& edgeTable,
                                             FbxEdgePolygonTable& polygonTable, int32_t controlPointCount) {
    // Building the adjacency here would drop the closing-corner cache; the
    // adjacency and the corner-edge map go in any case.
    if (!mAdjacencyBuilt) FreeClosingCornerCache();
    BuildEdgePolygonTablesFor(mEdges, edgeTable, polygonTable, controlPointCount);
    FreeVertexAdjacency();
}

void FbxMeshTopology::BuildEdgePolygonTablesFor(const FbxDynArray<int32_t>& edges,
                                                FbxEdgePolygonTable& edgeTable,
                                                FbxEdgePolygonTable& polygonTable,
                                                int32_t controlPointCount) const {
    edgeTable.Free();
    polygonTable.Free();
    const int32_t polygonCount = mPolygons.Count();
    const int32_t cornerCount = mCorners.Count();
    const int32_t edgeCount = edges.Count();
    const int32_t* points = mCorners.Data();

    // The control point at the end of the side each corner starts, and the
    // repeated edges, whose passing tables are gone before the large ones come.
    FbxDynArray<int32_t> sideEnd;
    sideEnd.Reserve(cornerCount);
    sideEnd.Resize(cornerCount, true);
    for (const FbxPolygonRecord& polygon : mPolygons)
        for (int32_t k = 0; k < polygon.size; ++k)
            sideEnd[polygon.start + k] = points[polygon.start + (k + 1 < polygon.size ? k + 1 : 0)];
    FbxDynArray<uint8_t> repeated;
    MarkRepeatedSides(edges, points, cornerCount, sideEnd, controlPointCount, repeated);

    // Per valid control point, its (polygon, corner) pairs, polygons in order
    // and corners in order, as the vertex adjacency lists them.
    const int32_t keys = controlPointCount > 0 ? controlPointCount : 0;
    FbxDynArray<int32_t> aroundStart;
    FbxResizeExact(aroundStart, keys + 1);
    for (int32_t i = 0; i < cornerCount; ++i)
        if (IsValidPoint(points[i], keys)) ++aroundStart[points[i] + 1];
    for (int32_t c = 0; c < keys; ++c) aroundStart[c + 1] += aroundStart[c];
    FbxDynArray<CornerRef> around;
    around.Reserve(aroundStart[keys]);
    around.Resize(aroundStart[keys], true);
    {
        FbxDynArray<int32_t> filled;
        FbxCopyExact(filled, aroundStart);
        for (int32_t p = 0; p < polygonCount; ++p) {
            const FbxPolygonRecord& polygon = mPolygons[p];
            for (int32_t k = 0; k < polygon.size; ++k) {
                const int32_t point = points[polygon.start + k];
                if (IsValidPoint(point, keys)) around[filled[point]++] = CornerRef{p, k};
            }
        }
    }

    polygonTable.offsets.Resize(polygonCount + 1);
    polygonTable.offsets[0] = 0;
    for (int32_t p = 0; p < polygonCount; ++p)
        polygonTable.offsets[p + 1] =
            polygonTable.offsets[p] + (mPolygons[p].size > 0 ? mPolygons[p].size : 0);
    FbxResizeExact(polygonTable.values, cornerCount);

    edgeTable.offsets.Resize(edgeCount + 1);
    edgeTable.offsets[0] = 0;
    // Each polygon side lists its polygon once under the edge of its two points,
    // so the corners are the room the table takes unless an edge list names a
    // pair in both directions; then it grows.
    if (edgeCount > 0 && cornerCount > 0) edgeTable.values.Reserve(cornerCount);
    FbxDynArray<int32_t> filled;
    FbxResizeExact(filled, polygonCount);

    int32_t listed = 0;
    for (int32_t m = 0; m < edgeCount; ++m) {
        const int32_t corner = edges[m];
        if (IsCorner(corner)) {
            const int32_t a = points[corner];
            const int32_t u = sideEnd[corner];
            if (IsValidPoint(a, keys) && !repeated[m]) {
                for (int32_t j = aroundStart[a]; j < aroundStart[a + 1]; ++j) {
                    const int32_t q = around[j].polygon;
                    const FbxPolygonRecord& polygon = mPolygons[q];
                    const int32_t k = around[j].corner;
                    const int32_t next = points[polygon.start + (k + 1 < polygon.size ? k + 1 : 0)];
                    const int32_t previous = points[polygon.start + (k > 0 ? k - 1 : polygon.size - 1)];
                    if (next != u && previous != u) continue;
                    edgeTable.values.Append(q);
                    ++listed;
                    // A polygon repeating a control point can match more edges than
                    // it has corners; its share of the table holds only the first.
                    if (filled[q] < polygon.size)
                        polygonTable.values[polygonTable.offsets[q] + filled[q]++] = m;
                }
            }
        }
        edgeTable.offsets[m + 1] = listed;
    }
}

}  // namespace vuvuvu
