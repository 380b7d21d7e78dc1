// The edge list of a mesh topology and the caches and tables built over it.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>

#include "vuvuvu/geometry/FbxMeshTopology.h"
#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"
#include "vuvuvu/geometry/internal/FbxPairHashSet.h"

namespace vuvuvu {

namespace {

bool IsValidPoint(int32_t point, int32_t controlPointCount) {
    return point >= 0 && point < controlPointCount;
}

// Sized once without the zero fill a growing resize does; every item is
// written afterwards.
template <typename T>
void SizeUnfilled(FbxDynArray<T>& array, int32_t n) {
    if (n <= 0) return;
    array.Reserve(n);
    array.Resize(n, true);
}

// Sized and zeroed at once: a fresh block's pages are made present in one call
// rather than each taking a fault under a fill of its own.
template <typename T>
void SizeZeroed(FbxDynArray<T>& array, int32_t n) {
    array.Free();
    if (n > 0) array.Resize(n);
}

// The runs sorted here are mostly a handful of items: those go by insertion.
template <typename T, typename Less>
void SortShortRun(T* first, T* last, Less less) {
    constexpr std::ptrdiff_t kInsertionSortLimit = 16;
    if (last - first > kInsertionSortLimit) {
        std::sort(first, last, less);
        return;
    }
    if (last - first < 2) return;
    for (T* item = first + 1; item < last; ++item) {
        const T moving = *item;
        T* at = item;
        for (; at > first && less(moving, at[-1]); --at) *at = at[-1];
        *at = moving;
    }
}

// The edges of a list by start point: per valid control point, the end points
// of the edges that start there, sorted by end point and then by edge number,
// so that the first edge of a (start, end) pair is the one a side meets and the
// later ones only repeat it. Edges whose stored corner or start point is not
// valid are left out.
class EdgesByStart {
public:
    EdgesByStart(const FbxDynArray<int32_t>& edges, const int32_t* points, const FbxPolygonRecord* polygons,
                 int32_t polygonCount, int32_t cornerCount, int32_t keys) {
        const int32_t edgeCount = edges.Count();
        const auto startOf = [&](int32_t corner) {
            return corner >= 0 && corner < cornerCount && IsValidPoint(points[corner], keys) ? points[corner]
                                                                                             : -1;
        };
        if (keys == 0) return;
        SizeZeroed(mStart, keys + 1);
        int32_t listed = 0;
        for (int32_t m = 0; m < edgeCount; ++m) {
            const int32_t a = startOf(edges[m]);
            if (a < 0) continue;
            ++mStart[a + 1];
            ++listed;
        }
        for (int32_t k = 0; k < keys; ++k) mStart[k + 1] += mStart[k];
        SizeUnfilled(mEnds, listed);
        // The entries are placed through the starts, which end up one bucket
        // ahead and are moved back after.
        PolygonCursor cursor(polygons, polygonCount);
        for (int32_t m = 0; m < edgeCount; ++m) {
            const int32_t corner = edges[m];
            const int32_t a = startOf(corner);
            if (a >= 0) mEnds[mStart[a]++] = EdgeEnd{points[cursor.NextCorner(corner)], m};
        }
        for (int32_t k = keys; k > 0; --k) mStart[k] = mStart[k - 1];
        mStart[0] = 0;
        const auto before = [](const EdgeEnd& x, const EdgeEnd& y) {
            return x.end != y.end ? x.end < y.end : x.edge < y.edge;
        };
        for (int32_t k = 0; k < keys; ++k)
            SortShortRun(mEnds.Data() + mStart[k], mEnds.Data() + mStart[k + 1], before);
    }

    // The first edge from valid point a to point u, -1 when none.
    int32_t Find(int32_t a, int32_t u) const {
        const EdgeEnd* first = mEnds.Data() + mStart[a];
        const EdgeEnd* last = mEnds.Data() + mStart[a + 1];
        if (last - first > kScanLimit)
            first =
                std::lower_bound(first, last, u, [](const EdgeEnd& x, int32_t end) { return x.end < end; });
        for (; first < last && first->end <= u; ++first)
            if (first->end == u) return first->edge;
        return -1;
    }

private:
    struct EdgeEnd {
        int32_t end;
        int32_t edge;
    };
    // Past this many edges from one point, the end is found by halving.
    static constexpr int64_t kScanLimit = 8;

    // The corner after a corner in its polygon, found by walking the polygons
    // forward as the corners rise, as a rebuilt list's do, and by halving
    // where they fall back.
    class PolygonCursor {
    public:
        PolygonCursor(const FbxPolygonRecord* polygons, int32_t count) : mPolygons(polygons), mCount(count) {}
        int32_t NextCorner(int32_t corner) {
            if (mAt >= mCount || corner < mPolygons[mAt].start) {
                const FbxPolygonRecord* found = std::upper_bound(
                    mPolygons, mPolygons + mCount, corner,
                    [](int32_t c, const FbxPolygonRecord& polygon) { return c < polygon.start; });
                mAt = found == mPolygons ? 0 : static_cast<int32_t>(found - mPolygons) - 1;
            }
            while (mAt + 1 < mCount && mPolygons[mAt].start + mPolygons[mAt].size <= corner) ++mAt;
            const FbxPolygonRecord& polygon = mPolygons[mAt];
            return corner + 1 < polygon.start + polygon.size ? corner + 1 : polygon.start;
        }

    private:
        const FbxPolygonRecord* mPolygons;
        int32_t mCount;
        int32_t mAt = 0;
    };

    FbxDynArray<int32_t> mStart;
    FbxDynArray<EdgeEnd> mEnds;
};

// Per lower point, the higher points of the sides met so far, chained newest
// first, each pair numbered in the order it was added: a side whose pair is
// not on its lower point's chain is new. Points with many sides make long
// chains; the steps taken count against a budget.
class SideChains {
public:
    // For points 0 .. pointCount - 1 and up to `capacity` pairs.
    SideChains(int32_t pointCount, int32_t capacity, int64_t budget) : mBudget(budget) {
        SizeUnfilled(mHead, pointCount);
        std::fill(mHead.begin(), mHead.end(), -1);
        SizeUnfilled(mLinks, capacity);
        // Neither array grows again: their items are reached straight.
        mHeads = mHead.Data();
        mChain = mLinks.Data();
    }
    // The pair's number, -1 when it is new.
    int32_t Find(int32_t lower, int32_t higher) {
        const Link* chain = mChain;
        int32_t link = mHeads[lower];
        int64_t steps = 0;
        while (link >= 0 && chain[link].higher != higher) {
            link = chain[link].next;
            ++steps;
        }
        mBudget -= steps;
        return link;
    }
    bool OutOfSteps() const { return mBudget < 0; }
    // The new pair's number; the caller keeps within the capacity.
    int32_t Add(int32_t lower, int32_t higher) {
        mChain[mCount] = Link{higher, mHeads[lower]};
        mHeads[lower] = mCount;
        return mCount++;
    }
    int32_t Count() const { return mCount; }

private:
    struct Link {
        int32_t higher;
        int32_t next;
    };
    FbxDynArray<int32_t> mHead;
    FbxDynArray<Link> mLinks;
    int32_t* mHeads = nullptr;
    Link* mChain = nullptr;
    int64_t mBudget;
    int32_t mCount = 0;
};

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
    // The buckets' starts take one slot past the last bucket, and their count
    // must fit a 32-bit array.
    if (span < kSideBucketsPerCorner * int64_t{mCorners.Count()} && span < INT32_MAX - 1) {
        if (!CollectNewEdgeCornersByChains(corners, low, high))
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

bool FbxMeshTopology::CollectNewEdgeCornersByChains(FbxDynArray<int32_t>& corners, int32_t low,
                                                    int32_t high) const {
    // One walk over the sides in corner order: a side whose point pair is new
    // starts an edge. Past the chains' step budget the walk gives up, and the
    // buckets take over.
    const int32_t* points = mCorners.Data();
    const int32_t cornerCount = mCorners.Count();
    if (cornerCount == 0) return true;
    // Both sized for a new edge at every corner; only the pages used are
    // touched, and the list is cut to its count after.
    SideChains chains(high - low + 1, cornerCount, kChainStepsPerCorner * int64_t{cornerCount});
    SizeUnfilled(corners, cornerCount);
    int32_t* newCorners = corners.Data();
    for (const FbxPolygonRecord& polygon : mPolygons) {
        const int32_t end = polygon.start + polygon.size;
        for (int32_t corner = polygon.start; corner < end; ++corner) {
            const int32_t a = points[corner] - low;
            const int32_t b = points[corner + 1 < end ? corner + 1 : polygon.start] - low;
            const int32_t lower = a < b ? a : b;
            const int32_t higher = a < b ? b : a;
            const int32_t found = chains.Find(lower, higher);
            if (chains.OutOfSteps()) {
                corners.Free();
                return false;
            }
            if (found < 0) newCorners[chains.Add(lower, higher)] = corner;
        }
    }
    const int32_t count = chains.Count();
    if (count == 0) {
        corners.Free();
        return true;
    }
    corners.Resize(count, true);
    corners.Reserve(count);
    return true;
}

void FbxMeshTopology::CollectNewEdgeCornersByBuckets(FbxDynArray<int32_t>& corners, int32_t low,
                                                     int32_t high) const {
    // Sides bucketed by their lower point, in corner order within a bucket; a
    // side is new when no earlier corner in its bucket has the same higher
    // point. Touches memory about in corner order, where a hash of sides jumps
    // at random. A bucket keeps only the higher points, less their lowest
    // possible value, so that the top bit is free to mark the new ones; the
    // corners come back from a second walk over the sides in the same order.
    const int32_t* points = mCorners.Data();
    const auto forEachSide = [&](auto&& visit) {
        for (const FbxPolygonRecord& polygon : mPolygons) {
            const int32_t end = polygon.start + polygon.size;
            for (int32_t corner = polygon.start; corner < end; ++corner) {
                const int32_t a = points[corner];
                const int32_t b = points[corner + 1 < end ? corner + 1 : polygon.start];
                visit(corner, a < b ? a - low : b - low, a < b ? b - low : a - low);
            }
        }
    };
    const int32_t bucketCount = high - low + 1;
    FbxDynArray<int32_t> bucketStart;
    SizeZeroed(bucketStart, bucketCount + 1);
    int32_t sideCount = 0;
    forEachSide([&](int32_t, int32_t lower, int32_t) {
        ++bucketStart[lower + 1];
        ++sideCount;
    });
    if (sideCount == 0) return;
    for (int32_t k = 0; k < bucketCount; ++k) bucketStart[k + 1] += bucketStart[k];
    // Placed through the starts, which end up one bucket ahead and are moved
    // back after.
    FbxDynArray<uint32_t> highers;
    SizeUnfilled(highers, sideCount);
    forEachSide([&](int32_t, int32_t lower, int32_t higher) {
        highers[bucketStart[lower]++] = static_cast<uint32_t>(higher);
    });
    for (int32_t k = bucketCount; k > 0; --k) bucketStart[k] = bucketStart[k - 1];
    bucketStart[0] = 0;

    constexpr uint32_t kNew = 0x80000000u;
    constexpr int32_t kScanLimit = 16;
    FbxDynArray<int32_t> order;
    int32_t newCount = 0;
    for (int32_t k = 0; k < bucketCount; ++k) {
        uint32_t* first = highers.Data() + bucketStart[k];
        const int32_t size = bucketStart[k + 1] - bucketStart[k];
        if (size <= kScanLimit) {
            for (int32_t j = 0; j < size; ++j) {
                bool seen = false;
                for (int32_t i = 0; i < j && !seen; ++i) seen = (first[i] & ~kNew) == first[j];
                if (seen) continue;
                first[j] |= kNew;
                ++newCount;
            }
            continue;
        }
        // Many sides at one point: sorted positions, so that a star of
        // polygons costs no quadratic time.
        if (order.Capacity() < size) order.Reserve(size);
        order.Resize(size, true);
        for (int32_t j = 0; j < size; ++j) order[j] = j;
        std::sort(order.begin(), order.end(), [first](int32_t x, int32_t y) {
            return first[x] != first[y] ? first[x] < first[y] : x < y;
        });
        for (int32_t j = 0; j < size; ++j) {
            if (j > 0 && (first[order[j - 1]] & ~kNew) == first[order[j]]) continue;
            first[order[j]] |= kNew;
            ++newCount;
        }
    }
    if (newCount == 0) return;
    corners.Reserve(newCount);
    forEachSide([&](int32_t corner, int32_t lower, int32_t) {
        if (highers[bucketStart[lower]++] & kNew) corners.Append(corner);
    });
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

namespace {

// The polygon table's offsets, one slot per corner of each polygon; returns
// the largest polygon's size.
int32_t SizePolygonTable(const FbxDynArray<FbxPolygonRecord>& polygons, int32_t cornerCount,
                         FbxEdgePolygonTable& polygonTable) {
    const int32_t polygonCount = polygons.Count();
    SizeUnfilled(polygonTable.offsets, polygonCount + 1);
    int32_t* offsets = polygonTable.offsets.Data();
    offsets[0] = 0;
    int32_t largest = 0;
    for (int32_t p = 0; p < polygonCount; ++p) {
        const int32_t size = polygons[p].size > 0 ? polygons[p].size : 0;
        if (size > largest) largest = size;
        offsets[p + 1] = offsets[p] + size;
    }
    SizeUnfilled(polygonTable.values, cornerCount);
    return largest;
}

// The edges a polygon's corners list. A corner at point a lists its polygon
// under the edge from a to its next point and under the edge from a to its
// previous point (once when both are the same point).
class PolygonEdgeMatcher {
public:
    PolygonEdgeMatcher(const FbxDynArray<int32_t>& edges, const int32_t* points,
                       const FbxDynArray<FbxPolygonRecord>& polygons, int32_t cornerCount, int32_t keys,
                       int32_t largest)
        : mByStart(edges, points, polygons.Data(), polygons.Count(), cornerCount, keys),
          mPoints(points),
          mKeys(keys) {
        SizeUnfilled(mMatched, 2 * largest);
    }

    // The polygon's matches into Matched(), corners in order; their count.
    int32_t Match(const FbxPolygonRecord& polygon) {
        int32_t matchCount = 0;
        const int32_t* corners = mPoints + polygon.start;
        for (int32_t k = 0; k < polygon.size; ++k) {
            const int32_t a = corners[k];
            if (!IsValidPoint(a, mKeys)) continue;
            const int32_t next = corners[k + 1 < polygon.size ? k + 1 : 0];
            const int32_t previous = corners[k > 0 ? k - 1 : polygon.size - 1];
            const int32_t toNext = mByStart.Find(a, next);
            if (toNext >= 0) mMatched[matchCount++] = toNext;
            if (previous == next) continue;
            const int32_t toPrevious = mByStart.Find(a, previous);
            if (toPrevious >= 0) mMatched[matchCount++] = toPrevious;
        }
        return matchCount;
    }
    const int32_t* Matched() const { return mMatched.Data(); }

    // The polygon's share: its matches by number, an edge once per corner that
    // lists it; a polygon repeating a control point can match more edges than
    // it has corners, and its share holds only the first. Slots left over
    // read 0. The matches are sorted in place.
    void FillShare(int32_t matchCount, int32_t size, int32_t* share) {
        int32_t* sorted = mMatched.Data();
        SortShortRun(sorted, sorted + matchCount, std::less<int32_t>());
        const int32_t kept = matchCount < size ? matchCount : size;
        std::copy(sorted, sorted + kept, share);
        std::fill(share + kept, share + size, 0);
    }

private:
    EdgesByStart mByStart;
    const int32_t* mPoints;
    int32_t mKeys;
    FbxDynArray<int32_t> mMatched;
};

// The polygon into the edge's pair of slots; false when both are taken.
bool JoinPair(int32_t* slots, int32_t edge, int32_t polygon) {
    int32_t* pair = slots + 2 * int64_t{edge};
    if (pair[0] < 0) {
        pair[0] = polygon;
    } else if (pair[1] < 0) {
        pair[1] = polygon;
    } else {
        return false;
    }
    return true;
}

// Each edge's polygons in pairs for a list that is the one a rebuild gives:
// every side's point pair once, numbered at the first corner that has it. One
// walk over the sides in corner order numbers them as the rebuild does, checks
// each new number against the list and hands every polygon the edges of its
// sides. When a polygon's sides are different pairs of different valid points,
// those are the edges the search by start point matches, once each. False, the
// pairs and shares left half written, at the first thing the walk cannot vouch
// for: a short polygon, a side it cannot take, a list that is not the rebuilt
// one, chains past the step budget or an edge with a third polygon.
bool PairSidesOfRebuiltList(const FbxDynArray<int32_t>& edges, const int32_t* points,
                            const FbxDynArray<FbxPolygonRecord>& polygons, int32_t keys, int32_t largest,
                            int64_t budget, int32_t* slots, FbxEdgePolygonTable& polygonTable) {
    const int32_t edgeCount = edges.Count();
    if (keys == 0 || edgeCount == 0 || largest < 3) return false;
    // A pair per edge at most, numbered as the edge.
    SideChains chains(keys, edgeCount, budget);
    FbxDynArray<int32_t> sides;
    SizeUnfilled(sides, largest);
    const int32_t* listed = edges.Data();
    const int32_t* polygonOffsets = polygonTable.offsets.Data();
    for (int32_t p = 0; p < polygons.Count(); ++p) {
        const FbxPolygonRecord& polygon = polygons[p];
        const int32_t n = polygon.size;
        if (n <= 0) continue;
        if (n < 3) return false;
        const int32_t* corners = points + polygon.start;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t a = corners[k];
            const int32_t b = corners[k + 1 < n ? k + 1 : 0];
            if (!IsValidPoint(a, keys) || !IsValidPoint(b, keys) || a == b) return false;
            const int32_t lower = a < b ? a : b;
            const int32_t higher = a < b ? b : a;
            int32_t edge = chains.Find(lower, higher);
            if (chains.OutOfSteps()) return false;
            if (edge < 0) {
                const int32_t count = chains.Count();
                if (count == edgeCount || listed[count] != polygon.start + k) return false;
                edge = chains.Add(lower, higher);
            }
            sides[k] = edge;
        }
        int32_t* share = polygonTable.values.Data() + polygonOffsets[p];
        SortShortRun(sides.Data(), sides.Data() + n, std::less<int32_t>());
        for (int32_t k = 0; k < n; ++k) {
            const int32_t edge = sides[k];
            if (k > 0 && edge == sides[k - 1]) return false;
            share[k] = edge;
            if (!JoinPair(slots, edge, p)) return false;
        }
    }
    return chains.Count() == edgeCount;
}

}  // namespace

void FbxMeshTopology::BuildEdgePolygonTablesFor(const FbxDynArray<int32_t>& edges,
                                                FbxEdgePolygonTable& edgeTable,
                                                FbxEdgePolygonTable& polygonTable,
                                                int32_t controlPointCount) const {
    edgeTable.Free();
    polygonTable.Free();
    const int32_t polygonCount = mPolygons.Count();
    const int32_t cornerCount = mCorners.Count();
    const int32_t edgeCount = edges.Count();
    const int32_t keys = controlPointCount > 0 ? controlPointCount : 0;
    const int32_t largest = SizePolygonTable(mPolygons, cornerCount, polygonTable);
    PolygonEdgeMatcher matcher(edges, mCorners.Data(), mPolygons, cornerCount, keys, largest);

    // One walk over the polygons looks their edges up: it counts each edge's
    // entries and fills each polygon's share.
    SizeZeroed(edgeTable.offsets, edgeCount + 1);
    int32_t* edgeOffsets = edgeTable.offsets.Data();
    const int32_t* polygonOffsets = polygonTable.offsets.Data();
    // Polygons whose matches are not one per corner: their shares do not tell
    // their edge entries, which are looked up again below.
    FbxDynArray<int32_t> uneven;
    for (int32_t p = 0; p < polygonCount; ++p) {
        const FbxPolygonRecord& polygon = mPolygons[p];
        if (polygon.size <= 0) continue;
        const int32_t matchCount = matcher.Match(polygon);
        for (int32_t i = 0; i < matchCount; ++i) ++edgeOffsets[matcher.Matched()[i] + 1];
        if (matchCount != polygon.size) uneven.Append(p);
        matcher.FillShare(matchCount, polygon.size, polygonTable.values.Data() + polygonOffsets[p]);
    }
    for (int32_t m = 0; m < edgeCount; ++m) edgeOffsets[m + 1] += edgeOffsets[m];
    SizeUnfilled(edgeTable.values, edgeOffsets[edgeCount]);

    // Polygons in order, so each edge's polygons in order. The entries are
    // placed through the offsets, which end up one edge ahead and are moved
    // back after.
    int32_t* edgeValues = edgeTable.values.Data();
    const int32_t* shares = polygonTable.values.Data();
    int32_t nextUneven = 0;
    for (int32_t p = 0; p < polygonCount; ++p) {
        const FbxPolygonRecord& polygon = mPolygons[p];
        if (polygon.size <= 0) continue;
        if (nextUneven < uneven.Count() && uneven[nextUneven] == p) {
            ++nextUneven;
            const int32_t matchCount = matcher.Match(polygon);
            for (int32_t i = 0; i < matchCount; ++i) edgeValues[edgeOffsets[matcher.Matched()[i]]++] = p;
            continue;
        }
        for (int32_t i = polygonOffsets[p]; i < polygonOffsets[p + 1]; ++i)
            edgeValues[edgeOffsets[shares[i]]++] = p;
    }
    for (int32_t m = edgeCount; m > 0; --m) edgeOffsets[m] = edgeOffsets[m - 1];
    edgeOffsets[0] = 0;
}

bool FbxMeshTopology::BuildEdgePolygonPairsFor(const FbxDynArray<int32_t>& edges, FbxDynArray<int32_t>& pairs,
                                               FbxEdgePolygonTable& polygonTable,
                                               int32_t controlPointCount) const {
    pairs.Free();
    polygonTable.Free();
    const int32_t polygonCount = mPolygons.Count();
    const int32_t cornerCount = mCorners.Count();
    const int32_t edgeCount = edges.Count();
    if (edgeCount > INT32_MAX / 2) return false;
    const int32_t keys = controlPointCount > 0 ? controlPointCount : 0;
    const int32_t largest = SizePolygonTable(mPolygons, cornerCount, polygonTable);
    SizeUnfilled(pairs, 2 * edgeCount);
    std::fill(pairs.begin(), pairs.end(), -1);
    int32_t* slots = pairs.Data();
    if (PairSidesOfRebuiltList(edges, mCorners.Data(), mPolygons, keys, largest,
                               kChainStepsPerCorner * int64_t{cornerCount}, slots, polygonTable))
        return true;
    std::fill(pairs.begin(), pairs.end(), -1);
    PolygonEdgeMatcher matcher(edges, mCorners.Data(), mPolygons, cornerCount, keys, largest);

    // One walk fills both: polygons in order, so each edge's pair in order.
    const int32_t* polygonOffsets = polygonTable.offsets.Data();
    for (int32_t p = 0; p < polygonCount; ++p) {
        const FbxPolygonRecord& polygon = mPolygons[p];
        if (polygon.size <= 0) continue;
        const int32_t matchCount = matcher.Match(polygon);
        for (int32_t i = 0; i < matchCount; ++i) {
            if (!JoinPair(slots, matcher.Matched()[i], p)) {
                pairs.Free();
                polygonTable.Free();
                return false;
            }
        }
        matcher.FillShare(matchCount, polygon.size, polygonTable.values.Data() + polygonOffsets[p]);
    }
    return true;
}
}  // namespace vuvuvu
