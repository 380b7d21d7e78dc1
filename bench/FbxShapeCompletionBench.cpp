// Shape completion after an FBX 7 read: 200 relative shapes of 5,000 indices each on
// a base of 100,000 points, each shape brought to the base's full point set with its
// offsets applied.
//
// Timed in the same run, taking turns: ours runs the reader's completion over the
// scene; the floor copies the base points once per shape into plain arrays and adds
// the same offsets at the same indices. Both must end with the same points (a sum
// over every shape's points is compared). The shapes get their file state back
// before each of our runs, outside the timing. Ratio = ours / floor.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/FbxBenchRatio.h"
#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

constexpr int32_t kBaseCount = 100000;
constexpr int32_t kShapeCount = 200;
constexpr int32_t kIndexCount = 5000;
constexpr int kRuns = 5;

using Clock = std::chrono::steady_clock;

int32_t IndexOf(int32_t shape, int32_t k) {
    return int32_t((int64_t(k) * 19 + int64_t(shape) * 7919) % kBaseCount);
}

FbxVec4 OffsetOf(int32_t shape, int32_t k) {
    return FbxVec4(0.001 * (k % 17), 0.002 * (shape % 5), -0.5, 0.0);
}

FbxVec4 BaseOf(int32_t i) {
    return FbxVec4(i * 0.5, i * 0.25, -i * 0.125, 1.0);
}

// The shape as a file leaves it: its indices and one offset per index.
void ResetShape(FbxShape& shape, int32_t s) {
    shape.ResizePointIndices(kIndexCount);
    shape.ResetControlPoints(kIndexCount);
    FbxVec4* points = shape.ControlPointData();
    for (int32_t k = 0; k < kIndexCount; ++k) {
        shape.PointIndexData()[k] = IndexOf(s, k);
        points[k] = OffsetOf(s, k);
    }
}

double SumOf(const FbxVec4* points, int32_t count) {
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) sum += points[i][0] + points[i][1] + points[i][2];
    return sum;
}

void BM_CompleteRelativeShapes(benchmark::State& state) {
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxFileReaderV7 reader(*manager, *importer, 0, importer->GetStatus());
    reader.LoadReadOptions();
    FbxScene* scene = FbxScene::Create(manager, "Scene");
    FbxGeometry* base = FbxGeometry::Create(manager, "Base");
    base->ResetControlPoints(kBaseCount);
    for (int32_t i = 0; i < kBaseCount; ++i) base->ControlPointData()[i] = BaseOf(i);
    FbxBlendShape* blendShape = FbxBlendShape::Create(manager, "Blend");
    base->AttachDeformer(blendShape);
    std::vector<FbxShape*> shapes;
    for (int32_t s = 0; s < kShapeCount; ++s) {
        FbxShape* shape = FbxShape::Create(manager, "Shape");
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(manager, "Channel");
        channel->AppendTargetShape(shape, 100.0);
        blendShape->AttachSourceObject(channel);
        scene->AttachSourceObject(shape);
        shapes.push_back(shape);
    }

    const auto ours = [&] {
        for (int32_t s = 0; s < kShapeCount; ++s) ResetShape(*shapes[s], s);
        const auto start = Clock::now();
        reader.ComputeShapeNormals(*scene);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        double sum = 0.0;
        for (FbxShape* shape : shapes) sum += SumOf(shape->ControlPoints(), shape->ControlPointCount());
        return std::pair<double, double>(seconds, sum);
    };
    std::vector<std::vector<FbxVec4>> plain(kShapeCount);
    const auto floor = [&] {
        // Fresh arrays each run, as the shapes arrive small from the file each run.
        plain.assign(kShapeCount, {});
        const auto start = Clock::now();
        const FbxVec4* basePoints = base->ControlPoints();
        for (int32_t s = 0; s < kShapeCount; ++s) {
            std::vector<FbxVec4>& points = plain[s];
            points.assign(basePoints, basePoints + kBaseCount);
            for (int32_t k = 0; k < kIndexCount; ++k) {
                FbxVec4& point = points[IndexOf(s, k)];
                const FbxVec4 offset = OffsetOf(s, k);
                for (int32_t c = 0; c < 3; ++c) point[c] += offset[c];
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        double sum = 0.0;
        for (const std::vector<FbxVec4>& points : plain) sum += SumOf(points.data(), kBaseCount);
        return std::pair<double, double>(seconds, sum);
    };
    for (auto _ : state) {
        bench::MeasureRatioInTurns(state, kRuns, ours, floor, [](double sum) { return sum != 0.0; });
    }
    manager->Destroy();
}

}  // namespace

BENCHMARK(BM_CompleteRelativeShapes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
