#include "vuvuvu/geomconv/internal/FbxPolygonTriangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "FbxTriangulatorTestSupport.h"
#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu::triangulator_call_test {

using namespace triangulator_test;
using Triangles = std::vector<int32_t>;

struct TriangulatorCall {
    std::vector<FbxVec2d> points;
    int32_t start;
    std::vector<int32_t> loops;
    std::vector<int32_t> sizes;
    FbxWinding winding = FbxWinding::CounterClockwise;

    bool Run(FbxPolygonTriangulator& triangulator, FbxReusableArray<int32_t>& output) const {
        return triangulator.Triangulate(points, start, loops, sizes, winding, output);
    }
};

// The geometry conversion's arguments: s = n, one closed loop through every point.
TriangulatorCall PolygonCall(std::vector<FbxVec2d> points) {
    const int32_t n = int32_t(points.size());
    TriangulatorCall call{std::move(points), n, {}, {n + 1}};
    for (int32_t i = 0; i < n; ++i) call.loops.push_back(i);
    call.loops.push_back(0);
    return call;
}

const std::vector<FbxVec2d> kUnitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(FbxPolygonTriangulatorTest, TheDocumentedPolygonsGiveTheirTrianglesInOrder) {
    const std::vector<FbxVec2d> lShape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    TriangulatorCall lFromZero = PolygonCall(lShape);
    lFromZero.start = 0;
    const TriangulatorCall squareWithHole{{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {1, 3}, {3, 3}, {3, 1}},
                                          8,
                                          {0, 1, 2, 3, 0, 4, 5, 6, 7, 4},
                                          {5, 5}};
    struct Case {
        const char* name;
        TriangulatorCall call;
        Triangles expected;
    } cases[] = {
        // The four points lie on one circle: the insertion order and the swap
        // test, which does not flip two right angles, pick the diagonal.
        {"unit square", PolygonCall(kUnitSquare), {2, 3, 0, 2, 0, 1}},
        {"L hexagon", PolygonCall(lShape), {1, 3, 0, 3, 1, 2, 3, 4, 5, 5, 0, 3}},
        {"L hexagon from 0", lFromZero, {5, 3, 4, 3, 1, 2, 1, 3, 0, 3, 5, 0}},
        {"square with a square hole", squareWithHole, {3, 0, 5, 2, 5, 6, 2, 3, 5, 5, 0, 4,
                                                       0, 1, 4, 1, 2, 6, 4, 1, 7, 1, 6, 7}},
    };
    // One triangulator for all: every call starts over.
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    for (const Case& c : cases) {
        EXPECT_TRUE(c.call.Run(triangulator, output)) << c.name;
        EXPECT_EQ(Indices(output), c.expected) << c.name;
        FbxPolygonTriangulator fresh;
        EXPECT_TRUE(c.call.Run(fresh, output)) << c.name;
        EXPECT_EQ(Indices(output), c.expected) << c.name;
    }
    // The geometry conversion's call in short.
    EXPECT_TRUE(triangulator.TriangulatePolygon(lShape, output));
    EXPECT_EQ(Indices(output), (Triangles{1, 3, 0, 3, 1, 2, 3, 4, 5, 5, 0, 3}));
}

TEST(FbxPolygonTriangulatorTest, ThreePointsAreTheirOwnTriangle) {
    const TriangulatorCall cases[] = {
        PolygonCall({{0, 0}, {1, 0}, {0, 1}}),
        PolygonCall({{0, 0}, {0, 1}, {1, 0}}),  // clockwise
        PolygonCall({{0, 0}, {1, 1}, {2, 2}}),  // collinear
        PolygonCall({{5, 5}, {5, 5}, {5, 5}}),  // one place
        {{{0, 0}, {1, 0}, {0, 1}}, 0, {2, 1}, {2}, FbxWinding::Clockwise},
        {{{0, 0}, {1, 0}, {0, 1}}, 3, {}, {}},
    };
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    for (const TriangulatorCall& call : cases) {
        EXPECT_TRUE(call.Run(triangulator, output));
        EXPECT_EQ(Indices(output), (Triangles{0, 1, 2}));
    }
}

TEST(FbxPolygonTriangulatorTest, ArgumentsOutsideTheirRangesAreRefused) {
    const std::vector<FbxVec2d> square = kUnitSquare;
    const TriangulatorCall cases[] = {
        PolygonCall({{0, 0}, {1, 0}}),         PolygonCall({}),
        {square, -1, {0, 1, 2, 3, 0}, {5}},    {square, 5, {0, 1, 2, 3, 0}, {5}},
        {square, 4, {0, 1, 2, 4, 0}, {5}},     {square, 4, {0, 1, 2, -1, 0}, {5}},
        {square, 4, {0, 1, 2, 3, 0}, {6}},     {square, 4, {0, 1, 2, 3, 0}, {3, 3}},
        {square, 4, {0, 1, 2, 3, 0}, {-1, 5}}, {{{0, 0}, {1, 0}, {0, 1}}, 4, {}, {}},
    };
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    for (const TriangulatorCall& call : cases) {
        output.Append(99);
        EXPECT_FALSE(call.Run(triangulator, output));
        EXPECT_TRUE(output.IsEmpty());
    }
    EXPECT_FALSE(triangulator.TriangulatePolygon(std::vector<FbxVec2d>{{0, 0}, {1, 1}}, output));
    // Indices past the loops are held to the range too; in range, they are left out.
    EXPECT_FALSE(triangulator.Triangulate(square, 4, std::vector<int32_t>{0, 1, 2, 3, 0, 7},
                                          std::vector<int32_t>{5}, FbxWinding::CounterClockwise, output));
    EXPECT_TRUE(triangulator.Triangulate(square, 4, std::vector<int32_t>{0, 1, 2, 3, 0, 2},
                                         std::vector<int32_t>{5}, FbxWinding::CounterClockwise, output));
}

TEST(FbxPolygonTriangulatorTest, TheWindingDecidesWhichSideIsKept) {
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    // Given clockwise while counter-clockwise is kept, the faces inside the loop
    // are the ones removed: nothing is left.
    const std::vector<FbxVec2d> clockwise{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.5, -0.2}};
    EXPECT_FALSE(triangulator.TriangulatePolygon(clockwise, output));
    EXPECT_TRUE(output.IsEmpty());

    // The same polygon with the clockwise flag: every face runs clockwise.
    TriangulatorCall call = PolygonCall(clockwise);
    call.winding = FbxWinding::Clockwise;
    ASSERT_TRUE(call.Run(triangulator, output));
    const Triangles triangles = Indices(output);
    EXPECT_EQ(triangles.size(), 9u);
    for (size_t t = 0; t < triangles.size(); t += 3)
        EXPECT_LT(
            TwiceArea(clockwise[triangles[t]], clockwise[triangles[t + 1]], clockwise[triangles[t + 2]]),
            0.0);
    EXPECT_DOUBLE_EQ(TrianglesArea(clockwise, triangles), PolygonArea(clockwise));
}

TEST(FbxPolygonTriangulatorTest, APointOnAnEdgeFlipsThatEdgeAway) {
    // Point 3 lies on the side 0-1 of the triangle that holds it. The zero-area
    // triangle it makes has that side opposite the point, and legalising it
    // flips the side away: no face of the mesh is left without area.
    const std::vector<FbxVec2d> points{{0, 0}, {4, 0}, {0, 4}, {2, 0}};
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    ASSERT_TRUE(triangulator.Triangulate(points, 4, {}, {}, FbxWinding::CounterClockwise, output));
    const Triangles triangles = Indices(output);
    ASSERT_EQ(triangles.size(), 6u);
    for (size_t t = 0; t < triangles.size(); t += 3)
        EXPECT_GT(TwiceArea(points[triangles[t]], points[triangles[t + 1]], points[triangles[t + 2]]), 0.0);
    EXPECT_EQ(TrianglesArea(points, triangles), 8.0);

    const FbxHalfEdgeMesh* mesh = triangulator.Mesh();
    std::vector<const FbxHalfEdgeMesh::Vertex*> vertexOf(7, nullptr);
    for (const FbxHalfEdgeMesh::Face* face = mesh->FirstFace(); face; face = face->next) {
        const FbxHalfEdgeMesh::HalfEdge* h = face->halfEdge;
        const FbxVec2d a(h->origin->x, h->origin->y);
        const FbxVec2d b(h->next->origin->x, h->next->origin->y);
        const FbxVec2d c(h->prev->origin->x, h->prev->origin->y);
        EXPECT_GT(TwiceArea(a, b, c), 0.0);
        for (int32_t k = 0; k < 3; ++k, h = h->next) vertexOf[h->origin->pointIndex] = h->origin;
    }
    EXPECT_EQ(FbxHalfEdgeMesh::FindHalfEdge(vertexOf[0], vertexOf[1]), nullptr);
    EXPECT_EQ(FbxHalfEdgeMesh::FindHalfEdge(vertexOf[1], vertexOf[0]), nullptr);
    EXPECT_NE(FbxHalfEdgeMesh::FindHalfEdge(vertexOf[0], vertexOf[3]), nullptr);
    EXPECT_NE(FbxHalfEdgeMesh::FindHalfEdge(vertexOf[3], vertexOf[1]), nullptr);
}

TEST(FbxPolygonTriangulatorTest, PointsAtOnePlaceNeverFailAnEdgeBetweenThem) {
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    // A square whose corner 1 comes twice.
    const std::vector<FbxVec2d> repeated{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_TRUE(triangulator.TriangulatePolygon(repeated, output));
    EXPECT_DOUBLE_EQ(TrianglesArea(repeated, Indices(output)), 1.0);
    // The segment between the two is skipped or found, never a failure.
    const std::vector<FbxVec2d> points{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {2, 0}};
    ASSERT_TRUE(triangulator.Triangulate(points, 5, std::vector<int32_t>{1, 4}, std::vector<int32_t>{2},
                                         FbxWinding::CounterClockwise, output));
    ASSERT_TRUE(triangulator.Triangulate(points, 5, std::vector<int32_t>{4, 1}, std::vector<int32_t>{2},
                                         FbxWinding::CounterClockwise, output));
}

TEST(FbxPolygonTriangulatorTest, OnlyASingleSegmentMayFailToBeForced) {
    // The segment 3-0 cannot be forced: points 0 and 4 share a place. As a loop
    // of its own it is a hint; as the edge of a longer loop it fails the call.
    const std::vector<FbxVec2d> points{{0, 0}, {2, 0}, {1, 1}, {2, 1}, {0, 0}};
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    EXPECT_TRUE(triangulator.Triangulate(points, 5, std::vector<int32_t>{3, 0}, std::vector<int32_t>{2},
                                         FbxWinding::CounterClockwise, output));
    EXPECT_FALSE(output.IsEmpty());
    EXPECT_FALSE(triangulator.Triangulate(points, 5, std::vector<int32_t>{3, 0, 3}, std::vector<int32_t>{3},
                                          FbxWinding::CounterClockwise, output));
    EXPECT_TRUE(output.IsEmpty());
}

TEST(FbxPolygonTriangulatorTest, ASegmentWhoseWalkComesBackToATriangleIsDropped) {
    // A 3 by 3 grid, each point moved by less than 1e-7: the segment 6-2 grazes
    // corners within the crossing tolerance, and its walk through the triangles
    // comes back to one it has crossed already. Merging those triangles would
    // delete one edge twice (the sanitizer build reports the second use of its
    // block); the segment is dropped instead, and being a loop of its own, the
    // call goes on.
    const std::vector<FbxVec2d> points{
        {1.0000000263350586, 2.0000000815115149},         {2.0000000710888917, 2.0000000404190805},
        {2.0000000643910569, 2.0000000914042384},         {1.0000000022017672, 1.0000000329010399},
        {2.0000000604359425, 1.8256940726205325e-08},     {2.0000000941373939, 1.000000089554526},
        {6.9217475616255545e-08, 1.0000000438738819},     {2.0000000627426999, 2.0000000265324158},
        {2.0000000784236249, 1.0000000655279702},         {2.0000000280225025, 2.0000000208856235},
        {6.6366208850290994e-08, 4.5107085473673204e-08}, {1.0000000912881302, 6.2421993426763961e-08},
        {8.3287760404525413e-08, 2.0000000640240989}};
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    EXPECT_TRUE(triangulator.Triangulate(points, 13, std::vector<int32_t>{6, 2}, std::vector<int32_t>{2},
                                         FbxWinding::CounterClockwise, output));
    for (int32_t index : Indices(output)) EXPECT_LT(index, 13);
    // In a closed loop the same segment fails the call.
    EXPECT_FALSE(triangulator.Triangulate(points, 13, std::vector<int32_t>{6, 2, 10, 6},
                                          std::vector<int32_t>{4}, FbxWinding::CounterClockwise, output));
}

TEST(FbxPolygonTriangulatorTest, PointsThatAreNotNumbersEndTheCallQuietly) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<FbxVec2d>> polygons{
        {{0, 0}, {1, 0}, {kNaN, 1}, {0, 1}},
        {{kNaN, kNaN}, {1, 0}, {1, 1}, {0, 1}},
        {{0, 0}, {kInfinity, 0}, {1, 1}, {0, 1}, {-kInfinity, 0.5}},
        {{0, 0}, {1e300, 0}, {1e300, 1e300}, {0, 1e300}, {5, 5}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    };
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    for (const std::vector<FbxVec2d>& polygon : polygons) {
        if (!triangulator.TriangulatePolygon(polygon, output)) {
            EXPECT_TRUE(output.IsEmpty());
            continue;
        }
        for (int32_t index : Indices(output)) EXPECT_LT(size_t(index), polygon.size());
    }
}

// Counts the calls into the memory handlers while it lives.
class AllocationCounter {
public:
    AllocationCounter() {
        sCount = 0;
        FbxMemoryHandlers counting = FbxGetMemoryHandlers();
        counting.malloc = [](size_t size) {
            ++sCount;
            return std::malloc(size);
        };
        counting.realloc = [](void* block, size_t size) {
            ++sCount;
            return std::realloc(block, size);
        };
        counting.calloc = [](size_t count, size_t size) {
            ++sCount;
            return std::calloc(count, size);
        };
        mBefore = FbxGetMemoryHandlers();
        FbxSetMemoryHandlers(counting);
    }
    ~AllocationCounter() { FbxSetMemoryHandlers(mBefore); }
    static int64_t Count() { return sCount; }

private:
    static inline int64_t sCount = 0;
    FbxMemoryHandlers mBefore;
};

TEST(FbxPolygonTriangulatorTest, AWarmTriangulatorAllocatesNothing) {
    std::vector<std::vector<FbxVec2d>> polygons;
    for (int32_t n : {4, 5, 12, 40}) {
        std::vector<FbxVec2d> polygon;
        for (int32_t i = 0; i < n; ++i) {
            const double angle = 6.283185307179586 * i / n;
            const double radius = i % 2 ? 1.0 : 0.6;
            polygon.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
        }
        polygons.push_back(polygon);
    }
    AllocationCounter counter;
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    // The first round builds the pools and grows the lists.
    for (const std::vector<FbxVec2d>& polygon : polygons)
        ASSERT_TRUE(triangulator.TriangulatePolygon(polygon, output));
    const int64_t warm = AllocationCounter::Count();
    EXPECT_GT(warm, 0);
    for (int32_t round = 0; round < 3; ++round)
        for (const std::vector<FbxVec2d>& polygon : polygons)
            ASSERT_TRUE(triangulator.TriangulatePolygon(polygon, output));
    EXPECT_EQ(AllocationCounter::Count(), warm);
}

}  // namespace vuvuvu::triangulator_call_test
