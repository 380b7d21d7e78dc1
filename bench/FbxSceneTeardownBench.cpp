// Destroying a scene of N nodes, each with an attribute of its own and a curve
// driving its translation, all members of the scene, in a hierarchy of short
// branches under the root node. The scene destroys its members from the front
// of its list and every node its unshared attribute, so each step must stay near
// constant time however many members are left: destroying should cost about what
// building cost, at every N.
//
// Timed in the same run: building the scene (the floor) and destroying it. The
// ratio is destroy / build. The attributes stand for meshes and the curve
// objects for animation curves, whose classes come with later subsystems; both
// are held the way those will be (an attribute source of the node, a source of
// "Lcl Translation").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using vuvuvu::FbxNode;
using vuvuvu::FbxNodeAttribute;
using vuvuvu::FbxObject;
using vuvuvu::FbxObjectManager;
using vuvuvu::FbxScene;

constexpr int kBranchLength = 8;

FbxScene* Build(FbxObjectManager* manager, int nodeCount) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNode* parent = scene->GetRootNode();
    char name[32];
    for (int i = 0; i < nodeCount; ++i) {
        std::snprintf(name, sizeof name, "node%d", i);
        FbxNode* node = FbxNode::CreateInContainer(scene, name);
        if (i % kBranchLength == 0) parent = scene->GetRootNode();
        parent->AddChild(node);
        parent = node;
        FbxNodeAttribute* attribute = FbxNodeAttribute::Create(manager, name);
        scene->AttachMember(attribute);
        node->SetNodeAttribute(attribute);
        FbxObject* curve = FbxObject::Create(static_cast<FbxObject*>(scene), name);
        node->LclTranslation.ConnectSourceObject(curve, 0);
    }
    return scene;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DestroySceneOfNodes(benchmark::State& state) {
    const int nodeCount = static_cast<int>(state.range(0));
    double bestBuild = 1e30;
    double bestDestroy = 1e30;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            FbxObjectManager* manager = FbxObjectManager::Create();
            const int32_t listedBefore = manager->GetObjectCount();
            auto start = std::chrono::steady_clock::now();
            FbxScene* scene = Build(manager, nodeCount);
            const double build = Since(start);
            start = std::chrono::steady_clock::now();
            FbxObject::Destroy(scene);
            const double destroy = Since(start);
            // Everything the scene held went with it.
            if (manager->GetObjectCount() != listedBefore) state.SkipWithError("members left behind");
            manager->Destroy();
            if (build < bestBuild) bestBuild = build;
            if (destroy < bestDestroy) bestDestroy = destroy;
        }
    }
    const double objects = 3.0 * nodeCount;
    state.counters["build_ns_per_object"] = bestBuild * 1e9 / objects;
    state.counters["destroy_ns_per_object"] = bestDestroy * 1e9 / objects;
    state.counters["ratio"] = bestDestroy / bestBuild;
}

}  // namespace

BENCHMARK(BM_DestroySceneOfNodes)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
