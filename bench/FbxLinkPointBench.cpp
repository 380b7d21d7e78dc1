// A scene's worth of connections on one point: a million points connect to one
// hub (as every object of a large scene connects to its document) and disconnect
// again from the first, from the last or in random order. Connect and disconnect
// must stay near constant time per link however long the hub's list is.
//
// The floor, timed in the same run, keeps the same entries in plain standard
// containers: a vector per leaf and a deque for the hub's list (and one per
// sub-point), each entry stored and dropped without any search. The ratio is
// ours / floor. A second floor adds what finding a peer by address costs at least:
// a std::unordered_map on the hub from leaf to entry, inserted and erased per link
// (ratio_hashed).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <random>
#include <unordered_map>
#include <vector>

#include "vuvuvu/objects/FbxLinkFilter.h"
#include "vuvuvu/objects/internal/FbxLinkPoint.h"

namespace {

using vuvuvu::FbxLinkFilter;
using vuvuvu::FbxLinkOwner;
using vuvuvu::FbxLinkPoint;
using vuvuvu::FbxOwned;
using Clock = std::chrono::steady_clock;

constexpr int kLinks = 1000000;

enum class Order { eFirstToLast, eLastToFirst, eRandom };

struct MarkedOwner : FbxLinkOwner {};
MarkedOwner gMarked;

// Takes every other leaf: the ones made with the marked owner.
class MarkedFilter : public FbxLinkFilter {
public:
    int32_t KindId() const override { return 1; }
    bool Accepts(const FbxLinkPoint* peer) const override { return peer->GetOwner() == &gMarked; }
    bool IsSame(const FbxLinkFilter* other) const override { return other == this; }
};

std::vector<FbxOwned<FbxLinkPoint>>& Leaves() {
    static std::vector<FbxOwned<FbxLinkPoint>> leaves = [] {
        std::vector<FbxOwned<FbxLinkPoint>> made;
        made.reserve(kLinks);
        for (int i = 0; i < kLinks; ++i) {
            made.push_back(vuvuvu::FbxMakeOwned<FbxLinkPoint>(i % 2 ? &gMarked : nullptr));
        }
        return made;
    }();
    return leaves;
}

std::vector<int> DisconnectOrder(Order order) {
    std::vector<int> indices(kLinks);
    for (int i = 0; i < kLinks; ++i) indices[i] = i;
    if (order == Order::eLastToFirst) std::reverse(indices.begin(), indices.end());
    if (order == Order::eRandom) std::shuffle(indices.begin(), indices.end(), std::mt19937(5));
    return indices;
}

template <typename Work>
double Seconds(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Entry {
    void* point;
    int32_t type;
};

// The floor: the same entries appended and dropped in plain containers.
double FloorSeconds(const std::vector<int>& order, int subPoints, bool hashed) {
    std::vector<std::vector<Entry>> leafLists(kLinks);
    std::deque<Entry> hubList;
    std::vector<std::deque<Entry>> subLists(subPoints);
    std::unordered_map<const void*, int32_t> hubIndex;
    int hub = 0;
    return Seconds([&] {
        for (int i = 0; i < kLinks; ++i) {
            leafLists[i].push_back({&hub, 0});
            hubList.push_back({&leafLists[i], 0});
            if (hashed) hubIndex.emplace(&leafLists[i], i);
            if (i % 2) {
                for (auto& list : subLists) list.push_back({&leafLists[i], 0});
            }
        }
        for (int i : order) {
            std::vector<Entry>().swap(leafLists[i]);
            if (hashed) hubIndex.erase(&leafLists[i]);
            hubList.pop_front();
            if (i % 2) {
                for (auto& list : subLists) list.pop_front();
            }
        }
        benchmark::DoNotOptimize(hubList.size() + hubIndex.size());
    });
}

template <Order kOrder>
void BM_LinkHub1M(benchmark::State& state) {
    const int subPoints = static_cast<int>(state.range(0));
    auto& leaves = Leaves();
    const std::vector<int> order = DisconnectOrder(kOrder);
    MarkedFilter filter;
    for (auto _ : state) {
        FbxLinkPoint hub(nullptr);
        for (int s = 0; s < subPoints; ++s) {
            // Distinct filters, so each makes its own sub-point.
            static MarkedFilter extra[4];
            hub.FindOrCreateSubPoint(s == 0 ? &filter : &extra[s]);
        }
        const double ours = Seconds([&] {
            for (int i = 0; i < kLinks; ++i) hub.ConnectSource(leaves[i].get(), 0);
            for (int i : order) hub.DisconnectSource(leaves[i].get());
            benchmark::DoNotOptimize(hub.GetSourceCount());
        });
        if (hub.GetSourceCount() != 0) state.SkipWithError("links left behind");
        const double floor = FloorSeconds(order, subPoints, false);
        const double hashedFloor = FloorSeconds(order, subPoints, true);
        state.SetIterationTime(ours);
        state.counters["floor_ms"] = floor * 1e3;
        state.counters["ratio"] = ours / floor;
        state.counters["ratio_hashed"] = ours / hashedFloor;
    }
}

#define LINK_BENCHMARK(order)           \
    BENCHMARK(BM_LinkHub1M<order>)      \
        ->Arg(0)                        \
        ->Arg(2)                        \
        ->UseManualTime()               \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(1)                 \
        ->Repetitions(5)
LINK_BENCHMARK(Order::eFirstToLast);
LINK_BENCHMARK(Order::eLastToFirst);
LINK_BENCHMARK(Order::eRandom);

}  // namespace

BENCHMARK_MAIN();
