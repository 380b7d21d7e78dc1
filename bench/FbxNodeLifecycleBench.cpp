// The life of N parented nodes in a scene, the second time round (warm), at
// N = 10,000, 100,000 and 1,000,000: each node made in the scene, put under its
// parent (chains of ten under the root node, every third link branching from
// the node two up), its translation, rotation and scaling set; then every node
// destroyed, in the order made. Destroying is also timed alone.
//
// The floor, timed in the same run, does the same with a plain struct: a name,
// the node's 71 property values inline (nine of them set), and its links in its
// parent's ordered children and in the scene's ordered member list; destroying
// takes it out of both lists, leaves its children without a parent and frees it. Both sides must end with the
// same sum of the values read back before each destroy. Times are processor
// time; the walks take turns, medians of the repetitions with the smallest and
// largest.
//
// Warm means the heap already holds the memory a round needs: glibc would give
// the freed top of the heap back to the system after each round, and which side
// then pays for fetching pages again depends only on whose blocks happen to sit
// at the top. Trimming is off for the whole run, on both sides.
//
// What a node costs while it lives is measured in a round of its own, untimed:
// the heap bytes in use (mallinfo2) and the allocations, counted through the
// library's memory handlers and a counting operator new, per node made.
//
// Targets: at every N the whole life and the destroying alone at most 10x the
// floor; a parented node at most 1.5 KiB and 4 allocations.

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "bench/FbxBenchTiming.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

// Every allocation of the process: the library's handlers (while counting) and
// operator new (always: one increment, on both sides). The program is single-threaded.
uint64_t gAllocations = 0;

}  // namespace

void* operator new(size_t size) {
    ++gAllocations;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return ::operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    ++gAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}

namespace {

using namespace vuvuvu;

constexpr int kRepetitions = 5;
constexpr int kChain = 10;
constexpr size_t kNodeValues = 71;

int ParentOf(int i) {
    if (i % kChain == 0) return -1;
    return (i % 3 == 0 && i % kChain > 1) ? i - 2 : i - 1;
}

double CpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

struct Round {
    double createSeconds = 0.0, destroySeconds = 0.0;
    double sum = 0.0;
    size_t bytesHeld = 0;  // heap in use at the peak, over the start
    uint64_t createAllocations = 0, destroyAllocations = 0;
};

// ---- ours

FbxMemoryHandlers gBefore;

void* CountedMalloc(size_t size) {
    ++gAllocations;
    return gBefore.malloc(size);
}
void* CountedCalloc(size_t count, size_t size) {
    ++gAllocations;
    return gBefore.calloc(count, size);
}
void* CountedRealloc(void* block, size_t size) {
    ++gAllocations;
    return gBefore.realloc(block, size);
}

// The library's allocations pass through the counters while one lives; they
// are off in the timed rounds, which see the library as it ships.
struct CountingHandlers {
    CountingHandlers() {
        gBefore = FbxGetMemoryHandlers();
        FbxSetMemoryHandlers({CountedMalloc, CountedCalloc, CountedRealloc, FbxGetMemoryHandlers().free});
    }
    ~CountingHandlers() { FbxSetMemoryHandlers(gBefore); }
};

void SetVector(const FbxPropertyRef& property, double x, double y, double z) {
    const double values[3] = {x, y, z};
    property.SetValueTyped(values, FbxValueType::Vector, false);
}

Round Ours(FbxScene* scene, int count) {
    Round round;
    std::vector<FbxNode*> nodes;
    nodes.reserve(size_t(count));
    FbxNode* root = scene->GetRootNode();
    const size_t bytesBefore = mallinfo2().uordblks;
    const uint64_t allocationsBefore = gAllocations;
    const double start = CpuSeconds();
    for (int i = 0; i < count; ++i) {
        FbxNode* node = FbxNode::CreateInContainer(scene, "node");
        const int parent = ParentOf(i);
        (parent < 0 ? root : nodes[size_t(parent)])->AddChild(node);
        SetVector(node->LclTranslation, i, 1.0, 2.0);
        SetVector(node->LclRotation, 3.0, i, 4.0);
        SetVector(node->LclScaling, 1.0, 1.0, i);
        nodes.push_back(node);
    }
    const double made = CpuSeconds();
    round.createAllocations = gAllocations - allocationsBefore;
    round.bytesHeld = mallinfo2().uordblks - bytesBefore;
    const uint64_t destroyAllocationsBefore = gAllocations;
    const double destroyStart = CpuSeconds();
    for (FbxNode* node : nodes) {
        round.sum += node->LclTranslation.GetDouble() + node->LclScaling.GetDouble();
        FbxObject::Destroy(node);
    }
    const double end = CpuSeconds();
    round.destroyAllocations = gAllocations - destroyAllocationsBefore;
    round.createSeconds = made - start;
    round.destroySeconds = end - destroyStart;
    return round;
}

// ---- the floor

struct PlainNode {
    std::string name;
    double values[kNodeValues] = {};
    PlainNode* parent = nullptr;
    PlainNode* firstChild = nullptr;
    PlainNode* lastChild = nullptr;
    PlainNode* previousSibling = nullptr;
    PlainNode* nextSibling = nullptr;
    PlainNode* previousMember = nullptr;
    PlainNode* nextMember = nullptr;

    explicit PlainNode(const char* nodeName) : name(nodeName) {}
};

// Children and the scene's members in the order they came, each taken out in
// constant time.
struct PlainScene {
    PlainNode root{"root"};
    PlainNode* firstMember = nullptr;
    PlainNode* lastMember = nullptr;

    void Add(PlainNode* node, PlainNode* parent) {
        node->previousMember = lastMember;
        (lastMember ? lastMember->nextMember : firstMember) = node;
        lastMember = node;
        node->parent = parent;
        node->previousSibling = parent->lastChild;
        (parent->lastChild ? parent->lastChild->nextSibling : parent->firstChild) = node;
        parent->lastChild = node;
    }
    void Destroy(PlainNode* node) {
        if (PlainNode* parent = node->parent) {
            (node->previousSibling ? node->previousSibling->nextSibling : parent->firstChild) =
                node->nextSibling;
            (node->nextSibling ? node->nextSibling->previousSibling : parent->lastChild) =
                node->previousSibling;
        }
        for (PlainNode* child = node->firstChild; child;) {
            PlainNode* next = child->nextSibling;
            child->parent = child->previousSibling = child->nextSibling = nullptr;
            child = next;
        }
        (node->previousMember ? node->previousMember->nextMember : firstMember) = node->nextMember;
        (node->nextMember ? node->nextMember->previousMember : lastMember) = node->previousMember;
        delete node;
    }
};

Round Floor(int count) {
    Round round;
    PlainScene scene;
    std::vector<PlainNode*> nodes;
    nodes.reserve(size_t(count));
    const size_t bytesBefore = mallinfo2().uordblks;
    const uint64_t allocationsBefore = gAllocations;
    const double start = CpuSeconds();
    for (int i = 0; i < count; ++i) {
        auto* node = new PlainNode("node");
        const int parent = ParentOf(i);
        scene.Add(node, parent < 0 ? &scene.root : nodes[size_t(parent)]);
        double* values = node->values;
        values[0] = i, values[1] = 1.0, values[2] = 2.0;
        values[3] = 3.0, values[4] = i, values[5] = 4.0;
        values[6] = 1.0, values[7] = 1.0, values[8] = i;
        nodes.push_back(node);
    }
    const double made = CpuSeconds();
    round.createAllocations = gAllocations - allocationsBefore;
    round.bytesHeld = mallinfo2().uordblks - bytesBefore;
    const uint64_t destroyAllocationsBefore = gAllocations;
    const double destroyStart = CpuSeconds();
    for (PlainNode* node : nodes) {
        round.sum += node->values[0] + node->values[6];
        scene.Destroy(node);
    }
    const double end = CpuSeconds();
    round.destroyAllocations = gAllocations - destroyAllocationsBefore;
    round.createSeconds = made - start;
    round.destroySeconds = end - destroyStart;
    return round;
}

// "median [min, max]" of a list of values scaled by `scale`, as text.
std::string Spread(const std::vector<double>& values, double scale, int decimals) {
    const bench::Spread s = bench::SpreadOf(values);
    char text[96];
    std::snprintf(text, sizeof text, "%.*f [%.*f, %.*f]", decimals, s.median * scale, decimals, s.low * scale,
                  decimals, s.high * scale);
    return text;
}

}  // namespace

int main() {
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "scene");
    std::printf(
        "parented nodes (chains of %d under the root), %d repetitions, warm, processor time: median [min, "
        "max]\n"
        "targets: whole life and destroying alone <= 10x the floor at every N; <= 1536 bytes and <= 4 "
        "allocations per node\n",
        kChain, kRepetitions);
    // One round of each side before anything is measured; at every N the round
    // that counts what a node holds also warms both sides for that N.
    if (Ours(scene, 10000).sum != Floor(10000).sum) return 1;
    for (const int count : {10000, 100000, 1000000}) {
        Round counted;
        {
            CountingHandlers counting;
            counted = Ours(scene, count);
        }
        const Round floorCounted = Floor(count);
        std::vector<double> floorTimes, oursTimes, ratios, floorDestroy, oursDestroy, destroyRatios;
        for (int r = 0; r < kRepetitions; ++r) {
            const Round f = Floor(count);
            const Round o = Ours(scene, count);
            if (o.sum != f.sum) {
                std::printf("checksums differ: %.17g %.17g\n", o.sum, f.sum);
                return 1;
            }
            floorTimes.push_back(f.createSeconds + f.destroySeconds);
            oursTimes.push_back(o.createSeconds + o.destroySeconds);
            ratios.push_back(oursTimes.back() / floorTimes.back());
            floorDestroy.push_back(f.destroySeconds);
            oursDestroy.push_back(o.destroySeconds);
            destroyRatios.push_back(o.destroySeconds / f.destroySeconds);
        }
        const double perNode = 1e9 / count;
        const double ratio = bench::SpreadOf(ratios).median,
                     destroyRatio = bench::SpreadOf(destroyRatios).median;
        const double bytes = double(counted.bytesHeld) / count;
        const double allocations = double(counted.createAllocations) / count;
        std::printf("  %7d nodes\n", count);
        std::printf("    whole life: floor %s ns/node, ours %s ns/node, ratio %s  target <= 10%s\n",
                    Spread(floorTimes, perNode, 0).c_str(), Spread(oursTimes, perNode, 0).c_str(),
                    Spread(ratios, 1.0, 1).c_str(), ratio <= 10.0 ? "" : "  (not met)");
        std::printf("    destroying: floor %s ns/node, ours %s ns/node, ratio %s  target <= 10%s\n",
                    Spread(floorDestroy, perNode, 0).c_str(), Spread(oursDestroy, perNode, 0).c_str(),
                    Spread(destroyRatios, 1.0, 1).c_str(), destroyRatio <= 10.0 ? "" : "  (not met)");
        std::printf(
            "    per node: ours %.0f bytes (target <= 1536%s) in %.2f allocations (target <= 4%s), %.2f more "
            "in destroying; floor %.0f bytes in %.2f allocations\n",
            bytes, bytes <= 1536.0 ? "" : ", not met", allocations, allocations <= 4.0 ? "" : ", not met",
            double(counted.destroyAllocations) / count, double(floorCounted.bytesHeld) / count,
            double(floorCounted.createAllocations) / count);
    }
    manager->Destroy();
    return 0;
}
