// Building and walking mesh topology at the sizes of a large scanned or sculpted mesh.
// Building: two million quads corner by corner through the mesh's polygon building
// calls, as the readers make them; the floor appends the same eight million control-point indexes to a plain
// vector (target ratio at most 3). Edges: on a grid of one million triangles, rebuilding the edge list, the
// corner-edge map and the edge-polygon tables; the floor collects the grid's unique sides in a hash set
// from plain copies of the polygon arrays (target at most 5 for the three together). Floors are timed in the
// same run, the bodies taking turns; ratio = ours / floor.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "FbxBenchTiming.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxMeshTopology.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOwnedManager.h"

namespace {

using vuvuvu::FbxEdgePolygonTable;
using vuvuvu::FbxMesh;
using vuvuvu::FbxMeshTopology;

constexpr int32_t kQuadColumns = 2000;
constexpr int32_t kQuadRows = 1000;  // 2M quads
constexpr int32_t kTriangleColumns = 1000;
constexpr int32_t kTriangleRows = 500;  // 500k quads, each split in two: 1M triangles

// The four corners of quad (row, column) on a grid `columns` quads wide.
void QuadCorners(int32_t row, int32_t column, int32_t columns, int32_t corners[4]) {
    const int32_t rowStart = row * (columns + 1);
    corners[0] = rowStart + column;
    corners[1] = rowStart + column + 1;
    corners[2] = rowStart + columns + 1 + column + 1;
    corners[3] = rowStart + columns + 1 + column;
}

void BuildTriangleGrid(FbxMeshTopology& topology) {
    topology.Reset();
    for (int32_t row = 0; row < kTriangleRows; ++row)
        for (int32_t column = 0; column < kTriangleColumns; ++column) {
            int32_t q[4];
            QuadCorners(row, column, kTriangleColumns, q);
            topology.StartPolygon(-1);
            topology.AppendPolygonVertex(q[0]);
            topology.AppendPolygonVertex(q[1]);
            topology.AppendPolygonVertex(q[2]);
            topology.StartPolygon(-1);
            topology.AppendPolygonVertex(q[0]);
            topology.AppendPolygonVertex(q[2]);
            topology.AppendPolygonVertex(q[3]);
        }
}

constexpr int32_t kGridPoints = (kTriangleColumns + 1) * (kTriangleRows + 1);

void Report(benchmark::State& state, double ours, double floor) {
    state.SetIterationTime(ours);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = ours / floor;
}

void BM_BuildQuads(benchmark::State& state) {
    const vuvuvu::FbxOwnedManager owner(vuvuvu::FbxObjectManager::Create());
    vuvuvu::FbxObjectManager* manager = owner.get();
    for (auto _ : state) {
        uint64_t checksum = 0;
        const auto [ours, floor] = vuvuvu::bench::BestSecondsInTurns(
            5, checksum,
            [&] {
                FbxMesh* mesh = FbxMesh::Create(manager, "quads");
                for (int32_t row = 0; row < kQuadRows; ++row)
                    for (int32_t column = 0; column < kQuadColumns; ++column) {
                        int32_t q[4];
                        QuadCorners(row, column, kQuadColumns, q);
                        mesh->StartPolygon(-1, -1, -1, true);
                        for (int32_t corner : q) mesh->AppendPolygonVertex(corner, -1);
                        mesh->FinishPolygon();
                    }
                const uint64_t sum =
                    static_cast<uint64_t>(mesh->PolygonVertexCount()) +
                    static_cast<uint64_t>(mesh->PolygonVertex(kQuadRows * kQuadColumns - 1, 3));
                vuvuvu::FbxObject::Destroy(mesh);
                return sum;
            },
            [&] {
                std::vector<int32_t> corners;
                for (int32_t row = 0; row < kQuadRows; ++row)
                    for (int32_t column = 0; column < kQuadColumns; ++column) {
                        int32_t q[4];
                        QuadCorners(row, column, kQuadColumns, q);
                        for (int32_t corner : q) corners.push_back(corner);
                    }
                benchmark::DoNotOptimize(corners.data());
                return static_cast<uint64_t>(corners.size()) + static_cast<uint64_t>(corners.back());
            });
        benchmark::DoNotOptimize(checksum);
        Report(state, ours, floor);
    }
}
BENCHMARK(BM_BuildQuads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The polygons as plain arrays, copied out of the topology before any timing: the
// corners, and where each polygon starts (one more for the end of the last).
struct PlainPolygons {
    std::vector<int32_t> corners, starts;

    explicit PlainPolygons(const FbxMeshTopology& topology)
        : corners(topology.PolygonVertexData(),
                  topology.PolygonVertexData() + topology.PolygonVertexCount()) {
        for (int32_t p = 0; p < topology.CountPolygons(); ++p) starts.push_back(topology.PolygonStart(p));
        starts.push_back(topology.CountPolygons() == 0
                             ? 0
                             : topology.PolygonStart(topology.CountPolygons() - 1) +
                                   topology.PolygonSize(topology.CountPolygons() - 1));
    }
};

uint64_t CollectUniqueSides(const PlainPolygons& polygons) {
    std::unordered_set<uint64_t> sides;
    sides.reserve(polygons.corners.size());
    const int32_t* points = polygons.corners.data();
    for (size_t p = 0; p + 1 < polygons.starts.size(); ++p) {
        const int32_t start = polygons.starts[p];
        const int32_t size = polygons.starts[p + 1] - start;
        for (int32_t k = 0; k < size; ++k) {
            uint32_t a = static_cast<uint32_t>(points[start + k]);
            uint32_t b = static_cast<uint32_t>(points[start + (k + 1) % size]);
            if (a > b) std::swap(a, b);
            sides.insert((static_cast<uint64_t>(a) << 32) | b);
        }
    }
    return sides.size();
}

// The three edge operations, each against the same floor, and the three together.
enum class EdgeStep { kRebuild, kCornerEdgeMap, kTables, kAll };

void RunEdgeStep(benchmark::State& state, EdgeStep step) {
    FbxMeshTopology topology;
    BuildTriangleGrid(topology);
    topology.RebuildEdges();
    const PlainPolygons polygons(topology);
    for (auto _ : state) {
        uint64_t checksum = 0;
        const auto [ours, floor] = vuvuvu::bench::BestSecondsInTurns(
            5, checksum,
            [&] {
                uint64_t sum = 0;
                if (step == EdgeStep::kRebuild || step == EdgeStep::kAll) {
                    topology.RebuildEdges();
                    sum += static_cast<uint64_t>(topology.EdgeCount());
                }
                if (step == EdgeStep::kCornerEdgeMap || step == EdgeStep::kAll) {
                    topology.BuildCornerEdgeMap(kGridPoints);
                    sum += static_cast<uint64_t>(topology.CornerEdgeMapCount());
                    topology.FreeCornerEdgeMap();
                }
                if (step == EdgeStep::kTables || step == EdgeStep::kAll) {
                    FbxEdgePolygonTable edgeTable;
                    FbxEdgePolygonTable polygonTable;
                    topology.BuildEdgePolygonTables(edgeTable, polygonTable, kGridPoints);
                    sum += static_cast<uint64_t>(edgeTable.values.Count() + polygonTable.values.Count());
                }
                return sum;
            },
            [&] { return CollectUniqueSides(polygons); });
        benchmark::DoNotOptimize(checksum);
        Report(state, ours, floor);
    }
    state.counters["edges"] = topology.EdgeCount();
}

void BM_RebuildEdges(benchmark::State& state) {
    RunEdgeStep(state, EdgeStep::kRebuild);
}
void BM_BuildCornerEdgeMap(benchmark::State& state) {
    RunEdgeStep(state, EdgeStep::kCornerEdgeMap);
}
void BM_BuildEdgePolygonTables(benchmark::State& state) {
    RunEdgeStep(state, EdgeStep::kTables);
}
void BM_EdgesMapAndTables(benchmark::State& state) {
    RunEdgeStep(state, EdgeStep::kAll);
}
BENCHMARK(BM_RebuildEdges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildCornerEdgeMap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildEdgePolygonTables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EdgesMapAndTables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
