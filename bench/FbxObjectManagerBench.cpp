// Ending a manager that still lists N objects. The manager destroys its list from
// the front, and each destruction takes the object out of the list, so every step
// must stay near constant time however long the list still is: the time per
// object should not grow with N.
//
// The floor, timed in the same run, ends a plain list of as many plain objects
// (a name and a property value each, FbxPlainObjects.h), freeing them one by
// one from the front. The ratio is ours / floor.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/FbxPlainObjects.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace {

using vuvuvu::FbxObject;
using vuvuvu::FbxObjectManager;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few runs of the destruction alone; building is not timed.
double BestManagerSeconds(int count) {
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        FbxObjectManager* manager = FbxObjectManager::Create();
        for (int i = 0; i < count; ++i) FbxObject::Create(manager, "object");
        const auto start = std::chrono::steady_clock::now();
        manager->Destroy();
        best = std::min(best, Seconds(start));
    }
    return best;
}

double BestFloorSeconds(int count) {
    double best = 1e30;
    std::vector<vuvuvu::bench::PlainObject*> objects;
    for (int run = 0; run < 3; ++run) {
        objects.clear();
        for (int i = 0; i < count; ++i) objects.push_back(new vuvuvu::bench::PlainObject("object", 1));
        const auto start = std::chrono::steady_clock::now();
        for (vuvuvu::bench::PlainObject*& object : objects) {
            vuvuvu::bench::PlainDestroy(object);
            object = nullptr;
        }
        objects.clear();
        best = std::min(best, Seconds(start));
    }
    return best;
}

void BM_DestroyManager(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double ours = 0;
    double floor = 0;
    for (auto _ : state) {
        ours = BestManagerSeconds(count);
        floor = BestFloorSeconds(count);
    }
    state.counters["ns_per_object"] = ours * 1e9 / count;
    state.counters["floor_ns_per_object"] = floor * 1e9 / count;
    state.counters["ratio"] = ours / floor;
}

}  // namespace

BENCHMARK(BM_DestroyManager)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
