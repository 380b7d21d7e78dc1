// Destroying a scene: N objects, each a source of the scene (half of them nodes,
// each with an attribute of its own that is also a member of the scene), go when
// the scene goes. The scene destroys its members from the front of its list, so
// every step must stay near constant time however long the list still is: the
// time per object should not grow with N.
//
// The floor, timed in the same run, tears down the same scene held the plain way
// (FbxPlainObjects.h: a name and a property value per object, the same
// connections): member by member from the front, each taken out of its
// neighbours' lists and freed; the scene's own list goes last, whole. The ratio
// is ours / floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/FbxPlainObjects.h"
#include "vuvuvu/base/text/internal/FbxNamePool.h"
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
        FbxObject::ClassId =
            registry.AddClassRecord(types, "FbxObject", FbxClassHandle(), FbxObject::Allocate, "Object");
        Scene::ClassId =
            registry.AddClassRecord(types, "FbxScene", FbxObject::ClassId, Scene::Allocate, "Scene");
        Node::ClassId =
            registry.AddClassRecord(types, "FbxNode", FbxObject::ClassId, Node::Allocate, "Model");
        Attribute::ClassId = registry.AddClassRecord(types, "FbxNodeAttribute", FbxObject::ClassId,
                                                     Attribute::Allocate, "NodeAttribute");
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

using vuvuvu::bench::PlainObject;

// The same members held the plain way, the scene first.
std::vector<PlainObject*> PopulatePlain(int count) {
    std::vector<PlainObject*> members;
    members.reserve(size_t(count) + 1);
    auto* scene = new PlainObject("scene", 1);
    members.push_back(scene);
    while (static_cast<int>(members.size()) < count + 1) {
        auto* node = new PlainObject("member", 1);
        auto* attribute = new PlainObject("member", 1);
        vuvuvu::bench::PlainConnect(*attribute, *node);
        vuvuvu::bench::PlainConnect(*node, *scene);
        vuvuvu::bench::PlainConnect(*attribute, *scene);
        members.push_back(node);
        members.push_back(attribute);
    }
    return members;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DestroyScene(benchmark::State& state) {
    static Classes classes;
    const int count = static_cast<int>(state.range(0));
    double ours = 1e30;
    double floor = 1e30;
    // The best of three runs of each, taking turns; building is not timed.
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            FbxObject* scene = Make<Scene>();
            Populate(count, scene);
            auto start = std::chrono::steady_clock::now();
            FbxObject::Destroy(scene);
            ours = std::min(ours, Seconds(start));

            std::vector<PlainObject*> plain = PopulatePlain(count);
            start = std::chrono::steady_clock::now();
            vuvuvu::bench::PlainDestroyScene(plain);
            floor = std::min(floor, Seconds(start));
        }
    }
    state.counters["ns_per_object"] = ours * 1e9 / count;
    state.counters["floor_ns_per_object"] = floor * 1e9 / count;
    state.counters["ratio"] = ours / floor;
}

}  // namespace

BENCHMARK(BM_DestroyScene)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
