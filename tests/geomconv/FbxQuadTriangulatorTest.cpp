// The quad fast path against the triangulator it stands in for: whenever it
// decides, its triangles, their order and first corners must be the
// triangulator's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <random>
#include <span>
#include <sstream>

#include "vuvuvu/geomconv/internal/FbxPolygonTriangulator.h"
#include "vuvuvu/geomconv/internal/FbxQuadTriangulator.h"

namespace vuvuvu::quad_triangulator_test {
namespace {

enum class QuadShape { Convex, Concave, Grid, Degenerate, Collinear };

struct QuadMaker {
    std::mt19937 random{20261213};
    std::uniform_real_distribution<double> unit{0.0, 1.0};

    void Make(QuadShape shape, FbxVec2d points[4]) {
        if (shape == QuadShape::Grid) {
            // Grid cells as a modelled surface has them, sheared a little.
            const double x = std::floor(1000 * unit(random)), y = std::floor(1000 * unit(random));
            const double w = 1 + std::floor(4 * unit(random)), h = 1 + std::floor(4 * unit(random));
            const double shear = std::floor(3 * unit(random)) - 1;
            points[0] = {x, y};
            points[1] = {x + w, y};
            points[2] = {x + w + shear, y + h};
            points[3] = {x + shear, y + h};
            return;
        }
        if (shape == QuadShape::Collinear) {
            // Corner 3 exactly halfway between corners 2 and 0: a straight corner.
            const FbxVec2d start(std::floor(100 * unit(random)), std::floor(100 * unit(random)));
            const FbxVec2d step(std::floor(20 * unit(random)) - 10, std::floor(20 * unit(random)) - 10);
            points[0] = start;
            points[1] = {std::floor(100 * unit(random)), std::floor(100 * unit(random))};
            points[2] = {start.X() + 2 * step.X(), start.Y() + 2 * step.Y()};
            points[3] = {start.X() + step.X(), start.Y() + step.Y()};
            return;
        }
        if (shape == QuadShape::Degenerate) {
            // Corners on a 3 x 3 lattice: repeated points, collinear runs, bow ties.
            for (int32_t i = 0; i < 4; ++i)
                points[i] = {std::floor(3 * unit(random)), std::floor(3 * unit(random))};
            return;
        }
        const double scale = std::pow(10.0, 6 * unit(random) - 3);
        const double stretch = std::pow(10.0, 4 * unit(random) - 2);
        const double turn = 6.283185307179586 * unit(random);
        const FbxVec2d centre(200 * unit(random) - 100, 200 * unit(random) - 100);
        for (int32_t i = 0; i < 4; ++i) {
            const double angle = 6.283185307179586 * (i + 0.05 + 0.9 * unit(random)) / 4;
            const double radius = shape == QuadShape::Concave ? 0.1 + 0.9 * unit(random) : 1.0;
            const double x = radius * std::cos(angle) * stretch, y = radius * std::sin(angle);
            points[i] = {centre.X() + scale * (x * std::cos(turn) - y * std::sin(turn)),
                         centre.Y() + scale * (x * std::sin(turn) + y * std::cos(turn))};
        }
    }
};

// The fast path and the triangulator on one quad: both undecided, or the same
// triangles in the same order and rotation.
struct Oracle {
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
};

void ExpectSameAsTriangulator(FbxQuadTriangulator& quads, Oracle& oracle, const FbxVec2d points[4],
                              int64_t index) {
    FbxPolygonTriangulator& triangulator = oracle.triangulator;
    FbxReusableArray<int32_t>& output = oracle.output;
    int32_t fast[6];
    if (!quads.Triangulate(points, fast)) return;
    std::ostringstream quad;
    quad << std::setprecision(17) << "quad " << index << ":";
    for (int32_t i = 0; i < 4; ++i) quad << " (" << points[i].X() << ", " << points[i].Y() << ")";
    ASSERT_TRUE(triangulator.TriangulatePolygon(std::span<const FbxVec2d>(points, 4), output)) << quad.str();
    ASSERT_EQ(output.Count(), 6) << quad.str();
    for (int32_t i = 0; i < 6; ++i) ASSERT_EQ(fast[i], output[i]) << quad.str() << " corner " << i;
}

TEST(QuadTriangulatorTest, DecidesOnlyWhatTheTriangulatorWouldAnswer) {
    struct Tally {
        QuadShape shape;
        int32_t decided;
    };
    Tally tallies[] = {{QuadShape::Convex, 0},
                       {QuadShape::Concave, 0},
                       {QuadShape::Grid, 0},
                       {QuadShape::Degenerate, 0},
                       {QuadShape::Collinear, 0}};
    constexpr int32_t kQuadsPerShape = 4000;
    QuadMaker maker;
    FbxPolygonTriangulator triangulator;
    FbxReusableArray<int32_t> output;
    for (Tally& tally : tallies) {
        for (int32_t q = 0; q < kQuadsPerShape; ++q) {
            FbxVec2d points[4];
            maker.Make(tally.shape, points);
            int32_t fast[6];
            if (!FbxQuadTriangulator().Triangulate(points, fast)) continue;
            ++tally.decided;
            ASSERT_TRUE(triangulator.TriangulatePolygon(std::span<const FbxVec2d>(points, 4), output));
            ASSERT_EQ(output.Count(), 6);
            for (int32_t i = 0; i < 6; ++i)
                ASSERT_EQ(fast[i], output[i]) << int32_t(tally.shape) << " quad " << q << " corner " << i;
        }
    }
    // The fast path carries the cells of a grid and most convex quads; it
    // never decides an outline that is not strictly convex.
    EXPECT_EQ(tallies[2].decided, kQuadsPerShape);
    EXPECT_GT(tallies[0].decided, kQuadsPerShape / 10);
    EXPECT_EQ(tallies[4].decided, 0);
}

// One fast path over a long run of quads, as a mesh hands them over: runs of
// like cells (which answer from the tests the last quad took) broken by other
// shapes, and cells within a rounding error of four points on a circle, where
// the kept tests must tell the diagonals apart.
TEST(QuadTriangulatorTest, KeptTestsAnswerAsTheTriangulator) {
    QuadMaker maker;
    FbxQuadTriangulator quads;
    std::uniform_int_distribution<int32_t> runLength(1, 40);
    std::uniform_int_distribution<int32_t> pick(0, 5);
    Oracle oracle;
    int64_t index = 0;
    int64_t traced = 0;
    for (int32_t run = 0; run < 3000; ++run) {
        const int32_t kind = pick(maker.random);
        // A run of one shape moved about: grid cells at a size and offset of
        // their own, near-squares with a corner nudged by a few ulps, or any
        // of the random shapes.
        const double size = std::pow(2.0, std::floor(20 * maker.unit(maker.random)) - 10);
        const double offset = std::pow(10.0, std::floor(8 * maker.unit(maker.random)) - 2);
        const int32_t length = runLength(maker.random);
        for (int32_t q = 0; q < length; ++q, ++index) {
            FbxVec2d points[4];
            if (kind <= 1) {
                const double x = offset + size * std::floor(100 * maker.unit(maker.random));
                const double y = offset + size * std::floor(100 * maker.unit(maker.random));
                const double shear = kind == 0 ? 0.0 : size * 0.25;
                points[0] = {x, y};
                points[1] = {x + size, y};
                points[2] = {x + size + shear, y + size};
                points[3] = {x + shear, y + size};
            } else if (kind == 2) {
                const double x = offset * std::floor(10 * maker.unit(maker.random));
                points[0] = {x, 0};
                points[1] = {x + 1, 0};
                points[2] = {x + 1, 1};
                points[3] = {x, 1};
                const int32_t corner = int32_t(4 * maker.unit(maker.random));
                const int32_t ulps = int32_t(7 * maker.unit(maker.random)) - 3;
                double nudged = points[corner].X();
                for (int32_t u = 0; u < (ulps < 0 ? -ulps : ulps); ++u)
                    nudged = std::nextafter(nudged, ulps < 0 ? -1e300 : 1e300);
                points[corner] = {nudged, points[corner].Y()};
            } else {
                maker.Make(kind == 3   ? QuadShape::Convex
                           : kind == 4 ? QuadShape::Grid
                                       : QuadShape::Degenerate,
                           points);
            }
            const int64_t before = quads.TracedAnswers();
            ExpectSameAsTriangulator(quads, oracle, points, index);
            if (HasFatalFailure()) return;
            traced += quads.TracedAnswers() - before;
        }
    }
    // The kept tests answered for many of the quads, not only a stray few.
    EXPECT_GT(traced, index / 20);
}

// Runs of quads of one shape, each moved, scaled and nudged a little, through
// one fast path: the later ones take the kept answers of the tests that were
// clear of a tie and compute the others. The shapes sit at ties (four points
// on a circle, a corner on its neighbours' line) and the nudges run from far
// below to far above what the skipped answers allow, at tiny and huge sizes and
// far from the origin, so that a margin too small for its test shows as
// triangles other than the triangulator's.
TEST(QuadTriangulatorTest, NearlyAlikeQuadsAnswerAsTheTriangulator) {
    QuadMaker maker;
    std::uniform_int_distribution<int32_t> pickShape(0, 4);
    std::uniform_int_distribution<int32_t> pickNudge(8, 70);
    const double sizes[] = {0x1p-300, 0x1p-190, 0x1p-40, 1e-3, 1.0, 3.0, 1e4, 0x1p60, 0x1p190, 0x1p300};
    const double offsets[] = {0.0, -0.0, 1.0, -1024.0, 0x1p20, 0x1p26, 0x1p40};
    Oracle oracle;
    int64_t index = 0;
    int64_t traced = 0;
    for (int32_t run = 0; run < 4000; ++run) {
        // Each run keeps the tests of its first quad.
        FbxQuadTriangulator quads;
        FbxVec2d shape[4];
        const int32_t kind = pickShape(maker.random);
        if (kind == 0) {
            // On a circle: which diagonal wins is a tie.
            const FbxVec2d square[4] = {{-0.0, -0.0}, {1, -0.0}, {1, 1}, {-0.0, 1}};
            for (int32_t i = 0; i < 4; ++i) shape[i] = square[i];
        } else if (kind == 1) {
            // Corner 3 on the line from corner 2 to corner 0.
            const FbxVec2d straight[4] = {{0, 0}, {2, 0}, {2, 2}, {1, 1}};
            for (int32_t i = 0; i < 4; ++i) shape[i] = straight[i];
        } else if (kind == 2) {
            // A kite whose short diagonal's ends lie nearly on a circle with the others.
            const double t = 0.5 + maker.unit(maker.random);
            const FbxVec2d kite[4] = {{0, -1}, {t, 0}, {0, 1}, {-1 / t, 0}};
            for (int32_t i = 0; i < 4; ++i) shape[i] = kite[i];
        } else {
            maker.Make(kind == 3 ? QuadShape::Convex : QuadShape::Grid, shape);
        }
        const double size =
            sizes[std::uniform_int_distribution<size_t>(0, std::size(sizes) - 1)(maker.random)];
        const double offset =
            size * offsets[std::uniform_int_distribution<size_t>(0, std::size(offsets) - 1)(maker.random)];
        const int32_t length = 2 + int32_t(20 * maker.unit(maker.random));
        for (int32_t q = 0; q < length; ++q, ++index) {
            FbxVec2d points[4];
            for (int32_t i = 0; i < 4; ++i) {
                // The first quad as it is; the others with every coordinate
                // nudged by up to 2^-k of the size, or by a few ulps.
                const auto nudge = [&](double v) {
                    if (q == 0) return v;
                    if (maker.unit(maker.random) < 0.3) {
                        for (int32_t u = int32_t(5 * maker.unit(maker.random)) - 2; u != 0;
                             u += u < 0 ? 1 : -1)
                            v = std::nextafter(v, u < 0 ? -1e308 : 1e308);
                        return v;
                    }
                    return v + size * std::ldexp(2 * maker.unit(maker.random) - 1, -pickNudge(maker.random));
                };
                points[i] = {nudge(offset + size * shape[i].X()), nudge(offset + size * shape[i].Y())};
            }
            const int64_t before = quads.TracedAnswers();
            ExpectSameAsTriangulator(quads, oracle, points, index);
            if (HasFatalFailure()) return;
            traced += quads.TracedAnswers() - before;
        }
    }
    EXPECT_GT(traced, index / 4);
}

// Grid cells through random affine maps (turned, sheared, stretched, moved far
// out), one fast path per grid: every cell is the first one's shape up to
// rounding, so most take the kept answers, and rectangles put the diagonals'
// choice on an exact tie.
TEST(QuadTriangulatorTest, CellsOfMappedGridsAnswerAsTheTriangulator) {
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Oracle oracle;
    int64_t index = 0;
    int64_t traced = 0;
    for (int32_t grid = 0; grid < 24; ++grid) {
        const double quarterTurn = 1.5707963267948966;
        const double turn = grid % 3 == 0 ? quarterTurn * (grid % 4) : 4 * quarterTurn * unit(random);
        const double width = std::pow(2.0, 40 * unit(random) - 20);
        const double height = grid % 2 == 0 ? width : width * std::pow(2.0, 6 * unit(random) - 3);
        const double shear = grid % 4 < 2 ? 0.0 : 2 * unit(random) - 1;
        const FbxVec2d origin(grid % 5 == 0 ? 0.0 : -std::pow(10.0, 12 * unit(random) - 4),
                              grid % 5 == 0 ? -0.0 : std::pow(10.0, 12 * unit(random) - 4));
        const auto map = [&](double u, double v) {
            const double x = width * (u + shear * v), y = height * v;
            return FbxVec2d(origin.X() + std::cos(turn) * x - std::sin(turn) * y,
                            origin.Y() + std::sin(turn) * x + std::cos(turn) * y);
        };
        FbxQuadTriangulator quads;
        for (int32_t row = 0; row < 20; ++row) {
            for (int32_t column = 0; column < 20; ++column, ++index) {
                const FbxVec2d points[4] = {map(column, row), map(column + 1, row), map(column + 1, row + 1),
                                            map(column, row + 1)};
                const int64_t before = quads.TracedAnswers();
                ExpectSameAsTriangulator(quads, oracle, points, index);
                if (HasFatalFailure()) return;
                traced += quads.TracedAnswers() - before;
            }
        }
    }
    EXPECT_GT(traced, index / 2);
}

TEST(QuadTriangulatorTest, LeavesNonFiniteAndFoldedQuadsToTheTriangulator) {
    const double nan = std::nan("");
    const FbxVec2d cases[][4] = {
        {{0, 0}, {1, 0}, {1, 1}, {nan, 1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}},  // a bow tie
        {{0, 0}, {0, 1}, {1, 1}, {1, 0}},                                      // clockwise
        {{0, 0}, {1, 0}, {2, 0}, {1, 1}},                                      // a straight corner
        {{0, 0}, {2, 0}, {1, 0.2}, {1, 2}},                                    // concave
    };
    for (const auto& points : cases) {
        int32_t triangles[6];
        EXPECT_FALSE(FbxQuadTriangulator().Triangulate(points, triangles));
    }
}

}  // namespace
}  // namespace vuvuvu::quad_triangulator_test
