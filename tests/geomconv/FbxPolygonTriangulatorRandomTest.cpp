// Random polygons against the properties every triangulation must have, beyond
// the exact outputs of the hand-made cases.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "FbxTriangulatorTestSupport.h"
#include "vuvuvu/geomconv/internal/FbxPolygonTriangulator.h"

namespace vuvuvu::triangulator_random_test {

using namespace triangulator_test;

constexpr double kTurn = 6.283185307179586;

// n corners at sorted random angles, counter-clockwise; a radius of 1 makes a
// convex polygon, random radii a star-shaped, mostly concave one.
std::vector<FbxVec2d> RandomStarPolygon(std::mt19937& random, int32_t n, bool convex) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> angles;
    for (int32_t i = 0; i < n; ++i) angles.push_back(kTurn * (i + 0.1 + 0.8 * unit(random)) / n);
    std::vector<FbxVec2d> points;
    const FbxVec2d centre(100.0 * unit(random) - 50.0, 100.0 * unit(random) - 50.0);
    const double scale = 0.01 + 10.0 * unit(random);
    for (double angle : angles) {
        const double radius = scale * (convex ? 1.0 : 0.2 + 0.8 * unit(random));
        points.emplace_back(centre.X() + radius * std::cos(angle), centre.Y() + radius * std::sin(angle));
    }
    return points;
}

// Every triangle counter-clockwise with corners among the points, the areas
// adding up to the polygon's, and every polygon side among the edges.
void ExpectTriangulatesPolygon(const std::vector<FbxVec2d>& points, const std::vector<int32_t>& triangles) {
    const int32_t n = int32_t(points.size());
    ASSERT_EQ(triangles.size(), size_t(3 * (n - 2)));
    for (size_t t = 0; t < triangles.size(); t += 3) {
        for (size_t k = 0; k < 3; ++k) ASSERT_LT(uint32_t(triangles[t + k]), uint32_t(n));
        EXPECT_GT(TwiceArea(points[triangles[t]], points[triangles[t + 1]], points[triangles[t + 2]]), 0.0)
            << t;
    }
    const double area = PolygonArea(points);
    EXPECT_NEAR(TrianglesArea(points, triangles), area, 1e-9 * std::fabs(area));
    const auto edges = DirectedEdges(triangles);
    for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(edges.count({i, (i + 1) % n})) << "side " << i;
}

// No point strictly inside the circle of a triangle across an edge that is not a
// polygon side (constrained Delaunay); for a convex polygon that is every point.
void ExpectLocallyDelaunay(const std::vector<FbxVec2d>& points, const std::vector<int32_t>& triangles) {
    const int32_t n = int32_t(points.size());
    std::map<std::pair<int32_t, int32_t>, int32_t> opposite;
    for (size_t t = 0; t < triangles.size(); t += 3)
        for (size_t k = 0; k < 3; ++k)
            opposite[{triangles[t + k], triangles[t + (k + 1) % 3]}] = triangles[t + (k + 2) % 3];
    for (const auto& [edge, corner] : opposite) {
        const auto across = opposite.find({edge.second, edge.first});
        if (across == opposite.end()) continue;
        const bool side = (edge.first + 1) % n == edge.second || (edge.second + 1) % n == edge.first;
        if (side) continue;
        EXPECT_LT(
            RelativeInCircle(points[edge.first], points[edge.second], points[corner], points[across->second]),
            1e-12)
            << edge.first << "-" << edge.second;
    }
}

TEST(FbxPolygonTriangulatorRandomTest, ConvexPolygonsGiveDelaunayTriangulations) {
    std::mt19937 random(2024);
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    for (int32_t round = 0; round < 150; ++round) {
        const int32_t n = 4 + int32_t(random() % 40);
        const std::vector<FbxVec2d> points = RandomStarPolygon(random, n, true);
        ASSERT_TRUE(triangulator.TriangulatePolygon(points, output)) << round;
        const std::vector<int32_t> triangles = Indices(output);
        ExpectTriangulatesPolygon(points, triangles);
        // Every point, not only the ones across an edge, stays outside every circle.
        for (size_t t = 0; t < triangles.size(); t += 3)
            for (int32_t p = 0; p < n; ++p)
                EXPECT_LT(RelativeInCircle(points[triangles[t]], points[triangles[t + 1]],
                                           points[triangles[t + 2]], points[p]),
                          1e-12);
        if (HasFailure()) return;
    }
}

TEST(FbxPolygonTriangulatorRandomTest, ConcavePolygonsKeepTheirSidesAndArea) {
    std::mt19937 random(77);
    FbxPolygonTriangulator triangulator;
    FbxPolygonTriangulator other;
    FbxReusableArray<int32_t> output;
    FbxReusableArray<int32_t> otherOutput;
    std::vector<FbxVec2d> previous{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t round = 0; round < 200; ++round) {
        const int32_t n = 4 + int32_t(random() % 60);
        const std::vector<FbxVec2d> points = RandomStarPolygon(random, n, false);
        ASSERT_TRUE(triangulator.TriangulatePolygon(points, output)) << round;
        const std::vector<int32_t> triangles = Indices(output);
        ExpectTriangulatesPolygon(points, triangles);
        ExpectLocallyDelaunay(points, triangles);
        // What a triangulator did before changes nothing: another one, just
        // used for a different polygon, gives the same triangles.
        other.TriangulatePolygon(previous, otherOutput);
        ASSERT_TRUE(other.TriangulatePolygon(points, otherOutput));
        EXPECT_EQ(Indices(otherOutput), triangles);
        previous = points;
        if (HasFailure()) return;
    }
}

TEST(FbxPolygonTriangulatorRandomTest, ThousandsOfNearlyCollinearCorners) {
    // 3,000 corners along a gently curving line, closed by the chord. Inserting
    // them sets off chains of flips over a thousand deep, which a recursive
    // legalisation would have nested on the call stack.
    std::vector<FbxVec2d> points;
    for (int32_t i = 0; i < 3000; ++i) points.emplace_back(i, std::exp(i * 0.002));
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    ASSERT_TRUE(triangulator.TriangulatePolygon(points, output));
    ExpectTriangulatesPolygon(points, Indices(output));
}

TEST(FbxPolygonTriangulatorRandomTest, ALongSideAcrossManyTriangles) {
    // A flat comb: the long bottom side crosses the triangles of hundreds of
    // corners, which are merged and triangulated again on both sides.
    std::vector<FbxVec2d> points{{0, 0}, {1000, 0}};
    for (int32_t i = 399; i >= 1; --i) points.emplace_back(2.5 * i, i % 2 ? 0.001 : 0.002);
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    ASSERT_TRUE(triangulator.TriangulatePolygon(points, output));
    ExpectTriangulatesPolygon(points, Indices(output));
}

}  // namespace vuvuvu::triangulator_random_test
