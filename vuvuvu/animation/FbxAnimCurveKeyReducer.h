#pragma once
// The constant key reducer of animation curves: the readers of older files run
// it on each baked curve node. It removes runs of keys that do not change a
// curve, as the keyed-curve reducer does, with a precision chosen by the curve
// node's name; a curve whose keys all go keeps the first key's value as its
// static value.

#include <cstdint>

#include "vuvuvu/animation/FbxAnimCurveKeyFilter.h"
#include "vuvuvu/animation/FbxKeyReducerSettings.h"

namespace vuvuvu {

class FbxAnimCurveKeyReducer : public FbxAnimCurveKeyFilter, public FbxKeyReducerSettings {
public:
    // The keyed-curve reducer's precisions as single-precision values.
    static constexpr FbxKeyReducerPrecisions kDefaultPrecisions{
        static_cast<double>(0.00009f), static_cast<double>(0.009f), static_cast<double>(0.004f),
        static_cast<double>(0.009f)};

    FbxAnimCurveKeyReducer();

    using FbxAnimCurveKeyFilter::Apply;
    const char* GetName() const override;
    bool Apply(FbxAnimCurve* curve, FbxErrorState* status) override { return ApplyToCurve(curve, status); }
    bool Apply(FbxAnimCurveNode* node, FbxErrorState* status) override {
        return ApplyToCurveNode(node, status);
    }
    void Reset() override { SetDefaults(); }

    // The precisions and flags of a new reducer and the whole time line. The
    // flat-auto test asks cubic keys for an automatic tangent mode besides flat
    // auto values.
    void SetDefaults();
    // Clears the status first. False, with "No key to be filtered" in the
    // status, for a curve without keys.
    bool ApplyToCurve(FbxAnimCurve* curve, FbxErrorState* status);
    // Not for nodes without keyed curves, quaternion-interpolated nodes or
    // nodes whose keys are all constant (false). Otherwise each curve of the
    // node is reduced with the precision the node's name gives ("T", "R", "S"
    // and their "Lcl" names, else the other precision).
    bool ApplyToCurveNode(FbxAnimCurveNode* node, FbxErrorState* status);

private:
    bool WindowHolds(const FbxAnimCurve& curve, int32_t center, int32_t first, int32_t last, double low,
                     double high) const;
};

}  // namespace vuvuvu
