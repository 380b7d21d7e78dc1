#pragma once
// The constant key reducer of animation curves: the readers of older files run
// it on each baked curve node. It removes runs of keys that do not change a
// curve, as the keyed-curve reducer does, with a precision chosen by the curve
// node's name; a curve whose keys all go keeps the first key's value as its
// static value.

#include <cstdint>

#include "vuvuvu/animation/FbxAnimCurveKeyFilter.h"

namespace vuvuvu {

class FbxAnimCurveKeyReducer : public FbxAnimCurveKeyFilter {
public:
    // The keyed-curve reducer's precisions as single-precision values.
    static constexpr double kDefaultTranslationPrecision = static_cast<double>(0.00009f);
    static constexpr double kDefaultRotationPrecision = static_cast<double>(0.009f);
    static constexpr double kDefaultScalingPrecision = static_cast<double>(0.004f);
    static constexpr double kDefaultOtherPrecision = static_cast<double>(0.009f);

    FbxAnimCurveKeyReducer();

    using FbxAnimCurveKeyFilter::Apply;
    const char* GetName() const override;
    bool Apply(FbxAnimCurve* curve, FbxErrorState* status) override { return ApplyToCurve(curve, status); }
    bool Apply(FbxAnimCurveNode* node, FbxErrorState* status) override {
        return ApplyToCurveNode(node, status);
    }
    void Reset() override { SetDefaults(); }

    // The precisions and flags of a new reducer and the whole time line.
    void SetDefaults();
    // Clears the status first. False, with "No key to be filtered" in the
    // status, for a curve without keys.
    bool ApplyToCurve(FbxAnimCurve* curve, FbxErrorState* status);
    // Not for nodes without keyed curves, quaternion-interpolated nodes or
    // nodes whose keys are all constant (false). Otherwise each curve of the
    // node is reduced with the precision the node's name gives ("T", "R", "S"
    // and their "Lcl" names, else the other precision).
    bool ApplyToCurveNode(FbxAnimCurveNode* node, FbxErrorState* status);

    // The precision ApplyToCurve uses: the other precision unless a curve
    // node's walk has chosen another for its curves.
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
    // Cubic keys must also have an automatic tangent mode.
    bool FlatAutoTest() const { return mFlatAutoTest; }
    void SetFlatAutoTest(bool on) { mFlatAutoTest = on; }

private:
    bool WindowHolds(const FbxAnimCurve& curve, int32_t center, int32_t first, int32_t last, double low,
                     double high) const;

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
