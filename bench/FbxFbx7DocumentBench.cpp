// The FBX 7 document read over 1,000,000 "GenericNode" records and 1,000,000 "OO"
// connections (each node under the one before it, the first under the scene root),
// in a 64-bit binary file the library's field writer makes. A second case reads a
// 100,000-deep chain of "Model" nodes whose links come in their worst order (every
// pair first, then the pairs joined from the top), where a cycle check that walks
// every ancestor of each new parent would cost the square of the depth.
//
// Timed in the same run, taking turns: ours is the whole read (every pass, the
// strict validation included); the floor walks the same Objects and Connections
// records through the same read API, creates the same objects in the scene, keeps
// them by id and makes the same links directly. Both must end with the same number
// of links. Each run starts from a fresh manager; the median ratio of the runs is
// reported with its spread. Ratio = ours / floor.

#include <benchmark/benchmark.h>

#include "bench/FbxBenchRatio.h"
#include "bench/FbxBenchTempFile.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

constexpr int32_t kObjectCount = 1000000;
constexpr int kRuns = 5;

// One object type in Definitions, `count` records of it with empty blocks (ids from
// 1000) and the given "OO" links (child id, parent id; 0 is the scene root), in order.
bool WriteFlatDocument(const std::string& path, const char* type, const char* name, const char* subtype,
                       int32_t count, const std::vector<std::pair<int64_t, int64_t>>& links) {
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eWide, status);
    file.SetVersion7Mode(true);
    if (!file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7500, true, false,
                                 nullptr))
        return false;
    file.BeginWriteField("Definitions");
    file.BeginWriteBlock();
    file.BeginWriteField("ObjectType");
    file.WriteStringValue(type);
    file.BeginWriteBlock();
    file.WriteIntField("Count", count);
    file.EndWriteBlock();
    file.EndWriteField();
    file.EndWriteBlock();
    file.EndWriteField();
    file.BeginWriteField("Objects");
    file.BeginWriteBlock();
    for (int32_t k = 0; k < count; ++k) {
        file.BeginWriteField(type);
        file.WriteInt64Value(1000 + k);
        file.WriteStringValue(name);
        file.WriteStringValue(subtype);
        file.BeginWriteBlock();
        file.EndWriteBlock();
        file.EndWriteField();
    }
    file.EndWriteBlock();
    file.EndWriteField();
    file.BeginWriteField("Connections");
    file.BeginWriteBlock();
    for (const auto& [source, destination] : links) {
        file.BeginWriteField("C");
        file.WriteStringValue("OO");
        file.WriteInt64Value(source);
        file.WriteInt64Value(destination);
        file.EndWriteField();
    }
    file.EndWriteBlock();
    file.EndWriteField();
    return file.Close();
}

bool WriteDocument(const std::string& path) {
    std::vector<std::pair<int64_t, int64_t>> links;
    links.reserve(size_t(kObjectCount));
    for (int32_t k = 0; k < kObjectCount; ++k) links.emplace_back(1000 + k, k == 0 ? 0 : 999 + k);
    return WriteFlatDocument(path, "GenericNode", "GenericNode::G", "", kObjectCount, links);
}

// What both sides must end with: the links below generic nodes and the root.
int64_t CountLinks(FbxScene& scene) {
    int64_t links = scene.GetRootNode()->GetSourceObjectCount();
    for (int32_t i = 0; i < scene.GetSourceObjectCount(); ++i) {
        const FbxObject* object = scene.GetSourceObject(i);
        if (object->IsA(FbxGenericNode::ClassId)) links += object->GetSourceObjectCount();
    }
    return links;
}

struct Session {
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxOwned<FbxFileReaderV7> reader;

    explicit Session(const std::string& path) {
        importer->SetIOSettings(FbxIOSettings::Create(manager, "IOSRoot"));
        reader = FbxMakeOwned<FbxFileReaderV7>(*manager, *importer, 0, importer->GetStatus());
        reader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain);
        reader->GetReadOptions(true);
    }
    ~Session() {
        reader.reset();
        manager->Destroy();
    }
};

template <typename Body>
double Seconds(Body body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ReadOurs(const std::string& path, int64_t& links) {
    Session session(path);
    bool ok = false;
    const double seconds = Seconds([&] { ok = session.reader->Read(session.scene); });
    links = ok ? CountLinks(*session.scene) : -1;
    return seconds;
}

double ReadFloor(const std::string& path, int64_t& links) {
    Session session(path);
    FbxFieldFile& file = *session.reader->GetFieldFile();
    FbxObjectManager& manager = *session.manager;
    FbxScene& scene = *session.scene;
    const double seconds = Seconds([&] {
        file.OpenFirstSection();
        std::unordered_map<int64_t, FbxObject*> byId;
        byId.reserve(size_t(kObjectCount));
        if (file.OpenReadField("Objects") && file.EnterReadBlock()) {
            while (file.OpenReadField("GenericNode")) {
                const int64_t id = file.ReadInt64Value();
                // Texts in place, as the reader takes an object's.
                file.ReadStoredText();
                file.ReadStringView();
                FbxObject* object = manager.CreateObjectOfClass(FbxGenericNode::ClassId, "G");
                scene.AttachSourceObject(object);
                byId.emplace(id, object);
                file.CloseReadField();
            }
            file.LeaveReadBlock();
            file.CloseReadField();
        }
        if (file.OpenReadField("Connections") && file.EnterReadBlock()) {
            const int32_t count = file.CountFields("C");
            for (int32_t i = 0; i < count; ++i) {
                if (!file.OpenReadFieldAt("C", i)) continue;
                file.ReadStringValue();
                const int64_t source = file.ReadInt64Value();
                const int64_t destination = file.ReadInt64Value();
                FbxObject* to = destination == 0 ? scene.GetRootNode() : byId[destination];
                if (to && !to->IsSourceObject(byId[source])) to->AttachSourceObject(byId[source]);
                file.CloseReadField();
            }
            file.LeaveReadBlock();
            file.CloseReadField();
        }
    });
    links = CountLinks(scene);
    return seconds;
}

void BM_Fbx7DocumentRead(benchmark::State& state) {
    const std::string path = bench::RunOwnTempPath("vuvuvu-bench-fbx7-document", ".fbx");
    if (!WriteDocument(path)) {
        state.SkipWithError("the benchmark file could not be written");
        return;
    }
    for (auto _ : state) {
        bench::MeasureReadsInTurns(state, kRuns, path, &ReadOurs, &ReadFloor,
                                   [](int64_t links) { return links == kObjectCount; });
    }
    std::filesystem::remove(path);
    state.counters["objects"] = kObjectCount;
}
BENCHMARK(BM_Fbx7DocumentRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int32_t kChainDepth = 100000;

// Parent id of chain node k (ids from 1000; 0 is the scene root), in file order.
std::vector<std::pair<int64_t, int64_t>> WorstOrderChainLinks() {
    std::vector<std::pair<int64_t, int64_t>> links;
    links.emplace_back(1000, 0);
    for (int32_t k = 1; k < kChainDepth; k += 2) links.emplace_back(1000 + k, 999 + k);
    for (int32_t k = 2; k < kChainDepth; k += 2) links.emplace_back(1000 + k, 999 + k);
    return links;
}

bool WriteChain(const std::string& path) {
    return WriteFlatDocument(path, "Model", "Model::N", "Null", kChainDepth, WorstOrderChainLinks());
}

// The depth below the root of the deepest node: the chain's length when it holds.
int64_t ChainDepth(FbxScene& scene) {
    int64_t deepest = 0;
    for (int32_t i = 0; i < scene.GetNodeCount(); ++i) {
        int64_t depth = 0;
        const FbxNode* node = scene.GetNode(i);
        if (!node || node->GetChildCount() != 0) continue;
        for (; node && node != scene.GetRootNode(); node = node->GetParent()) ++depth;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

// Floor: the same nodes made and linked directly, each under the one before, in the
// order that asks nothing of a cycle check (every new child is a leaf).
double ChainFloor(const std::string& path, int64_t& depth) {
    Session session(path);
    FbxScene& scene = *session.scene;
    FbxObjectManager& manager = *session.manager;
    const double seconds = Seconds([&] {
        FbxNode* parent = scene.GetRootNode();
        for (int32_t k = 0; k < kChainDepth; ++k) {
            FbxNode* node = FbxNode::Create(&manager, "N");
            scene.AttachSourceObject(node);
            parent->AddChild(node);
            parent = node;
        }
    });
    depth = ChainDepth(scene);
    return seconds;
}

void BM_Fbx7WorstOrderChainRead(benchmark::State& state) {
    const std::string path = bench::RunOwnTempPath("vuvuvu-bench-fbx7-chain", ".fbx");
    if (!WriteChain(path)) {
        state.SkipWithError("the benchmark file could not be written");
        return;
    }
    for (auto _ : state) {
        bench::MeasureRatioInTurns(
            state, kRuns,
            [&] {
                Session session(path);
                bool ok = false;
                const double seconds = Seconds([&] { ok = session.reader->Read(session.scene); });
                return std::make_pair(seconds, ok ? ChainDepth(*session.scene) : int64_t(-1));
            },
            [&] {
                int64_t depth = 0;
                const double seconds = ChainFloor(path, depth);
                return std::make_pair(seconds, depth);
            },
            [](int64_t depth) { return depth == kChainDepth; });
    }
    std::filesystem::remove(path);
    state.counters["depth"] = kChainDepth;
}
BENCHMARK(BM_Fbx7WorstOrderChainRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
