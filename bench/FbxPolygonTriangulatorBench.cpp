// One million quads through the polygon triangulator, as the geometry conversion
// sends every polygon of a large quad mesh: one warm triangulator, the triangles
// appended to one corner array. The quads are the cells of a jittered grid, all
// convex. The floor, timed in the same run with the bodies taking turns, finds the
// same triangles the plain way: the diagonal whose two triangles pass the
// in-circle test, written straight into a preallocated corner array. Both sets of
// triangles are checked equal quad by quad (as sets of corner cycles: the floor
// keeps no output order). Ratio = ours / floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "FbxBenchTiming.h"
#include "FbxInCircle.h"
#include "vuvuvu/geomconv/internal/FbxPolygonTriangulator.h"

namespace {

using vuvuvu::FbxPolygonTriangulator;
using vuvuvu::FbxReusableArray;
using vuvuvu::FbxVec2d;

constexpr int32_t kColumns = 1000;
constexpr int32_t kRows = 1000;  // 1M quads
constexpr int32_t kQuads = kColumns * kRows;

// Four corners per quad, counter-clockwise; each grid point moved by up to 0.3.
std::vector<FbxVec2d> JitteredGridQuads() {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<FbxVec2d> grid;
    grid.reserve(size_t(kColumns + 1) * (kRows + 1));
    for (int32_t row = 0; row <= kRows; ++row)
        for (int32_t column = 0; column <= kColumns; ++column)
            grid.emplace_back(column + jitter(random), row + jitter(random));
    std::vector<FbxVec2d> corners;
    corners.reserve(size_t(kQuads) * 4);
    for (int32_t row = 0; row < kRows; ++row)
        for (int32_t column = 0; column < kColumns; ++column) {
            const int32_t base = row * (kColumns + 1) + column;
            for (int32_t point : {base, base + 1, base + kColumns + 2, base + kColumns + 1})
                corners.push_back(grid[point]);
        }
    return corners;
}

uint64_t TriangulateAll(FbxPolygonTriangulator& triangulator, const std::vector<FbxVec2d>& corners,
                        std::vector<int32_t>& triangles) {
    FbxReusableArray<int32_t> output;
    size_t written = 0;
    for (int32_t quad = 0; quad < kQuads; ++quad) {
        const std::span<const FbxVec2d> points(corners.data() + size_t(quad) * 4, 4);
        if (!triangulator.TriangulatePolygon(points, output) || output.Count() != 6) std::abort();
        for (int32_t index : output) triangles[written++] = quad * 4 + index;
    }
    return written + uint64_t(triangles[written - 1]);
}

uint64_t DiagonalAll(const std::vector<FbxVec2d>& corners, std::vector<int32_t>& triangles) {
    size_t written = 0;
    for (int32_t quad = 0; quad < kQuads; ++quad) {
        const FbxVec2d* q = corners.data() + size_t(quad) * 4;
        const int32_t base = quad * 4;
        // Corner 3 inside the circle of 0, 1, 2: the diagonal 1-3 is the Delaunay one.
        const bool otherDiagonal = vuvuvu::bench::InCircleDeterminant(q[0], q[1], q[2], q[3]) > 0.0;
        const std::array<int32_t, 6> local = otherDiagonal ? std::array<int32_t, 6>{1, 2, 3, 1, 3, 0}
                                                           : std::array<int32_t, 6>{0, 1, 2, 0, 2, 3};
        for (int32_t k : local) triangles[written++] = base + k;
    }
    return written + uint64_t(triangles[written - 1]);
}

// The two triangles of each quad, each cycle started at its smallest corner.
bool SameTriangles(const std::vector<int32_t>& ours, const std::vector<int32_t>& floor) {
    const auto canonical = [](const int32_t* triangle) {
        std::array<int32_t, 3> cycle{triangle[0], triangle[1], triangle[2]};
        std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
        return cycle;
    };
    for (size_t quad = 0; quad < size_t(kQuads); ++quad) {
        std::array<std::array<int32_t, 3>, 2> a{canonical(&ours[quad * 6]), canonical(&ours[quad * 6 + 3])};
        std::array<std::array<int32_t, 3>, 2> b{canonical(&floor[quad * 6]), canonical(&floor[quad * 6 + 3])};
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a != b) {
            std::fprintf(stderr, "quad %zu: the triangulator and the floor differ\n", quad);
            return false;
        }
    }
    return true;
}

void BM_TriangulateMillionQuads(benchmark::State& state) {
    const std::vector<FbxVec2d> corners = JitteredGridQuads();
    std::vector<int32_t> ours(size_t(kQuads) * 6);
    std::vector<int32_t> floor(size_t(kQuads) * 6);
    FbxPolygonTriangulator triangulator;
    for (auto _ : state) {
        uint64_t checksum = 0;
        const auto [oursSeconds, floorSeconds] = vuvuvu::bench::BestSecondsInTurns(
            5, checksum, [&] { return TriangulateAll(triangulator, corners, ours); },
            [&] { return DiagonalAll(corners, floor); });
        benchmark::DoNotOptimize(checksum);
        if (!SameTriangles(ours, floor)) {
            state.SkipWithError("the triangulator and the floor differ");
            return;
        }
        state.SetIterationTime(oursSeconds);
        state.counters["floor_ms"] = floorSeconds * 1e3;
        state.counters["ratio"] = oursSeconds / floorSeconds;
    }
}
BENCHMARK(BM_TriangulateMillionQuads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
