#pragma once
// The constant key reducer of keyed curves: removes the keys that do not
// change a curve, that is runs of keys whose values, and those of their two
// neighbours on each side, stay within a precision of the run's top key, and
// whose cubic keys are flat. A curve left without keys keeps its value as its
// static value. The precision follows the channel: rotation, scaling,
// translation or any other, chosen by the node's name or its parent's.

#include <cstdint>

#include "vuvuvu/animation/FbxKeyFilter.h"

namespace vuvuvu {

class FbxConstantKeyReducer : public FbxKeyFilter {
public:
    static constexpr double kDefaultTranslationPrecision = 0.00009;
    static constexpr double kDefaultRotationPrecision = 0.009;
    static constexpr double kDefaultScalingPrecision = 0.004;
    static constexpr double kDefaultOtherPrecision = 0.009;

    FbxConstantKeyReducer();

    bool RunOnCurve(KFCurve* curve) override;
    bool RunOnCurves(KFCurve* const* curves, int32_t count) override;
    // Not for quaternion-interpolated nodes, nor for trees whose keys are all
    // constant (false). Each node, child or not, reduces its curve with the
    // precision its name or its parent's name gives.
    bool RunOnNode(KFCurveChannelNode* node, bool recursive) override;
    // SetDefaults.
    void Reset() override;
    // The precisions and flags of a new reducer, the whole time line and a clear status.
    void SetDefaults();

    // The precision RunOnCurve uses: the other precision unless a node walk has
    // chosen another for its curves.
    double CurrentPrecision() const { return mCurrentPrecision; }
    void SetCurrentPrecision(double precision) { mCurrentPrecision = precision; }
    double TranslationPrecision() const { return mTranslationPrecision; }
    double RotationPrecision() const { return mRotationPrecision; }
    double ScalingPrecision() const { return mScalingPrecision; }
    double OtherPrecision() const { return mOtherPrecision; }
    void SetTranslationPrecision(double precision) { mTranslationPrecision = precision; }
    void SetRotationPrecision(double precision) { mRotationPrecision = precision; }
    void SetScalingPrecision(double precision) { mScalingPrecision = precision; }
    void SetOtherPrecision(double precision) { mOtherPrecision = precision; }
    // Keeps the first and last keys of the span.
    bool KeepEnds() const { return mKeepEnds; }
    void SetKeepEnds(bool on) { mKeepEnds = on; }
    // A curve whose keys all go keeps its first key.
    bool KeepFirstKey() const { return mKeepFirstKey; }
    void SetKeepFirstKey(bool on) { mKeepFirstKey = on; }
    // Cubic keys must be flat automatic keys; without it, keys with flat auto
    // values of any tangent mode qualify.
    bool FlatAutoTest() const { return mFlatAutoTest; }
    void SetFlatAutoTest(bool on) { mFlatAutoTest = on; }

    // Which precision a node's curves take: rotation when the node or its
    // parent is named "R" or "Lcl Rotation", else scaling for "S" or "Lcl
    // Scaling", else translation for "T" or "Lcl Translation", else other.
    enum class PrecisionKind { eTranslation, eRotation, eScaling, eOther };
    static PrecisionKind PrecisionKindOf(const KFCurveChannelNode& node);
    double PrecisionFor(PrecisionKind kind) const;
    // Whether the tree (its layers left out) has keys and all of them are constant.
    static bool HasOnlyConstantKeys(const KFCurveChannelNode& node);

private:
    bool WindowHolds(const KFCurve& curve, int32_t center, int32_t first, int32_t last, float low,
                     float high) const;

    double mCurrentPrecision = kDefaultOtherPrecision;
    double mTranslationPrecision = kDefaultTranslationPrecision;
    double mRotationPrecision = kDefaultRotationPrecision;
    double mScalingPrecision = kDefaultScalingPrecision;
    double mOtherPrecision = kDefaultOtherPrecision;
    bool mKeepEnds = false;
    bool mKeepFirstKey = false;
    bool mFlatAutoTest = true;
};

}  // namespace vuvuvu
