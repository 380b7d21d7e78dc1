// The scene validator at the end of a strict read of a big scene: 100,000
// nodes in one chain under the root (the deepest hierarchy a walk can meet) and
// 16 meshes of 65,536 control points on nodes along it, 1,048,576 skinned
// control points in all, each mesh with a skin of 4 clusters (64 clusters, every
// point in one) and one material element by polygon over its node's 4 materials.
//
// Timed in the same run, the bodies taking turns: Validate(eCycles) against the same
// depth-first walk with a standard hash map and vectors for the node states; then
// Validate(eReaderObjectChecks) with repair on and the material check against a plain walk
// over the same geometries, skins, clusters and index arrays making the same
// comparisons. Both sides must agree that the scene is sound. Ratio = ours / floor.
// Both floors read the library's scene objects through their accessors (so says
// the output): the ratio is the validator's cost above that walk.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "FbxBenchTiming.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

constexpr int32_t kNodeCount = 100000;
constexpr int32_t kMeshCount = 16;
constexpr int32_t kPointsPerMesh = 65536;
constexpr int32_t kClustersPerSkin = 4;
constexpr int32_t kMaterialsPerNode = 4;

void AddMesh(FbxScene* scene, FbxNode* node) {
    for (int32_t i = 0; i < kMaterialsPerNode; ++i) {
        node->AddMaterial(FbxSurfaceMaterial::CreateInContainer(scene, "material"));
    }
    FbxMesh* mesh = FbxMesh::CreateInContainer(scene, "mesh");
    node->SetNodeAttribute(mesh);
    mesh->ResetControlPoints(kPointsPerMesh);
    const int32_t triangles = kPointsPerMesh - 2;
    mesh->ReservePolygons(triangles, triangles * 3);
    for (int32_t t = 0; t < triangles; ++t) {
        mesh->StartPolygon();
        for (int32_t k = 0; k < 3; ++k) mesh->AppendPolygonVertex(t + k);
        mesh->FinishPolygon();
    }

    FbxLayerChannel* materials = mesh->LayerAt(0)->CreateChannel(FbxLayerKind::eMaterial);
    materials->SetMappingMode(FbxLayerMappingMode::eByPolygon);
    materials->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    FbxLayerChannelArray& indices = materials->GetIndexArray();
    indices.SetItemCount(triangles);
    void* buffer = indices.GetBuffer(FbxLayerChannelArray::eReadWrite);
    for (int32_t t = 0; t < triangles; ++t) static_cast<int32_t*>(buffer)[t] = t % kMaterialsPerNode;
    indices.ReleaseBuffer(buffer);

    FbxSkin* skin = FbxSkin::CreateInContainer(scene, "skin");
    mesh->AttachDeformer(skin);
    constexpr int32_t kPointsPerCluster = kPointsPerMesh / kClustersPerSkin;
    for (int32_t c = 0; c < kClustersPerSkin; ++c) {
        FbxCluster* cluster = FbxCluster::CreateInContainer(scene, "cluster");
        skin->AttachSourceObject(cluster);
        cluster->AttachLinkNode(node);
        cluster->ResizeInfluences(kPointsPerCluster);
        for (int32_t k = 0; k < kPointsPerCluster; ++k) {
            cluster->GetControlPointIndexData()[k] = c * kPointsPerCluster + k;
            cluster->GetControlPointWeightData()[k] = 1.0;
        }
    }
}

FbxScene* BuildScene(FbxObjectManager* manager) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNode* parent = scene->GetRootNode();
    for (int32_t i = 0; i < kNodeCount; ++i) {
        FbxNode* node = FbxNode::CreateInContainer(scene, "node");
        parent->AddChild(node);
        parent = node;
        if (i % (kNodeCount / kMeshCount) == 0) AddMesh(scene, node);
    }
    return scene;
}

// The cycle test the plain way: the scene's nodes numbered in a standard hash
// map, one state per number, depth first through an explicit stack.
bool PlainHasCycle(const FbxScene& scene) {
    enum : uint8_t { kFinished = 0, kNotVisited = 1, kOnPath = 2 };
    const FbxSourcesOfClass nodes(FbxNode::ClassId);
    const int32_t nodeCount = nodes.Count(scene);
    std::unordered_map<const FbxObject*, int32_t> numbers;
    numbers.reserve(static_cast<size_t>(nodeCount));
    std::vector<uint8_t> states;
    states.reserve(static_cast<size_t>(nodeCount));
    auto numberOf = [&](const FbxObject* node) {
        const auto [entry, added] = numbers.emplace(node, static_cast<int32_t>(states.size()));
        if (added) states.push_back(kNotVisited);
        return entry->second;
    };
    for (int32_t i = 0; i < nodeCount; ++i) numberOf(nodes.At(scene, i));
    struct Frame {
        const FbxObject* node;
        int32_t number;
        int32_t next;
        int32_t count;
    };
    std::vector<Frame> path;
    auto enter = [&](const FbxObject* node) {
        const int32_t number = numberOf(node);
        if (states[number] == kOnPath) return false;
        if (states[number] == kNotVisited) {
            states[number] = kOnPath;
            path.push_back({node, number, 0, nodes.Count(*node)});
        }
        return true;
    };
    if (!enter(scene.GetRootNode())) return true;
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next < top.count) {
            const FbxObject* child = nodes.At(*top.node, top.next++);
            if (!enter(child)) return true;
        } else {
            states[top.number] = kFinished;
            path.pop_back();
        }
    }
    return false;
}

bool IndicesWithin(const int32_t* values, int32_t count, int32_t lowest, int32_t highest) {
    for (int32_t i = 0; i < count; ++i) {
        if (values[i] < lowest || values[i] > highest) return false;
    }
    return true;
}

// Skins, clusters, shapes and material indices the plain way; true when all are sound.
bool PlainObjectsSound(const FbxScene& scene) {
    bool sound = true;
    const FbxSourcesOfClass geometries(FbxGeometry::ClassId);
    const int32_t geometryCount = geometries.Count(scene);
    for (int32_t g = 0; g < geometryCount; ++g) {
        const auto* geometry = dynamic_cast<const FbxGeometry*>(geometries.At(scene, g));
        const int32_t points = geometry->ControlPointCount();
        const int32_t skinCount = geometry->DeformerCountOfType(FbxDeformer::eSkin);
        for (int32_t s = 0; s < skinCount; ++s) {
            const auto* skin = dynamic_cast<const FbxSkin*>(geometry->DeformerOfType(s, FbxDeformer::eSkin));
            if (static_cast<uint32_t>(skin->GetSkinningMode()) > FbxSkin::eBlend) sound = false;
            for (int32_t c = 0; c < skin->ClusterCount(); ++c) {
                const FbxCluster* cluster = skin->ClusterAt(c);
                const int32_t linkMode = cluster->GetLinkModeCode();
                const FbxObject* link = cluster->GetSourceObject(0);
                if (cluster->SubDeformerTypeCode() != FbxSubDeformer::eCluster ||
                    static_cast<uint32_t>(linkMode) > FbxCluster::eTotalOne ||
                    (link && !dynamic_cast<const FbxNode*>(link)) ||
                    (cluster->GetAssociatedNode() && linkMode != FbxCluster::eAdditive) ||
                    !IndicesWithin(cluster->GetControlPointIndexData(), cluster->GetControlPointIndexCount(),
                                   0, points - 1)) {
                    sound = false;
                }
            }
        }
    }
    const FbxSourcesOfClass shapes(FbxShape::ClassId);
    for (int32_t i = 0; i < shapes.Count(scene); ++i) {
        const auto* shape = dynamic_cast<const FbxShape*>(shapes.At(scene, i));
        const FbxGeometry* base = shape->BaseGeometry();
        if (!IndicesWithin(shape->PointIndexData(), shape->PointIndexCount(), 0,
                           (base ? base->ControlPointCount() : 0) - 1)) {
            sound = false;
        }
    }
    for (int32_t g = 0; g < geometryCount; ++g) {
        auto* geometry = dynamic_cast<FbxGeometry*>(geometries.At(scene, g));
        const FbxNode* node = geometry->GetNode(0);
        if (!node) continue;
        const int32_t materials = node->MaterialCount();
        for (int32_t e = 0; e < geometry->MaterialChannelCount(); ++e) {
            FbxLayerChannelArray& indices = geometry->MaterialChannelAt(e)->GetIndexArray();
            const int32_t count = indices.GetCount();
            void* buffer = indices.GetBuffer(FbxLayerChannelArray::eRead);
            if (!IndicesWithin(static_cast<const int32_t*>(buffer), count, -1, materials - 1)) sound = false;
            indices.ReleaseBuffer(buffer);
        }
    }
    return sound;
}

// Builds the scene, times ours against the floor, the two taking turns, and
// checks both found the scene sound.
template <typename Ours, typename Floor>
void Compare(benchmark::State& state, Ours ours, Floor floor) {
    const FbxOwnedManager owner(FbxObjectManager::Create());
    FbxObjectManager* manager = owner.get();
    FbxScene* scene = BuildScene(manager);
    FbxSceneValidator validator(scene, nullptr, nullptr);
    for (auto _ : state) {
        bool oursSound = false;
        bool floorSound = false;
        uint64_t checksum = 0;
        const auto [oursSeconds, floorSeconds] = vuvuvu::bench::BestSecondsInTurns(
            5, checksum,
            [&] {
                oursSound = ours(validator);
                return uint64_t{oursSound};
            },
            [&] {
                floorSound = floor(*scene);
                return uint64_t{floorSound};
            });
        if (!oursSound || !floorSound) state.SkipWithError("a problem was found in a sound scene");
        benchmark::DoNotOptimize(checksum);
        state.SetIterationTime(oursSeconds);
        state.counters["floor_ms"] = floorSeconds * 1e3;
        state.counters["ratio"] = oursSeconds / floorSeconds;
    }
    state.SetLabel("floor walks the library's scene objects");
}

void BM_ValidateCycles(benchmark::State& state) {
    Compare(
        state,
        [](FbxSceneValidator& validator) { return validator.Validate(FbxSceneValidator::eCycles, false); },
        [](const FbxScene& scene) { return !PlainHasCycle(scene); });
    state.counters["nodes"] = kNodeCount;
}
BENCHMARK(BM_ValidateCycles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ValidateObjectsAndMaterials(benchmark::State& state) {
    Compare(
        state,
        [](FbxSceneValidator& validator) {
            const bool sound = validator.Validate(FbxSceneValidator::eReaderObjectChecks, true);
            return validator.CheckMaterialIndices() && sound;
        },
        PlainObjectsSound);
    state.counters["skinned_points"] = kMeshCount * kPointsPerMesh;
}
BENCHMARK(BM_ValidateObjectsAndMaterials)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
