#pragma once
// The key filter the FBX 5 and FBX 6 readers run over the curves of a take: it
// moves every key by the take's offset and can stretch time about zero. The
// span of the filter base is kept but plays no part.

#include <cstdint>

#include "vuvuvu/animation/FbxAnimCurveKeyFilter.h"
#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

class TimeShiftAndScaleFilter : public FbxAnimCurveKeyFilter {
public:
    TimeShiftAndScaleFilter() = default;

    const char* GetName() const override { return "TimeShiftAndScaleFilter"; }

    // Every key time t becomes t + shift, then, for a scale above 0 other than
    // 1, (t + shift) in seconds times the scale. False, with code 1 in the status
    // (when given) and the curve untouched: "No key were changed by filter" when
    // there is nothing to do (no shift and no usable scale: 1, 0 or below, or
    // NaN), "No key to be filtered" for a curve without keys, and "Filtered key
    // time out of range" when some key would leave the 64-bit tick range (every
    // key is checked before any is moved).
    bool Apply(FbxAnimCurve* curve, FbxErrorState* status) override;
    // The base's walks, passing no status on.
    bool Apply(FbxAnimCurve* const* curves, int32_t count, FbxErrorState* status) override;
    bool Apply(FbxAnimCurveNode* node, FbxErrorState* status) override;
    bool Apply(const FbxObject* object, FbxAnimStack* stack, FbxErrorState* status) override;
    bool Apply(FbxAnimStack* stack, FbxErrorState* status) override;
    // Shift 0 and scale 1; the span stays.
    void Reset() override;

    void SetShift(FbxTimeValue shift) { mShift = shift; }
    FbxTimeValue GetShift() const { return mShift; }
    void SetScale(double scale) { mScale = scale; }
    double GetScale() const { return mScale; }

    // The key time the filter makes of one time; false when it would not fit.
    bool FilteredTime(int64_t ticks, int64_t& filtered) const;

private:
    bool Scales() const { return mScale > 0.0 && mScale != 1.0; }

    FbxTimeValue mShift{0};
    double mScale = 1.0;
};

}  // namespace vuvuvu
