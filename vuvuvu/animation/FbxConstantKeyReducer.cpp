/*
 * Removes keys from stretches of a curve where the value stays within a precision and cubic keys
 * are flat. RunOnNode rejects nodes it should leave alone and picks the precision for the node,
 * and RunOnCurve does the work on a single curve. RemoveConstantKeyRuns finds the runs, calling
 * back to WindowHolds to test keys and to a second callback to delete them.
 */
#include "vuvuvu/animation/FbxConstantKeyReducer.h"

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/animation/kfcurve/internal/KFConstantKeyRuns.h"

namespace vuvuvu {

FbxConstantKeyReducer::FbxConstantKeyReducer()
    : FbxKeyFilter("Constant Key Reducer"), FbxKeyReducerSettings(kDefaultPrecisions) {
    SetDefaults();
}

void FbxConstantKeyReducer::SetDefaults() {
    RestoreDefaultSettings(kDefaultPrecisions);
    // The qualified call matters: a plain Reset() would land in this class's own Reset, which
    // calls SetDefaults again without end.
    FbxKeyFilter::Reset();
}

void FbxConstantKeyReducer::Reset() {
    SetDefaults();
}

bool FbxConstantKeyReducer::HasOnlyConstantKeys(const KFCurveChannelNode& node) {
    bool allConstant = true;
    bool hasKeys = false;
    KFCurveChannelNode::AllKeysHaveInterpolation(&node, eKFInterpolationConstant, false, allConstant,
                                                 hasKeys);
    // A node without keys does not count as constant, hence the second flag.
    return allConstant && hasKeys;
}

bool FbxConstantKeyReducer::RunOnCurves(KFCurve* const* curves, int32_t count) {
    return RunOnCurvesDefault(curves, count);
}

bool FbxConstantKeyReducer::RunOnNode(KFCurveChannelNode* node, bool recursive) {
    // Nodes with a quaternion mode set, and nodes whose keys all have constant interpolation
    // already, are left untouched and report false.
    if (!node || node->QuaternionMode() != 0) return false;
    if (HasOnlyConstantKeys(*node)) return false;

    return WithPrecisionOf(PrecisionKindOf(*node), [&] { return RunOnNodeDefault(node, recursive); });
}

// Tests the key and up to two neighbours on each side, cut off at first and last: center 5 with
// first 4 and last 20 looks at keys 4 to 7.
bool FbxConstantKeyReducer::WindowHolds(const KFCurve& curve, int32_t center, int32_t first, int32_t last,
                                        float low, float high) const {
    const int32_t from = center - 2 > first ? center - 2 : first;
    const int32_t to = center + 2 < last ? center + 2 : last;
    for (int32_t j = from; j <= to; ++j) {
        const float value = curve.GetKeyValue(j);
        // Written as a negated range test so that a NaN value fails it and ends the run.
        if (!(value >= low && value <= high)) return false;
        // Keys that are not cubic need only the value test; cubic ones must also be flat, or the
        // curve could leave the band between keys.
        if (!(curve.KeyInterpolationBits(j) & eKFInterpolationCubic)) continue;
        if (FlatAutoTest()) {
            if (!curve.KeyIsFlatAuto(j)) return false;
        } else if (curve.KeyLeftAuto(j, false) != 0.0f || curve.KeyRightAuto(j, false) != 0.0f) {
            return false;
        }
    }
    return true;
}

// True means the curve had keys to examine, not that some were removed; a null or empty curve
// reports a failure.
bool FbxConstantKeyReducer::RunOnCurve(KFCurve* curve) {
    if (!curve || curve->CountKeys() == 0) {
        ReportFailure("No key to be filtered");
        return false;
    }
    RemoveConstantKeyRuns(
        FirstKeyInSpan(curve), LastKeyInSpan(curve), KeepEnds(),
        [&](int32_t n) {
            // The band is centred on key n: a value of 10 with precision 0.5 accepts 9.5 to 10.5.
            const double top = curve->GetKeyValue(n);
            const float low = static_cast<float>(top - CurrentPrecision());
            const float high = static_cast<float>(top + CurrentPrecision());
            // low and high are captured by value because the returned test outlives this call.
            return [this, curve, low, high](int32_t k, int32_t first, int32_t last) {
                return WindowHolds(*curve, k, first, last, low, high);
            };
        },
        [&](int32_t runLowest, int32_t run, int32_t first, int32_t last) {
            // A partial run is cut out as a block: runLowest 4 and run 3 remove keys 4, 5 and 6.
            if (run < curve->CountKeys()) {
                curve->RemoveKeyRange(runLowest, runLowest + run - 1);
            } else if (KeepFirstKey()) {
                curve->RemoveKeyRange(first + 1, last);
            } else {
                // The run covers the whole curve and no key is to stay. The value must be read
                // before the keys go, so that the static value can hold the curve at its level.
                const float value = curve->GetKeyValue(0);
                curve->RemoveAllKeys();
                curve->SetStaticValue(value);
            }
        });
    return true;
}

}  // namespace vuvuvu
