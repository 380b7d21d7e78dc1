// Global transforms of a 10,000-node hierarchy (chains of 10 under the root
// node, some nodes with two children) at 100 times through
// FbxNode::EvaluateTransformAt, in two scenes built alike: one with every fifth
// node animated (linear curves on its translation, cubic curves with set slopes
// on its rotation, 30 keys each), one with no animation at all.
//
// The floor, timed in the same run, is a fully plain loop that calls nothing of
// the library: the nodes as plain structs in flat arrays, parents first, each
// animated channel as plain arrays of key times, values and cubic control
// values, read at each time with a cursor and interpolated with the curve
// store's own arithmetic (the fractional index, the linear blend formed in
// double, the Bezier levels each rounded to float), then Euler XYZ rotation,
// T.R.S composed with the parent's global matrix. Scalings are uniform, where
// the default inherit type's composition and the plain product agree. Before
// any timing, every node's global matrix at every time is checked equal to the
// library's within 1e-12 of max(1, |element|). Times are processor time; the
// walks take turns.
//
//   animated, time by time: every node at one time, then the next (target <= 5x floor)
//   animated, node by node: every time of one node, then the next node, as a
//                           converter sampling bone by bone does (target <= 1.5x
//                           time by time)
//   static, time by time:   the scene without animation (target <= 3x its floor,
//                           the same plain loop without curves)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "bench/FbxBenchTiming.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

constexpr int kNodes = 10000;
constexpr int kChain = 10;
constexpr int kTimes = 100;
constexpr int kKeys = 30;
constexpr int kRepetitions = 5;
constexpr int64_t kTicksPerSecond = 141120000;
constexpr double kRadiansPerDegree = 0.017453292519943295;

int64_t TicksAt(int i) {
    return kTicksPerSecond * 4 * i / kTimes;
}

int64_t KeyTicks(int k) {
    return kTicksPerSecond * 4 * k / (kKeys - 1);
}

// ---- the floor's scene: plain structs, nothing of the library

// A channel's keys, one run of the scene's flat key array; for a cubic channel
// each key also holds its segment's two inner control values, made once from
// the keys' slopes as the curve store makes them.
struct PlainKey {
    int64_t time;
    float value, control1, control2;
};

struct PlainCurve {
    int32_t first, count;
    bool cubic;
};

struct PlainNode {
    int parent;  // -1 for the root node's children
    double translation[3], rotation[3], scaling;
    int channels[6];  // translation x y z, rotation x y z: index into the curves, or -1
};

// Row-vector affine matrix: rows 0..2 the rotation and scaling block, row 3 the translation.
struct PlainMatrix {
    double m[4][3];
};

struct PlainScene {
    std::vector<PlainNode> nodes;  // parents before children
    std::vector<PlainCurve> curves;
    std::vector<PlainKey> keys;
};

float LerpRounded(float a, float b, double u) {
    return static_cast<float>(a + (static_cast<double>(b) - a) * u);
}

// The curve's value at time t, its cursor the last key at or before the last time read.
float PlainValue(const PlainCurve& curve, const PlainKey* keys, int64_t t, int32_t& cursor) {
    const PlainKey* key = keys + curve.first;
    const int32_t last = curve.count - 1;
    int32_t d = cursor;
    if (key[d].time > t) {
        if (t <= key[0].time) {
            cursor = 0;
            return key[0].value;
        }
        d = 0;
    }
    while (d < last && key[d + 1].time <= t) ++d;
    cursor = d;
    if (d == last || key[d].time == t) return key[d].value;
    const double tps = static_cast<double>(kTicksPerSecond);
    const double index = d + (static_cast<double>(t - key[d].time) / tps) /
                                 (static_cast<double>(key[d + 1].time - key[d].time) / tps);
    const double u = index - d;
    const float p0 = key[d].value, p3 = key[d + 1].value;
    if (!curve.cubic) return static_cast<float>(p0 + (static_cast<double>(p3) - p0) * u);
    const float p1 = key[d].control1, p2 = key[d].control2;
    const float a = LerpRounded(p0, p1, u), b = LerpRounded(p1, p2, u), c = LerpRounded(p2, p3, u);
    return LerpRounded(LerpRounded(a, b, u), LerpRounded(b, c, u), u);
}

// The global matrices of every node at one time, parents first.
void PlainGlobals(const PlainScene& scene, int64_t t, std::vector<PlainMatrix>& globals,
                  std::vector<int32_t>& cursors) {
    const PlainKey* keys = scene.keys.data();
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        const PlainNode& node = scene.nodes[i];
        double tr[3], r[3];
        for (int c = 0; c < 3; ++c) {
            const int tc = node.channels[c], rc = node.channels[c + 3];
            tr[c] = tc < 0 ? node.translation[c]
                           : PlainValue(scene.curves[size_t(tc)], keys, t, cursors[size_t(tc)]);
            r[c] = rc < 0 ? node.rotation[c]
                          : PlainValue(scene.curves[size_t(rc)], keys, t, cursors[size_t(rc)]);
        }
        const double x = r[0] * kRadiansPerDegree, y = r[1] * kRadiansPerDegree, z = r[2] * kRadiansPerDegree;
        const double cx = std::cos(x), sx = std::sin(x);
        const double cy = std::cos(y), sy = std::sin(y);
        const double cz = std::cos(z), sz = std::sin(z);
        const double s = node.scaling;
        // T.R.S: the rotation's rows scaled, the translation below them.
        PlainMatrix local{{{cz * cy * s, sz * cy * s, -sy * s},
                           {(sy * sx * cz - sz * cx) * s, (sy * sx * sz + cz * cx) * s, cy * sx * s},
                           {(sy * cx * cz + sz * sx) * s, (sy * cx * sz - cz * sx) * s, cy * cx * s},
                           {tr[0], tr[1], tr[2]}}};
        if (node.parent < 0) {
            globals[i] = local;
            continue;
        }
        const PlainMatrix& p = globals[size_t(node.parent)];
        PlainMatrix& g = globals[i];
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 3; ++column) {
                g.m[row][column] = local.m[row][0] * p.m[0][column] + local.m[row][1] * p.m[1][column] +
                                   local.m[row][2] * p.m[2][column] + (row == 3 ? p.m[3][column] : 0.0);
            }
        }
    }
}

double Checksum(const PlainMatrix& m) {
    return m.m[3][0] + m.m[3][1] + m.m[3][2] + m.m[0][0];
}

double Checksum(const FbxAffineMatrix& m) {
    return m.ElementAt(3, 0) + m.ElementAt(3, 1) + m.ElementAt(3, 2) + m.ElementAt(0, 0);
}

double PlainLoop(const PlainScene& scene, std::vector<PlainMatrix>& globals, std::vector<int32_t>& cursors) {
    double sum = 0.0;
    for (int ti = 0; ti < kTimes; ++ti) {
        PlainGlobals(scene, TicksAt(ti), globals, cursors);
        for (const PlainMatrix& global : globals) sum += Checksum(global);
    }
    return sum;
}

// ---- the same scene in the library

struct Scene {
    FbxObjectManager* manager = nullptr;
    std::vector<FbxNode*> nodes;  // parents before children
    PlainScene plain;
};

void SetVector(const FbxPropertyRef& property, double x, double y, double z) {
    const double values[3] = {x, y, z};
    property.SetValueTyped(values, FbxValueType::Vector, false);
}

// Linear keys for a translation, cubic keys with set slopes (user tangents) for a rotation.
FbxAnimCurve* AnimatedCurve(FbxObjectManager* manager, bool cubic, std::mt19937& random, PlainScene& plain) {
    FbxAnimCurve* curve = FbxAnimCurve::Create(manager, "");
    std::uniform_real_distribution<float> value(cubic ? -60.0f : -3.0f, cubic ? 60.0f : 3.0f);
    std::uniform_real_distribution<float> slope(-40.0f, 40.0f);
    plain.curves.push_back({static_cast<int32_t>(plain.keys.size()), kKeys, cubic});
    plain.keys.resize(plain.keys.size() + kKeys);
    PlainKey* keys = plain.keys.data() + plain.keys.size() - kKeys;
    for (int k = 0; k < kKeys; ++k) {
        const float v = value(random);
        keys[k] = {KeyTicks(k), v, 0.0f, 0.0f};
        if (!cubic) {
            curve->SetKey(k, FbxTimeValue(KeyTicks(k)), v, eKFInterpolationLinear);
            continue;
        }
        // data0: this key's slope out; data1: the next key's slope in.
        const float out = slope(random), in = slope(random);
        curve->SetKey(k, FbxTimeValue(KeyTicks(k)), v, eKFInterpolationCubic, eKFTangentUser, out, in);
        keys[k].control1 = out;
        keys[k].control2 = in;
    }
    // The slopes become control values once the segments' ends are known.
    for (int k = 0; cubic && k + 1 < kKeys; ++k) {
        const double seconds =
            static_cast<double>(keys[k + 1].time - keys[k].time) / static_cast<double>(kTicksPerSecond);
        const float span = static_cast<float>(seconds);
        keys[k].control1 =
            keys[k].value + static_cast<float>(static_cast<double>(keys[k].control1 * span) / 3.0);
        keys[k].control2 =
            keys[k + 1].value - static_cast<float>(static_cast<double>(keys[k].control2 * span) / 3.0);
    }
    return curve;
}

Scene Build(bool animated) {
    Scene made;
    made.manager = FbxObjectManager::Create();
    FbxScene* scene = FbxScene::Create(made.manager, "scene");
    FbxAnimLayer* layer = nullptr;
    if (animated) {
        FbxAnimStack* stack = FbxAnimStack::CreateInContainer(scene, "stack");
        layer = FbxAnimLayer::CreateInContainer(stack, "layer");
    }
    std::mt19937 random(35);
    std::uniform_real_distribution<double> offset(-2.0, 2.0);
    std::uniform_real_distribution<double> angle(-45.0, 45.0);
    std::uniform_real_distribution<double> scale(0.8, 1.2);
    for (int i = 0; i < kNodes; ++i) {
        // Chains of ten; every third link branches from the node two up.
        int parent = -1;
        if (i % kChain != 0) parent = (i % 3 == 0 && i % kChain > 1) ? i - 2 : i - 1;
        FbxNode* node = FbxNode::CreateInContainer(scene, "n");
        (parent < 0 ? scene->GetRootNode() : made.nodes[size_t(parent)])->AddChild(node);
        PlainNode plain{parent, {}, {}, 0.0, {-1, -1, -1, -1, -1, -1}};
        for (double& t : plain.translation) t = offset(random);
        for (double& r : plain.rotation) r = angle(random);
        plain.scaling = scale(random);
        SetVector(node->LclTranslation, plain.translation[0], plain.translation[1], plain.translation[2]);
        SetVector(node->LclRotation, plain.rotation[0], plain.rotation[1], plain.rotation[2]);
        SetVector(node->LclScaling, plain.scaling, plain.scaling, plain.scaling);
        if (animated && i % 5 == 0) {
            const FbxPropertyRef properties[2] = {node->LclTranslation, node->LclRotation};
            for (int p = 0; p < 2; ++p) {
                FbxAnimCurveNode* curveNode = layer->AddCurveNodeForProperty(properties[p]);
                for (int c = 0; c < 3; ++c) {
                    curveNode->AttachCurve(AnimatedCurve(made.manager, p == 1, random, made.plain), c);
                    plain.channels[p * 3 + c] = static_cast<int>(made.plain.curves.size()) - 1;
                }
            }
        }
        made.nodes.push_back(node);
        made.plain.nodes.push_back(plain);
    }
    return made;
}

double TimeByTime(const Scene& scene) {
    double sum = 0.0;
    for (int ti = 0; ti < kTimes; ++ti) {
        const FbxTimeValue time(TicksAt(ti));
        for (FbxNode* node : scene.nodes) sum += Checksum(node->EvaluateTransformAt(time).value());
    }
    return sum;
}

double NodeByNode(const Scene& scene) {
    double sum = 0.0;
    for (FbxNode* node : scene.nodes) {
        for (int ti = 0; ti < kTimes; ++ti)
            sum += Checksum(node->EvaluateTransformAt(FbxTimeValue(TicksAt(ti))).value());
    }
    return sum;
}

// How far the library's global matrices lie from the plain loop's over every
// node at every time: each element's difference divided by max(1, |element|).
// Under a parent whose rotation lies within about 3.6 degrees of gimbal lock
// (the first row's x-y extent squared below 2^-8) the library takes the
// parent's rotation through Euler angles, which costs digits there: such nodes
// and their descendants are held to a tolerance of their own.
struct Agreement {
    double worst = 0.0;          // away from gimbal lock
    double worstNearLock = 0.0;  // below a parent near it
    int64_t nearLock = 0;        // evaluations below a parent near it
};

Agreement Compare(const Scene& scene) {
    std::vector<PlainMatrix> globals(scene.plain.nodes.size());
    std::vector<int32_t> cursors(scene.plain.curves.size(), 0);
    std::vector<char> belowLock(scene.plain.nodes.size());
    Agreement agreement;
    for (int ti = 0; ti < kTimes; ++ti) {
        PlainGlobals(scene.plain, TicksAt(ti), globals, cursors);
        for (size_t i = 0; i < scene.nodes.size(); ++i) {
            const int parent = scene.plain.nodes[i].parent;
            belowLock[i] = 0;
            if (parent >= 0) {
                const double* row = globals[size_t(parent)].m[0];
                const double length2 = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
                belowLock[i] =
                    belowLock[size_t(parent)] || (row[0] * row[0] + row[1] * row[1]) / length2 < 0x1p-8;
            }
            const FbxAffineMatrix ours =
                scene.nodes[i]->EvaluateTransformAt(FbxTimeValue(TicksAt(ti))).value();
            double worst = 0.0;
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 4; ++column) {
                    const double plain = column == 3 ? (row == 3 ? 1.0 : 0.0) : globals[i].m[row][column];
                    const double difference = std::fabs(ours.ElementAt(row, column) - plain);
                    worst = std::max(worst, difference / std::max(1.0, std::fabs(plain)));
                }
            }
            double& into = belowLock[i] ? agreement.worstNearLock : agreement.worst;
            into = std::max(into, worst);
            agreement.nearLock += belowLock[i];
        }
    }
    return agreement;
}

void PrintLine(const char* what, const std::vector<double>& seconds) {
    const bench::Spread s = bench::SpreadOf(seconds);
    const double perEvaluation = 1e9 / (double(kNodes) * kTimes);
    std::printf("  %-40s %7.3f s [%.3f, %.3f]  %6.1f ns per node evaluation\n", what, s.median, s.low, s.high,
                s.median * perEvaluation);
}

void PrintRatio(const char* what, double target, const std::vector<double>& ratios) {
    const bench::Spread q = bench::SpreadOf(ratios);
    std::printf("  ratio %-46s %6.2f [%.2f, %.2f]  target <= %.1f%s\n", what, q.median, q.low, q.high, target,
                q.median <= target ? "" : "  (not met)");
}

}  // namespace

int main() {
    const Scene animated = Build(true);
    const Scene still = Build(false);

    const Agreement animatedAgreement = Compare(animated), stillAgreement = Compare(still);
    for (const Agreement& agreement : {animatedAgreement, stillAgreement}) {
        if (!(agreement.worst <= 1e-12) || !(agreement.worstNearLock <= 1e-9)) {
            std::printf("the library and the plain loop differ: worst element %.3g, %.3g near gimbal lock\n",
                        agreement.worst, agreement.worstNearLock);
            return 1;
        }
    }

    std::vector<PlainMatrix> globals(kNodes);
    std::vector<int32_t> cursors(animated.plain.curves.size(), 0);
    double floorSum = 0.0, oursSum = 0.0, nodeSum = 0.0, stillFloorSum = 0.0, stillSum = 0.0;
    std::vector<double> floorTimes, oursTimes, nodeTimes, stillFloorTimes, stillTimes;
    std::vector<double> ratios, orderRatios, nodeRatios, stillRatios;
    for (int r = 0; r < kRepetitions; ++r) {
        const double floor =
            bench::ProcessSeconds(floorSum, [&] { return PlainLoop(animated.plain, globals, cursors); });
        const double ours = bench::ProcessSeconds(oursSum, [&] { return TimeByTime(animated); });
        const double byNode = bench::ProcessSeconds(nodeSum, [&] { return NodeByNode(animated); });
        const double stillFloor =
            bench::ProcessSeconds(stillFloorSum, [&] { return PlainLoop(still.plain, globals, cursors); });
        const double stillOurs = bench::ProcessSeconds(stillSum, [&] { return TimeByTime(still); });
        floorTimes.push_back(floor);
        oursTimes.push_back(ours);
        nodeTimes.push_back(byNode);
        stillFloorTimes.push_back(stillFloor);
        stillTimes.push_back(stillOurs);
        ratios.push_back(ours / floor);
        orderRatios.push_back(byNode / ours);
        nodeRatios.push_back(byNode / floor);
        stillRatios.push_back(stillOurs / stillFloor);
    }
    // Sums of many terms in other orders: equal to a few units in the last place.
    const auto near = [](double a, double b) {
        return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
    };
    if (!near(floorSum, oursSum) || !near(floorSum, nodeSum) || !near(stillFloorSum, stillSum)) {
        std::printf("checksums differ: %.17g %.17g %.17g; %.17g %.17g\n", floorSum, oursSum, nodeSum,
                    stillFloorSum, stillSum);
        return 1;
    }

    std::printf("%d nodes, %d times, %d repetitions (median [min, max]), processor time\n", kNodes, kTimes,
                kRepetitions);
    for (const auto& [name, agreement] :
         {std::pair{"animated", animatedAgreement}, std::pair{"static", stillAgreement}}) {
        std::printf(
            "  %s: every global matrix at every time equal to the plain loop's, worst element difference "
            "%.2g "
            "(<= 1e-12); %lld evaluations below a parent near gimbal lock, worst %.2g (<= 1e-9)\n",
            name, agreement.worst, static_cast<long long>(agreement.nearLock), agreement.worstNearLock);
    }
    PrintLine("animated: floor, plain loop", floorTimes);
    PrintLine("animated: EvaluateTransformAt, time by time", oursTimes);
    PrintLine("animated: EvaluateTransformAt, node by node", nodeTimes);
    PrintLine("static:   floor, plain loop", stillFloorTimes);
    PrintLine("static:   EvaluateTransformAt, time by time", stillTimes);
    PrintRatio("animated, time by time / floor", 5.0, ratios);
    PrintRatio("animated, node by node / time by time", 1.5, orderRatios);
    std::printf("  ratio %-46s %6.2f [%.2f, %.2f]\n", "animated, node by node / floor",
                bench::SpreadOf(nodeRatios).median, bench::SpreadOf(nodeRatios).low,
                bench::SpreadOf(nodeRatios).high);
    PrintRatio("static, time by time / floor", 3.0, stillRatios);
    animated.manager->Destroy();
    still.manager->Destroy();
    return 0;
}
