// Sampling animation as the converter does: 10,000 cubic auto curves of 200 keys
// each, every one sampled over its key span at 60 frames per second in increasing
// time through KFCurve::ValueAtTime with a hint. Sequential sampling must cost a
// constant amount per sample however long the curve is.
//
// The floor, timed in the same run, walks the same keys kept as flat arrays of
// times and cubic Bezier control values (made once from the curve's own key
// slopes, as the curve makes them) with a cursor, and evaluates the same cubic
// in the same arithmetic (each level a double lerp rounded to float); both sums
// are checked equal. The ratio is
// ours / floor (target: at most 5).
//
// The same curves held by scene objects are sampled through FbxAnimCurve::Evaluate
// and, three channels at a time, through FbxAnimCurveNode::EvaluateChannels; the
// floor of both is sampling their stores directly over the same times (target:
// at most 1.2): library code, so says the output; the ratio is the objects' cost
// above their stores.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace {

using vuvuvu::FbxOwned;
using vuvuvu::FbxTimeValue;
using vuvuvu::KFCurve;
using Clock = std::chrono::steady_clock;

constexpr int kCurves = 10000;
constexpr int kKeys = 200;
constexpr int64_t kTicksPerFrame = FbxTimeValue::kTicksPerSecond / 60;

// Key k's time and value, and the inner control values of the segment after it.
struct FlatCurve {
    std::vector<int64_t> times;
    std::vector<float> values;
    std::vector<float> after;   // p1
    std::vector<float> before;  // p2
};

// The segment controls of unweighted cubic keys, as the curve computes them.
void AddControls(const KFCurve& curve, FlatCurve& flat) {
    for (int k = 0; k + 1 < kKeys; ++k) {
        const double seconds = static_cast<double>(flat.times[k + 1] - flat.times[k]) /
                               static_cast<double>(FbxTimeValue::kTicksPerSecond);
        const float span = static_cast<float>(seconds);
        const float d0 = curve.KeyRightDerivative(k);
        const float d1 = curve.KeyLeftDerivative(k + 1);
        flat.after.push_back(flat.values[k] + static_cast<float>(static_cast<double>(d0 * span) / 3.0));
        flat.before.push_back(flat.values[k + 1] - static_cast<float>(static_cast<double>(d1 * span) / 3.0));
    }
}

// Each level formed in double precision and rounded to float once, as the curve does.
float Lerp(float a, float b, double u) {
    return static_cast<float>(a + (static_cast<double>(b) - a) * u);
}

float BezierAt(float p0, float p1, float p2, float p3, double u) {
    const float a = Lerp(p0, p1, u);
    const float b = Lerp(p1, p2, u);
    const float c = Lerp(p2, p3, u);
    return Lerp(Lerp(a, b, u), Lerp(b, c, u), u);
}

struct Scene {
    std::vector<FbxOwned<KFCurve>> curves;
    std::vector<FlatCurve> flat;
};

// Keys about a tenth of a second apart with some jitter, random values, all with
// the default attribute (cubic, auto, time-independent), as files mostly hold them.
Scene& TheScene() {
    static Scene scene = [] {
        KFCurve::InitKeyPools();
        Scene made;
        std::mt19937 random(19);
        std::uniform_int_distribution<int64_t> gap(FbxTimeValue::kTicksPerSecond / 20,
                                                   FbxTimeValue::kTicksPerSecond * 3 / 20);
        std::uniform_real_distribution<float> value(-10.0f, 10.0f);
        const vuvuvu::KFCurveKeyAttribute& defaults = KFCurve::DefaultAttributeContents();
        const vuvuvu::KFCurveKeyAttributeContents contents = {defaults.flags, defaults.data0, defaults.data1,
                                                              defaults.WeightWord(), defaults.VelocityWord()};
        for (int c = 0; c < kCurves; ++c) {
            FbxOwned<KFCurve> curve = KFCurve::Create();
            FlatCurve flat;
            curve->ReserveKeys(kKeys, true);
            curve->BeginKeyEdit();  // the end of the edit folds the equal attributes into one
            int64_t time = 0;
            for (int k = 0; k < kKeys; ++k) {
                const float keyValue = value(random);
                curve->FillKey(k, vuvuvu::FbxTimeValue(time), keyValue);
                curve->KeySetAttribute(k, contents);
                flat.times.push_back(time);
                flat.values.push_back(keyValue);
                time += gap(random);
            }
            curve->EndKeyEdit();
            AddControls(*curve, flat);
            made.curves.push_back(std::move(curve));
            made.flat.push_back(std::move(flat));
        }
        return made;
    }();
    return scene;
}

double SampleCurves(const Scene& scene, double& checksum) {
    const auto start = Clock::now();
    double sum = 0.0;
    for (const FbxOwned<KFCurve>& curve : scene.curves) {
        const int64_t last = curve->GetKeyTime(kKeys - 1).Ticks();
        int32_t hint = 0;
        for (int64_t t = curve->GetKeyTime(0).Ticks(); t <= last; t += kTicksPerFrame) {
            sum += curve->ValueAtTime(FbxTimeValue(t), &hint);
        }
    }
    checksum = sum;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double SampleFlat(const Scene& scene, double& checksum) {
    const auto start = Clock::now();
    double sum = 0.0;
    for (const FlatCurve& curve : scene.flat) {
        const int64_t* times = curve.times.data();
        const float* values = curve.values.data();
        const int64_t last = times[kKeys - 1];
        int key = 0;
        for (int64_t t = times[0]; t <= last; t += kTicksPerFrame) {
            while (key < kKeys - 2 && times[key + 1] < t) ++key;
            if (t == times[key] || t == times[key + 1]) {
                sum += t == times[key] ? values[key] : values[key + 1];
                continue;
            }
            const double from =
                static_cast<double>(t - times[key]) / static_cast<double>(FbxTimeValue::kTicksPerSecond);
            const double span = static_cast<double>(times[key + 1] - times[key]) /
                                static_cast<double>(FbxTimeValue::kTicksPerSecond);
            // The curve's fractional key index, less its key.
            const double u = (key + from / span) - key;
            sum += BezierAt(values[key], curve.after[key], curve.before[key], values[key + 1], u);
        }
    }
    checksum = sum;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SampleCubicAutoCurves(benchmark::State& state) {
    const Scene& scene = TheScene();
    for (auto _ : state) {
        double ours = 0.0;
        double flat = 0.0;
        const double seconds = SampleCurves(scene, ours);
        const double floor = SampleFlat(scene, flat);
        benchmark::DoNotOptimize(ours + flat);
        if (std::fabs(ours - flat) > 1e-9 * std::fabs(flat)) {
            state.SkipWithError("the curve and its floor sample different values");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["floor_ms"] = floor * 1e3;
        state.counters["ratio"] = seconds / floor;
    }
}

BENCHMARK(BM_SampleCubicAutoCurves)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

constexpr int kChannels = 3;

// The scene's curves copied into curve objects, grouped three by three under
// curve nodes; the manager lives as long as the process.
struct ObjectScene {
    vuvuvu::FbxObjectManager* manager = nullptr;
    std::vector<vuvuvu::FbxAnimCurve*> curves;
    std::vector<vuvuvu::FbxAnimCurveNode*> nodes;
};

ObjectScene& TheObjectScene() {
    static ObjectScene scene = [] {
        const Scene& stores = TheScene();
        ObjectScene made;
        made.manager = vuvuvu::FbxObjectManager::Create();
        const char* const names[kChannels] = {"X", "Y", "Z"};
        for (int c = 0; c + kChannels <= kCurves; c += kChannels) {
            vuvuvu::FbxAnimCurveNode* node = vuvuvu::FbxAnimCurveNode::Create(made.manager, "T");
            for (int i = 0; i < kChannels; ++i) {
                vuvuvu::FbxAnimCurve* curve = vuvuvu::FbxAnimCurve::Create(made.manager, "");
                curve->GetKFCurve()->CopyFrom(*stores.curves[c + i], true);
                vuvuvu::FbxPropertyRef::FindOrCreate(node->ChannelCompound(), vuvuvu::FbxNumberDataType,
                                                     names[i], "", false, nullptr);
                node->AttachCurve(curve, i);
                made.curves.push_back(curve);
            }
            made.nodes.push_back(node);
        }
        return made;
    }();
    return scene;
}

double SampleCurveObjects(const ObjectScene& scene, double& checksum) {
    const auto start = Clock::now();
    double sum = 0.0;
    for (vuvuvu::FbxAnimCurve* curve : scene.curves) {
        const int64_t last = curve->KeyTime(kKeys - 1).Ticks();
        int32_t hint = 0;
        for (int64_t t = curve->KeyTime(0).Ticks(); t <= last; t += kTicksPerFrame) {
            sum += curve->Evaluate(FbxTimeValue(t), &hint);
        }
    }
    checksum = sum;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double SampleCurveStores(const ObjectScene& scene, double& checksum) {
    const auto start = Clock::now();
    double sum = 0.0;
    for (vuvuvu::FbxAnimCurve* curve : scene.curves) {
        const KFCurve& store = *static_cast<vuvuvu::FbxAnimCurveKFCurve*>(curve)->Store();
        const int64_t last = store.GetKeyTime(kKeys - 1).Ticks();
        int32_t hint = 0;
        for (int64_t t = store.GetKeyTime(0).Ticks(); t <= last; t += kTicksPerFrame) {
            sum += store.ValueAtTime(FbxTimeValue(t), &hint);
        }
    }
    checksum = sum;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Over the first channel's key span.
double SampleNodes(const ObjectScene& scene, double& checksum) {
    const auto start = Clock::now();
    double sum = 0.0;
    double out[kChannels];
    for (size_t n = 0; n < scene.nodes.size(); ++n) {
        const vuvuvu::FbxAnimCurve* first = scene.curves[n * kChannels];
        const int64_t last = first->KeyTime(kKeys - 1).Ticks();
        for (int64_t t = first->KeyTime(0).Ticks(); t <= last; t += kTicksPerFrame) {
            scene.nodes[n]->EvaluateChannels(out, kChannels, FbxTimeValue(t));
            sum += out[0] + out[1] + out[2];
        }
    }
    checksum = sum;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double SampleNodeStores(const ObjectScene& scene, double& checksum) {
    const auto start = Clock::now();
    double sum = 0.0;
    for (size_t n = 0; n < scene.nodes.size(); ++n) {
        const KFCurve* stores[kChannels];
        for (int i = 0; i < kChannels; ++i) {
            stores[i] = static_cast<vuvuvu::FbxAnimCurveKFCurve*>(scene.curves[n * kChannels + i])->Store();
        }
        int32_t hints[kChannels] = {};
        const int64_t last = stores[0]->GetKeyTime(kKeys - 1).Ticks();
        for (int64_t t = stores[0]->GetKeyTime(0).Ticks(); t <= last; t += kTicksPerFrame) {
            for (int i = 0; i < kChannels; ++i) sum += stores[i]->ValueAtTime(FbxTimeValue(t), &hints[i]);
        }
    }
    checksum = sum;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <double (*Ours)(const ObjectScene&, double&), double (*Floor)(const ObjectScene&, double&)>
void SampleAgainstStores(benchmark::State& state) {
    const ObjectScene& scene = TheObjectScene();
    for (auto _ : state) {
        double ours = 0.0;
        double direct = 0.0;
        const double seconds = Ours(scene, ours);
        const double floor = Floor(scene, direct);
        benchmark::DoNotOptimize(ours + direct);
        state.SetIterationTime(seconds);
        state.counters["floor_ms"] = floor * 1e3;
        state.counters["ratio"] = seconds / floor;
    }
    state.SetLabel("floor samples the library's curve stores");
}

void BM_SampleThroughCurveObjects(benchmark::State& state) {
    SampleAgainstStores<SampleCurveObjects, SampleCurveStores>(state);
}

void BM_SampleThroughCurveNodes(benchmark::State& state) {
    SampleAgainstStores<SampleNodes, SampleNodeStores>(state);
}

BENCHMARK(BM_SampleThroughCurveObjects)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_SampleThroughCurveNodes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
