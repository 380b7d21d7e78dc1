/*
 * Reduces each kind of target to a flat list of curves and runs the single-curve Apply, which
 * subclasses supply, on them in turn. The object and stack overloads gather into a local array and
 * pass it to the virtual list overload, so a subclass that overrides that one also sees those
 * calls; a node takes the same way through ApplyToCurveNode. The arrays hold plain pointers and
 * own no curve. The start and stop times do not limit which curves are gathered; FirstKeyInSpan
 * and LastKeyInSpan turn them into key indexes for a filter that asks.
 */
#include "vuvuvu/animation/FbxAnimCurveKeyFilter.h"

#include <cmath>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"

namespace vuvuvu {

FbxAnimCurveKeyFilter::FbxAnimCurveKeyFilter()
    : mStart(FbxTimeValue::kMinusInfinite), mStop(FbxTimeValue::kInfinite) {}

FbxAnimCurveKeyFilter::~FbxAnimCurveKeyFilter() = default;

const char* FbxAnimCurveKeyFilter::GetName() const {
    return nullptr;
}

// HasKeyedCurves(0) looks at the first curve of each channel only. Once one of those has keys, the
// walk takes in the other curves too, including curves without keys.
void FbxAnimCurveKeyFilter::CollectNodeCurves(const FbxAnimCurveNode* node,
                                              FbxDynArray<FbxAnimCurve*>& curves) {
    // Emptied before the test, so a refused node leaves the caller an empty array and not the
    // curves of an earlier call.
    curves.Free();
    if (!node || !node->HasKeyedCurves(0)) return;
    const int32_t channels = node->CountChannels();
    for (int32_t c = 0; c < channels; ++c) {
        const int32_t count = node->CountChannelCurves(c, nullptr);
        for (int32_t k = 0; k < count; ++k) {
            if (FbxAnimCurve* curve = node->ChannelCurve(c, k, nullptr)) curves.Append(curve);
        }
    }
}

bool FbxAnimCurveKeyFilter::IsNeeded(FbxAnimCurve*) {
    return true;
}

bool FbxAnimCurveKeyFilter::IsNeeded(FbxAnimCurve* const* curves, int32_t count) {
    for (int32_t i = 0; curves && i < count; ++i) IsNeeded(curves[i]);
    return true;
}

bool FbxAnimCurveKeyFilter::IsNeeded(FbxAnimCurveNode* node) {
    FbxDynArray<FbxAnimCurve*> curves;
    CollectNodeCurves(node, curves);
    if (curves.Count() == 0) return false;
    return IsNeeded(curves.Data(), curves.Count());
}

bool FbxAnimCurveKeyFilter::IsNeeded(const FbxObject* object, FbxAnimStack* stack) {
    if (!object || !stack) return false;
    FbxDynArray<FbxAnimCurve*> curves;
    CollectPropertyCurves(object, stack, curves);
    return IsNeeded(curves.Data(), curves.Count());
}

bool FbxAnimCurveKeyFilter::IsNeeded(FbxAnimStack* stack) {
    if (!stack) return false;
    FbxDynArray<FbxAnimCurve*> curves;
    CollectStackCurves(stack, curves);
    return IsNeeded(curves.Data(), curves.Count());
}

bool FbxAnimCurveKeyFilter::Apply(FbxAnimCurve* const* curves, int32_t count, FbxErrorState* status) {
    return ApplyToCurves(curves, count, status);
}

bool FbxAnimCurveKeyFilter::Apply(FbxAnimCurveNode* node, FbxErrorState* status) {
    return ApplyToCurveNode(node, status);
}

bool FbxAnimCurveKeyFilter::Apply(const FbxObject* object, FbxAnimStack* stack, FbxErrorState* status) {
    if (!object || !stack) return false;
    FbxDynArray<FbxAnimCurve*> curves;
    CollectPropertyCurves(object, stack, curves);
    return Apply(curves.Data(), curves.Count(), status);
}

bool FbxAnimCurveKeyFilter::Apply(FbxAnimStack* stack, FbxErrorState* status) {
    if (!stack) return false;
    FbxDynArray<FbxAnimCurve*> curves;
    CollectStackCurves(stack, curves);
    return Apply(curves.Data(), curves.Count(), status);
}

void FbxAnimCurveKeyFilter::Reset() {
    mStart = FbxTimeValue(FbxTimeValue::kMinusInfinite);
    mStop = FbxTimeValue(FbxTimeValue::kInfinite);
}

bool FbxAnimCurveKeyFilter::ApplyToCurves(FbxAnimCurve* const* curves, int32_t count, FbxErrorState* status) {
    for (int32_t i = 0; curves && i < count; ++i) {
        // One status record serves all the curves. A filter that clears it on entry, as
        // FbxAnimCurveKeyReducer does, leaves only what its last curve reported.
        if (curves[i]) Apply(curves[i], status);
    }
    return true;
}

bool FbxAnimCurveKeyFilter::ApplyToCurveNode(FbxAnimCurveNode* node, FbxErrorState* status) {
    FbxDynArray<FbxAnimCurve*> curves;
    CollectNodeCurves(node, curves);
    if (curves.Count() == 0) return false;
    return Apply(curves.Data(), curves.Count(), status);
}

// Rounds down to the key at or before the start. With keys at ticks 0, 100 and 200 and a start of
// 150, the position between keys 1 and 2 gives 1.
int32_t FbxAnimCurveKeyFilter::FirstKeyInSpan(const FbxAnimCurve* curve) const {
    const int32_t count = curve ? curve->KeyCount() : 0;
    if (count == 0) return -1;
    const int64_t firstTime = curve->KeyTime(0).Ticks();
    // Raises the start to the first key's time, so the default start of minus infinity is looked
    // up as key 0.
    const int64_t from = mStart.Ticks() > firstTime ? mStart.Ticks() : firstTime;
    const double index = std::floor(curve->FindKeyIndex(FbxTimeValue(from)));
    return index < 0.0 ? 0 : static_cast<int32_t>(index);
}

// Mirrors FirstKeyInSpan from the other end: the stop is lowered to the last key's time, and a
// stop of 150 among keys at 0, 100 and 200 gives key 2. The result is held between 0 and the last
// index.
int32_t FbxAnimCurveKeyFilter::LastKeyInSpan(const FbxAnimCurve* curve) const {
    const int32_t count = curve ? curve->KeyCount() : 0;
    if (count == 0) return -1;
    const int64_t lastTime = curve->KeyTime(count - 1).Ticks();
    const int64_t to = mStop.Ticks() < lastTime ? mStop.Ticks() : lastTime;
    // Rounded up: a span ending between two keys ends with the key after it.
    const double index = std::ceil(curve->FindKeyIndex(FbxTimeValue(to)));
    if (index < 0.0) return 0;
    return index > count - 1 ? count - 1 : static_cast<int32_t>(index);
}

}  // namespace vuvuvu
