#include "vuvuvu/animation/FbxConstantKeyReducer.h"

#include <cstring>

#include "vuvuvu/animation/kfcurve/KFConstantKeyRuns.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"

namespace vuvuvu {

namespace {

bool NamedEither(const KFCurveChannelNode& node, const char* shortName, const char* longName) {
    const auto named = [&](const KFCurveChannelNode* n) {
        const char* name = n ? n->Name() : nullptr;
        return name && (std::strcmp(name, shortName) == 0 || std::strcmp(name, longName) == 0);
    };
    return named(&node) || named(node.ParentNode());
}

}  // namespace

FbxConstantKeyReducer::FbxConstantKeyReducer() : FbxKeyFilter("Constant Key Reducer") {
    SetDefaults();
}

void FbxConstantKeyReducer::SetDefaults() {
    mTranslationPrecision = kDefaultTranslationPrecision;
    mRotationPrecision = kDefaultRotationPrecision;
    mScalingPrecision = kDefaultScalingPrecision;
    mOtherPrecision = kDefaultOtherPrecision;
    mCurrentPrecision = kDefaultOtherPrecision;
    mKeepEnds = false;
    mKeepFirstKey = false;
    mFlatAutoTest = true;
    FbxKeyFilter::Reset();
}

void FbxConstantKeyReducer::Reset() {
    SetDefaults();
}

FbxConstantKeyReducer::PrecisionKind FbxConstantKeyReducer::PrecisionKindOf(const KFCurveChannelNode& node) {
    if (NamedEither(node, "R", "Lcl Rotation")) return PrecisionKind::eRotation;
    if (NamedEither(node, "S", "Lcl Scaling")) return PrecisionKind::eScaling;
    if (NamedEither(node, "T", "Lcl Translation")) return PrecisionKind::eTranslation;
    return PrecisionKind::eOther;
}

bool FbxConstantKeyReducer::HasOnlyConstantKeys(const KFCurveChannelNode& node) {
    bool allConstant = true;
    bool hasKeys = false;
    KFCurveChannelNode::AllKeysHaveInterpolation(&node, eKFInterpolationConstant, false, allConstant,
                                                 hasKeys);
    return allConstant && hasKeys;
}

double FbxConstantKeyReducer::PrecisionFor(PrecisionKind kind) const {
    switch (kind) {
        case PrecisionKind::eTranslation:
            return mTranslationPrecision;
        case PrecisionKind::eRotation:
            return mRotationPrecision;
        case PrecisionKind::eScaling:
            return mScalingPrecision;
        default:
            return mOtherPrecision;
    }
}

bool FbxConstantKeyReducer::RunOnCurves(KFCurve* const* curves, int32_t count) {
    return RunOnCurvesDefault(curves, count);
}

bool FbxConstantKeyReducer::RunOnNode(KFCurveChannelNode* node, bool recursive) {
    if (!node || node->QuaternionMode() != 0) return false;
    if (HasOnlyConstantKeys(*node)) return false;

    const double previous = mCurrentPrecision;
    mCurrentPrecision = PrecisionFor(PrecisionKindOf(*node));
    const bool result = RunOnNodeDefault(node, recursive);
    mCurrentPrecision = previous;
    return result;
}

bool FbxConstantKeyReducer::WindowHolds(const KFCurve& curve, int32_t center, int32_t first, int32_t last,
                                        float low, float high) const {
    const int32_t from = center - 2 > first ? center - 2 : first;
    const int32_t to = center + 2 < last ? center + 2 : last;
    for (int32_t j = from; j <= to; ++j) {
        const float value = curve.GetKeyValue(j);
        if (!(value >= low && value <= high)) return false;
        if (!(curve.KeyInterpolationBits(j) & eKFInterpolationCubic)) continue;
        if (mFlatAutoTest) {
            if (!curve.KeyIsFlatAuto(j)) return false;
        } else if (curve.KeyLeftAuto(j, false) != 0.0f || curve.KeyRightAuto(j, false) != 0.0f) {
            return false;
        }
    }
    return true;
}

bool FbxConstantKeyReducer::RunOnCurve(KFCurve* curve) {
    if (!curve || curve->CountKeys() == 0) {
        ReportFailure("No key to be filtered");
        return false;
    }
    RemoveConstantKeyRuns(
        FirstKeyInSpan(curve), LastKeyInSpan(curve), mKeepEnds,
        [&](int32_t n) {
            const double top = curve->GetKeyValue(n);
            const float low = static_cast<float>(top - mCurrentPrecision);
            const float high = static_cast<float>(top + mCurrentPrecision);
            return [this, curve, low, high](int32_t k, int32_t first, int32_t last) {
                return WindowHolds(*curve, k, first, last, low, high);
            };
        },
        [&](int32_t runLowest, int32_t run, int32_t first, int32_t last) {
            if (run < curve->CountKeys()) {
                curve->RemoveKeyRange(runLowest, runLowest + run - 1);
            } else if (mKeepFirstKey) {
                curve->RemoveKeyRange(first + 1, last);
            } else {
                const float value = curve->GetKeyValue(0);
                curve->RemoveAllKeys();
                curve->SetStaticValue(value);
            }
        });
    return true;
}

}  // namespace vuvuvu
