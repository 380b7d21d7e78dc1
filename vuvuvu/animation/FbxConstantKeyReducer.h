#pragma once
// The constant key reducer of keyed curves: removes the keys that do not
// change a curve, that is runs of keys whose values, and those of their two
// neighbours on each side, stay within a precision of the run's top key, and
// whose cubic keys are flat. A curve left without keys keeps its value as its
// static value. The precision follows the channel: rotation, scaling,
// translation or any other, chosen by the node's name or its parent's.

#include <cstdint>

#include "vuvuvu/animation/FbxKeyFilter.h"
#include "vuvuvu/animation/FbxKeyReducerSettings.h"

namespace vuvuvu {

class FbxConstantKeyReducer : public FbxKeyFilter, public FbxKeyReducerSettings {
public:
    static constexpr FbxKeyReducerPrecisions kDefaultPrecisions{0.00009, 0.009, 0.004, 0.009};

    FbxConstantKeyReducer();

    bool RunOnCurve(KFCurve* curve) override;
    bool RunOnCurves(KFCurve* const* curves, int32_t count) override;
    // Not for quaternion-interpolated nodes, nor for trees whose keys are all
    // constant (false). Each node, child or not, reduces its curve with the
    // precision its name or its parent's name gives.
    bool RunOnNode(KFCurveChannelNode* node, bool recursive) override;
    // SetDefaults.
    void Reset() override;
    // The precisions and flags of a new reducer, the whole time line and a clear
    // status. Without the flat-auto test, keys with flat auto values of any
    // tangent mode qualify.
    void SetDefaults();

    // Whether the tree (its layers left out) has keys and all of them are constant.
    static bool HasOnlyConstantKeys(const KFCurveChannelNode& node);

private:
    bool WindowHolds(const KFCurve& curve, int32_t center, int32_t first, int32_t last, float low,
                     float high) const;
};

}  // namespace vuvuvu
