// Finding every bone of a skeleton by name below the scene root, as the converter
// does for each animated bone. With the name index, indexing plus one lookup per
// name should cost about the same per node whatever the skeleton's size.
//
// The floor, timed in the same run, puts the same names (plain copies made before
// timing) into a standard hash map (std::unordered_map of string views) and looks
// each one up. The ratio is ours / floor. For contrast, the search that
// FindChildByName makes for each name is timed too at the sizes where it still
// finishes: it grows with the square.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeNameIndex.h"

namespace {

using vuvuvu::FbxNode;
using vuvuvu::FbxNodeNameIndex;
using vuvuvu::FbxObjectManager;
using vuvuvu::FbxOwnedManager;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A skeleton of chains of eight bones, each chain hanging from a spine bone.
std::vector<FbxNode*> BuildSkeleton(FbxObjectManager* manager, FbxNode* root, int count) {
    std::vector<FbxNode*> bones;
    FbxNode* spine = root;
    FbxNode* parent = root;
    for (int i = 0; i < count; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "bone_%d", i);
        FbxNode* bone = FbxNode::Create(manager, name);
        if (i % 8 == 0) {
            spine->AddChild(bone);
            spine = bone;
        } else {
            parent->AddChild(bone);
        }
        parent = bone;
        bones.push_back(bone);
    }
    return bones;
}

void BM_FindEveryBoneByName(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const FbxOwnedManager owner(FbxObjectManager::Create());
    FbxObjectManager* manager = owner.get();
    FbxNode* root = FbxNode::Create(manager, "root");
    const std::vector<FbxNode*> bones = BuildSkeleton(manager, root, count);
    std::vector<std::string> names;
    for (FbxNode* bone : bones) names.emplace_back(bone->GetName());

    double ours = 1e30, floor = 1e30, search = 0;
    int64_t found = 0;
    for (auto _ : state) {
        for (int run = 0; run < 5; ++run) {
            auto start = std::chrono::steady_clock::now();
            FbxNodeNameIndex index;
            index.Build(root);
            for (const std::string& name : names) found += index.Find(name.c_str()) != nullptr;
            ours = std::min(ours, Seconds(start));

            start = std::chrono::steady_clock::now();
            std::unordered_map<std::string_view, FbxNode*> map;
            map.reserve(bones.size());
            for (size_t i = 0; i < bones.size(); ++i) map.emplace(names[i], bones[i]);
            for (const std::string& name : names) found += map.find(name) != map.end();
            floor = std::min(floor, Seconds(start));
        }
        if (count <= 4000) {
            const auto start = std::chrono::steady_clock::now();
            for (const std::string& name : names) found += root->FindChildByName(name.c_str()) != nullptr;
            search = Seconds(start);
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["ns_per_bone"] = ours * 1e9 / count;
    state.counters["floor_ns_per_bone"] = floor * 1e9 / count;
    state.counters["ratio"] = ours / floor;
    if (search > 0) state.counters["search_ns_per_bone"] = search * 1e9 / count;
}

}  // namespace

BENCHMARK(BM_FindEveryBoneByName)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
