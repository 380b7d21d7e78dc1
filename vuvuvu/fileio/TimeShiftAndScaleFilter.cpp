/*
 * Moves a curve's key times by a shift in ticks and then scales them about time zero. The
 * single-curve Apply works out all new times before it writes one, so a time out of range leaves
 * the curve unchanged. The other overloads pass the work to shared helpers with a null status.
 */
#include "vuvuvu/fileio/internal/TimeShiftAndScaleFilter.h"

#include <cmath>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/status/FbxErrorState.h"

namespace vuvuvu {
namespace {

void Report(FbxErrorState* status, const char* message) {
    if (status) status->SetCodeAndMessage(1, "%s", message);
}

}  // namespace

bool TimeShiftAndScaleFilter::FilteredTime(int64_t ticks, int64_t& filtered) const {
    int64_t shifted = 0;
    if (__builtin_add_overflow(ticks, mShift.Ticks(), &shifted)) return false;
    // Without a scale the sum stays in integers, so large tick counts keep their last digits,
    // which a double could lose.
    if (!Scales()) {
        filtered = shifted;
        return true;
    }
    // Through seconds and back, as time values convert: 0.005 away from zero,
    // then truncated. A result at or past 2^63 in size has no tick count.
    constexpr double kTicksPerSecond = static_cast<double>(FbxTimeValue::kTicksPerSecond);
    // The shift comes before the scale: 100 ticks with shift 20 and scale 2 give 240, not 220.
    const double seconds = static_cast<double>(shifted) / kTicksPerSecond * mScale;
    double back = seconds * kTicksPerSecond;
    // A product such as 239.9999 would otherwise truncate to 239 instead of 240.
    back += back < 0.0 ? -0.005 : 0.005;
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // Written as a negated range test so that NaN is refused too; casting such a value to an
    // integer is undefined.
    if (!(back > -kLimit && back < kLimit)) return false;
    filtered = static_cast<int64_t>(back);
    return true;
}

bool TimeShiftAndScaleFilter::Apply(FbxAnimCurve* curve, FbxErrorState* status) {
    if (status) status->Clear();
    if (!Scales() && mShift.Ticks() == 0) {
        Report(status, "No key were changed by filter");
        return false;
    }
    // A null curve is treated as an empty one.
    const int32_t count = curve ? curve->KeyCount() : 0;
    if (count == 0) {
        Report(status, "No key to be filtered");
        return false;
    }
    FbxDynArray<int64_t> times;
    times.Reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        int64_t filtered = 0;
        if (!FilteredTime(curve->KeyTime(i).Ticks(), filtered)) {
            Report(status, "Filtered key time out of range");
            return false;
        }
        times.Append(filtered);
    }
    curve->BeginKeyEdit();
    for (int32_t i = 0; i < count; ++i) curve->SetKeyTime(i, FbxTimeValue(times[i]));
    curve->EndKeyEdit();
    return true;
}

bool TimeShiftAndScaleFilter::Apply(FbxAnimCurve* const* curves, int32_t count, FbxErrorState*) {
    return ApplyToCurves(curves, count, nullptr);
}

bool TimeShiftAndScaleFilter::Apply(FbxAnimCurveNode* node, FbxErrorState*) {
    return ApplyToCurveNode(node, nullptr);
}

bool TimeShiftAndScaleFilter::Apply(const FbxObject* object, FbxAnimStack* stack, FbxErrorState*) {
    return FbxAnimCurveKeyFilter::Apply(object, stack, nullptr);
}

bool TimeShiftAndScaleFilter::Apply(FbxAnimStack* stack, FbxErrorState*) {
    return FbxAnimCurveKeyFilter::Apply(stack, nullptr);
}

void TimeShiftAndScaleFilter::Reset() {
    mShift = FbxTimeValue(0);
    mScale = 1.0;
}

}  // namespace vuvuvu
