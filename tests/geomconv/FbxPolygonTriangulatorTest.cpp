#include "vuvuvu/geomconv/FbxPolygonTriangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vuvuvu {
namespace {

using Triangles = std::vector<int32_t>;

Triangles ToVector(const FbxReusableArray<int32_t>& output) {
    return Triangles(output.begin(), output.end());
}

struct Call {
    std::vector<FbxVec2d> points;
    int32_t start;
    std::vector<int32_t> loops;
    std::vector<int32_t> sizes;
    FbxWinding winding = FbxWinding::CounterClockwise;
};

// The geometry conversion's arguments: s = n, one closed loop through every point.
Call PolygonCall(std::vector<FbxVec2d> points) {
    const int32_t n = int32_t(points.size());
    Call call{std::move(points), n, {}, {n + 1}};
    for (int32_t i = 0; i < n; ++i) call.loops.push_back(i);
    call.loops.push_back(0);
    return call;
}

bool RunCall(FbxPolygonTriangulator& triangulator, const Call& call, FbxReusableArray<int32_t>& output) {
    return triangulator.Triangulate(call.points, call.start, call.loops, call.sizes, call.winding, output);
}

TEST(FbxPolygonTriangulatorTest, TheDocumentedPolygonsGiveTheirTrianglesInOrder) {
    const std::vector<FbxVec2d> lShape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Call lFromZero = PolygonCall(lShape);
    lFromZero.start = 0;
    Call squareWithHole{{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {1, 3}, {3, 3}, {3, 1}},
                        8,
                        {0, 1, 2, 3, 0, 4, 5, 6, 7, 4},
                        {5, 5}};
    struct Case {
        const char* name;
        Call call;
        Triangles expected;
    } cases[] = {
        // The four points lie on one circle: the insertion order and the swap
        // test, which does not flip two right angles, pick the diagonal.
        {"unit square", PolygonCall({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), {2, 3, 0, 2, 0, 1}},
        {"L hexagon", PolygonCall(lShape), {1, 3, 0, 3, 1, 2, 3, 4, 5, 5, 0, 3}},
        {"L hexagon from 0", lFromZero, {5, 3, 4, 3, 1, 2, 1, 3, 0, 3, 5, 0}},
        {"square with a square hole", squareWithHole, {3, 0, 5, 2, 5, 6, 2, 3, 5, 5, 0, 4,
                                                       0, 1, 4, 1, 2, 6, 4, 1, 7, 1, 6, 7}},
    };
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    for (const Case& c : cases) {
        EXPECT_TRUE(RunCall(triangulator, c.call, output)) << c.name;
        EXPECT_EQ(ToVector(output), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vuvuvu
