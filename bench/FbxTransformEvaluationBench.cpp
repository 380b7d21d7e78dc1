// Global transforms of a 10,000-node hierarchy (chains of 10 under the root
// node, some nodes with two children), every fifth node animated by cubic
// curves on its translation and rotation, evaluated at 100 times through
// FbxNode::EvaluateTransformAt.
//
// The floor, timed in the same run, is a plain loop over flat arrays: the same
// curve stores read at the same times, the same T.R.S matrices composed with
// the parent's global matrix, parents first. Scalings are uniform, where the
// inherit type's composition and the plain product agree; the global matrices
// of both are checked equal. Times are processor time; the walks take turns.
//
//   time by time: every node at one time, then the next time (target <= 5x floor)
//   node by node: every time of one node, then the next node, as a converter
//                 sampling bone by bone does (target <= 1.5x time by time)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "bench/FbxBenchTiming.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

constexpr int kNodes = 10000;
constexpr int kChain = 10;
constexpr int kTimes = 100;
constexpr int kKeys = 30;
constexpr int kRepetitions = 7;

FbxTimeValue TimeAt(int i) {
    return FbxTimeValue(FbxTimeValue::kTicksPerSecond * 4 * i / kTimes);
}

// A node as the floor holds it: its parent (-1 for the root node's children),
// its static values and the stores of its six animated channels (or none).
struct FlatNode {
    int parent;
    FbxVec4 translation, rotation;
    double scaling;
    const KFCurve* channels[6];
};

struct Scene {
    FbxObjectManager* manager;
    std::vector<FbxNode*> nodes;  // parents before children
    std::vector<FlatNode> flat;
};

FbxAnimCurve* CubicCurve(FbxObjectManager* manager, std::mt19937& random) {
    FbxAnimCurve* curve = FbxAnimCurve::Create(manager, "");
    std::uniform_real_distribution<float> value(-30.0f, 30.0f);
    for (int k = 0; k < kKeys; ++k) {
        curve->SetKey(k, FbxTimeValue(FbxTimeValue::kTicksPerSecond * 4 * k / (kKeys - 1)), value(random),
                      eKFInterpolationCubic);
    }
    return curve;
}

void SetVector(const FbxPropertyRef& property, const FbxVec4& v) {
    const double values[3] = {v[0], v[1], v[2]};
    property.SetValueTyped(values, FbxValueType::Vector, false);
}

Scene Build() {
    Scene made;
    made.manager = FbxObjectManager::Create();
    FbxScene* scene = FbxScene::Create(made.manager, "scene");
    FbxAnimStack* stack = FbxAnimStack::CreateInContainer(scene, "stack");
    FbxAnimLayer* layer = FbxAnimLayer::CreateInContainer(stack, "layer");
    std::mt19937 random(35);
    std::uniform_real_distribution<double> offset(-2.0, 2.0);
    std::uniform_real_distribution<double> angle(-45.0, 45.0);
    std::uniform_real_distribution<double> scale(0.8, 1.2);
    for (int i = 0; i < kNodes; ++i) {
        // Chains of ten; every third link branches from the node two up.
        int parent = -1;
        if (i % kChain != 0) parent = (i % 3 == 0 && i % kChain > 1) ? i - 2 : i - 1;
        FbxNode* node = FbxNode::CreateInContainer(scene, "n");
        (parent < 0 ? scene->GetRootNode() : made.nodes[parent])->AddChild(node);
        FlatNode flat{parent,
                      FbxVec4(offset(random), offset(random), offset(random), 1.0),
                      FbxVec4(angle(random), angle(random), angle(random), 1.0),
                      scale(random),
                      {}};
        SetVector(node->LclTranslation, flat.translation);
        SetVector(node->LclRotation, flat.rotation);
        SetVector(node->LclScaling, FbxVec4(flat.scaling, flat.scaling, flat.scaling, 1.0));
        if (i % 5 == 0) {
            const FbxPropertyRef properties[2] = {node->LclTranslation, node->LclRotation};
            for (int p = 0; p < 2; ++p) {
                FbxAnimCurveNode* curveNode = layer->AddCurveNodeForProperty(properties[p]);
                for (int c = 0; c < 3; ++c) {
                    FbxAnimCurve* curve = CubicCurve(made.manager, random);
                    curveNode->AttachCurve(curve, c);
                    flat.channels[p * 3 + c] = static_cast<FbxAnimCurveKFCurve*>(curve)->Store();
                }
            }
        }
        made.nodes.push_back(node);
        made.flat.push_back(flat);
    }
    return made;
}

double Checksum(const FbxAffineMatrix& m) {
    return m.ElementAt(3, 0) + m.ElementAt(3, 1) + m.ElementAt(3, 2) + m.ElementAt(0, 0);
}

// The plain loop; the last time's global matrices stay in globals.
double Floor(const Scene& scene, std::vector<FbxAffineMatrix>& globals, std::vector<int32_t>& hints) {
    double sum = 0.0;
    for (int ti = 0; ti < kTimes; ++ti) {
        const FbxTimeValue time = TimeAt(ti);
        for (size_t i = 0; i < scene.flat.size(); ++i) {
            const FlatNode& node = scene.flat[i];
            FbxVec4 t = node.translation;
            FbxVec4 r = node.rotation;
            for (int c = 0; c < 3; ++c) {
                if (node.channels[c]) t[c] = node.channels[c]->ValueAtTime(time, &hints[i * 6 + c]);
                if (node.channels[c + 3])
                    r[c] = node.channels[c + 3]->ValueAtTime(time, &hints[i * 6 + c + 3]);
            }
            FbxAffineMatrix local;
            local.SetEulerXYZ(r);
            local.StoreTranslation(t);
            FbxAffineMatrix scaling;
            scaling.ScaleRows(FbxVec4(node.scaling, node.scaling, node.scaling, 1.0));
            local = local.Multiply(scaling);
            globals[i] = node.parent < 0 ? local : globals[node.parent].Multiply(local);
            sum += Checksum(globals[i]);
        }
    }
    return sum;
}

double TimeByTime(const Scene& scene) {
    double sum = 0.0;
    for (int ti = 0; ti < kTimes; ++ti) {
        for (FbxNode* node : scene.nodes) sum += Checksum(node->EvaluateTransformAt(TimeAt(ti)).value());
    }
    return sum;
}

double NodeByNode(const Scene& scene) {
    double sum = 0.0;
    for (FbxNode* node : scene.nodes) {
        for (int ti = 0; ti < kTimes; ++ti) sum += Checksum(node->EvaluateTransformAt(TimeAt(ti)).value());
    }
    return sum;
}

}  // namespace

int main() {
    const Scene scene = Build();
    std::vector<FbxAffineMatrix> globals(kNodes);
    std::vector<int32_t> hints(kNodes * 6, 0);

    // Equal results first: the last time's global matrices of both walks.
    double floorSum = Floor(scene, globals, hints);
    double oursSum = TimeByTime(scene);
    double worst = 0.0;
    for (int i = 0; i < kNodes; ++i) {
        const FbxAffineMatrix ours = scene.nodes[i]->EvaluateTransformAt(TimeAt(kTimes - 1)).value();
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                const double difference =
                    std::fabs(ours.ElementAt(row, column) - globals[i].ElementAt(row, column));
                worst =
                    std::max(worst, difference / std::max(1.0, std::fabs(globals[i].ElementAt(row, column))));
            }
        }
    }
    if (worst > 1e-9 || std::fabs(floorSum - oursSum) > 1e-6 * std::fabs(floorSum)) {
        std::printf("results differ: worst element %.3g, checksums %.17g %.17g\n", worst, floorSum, oursSum);
        return 1;
    }

    double nodeSum = 0.0;
    std::vector<double> floorTimes, oursTimes, nodeTimes, ratios, orderRatios;
    for (int r = 0; r < kRepetitions; ++r) {
        const double floor = bench::ProcessSeconds(floorSum, [&] { return Floor(scene, globals, hints); });
        const double ours = bench::ProcessSeconds(oursSum, [&] { return TimeByTime(scene); });
        const double byNode = bench::ProcessSeconds(nodeSum, [&] { return NodeByNode(scene); });
        floorTimes.push_back(floor);
        oursTimes.push_back(ours);
        nodeTimes.push_back(byNode);
        ratios.push_back(ours / floor);
        orderRatios.push_back(byNode / ours);
    }
    const bench::Spread f = bench::SpreadOf(floorTimes), o = bench::SpreadOf(oursTimes),
                        n = bench::SpreadOf(nodeTimes), q = bench::SpreadOf(ratios),
                        p = bench::SpreadOf(orderRatios);
    std::printf("%d nodes, %d times, %d repetitions (median [min, max]); worst element difference %.2g\n",
                kNodes, kTimes, kRepetitions, worst);
    std::printf("  floor, plain T.R.S loop           %7.3f s [%.3f, %.3f]\n", f.median, f.low, f.high);
    std::printf("  EvaluateTransformAt, time by time %7.3f s [%.3f, %.3f]\n", o.median, o.low, o.high);
    std::printf("  EvaluateTransformAt, node by node %7.3f s [%.3f, %.3f]\n", n.median, n.low, n.high);
    std::printf("  ratio time by time / floor (target <= 5)          %6.2f [%.2f, %.2f]\n", q.median, q.low,
                q.high);
    std::printf("  ratio node by node / time by time (target <= 1.5) %6.2f [%.2f, %.2f]\n", p.median, p.low,
                p.high);
    std::printf("  checksums %.17g %.17g %.17g\n", floorSum, oursSum, nodeSum);
    scene.manager->Destroy();
    return 0;
}
