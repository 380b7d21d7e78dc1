// Destroying a scene of N nodes, each with an attribute of its own and a curve
// driving its translation, all members of the scene, in a hierarchy of short
// branches under the root node. The scene destroys its members from the front
// of its list and every node its unshared attribute, so each step must stay near
// constant time however many members are left: destroying should cost about what
// building cost, at every N.
//
// The floor, timed in the same run, destroys the same scene held the plain way
// (FbxPlainObjects.h: each node with its 71 property values, its attribute and
// curve, the same connections), member by member from the front, each taken out
// of its neighbours' lists. The ratio is ours / floor; building is not timed. The attributes stand for meshes
// and the curve objects for animation curves, whose classes come with later subsystems; both are held the way
// those will be (an attribute source of the node, a source of "Lcl Translation").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "bench/FbxPlainObjects.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using vuvuvu::FbxNode;
using vuvuvu::FbxNodeAttribute;
using vuvuvu::FbxObject;
using vuvuvu::FbxObjectManager;
using vuvuvu::FbxPose;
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

using vuvuvu::bench::PlainObject;

constexpr size_t kNodeValues = 71;

// The scene's members in creation order, the scene first.
std::vector<PlainObject*> BuildPlain(int nodeCount) {
    std::vector<PlainObject*> members;
    auto* scene = new PlainObject("scene", 1);
    auto* root = new PlainObject("RootNode", kNodeValues);
    vuvuvu::bench::PlainConnect(*root, *scene);
    members.push_back(scene);
    members.push_back(root);
    PlainObject* parent = root;
    char name[32];
    for (int i = 0; i < nodeCount; ++i) {
        std::snprintf(name, sizeof name, "node%d", i);
        auto* node = new PlainObject(name, kNodeValues);
        auto* attribute = new PlainObject(name, 1);
        auto* curve = new PlainObject(name, 1);
        if (i % kBranchLength == 0) parent = root;
        vuvuvu::bench::PlainConnect(*node, *parent);
        parent = node;
        vuvuvu::bench::PlainConnect(*attribute, *node);
        vuvuvu::bench::PlainConnect(*curve, *node);
        for (PlainObject* member : {node, attribute, curve}) {
            vuvuvu::bench::PlainConnect(*member, *scene);
            members.push_back(member);
        }
    }
    return members;
}

// The same scene with, on request, a bind pose of every node, made last so the
// nodes go first and each leaves the pose while it is full. The floor's pose is
// the plain one: its entries in order, each found through a hash index and
// flagged gone.
struct PlainPoseEntry {
    double matrix[16];
    PlainObject* node;
    bool live;
};

struct PlainPose {
    std::vector<PlainPoseEntry> entries;
    std::unordered_map<const PlainObject*, size_t> index;
    size_t live = 0;

    void Add(PlainObject* node) {
        PlainPoseEntry entry{{}, node, true};
        for (int i = 0; i < 16; i += 5) entry.matrix[i] = 1.0;
        index.emplace(node, entries.size());
        entries.push_back(entry);
        ++live;
    }
    void Drop(const PlainObject* node) {
        const auto found = index.find(node);
        if (found == index.end()) return;
        entries[found->second].live = false;
        index.erase(found);
        --live;
    }
};

void BindEveryNode(benchmark::State& state, FbxScene* scene, int nodeCount) {
    FbxPose* pose = FbxPose::CreateIn(scene, "bind");
    pose->SetIsBindPose(true);
    const vuvuvu::FbxAffineMatrix identity;
    for (int32_t i = 0; i < scene->GetSourceObjectCount(); ++i) {
        FbxObject* member = scene->GetSourceObject(i);
        if (member && member->RuntimeClassInherits(FbxNode::ClassId))
            pose->Add(static_cast<FbxNode*>(member), identity, false, true);
    }
    if (pose->EntryCount() != nodeCount + 1) state.SkipWithError("pose not full");
}

// Best of three: ours and the floor, in seconds.
void TimeTeardown(benchmark::State& state, bool withPose, double& bestDestroy, double& bestFloor) {
    const int nodeCount = static_cast<int>(state.range(0));
    for (int run = 0; run < 3; ++run) {
        FbxObjectManager* manager = FbxObjectManager::Create();
        const int32_t listedBefore = manager->GetObjectCount();
        FbxScene* scene = Build(manager, nodeCount);
        if (withPose) BindEveryNode(state, scene, nodeCount);
        auto start = std::chrono::steady_clock::now();
        FbxObject::Destroy(scene);
        const double destroy = Since(start);
        // Everything the scene held went with it.
        if (manager->GetObjectCount() != listedBefore) state.SkipWithError("members left behind");
        manager->Destroy();

        std::vector<PlainObject*> plain = BuildPlain(nodeCount);
        PlainPose plainPose;
        if (withPose) {
            // The root node, then each node (members after it come in threes).
            plainPose.Add(plain[1]);
            for (size_t i = 2; i < plain.size(); i += 3) plainPose.Add(plain[i]);
            auto* poseObject = new PlainObject("bind", 1);
            vuvuvu::bench::PlainConnect(*poseObject, *plain.front());
            plain.push_back(poseObject);
        }
        start = std::chrono::steady_clock::now();
        for (size_t i = 1; withPose && i + 1 < plain.size(); i += i == 1 ? 1 : 3) plainPose.Drop(plain[i]);
        vuvuvu::bench::PlainDestroyScene(plain);
        const double floor = Since(start);
        if (plainPose.live != 0) state.SkipWithError("plain pose not emptied");
        bestFloor = std::min(bestFloor, floor);
        bestDestroy = std::min(bestDestroy, destroy);
    }
}

void BM_DestroySceneOfNodes(benchmark::State& state) {
    double bestFloor = 1e30;
    double bestDestroy = 1e30;
    for (auto _ : state) TimeTeardown(state, false, bestDestroy, bestFloor);
    const double objects = 3.0 * static_cast<double>(state.range(0));
    state.counters["floor_ns_per_object"] = bestFloor * 1e9 / objects;
    state.counters["destroy_ns_per_object"] = bestDestroy * 1e9 / objects;
    state.counters["ratio"] = bestDestroy / bestFloor;
}

// Per node: its attribute and curve go with it.
void BM_DestroySceneWithBindPose(benchmark::State& state) {
    double bestFloor = 1e30;
    double bestDestroy = 1e30;
    for (auto _ : state) TimeTeardown(state, true, bestDestroy, bestFloor);
    const double nodes = static_cast<double>(state.range(0));
    state.counters["floor_ns_per_node"] = bestFloor * 1e9 / nodes;
    state.counters["destroy_ns_per_node"] = bestDestroy * 1e9 / nodes;
    state.counters["ratio"] = bestDestroy / bestFloor;
}

}  // namespace

BENCHMARK(BM_DestroySceneOfNodes)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroySceneWithBindPose)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
