#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FbxMeshTopologyTestSupport.h"
#include "vuvuvu/geometry/FbxDynArrayPair.h"
#include "vuvuvu/geometry/FbxMeshTopology.h"

namespace vuvuvu {
namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

struct Fixture {
    const char* name;
    Polygons polygons;
    int32_t controlPointCount;
    std::vector<int32_t> edges;         // corners where the rebuilt edges start
    Pairs edgePoints;                   // per edge
    std::vector<int32_t> edgeOfCorner;  // per corner
    std::vector<int32_t> cornerEdgeMap;
    std::vector<int32_t> edgeTableOffsets;
    std::vector<int32_t> edgeTableValues;
    std::vector<int32_t> polygonTableOffsets;
    std::vector<int32_t> polygonTableValues;
};

// Worked by hand from the polygons, side by side.
const Fixture kFixtures[] = {
    {"two triangles",
     {{0, 1, 2}, {2, 1, 3}},
     4,
     {0, 1, 2, 4, 5},
     {{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}},
     {0, 1, 2, 1, 3, 4},
     {0, 1, 2, 0, 3, 4},
     {0, 1, 3, 4, 5, 6},
     {0, 0, 1, 0, 1, 1},
     {0, 3, 6},
     {0, 1, 2, 1, 3, 4}},
    {"fan",
     {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}},
     5,
     {0, 1, 2, 4, 5, 7, 8},
     {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}, {3, 4}, {4, 0}},
     {0, 1, 2, 2, 3, 4, 4, 5, 6},
     {0, 1, 2, 0, 3, 4, 0, 5, 6},
     {0, 1, 2, 4, 5, 7, 8, 9},
     {0, 0, 0, 1, 1, 1, 2, 2, 2},
     {0, 3, 6, 9},
     {0, 1, 2, 2, 3, 4, 4, 5, 6}},
    // The second polygon repeats point 0 at two neighbouring corners: its side 0-0
    // and side 0-1 each match at both of its 0 corners, four matches for three
    // corners, so the last one has no room in its share.
    {"polygon repeating a point",
     {{2, 3, 4}, {0, 0, 1}},
     5,
     {0, 1, 2, 3, 4},
     {{2, 3}, {3, 4}, {4, 2}, {0, 0}, {0, 1}},
     {0, 1, 2, 3, 4, 4},
     {0, 1, 2, 3, 4},
     {0, 1, 2, 3, 5, 7},
     {0, 0, 0, 1, 1, 1, 1},
     {0, 3, 6},
     {0, 1, 2, 3, 3, 4}},
    // Point 0 opens and closes the side 0-3 twice: at corners 3-4 and 4-0.
    {"point repeated apart",
     {{0, 1, 2, 0, 3}},
     4,
     {0, 1, 2, 3},
     {{0, 1}, {1, 2}, {2, 0}, {0, 3}},
     {0, 1, 2, 3, 3},
     {0, 1, 2, 3},
     {0, 1, 2, 3, 5},
     {0, 0, 0, 0, 0},
     {0, 5},
     {0, 1, 2, 3, 3}},
};

Pairs AllEdgePoints(const FbxMeshTopology& topology) {
    Pairs points;
    for (int32_t e = 0; e < topology.EdgeCount(); ++e) {
        int32_t a;
        int32_t b;
        topology.EdgePoints(e, a, b);
        points.emplace_back(a, b);
    }
    return points;
}

std::vector<int32_t> AllEdgesOfCorners(const FbxMeshTopology& topology, int32_t controlPointCount) {
    std::vector<int32_t> edges;
    for (int32_t p = 0; p < topology.CountPolygons(); ++p)
        for (int32_t k = 0; k < topology.PolygonSize(p); ++k)
            edges.push_back(topology.EdgeOfCorner(p, k, controlPointCount));
    return edges;
}

TEST(FbxMeshEdgesTest, EdgesAndTablesOfWorkedMeshes) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        FbxMeshTopology topology;
        BuildPolygons(topology, f.polygons);
        topology.RebuildEdges();
        EXPECT_EQ(ToVector(topology.EdgeData(), topology.EdgeCount()), f.edges);

        std::vector<std::pair<int32_t, int32_t>> walked;
        topology.WalkNewEdges([&](int32_t corner, int32_t edge) { walked.emplace_back(corner, edge); });
        ASSERT_EQ(walked.size(), f.edges.size());
        for (size_t e = 0; e < walked.size(); ++e)
            EXPECT_EQ(walked[e], std::make_pair(f.edges[e], int32_t(e)));

        // The end point comes the same with and without the closing-corner cache.
        EXPECT_EQ(AllEdgePoints(topology), f.edgePoints);
        topology.BuildClosingCornerCache();
        EXPECT_EQ(AllEdgePoints(topology), f.edgePoints);
        topology.FreeClosingCornerCache();

        // Every side finds its edge by the scan and through the corner-edge map.
        EXPECT_EQ(AllEdgesOfCorners(topology, f.controlPointCount), f.edgeOfCorner);
        topology.BuildCornerEdgeMap(f.controlPointCount);
        EXPECT_EQ(ToVector(topology.CornerEdgeMapData(), topology.CornerEdgeMapCount()), f.cornerEdgeMap);
        EXPECT_EQ(AllEdgesOfCorners(topology, f.controlPointCount), f.edgeOfCorner);

        FbxEdgePolygonTable edgeTable;
        FbxEdgePolygonTable polygonTable;
        topology.BuildEdgePolygonTables(edgeTable, polygonTable, f.controlPointCount);
        EXPECT_EQ(ToVector(edgeTable.offsets), f.edgeTableOffsets);
        EXPECT_EQ(ToVector(edgeTable.values), f.edgeTableValues);
        EXPECT_EQ(ToVector(polygonTable.offsets), f.polygonTableOffsets);
        EXPECT_EQ(ToVector(polygonTable.values), f.polygonTableValues);
        EXPECT_FALSE(topology.HasVertexAdjacency());
    }
}

TEST(FbxMeshEdgesTest, QueriesOnTwoTriangles) {
    FbxMeshTopology topology;
    BuildPolygons(topology, {{0, 1, 2}, {2, 1, 3}});
    topology.RebuildEdges();

    struct Find {
        int32_t a, b, n;
        int32_t edge;
        bool reversed;
    };
    const Find finds[] = {
        {1, 2, -1, 1, false},  {2, 1, -1, 1, true},   {3, 1, -1, 3, true},    {0, 3, -1, -1, false},
        {1, 3, 3, -1, false},  {1, 3, 4, 3, false},   {1, 3, 5, 3, false},    {1, 3, 6, -1, false},
        {1, 2, -2, -1, false}, {4, 1, -1, -1, false}, {-1, 1, -1, -1, false},
    };
    for (const Find& find : finds) {
        bool reversed = !find.reversed;
        EXPECT_EQ(topology.FindEdgeByPoints(find.a, find.b, reversed, find.n, 4), find.edge)
            << find.a << "-" << find.b << " within " << find.n;
        EXPECT_EQ(reversed, find.reversed) << find.a << "-" << find.b;
    }

    std::vector<int32_t> polygons;
    for (int32_t e = -1; e <= topology.EdgeCount(); ++e) polygons.push_back(topology.PolygonOfEdge(e));
    EXPECT_EQ(polygons, (std::vector<int32_t>{-1, 0, 0, 0, 1, 1, -1}));
    int32_t a = 5;
    int32_t b = 5;
    topology.EdgePoints(5, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(-1, -1));
    EXPECT_EQ(topology.EdgeOfCorner(2, 0, 4), -1);
    EXPECT_EQ(topology.EdgeOfCorner(0, 3, 4), -1);

    // The adjacency groups corners by control point, polygons and corners in order.
    topology.BuildVertexAdjacency(4);
    const Pairs expected[] = {{{0, 0}}, {{0, 1}, {1, 1}}, {{0, 2}, {1, 0}}, {{1, 2}}};
    for (int32_t c = 0; c < 4; ++c) {
        Pairs got;
        for (int32_t j = 0; j < topology.AdjacentCornerCount(c); ++j) {
            int32_t polygon;
            int32_t corner;
            ASSERT_TRUE(topology.AdjacentCornerAt(c, j, polygon, corner));
            got.emplace_back(polygon, corner);
        }
        EXPECT_EQ(got, expected[c]) << c;
    }
    EXPECT_EQ(topology.AdjacentCornerCount(4), 0);
}

TEST(FbxMeshEdgesTest, AnEdgeEntryOutsideTheCorners) {
    FbxMeshTopology topology;
    BuildPolygons(topology, {{0, 1, 2}, {2, 1, 3}});
    SetEdges(topology, {0, 99, 4});

    int32_t a;
    int32_t b;
    topology.EdgePoints(1, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(-1, -1));
    topology.BuildClosingCornerCache();
    topology.EdgePoints(1, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(-1, -1));
    EXPECT_EQ(topology.PolygonOfEdge(1), -1);
    bool reversed;
    EXPECT_EQ(topology.FindEdgeByPoints(1, 3, reversed, -1, 4), 2);

    FbxDynArrayPair neighbours;
    EXPECT_FALSE(neighbours.BuildPointNeighbours(topology, 4));
    EXPECT_FALSE(neighbours.HasKeys());
    EXPECT_EQ(neighbours.Values().Count(), 0);
    EXPECT_FALSE(topology.HasClosingCornerCache());

    // The bad edge gets no polygons; the others theirs.
    FbxEdgePolygonTable edgeTable;
    FbxEdgePolygonTable polygonTable;
    topology.BuildEdgePolygonTables(edgeTable, polygonTable, 4);
    EXPECT_EQ(ToVector(edgeTable.offsets), (std::vector<int32_t>{0, 1, 1, 2}));
    EXPECT_EQ(ToVector(edgeTable.values), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(ToVector(polygonTable.values), (std::vector<int32_t>{0, 0, 0, 2, 0, 0}));

    // Read edge lists name the first position of each new-edge corner, -1 when absent.
    topology.BuildCornerEdgeMap(4);
    EXPECT_EQ(ToVector(topology.CornerEdgeMapData(), topology.CornerEdgeMapCount()),
              (std::vector<int32_t>{0, -1, -1, 0, 2, -1}));
    EXPECT_EQ(AllEdgesOfCorners(topology, 4), (std::vector<int32_t>{0, -1, -1, -1, 2, -1}));
}

TEST(FbxMeshEdgesTest, AFirstCornerOfMinusOneClosesItsPolygon) {
    // The last polygon starts at control point -1: its closing side must end there
    // and not read a corner beyond the mesh, cache or no cache.
    FbxMeshTopology topology;
    BuildPolygons(topology, {{0, 1, 2}, {-1, 3, 4}});
    topology.RebuildEdges();
    EXPECT_EQ(ToVector(topology.EdgeData(), topology.EdgeCount()), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    const Pairs expected = {{0, 1}, {1, 2}, {2, 0}, {-1, 3}, {3, 4}, {4, -1}};
    EXPECT_EQ(AllEdgePoints(topology), expected);
    topology.BuildClosingCornerCache();
    EXPECT_EQ(AllEdgePoints(topology), expected);

    FbxDynArrayPair neighbours;
    EXPECT_FALSE(neighbours.BuildPointNeighbours(topology, 5));

    // An edge starting at -1 lists no polygons and leaves the table's shares alone.
    FbxEdgePolygonTable edgeTable;
    FbxEdgePolygonTable polygonTable;
    topology.BuildEdgePolygonTables(edgeTable, polygonTable, 5);
    EXPECT_EQ(ToVector(edgeTable.offsets), (std::vector<int32_t>{0, 1, 2, 3, 3, 4, 5}));
    EXPECT_EQ(ToVector(polygonTable.values), (std::vector<int32_t>{0, 1, 2, 4, 5, 0}));
}

TEST(FbxMeshEdgesTest, EmptyMeshesAndRepeatedEdges) {
    FbxMeshTopology empty;
    empty.RebuildEdges();
    EXPECT_EQ(empty.EdgeCount(), 0);
    EXPECT_EQ(empty.EdgeData(), nullptr);
    FbxEdgePolygonTable edgeTable;
    FbxEdgePolygonTable polygonTable;
    empty.BuildEdgePolygonTables(edgeTable, polygonTable, 0);
    EXPECT_EQ(ToVector(edgeTable.offsets), (std::vector<int32_t>{0}));
    EXPECT_EQ(ToVector(polygonTable.offsets), (std::vector<int32_t>{0}));
    EXPECT_EQ(edgeTable.values.Count(), 0);
    EXPECT_EQ(polygonTable.values.Count(), 0);

    // A read list naming one side twice in the same direction lists its polygons once;
    // the other direction counts as a side of its own.
    FbxMeshTopology topology;
    BuildPolygons(topology, {{0, 1, 2}, {2, 1, 3}});
    SetEdges(topology, {1, 1, 3});
    topology.BuildEdgePolygonTables(edgeTable, polygonTable, 4);
    EXPECT_EQ(ToVector(edgeTable.offsets), (std::vector<int32_t>{0, 2, 2, 4}));
    EXPECT_EQ(ToVector(edgeTable.values), (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(ToVector(polygonTable.values), (std::vector<int32_t>{0, 2, 0, 0, 2, 0}));

    // Every side named in both directions over a two-sided triangle: the edge
    // table lists more polygons than there are corners.
    FbxMeshTopology twoSided;
    BuildPolygons(twoSided, {{0, 1, 2}, {0, 2, 1}});
    SetEdges(twoSided, {0, 1, 2, 3, 4, 5});
    twoSided.BuildEdgePolygonTables(edgeTable, polygonTable, 3);
    EXPECT_EQ(ToVector(edgeTable.offsets), (std::vector<int32_t>{0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(ToVector(edgeTable.values), (std::vector<int32_t>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(ToVector(polygonTable.values), (std::vector<int32_t>{0, 1, 2, 0, 1, 2}));
}

// The edge list the plain way: a corner starts a new edge when no earlier corner's
// side joins the same two points, either way round.
std::vector<int32_t> PlainNewEdgeCorners(const Polygons& polygons) {
    std::set<std::pair<int32_t, int32_t>> seen;
    std::vector<int32_t> corners;
    int32_t corner = 0;
    for (const std::vector<int32_t>& polygon : polygons) {
        for (size_t k = 0; k < polygon.size(); ++k, ++corner) {
            const int32_t a = polygon[k];
            const int32_t b = polygon[k + 1 < polygon.size() ? k + 1 : 0];
            if (seen.insert({std::min(a, b), std::max(a, b)}).second) corners.push_back(corner);
        }
    }
    return corners;
}

// Points close together are sorted into buckets, points far apart hashed; both
// must number the edges alike, with repeated sides, negative points and polygons
// of one or two corners among them.
TEST(FbxMeshEdgesTest, RebuiltEdgesMatchAPlainSearchForDenseAndSparsePoints) {
    struct Case {
        const char* name;
        int32_t pointCount;
        int32_t lowestPoint;
        int32_t spacing;
    };
    const Case cases[] = {{"dense", 40, 0, 1},
                          {"dense with negatives", 40, -20, 1},
                          {"sparse", 40, 0, 1000003},
                          {"sparse with negatives", 40, -50000000, 2500007},
                          {"few points, many sides", 3, 0, 1}};
    std::mt19937 random(46);
    for (const Case& c : cases) {
        for (int32_t round = 0; round < 20; ++round) {
            Polygons polygons;
            const int32_t polygonCount = 1 + int32_t(random() % 30);
            for (int32_t p = 0; p < polygonCount; ++p) {
                std::vector<int32_t> polygon(1 + random() % 6);
                for (int32_t& point : polygon)
                    point = c.lowestPoint + int32_t(random() % uint32_t(c.pointCount)) * c.spacing;
                polygons.push_back(polygon);
            }
            FbxMeshTopology topology;
            BuildPolygons(topology, polygons);
            topology.RebuildEdges();
            EXPECT_EQ(ToVector(topology.EdgeData(), topology.EdgeCount()), PlainNewEdgeCorners(polygons))
                << c.name << ", round " << round;
        }
    }
}

// The edge and polygon tables the plain way, edge by edge over every corner.
void PlainEdgePolygonTables(const Polygons& polygons, const std::vector<int32_t>& edges,
                            int32_t controlPointCount, std::vector<int32_t>& edgeOffsets,
                            std::vector<int32_t>& edgeValues, std::vector<int32_t>& polygonValues) {
    std::vector<int32_t> points;
    std::vector<int32_t> sideEnd;
    std::vector<int32_t> shareStart;
    for (const std::vector<int32_t>& polygon : polygons) {
        shareStart.push_back(int32_t(points.size()));
        for (size_t k = 0; k < polygon.size(); ++k) {
            points.push_back(polygon[k]);
            sideEnd.push_back(polygon[k + 1 < polygon.size() ? k + 1 : 0]);
        }
    }
    std::set<std::pair<int32_t, int32_t>> seen;
    std::vector<int32_t> filled(polygons.size(), 0);
    polygonValues.assign(points.size(), 0);
    edgeOffsets = {0};
    edgeValues.clear();
    for (int32_t m = 0; m < int32_t(edges.size()); ++m) {
        const int32_t corner = edges[size_t(m)];
        const bool valid = corner >= 0 && corner < int32_t(points.size());
        const int32_t a = valid ? points[size_t(corner)] : -1;
        if (valid && a >= 0 && a < controlPointCount && seen.insert({a, sideEnd[size_t(corner)]}).second) {
            const int32_t u = sideEnd[size_t(corner)];
            for (size_t q = 0; q < polygons.size(); ++q) {
                const std::vector<int32_t>& polygon = polygons[q];
                const size_t n = polygon.size();
                for (size_t k = 0; k < n; ++k) {
                    if (polygon[k] != a || (polygon[(k + 1) % n] != u && polygon[(k + n - 1) % n] != u))
                        continue;
                    edgeValues.push_back(int32_t(q));
                    if (filled[q] < int32_t(n)) polygonValues[size_t(shareStart[q] + filled[q]++)] = m;
                }
            }
        }
        edgeOffsets.push_back(int32_t(edgeValues.size()));
    }
}

// The topology's edge and polygon tables against the plain search's.
void ExpectPlainEdgePolygonTables(FbxMeshTopology& topology, const Polygons& polygons,
                                  const std::vector<int32_t>& edges, int32_t pointCount, int32_t round) {
    FbxEdgePolygonTable edgeTable;
    FbxEdgePolygonTable polygonTable;
    topology.BuildEdgePolygonTables(edgeTable, polygonTable, pointCount);
    std::vector<int32_t> offsets;
    std::vector<int32_t> values;
    std::vector<int32_t> polygonValues;
    PlainEdgePolygonTables(polygons, edges, pointCount, offsets, values, polygonValues);
    EXPECT_EQ(ToVector(edgeTable.offsets), offsets) << "round " << round;
    EXPECT_EQ(ToVector(edgeTable.values), values) << "round " << round;
    EXPECT_EQ(ToVector(polygonTable.values), polygonValues) << "round " << round;
}

// Up to maxCount polygons of one to five corners over pointCount points, with a
// few points past the control points and repeats within a polygon.
Polygons RandomPolygons(std::mt19937& random, int32_t pointCount, int32_t maxCount) {
    Polygons polygons;
    for (int32_t p = 0, count = 1 + int32_t(random() % uint32_t(maxCount)); p < count; ++p) {
        std::vector<int32_t> polygon(1 + random() % 5);
        for (int32_t& point : polygon) point = int32_t(random() % uint32_t(pointCount + 2)) - 1;
        polygons.push_back(polygon);
    }
    return polygons;
}

// Edge lists as rebuilt and as read, with entries repeated in either direction and
// entries outside the corners, give the tables a plain search gives.
TEST(FbxMeshEdgesTest, EdgePolygonTablesMatchAPlainSearch) {
    std::mt19937 random(4646);
    for (int32_t round = 0; round < 60; ++round) {
        const int32_t pointCount = 3 + int32_t(random() % 12);
        const Polygons polygons = RandomPolygons(random, pointCount, 12);
        FbxMeshTopology topology;
        BuildPolygons(topology, polygons);
        topology.RebuildEdges();
        std::vector<int32_t> edges = ToVector(topology.EdgeData(), topology.EdgeCount());
        if (round % 2 == 1) {
            for (int32_t extra = 0; extra < 6; ++extra)
                edges.push_back(int32_t(random() % uint32_t(topology.PolygonVertexCount() + 2)) - 1);
            topology.ResizeEdges(int32_t(edges.size()));
            for (size_t e = 0; e < edges.size(); ++e) topology.EdgeData()[e] = edges[e];
        }
        ExpectPlainEdgePolygonTables(topology, polygons, edges, pointCount, round);
    }
}

// Polygons of up to 24 corners over few points, with repeats: a polygon's
// matched edges, more than a handful, are sorted as the plain search has them.
TEST(FbxMeshEdgesTest, EdgePolygonTablesOfLargePolygonsMatchAPlainSearch) {
    std::mt19937 random(4648);
    for (int32_t round = 0; round < 40; ++round) {
        const int32_t pointCount = 6 + int32_t(random() % 30);
        Polygons polygons;
        for (int32_t p = 0, count = 1 + int32_t(random() % 6); p < count; ++p) {
            std::vector<int32_t> polygon(3 + random() % 22);
            for (int32_t& point : polygon) point = int32_t(random() % uint32_t(pointCount));
            polygons.push_back(polygon);
        }
        FbxMeshTopology topology;
        BuildPolygons(topology, polygons);
        topology.RebuildEdges();
        const std::vector<int32_t> edges = ToVector(topology.EdgeData(), topology.EdgeCount());
        ExpectPlainEdgePolygonTables(topology, polygons, edges, pointCount, round);
    }
}

// A point that many polygons share, in both windings, takes the paths for busy
// points: sides sorted rather than compared pairwise, edge ends found by
// halving. The edge list is shuffled, so that its corners do not rise.
TEST(FbxMeshEdgesTest, EdgesAndTablesAroundABusyPointMatchAPlainSearch) {
    std::mt19937 random(4647);
    for (int32_t round = 0; round < 10; ++round) {
        const int32_t rim = 20 + int32_t(random() % 40);
        Polygons polygons;
        for (int32_t i = 1; i <= rim; ++i) {
            const int32_t next = i % rim + 1;
            if (random() % 4 == 0) {
                polygons.push_back({0, next, i});
            } else {
                polygons.push_back({0, i, next});
            }
            if (random() % 3 == 0) polygons.push_back({i, rim + 1, next, 0});
        }
        FbxMeshTopology topology;
        BuildPolygons(topology, polygons);
        topology.RebuildEdges();
        std::vector<int32_t> edges = ToVector(topology.EdgeData(), topology.EdgeCount());
        EXPECT_EQ(edges, PlainNewEdgeCorners(polygons)) << "round " << round;
        for (int32_t extra = 0; extra < rim; ++extra) edges.push_back(edges[random() % edges.size()]);
        std::shuffle(edges.begin(), edges.end(), random);
        topology.ResizeEdges(int32_t(edges.size()));
        std::copy(edges.begin(), edges.end(), topology.EdgeData());

        ExpectPlainEdgePolygonTables(topology, polygons, edges, rim + 2, round);
    }
}

// Fans of growing size around one point, over a grid of quads: small fans
// keep to the chains of edges per point, large ones make the chains too long
// and the sides are sorted into buckets instead. Both number the edges alike.
TEST(FbxMeshEdgesTest, RebuiltEdgesAroundFansOfEverySizeMatchAPlainSearch) {
    std::mt19937 random(4649);
    for (const int32_t rim : {3, 12, 40, 120, 400, 1500}) {
        Polygons polygons;
        const int32_t columns = 6;
        for (int32_t row = 0; row < 4; ++row) {
            for (int32_t column = 0; column < columns; ++column) {
                const int32_t base = row * (columns + 1) + column;
                polygons.push_back({base, base + 1, base + columns + 2, base + columns + 1});
            }
        }
        const int32_t centre = 5 * (columns + 1);
        for (int32_t i = 0; i < rim; ++i) {
            const int32_t a = centre + 1 + i;
            const int32_t b = centre + 1 + (i + 1) % rim;
            if (random() % 3 == 0) {
                polygons.push_back({centre, b, a});
            } else {
                polygons.push_back({centre, a, b});
            }
        }
        std::shuffle(polygons.begin(), polygons.end(), random);
        FbxMeshTopology topology;
        BuildPolygons(topology, polygons);
        topology.RebuildEdges();
        const std::vector<int32_t> edges = ToVector(topology.EdgeData(), topology.EdgeCount());
        EXPECT_EQ(edges, PlainNewEdgeCorners(polygons)) << "rim " << rim;
        if (rim <= 120) ExpectPlainEdgePolygonTables(topology, polygons, edges, centre + 1 + rim, rim);
    }
}

// The list as rebuilt, then with the first two edges swapped and with every
// other edge stored at the corner of its side's twin where it has one: lists
// that are not the rebuilt one, met part way through it.
std::vector<std::vector<int32_t>> RebuiltAndAlteredLists(const Polygons& polygons,
                                                         const std::vector<int32_t>& rebuilt) {
    std::map<std::pair<int32_t, int32_t>, int32_t> cornerOfSide;
    std::vector<std::pair<int32_t, int32_t>> sides;
    for (const auto& polygon : polygons) {
        for (size_t k = 0; k < polygon.size(); ++k) {
            sides.emplace_back(polygon[k], polygon[(k + 1) % polygon.size()]);
            cornerOfSide.emplace(sides.back(), int32_t(sides.size()) - 1);
        }
    }
    std::vector<int32_t> swapped = rebuilt;
    if (swapped.size() >= 2) std::swap(swapped[0], swapped[1]);
    std::vector<int32_t> turned = rebuilt;
    for (size_t e = 1; e < turned.size(); e += 2) {
        const auto& [a, b] = sides[size_t(turned[e])];
        const auto twin = cornerOfSide.find({b, a});
        if (twin != cornerOfSide.end()) turned[e] = twin->second;
    }
    return {rebuilt, swapped, turned};
}

// The pairs hold each edge's polygons as the edge table lists them, with the
// same polygon table, exactly when no edge has more than two; grids with
// holes and turned polygons pair up, few points shared by many do not. Lists
// other than the rebuilt one give the same as the table too.
TEST(FbxMeshEdgesTest, EdgePolygonPairsHoldTheEdgeTablesPolygons) {
    std::mt19937 random(4650);
    int32_t paired = 0;
    for (int32_t round = 0; round < 80; ++round) {
        Polygons polygons;
        int32_t pointCount = 0;
        if (round % 2 == 0) {
            const int32_t columns = 1 + int32_t(random() % 8);
            const int32_t rows = 1 + int32_t(random() % 8);
            pointCount = (columns + 1) * (rows + 1);
            for (int32_t row = 0; row < rows; ++row) {
                for (int32_t column = 0; column < columns; ++column) {
                    if (random() % 5 == 0) continue;
                    const int32_t base = row * (columns + 1) + column;
                    std::vector<int32_t> quad{base, base + 1, base + columns + 2, base + columns + 1};
                    if (random() % 4 == 0) std::reverse(quad.begin(), quad.end());
                    polygons.push_back(quad);
                }
            }
        } else {
            pointCount = 3 + int32_t(random() % 12);
            polygons = RandomPolygons(random, pointCount, 10);
        }
        FbxMeshTopology topology;
        BuildPolygons(topology, polygons);
        topology.RebuildEdges();
        const auto lists =
            RebuiltAndAlteredLists(polygons, ToVector(topology.EdgeData(), topology.EdgeCount()));
        for (size_t variant = 0; variant < lists.size(); ++variant) {
            const std::vector<int32_t>& edges = lists[variant];
            topology.ResizeEdges(int32_t(edges.size()));
            std::copy(edges.begin(), edges.end(), topology.EdgeData());
            FbxEdgePolygonTable edgeTable;
            FbxEdgePolygonTable polygonTable;
            topology.BuildEdgePolygonTablesFor(topology.Edges(), edgeTable, polygonTable, pointCount);
            FbxDynArray<int32_t> pairs;
            FbxEdgePolygonTable pairedPolygonTable;
            const bool built =
                topology.BuildEdgePolygonPairsFor(topology.Edges(), pairs, pairedPolygonTable, pointCount);
            std::vector<int32_t> expected;
            bool fits = true;
            for (int32_t e = 0; e < topology.EdgeCount(); ++e) {
                const int32_t count = edgeTable.offsets[e + 1] - edgeTable.offsets[e];
                fits = fits && count <= 2;
                for (int32_t k = 0; k < 2; ++k)
                    expected.push_back(k < count ? edgeTable.values[edgeTable.offsets[e] + k] : -1);
            }
            ASSERT_EQ(built, fits) << "round " << round << " list " << variant;
            if (!built) continue;
            ++paired;
            EXPECT_EQ(ToVector(pairs), expected) << "round " << round << " list " << variant;
            EXPECT_EQ(ToVector(pairedPolygonTable.offsets), ToVector(polygonTable.offsets))
                << "round " << round << " list " << variant;
            EXPECT_EQ(ToVector(pairedPolygonTable.values), ToVector(polygonTable.values))
                << "round " << round << " list " << variant;
        }
    }
    EXPECT_GT(paired, 120);
}

TEST(FbxMeshEdgesTest, CacheLifecycle) {
    FbxMeshTopology topology;
    BuildPolygons(topology, {{0, 1, 2}, {2, 1, 3}});
    topology.RebuildEdges();

    topology.BuildClosingCornerCache();
    EXPECT_EQ(ToVector(topology.ClosingCornerData(), 6), (std::vector<int32_t>{-1, -1, 0, -1, -1, 2}));
    topology.BuildVertexAdjacency(4);
    EXPECT_FALSE(topology.HasClosingCornerCache());
    topology.BuildCornerEdgeMap(4);
    topology.FreeVertexAdjacency();
    EXPECT_EQ(topology.CornerEdgeMapCount(), 0);

    topology.BuildCornerEdgeMap(4);
    EXPECT_TRUE(topology.HasVertexAdjacency());
    topology.FreeCornerEdgeMap();
    EXPECT_FALSE(topology.HasVertexAdjacency());

    // The tables release an adjacency that was there before them.
    topology.BuildVertexAdjacency(4);
    FbxEdgePolygonTable edgeTable;
    FbxEdgePolygonTable polygonTable;
    topology.BuildEdgePolygonTables(edgeTable, polygonTable, 4);
    EXPECT_FALSE(topology.HasVertexAdjacency());

    // Without map and adjacency the edge of a corner comes from the scan.
    EXPECT_EQ(topology.EdgeOfCorner(1, 0, 4), 1);
}

TEST(FbxMeshEdgesTest, PointCornerAndNeighbourTables) {
    FbxMeshTopology topology;
    BuildPolygons(topology, {{0, 1, 2}, {2, 1, 3}});
    topology.RebuildEdges();

    FbxDynArrayPair corners;
    corners.BuildPointCorners(topology, 4);
    EXPECT_EQ(ToVector(corners.Offsets()), (std::vector<int32_t>{0, 1, 3, 5}));
    EXPECT_EQ(ToVector(corners.Values()), (std::vector<int32_t>{0, 1, 4, 2, 3, 5}));
    EXPECT_EQ(corners.CountOf(3), 1);
    EXPECT_EQ(corners.ValueAt(1, 1), 4);
    EXPECT_EQ(corners.ValueAt(1, 2), -1);
    EXPECT_EQ(corners.CountOf(-1), 0);
    EXPECT_EQ(corners.ValueAt(-1, 0), -1);
    EXPECT_EQ(corners.CountOf(4), 0);
    corners.BuildPointCorners(topology, 0);
    EXPECT_FALSE(corners.HasKeys());

    FbxDynArrayPair neighbours;
    ASSERT_TRUE(neighbours.BuildPointNeighbours(topology, 4));
    EXPECT_EQ(ToVector(neighbours.Offsets()), (std::vector<int32_t>{0, 2, 5, 8}));
    EXPECT_EQ(ToVector(neighbours.Values()), (std::vector<int32_t>{1, 2, 0, 2, 3, 1, 0, 3, 1, 2}));
    // A count that leaves out a used point fails and empties the table.
    EXPECT_FALSE(neighbours.BuildPointNeighbours(topology, 3));
    EXPECT_FALSE(neighbours.HasKeys());
    EXPECT_FALSE(neighbours.BuildPointNeighbours(topology, 0));

    // A corner beyond the points counts for the last one.
    FbxMeshTopology stray;
    BuildPolygons(stray, {{7}});
    corners.BuildPointCorners(stray, 4);
    EXPECT_EQ(ToVector(corners.Offsets()), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(corners.CountOf(3), 1);
    EXPECT_EQ(corners.ValueAt(3, 0), 0);
}

}  // namespace
}  // namespace vuvuvu
