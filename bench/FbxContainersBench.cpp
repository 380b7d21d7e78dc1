// Ordered map, name pool and name table at scale. Each benchmark times the same
// work on a standard container in the same run (the floor) and reports the
// ratio ours / floor as a counter.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/text/FbxNameTable.h"
#include "vuvuvu/base/text/internal/FbxNamePool.h"

namespace {

using vuvuvu::FbxNodeSource;
using vuvuvu::FbxRedBlackCompare;
using vuvuvu::FbxRedBlackMap;
using Clock = std::chrono::steady_clock;

constexpr int kMillion = 1000000;

// The fixed seed gives the same keys on every run. They are built on the first call and kept, so a
// benchmark that takes the reference before its timing loop does not time their making.
const std::vector<uint64_t>& RandomKeys() {
    static const std::vector<uint64_t> keys = [] {
        std::mt19937_64 random(42);
        std::vector<uint64_t> v(kMillion);
        for (auto& key : v) key = random();
        return v;
    }();
    return keys;
}

const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        v.reserve(kMillion);
        char text[32];
        for (int i = 0; i < kMillion; ++i) {
            // 7919 shares no factor with 1,000,000, so the remainders run through every number
            // below a million exactly once: the names are distinct but come out of sorted order.
            // Index 1 gives 0007919 and index 127 gives 0005713 (1005713 less a million). The LL
            // matters, as the product reaches about 7.9 billion, beyond 32 bits.
            std::snprintf(text, sizeof(text), "Property%07lld|Lcl", (i * 7919LL) % kMillion);
            v.emplace_back(text);
        }
        return v;
    }();
    return names;
}

// Wall time of one call. Whatever the callable declares inside itself is also destroyed within the
// measured span, so freeing a container counts along with filling it.
template <typename Work>
double Seconds(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The iteration time counts only because the benchmarks are registered with UseManualTime. The
// counters are overwritten on each iteration, so the ratio shown is that of the last one, while
// the time is averaged over them. A ratio of 2 means ours took twice as long as the floor.
void Report(benchmark::State& state, double ours, double floor) {
    state.SetIterationTime(ours);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = ours / floor;
}

// Both node sources are measured against the same std::map work, so their ratios can be compared
// with each other.
template <FbxNodeSource Source>
void BM_MapInsert1M(benchmark::State& state) {
    const auto& keys = RandomKeys();
    for (auto _ : state) {
        double ours = Seconds([&] {
            FbxRedBlackMap<uint64_t, uint64_t, FbxRedBlackCompare<uint64_t>, Source> map;
            for (uint64_t key : keys) map.Insert(key, key);
            benchmark::DoNotOptimize(map.Count());
        });
        double floor = Seconds([&] {
            std::map<uint64_t, uint64_t> map;
            for (uint64_t key : keys) map.emplace(key, key);
            benchmark::DoNotOptimize(map.size());
        });
        Report(state, ours, floor);
    }
}
BENCHMARK(BM_MapInsert1M<FbxNodeSource::ePlain>)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_MapInsert1M<FbxNodeSource::eArena>)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_MapFind1M(benchmark::State& state) {
    const auto& keys = RandomKeys();
    FbxRedBlackMap<uint64_t, uint64_t, FbxRedBlackCompare<uint64_t>, FbxNodeSource::eArena> map;
    std::map<uint64_t, uint64_t> reference;
    // Both maps are filled once, before the timing loop, so only lookups are measured.
    for (uint64_t key : keys) {
        map.Insert(key, key);
        reference.emplace(key, key);
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        double ours = Seconds([&] {
            // Every key looked up was inserted above, which is why the result is used without a
            // check for a miss. The order is that of insertion, not sorted, so successive lookups
            // land far apart in the tree.
            for (uint64_t key : keys) sum += map.Find(key)->value;
        });
        double floor = Seconds([&] {
            for (uint64_t key : keys) sum += reference.find(key)->second;
        });
        // Both sides add into this one sum, and using it here keeps either loop from being dropped
        // as dead work.
        benchmark::DoNotOptimize(sum);
        Report(state, ours, floor);
    }
}
BENCHMARK(BM_MapFind1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NamePoolIntern1M(benchmark::State& state) {
    const auto& names = Names();
    for (auto _ : state) {
        double ours = Seconds([&] {
            // The pool is created within the timed span on each iteration, so every first pass
            // starts from an empty pool.
            vuvuvu::FbxNamePool::Create();
            // A name stays pooled while a handle holds it; all go with the handles.
            std::unique_ptr<vuvuvu::FbxPooledName[]> held(new vuvuvu::FbxPooledName[names.size()]);
            for (size_t i = 0; i < names.size(); ++i) vuvuvu::FbxNamePool::Intern(held[i], names[i].c_str());
            // A second pass finds every name already pooled.
            vuvuvu::FbxPooledName handle;
            for (const std::string& name : names) vuvuvu::FbxNamePool::Intern(handle, name.c_str());
            benchmark::DoNotOptimize(handle);
            vuvuvu::FbxNamePool::Destroy();
        });
        double floor = Seconds([&] {
            std::set<std::string> pool;
            const std::string* handle = nullptr;
            // Insert returns the element already there when the name is known, so the second loop
            // below is pure lookup. Set nodes do not move, so the pointer stays valid as the set
            // grows, and no array of handles is needed to keep the names in it.
            for (const std::string& name : names) handle = &*pool.insert(name).first;
            for (const std::string& name : names) handle = &*pool.insert(name).first;
            benchmark::DoNotOptimize(handle);
        });
        Report(state, ours, floor);
    }
}
BENCHMARK(BM_NamePoolIntern1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The readers' name codecs check and add names one at a time.
void BM_NameTableAdd100k(benchmark::State& state) {
    const auto& names = Names();
    // Uses the first 100,000 names. They are all distinct, so each lookup on the floor side misses
    // and is followed by an insertion.
    constexpr int kCount = 100000;
    for (auto _ : state) {
        double ours = Seconds([&] {
            vuvuvu::FbxNameTable table;
            for (int i = 0; i < kCount; ++i) {
                if (!table.Find(names[i].c_str())) table.Add(names[i].c_str(), nullptr);
            }
            benchmark::DoNotOptimize(table.Count());
        });
        double floor = Seconds([&] {
            // A multiset would accept a repeated name, so it is the find before each insert that
            // keeps names single, the same check-then-add step as on our side.
            std::multiset<std::string> table;
            for (int i = 0; i < kCount; ++i) {
                if (table.find(names[i]) == table.end()) table.insert(names[i]);
            }
            benchmark::DoNotOptimize(table.size());
        });
        Report(state, ours, floor);
    }
}
BENCHMARK(BM_NameTableAdd100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
