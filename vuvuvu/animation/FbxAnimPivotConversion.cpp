/*
 * Carries a node's animation through a change of its pivots, by rewriting the translation,
 * rotation and scaling curves on the layers of one stack or of every stack in the node's scene.
 * For each layer the three curve nodes are looked up first. Then either the translation keys are
 * shifted in place, or all three properties are sampled over time, converted together and written
 * back as linear keys. The converter holds no state of its own, so what one layer needs travels in
 * a LayerTransform and the conversion passed in.
 */
#include "vuvuvu/animation/internal/FbxAnimPivotConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/internal/FbxNodePivotConversion.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {
namespace {

// Beyond this many samples a layer is converted at its key times alone: a
// long span at a high rate would otherwise take without bound.
constexpr int64_t kMaxSamples = 1 << 20;
constexpr double kValueTolerance = 1e-6;
constexpr int kProperties = 3;  // translation, rotation, scaling

// The node's three transform properties on one layer.
struct LayerTransform {
    FbxAnimLayer* layer;
    FbxPropertyRef properties[kProperties];
    // Parallel to properties, in the same order; a null entry means the layer has no curve node
    // for that property.
    FbxAnimCurveNode* curveNodes[kProperties];
};

// Adds the whole turns that bring the angle within 180 degrees of the previous one. For -170 after
// 175, 345 / 360 rounds to 1, giving 190: a step of 15 instead of -345.
double WrappedNear(double angle, double previous) {
    return angle + 360.0 * std::round((previous - angle) / 360.0);
}

// Times are appended unsorted and with repeats, since channels often share key times; SampleTimes
// sorts and thins them.
void AppendKeyTimes(FbxAnimCurveNode* curveNode, FbxDynArray<int64_t>& times) {
    if (!curveNode) return;
    for (int32_t channel = 0; channel < 3; ++channel) {
        FbxAnimCurve* curve = curveNode->ChannelCurve(channel, 0, nullptr);
        for (int32_t key = 0; curve && key < curve->KeyCount(); ++key)
            times.Append(curve->KeyTime(key).Ticks());
    }
}

// The key times of every curve, and between the first and the last one sample
// per period.
FbxDynArray<int64_t> SampleTimes(const LayerTransform& transform, double periodSeconds) {
    FbxDynArray<int64_t> times;
    for (FbxAnimCurveNode* curveNode : transform.curveNodes) AppendKeyTimes(curveNode, times);
    // Without keys there is no span to sample; the empty result makes ConvertLayer leave the layer
    // as it is.
    if (times.Count() == 0) return times;
    std::sort(times.begin(), times.end());
    const int64_t first = times[0];
    const int64_t last = times[times.Count() - 1];
    const double period = periodSeconds * static_cast<double>(FbxTimeValue::kTicksPerSecond);
    // A period under one tick, zero and negative ones included, adds no samples. Keys at ticks 0
    // and 100 with a period of 30 give a count of 3, so 30, 60 and 90 join them.
    if (period >= 1.0 && static_cast<double>(last - first) / period < static_cast<double>(kMaxSamples)) {
        const int64_t count = static_cast<int64_t>(static_cast<double>(last - first) / period);
        for (int64_t i = 1; i <= count; ++i)
            times.Append(first + static_cast<int64_t>(std::llround(static_cast<double>(i) * period)));
        std::sort(times.begin(), times.end());
    }
    // Compacts in place, which works only on sorted times: 0, 0, 30, 30, 100 becomes 0, 30, 100.
    // RewriteCurve relies on distinct, ascending times because it uses the sample's index as the
    // key's index.
    int32_t kept = 0;
    for (int32_t i = 0; i < times.Count(); ++i) {
        if (kept == 0 || times[i] != times[kept - 1]) times[kept++] = times[i];
    }
    times.Resize(kept, true);
    return times;
}

// The property's static value stands in when there is no curve node or its channels can't be
// evaluated.
FbxVec4 ValueAt(FbxAnimCurveNode* curveNode, const FbxPropertyRef& property, FbxTimeValue time) {
    if (!curveNode) return FbxReadVectorProperty(property);
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    const FbxVec4 fallback = FbxReadVectorProperty(property);
    if (!curveNode->EvaluateChannels(values, 4, time)) return fallback;
    return {values[0], values[1], values[2], 0.0};
}

// Needs one value for each time. The former keys and their interpolation are lost, and values are
// narrowed to float.
void RewriteCurve(FbxAnimCurve& curve, const FbxDynArray<int64_t>& times, const FbxDynArray<double>& values) {
    curve.BeginKeyEdit();
    curve.RemoveAllKeys();
    curve.ReserveKeys(times.Count());
    for (int32_t i = 0; i < times.Count(); ++i) {
        curve.SetKey(i, FbxTimeValue(times[i]), static_cast<float>(values[i]), eKFInterpolationLinear);
    }
    curve.EndKeyEdit();
}

// A channel that kept its curve node's own value gets a curve of its own, in
// the curve node's scene.
FbxAnimCurve* NewChannelCurve(FbxAnimCurveNode& curveNode, int32_t channel) {
    FbxObjectManager* manager = curveNode.GetManager();
    if (!manager) return nullptr;
    auto* curve = static_cast<FbxAnimCurve*>(
        manager->CreateObjectOfClass(FbxAnimCurve::ClassId, "", curveNode.GetScene(), nullptr));
    if (curve && !curveNode.AttachCurve(curve, channel)) {
        // A curve that couldn't be attached is destroyed here, so the caller gets either an
        // attached curve or null.
        FbxObject::Destroy(curve);
        return nullptr;
    }
    return curve;
}

class AnimPivotCurveConverter final : public FbxPivotCurveConverter {
public:
    bool ConvertCurves(FbxNode& node, FbxObject* stack, const FbxNodePivotConversion& conversion) override {
        bool translationChanged = false;
        FbxDynArray<FbxObject*> stacks;
        // A given stack limits the work to itself; with neither a stack nor a scene the list stays
        // empty and the result is false.
        if (stack) {
            stacks.Append(stack);
        } else if (const FbxObject* scene = node.GetScene()) {
            const FbxFilterHandle filter = FbxObjectFilter::ForClass(FbxAnimStack::ClassId);
            const int32_t count = scene->RootProperty().GetSourceObjectCount(filter);
            for (int32_t i = 0; i < count; ++i)
                stacks.Append(scene->RootProperty().GetSourceObject(filter, i));
        }
        for (FbxObject* each : stacks) {
            auto* animStack = dynamic_cast<FbxAnimStack*>(each);
            const int32_t layers = animStack ? FbxAnimStack::CountLayers(animStack) : 0;
            for (int32_t l = 0; l < layers; ++l) {
                FbxAnimLayer* layer = animStack->GetLayer(l);
                if (!layer) continue;
                LayerTransform transform{layer, {node.LclTranslation, node.LclRotation, node.LclScaling}, {}};
                for (int p = 0; p < kProperties; ++p)
                    transform.curveNodes[p] = FbxAnimCurveNode::FindOnLayer(transform.properties[p], *layer);
                if (ConvertLayer(transform, conversion)) translationChanged = true;
            }
        }
        return translationChanged;
    }

private:
    // True when the translation curves changed.
    static bool ConvertLayer(LayerTransform& transform, const FbxNodePivotConversion& conversion) {
        if (!transform.curveNodes[0] && !transform.curveNodes[1] && !transform.curveNodes[2]) return false;
        // A failed shift has edited nothing, so falling through to sampling can't apply the shift
        // twice.
        if (!conversion.resample && ShiftTranslationKeys(transform, conversion.translationShift)) return true;
        const FbxDynArray<int64_t> times = SampleTimes(transform, conversion.samplePeriodSeconds);
        if (times.Count() == 0) return false;
        // values[p * 3 + axis][sample]
        FbxDynArray<double> values[kProperties * 3];
        bool changed[kProperties] = {false, false, false};
        for (int32_t i = 0; i < times.Count(); ++i) {
            const FbxTimeValue time(times[i]);
            FbxVec4 trs[kProperties];
            for (int p = 0; p < kProperties; ++p)
                trs[p] = ValueAt(transform.curveNodes[p], transform.properties[p], time);
            // Conversion works on all three values at once, so properties without a curve node are
            // sampled too; this copy keeps the inputs for the comparison below.
            const FbxVec4 before[kProperties] = {trs[0], trs[1], trs[2]};
            conversion.Convert(trs[0], trs[1], trs[2]);
            for (int p = 0; p < kProperties; ++p) {
                for (int axis = 0; axis < 3; ++axis) {
                    double value = trs[p][axis];
                    // Angles turn the short way from one sample to the next.
                    if (p == 1 && i > 0) value = WrappedNear(value, values[3 + axis][i - 1]);
                    values[p * 3 + axis].Append(value);
                    // One axis beyond the tolerance at one sample marks the whole property. The
                    // negated test also counts a NaN as a change.
                    if (!(std::fabs(value - before[p][axis]) <= kValueTolerance)) changed[p] = true;
                }
            }
        }
        for (int p = 0; p < kProperties; ++p) {
            // An unchanged property keeps its original keys and interpolation.
            if (!changed[p]) continue;
            FbxAnimCurveNode* curveNode = transform.curveNodes[p];
            // A property that was static on this layer may vary once converted, for instance a
            // translation that now depends on an animated rotation, so it needs a curve node to
            // hold the samples.
            if (!curveNode) curveNode = transform.layer->AddCurveNodeForProperty(transform.properties[p]);
            if (!curveNode) continue;
            // All three axes are rewritten even if just one changed, which gives them the same key
            // times.
            for (int32_t axis = 0; axis < 3; ++axis) {
                FbxAnimCurve* curve = curveNode->ChannelCurve(axis, 0, nullptr);
                if (!curve) curve = NewChannelCurve(*curveNode, axis);
                if (curve) RewriteCurve(*curve, times, values[p * 3 + axis]);
            }
        }
        return changed[0];
    }

    // A plain shift keeps the keys and their shape, when every channel has keys
    // to take it; a channel without keys reads its curve node's own value.
    static bool ShiftTranslationKeys(LayerTransform& transform, const FbxVec4& shift) {
        FbxAnimCurveNode* curveNode = transform.curveNodes[0];
        if (!curveNode) return false;
        FbxAnimCurve* curves[3];
        // Every channel is checked before the first edit, so a false return leaves all curves
        // untouched.
        for (int32_t axis = 0; axis < 3; ++axis) {
            curves[axis] = curveNode->ChannelCurve(axis, 0, nullptr);
            if (!curves[axis] || curves[axis]->KeyCount() == 0) return false;
        }
        for (int32_t axis = 0; axis < 3; ++axis) {
            curves[axis]->BeginKeyEdit();
            for (int32_t key = 0; key < curves[axis]->KeyCount(); ++key)
                curves[axis]->AddToKeyValue(key, static_cast<float>(shift[axis]));
            curves[axis]->EndKeyEdit();
        }
        return true;
    }
};

// Installed by address, so it must have static storage duration.
constinit AnimPivotCurveConverter gConverter;

}  // namespace

void FbxInstallPivotCurveConverter() {
    FbxPivotCurveConverter::Install(&gConverter);
}

}  // namespace vuvuvu
