// How the converter and the readers meet a layer element array. The converter reads
// normals and UVs item by item (GetCount and GetAt per item, each taking and
// releasing the read lock); the floor copies the same ten million Vector4 items out
// of a plain std::vector one at a time (target ratio at most 3). A reader sizes an
// array once (zero-filled) and fills it through one in-place read-write buffer; the
// floor allocates a block and memcpy's the same bytes into it (target at most 1.2).
// Floors are timed in the same run, the bodies taking turns; ratio = ours / floor.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "FbxBenchTiming.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"

namespace {

using vuvuvu::FbxLayerChannelArray;
using vuvuvu::FbxValueType;
using vuvuvu::FbxVec4;

constexpr int32_t kItems = 10000000;

const std::vector<FbxVec4>& Source() {
    static const std::vector<FbxVec4> items = [] {
        std::vector<FbxVec4> made(kItems);
        for (int32_t i = 0; i < kItems; ++i) made[i] = FbxVec4(i * 0.5, i * 0.25, 1.0 - i, 0.0);
        return made;
    }();
    return items;
}

uint64_t Fold(const FbxVec4& item) {
    return static_cast<uint64_t>(item[0] + item[1] + item[2]);
}

void BM_ReadItemByItem(benchmark::State& state) {
    const std::vector<FbxVec4>& source = Source();
    FbxLayerChannelArray array(FbxValueType::Vector4);
    array.ReallocItems(kItems);
    void* buffer = array.GetBuffer(FbxLayerChannelArray::eReadWrite);
    std::memcpy(buffer, source.data(), source.size() * sizeof(FbxVec4));
    array.ReleaseBuffer(buffer);

    for (auto _ : state) {
        uint64_t checksum = 0;
        const auto [ours, floor] = vuvuvu::bench::BestSecondsInTurns(
            5, checksum,
            [&] {
                uint64_t sum = 0;
                FbxVec4 item;
                for (int32_t i = 0; i < array.GetCount(); ++i) {
                    array.GetAt(i, item);
                    sum += Fold(item);
                }
                return sum;
            },
            [&] {
                uint64_t sum = 0;
                FbxVec4 item;
                const int32_t count = static_cast<int32_t>(source.size());
                for (int32_t i = 0; i < count; ++i) {
                    benchmark::DoNotOptimize(item = source[i]);
                    sum += Fold(item);
                }
                return sum;
            });
        benchmark::DoNotOptimize(checksum);
        state.SetIterationTime(ours);
        state.counters["floor_ms"] = floor * 1e3;
        state.counters["ratio"] = ours / floor;
    }
}
BENCHMARK(BM_ReadItemByItem)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReaderFillThroughBuffer(benchmark::State& state) {
    const std::vector<FbxVec4>& source = Source();
    const size_t bytes = source.size() * sizeof(FbxVec4);
    for (auto _ : state) {
        uint64_t checksum = 0;
        const auto [ours, floor] = vuvuvu::bench::BestSecondsInTurns(
            5, checksum,
            [&] {
                FbxLayerChannelArray array(FbxValueType::Vector4);
                array.ReallocItems(kItems);
                void* buffer = array.GetBuffer(FbxLayerChannelArray::eReadWrite);
                std::memcpy(buffer, source.data(), bytes);
                array.ReleaseBuffer(buffer);
                FbxVec4 last;
                array.GetAt(kItems - 1, last);
                return Fold(last);
            },
            [&] {
                void* block = std::malloc(bytes);
                std::memcpy(block, source.data(), bytes);
                benchmark::DoNotOptimize(block);
                const uint64_t sum = Fold(static_cast<const FbxVec4*>(block)[kItems - 1]);
                std::free(block);
                return sum;
            });
        benchmark::DoNotOptimize(checksum);
        state.SetIterationTime(ours);
        state.counters["floor_ms"] = floor * 1e3;
        state.counters["ratio"] = ours / floor;
    }
}
BENCHMARK(BM_ReaderFillThroughBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
