// Destroying a scene: N objects, each a source of the scene (half of them nodes,
// each with an attribute of its own that is also a member of the scene), go when
// the scene goes. The scene destroys its members from the front of its list, so
// every step must stay near constant time however long the list still is: the
// time per object should not grow with N.
//
// The floor, timed in the same run, destroys the same objects one by one from the
// back without a scene: each teardown then only drops its own connections. The
// ratio is ours / floor.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "vuvuvu/base/FbxNamePool.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectFilter.h"

namespace {

using vuvuvu::FbxClassHandle;
using vuvuvu::FbxObject;
using vuvuvu::FbxObjectManager;

template <int Tag>
class Member : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<Member>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};
template <int Tag>
FbxClassHandle Member<Tag>::ClassId;

using Scene = Member<0>;
using Node = Member<1>;
using Attribute = Member<2>;

struct Classes {
    Classes() {
        vuvuvu::FbxNamePool::Create();
        FbxObject::ClassId = registry.AddClassRecord(types, "FbxObject", FbxClassHandle(), FbxObject::Allocate, "Object");
        Scene::ClassId = registry.AddClassRecord(types, "FbxScene", FbxObject::ClassId, Scene::Allocate, "Scene");
        Node::ClassId = registry.AddClassRecord(types, "FbxNode", FbxObject::ClassId, Node::Allocate, "Model");
        Attribute::ClassId =
            registry.AddClassRecord(types, "FbxNodeAttribute", FbxObject::ClassId, Attribute::Allocate, "NodeAttribute");
    }
    vuvuvu::FbxClassRegistry registry;
    vuvuvu::FbxClassTypeTree types;
};

template <typename T>
FbxObject* Make() {
    FbxObject* object = T::ClassId.Instantiate(nullptr, "member", nullptr);
    object->SetRuntimeClassHandle(T::ClassId);
    return object;
}

// N members; with a scene, every member is its source.
std::vector<FbxObject*> Populate(int count, FbxObject* scene) {
    std::vector<FbxObject*> members;
    members.reserve(count);
    while (static_cast<int>(members.size()) < count) {
        FbxObject* node = Make<Node>();
        FbxObject* attribute = Make<Attribute>();
        node->AttachSourceObject(attribute);
        members.push_back(node);
        members.push_back(attribute);
        if (scene) {
            scene->AttachSourceObject(node);
            scene->AttachSourceObject(attribute);
        }
    }
    return members;
}

// The best of a few runs of the destruction alone; building is not timed.
template <typename Destroy>
double BestDestroySeconds(int count, bool withScene, Destroy destroy) {
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        FbxObject* scene = withScene ? Make<Scene>() : nullptr;
        std::vector<FbxObject*> members = Populate(count, scene);
        const auto start = std::chrono::steady_clock::now();
        destroy(scene, members);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    return best;
}

void BM_DestroyScene(benchmark::State& state) {
    static Classes classes;
    const int count = static_cast<int>(state.range(0));
    double ours = 0;
    double floor = 0;
    for (auto _ : state) {
        ours = BestDestroySeconds(count, true, [](FbxObject* scene, std::vector<FbxObject*>&) {
            FbxObject::Destroy(scene);
        });
        floor = BestDestroySeconds(count, false, [](FbxObject*, std::vector<FbxObject*>& members) {
            for (auto it = members.rbegin(); it != members.rend(); ++it) FbxObject::Destroy(*it);
        });
    }
    state.counters["ns_per_object"] = ours * 1e9 / count;
    state.counters["floor_ns_per_object"] = floor * 1e9 / count;
    state.counters["ratio"] = ours / floor;
}

}  // namespace

BENCHMARK(BM_DestroyScene)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
