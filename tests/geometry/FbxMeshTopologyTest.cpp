/*
 * Builds small meshes from lists of control points and compares what the topology reports with
 * answers worked out by hand. Polygons lie end to end in one array of corners, so a polygon is a
 * start and a size, and a corner index counts through the whole mesh. StartPolygon opens a polygon
 * and AppendPolygonVertex adds to the one opened last, so the order of calls decides the layout.
 * The tests go on to the search for bad polygons and the memory it takes, then to edge storage and
 * the caches that copying and resetting drop.
 */
#include "vuvuvu/geometry/FbxMeshTopology.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "FbxMeshTopologyTestSupport.h"
#include "tests/support/FbxLiveBytes.h"

namespace vuvuvu {
namespace {

TEST(FbxMeshTopologyTest, PolygonsFollowEachOtherAsTheyAreBuilt) {
    FbxMeshTopology topology;
    // Nothing started yet: a corner has no polygon to go to.
    EXPECT_EQ(topology.AppendPolygonVertex(7), -1);
    EXPECT_EQ(topology.PolygonVertexCount(), 0);
    EXPECT_EQ(topology.PolygonVertexData(), nullptr);
    EXPECT_TRUE(topology.IsTriangleMesh());

    EXPECT_EQ(topology.StartPolygon(-1), 0);
    for (int32_t point : {0, 1, 2}) topology.AppendPolygonVertex(point);
    EXPECT_TRUE(topology.IsTriangleMesh());
    EXPECT_EQ(topology.StartPolygon(5), 1);
    for (int32_t point : {2, 1, 3}) topology.AppendPolygonVertex(point);
    // The result is the corner's index in the whole mesh: this fourth corner of polygon 1 follows
    // three of polygon 0 and three of its own, so it is 6. It also makes the polygon a quad, which
    // ends IsTriangleMesh.
    EXPECT_EQ(topology.AppendPolygonVertex(4), 6);

    EXPECT_EQ(topology.CountPolygons(), 2);
    EXPECT_EQ(topology.PolygonStart(0), 0);
    EXPECT_EQ(topology.PolygonStart(1), 3);
    EXPECT_EQ(topology.PolygonSize(0), 3);
    EXPECT_EQ(topology.PolygonSize(1), 4);
    EXPECT_EQ(topology.PolygonGroup(0), -1);
    EXPECT_EQ(topology.PolygonGroup(1), 5);
    EXPECT_EQ(topology.PolygonVertexCount(), 7);
    EXPECT_FALSE(topology.IsTriangleMesh());
    EXPECT_EQ(topology.PolygonVertex(1, 3), 4);
    EXPECT_EQ(ToVector(topology.PolygonVertexData(), 7), (std::vector<int32_t>{0, 1, 2, 2, 1, 3, 4}));

    // Out of range answers -1, on either side.
    for (int32_t p : {-1, 2}) {
        EXPECT_EQ(topology.PolygonStart(p), -1) << p;
        EXPECT_EQ(topology.PolygonSize(p), -1) << p;
        EXPECT_EQ(topology.PolygonGroup(p), -1) << p;
        EXPECT_EQ(topology.PolygonVertex(p, 0), -1) << p;
    }
    EXPECT_EQ(topology.PolygonVertex(0, 3), -1);
    EXPECT_EQ(topology.PolygonVertex(0, -1), -1);

    // An empty polygon shares its start with the next one.
    topology.StartPolygon(-1);
    topology.StartPolygon(-1);
    topology.AppendPolygonVertex(9);
    EXPECT_EQ(topology.PolygonStart(2), 7);
    EXPECT_EQ(topology.PolygonSize(2), 0);
    EXPECT_EQ(topology.PolygonStart(3), 7);
    EXPECT_EQ(topology.PolygonSize(3), 1);
    // Polygons 2 and 3 both start at corner 7, but the empty one owns no corner, so the lookup has
    // to pass over it and answer 3. Corner 8 lies just past the last one.
    EXPECT_EQ(topology.PolygonOfCorner(7), 3);
    EXPECT_EQ(topology.PolygonOfCorner(6), 1);
    EXPECT_EQ(topology.PolygonOfCorner(8), -1);
}

TEST(FbxMeshTopologyTest, BadPolygonsAndCornerRange) {
    struct Case {
        const char* name;
        Polygons polygons;
        int32_t controlPointCount;
        std::vector<int32_t> badListed;  // without stopping
        bool hasBad;
        // An index into the corners of all polygons together, or -1 when every corner names an
        // existing point.
        int32_t firstOutOfRange;
    };
    std::vector<int32_t> longRing(40);
    for (int32_t i = 0; i < 40; ++i) longRing[i] = i;
    std::vector<int32_t> longRepeat = longRing;
    longRepeat[39] = 0;
    // Long polygons whose values spread far past the bits one search marks, so
    // that they are looked at a window of values at a time.
    std::vector<int32_t> spread(40);
    // The product needs 64 bits: from i = 21 on it is larger than an int32 holds. The sum fits
    // again, running from INT32_MIN + 4 through -4 at i = 20 to 2040109454 at i = 39, and it
    // misses -1, which would make the polygon bad for another reason.
    for (int32_t i = 0; i < 40; ++i) spread[i] = int32_t(int64_t{INT32_MIN} + 4 + int64_t{i} * 107374182);
    std::vector<int32_t> spreadRepeat = spread;
    spreadRepeat[39] = spread[20];
    std::vector<int32_t> extremes = longRing;
    // With both ends of the int32 range in one polygon, the largest value less the least is
    // 4294967295, which a signed 32-bit difference can't hold.
    extremes[0] = INT32_MIN;
    extremes[39] = INT32_MAX;
    std::vector<int32_t> extremesRepeat = extremes;
    extremesRepeat[38] = INT32_MAX;
    std::vector<int32_t> threePoints(90);
    for (int32_t i = 0; i < 90; ++i) threePoints[i] = i % 3;
    std::vector<int32_t> innerMinusOne = longRing;
    // Not the last corner, so this -1 makes the polygon bad.
    innerMinusOne[5] = -1;
    // A polygon counts as bad with fewer than three corners, with a point used twice, or with -1
    // anywhere but at its last corner. The range check is separate: a closing -1 is accepted by
    // the search yet reported as out of range. In "long polygons after a repeating one" the first
    // 40 corners are in range, so the first bad index is 40, the opening corner of the second
    // polygon.
    const Case cases[] = {
        {"triangle", {{0, 1, 2}}, 3, {}, false, -1},
        {"triangle beyond the points", {{0, 1, 3}}, 3, {}, false, 2},
        {"repeated point", {{5, 6, 5}}, 7, {0}, true, -1},
        {"two corners", {{5, 6}}, 7, {0}, true, -1},
        {"-1 closing", {{5, 6, -1}}, 7, {}, false, 2},
        {"-1 opening", {{-1, 5, 6}}, 7, {0}, true, 0},
        {"-1 twice", {{5, -1, -1}}, 7, {0}, true, 1},
        {"long ring", {longRing}, 40, {}, false, -1},
        {"long ring closing on its start", {longRepeat}, 40, {0}, true, -1},
        {"long polygon spread over every value", {spread}, 40, {}, false, 0},
        {"long polygon spread, repeating far apart", {spreadRepeat}, 40, {0}, true, 0},
        {"long polygon from the least value to the largest", {extremes}, 40, {}, false, 0},
        {"long polygon repeating the largest value", {extremesRepeat}, 40, {0}, true, 0},
        {"long polygon over three points", {threePoints}, 3, {0}, true, -1},
        {"long polygon with -1 inside", {innerMinusOne}, 40, {0}, true, 5},
        {"long polygons after a repeating one", {longRepeat, spread, longRing}, 40, {0}, true, 40},
        {"several", {{0, 1}, {0, 1, 2}, {2, 2, 1}, {1}, {0, 1, 2, 3}}, 4, {0, 2, 3}, true, -1},
        {"quads repeating each pair",
         {{0, 0, 1, 2}, {0, 1, 0, 2}, {0, 1, 2, 0}, {0, 1, 1, 2}, {0, 1, 2, 1}, {0, 1, 2, 2}, {0, 1, 2, 3}},
         4,
         {0, 1, 2, 3, 4, 5},
         true,
         -1},
        {"quad -1 closing", {{0, 1, 2, -1}}, 3, {}, false, 3},
        {"quad -1 inside", {{0, 1, -1, 2}}, 3, {0}, true, 2},
    };
    for (const Case& c : cases) {
        FbxMeshTopology topology;
        BuildPolygons(topology, c.polygons);
        // A new list for each case, since entries left from an earlier one would turn the answer
        // to true.
        FbxDynArray<int32_t> list;
        EXPECT_EQ(topology.FindBadPolygons(list, false), !c.badListed.empty()) << c.name;
        EXPECT_EQ(ToVector(list), c.badListed) << c.name;
        EXPECT_EQ(topology.HasBadPolygons(), c.hasBad) << c.name;
        EXPECT_EQ(topology.FirstCornerOutOfRange(c.controlPointCount), c.firstOutOfRange) << c.name;
        EXPECT_EQ(topology.CornersInRange(c.controlPointCount), c.firstOutOfRange < 0) << c.name;
    }
}

TEST(FbxMeshTopologyTest, LongPolygonsAreSearchedWithoutACopyOfTheirCorners) {
    constexpr int32_t kCorners = 200000;
    std::vector<int32_t> ring(kCorners), onThreePoints(kCorners);
    // The ring runs down from 199999 to 0, so its values are distinct but not in rising order. A
    // bit for each takes 25000 bytes, against 800000 for a copy of the corners.
    for (int32_t i = 0; i < kCorners; ++i) {
        ring[size_t(i)] = kCorners - 1 - i;
        onThreePoints[size_t(i)] = i % 3;
    }
    const struct {
        const char* name;
        std::vector<int32_t> corners;
        bool bad;
        size_t mostBytes;  // of any one block the search asks for
    } cases[] = {
        // A bit per value: an eighth of a byte per corner, where a copy takes four.
        {"distinct corners", ring, false, kCorners / 8 + 1024},
        // More corners than values between the extremes: nothing to mark.
        {"corners on three points", onThreePoints, true, 0},
    };
    for (const auto& c : cases) {
        FbxMeshTopology topology;
        BuildPolygons(topology, {c.corners});
        FbxDynArray<int32_t> list;
        bool bad = false;
        size_t largest = 0;
        {
            const testing::FbxLiveBytes seen;
            // Stopping at the first bad polygon matters for the limit of 0 bytes: a repeating
            // polygon ends the search without being listed, so the list needs no block either.
            bad = topology.FindBadPolygons(list, true);
            largest = size_t(seen.Largest());
        }
        EXPECT_EQ(bad, c.bad) << c.name;
        EXPECT_LE(largest, c.mostBytes) << c.name;
    }
}

TEST(FbxMeshTopologyTest, StoppingAtTheFirstBadPolygonStillListsShortOnes) {
    FbxMeshTopology topology;
    BuildPolygons(topology, {{0, 1}, {0, 1, 2}, {5, 6, 5}, {7}});
    FbxDynArray<int32_t> list;
    // Polygon 0 is too short and is listed, polygon 1 is good, and polygon 2 repeats point 5,
    // which ends the search before it is listed itself. Polygon 3 is therefore not reached, though
    // it is short too.
    EXPECT_TRUE(topology.FindBadPolygons(list, true));
    EXPECT_EQ(ToVector(list), (std::vector<int32_t>{0}));

    // Short polygons alone never stop the search.
    FbxMeshTopology shortOnly;
    BuildPolygons(shortOnly, {{0, 1, 2}, {0, 1}, {3, 4, 5}, {6}});
    // The search appends to what the list holds, so the 0 found above has to go first.
    list.Free();
    EXPECT_TRUE(shortOnly.FindBadPolygons(list, true));
    EXPECT_EQ(ToVector(list), (std::vector<int32_t>{1, 3}));

    // Entries already in the list count for the answer.
    FbxMeshTopology good;
    BuildPolygons(good, {{0, 1, 2}});
    list.Free();
    list.Append(42);
    EXPECT_TRUE(good.FindBadPolygons(list, false));
    EXPECT_EQ(ToVector(list), (std::vector<int32_t>{42}));
}

TEST(FbxMeshTopologyTest, ClampedCornerPointsAndEdgeStorage) {
    FbxMeshTopology topology;
    BuildPolygons(topology, {{0, 7, -2, 3}});
    // With four points, values outside 0 to 3 become the last point on either side: 7 and also -2
    // give 3, not 0. A corner that doesn't exist gives -1 instead.
    EXPECT_EQ(topology.ClampedCornerPoint(0, 4), 0);
    EXPECT_EQ(topology.ClampedCornerPoint(1, 4), 3);
    EXPECT_EQ(topology.ClampedCornerPoint(2, 4), 3);
    EXPECT_EQ(topology.ClampedCornerPoint(3, 4), 3);
    EXPECT_EQ(topology.ClampedCornerPoint(4, 4), -1);

    SetEdges(topology, {3, 2});
    EXPECT_TRUE(topology.ResizeEdges(4));
    EXPECT_EQ(ToVector(topology.EdgeData(), topology.EdgeCount()), (std::vector<int32_t>{3, 2, 0, 0}));
    // Shrinking and growing again within the same block must not bring back old entries.
    EXPECT_TRUE(topology.ResizeEdges(1));
    EXPECT_TRUE(topology.ResizeEdges(3));
    EXPECT_EQ(ToVector(topology.EdgeData(), topology.EdgeCount()), (std::vector<int32_t>{3, 0, 0}));
    // A negative count is refused, while zero is a valid size that leaves no edge array at all.
    EXPECT_FALSE(topology.ResizeEdges(-1));
    EXPECT_TRUE(topology.ResizeEdges(0));
    EXPECT_EQ(topology.EdgeData(), nullptr);
}

TEST(FbxMeshTopologyTest, CopyAndResetLeaveNoCaches) {
    FbxMeshTopology source;
    BuildPolygons(source, {{0, 1, 2}, {2, 1, 3}});
    source.RebuildEdges();
    source.BuildCornerEdgeMap(4);
    source.BuildClosingCornerCache();

    FbxMeshTopology copy;
    // The copy gets a cache of its own beforehand, to show that CopyFrom drops what described the
    // old polygons as well as leaving the source's caches behind.
    copy.BuildClosingCornerCache();
    copy.CopyFrom(source);
    EXPECT_EQ(copy.CountPolygons(), 2);
    EXPECT_EQ(ToVector(copy.PolygonVertexData(), copy.PolygonVertexCount()),
              ToVector(source.PolygonVertexData(), source.PolygonVertexCount()));
    // Each edge is named by the corner it starts from. Corner 3 runs from point 2 to point 1, the
    // edge corner 1 already gave in the other direction, so it adds no entry and five edges remain
    // of six corners.
    EXPECT_EQ(ToVector(copy.EdgeData(), copy.EdgeCount()), (std::vector<int32_t>{0, 1, 2, 4, 5}));
    EXPECT_FALSE(copy.HasClosingCornerCache());
    EXPECT_FALSE(copy.HasVertexAdjacency());
    EXPECT_EQ(copy.CornerEdgeMapCount(), 0);

    // Shrinking changes no polygon, so the caches stay valid and are kept: the map still has one
    // entry for each of the six corners. Reset below removes them with the data.
    source.ShrinkToFit();
    EXPECT_TRUE(source.HasVertexAdjacency());
    EXPECT_EQ(source.CornerEdgeMapCount(), 6);
    source.Reset();
    EXPECT_EQ(source.CountPolygons(), 0);
    EXPECT_EQ(source.PolygonVertexCount(), 0);
    EXPECT_EQ(source.EdgeCount(), 0);
    EXPECT_FALSE(source.HasClosingCornerCache());
    EXPECT_FALSE(source.HasVertexAdjacency());
    EXPECT_EQ(source.CornerEdgeMapCount(), 0);
}

}  // namespace
}  // namespace vuvuvu
