/*
 * Thins out curves by deleting runs of keys that stay within a precision of a reference key's
 * value. For a node, ApplyToCurveNode picks the precision, and the base's walk then comes back to
 * ApplyToCurve through the virtual Apply for each curve. ApplyToCurve gives RemoveConstantKeyRuns
 * two callbacks, one that builds the test for a reference key and one that deletes a run it has
 * found.
 */
#include "vuvuvu/animation/FbxAnimCurveKeyReducer.h"

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxConstantKeyReducer.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/animation/kfcurve/internal/KFConstantKeyRuns.h"

namespace vuvuvu {

FbxAnimCurveKeyReducer::FbxAnimCurveKeyReducer() : FbxKeyReducerSettings(kDefaultPrecisions) {
    SetDefaults();
}

const char* FbxAnimCurveKeyReducer::GetName() const {
    return "Constant Key Reducer";
}

void FbxAnimCurveKeyReducer::SetDefaults() {
    RestoreDefaultSettings(kDefaultPrecisions);
    // Qualified on purpose: an unqualified Reset would reach this class's override, which calls
    // SetDefaults again without end.
    FbxAnimCurveKeyFilter::Reset();
}

bool FbxAnimCurveKeyReducer::ApplyToCurveNode(FbxAnimCurveNode* node, FbxErrorState* status) {
    if (!node || !node->HasKeyedCurves(0) || node->GetQuaternionInterpolation() != 0) return false;
    // The layered node over the channels names the node's kind of channel.
    PrecisionKind kind = PrecisionKind::eOther;
    if (KFCurveChannelNode* layered = node->BuildLayeredNode(false)) {
        if (FbxConstantKeyReducer::HasOnlyConstantKeys(*layered)) {
            node->ReleaseLayeredNode();
            return false;
        }
        kind = PrecisionKindOf(*layered);
    }
    // Let go before any key is removed, since the layered node holds the stores of the curves
    // about to be edited. The early return above releases it as well.
    node->ReleaseLayeredNode();
    // The base's version is named explicitly because a plain call would enter this method again.
    return WithPrecisionOf(kind, [&] { return FbxAnimCurveKeyFilter::ApplyToCurveNode(node, status); });
}

// Tests up to two keys on either side of the center, clipped to the given range: center 5 in the
// range 0 to 6 checks keys 3 to 6.
bool FbxAnimCurveKeyReducer::WindowHolds(const FbxAnimCurve& curve, int32_t center, int32_t first,
                                         int32_t last, double low, double high) const {
    const int32_t from = center - 2 > first ? center - 2 : first;
    const int32_t to = center + 2 < last ? center + 2 : last;
    for (int32_t j = from; j <= to; ++j) {
        const double value = curve.KeyValue(j);
        // Written as a negated range test so that a NaN value also fails.
        if (!(value >= low && value <= high)) return false;
        if (!(curve.KeyInterpolation(j) & eKFInterpolationCubic)) continue;
        if (FlatAutoTest() && !(curve.KeyTangentMode(j, false) & eKFTangentAuto)) return false;
        // Equal key values are not enough for a cubic key: a nonzero slope on either side would
        // carry the curve away from the constant between keys.
        if (curve.KeyLeftAuto(j) != 0.0f || curve.KeyRightAuto(j) != 0.0f) return false;
    }
    return true;
}

bool FbxAnimCurveKeyReducer::ApplyToCurve(FbxAnimCurve* curve, FbxErrorState* status) {
    if (status) status->Clear();
    if (!curve || curve->KeyCount() == 0) {
        if (status) status->SetCodeAndMessage(eFbxUnknownError, "%s", "No key to be filtered");
        return false;
    }
    RemoveConstantKeyRuns(
        FirstKeyInSpan(curve), LastKeyInSpan(curve), KeepEnds(),
        [&](int32_t n) {
            // Key n sets the middle of the band: a value of 2.0 with a precision of 0.009 accepts
            // 1.991 to 2.009.
            const double top = curve->KeyValue(n);
            const double low = top - CurrentPrecision();
            const double high = top + CurrentPrecision();
            return [this, curve, low, high](int32_t k, int32_t first, int32_t last) {
                return WindowHolds(*curve, k, first, last, low, high);
            };
        },
        [&](int32_t runLowest, int32_t run, int32_t first, int32_t last) {
            // Some keys will remain, so the whole run can go. A run of 4 keys from index 3 removes
            // keys 3 to 6.
            if (run < curve->KeyCount()) {
                curve->RemoveKeyRange(runLowest, runLowest + run - 1);
            } else if (KeepFirstKey()) {
                curve->RemoveKeyRange(first + 1, last);
            } else {
                // The baked curves of older files start with a static value of
                // 0: without keys the curve must still hold its constant.
                const float value = curve->KeyValue(0);
                // The value has to be read before this call, since key 0 no longer exists after
                // it.
                curve->RemoveAllKeys();
                FbxAnimCurveNode::SetCurveStaticValue(curve, value);
            }
        });
    return true;
}

}  // namespace vuvuvu
