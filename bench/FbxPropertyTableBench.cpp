// A scene's worth of objects of one class: a million tables instancing one class
// template of 40 properties (standing for the objects, which arrive later), each
// overriding one property and reading three (the overridden one and two inherited),
// then all destroyed again.
//
// A second case asks handles of those objects whether they are valid: three handles
// an object (the overridden property and two inherited), each asking whether its
// table's chain holds its id; the floor asks the object's map, then the template's.
//
// The floor, timed in the same run, does the same work with a plain
// std::unordered_map per object holding only its override, reads falling back to a
// std::unordered_map of the template's values. The ratio is ours / floor. The
// counters also give the allocations per object of ours (through the library's
// memory handlers) and the bytes the class template costs each object: none.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/text/internal/FbxNamePool.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxPropertyTable.h"

namespace {

using vuvuvu::FbxOwned;
using vuvuvu::FbxPropertyTable;
using vuvuvu::FbxValueType;
using Clock = std::chrono::steady_clock;

constexpr int kObjects = 1000000;
constexpr int kProperties = 40;

template <typename Work>
double Seconds(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

uint64_t gAllocations = 0;
void* CountingMalloc(size_t size) {
    ++gAllocations;
    return std::malloc(size);
}
void* CountingRealloc(void* block, size_t size) {
    ++gAllocations;
    return std::realloc(block, size);
}

struct Template {
    FbxOwned<FbxPropertyTable> table;
    std::vector<int32_t> ids;
};

Template MakeTemplate() {
    Template made{FbxPropertyTable::CreateRootTable("FbxThing", FbxValueType{}), {}};
    for (int i = 0; i < kProperties; ++i) {
        std::string name = "Property";
        name += std::to_string(i);
        const int32_t id = made.table->AddCodedChild(0, name.c_str(), FbxValueType::Number);
        const double value = i;
        made.table->SetValue(id, &value, FbxValueType::Number, false);
        made.ids.push_back(id);
    }
    return made;
}

// Which property object i overrides and which two it reads besides.
int32_t Pick(const std::vector<int32_t>& ids, int i, int offset) {
    return ids[(i * 7 + offset) % kProperties];
}

double FloorSeconds(const std::vector<int32_t>& ids, double& checksum) {
    std::unordered_map<int32_t, double> templateValues;
    for (int i = 0; i < kProperties; ++i) templateValues.emplace(ids[i], double(i));
    auto read = [&](const std::unordered_map<int32_t, double>& own, int32_t id) {
        auto found = own.find(id);
        return found != own.end() ? found->second : templateValues.find(id)->second;
    };
    return Seconds([&] {
        std::vector<std::unordered_map<int32_t, double>> objects(kObjects);
        for (int i = 0; i < kObjects; ++i) objects[i].emplace(Pick(ids, i, 0), 1000.0 + i);
        double sum = 0;
        for (int i = 0; i < kObjects; ++i) {
            sum += read(objects[i], Pick(ids, i, 0)) + read(objects[i], Pick(ids, i, 1)) +
                   read(objects[i], Pick(ids, i, 2));
        }
        checksum = sum;
        benchmark::DoNotOptimize(objects.data());
    });
}

void BM_PropertyTables1M(benchmark::State& state) {
    vuvuvu::FbxNamePool::Create();
    Template classTemplate = MakeTemplate();
    const std::vector<int32_t>& ids = classTemplate.ids;
    for (auto _ : state) {
        double ours = 0;
        double floorSum = 0;
        uint64_t allocations = 0;
        const double oursSeconds = Seconds([&] {
            vuvuvu::FbxMemoryHandlers counting = vuvuvu::FbxGetMemoryHandlers();
            counting.malloc = CountingMalloc;
            counting.realloc = CountingRealloc;
            const vuvuvu::FbxMemoryHandlers previous = vuvuvu::FbxGetMemoryHandlers();
            vuvuvu::FbxSetMemoryHandlers(counting);
            gAllocations = 0;
            std::vector<FbxOwned<FbxPropertyTable>> objects;
            objects.reserve(kObjects);
            for (int i = 0; i < kObjects; ++i) {
                objects.push_back(FbxPropertyTable::CreateInstanceTable(*classTemplate.table));
                const double value = 1000.0 + i;
                objects.back()->SetValue(Pick(ids, i, 0), &value, FbxValueType::Number, true);
            }
            double sum = 0;
            for (int i = 0; i < kObjects; ++i) {
                for (int offset = 0; offset < 3; ++offset) {
                    double value;
                    objects[i]->GetValue(Pick(ids, i, offset), &value, FbxValueType::Number);
                    sum += value;
                }
            }
            ours = sum;
            allocations = gAllocations;
            vuvuvu::FbxSetMemoryHandlers(previous);
        });
        const double floorSeconds = FloorSeconds(ids, floorSum);
        if (ours != floorSum) state.SkipWithError("ours and the floor read different values");
        if (classTemplate.table->GetInstanceCount() != 0) state.SkipWithError("instances left behind");
        state.SetIterationTime(oursSeconds);
        state.counters["floor_ms"] = floorSeconds * 1e3;
        state.counters["ratio"] = oursSeconds / floorSeconds;
        state.counters["allocs_per_object"] = double(allocations) / kObjects;
    }
}

BENCHMARK(BM_PropertyTables1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_PropertyHandleValidity1M(benchmark::State& state) {
    vuvuvu::FbxNamePool::Create();
    Template classTemplate = MakeTemplate();
    const std::vector<int32_t>& ids = classTemplate.ids;
    std::vector<FbxOwned<FbxPropertyTable>> objects;
    objects.reserve(kObjects);
    std::vector<std::unordered_map<int32_t, double>> floorObjects(kObjects);
    std::unordered_map<int32_t, double> floorTemplate;
    for (int i = 0; i < kProperties; ++i) floorTemplate.emplace(ids[i], double(i));
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(FbxPropertyTable::CreateInstanceTable(*classTemplate.table));
        const double value = 1000.0 + i;
        objects.back()->SetValue(Pick(ids, i, 0), &value, FbxValueType::Number, true);
        floorObjects[i].emplace(Pick(ids, i, 0), value);
    }
    for (auto _ : state) {
        int64_t valid = 0;
        const double oursSeconds = Seconds([&] {
            for (int i = 0; i < kObjects; ++i) {
                for (int offset = 0; offset < 3; ++offset)
                    valid += vuvuvu::FbxPropertyRef(objects[i].get(), Pick(ids, i, offset)).IsValid();
            }
            benchmark::DoNotOptimize(valid);
        });
        int64_t floorValid = 0;
        const double floorSeconds = Seconds([&] {
            for (int i = 0; i < kObjects; ++i) {
                for (int offset = 0; offset < 3; ++offset) {
                    const int32_t id = Pick(ids, i, offset);
                    floorValid += floorObjects[i].count(id) || floorTemplate.count(id);
                }
            }
            benchmark::DoNotOptimize(floorValid);
        });
        if (valid != floorValid || valid != 3 * int64_t{kObjects})
            state.SkipWithError("ours and the floor found different handles valid");
        state.SetIterationTime(oursSeconds);
        state.counters["floor_ms"] = floorSeconds * 1e3;
        state.counters["ratio"] = oursSeconds / floorSeconds;
    }
}

BENCHMARK(BM_PropertyHandleValidity1M)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
