#pragma once
// The polygons of a mesh and what is derived from them: polygon records over one
// array of corners (each corner a control-point index), the optional edge list, and
// the adjacency caches built on them. A mesh holds one of these; everything here
// works without the control points themselves, so operations that must tell a
// valid control point from an invalid one take the control-point count.
//
// Polygons follow each other without gaps: a polygon starts where the corners
// stood when it was started, so starts never decrease and the sizes add up to the
// corner count. The searches by halving rely on this order.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

struct FbxPolygonRecord {
    int32_t start;  // first corner in the polygon vertices
    int32_t size;   // number of corners
    int32_t group;  // polygon group, -1 for none
};

// Two tables of keys with their values: the values of key i are
// values[offsets[i]] .. values[offsets[i + 1] - 1]. The offsets have one entry more
// than keys, the first 0.
struct FbxEdgePolygonTable {
    FbxDynArray<int32_t> values;
    FbxDynArray<int32_t> offsets;

    void Free() {
        values.Free();
        offsets.Free();
    }
};

class FbxMeshTopology {
public:
    FbxMeshTopology() = default;
    FbxMeshTopology(const FbxMeshTopology&) = delete;
    FbxMeshTopology& operator=(const FbxMeshTopology&) = delete;

    // --- Building ---
    // Appends a polygon of no corners that starts at the current corner count;
    // returns its index.
    int32_t StartPolygon(int32_t group);
    // Appends a corner to the polygon started last and returns the corner's index;
    // -1, changing nothing, while no polygon was started.
    int32_t AppendPolygonVertex(int32_t controlPoint);
    // Room for that many polygons and corners without changing the counts.
    void ReservePolygons(int32_t polygonCount, int32_t cornerCount);
    // Replaces the polygons and corners with these, taken over without a copy (the
    // arguments are left empty), as StartPolygon and AppendPolygonVertex would have
    // built them: starts follow each other without gaps and the sizes add up to the
    // corner count. Edges stay; every cache is dropped.
    void AdoptPolygons(FbxDynArray<FbxPolygonRecord>& polygons, FbxDynArray<int32_t>& corners);

    // --- Polygon queries; -1 for an index out of range ---
    int32_t CountPolygons() const { return mPolygons.Count(); }
    int32_t PolygonStart(int32_t p) const { return IsPolygon(p) ? mPolygons[p].start : -1; }
    int32_t PolygonSize(int32_t p) const { return IsPolygon(p) ? mPolygons[p].size : -1; }
    int32_t PolygonGroup(int32_t p) const { return IsPolygon(p) ? mPolygons[p].group : -1; }
    void SetPolygonGroup(int32_t p, int32_t group) {
        if (IsPolygon(p)) mPolygons[p].group = group;
    }
    int32_t PolygonVertex(int32_t p, int32_t k) const;
    int32_t PolygonVertexCount() const { return mCorners.Count(); }
    // Null while there are no corners.
    const int32_t* PolygonVertexData() const { return mCorners.Data(); }
    int32_t* PolygonVertexData() { return mCorners.Data(); }
    const FbxPolygonRecord* PolygonData() const { return mPolygons.Data(); }
    const FbxDynArray<FbxPolygonRecord>& PolygonRecords() const { return mPolygons; }
    const FbxDynArray<int32_t>& Corners() const { return mCorners; }
    // True without polygons.
    bool IsTriangleMesh() const;

    // A polygon is bad when it has fewer than three corners, uses a control point
    // at two corners, or holds -1 at a corner other than its last. Bad polygons are
    // appended to the list; with stopAtFirst the first bad one of three or more
    // corners ends the search (returning true) without being appended, while
    // polygons of fewer corners are still listed and the search goes on. The result
    // is whether the list holds any polygon.
    bool FindBadPolygons(FbxDynArray<int32_t>& list, bool stopAtFirst) const;
    bool HasBadPolygons() const;

    // The first corner whose control point lies outside 0 .. controlPointCount - 1
    // (a -1 closing a polygon counts as outside), -1 when every corner is inside.
    // Readers and converters call it before trusting the corners as indexes.
    int32_t FirstCornerOutOfRange(int32_t controlPointCount) const;
    bool CornersInRange(int32_t controlPointCount) const {
        return FirstCornerOutOfRange(controlPointCount) < 0;
    }
    // The control point of corner i, or count - 1 when it is not below count as an
    // unsigned number (negative ones too); -1 for a corner that does not exist.
    int32_t ClampedCornerPoint(int32_t i, int32_t count) const;

    // --- Edge list: per edge, the corner where it starts ---
    int32_t EdgeCount() const { return mEdges.Count(); }
    // Exactly n entries, new ones 0; 0 releases the list. False for a negative n.
    bool ResizeEdges(int32_t n);
    // Readers fill the entries after ResizeEdges; null while the list is empty.
    int32_t* EdgeData() { return mEdges.Data(); }
    const int32_t* EdgeData() const { return mEdges.Data(); }
    const FbxDynArray<int32_t>& Edges() const { return mEdges; }

    // A new list: one edge per distinct pair of control points joined by a polygon
    // side, numbered in the order their first side is met (polygons in order,
    // corners in order) and stored at the corner where that side starts.
    void RebuildEdges();
    // Calls visit(corner, edge) for every corner where a new edge starts, in the
    // order RebuildEdges numbers them.
    template <typename Visitor>
    void WalkNewEdges(Visitor&& visit) const {
        FbxDynArray<int32_t> corners;
        CollectNewEdgeCorners(corners);
        for (int32_t e = 0; e < corners.Count(); ++e) visit(corners[e], e);
    }

    // The control points of edge e's start and end corners (the end is the next
    // corner of the polygon, the first after the last); both -1 when e is not an
    // edge or its stored corner is not one of the mesh's.
    void EdgePoints(int32_t e, int32_t& a, int32_t& b) const;
    // The polygon holding edge e's start corner, -1 when none.
    int32_t PolygonOfEdge(int32_t e) const;
    // The polygon holding corner i, -1 when none.
    int32_t PolygonOfCorner(int32_t i) const;
    // The first of the first n edges (n = -1: all) joining control points a and b,
    // with reversed set when it runs from b to a; -1 when none, when a or b is not a
    // valid control point, or when n exceeds the edge count.
    int32_t FindEdgeByPoints(int32_t a, int32_t b, bool& reversed, int32_t n,
                             int32_t controlPointCount) const;
    // The edge of the side from corner k of polygon p to the next corner; -1 when
    // none. Answered from the vertex adjacency and the corner-edge map when both are
    // there, else by a scan of the edges.
    int32_t EdgeOfCorner(int32_t p, int32_t k, int32_t controlPointCount) const;

    // --- Caches; not kept up to date when polygons or edges change ---
    // Per corner -1, except at each polygon's last corner: its first corner's
    // control point. Nothing while built.
    void BuildClosingCornerCache();
    void FreeClosingCornerCache();
    bool HasClosingCornerCache() const { return mClosingCornerBuilt; }
    const int32_t* ClosingCornerData() const { return mClosingCorners.Data(); }

    // Per valid control point, the (polygon, corner) pairs that use it, polygons in
    // order and corners in order. Nothing while built. Building drops the corner-edge
    // map and the closing-corner cache.
    void BuildVertexAdjacency(int32_t controlPointCount);
    // Also empties the corner-edge map.
    void FreeVertexAdjacency();
    bool HasVertexAdjacency() const { return mAdjacencyBuilt; }
    int32_t AdjacentCornerCount(int32_t controlPoint) const;
    // Corner j's polygon and its corner within it; false when j is out of range.
    bool AdjacentCornerAt(int32_t controlPoint, int32_t j, int32_t& polygon, int32_t& corner) const;

    // Builds the vertex adjacency, then for every corner where a new edge starts,
    // stores the first position of that corner in the edge list (-1 when absent) at
    // the corner's entry; other entries stay 0. The map counts up to the last such
    // corner.
    void BuildCornerEdgeMap(int32_t controlPointCount);
    // Also releases the vertex adjacency.
    void FreeCornerEdgeMap();
    int32_t CornerEdgeMapCount() const { return mCornerEdgeMap.Count(); }
    const int32_t* CornerEdgeMapData() const { return mCornerEdgeMap.Data(); }

    // The edge table (per edge, the polygons that have its side) and the polygon
    // table (per polygon, the edges of its sides; one slot per corner, each polygon
    // filling its own share). Edges with an invalid stored corner or start point, and
    // an edge repeating an earlier edge's start and end points in the same
    // direction, get no polygons. A polygon repeating a control point can match
    // more edges than it has corners; those beyond its share are left out. The
    // vertex adjacency is built for the purpose and released afterwards.
    void BuildEdgePolygonTables(FbxEdgePolygonTable& edgeTable, FbxEdgePolygonTable& polygonTable,
                                int32_t controlPointCount);
    // The same tables over the given edge list (this topology's own, or the list
    // ListRebuiltEdges gives), leaving every cache as it is.
    void BuildEdgePolygonTablesFor(const FbxDynArray<int32_t>& edges, FbxEdgePolygonTable& edgeTable,
                                   FbxEdgePolygonTable& polygonTable, int32_t controlPointCount) const;
    // The same, with each edge's polygons as a pair of slots (the second, or
    // both, -1 where it has fewer): false, building nothing, when an edge has
    // more than two. For meshes whose sides pair up, without the edge table's
    // counting and placing.
    bool BuildEdgePolygonPairsFor(const FbxDynArray<int32_t>& edges, FbxDynArray<int32_t>& pairs,
                                  FbxEdgePolygonTable& polygonTable, int32_t controlPointCount) const;
    // The list RebuildEdges would store, the topology left as it is.
    void ListRebuiltEdges(FbxDynArray<int32_t>& edges) const { CollectNewEdgeCorners(edges); }

    // --- Lifecycle ---
    // Drops polygons, corners, edges and every cache.
    void Reset();
    // The same, the polygons and corners handed over without a copy.
    void ReleasePolygons(FbxDynArray<FbxPolygonRecord>& polygons, FbxDynArray<int32_t>& corners);
    void FreeCaches();
    // Exact copies of polygons, corners and edges; caches are not copied and this
    // one's are dropped.
    void CopyFrom(const FbxMeshTopology& other);
    // Storage of polygons, corners, edges, the corner-edge map and the closing-corner
    // cache trimmed to their counts.
    void ShrinkToFit();

private:
    struct CornerRef {
        int32_t polygon;
        int32_t corner;
    };

    bool IsPolygon(int32_t p) const { return p >= 0 && p < mPolygons.Count(); }
    bool IsCorner(int32_t i) const { return i >= 0 && i < mCorners.Count(); }
    // The corner after corner i in its polygon (the first after the last); -1 when i
    // is in no polygon.
    int32_t NextCornerOf(int32_t i) const;
    void CollectNewEdgeCorners(FbxDynArray<int32_t>& corners) const;
    // The same, for control points within low .. high, few against the corners:
    // by chains of the edges met per point, false when points with many edges
    // make the chains too long; by buckets of sides per point.
    bool CollectNewEdgeCornersByChains(FbxDynArray<int32_t>& corners, int32_t low, int32_t high) const;
    void CollectNewEdgeCornersByBuckets(FbxDynArray<int32_t>& corners, int32_t low, int32_t high) const;
    // Steps along the chains allowed per corner on average.
    static constexpr int64_t kChainStepsPerCorner = 8;
    // Up to this many control points per corner, sides are sorted into buckets
    // per point rather than hashed.
    static constexpr int64_t kSideBucketsPerCorner = 2;
    // The map entry of corner i when it names an edge that really starts there,
    // else -1.
    int32_t MappedEdgeAt(int32_t i) const;

    FbxDynArray<FbxPolygonRecord> mPolygons;
    FbxDynArray<int32_t> mCorners;
    FbxDynArray<int32_t> mEdges;

    FbxDynArray<int32_t> mClosingCorners;
    bool mClosingCornerBuilt = false;

    FbxDynArray<int32_t> mAdjacencyCounts;
    FbxDynArray<int32_t> mAdjacencyOffsets;
    FbxDynArray<CornerRef> mAdjacencyPairs;
    bool mAdjacencyBuilt = false;

    FbxDynArray<int32_t> mCornerEdgeMap;
};

}  // namespace vuvuvu
