// The two steps of the converter's road after the import, on one skinned mesh of a
// million quads: two materials in blocks of 16 x 16 quads, normals by polygon
// vertex, UVs by polygon vertex through indexes, 64 clusters with four influences
// per point, one blend shape with one full target. The scene is built anew,
// untimed, before every run.
//
// Separation: SeparateAllByMaterial (replace on) is timed. The floor, timed in the
// same run, splits the same polygons the plain way: per material, one pass over
// its polygons in order that numbers the points through a dense map and writes
// corners, points, normals and UVs (read through their indexes) into preallocated
// arrays. Both results are checked equal.
//
// Triangulation: TriangulateScene (replace on, strip off) on the same mesh, its
// materials by polygon and its smoothing by edge (hard along the block borders).
// The floor fan-triangulates the same quads into a preallocated corner array and
// copies each by-polygon-vertex value (normal, UV index) to its new corner and
// each by-polygon value (material, smoothing group) to its new triangle. Both
// results are checked alike: every new corner carries the values of the old
// corner of its control point, every triangle those of its quad.
//
// Medians of the runs with the smallest and largest; ratio = ours / floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FbxBenchTiming.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

constexpr int32_t kColumns = 1000;
constexpr int32_t kRows = 1000;  // 1M quads
constexpr int32_t kQuads = kColumns * kRows;
constexpr int32_t kPoints = (kColumns + 1) * (kRows + 1);
constexpr int32_t kCorners = kQuads * 4;
constexpr int32_t kMaterials = 2;
constexpr int32_t kClusters = 64;
constexpr int32_t kRuns = 5;

// The plain arrays both sides start from.
struct Source {
    std::vector<int32_t> corners;
    std::vector<int32_t> material;
    std::vector<FbxVec4> points;
    std::vector<FbxVec4> normals;  // per corner
    std::vector<FbxVec2d> uvs;     // per point
    std::vector<int32_t> uvIndex;  // per corner
};

Source MakeSource() {
    Source source;
    source.corners.reserve(kCorners);
    for (int32_t row = 0; row < kRows; ++row) {
        for (int32_t column = 0; column < kColumns; ++column) {
            const int32_t base = row * (kColumns + 1) + column;
            for (int32_t point : {base, base + 1, base + kColumns + 2, base + kColumns + 1})
                source.corners.push_back(point);
            source.material.push_back((row / 16 + column / 16) % kMaterials);
        }
    }
    for (int32_t i = 0; i < kPoints; ++i) {
        source.points.emplace_back(i % (kColumns + 1), i / (kColumns + 1), 0.001 * i, 1.0);
        source.uvs.emplace_back((i % (kColumns + 1)) / double(kColumns),
                                (i / (kColumns + 1)) / double(kRows));
    }
    for (int32_t c = 0; c < kCorners; ++c) {
        source.normals.emplace_back(0.0, 0.0, 1.0, double(c));
        source.uvIndex.push_back(source.corners[c]);
    }
    return source;
}

template <typename T>
void Fill(FbxLayerChannelArray& array, const std::vector<T>& items) {
    array.ReallocItems(int32_t(items.size()), true);
    void* buffer = array.GetBuffer(FbxLayerChannelArray::eReadWrite);
    std::memcpy(buffer, items.data(), items.size() * sizeof(T));
    array.ReleaseBuffer(buffer);
}

FbxMesh* BuildScene(FbxObjectManager* manager, FbxScene* scene, const Source& source) {
    FbxNode* node = FbxNode::Create(manager, "Body");
    scene->GetRootNode()->AddChild(node);
    for (int32_t m = 0; m < kMaterials; ++m)
        node->AddMaterial(FbxSurfaceMaterial::Create(manager, "material"));
    FbxNode* bone = FbxNode::Create(manager, "bone");
    scene->GetRootNode()->AddChild(bone);

    FbxMesh* mesh = FbxMesh::Create(manager, "body");
    mesh->ResizeControlPoints(kPoints);
    std::copy(source.points.begin(), source.points.end(), mesh->ControlPointData());
    mesh->ReservePolygons(kQuads, kCorners);
    for (int32_t quad = 0; quad < kQuads; ++quad) {
        mesh->StartPolygon();
        for (int32_t k = 0; k < 4; ++k) mesh->AppendPolygonVertex(source.corners[quad * 4 + k]);
    }
    node->AttachNodeAttribute(mesh);

    mesh->InitMaterialChannel(int32_t(FbxLayerMappingMode::eByPolygon));
    Fill(mesh->MaterialChannelAt(0)->GetIndexArray(), source.material);
    FbxGeometryLayer* layer = mesh->LayerAt(0);
    FbxLayerChannel* normals = layer->CreateChannel(FbxLayerKind::eNormal);
    normals->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    Fill(normals->GetDirectArray(), source.normals);
    FbxLayerChannel* uvs = layer->CreateChannel(FbxLayerKind::eDiffuseTexture, FbxLayerSlot::eUVSet);
    uvs->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    uvs->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    Fill(uvs->GetDirectArray(), source.uvs);
    Fill(uvs->GetIndexArray(), source.uvIndex);

    FbxSkin* skin = FbxSkin::Create(manager, "skin");
    mesh->AttachDeformer(skin);
    for (int32_t c = 0; c < kClusters; ++c) {
        FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
        skin->AttachSourceObject(cluster);
        cluster->AttachLinkNode(bone);
        // Point i has the clusters i, i + 16, i + 32 and i + 48 (mod 64).
        const int32_t count = (kPoints - c % 16 + 15) / 16;
        cluster->ResizeInfluences(count);
        for (int32_t k = 0, point = c % 16; point < kPoints; ++k, point += 16) {
            cluster->GetControlPointIndexData()[k] = point;
            cluster->GetControlPointWeightData()[k] = 0.25;
        }
    }
    FbxBlendShape* blendShape = FbxBlendShape::Create(manager, "morph");
    mesh->AttachDeformer(blendShape);
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(manager, "channel");
    blendShape->AttachSourceObject(channel);
    FbxShape* target = FbxShape::Create(manager, "target");
    target->ResizeControlPoints(kPoints);
    std::copy(source.points.begin(), source.points.end(), target->ControlPointData());
    channel->AppendTargetShape(target, 100.0);
    return mesh;
}

// The floor's output for one material: arrays sized for the worst case.
struct Piece {
    int32_t* corners = nullptr;
    FbxVec4* points = nullptr;
    FbxVec4* normals = nullptr;
    FbxVec2d* uvs = nullptr;
    int32_t cornerCount = 0;
    int32_t pointCount = 0;

    void Allocate() {
        corners = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * kCorners));
        points = static_cast<FbxVec4*>(std::malloc(sizeof(FbxVec4) * kPoints));
        normals = static_cast<FbxVec4*>(std::malloc(sizeof(FbxVec4) * kCorners));
        uvs = static_cast<FbxVec2d*>(std::malloc(sizeof(FbxVec2d) * kCorners));
    }
    void Free() {
        std::free(corners);
        std::free(points);
        std::free(normals);
        std::free(uvs);
        *this = Piece();
    }
    // Every page written once, as a warm process's arrays are.
    void Touch() {
        std::memset(static_cast<void*>(corners), 0, sizeof(int32_t) * kCorners);
        std::memset(static_cast<void*>(points), 0, sizeof(FbxVec4) * kPoints);
        std::memset(static_cast<void*>(normals), 0, sizeof(FbxVec4) * kCorners);
        std::memset(static_cast<void*>(uvs), 0, sizeof(FbxVec2d) * kCorners);
    }
};

uint64_t SplitPlainly(const Source& source, std::vector<int32_t>& map, std::vector<int32_t>& newToOld,
                      Piece (&pieces)[kMaterials]) {
    uint64_t checksum = 0;
    for (int32_t m = 0; m < kMaterials; ++m) {
        Piece& piece = pieces[m];
        std::fill(map.begin(), map.end(), -1);
        int32_t corner = 0;
        int32_t pointCount = 0;
        for (int32_t quad = 0; quad < kQuads; ++quad) {
            if (source.material[quad] != m) continue;
            for (int32_t c = quad * 4; c < quad * 4 + 4; ++c) {
                const int32_t old = source.corners[c];
                int32_t point = map[old];
                if (point < 0) {
                    point = pointCount++;
                    map[old] = point;
                    newToOld[point] = old;
                }
                piece.corners[corner] = point;
                piece.normals[corner] = source.normals[c];
                piece.uvs[corner] = source.uvs[source.uvIndex[c]];
                ++corner;
            }
        }
        for (int32_t p = 0; p < pointCount; ++p) piece.points[p] = source.points[newToOld[p]];
        piece.cornerCount = corner;
        piece.pointCount = pointCount;
        checksum += uint64_t(corner) + uint64_t(pointCount);
    }
    return checksum;
}

template <typename T>
bool SameItems(FbxLayerChannelArray& array, const T* expected, int32_t count) {
    if (array.GetCount() != count) return false;
    void* buffer = array.GetBuffer(FbxLayerChannelArray::eRead);
    const bool same = count == 0 || (buffer && std::memcmp(buffer, expected, size_t(count) * sizeof(T)) == 0);
    if (buffer) array.ReleaseBuffer(buffer);
    return same;
}

bool SameAsFloor(const FbxNode* node, Piece (&pieces)[kMaterials]) {
    if (node->GetNodeAttributeCount() != kMaterials) return false;
    for (int32_t m = 0; m < kMaterials; ++m) {
        auto* mesh = static_cast<FbxMesh*>(node->GetNodeAttributeByIndex(m));
        const Piece& piece = pieces[m];
        if (mesh->PolygonVertexCount() != piece.cornerCount || mesh->ControlPointCount() != piece.pointCount)
            return false;
        if (!std::equal(piece.corners, piece.corners + piece.cornerCount, mesh->PolygonVertexData()))
            return false;
        if (std::memcmp(mesh->ControlPoints(), piece.points, size_t(piece.pointCount) * sizeof(FbxVec4)) != 0)
            return false;
        FbxGeometryLayer* layer = mesh->LayerAt(0);
        if (!SameItems(layer->GetNormalChannel()->GetDirectArray(), piece.normals, piece.cornerCount))
            return false;
        if (!SameItems(layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetDirectArray(), piece.uvs,
                       piece.cornerCount))
            return false;
    }
    return true;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Medians of the runs, ours with its smallest and largest, and the ratios.
void ReportRuns(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& floor,
                const std::vector<double>& freshFloor) {
    const bench::Spread oursSpread = bench::SpreadOf(ours);
    const bench::Spread floorSpread = bench::SpreadOf(floor);
    const double freshMedian = Median(freshFloor);
    state.SetIterationTime(oursSpread.median);
    state.counters["ours_min_ms"] = oursSpread.low * 1e3;
    state.counters["ours_max_ms"] = oursSpread.high * 1e3;
    state.counters["floor_ms"] = floorSpread.median * 1e3;
    state.counters["floor_min_ms"] = floorSpread.low * 1e3;
    state.counters["floor_max_ms"] = floorSpread.high * 1e3;
    state.counters["ratio"] = oursSpread.median / floorSpread.median;
    // Not the target: the floor writing into arrays it allocates, whose first
    // touch costs what the new meshes' does.
    state.counters["fresh_floor_ms"] = freshMedian * 1e3;
    state.counters["ratio_to_fresh"] = oursSpread.median / freshMedian;
}

void BM_SeparateMillionQuadsByMaterial(benchmark::State& state) {
    const Source source = MakeSource();
    std::vector<int32_t> map(kPoints);
    std::vector<int32_t> newToOld(kPoints);
    Piece pieces[kMaterials];
    for (Piece& piece : pieces) {
        piece.Allocate();
        piece.Touch();
    }
    for (auto _ : state) {
        std::vector<double> ours;
        std::vector<double> floor;
        std::vector<double> freshFloor;
        for (int32_t run = 0; run < kRuns; ++run) {
            FbxObjectManager* manager = FbxObjectManager::Create();
            FbxScene* scene = FbxScene::Create(manager, "scene");
            FbxMesh* mesh = BuildScene(manager, scene, source);
            FbxNode* node = mesh->GetNode(0);

            FbxGeometryConversion conversion(manager);
            auto start = std::chrono::steady_clock::now();
            const bool separated = conversion.SeparateAllByMaterial(scene, true);
            ours.push_back(Seconds(start));

            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(SplitPlainly(source, map, newToOld, pieces));
            floor.push_back(Seconds(start));

            // The same floor writing into arrays it allocates.
            Piece fresh[kMaterials];
            start = std::chrono::steady_clock::now();
            for (Piece& piece : fresh) piece.Allocate();
            benchmark::DoNotOptimize(SplitPlainly(source, map, newToOld, fresh));
            freshFloor.push_back(Seconds(start));
            for (Piece& piece : fresh) piece.Free();

            const bool same = separated && SameAsFloor(node, pieces);
            manager->Destroy();
            if (!same) {
                state.SkipWithError("the separation and the floor differ");
                return;
            }
        }
        ReportRuns(state, ours, floor, freshFloor);
    }
    for (Piece& piece : pieces) piece.Free();
}
BENCHMARK(BM_SeparateMillionQuadsByMaterial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Smooth everywhere but along the borders of the 16 x 16 blocks.
void AddEdgeSmoothing(FbxMesh* mesh) {
    mesh->RebuildEdges();
    FbxLayerChannel* smoothing = mesh->LayerAt(0)->CreateChannel(FbxLayerKind::eSmoothing);
    smoothing->SetMappingMode(FbxLayerMappingMode::eByEdge);
    std::vector<int32_t> values(size_t(mesh->EdgeCount()));
    for (int32_t e = 0; e < mesh->EdgeCount(); ++e) {
        int32_t a = 0;
        int32_t b = 0;
        mesh->EdgePoints(e, a, b);
        const int32_t ax = a % (kColumns + 1), ay = a / (kColumns + 1);
        const int32_t bx = b % (kColumns + 1), by = b / (kColumns + 1);
        const bool border = (ax == bx && ax % 16 == 0) || (ay == by && ay % 16 == 0);
        values[size_t(e)] = border ? 0 : 1;
    }
    Fill(smoothing->GetDirectArray(), values);
}

// The floor's output: two triangles per quad, in arrays sized for them.
struct Triangles {
    int32_t* corners = nullptr;
    FbxVec4* normals = nullptr;
    int32_t* uvIndex = nullptr;
    int32_t* material = nullptr;
    int32_t* groups = nullptr;

    void Allocate() {
        corners = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 6 * size_t(kQuads)));
        normals = static_cast<FbxVec4*>(std::malloc(sizeof(FbxVec4) * 6 * size_t(kQuads)));
        uvIndex = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 6 * size_t(kQuads)));
        material = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 2 * size_t(kQuads)));
        groups = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 2 * size_t(kQuads)));
    }
    void Free() {
        for (void* array :
             {static_cast<void*>(corners), static_cast<void*>(normals), static_cast<void*>(uvIndex),
              static_cast<void*>(material), static_cast<void*>(groups)})
            std::free(array);
        *this = Triangles();
    }
    // Every page written once, as a warm process's arrays are.
    void Touch() {
        std::memset(static_cast<void*>(corners), 0, sizeof(int32_t) * 6 * size_t(kQuads));
        std::memset(static_cast<void*>(normals), 0, sizeof(FbxVec4) * 6 * size_t(kQuads));
        std::memset(static_cast<void*>(uvIndex), 0, sizeof(int32_t) * 6 * size_t(kQuads));
        std::memset(static_cast<void*>(material), 0, sizeof(int32_t) * 2 * size_t(kQuads));
        std::memset(static_cast<void*>(groups), 0, sizeof(int32_t) * 2 * size_t(kQuads));
    }
};

uint64_t FanPlainly(const Source& source, const std::vector<int32_t>& groups, Triangles& out) {
    static constexpr int32_t kFan[6] = {0, 1, 2, 0, 2, 3};
    for (int32_t quad = 0; quad < kQuads; ++quad) {
        const int32_t first = quad * 4;
        const size_t to = size_t(quad) * 6;
        for (int32_t k = 0; k < 6; ++k) {
            const int32_t from = first + kFan[k];
            out.corners[to + size_t(k)] = source.corners[size_t(from)];
            out.normals[to + size_t(k)] = source.normals[size_t(from)];
            out.uvIndex[to + size_t(k)] = source.uvIndex[size_t(from)];
        }
        for (size_t t = size_t(quad) * 2; t < size_t(quad) * 2 + 2; ++t) {
            out.material[t] = source.material[size_t(quad)];
            out.groups[t] = groups[size_t(quad)];
        }
    }
    return uint64_t(out.corners[size_t(kQuads) * 3]) + uint64_t(out.groups[size_t(kQuads) * 2 - 1]);
}

template <typename T>
std::vector<T> ItemsOf(FbxLayerChannelArray& array) {
    std::vector<T> items(size_t(array.GetCount()));
    void* buffer = array.GetBuffer(FbxLayerChannelArray::eRead);
    if (buffer && !items.empty()) std::memcpy(items.data(), buffer, items.size() * sizeof(T));
    if (buffer) array.ReleaseBuffer(buffer);
    return items;
}

// Every new corner carries the values of the old corner it names (the normal's w
// is the old corner), every triangle those of its quad, as in the floor.
bool SameAsFan(const Source& source, FbxMesh* mesh, const Triangles& fan) {
    if (!mesh || mesh->CountPolygons() != 2 * kQuads || mesh->PolygonVertexCount() != 6 * kQuads)
        return false;
    FbxGeometryLayer* layer = mesh->LayerAt(0);
    const std::vector<FbxVec4> normals = ItemsOf<FbxVec4>(layer->GetNormalChannel()->GetDirectArray());
    const std::vector<int32_t> uvIndex =
        ItemsOf<int32_t>(layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetIndexArray());
    const std::vector<int32_t> material = ItemsOf<int32_t>(layer->GetMaterialChannel()->GetIndexArray());
    const std::vector<int32_t> groups = ItemsOf<int32_t>(layer->GetSmoothingChannel()->GetDirectArray());
    const size_t triangles = size_t(kQuads) * 2;
    if (normals.size() != 3 * triangles || uvIndex.size() != 3 * triangles || material.size() != triangles ||
        groups.size() != triangles || !std::equal(material.begin(), material.end(), fan.material) ||
        !std::equal(groups.begin(), groups.end(), fan.groups))
        return false;
    const int32_t* corners = mesh->PolygonVertexData();
    for (size_t i = 0; i < normals.size(); ++i) {
        const int32_t old = int32_t(normals[i][3]);
        if (old / 4 != int32_t(i / 6) || source.corners[size_t(old)] != corners[i] ||
            source.uvIndex[size_t(old)] != uvIndex[i])
            return false;
    }
    return true;
}

void BM_TriangulateMillionQuads(benchmark::State& state) {
    const Source source = MakeSource();
    // The groups the floor copies: the smoothing conversion's, worked out once.
    std::vector<int32_t> groups;
    {
        FbxObjectManager* manager = FbxObjectManager::Create();
        FbxMesh* mesh = BuildScene(manager, FbxScene::Create(manager, "scene"), source);
        AddEdgeSmoothing(mesh);
        FbxGeometryConversion(manager).EdgeToPolygonSmoothing(mesh, 0);
        groups = ItemsOf<int32_t>(mesh->SmoothingChannelAt(0)->GetDirectArray());
        manager->Destroy();
    }
    Triangles fan;
    fan.Allocate();
    fan.Touch();
    for (auto _ : state) {
        std::vector<double> ours;
        std::vector<double> floor;
        std::vector<double> freshFloor;
        for (int32_t run = 0; run < kRuns; ++run) {
            FbxObjectManager* manager = FbxObjectManager::Create();
            FbxScene* scene = FbxScene::Create(manager, "scene");
            FbxMesh* mesh = BuildScene(manager, scene, source);
            AddEdgeSmoothing(mesh);
            FbxNode* node = mesh->GetNode(0);

            FbxGeometryConversion conversion(manager);
            auto start = std::chrono::steady_clock::now();
            const bool triangulated = conversion.TriangulateScene(scene, true, false);
            ours.push_back(Seconds(start));

            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(FanPlainly(source, groups, fan));
            floor.push_back(Seconds(start));

            // The same floor writing into arrays it allocates.
            Triangles fresh;
            start = std::chrono::steady_clock::now();
            fresh.Allocate();
            benchmark::DoNotOptimize(FanPlainly(source, groups, fresh));
            freshFloor.push_back(Seconds(start));
            fresh.Free();

            auto* result = static_cast<FbxMesh*>(node->GetNodeAttribute());
            const bool same = triangulated && result && result != mesh && SameAsFan(source, result, fan);
            manager->Destroy();
            if (!same) {
                fan.Free();
                state.SkipWithError("the triangulation and the floor differ");
                return;
            }
        }
        ReportRuns(state, ours, floor, freshFloor);
    }
    fan.Free();
}
BENCHMARK(BM_TriangulateMillionQuads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
