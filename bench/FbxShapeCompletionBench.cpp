// Shape completion after an FBX 7 read: 200 relative shapes of 5,000 indices each on
// a mesh of 100,000 points (25,000 separate quads) with normals by polygon vertex.
// Each shape is brought to the mesh's full point set with its offsets applied, and
// its normal offsets (one index per corner, -1 for none) onto the mesh's normals.
//
// Timed in the same run, taking turns: ours runs the reader's completion over the
// scene; the floor does the same arithmetic on plain arrays: per shape it copies the
// base points and adds the offsets at the shape's indices, then per corner takes the
// mesh normal plus the offset the corner's index names. Both sides start each run
// from the shapes as a file leaves them (small arrays, the large ones released
// outside the timing), so both allocate their full arrays inside it, the same way.
// Both must end with the same points and normals (sums compared). Ratio = ours /
// floor.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/FbxBenchRatio.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace {

using namespace vuvuvu;

constexpr int32_t kBaseCount = 100000;  // points, and corners: every point has one
constexpr int32_t kShapeCount = 200;
constexpr int32_t kIndexCount = 5000;
constexpr int kRuns = 5;

using Clock = std::chrono::steady_clock;

// Distinct for k below kIndexCount, as 19 * k stays below kBaseCount.
int32_t IndexOf(int32_t shape, int32_t k) {
    return int32_t((int64_t(k) * 19 + int64_t(shape) * 7919) % kBaseCount);
}

FbxVec4 OffsetOf(int32_t shape, int32_t k) {
    return FbxVec4(0.001 * (k % 17), 0.002 * (shape % 5), -0.5, 0.0);
}

FbxVec4 NormalOffsetOf(int32_t shape, int32_t k) {
    return FbxVec4(0.01 * (k % 7), -0.01 * (shape % 3), 0.0, 0.0);
}

FbxVec4 BaseOf(int32_t i) {
    return FbxVec4(i * 0.5, i * 0.25, -i * 0.125, 1.0);
}

FbxVec4 BaseNormalOf(int32_t corner) {
    return FbxVec4(0.0, (corner % 3) * 0.5, 1.0, 0.0);
}

// The shape as a file leaves it: its indices, one offset per index, and normal
// offsets indexed per corner of the mesh.
void ResetShape(FbxShape& shape, int32_t s) {
    shape.ResizePointIndices(kIndexCount);
    shape.ResetControlPoints(kIndexCount);
    FbxVec4* points = shape.ControlPointData();
    std::vector<int32_t> cornerIndex(kBaseCount, -1);
    for (int32_t k = 0; k < kIndexCount; ++k) {
        shape.PointIndexData()[k] = IndexOf(s, k);
        points[k] = OffsetOf(s, k);
        cornerIndex[size_t(IndexOf(s, k))] = k;
    }
    FbxLayerChannel* normals = shape.LayerAt(0)->GetNormalChannel();
    normals->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    normals->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    FbxLayerChannelArray& direct = normals->GetDirectArray();
    FbxLayerChannelArray& index = normals->GetIndexArray();
    direct.Clear();
    index.Clear();
    for (int32_t k = 0; k < kIndexCount; ++k) {
        const FbxVec4 offset = NormalOffsetOf(s, k);
        direct.Add(&offset);
    }
    for (int32_t corner : cornerIndex) index.Add(&corner);
}

double SumOf(const FbxVec4* values, int32_t count) {
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) sum += values[i][0] + values[i][1] + values[i][2];
    return sum;
}

double NormalSumOf(FbxShape& shape) {
    FbxLayerChannelArray& direct = shape.LayerAt(0)->GetNormalChannel()->GetDirectArray();
    double sum = 0.0;
    for (int32_t i = 0; i < direct.GetCount(); ++i) {
        FbxVec4 normal;
        direct.GetAt(i, normal);
        sum += normal[0] + normal[1] + normal[2];
    }
    return sum;
}

FbxMesh* MakeBase(FbxObjectManager* manager) {
    FbxMesh* base = FbxMesh::Create(manager, "Base");
    base->ResetControlPoints(kBaseCount);
    for (int32_t i = 0; i < kBaseCount; ++i) base->ControlPointData()[i] = BaseOf(i);
    for (int32_t q = 0; q < kBaseCount / 4; ++q) {
        base->StartPolygon();
        for (int32_t k = 0; k < 4; ++k) base->AppendPolygonVertex(4 * q + k);
    }
    FbxLayerChannelNormal* normals = FbxLayerChannelNormal::CreateNormal(base, "");
    base->LayerAt(0)->SetNormalChannel(normals);
    normals->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    normals->SetReferenceMode(FbxLayerReferenceMode::eDirect);
    for (int32_t corner = 0; corner < kBaseCount; ++corner) {
        const FbxVec4 normal = BaseNormalOf(corner);
        normals->GetDirectArray().Add(&normal);
    }
    return base;
}

// The floor's copy of one shape as the file leaves it, and its completed arrays.
struct PlainShape {
    std::vector<int32_t> indices;
    std::vector<FbxVec4> offsets;
    std::vector<int32_t> cornerIndex;
    std::vector<FbxVec4> normalOffsets;
    std::vector<FbxVec4> points;
    std::vector<FbxVec4> normals;
};

void BM_CompleteRelativeShapes(benchmark::State& state) {
    const FbxOwnedManager owner(FbxObjectManager::Create());
    FbxObjectManager* manager = owner.get();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxFileReaderV7 reader(*manager, *importer, 0, importer->GetStatus());
    reader.LoadReadOptions();
    FbxScene* scene = FbxScene::Create(manager, "Scene");
    FbxMesh* base = MakeBase(manager);
    FbxBlendShape* blendShape = FbxBlendShape::Create(manager, "Blend");
    base->AttachDeformer(blendShape);
    std::vector<FbxShape*> shapes;
    for (int32_t s = 0; s < kShapeCount; ++s) {
        FbxShape* shape = FbxShape::Create(manager, "Shape");
        FbxStoreBool(shape->LegacyStyle, false);
        shape->AppendLayer();
        shape->LayerAt(0)->SetNormalChannel(FbxLayerChannelNormal::CreateNormal(shape, ""));
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(manager, "Channel");
        channel->AppendTargetShape(shape, 100.0);
        blendShape->AttachSourceObject(channel);
        scene->AttachSourceObject(shape);
        shapes.push_back(shape);
    }
    // The floor's plain copies of the base mesh's points and normals.
    const std::vector<FbxVec4> basePointCopy(base->ControlPoints(), base->ControlPoints() + kBaseCount);
    const FbxVec4* basePoints = basePointCopy.data();
    std::vector<FbxVec4> baseNormals(kBaseCount);
    for (int32_t corner = 0; corner < kBaseCount; ++corner)
        baseNormals[size_t(corner)] = BaseNormalOf(corner);

    const auto ours = [&] {
        for (int32_t s = 0; s < kShapeCount; ++s) ResetShape(*shapes[size_t(s)], s);
        const auto start = Clock::now();
        reader.ComputeShapeNormals(*scene);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        double sum = 0.0;
        for (FbxShape* shape : shapes)
            sum += SumOf(shape->ControlPoints(), shape->ControlPointCount()) + NormalSumOf(*shape);
        return std::pair<double, double>(seconds, sum);
    };
    std::vector<PlainShape> plain(kShapeCount);
    const auto floor = [&] {
        for (int32_t s = 0; s < kShapeCount; ++s) {
            PlainShape& shape = plain[size_t(s)];
            shape = PlainShape();
            shape.cornerIndex.assign(kBaseCount, -1);
            for (int32_t k = 0; k < kIndexCount; ++k) {
                shape.indices.push_back(IndexOf(s, k));
                shape.offsets.push_back(OffsetOf(s, k));
                shape.normalOffsets.push_back(NormalOffsetOf(s, k));
                shape.cornerIndex[size_t(IndexOf(s, k))] = k;
            }
        }
        const auto start = Clock::now();
        for (PlainShape& shape : plain) {
            shape.points.assign(basePoints, basePoints + kBaseCount);
            for (int32_t k = 0; k < kIndexCount; ++k) {
                FbxVec4& point = shape.points[size_t(shape.indices[size_t(k)])];
                const FbxVec4& offset = shape.offsets[size_t(k)];
                for (int32_t c = 0; c < 3; ++c) point[c] += offset[c];
            }
            shape.normals.resize(kBaseCount);
            for (int32_t corner = 0; corner < kBaseCount; ++corner) {
                const FbxVec4& normal = baseNormals[size_t(corner)];
                const int32_t k = shape.cornerIndex[size_t(corner)];
                FbxVec4& out = shape.normals[size_t(corner)];
                if (k < 0) {
                    out = normal;
                } else {
                    const FbxVec4& offset = shape.normalOffsets[size_t(k)];
                    out = FbxVec4(normal[0] + offset[0], normal[1] + offset[1], normal[2] + offset[2],
                                  normal[3] + offset[3]);
                }
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        double sum = 0.0;
        for (const PlainShape& shape : plain)
            sum += SumOf(shape.points.data(), kBaseCount) + SumOf(shape.normals.data(), kBaseCount);
        return std::pair<double, double>(seconds, sum);
    };
    for (auto _ : state) {
        bench::MeasureRatioInTurns(state, kRuns, ours, floor, [](double sum) { return sum != 0.0; });
    }
}

}  // namespace

BENCHMARK(BM_CompleteRelativeShapes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
