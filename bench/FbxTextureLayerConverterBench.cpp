// The texture-layer converter on one mesh of a million triangles whose three
// layers each give every polygon a diffuse texture (four to choose from per
// layer) over eight materials, all mapped by polygon: each polygon stacks three
// textures, and of 512 distinct records the last met for each material becomes
// its copy. The floor, timed in the same run, builds the same records the plain
// way into a preallocated array: the material by index, the three texture indices,
// and the layered texture of their stack from a table indexed by them. Checked
// equal: each of the node's slots holds the layered texture of the floor's last
// distinct record for it, and every layered texture the converter made holds the
// stack the floor's table gives it. Each run builds a
// fresh scene (not timed). Ratio = converter / floor: the median of the runs'
// ratios with the lowest and highest, and the ratio of the best times, which a
// busy machine disturbs least.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <tuple>
#include <vector>

#include "FbxBenchTiming.h"
#include "vuvuvu/fileio/internal/FbxTextureLayerConverter.h"
#include "vuvuvu/fileio/internal/FbxTextureLayerRecords.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

constexpr int32_t kPolygons = 1000000;
constexpr int32_t kLayers = 3;
constexpr int32_t kTexturesPerLayer = 4;
constexpr int32_t kMaterials = 8;
constexpr int32_t kStacks = kTexturesPerLayer * kTexturesPerLayer * kTexturesPerLayer;

uint32_t Mix(uint32_t value) {
    value ^= value >> 16;
    value *= 0x7FEB352Du;
    value ^= value >> 15;
    value *= 0x846CA68Bu;
    return value ^ (value >> 16);
}

// The input as plain arrays, the same for every run.
struct Input {
    std::vector<int32_t> materialIndices;
    std::vector<int32_t> textureIndices[kLayers];

    Input() : materialIndices(kPolygons) {
        for (auto& layer : textureIndices) layer.resize(kPolygons);
        for (int32_t p = 0; p < kPolygons; ++p) {
            const uint32_t bits = Mix(static_cast<uint32_t>(p));
            materialIndices[p] = static_cast<int32_t>(bits % kMaterials);
            for (int32_t l = 0; l < kLayers; ++l) {
                textureIndices[l][p] = static_cast<int32_t>((bits >> (8 + 4 * l)) % kTexturesPerLayer);
            }
        }
    }
};

struct Scene {
    FbxScene* scene;
    FbxNode* node;
    std::vector<FbxObject*> materials;
    std::vector<FbxObject*> textures[kLayers];
};

void FillIndices(FbxLayerChannel* element, const std::vector<int32_t>& values) {
    element->SetMappingMode(FbxLayerMappingMode::eByPolygon);
    element->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    FbxLayerChannelArray& indices = element->GetIndexArray();
    indices.ReallocItems(kPolygons);
    auto* data = static_cast<int32_t*>(indices.ItemAddress(0));
    for (int32_t p = 0; p < kPolygons; ++p) data[p] = values[p];
}

Scene BuildScene(FbxObjectManager* manager, const Input& input) {
    Scene built;
    built.scene = FbxScene::Create(manager, "bench");
    built.node = FbxNode::CreateInContainer(built.scene, "Terrain");
    built.scene->GetRootNode()->AddChild(built.node);
    FbxMesh* mesh = FbxMesh::CreateInContainer(built.scene, "Terrain");
    mesh->ResizeControlPoints(3);
    mesh->ReservePolygons(kPolygons, kPolygons * 3);
    for (int32_t p = 0; p < kPolygons; ++p) {
        mesh->StartPolygon();
        for (int32_t k = 0; k < 3; ++k) mesh->AppendPolygonVertex(k);
    }
    built.node->SetNodeAttribute(mesh);
    for (int32_t m = 0; m < kMaterials; ++m) {
        FbxObject* material = FbxSurfacePhong::CreateInContainer(built.scene, "material");
        built.node->AddMaterial(material);
        built.materials.push_back(material);
    }
    while (mesh->LayerCount() < kLayers) mesh->AppendLayer();
    FillIndices(mesh->LayerAt(0)->CreateChannel(FbxLayerKind::eMaterial), input.materialIndices);
    for (int32_t l = 0; l < kLayers; ++l) {
        auto* element = static_cast<FbxLayerChannelTexture*>(
            mesh->LayerAt(l)->CreateChannel(FbxLayerKind::eDiffuseTexture));
        for (int32_t t = 0; t < kTexturesPerLayer; ++t) {
            FbxObject* texture = FbxFileTexture::CreateInContainer(built.scene, "texture");
            built.textures[l].push_back(texture);
            element->GetDirectArray().Add(&texture);
        }
        element->SetBlendMode(l);
        FillIndices(element, input.textureIndices[l]);
    }
    return built;
}

int32_t StackIndex(int32_t i0, int32_t i1, int32_t i2) {
    return (i0 * kTexturesPerLayer + i1) * kTexturesPerLayer + i2;
}

// The floor: the records of all polygons, built into a preallocated array.
uint64_t BuildRecords(const Input& input, const Scene& scene, FbxObject* const* stacks,
                      std::vector<FbxPolygonTextureRecord>& records) {
    FbxPolygonTextureRecord empty;
    empty.Init();
    uint64_t checksum = 0;
    for (int32_t p = 0; p < kPolygons; ++p) {
        FbxPolygonTextureRecord& record = records[p];
        record = empty;
        const int32_t materialIndex = input.materialIndices[p];
        record.materialIndex = materialIndex;
        record.material = scene.materials[materialIndex];
        const int32_t stack =
            StackIndex(input.textureIndices[0][p], input.textureIndices[1][p], input.textureIndices[2][p]);
        record.textures[0] = stacks[stack];
        record.blendModes[0] = kFbxNormalBlendMode;
        record.channels = 1u;
        checksum += reinterpret_cast<uintptr_t>(record.textures[0]) ^ static_cast<uint64_t>(materialIndex);
    }
    return checksum;
}

// The layered textures the converter made, by the stack of texture indices they hold.
bool CollectStacks(const Scene& scene, std::vector<FbxObject*>& stacks) {
    stacks.assign(kStacks, nullptr);
    for (int32_t i = 0; i < scene.scene->GetSourceObjectCount(); ++i) {
        FbxObject* object = scene.scene->GetSourceObject(i);
        if (!object->IsA(FbxLayeredTexture::ClassId)) continue;
        auto* layered = static_cast<FbxLayeredTexture*>(object);
        if (layered->TextureSourceCount() != kLayers) return false;
        int32_t at[kLayers] = {-1, -1, -1};
        for (int32_t l = 0; l < kLayers; ++l) {
            for (int32_t t = 0; t < kTexturesPerLayer; ++t) {
                if (scene.textures[l][t] == layered->TextureSourceAt(l)) at[l] = t;
            }
            int32_t mode = -1;
            if (at[l] < 0 || !layered->LayerBlendModeAt(l, mode) || mode != l) return false;
        }
        FbxObject*& slot = stacks[StackIndex(at[0], at[1], at[2])];
        if (slot) return false;  // one layered texture per stack
        slot = layered;
    }
    return true;
}

// Whether slot m of the node holds a material whose diffuse channel is kept[m].
bool KeepsTheLastRecords(const Scene& scene, const std::vector<FbxObject*>& kept) {
    if (scene.node->MaterialCount() != kMaterials) return false;
    for (int32_t m = 0; m < kMaterials; ++m) {
        const FbxPropertyRef channel =
            scene.node->MaterialAt(m)->RootProperty().FindChildByName("DiffuseColor", FbxNameMatch::eExact);
        if (channel.GetSourceCount() != 1 || channel.GetSourceAt(0) != kept[m]) return false;
    }
    return true;
}

void BM_ConvertMillionPolygonsThreeLayers(benchmark::State& state) {
    const Input input;
    std::vector<FbxPolygonTextureRecord> records(kPolygons);
    for (auto _ : state) {
        std::vector<double> ratios;
        std::vector<double> converterTimes;
        std::vector<double> floorTimes;
        for (int run = 0; run < 7; ++run) {
            // A manager per run: ending it ends the run's scene and all it made.
            const FbxOwnedManager owner(FbxObjectManager::Create());
            FbxObjectManager* manager = owner.get();
            const Scene scene = BuildScene(manager, input);
            FbxTextureLayerConverter converter(manager);
            bool converted = false;
            uint64_t converterSum = 0;
            const double ours = bench::BestSeconds(1, converterSum, [&] {
                converted = converter.ConvertScene(scene.scene);
                return uint64_t(converter.GetMaterialCount());
            });
            std::vector<FbxObject*> stacks;
            if (!converted || !CollectStacks(scene, stacks)) {
                state.SkipWithError("the converter failed or made other layered textures");
                return;
            }
            uint64_t checksum = 0;
            const double floor = bench::BestSeconds(
                1, checksum, [&] { return BuildRecords(input, scene, stacks.data(), records); });
            benchmark::DoNotOptimize(checksum);
            // Each slot keeps the copy of the distinct record met last for it.
            std::set<std::tuple<FbxObject*, FbxObject*, int32_t>> distinct;
            std::vector<FbxObject*> kept(kMaterials, nullptr);
            for (const FbxPolygonTextureRecord& record : records) {
                if (distinct.emplace(record.material, record.textures[0], record.materialIndex).second)
                    kept[record.materialIndex] = record.textures[0];
            }
            if (!KeepsTheLastRecords(scene, kept) || converter.GetMaterialCount() != kMaterials) {
                std::fprintf(stderr, "%zu distinct records, %d materials\n", distinct.size(),
                             converter.GetMaterialCount());
                state.SkipWithError("the converter and the floor differ");
                return;
            }
            converterTimes.push_back(ours);
            floorTimes.push_back(floor);
            ratios.push_back(ours / floor);
        }
        const bench::Spread ratio = bench::SpreadOf(ratios);
        const bench::Spread ourSpread = bench::SpreadOf(converterTimes);
        state.SetIterationTime(ourSpread.median);
        state.counters["floor_ms"] = bench::SpreadOf(floorTimes).median * 1e3;
        state.counters["ratio"] = ratio.median;
        state.counters["ratio_low"] = ratio.low;
        state.counters["ratio_high"] = ratio.high;
        state.counters["ratio_best"] = *std::min_element(converterTimes.begin(), converterTimes.end()) /
                                       *std::min_element(floorTimes.begin(), floorTimes.end());
    }
}
BENCHMARK(BM_ConvertMillionPolygonsThreeLayers)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
