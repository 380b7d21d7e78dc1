// Making N nodes in a scene, setting the translation, rotation and scaling of
// each, and destroying them, the second time round (warm), at N = 10,000,
// 100,000, 300,000 and 1,000,000; with the library's allocations per node and the heap
// bytes a node holds while it lives.
//
// The floor, timed in the same run, does the same with plain objects
// (FbxPlainObjects.h): a name and the node's 71 property values, nine of them
// set, each joined to the scene's member list, then freed. Times are processor
// time; the walks take turns. Targets: at most 10x the floor and 1.5 KiB per
// node, the time per node the same at every N.

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/FbxBenchTiming.h"
#include "bench/FbxPlainObjects.h"
#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;
using bench::PlainObject;

constexpr int kRepetitions = 5;
constexpr size_t kNodeValues = 71;

uint64_t gAllocations = 0;
FbxMallocHandler gMalloc;
FbxCallocHandler gCalloc;
FbxReallocHandler gRealloc;

void* CountedMalloc(size_t size) {
    ++gAllocations;
    return gMalloc(size);
}
void* CountedCalloc(size_t count, size_t size) {
    ++gAllocations;
    return gCalloc(count, size);
}
void* CountedRealloc(void* block, size_t size) {
    ++gAllocations;
    return gRealloc(block, size);
}

void SetVector(const FbxPropertyRef& property, double x, double y, double z) {
    const double values[3] = {x, y, z};
    property.SetValueTyped(values, FbxValueType::Vector, false);
}

// Makes and destroys the nodes; the heap bytes held at the peak, per node.
double Ours(FbxScene* scene, int count, double& bytesPerNode) {
    const size_t before = mallinfo2().uordblks;
    std::vector<FbxNode*> nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        FbxNode* node = FbxNode::CreateInContainer(scene, "node");
        SetVector(node->LclTranslation, i, 1.0, 2.0);
        SetVector(node->LclRotation, 3.0, i, 4.0);
        SetVector(node->LclScaling, 1.0, 1.0, i);
        nodes.push_back(node);
    }
    bytesPerNode = static_cast<double>(mallinfo2().uordblks - before) / count;
    double sum = 0.0;
    for (FbxNode* node : nodes) {
        sum += node->LclTranslation.GetDouble();
        FbxObject::Destroy(node);
    }
    return sum;
}

double Floor(int count) {
    auto* scene = new PlainObject("scene", 1);
    std::vector<PlainObject*> nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto* node = new PlainObject("node", kNodeValues);
        double* values = node->values.data();
        values[0] = i, values[1] = 1.0, values[2] = 2.0;
        values[3] = 3.0, values[4] = i, values[5] = 4.0;
        values[6] = 1.0, values[7] = 1.0, values[8] = i;
        bench::PlainConnect(*node, *scene);
        nodes.push_back(node);
    }
    double sum = 0.0;
    for (PlainObject* node : nodes) {
        sum += node->values[0];
        node->destinations.clear();
        bench::PlainDestroy(node);
    }
    scene->sources.clear();
    bench::PlainDestroy(scene);
    return sum;
}

}  // namespace

int main() {
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "scene");
    gMalloc = FbxSetMallocHandler(CountedMalloc);
    gCalloc = FbxSetCallocHandler(CountedCalloc);
    gRealloc = FbxSetReallocHandler(CountedRealloc);
    std::printf("%d repetitions (median [min, max]), warm; targets: ratio <= 10, <= 1536 bytes per node\n",
                kRepetitions);
    for (const int count : {10000, 100000, 300000, 1000000}) {
        double bytes = 0.0;
        double ours = Ours(scene, count, bytes);
        double floor = Floor(count);
        if (ours != floor) {
            std::printf("checksums differ: %.17g %.17g\n", ours, floor);
            return 1;
        }
        std::vector<double> floorTimes, oursTimes, ratios;
        uint64_t allocations = 0;
        for (int r = 0; r < kRepetitions; ++r) {
            const double f = bench::ProcessSeconds(floor, [&] { return Floor(count); });
            const uint64_t allocationsBefore = gAllocations;
            const double o = bench::ProcessSeconds(ours, [&] { return Ours(scene, count, bytes); });
            allocations = gAllocations - allocationsBefore;
            floorTimes.push_back(f);
            oursTimes.push_back(o);
            ratios.push_back(o / f);
        }
        const bench::Spread f = bench::SpreadOf(floorTimes), o = bench::SpreadOf(oursTimes),
                            q = bench::SpreadOf(ratios);
        std::printf(
            "  %6d nodes: floor %6.0f ns/node [%.0f, %.0f], ours %6.0f ns/node [%.0f, %.0f], ratio %5.1f "
            "[%.1f, %.1f]; %.1f allocations and %.0f bytes per node\n",
            count, f.median * 1e9 / count, f.low * 1e9 / count, f.high * 1e9 / count, o.median * 1e9 / count,
            o.low * 1e9 / count, o.high * 1e9 / count, q.median, q.low, q.high,
            static_cast<double>(allocations) / count, bytes);
    }
    FbxSetMallocHandler(gMalloc);
    FbxSetCallocHandler(gCalloc);
    FbxSetReallocHandler(gRealloc);
    manager->Destroy();
    return 0;
}
