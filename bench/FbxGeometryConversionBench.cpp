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
// The floor does the same job the plain way, into preallocated arrays: it groups
// the quads by their smooth edges (edges bucketed by lower point, regions grown
// over the quads, each taking the lowest group no hard neighbour has), cuts each
// quad along the diagonal the in-circle test picks in the plane its Newell
// normal leans to, copies each corner's normal and UV index and each quad's
// material and group to the new corners and triangles, numbers the new edges
// (point pairs met first) and copies what the new mesh holds besides: control
// points, source polygons, the clusters' points and weights and the target's
// points. Everything is checked equal: triangles as corner cycles, edges as
// point pairs.
//
// Sharing: one mesh of many materials on as many nodes, separated, and the
// scene taken down (BM_SeparateMeshSharedByManyNodes).
//
// Medians of the runs with the smallest and largest; ratio = ours / floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "FbxBenchTiming.h"
#include "FbxInCircle.h"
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
    // Per cluster, its points and weights.
    std::vector<std::vector<int32_t>> clusterPoints;
    std::vector<std::vector<double>> clusterWeights;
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
    // Point i has the clusters i, i + 16, i + 32 and i + 48 (mod 64).
    for (int32_t c = 0; c < kClusters; ++c) {
        source.clusterPoints.emplace_back();
        for (int32_t point = c % 16; point < kPoints; point += 16)
            source.clusterPoints.back().push_back(point);
        source.clusterWeights.emplace_back(source.clusterPoints.back().size(), 0.25);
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
        const std::vector<int32_t>& points = source.clusterPoints[size_t(c)];
        cluster->ResizeInfluences(int32_t(points.size()));
        std::copy(points.begin(), points.end(), cluster->GetControlPointIndexData());
        std::copy(source.clusterWeights[size_t(c)].begin(), source.clusterWeights[size_t(c)].end(),
                  cluster->GetControlPointWeightData());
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

// One mesh of N triangles, each of its own material, shared by N nodes: the
// separation puts each of its N pieces on every node, N x N attachments, and the
// scene then goes (as the converter's does) taking them apart. Both are timed
// together. The floor makes the same N x N node-piece pairs as plain lists, one
// per node and one per piece, and frees them. Run at two sizes: the time per
// attachment stays about the same when it grows linearly with them.
void BM_SeparateMeshSharedByManyNodes(benchmark::State& state) {
    const auto count = int32_t(state.range(0));
    const int64_t attachments = int64_t(count) * count;
    for (auto _ : state) {
        std::vector<double> ours;
        std::vector<double> floor;
        for (int32_t run = 0; run < kRuns; ++run) {
            FbxObjectManager* manager = FbxObjectManager::Create();
            FbxScene* scene = FbxScene::Create(manager, "scene");
            FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
            mesh->ResizeControlPoints(3 * count);
            for (int32_t t = 0; t < count; ++t) {
                mesh->StartPolygon();
                for (int32_t k = 0; k < 3; ++k) mesh->AppendPolygonVertex(3 * t + k);
            }
            mesh->InitMaterialChannel(int32_t(FbxLayerMappingMode::eByPolygon));
            FbxLayerChannelArray& materials = mesh->MaterialChannelAt(0)->GetIndexArray();
            materials.ReallocItems(count);
            for (int32_t t = 0; t < count; ++t) materials.SetAt(t, &t);
            FbxNode* first = nullptr;
            for (int32_t n = 0; n < count; ++n) {
                FbxNode* node = FbxNode::Create(manager, "node");
                scene->GetRootNode()->AddChild(node);
                node->AttachNodeAttribute(mesh);
                if (first) continue;
                first = node;
                for (int32_t m = 0; m < count; ++m)
                    node->AddMaterial(FbxSurfaceMaterial::Create(manager, "m"));
            }

            FbxGeometryConversion conversion(manager);
            auto start = std::chrono::steady_clock::now();
            const bool separated = conversion.SeparateAllByMaterial(scene, true);
            const int32_t attached = first->GetNodeAttributeCount();
            FbxObject::Destroy(scene);
            ours.push_back(Seconds(start));
            manager->Destroy();
            if (!separated || attached != count) {
                state.SkipWithError("the mesh was not separated on every node");
                return;
            }

            start = std::chrono::steady_clock::now();
            {
                std::vector<std::vector<int32_t>> piecesOfNode(static_cast<size_t>(count));
                std::vector<std::vector<int32_t>> nodesOfPiece(static_cast<size_t>(count));
                for (int32_t piece = 0; piece < count; ++piece) {
                    for (int32_t node = 0; node < count; ++node) {
                        piecesOfNode[size_t(node)].push_back(piece);
                        nodesOfPiece[size_t(piece)].push_back(node);
                    }
                }
                benchmark::DoNotOptimize(piecesOfNode.data());
                benchmark::DoNotOptimize(nodesOfPiece.data());
            }
            floor.push_back(Seconds(start));
        }
        const bench::Spread oursSpread = bench::SpreadOf(ours);
        const bench::Spread floorSpread = bench::SpreadOf(floor);
        state.SetIterationTime(oursSpread.median);
        state.counters["ours_min_ms"] = oursSpread.low * 1e3;
        state.counters["ours_max_ms"] = oursSpread.high * 1e3;
        state.counters["ns_per_attachment"] = oursSpread.median * 1e9 / double(attachments);
        state.counters["floor_ms"] = floorSpread.median * 1e3;
        state.counters["ratio"] = oursSpread.median / floorSpread.median;
    }
}
BENCHMARK(BM_SeparateMeshSharedByManyNodes)
    ->Arg(500)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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

// Malloc'd arrays the floor writes, freed together.
class Blocks {
public:
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() {
        for (const auto& [block, bytes] : mBlocks) std::free(block);
    }
    template <typename T>
    T* Take(size_t count) {
        void* block = std::malloc(sizeof(T) * count);
        if (!block) std::abort();
        mBlocks.emplace_back(block, sizeof(T) * count);
        return static_cast<T*>(block);
    }
    // Every page written once, as a warm process's arrays are.
    void Touch() {
        for (const auto& [block, bytes] : mBlocks) std::memset(block, 0, bytes);
    }

private:
    std::vector<std::pair<void*, size_t>> mBlocks;
};

// The old mesh's edges as the floor reads them: the corner each starts at and
// its smoothing value.
struct EdgeInput {
    std::vector<int32_t> edges;
    std::vector<int32_t> values;
};

// The floor's output, two triangles per quad, and its working arrays, all sized
// for this mesh.
struct Triangles {
    static constexpr size_t kNewCorners = 6 * size_t(kQuads);
    static constexpr size_t kTriangles = 2 * size_t(kQuads);

    Blocks blocks;
    // The new mesh: corners, layer values, edges, control points, the source
    // polygons it records and its deformers' copies.
    int32_t* corners = blocks.Take<int32_t>(kNewCorners);
    FbxVec4* normals = blocks.Take<FbxVec4>(kNewCorners);
    int32_t* uvIndex = blocks.Take<int32_t>(kNewCorners);
    int32_t* material = blocks.Take<int32_t>(kTriangles);
    int32_t* groups = blocks.Take<int32_t>(kTriangles);
    int32_t* edges = blocks.Take<int32_t>(kNewCorners);
    int32_t edgeCount = 0;
    FbxVec4* points = blocks.Take<FbxVec4>(kPoints);
    FbxPolygonRecord* sourcePolygons = blocks.Take<FbxPolygonRecord>(kQuads);
    int32_t* sourceCorners = blocks.Take<int32_t>(kCorners);
    int32_t* clusterPoints = blocks.Take<int32_t>(kClusters * size_t(kPoints / 16 + 1));
    double* clusterWeights = blocks.Take<double>(kClusters * size_t(kPoints / 16 + 1));
    FbxVec4* targetPoints = blocks.Take<FbxVec4>(kPoints);
    // Grouping: old edges by lower point, each corner's edge, each edge's quads,
    // and the region growing's lists.
    int32_t* bucketStart = blocks.Take<int32_t>(kPoints + 1);
    int32_t* bucketFill = blocks.Take<int32_t>(kPoints);
    int32_t* bucketHigher = blocks.Take<int32_t>(kCorners);
    int32_t* bucketEdge = blocks.Take<int32_t>(kCorners);
    int32_t* cornerEdge = blocks.Take<int32_t>(kCorners);
    int32_t* edgeQuads = blocks.Take<int32_t>(2 * size_t(kCorners));
    int32_t* quadGroups = blocks.Take<int32_t>(kQuads);
    uint8_t* assigned = blocks.Take<uint8_t>(kQuads);
    uint8_t* queued = blocks.Take<uint8_t>(kQuads);
    int32_t* regionOf = blocks.Take<int32_t>(kQuads);
    int32_t* stack = blocks.Take<int32_t>(kQuads);
    int32_t* members = blocks.Take<int32_t>(kQuads);
    int32_t* queuedList = blocks.Take<int32_t>(kQuads);
    // Edge numbering: per lower point, the higher points met, as linked lists.
    int32_t* head = blocks.Take<int32_t>(kPoints);
    int32_t* nodeHigher = blocks.Take<int32_t>(kNewCorners);
    int32_t* nodeNext = blocks.Take<int32_t>(kNewCorners);
};

// The side a corner of a quad starts: its point and the next corner's.
void QuadSide(const Source& source, int32_t corner, int32_t& lower, int32_t& higher) {
    const int32_t a = source.corners[size_t(corner)];
    const int32_t b = source.corners[size_t(corner - corner % 4 + (corner % 4 + 1) % 4)];
    lower = a < b ? a : b;
    higher = a < b ? b : a;
}

// The smoothing groups of the quads from the edge values: regions of quads
// joined by smooth edges, each taking the lowest group no quad across its hard
// edges has. False where the mesh needs what this plain pass leaves out (an
// edge of more than two quads, a region meeting an earlier one across a smooth
// edge, groups running out).
bool GroupPlainly(const Source& source, const EdgeInput& input, Triangles& out) {
    const int32_t edgeCount = int32_t(input.edges.size());
    std::fill(out.bucketStart, out.bucketStart + kPoints + 1, 0);
    for (int32_t e = 0; e < edgeCount; ++e) {
        int32_t lower, higher;
        QuadSide(source, input.edges[size_t(e)], lower, higher);
        ++out.bucketStart[lower + 1];
    }
    for (int32_t p = 0; p < kPoints; ++p) out.bucketStart[p + 1] += out.bucketStart[p];
    std::copy(out.bucketStart, out.bucketStart + kPoints, out.bucketFill);
    for (int32_t e = 0; e < edgeCount; ++e) {
        int32_t lower, higher;
        QuadSide(source, input.edges[size_t(e)], lower, higher);
        const int32_t at = out.bucketFill[lower]++;
        out.bucketHigher[at] = higher;
        out.bucketEdge[at] = e;
    }
    std::fill(out.edgeQuads, out.edgeQuads + 2 * size_t(edgeCount), -1);
    for (int32_t c = 0; c < kCorners; ++c) {
        int32_t lower, higher;
        QuadSide(source, c, lower, higher);
        int32_t edge = -1;
        for (int32_t at = out.bucketStart[lower]; at < out.bucketStart[lower + 1] && edge < 0; ++at)
            if (out.bucketHigher[at] == higher) edge = out.bucketEdge[at];
        out.cornerEdge[c] = edge;
        if (edge < 0) continue;
        int32_t* quads = out.edgeQuads + 2 * size_t(edge);
        if (quads[1] >= 0) return false;
        quads[quads[0] < 0 ? 0 : 1] = c / 4;
    }

    const auto smooth = [&](int32_t edge) {
        return edge >= 0 && edge < int32_t(input.values.size()) && input.values[size_t(edge)] != 0;
    };
    std::fill(out.quadGroups, out.quadGroups + kQuads, 0);
    std::fill(out.assigned, out.assigned + kQuads, uint8_t{0});
    std::fill(out.queued, out.queued + kQuads, uint8_t{0});
    std::fill(out.regionOf, out.regionOf + kQuads, -1);
    int32_t region = 0;
    for (int32_t start = 0; start < kQuads; ++start) {
        if (out.assigned[start]) continue;
        ++region;
        int32_t top = 0, memberCount = 0, queuedCount = 0, used = 0;
        bool anySmooth = false;
        out.stack[top++] = start;
        out.queued[start] = 1;
        out.queuedList[queuedCount++] = start;
        while (top > 0) {
            const int32_t quad = out.stack[--top];
            int32_t collected = 0;
            bool conflict = false;
            for (int32_t c = 4 * quad; c < 4 * quad + 4; ++c) {
                const int32_t edge = out.cornerEdge[c];
                if (smooth(edge)) {
                    anySmooth = true;
                    continue;
                }
                for (int32_t k = 0; edge >= 0 && k < 2; ++k) {
                    const int32_t other = out.edgeQuads[2 * size_t(edge) + size_t(k)];
                    if (other < 0 || other == quad || !out.assigned[other]) continue;
                    conflict = conflict || out.regionOf[other] == region;
                    collected |= out.quadGroups[other];
                }
            }
            if (conflict) continue;  // it starts a region of its own later
            out.assigned[quad] = 1;
            out.regionOf[quad] = region;
            out.members[memberCount++] = quad;
            used |= collected;
            for (int32_t c = 4 * quad; c < 4 * quad + 4; ++c) {
                const int32_t edge = out.cornerEdge[c];
                if (!smooth(edge)) continue;
                for (int32_t k = 0; k < 2; ++k) {
                    const int32_t other = out.edgeQuads[2 * size_t(edge) + size_t(k)];
                    if (other < 0 || other == quad || out.queued[other]) continue;
                    if (out.assigned[other]) return false;
                    out.stack[top++] = other;
                    out.queued[other] = 1;
                    out.queuedList[queuedCount++] = other;
                }
            }
        }
        for (int32_t q = 0; q < queuedCount; ++q) out.queued[out.queuedList[q]] = 0;
        if (!anySmooth) continue;
        int32_t group = 0;
        for (int32_t bit = 0; bit < 32 && group == 0; ++bit)
            if ((used & int32_t(uint32_t{1} << bit)) == 0) group = int32_t(uint32_t{1} << bit);
        if (group == 0) return false;
        for (int32_t m = 0; m < memberCount; ++m) out.quadGroups[out.members[m]] = group;
    }
    return true;
}

// The quad seen along the axis its Newell normal leans to most, turned to run
// counter-clockwise.
void ProjectQuad(const FbxVec4 (&p)[4], FbxVec2d (&q)[4]) {
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (int32_t i = 0; i < 4; ++i) {
        const FbxVec4& a = p[i];
        const FbxVec4& b = p[(i + 1) % 4];
        nx += (a[2] + b[2]) * (a[1] - b[1]);
        ny += (a[0] + b[0]) * (a[2] - b[2]);
        nz += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    for (int32_t i = 0; i < 4; ++i) {
        const double x = p[i][0], y = p[i][1], z = p[i][2];
        if (az > ay && az > ax) {
            q[i] = FbxVec2d(x, nz > 0.0 ? y : -y);
        } else if (ay > ax) {
            q[i] = FbxVec2d(ny > 0.0 ? -x : x, z);
        } else {
            q[i] = FbxVec2d(nx > 0.0 ? y : -y, z);
        }
    }
}

// Each quad cut along its Delaunay diagonal, its corners' values copied to the
// new corners and its material and group to both triangles.
void CutPlainly(const Source& source, Triangles& out) {
    static constexpr int32_t kDiagonal02[6] = {0, 1, 2, 0, 2, 3};
    static constexpr int32_t kDiagonal13[6] = {1, 2, 3, 1, 3, 0};
    for (int32_t quad = 0; quad < kQuads; ++quad) {
        const int32_t first = quad * 4;
        FbxVec4 p[4];
        FbxVec2d q[4];
        for (int32_t k = 0; k < 4; ++k) p[k] = source.points[size_t(source.corners[size_t(first + k)])];
        ProjectQuad(p, q);
        const int32_t* local =
            bench::InCircleDeterminant(q[0], q[1], q[2], q[3]) > 0.0 ? kDiagonal13 : kDiagonal02;
        const size_t to = size_t(quad) * 6;
        for (int32_t k = 0; k < 6; ++k) {
            const size_t from = size_t(first + local[k]);
            out.corners[to + size_t(k)] = source.corners[from];
            out.normals[to + size_t(k)] = source.normals[from];
            out.uvIndex[to + size_t(k)] = source.uvIndex[from];
        }
        for (size_t t = size_t(quad) * 2; t < size_t(quad) * 2 + 2; ++t) {
            out.material[t] = source.material[size_t(quad)];
            out.groups[t] = out.quadGroups[quad];
        }
    }
}

// The new edges: a triangle side whose points no earlier side joined starts one.
void NumberEdgesPlainly(Triangles& out) {
    std::fill(out.head, out.head + kPoints, -1);
    int32_t nodes = 0;
    out.edgeCount = 0;
    for (int32_t corner = 0; corner < int32_t(Triangles::kNewCorners); ++corner) {
        const int32_t a = out.corners[corner];
        const int32_t b = out.corners[corner - corner % 3 + (corner % 3 + 1) % 3];
        const int32_t lower = a < b ? a : b;
        const int32_t higher = a < b ? b : a;
        int32_t node = out.head[lower];
        while (node >= 0 && out.nodeHigher[node] != higher) node = out.nodeNext[node];
        if (node >= 0) continue;
        out.nodeHigher[nodes] = higher;
        out.nodeNext[nodes] = out.head[lower];
        out.head[lower] = nodes++;
        out.edges[out.edgeCount++] = corner;
    }
}

// What the new mesh holds besides: the control points, the polygons it was
// made from, and its own copies of the skin's clusters and the target's points.
void CopyRestPlainly(const Source& source, Triangles& out) {
    std::memcpy(static_cast<void*>(out.points), source.points.data(), sizeof(FbxVec4) * size_t(kPoints));
    for (int32_t quad = 0; quad < kQuads; ++quad)
        out.sourcePolygons[quad] = FbxPolygonRecord{4 * quad, 4, -1};
    std::memcpy(out.sourceCorners, source.corners.data(), sizeof(int32_t) * size_t(kCorners));
    size_t at = 0;
    for (int32_t c = 0; c < kClusters; ++c) {
        const size_t count = source.clusterPoints[size_t(c)].size();
        std::memcpy(out.clusterPoints + at, source.clusterPoints[size_t(c)].data(), sizeof(int32_t) * count);
        std::memcpy(out.clusterWeights + at, source.clusterWeights[size_t(c)].data(), sizeof(double) * count);
        at += count;
    }
    std::memcpy(static_cast<void*>(out.targetPoints), source.points.data(),
                sizeof(FbxVec4) * size_t(kPoints));
}

// Zero when the plain pass cannot take the mesh.
uint64_t TriangulatePlainly(const Source& source, const EdgeInput& input, Triangles& out) {
    if (!GroupPlainly(source, input, out)) return 0;
    CutPlainly(source, out);
    NumberEdgesPlainly(out);
    CopyRestPlainly(source, out);
    return uint64_t(out.corners[size_t(kQuads) * 3]) + uint64_t(out.groups[size_t(kQuads) * 2 - 1]) +
           uint64_t(out.edgeCount);
}

template <typename T>
std::vector<T> ItemsOf(FbxLayerChannelArray& array) {
    std::vector<T> items(size_t(array.GetCount()));
    void* buffer = array.GetBuffer(FbxLayerChannelArray::eRead);
    if (buffer && !items.empty()) std::memcpy(items.data(), buffer, items.size() * sizeof(T));
    if (buffer) array.ReleaseBuffer(buffer);
    return items;
}

// A triangle's corners as a cycle started at its smallest.
std::array<int32_t, 3> Cycle(int32_t a, int32_t b, int32_t c) {
    std::array<int32_t, 3> cycle{a, b, c};
    std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
    return cycle;
}

// The undirected point pairs of a list of triangle edges, sorted.
std::vector<std::pair<int32_t, int32_t>> EdgePairs(const int32_t* corners, const int32_t* edges,
                                                   int32_t count) {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    pairs.reserve(size_t(count));
    for (int32_t e = 0; e < count; ++e) {
        const int32_t corner = edges[e];
        const int32_t a = corners[corner];
        const int32_t b = corners[corner - corner % 3 + (corner % 3 + 1) % 3];
        pairs.emplace_back(a < b ? a : b, a < b ? b : a);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// The new mesh and the floor agree: each quad's two triangles (as corner cycles
// over the old corners, the normal's w naming them), every new corner's control
// point, normal and UV index, every triangle's material and group, the edges as
// point pairs, the control points, the source polygons and the deformers' copies.
bool SameAsFloor(const Source& source, FbxMesh* mesh, const Triangles& floor) {
    if (!mesh || mesh->CountPolygons() != 2 * kQuads || mesh->PolygonVertexCount() != 6 * kQuads)
        return false;
    FbxGeometryLayer* layer = mesh->LayerAt(0);
    const std::vector<FbxVec4> normals = ItemsOf<FbxVec4>(layer->GetNormalChannel()->GetDirectArray());
    const std::vector<int32_t> uvIndex =
        ItemsOf<int32_t>(layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetIndexArray());
    const std::vector<int32_t> material = ItemsOf<int32_t>(layer->GetMaterialChannel()->GetIndexArray());
    const std::vector<int32_t> groups = ItemsOf<int32_t>(layer->GetSmoothingChannel()->GetDirectArray());
    if (normals.size() != Triangles::kNewCorners || uvIndex.size() != Triangles::kNewCorners ||
        material.size() != Triangles::kTriangles || groups.size() != Triangles::kTriangles ||
        !std::equal(material.begin(), material.end(), floor.material) ||
        !std::equal(groups.begin(), groups.end(), floor.groups))
        return false;
    const int32_t* corners = mesh->PolygonVertexData();
    const auto oldCorner = [](const FbxVec4& normal) { return int32_t(normal[3]); };
    for (size_t t = 0; t < Triangles::kTriangles; t += 2) {
        std::array<std::array<int32_t, 3>, 2> ours, plain;
        for (size_t k = 0; k < 2; ++k) {
            const size_t c = 3 * (t + k);
            ours[k] = Cycle(oldCorner(normals[c]), oldCorner(normals[c + 1]), oldCorner(normals[c + 2]));
            plain[k] = Cycle(oldCorner(floor.normals[c]), oldCorner(floor.normals[c + 1]),
                             oldCorner(floor.normals[c + 2]));
        }
        std::sort(ours.begin(), ours.end());
        std::sort(plain.begin(), plain.end());
        if (ours != plain) return false;
    }
    for (size_t i = 0; i < normals.size(); ++i) {
        const int32_t old = oldCorner(normals[i]);
        if (old / 4 != int32_t(i / 6) || source.corners[size_t(old)] != corners[i] ||
            source.uvIndex[size_t(old)] != uvIndex[i] ||
            std::memcmp(&source.normals[size_t(old)], &normals[i], sizeof(FbxVec4)) != 0)
            return false;
    }
    if (mesh->EdgeCount() != floor.edgeCount || EdgePairs(corners, mesh->EdgeData(), mesh->EdgeCount()) !=
                                                    EdgePairs(floor.corners, floor.edges, floor.edgeCount))
        return false;
    if (mesh->ControlPointCount() != kPoints ||
        std::memcmp(mesh->ControlPoints(), floor.points, sizeof(FbxVec4) * size_t(kPoints)) != 0 ||
        mesh->SourcePolygonVertexCount() != kCorners ||
        !std::equal(floor.sourceCorners, floor.sourceCorners + kCorners, mesh->SourcePolygonVertexData()))
        return false;
    auto* skin = static_cast<FbxSkin*>(mesh->DeformerOfType(0, FbxDeformer::eSkin));
    auto* blendShape = static_cast<FbxBlendShape*>(mesh->DeformerOfType(0, FbxDeformer::eBlendShape));
    if (!skin || skin->ClusterCount() != kClusters || !blendShape) return false;
    size_t at = 0;
    for (int32_t c = 0; c < kClusters; ++c) {
        const FbxCluster* cluster = skin->ClusterAt(c);
        const size_t count = source.clusterPoints[size_t(c)].size();
        if (size_t(cluster->GetControlPointIndexCount()) != count ||
            !std::equal(floor.clusterPoints + at, floor.clusterPoints + at + count,
                        cluster->GetControlPointIndexData()) ||
            !std::equal(floor.clusterWeights + at, floor.clusterWeights + at + count,
                        cluster->GetControlPointWeightData()))
            return false;
        at += count;
    }
    const FbxShape* target = blendShape->ChannelAt(0)->TargetShapeAt(0);
    return target && target->ControlPointCount() == kPoints &&
           std::memcmp(target->ControlPoints(), floor.targetPoints, sizeof(FbxVec4) * size_t(kPoints)) == 0;
}

void BM_TriangulateMillionQuads(benchmark::State& state) {
    const Source source = MakeSource();
    // The old mesh's edges and smoothing values, as the floor reads them.
    EdgeInput input;
    {
        FbxObjectManager* manager = FbxObjectManager::Create();
        FbxMesh* mesh = BuildScene(manager, FbxScene::Create(manager, "scene"), source);
        AddEdgeSmoothing(mesh);
        input.edges.assign(mesh->EdgeData(), mesh->EdgeData() + mesh->EdgeCount());
        input.values = ItemsOf<int32_t>(mesh->SmoothingChannelAt(0)->GetDirectArray());
        manager->Destroy();
    }
    Triangles floor;
    floor.blocks.Touch();
    for (auto _ : state) {
        std::vector<double> ours;
        std::vector<double> floorSeconds;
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
            const uint64_t plain = TriangulatePlainly(source, input, floor);
            floorSeconds.push_back(Seconds(start));
            benchmark::DoNotOptimize(plain);

            // The same floor writing into arrays it allocates.
            {
                start = std::chrono::steady_clock::now();
                Triangles fresh;
                benchmark::DoNotOptimize(TriangulatePlainly(source, input, fresh));
                freshFloor.push_back(Seconds(start));
            }

            auto* result = static_cast<FbxMesh*>(node->GetNodeAttribute());
            const bool same =
                plain != 0 && triangulated && result && result != mesh && SameAsFloor(source, result, floor);
            manager->Destroy();
            if (!same) {
                state.SkipWithError("the triangulation and the floor differ");
                return;
            }
        }
        ReportRuns(state, ours, floorSeconds, freshFloor);
    }
}
BENCHMARK(BM_TriangulateMillionQuads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
