/*
 * Calculates with tick counts and converts them to seconds, whole frames and the finer tick base
 * of files. Add, Subtract and the multiplications go through unsigned arithmetic and wrap, even
 * for the infinities, whereas SetSeconds and ToFileTicks saturate to an infinity. The default mode
 * for field files is a separate process-wide setting that no conversion here consults.
 */
#include "vuvuvu/base/time/FbxTimeValue.h"

#include <cmath>

#include "vuvuvu/base/time/FbxTimeMode.h"

namespace vuvuvu {

namespace {

constinit int32_t gFieldFileDefaultMode = 127;

// Two's-complement wrap-around, as the hardware does it, without the undefined
// behaviour of signed overflow.
int64_t Wrap(uint64_t value) {
    return static_cast<int64_t>(value);
}

}  // namespace

FbxTimeValue FbxTimeValue::Add(FbxTimeValue other) const {
    return FbxTimeValue(Wrap(static_cast<uint64_t>(mTicks) + static_cast<uint64_t>(other.mTicks)));
}

FbxTimeValue FbxTimeValue::Subtract(FbxTimeValue other) const {
    return FbxTimeValue(Wrap(static_cast<uint64_t>(mTicks) - static_cast<uint64_t>(other.mTicks)));
}

FbxTimeValue FbxTimeValue::Multiply(FbxTimeValue other) const {
    return FbxTimeValue(Wrap(static_cast<uint64_t>(mTicks) * static_cast<uint64_t>(other.mTicks)));
}

FbxTimeValue FbxTimeValue::MultiplyInt(int32_t factor) const {
    // The factor is sign-extended, so -1 becomes 2^64 - 1 and 5 ticks wrap to -5.
    return FbxTimeValue(Wrap(static_cast<uint64_t>(mTicks) * static_cast<uint64_t>(int64_t{factor})));
}

bool FbxTimeValue::Divide(FbxTimeValue divisor, int64_t& quotient) const {
    // Both cases are undefined for the division below, so they are tested first.
    if (divisor.mTicks == 0 || (mTicks == INT64_MIN && divisor.mTicks == -1)) return false;
    quotient = mTicks / divisor.mTicks;
    return true;
}

FbxTimeValue FbxTimeValue::AbsoluteTicks() const {
    if (mTicks == INT64_MIN) return FbxTimeValue(INT64_MAX);
    return FbxTimeValue(mTicks < 0 ? -mTicks : mTicks);
}

double FbxTimeValue::Seconds() const {
    return static_cast<double>(mTicks) / static_cast<double>(kTicksPerSecond);
}

void FbxTimeValue::SetSeconds(double seconds) {
    double ticks = seconds * static_cast<double>(kTicksPerSecond);
    // Makes up for products that land just short of a whole tick: 4703999.999 becomes 4704000.004
    // and truncates to 4704000. It does not round to nearest, as 0.5 still gives 0.
    ticks += ticks >= 0.0 ? 0.005 : -0.005;
    // 2^63 itself is the first double out of range.
    constexpr double kLimit = 9223372036854775808.0;
    // Converting NaN or an out-of-range double to an integer is undefined, so these cases are
    // settled before the cast.
    if (std::isnan(ticks)) {
        mTicks = 0;
    } else if (ticks >= kLimit) {
        mTicks = kInfinite;
    } else if (ticks <= -kLimit) {
        mTicks = kMinusInfinite;
    } else {
        mTicks = static_cast<int64_t>(ticks);
    }
}

// Spans that do not touch are not treated specially. For 0..10 and 20..30 the union is 0..30, gap
// included, and the intersection starts at 20 and stops at 10.
void FbxTimeValue::CombineSpans(FbxTimeSpan& span, const FbxTimeSpan& other, int32_t mode) {
    const int64_t start = span.start.mTicks, stop = span.stop.mTicks;
    const int64_t otherStart = other.start.mTicks, otherStop = other.stop.mTicks;
    if (mode == 1) {
        span.start.mTicks = otherStart < start ? otherStart : start;
        span.stop.mTicks = otherStop > stop ? otherStop : stop;
    } else {
        span.start.mTicks = otherStart > start ? otherStart : start;
        span.stop.mTicks = otherStop < stop ? otherStop : stop;
    }
}

int64_t FbxTimeValue::WholeFrames(int32_t mode) const {
    const int64_t ticksPerFrame = FbxTimeModeTicksPerFrame(mode);
    // At 30 frames per second, 9408001 ticks give 2 frames and -1 tick gives 0.
    return ticksPerFrame > 0 ? mTicks / ticksPerFrame : 0;
}

int64_t FbxTimeValue::ToFileTicks() const {
    if (mTicks == 0 || mTicks == kInfinite || mTicks == kMinusInfinite) return mTicks;
    // Taken as unsigned because the magnitude of -2^63 does not fit in a signed 64-bit integer.
    const uint64_t magnitude =
        mTicks < 0 ? uint64_t{0} - static_cast<uint64_t>(mTicks) : static_cast<uint64_t>(mTicks);
    const uint64_t wholeSeconds = magnitude / kTicksPerSecond;
    // The ratio of the two tick rates with a factor of 1000 cancelled. The rest is below one
    // second, so the product stays under 2^63. For 1.5 seconds the rest of 70560000 becomes
    // 23093079000, and the whole second adds 46186158000.
    const uint64_t rest = magnitude % kTicksPerSecond * 46186158 / 141120;
    // The only step that can leave the 64-bit range.
    if (wholeSeconds > (static_cast<uint64_t>(kInfinite) - rest) / kFileTicksPerSecond) {
        return mTicks < 0 ? kMinusInfinite : kInfinite;
    }
    const int64_t fileTicks = static_cast<int64_t>(wholeSeconds * kFileTicksPerSecond + rest);
    // The fraction was cut off toward zero; FromFileTicks rounds to the nearest tick and so
    // restores the original count.
    return mTicks < 0 ? -fileTicks : fileTicks;
}

int32_t FbxGetFieldFileDefaultMode() {
    return gFieldFileDefaultMode;
}

void FbxSetFieldFileDefaultMode(int32_t value) {
    gFieldFileDefaultMode = value == 0 ? 0 : 127;
}

}  // namespace vuvuvu
