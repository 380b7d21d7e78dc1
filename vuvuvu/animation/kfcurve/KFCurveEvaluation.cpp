/*
 * Turns a time into the curve's value or slope. ValueAtTime finds a fractional key index, mapping
 * times outside the keys back by the extrapolation mode, and the first key of the segment picks
 * the interpolation; a cubic segment is a Bezier whose control values come from the derivatives of
 * its two keys, which in turn rest on the secants between keys. The last secant and the last cubic
 * segment are kept and hold while mChangeStamp stands still, so edits must move that stamp. Even
 * const calls write these and the search hint. CopySegments takes segments out for evaluation by
 * ValueInSegment without the curve.
 */
#include <bit>
#include <cmath>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyBits.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveTicks.h"

namespace vuvuvu {
namespace {

using kfkey::Interpolation;
using kfkey::IsUserTangent;
using kfkey::TcbBias;

// The weight of an unweighted side. With both weights at one third the control times are evenly
// spaced, so the time Bezier gives back its own parameter and no search is needed.
constexpr float kThird = 1.0f / 3.0f;  // 0x3eaaaaab
constexpr uint32_t kAutoBits = eKFTangentAuto;

bool IsAutoTangent(uint32_t flags) {
    const uint32_t field = flags & eKFTangentModeMask;
    return field == eKFTangentAuto || field == eKFTangentAutoBreak;
}

bool IsTcbTangent(uint32_t flags) {
    return (flags & eKFTangentModeMask) == eKFTangentTcb;
}

float Lerp(float a, float b, float u) {
    return a + (b - a) * u;
}

// One level of a segment's value: formed in double precision, rounded to float once.
float LerpRounded(float a, float b, double u) {
    return static_cast<float>(a + (static_cast<double>(b) - a) * u);
}

// De Casteljau's construction of a segment's value, each level rounded to float.
float BezierAt(float p0, float p1, float p2, float p3, double u) {
    // The order and the rounding of each level are part of the result: an expanded polynomial
    // would be equal on paper but could differ in the last bits.
    const float a = LerpRounded(p0, p1, u);
    const float b = LerpRounded(p1, p2, u);
    const float c = LerpRounded(p2, p3, u);
    return LerpRounded(LerpRounded(a, b, u), LerpRounded(b, c, u), u);
}

// The weighted segment's time Bezier, searched in single precision throughout.
float SingleBezierAt(float p0, float p1, float p2, float p3, float u) {
    const float a = Lerp(p0, p1, u);
    const float b = Lerp(p1, p2, u);
    const float c = Lerp(p2, p3, u);
    return Lerp(Lerp(a, b, u), Lerp(b, c, u), u);
}

// The derivative of the cubic Bezier with respect to its parameter.
float BezierSlopeAt(float p0, float p1, float p2, float p3, float u) {
    // Blends the three differences of neighbouring control values and multiplies by the degree.
    // For 0, 1, 2, 3 each difference is 1, so the slope is 3 at every u.
    const float d0 = p1 - p0;
    const float d1 = p2 - p1;
    const float d2 = p3 - p2;
    return 3.0f * Lerp(Lerp(d0, d1, u), Lerp(d1, d2, u), u);
}

// A count of -1 becomes 4294967295, which makes it practically endless without a special case.
uint32_t RepetitionCount(int32_t count) {
    return static_cast<uint32_t>(count);
}

}  // namespace

// Slope between two keys in value per second: 2 at one second and 8 at three seconds give 6 / 2 =
// 3. Both indices must be valid. One result is remembered, since the two sides of a key often ask
// for the same pair in turn.
double KFCurve::Secant(int32_t a, int32_t b) const {
    if (a == mSecantFrom && b == mSecantTo && mSecantStamp == mChangeStamp) return mSecant;
    const KFCurveKeyRecord& from = KeyRecordAt(a);
    const KFCurveKeyRecord& to = KeyRecordAt(b);
    const double seconds = TickSpanSeconds(from.time, to.time);
    // Keys sharing a time form a zero-length segment, which is flat.
    mSecant = seconds > 0.0 ? static_cast<double>(to.value - from.value) / seconds : 0.0;
    mSecantFrom = a;
    mSecantTo = b;
    mSecantStamp = mChangeStamp;
    return mSecant;
}

// --- Derivatives of keys ---

float KFCurve::KeyRightDerivative(int32_t n) const {
    if (n < 0 || n >= mKeyCount) return 0.0f;
    // The last key has no outgoing segment and takes its left derivative, just as the first key's
    // left derivative is its right one. A single key is flat.
    if (n >= mKeyCount - 1) return mKeyCount > 1 ? KeyLeftDerivative(n) : 0.0f;
    const KFCurveKeyAttribute& key = KeyAttributeOrDefault(n);
    switch (Interpolation(key.flags)) {
        case eKFInterpolationConstant:
            return 0.0f;
        case eKFInterpolationLinear:
            return static_cast<float>(Secant(n, n + 1));
        case eKFInterpolationCubic:
            break;
        default:
            return 0.0f;
    }
    if (IsAutoTangent(key.flags)) {
        // Clamping goes before the other auto rules, so a key level with its neighbour is flat
        // whatever auto value it stores.
        if (KeyClampFlatSides(n).right) return 0.0f;
        const float autoValue = key.data0;
        // Compared with the full constant, so that the clamp bit alone does not pass for the
        // progressive mode.
        if ((key.flags & eKFTangentClampProgressive) == eKFTangentClampProgressive) {
            return KeyClampedProgressiveDerivative(n);
        }
        if ((key.flags & eKFTangentTimeIndependent) && std::fabs(autoValue) < 0.01f) {
            // An auto value near zero means a smooth key: its slope is that of the line through
            // both neighbours. Values 0, 4 and 6 one second apart give the middle key (6 - 0) / 2
            // = 3. The first key has just one segment to use.
            return static_cast<float>(n == 0 ? Secant(0, 1) : Secant(n - 1, n + 1));
        }
        return KeyRightDerivativeFromAuto(n, autoValue);
    }
    if (IsTcbTangent(key.flags)) {
        // For a TCB key data0 is the tension and data1 the continuity. With all three at zero the
        // slope is the mean of both secants, so 2 and 4 give 3. The first key has one secant,
        // which is why the factor of one half is gone there.
        const double t = key.data0;
        const double c = key.data1;
        const double b = TcbBias(key);
        if (n == 0) return static_cast<float>((1 - t) * (1 - c) * (1 - b) * Secant(0, 1));
        return static_cast<float>(
            (1 - t) / 2 * ((1 + c) * (1 + b) * Secant(n - 1, n) + (1 - c) * (1 - b) * Secant(n, n + 1)));
    }
    if (IsUserTangent(key.flags)) return key.data0;
    return 0.0f;
}

// The left derivative of key n that an auto tangent with this auto value and
// these flags gives.
float KFCurve::AutoLeftDerivative(int32_t n, uint32_t autoFlags, float autoValue) const {
    // The flags need not be those of key n: when key n is not cubic, KeyLeftDerivative passes
    // those of the key before it.
    if ((autoFlags & eKFTangentClampProgressive) == eKFTangentClampProgressive) {
        return KeyClampedProgressiveDerivative(n);
    }
    if ((autoFlags & eKFTangentTimeIndependent) && std::fabs(autoValue) < 0.01f) {
        return static_cast<float>(n == mKeyCount - 1 ? Secant(n - 1, n) : Secant(n - 1, n + 1));
    }
    return KeyLeftDerivativeFromAuto(n, autoValue);
}

// The left derivative of key n by the TCB formula, with tension, continuity and
// bias from the given attribute.
float KFCurve::TcbLeftDerivative(int32_t n, const KFCurveKeyAttribute& tcb) const {
    // Continuity has the opposite sign from the right-hand formula, which is what opens a corner.
    // With secants 2 and 4, continuity 0.5 and the rest zero, the left slope is 0.5 * (0.5 * 2 +
    // 1.5 * 4) = 3.5, while the right one is 2.5.
    const double t = tcb.data0;
    const double c = tcb.data1;
    const double b = TcbBias(tcb);
    if (n == mKeyCount - 1) return static_cast<float>((1 - t) * (1 - c) * (1 + b) * Secant(n - 1, n));
    return static_cast<float>((1 - t) / 2 *
                              ((1 - c) * (1 + b) * Secant(n - 1, n) + (1 + c) * (1 - b) * Secant(n, n + 1)));
}

float KFCurve::KeyLeftDerivative(int32_t n) const {
    if (n >= mKeyCount) return 0.0f;
    // The first key has no incoming segment and borrows its right derivative. This cannot loop,
    // because with two or more keys the first is not the last.
    if (n <= 0) return n == 0 && mKeyCount > 1 ? KeyRightDerivative(n) : 0.0f;
    const KFCurveKeyAttribute& previous = KeyAttributeOrDefault(n - 1);
    const KFCurveKeyAttribute& key = KeyAttributeOrDefault(n);
    const bool last = n == mKeyCount - 1;
    // The incoming segment belongs to the previous key, so that key's interpolation is asked
    // first. Key n's own settings matter only if the segment is cubic.
    switch (Interpolation(previous.flags)) {
        case eKFInterpolationLinear:
            return static_cast<float>(Secant(n - 1, n));
        case eKFInterpolationCubic:
            break;
        default:
            return 0.0f;
    }
    switch (Interpolation(key.flags)) {
        case eKFInterpolationCubic: {
            if (IsAutoTangent(key.flags)) {
                if (KeyClampFlatSides(n).left) return 0.0f;
                float autoValue = previous.data1;
                // After a TCB key data1 is a continuity, not a left auto value, so one is made up:
                // 100 for a broken tangent, 0 on the last key, otherwise the right auto value with
                // its sign turned.
                if (IsTcbTangent(previous.flags)) {
                    autoValue = (key.flags & eKFTangentBreak) ? 100.0f : (last ? 0.0f : -key.data0);
                }
                return AutoLeftDerivative(n, key.flags, autoValue);
            }
            if (IsTcbTangent(key.flags)) return TcbLeftDerivative(n, key);
            const uint32_t field = key.flags & eKFTangentModeMask;
            if (field == eKFTangentUser) {
                // Again data1 cannot serve after a TCB key. A tangent without break has one slope
                // for both sides, so the right slope in data0 stands in for the left.
                if (IsTcbTangent(previous.flags)) return last ? 0.0f : key.data0;
                return previous.data1;
            }
            if (field == eKFTangentUserBreak) {
                // A broken user tangent cannot borrow its right side, so the previous key's
                // tension, continuity and bias are applied at this key.
                if (IsTcbTangent(previous.flags)) return TcbLeftDerivative(n, previous);
                return previous.data1;
            }
            return 0.0f;
        }
        case eKFInterpolationLinear:
        case eKFInterpolationConstant:
            // A key that is not cubic has no tangent of its own, so the previous key's mode tells
            // how data1 is to be read. SetKeyLeftDerivative and SetKeyLeftAuto store by the same
            // rule.
            if (IsAutoTangent(previous.flags)) return AutoLeftDerivative(n, previous.flags, previous.data1);
            if (IsUserTangent(previous.flags)) return previous.data1;
            if (IsTcbTangent(previous.flags) && Interpolation(key.flags) == eKFInterpolationLinear) {
                // The test for the last key also stops an endless recursion: KeyRightDerivative of
                // the last key calls this method again.
                return last ? 0.0f : KeyRightDerivative(n);
            }
            return 0.0f;
        default:
            return 0.0f;
    }
}

// Finds the sides that clamping makes flat, for keys with both the auto and the clamp bit. It
// reads values and flags but no derivatives, so the derivative methods can call it without
// looping.
KFCurve::FlatSides KFCurve::KeyClampFlatSides(int32_t n) const {
    FlatSides sides;
    if (n < 0 || n >= mKeyCount) return sides;
    const KFCurveKeyAttribute& key = KeyAttributeOrDefault(n);
    if (!(key.flags & kAutoBits) || !(key.flags & eKFTangentClamp)) return sides;
    const float value = GetKeyValue(n);
    // The tolerance is absolute: 2.00005 counts as level with 2, while 2.001 does not, whatever
    // the scale of the curve.
    auto equal = [&](int32_t m) { return std::fabs(value - GetKeyValue(m)) <= 1e-4f; };
    const bool breaks = key.flags & eKFTangentBreak;
    const bool previousCubic =
        n > 0 && Interpolation(KeyAttributeOrDefault(n - 1).flags) == eKFInterpolationCubic;
    if (previousCubic && equal(n - 1)) {
        sides.left = true;
        // Without break both sides share one tangent, so a flat side flattens the other. The left
        // side takes part just when the incoming segment is cubic.
        if (!breaks) sides.right = true;
    }
    if (n < mKeyCount - 1 && equal(n + 1)) {
        sides.right = true;
        if (!breaks && previousCubic) sides.left = true;
    }
    return sides;
}

// --- Values ---

float KFCurve::WeightedTimeResidual(float s, float target, float w0, float w1) {
    // How far the segment's time at 1 - s lies from the wanted fraction. The parameter runs
    // backwards: s = 0 gives 1 - target and s = 1 gives -target, so callers must turn the solution
    // round with 1 - s.
    return SingleBezierAt(0.0f, w0, 1.0f - w1, 1.0f, 1.0f - s) - target;
}

float KFCurve::SolveSecant(SecantResidual residual, float a, float b, float target, float w0, float w1) {
    const float residualA = residual(a, target, w0, w1);
    const float residualB = residual(b, target, w0, w1);
    float current = b;
    float currentResidual = residualB;
    float previous = a;
    float previousResidual = residualA;
    // The end with the smaller residual becomes the current guess; on a tie b stays.
    if (std::fabs(residualA) < std::fabs(residualB)) {
        current = a;
        currentResidual = residualA;
        previous = b;
        previousResidual = residualB;
    }
    for (int32_t step = 0; step < 15; ++step) {
        // Equal residuals would divide by zero below, so the search ends with the guess it has.
        const float spread = currentResidual - previousResidual;
        if (spread == 0.0f) break;
        // One secant step. With both weights one third and target 0.25, the residuals are 0.75 at
        // s = 0 and -0.25 at s = 1. Starting from 1, delta is (0 - 1) * -0.25 / -1 = -0.25, so s =
        // 0.75 and 1 - s is the expected 0.25.
        const float delta = (previous - current) * currentResidual / spread;
        previous = current;
        previousResidual = currentResidual;
        current = current + delta;
        currentResidual = residual(current, target, w0, w1);
        // The search stops once the step is tiny or the residual is zero or stuck. After 15 steps
        // the last guess is returned even if none of these holds.
        if (std::fabs(delta) < 1e-6f || currentResidual == 0.0f || currentResidual == previousResidual) break;
    }
    return current;
}

// Needs a key after i and a cubic segment. The reference points at the single kept segment, so the
// next call for another key overwrites it; copy it to keep it.
const KFCurve::SegmentControls& KFCurve::CubicSegmentControls(int32_t i) const {
    if (mSegmentKey == i && mSegmentStamp == mChangeStamp) return mSegment;
    const int32_t j = i + 1;
    const KFCurveKeyRecord& from = KeyRecordAt(i);
    const KFCurveKeyRecord& to = KeyRecordAt(j);
    SegmentControls& controls = mSegment;
    controls.fromTime = from.time;
    controls.toTime = to.time;
    controls.seconds = TickSpanSeconds(from.time, to.time);
    controls.span = static_cast<float>(controls.seconds);
    const float d0 = KeyRightDerivative(i);
    const float d1 = KeyLeftDerivative(j);
    controls.p0 = from.value;
    controls.p3 = to.value;
    // One weighted side is enough to make the segment weighted; the other side then reads as one
    // third.
    controls.weighted = (KeyAttributeOrDefault(i).flags & eKFWeightedMask) != 0;
    if (controls.weighted) {
        controls.w0 = KeyRightWeight(i);
        controls.w1 = KeyLeftWeight(j);
        // A control value lies along the tangent, at the weight's share of the span. From value 1
        // with slope 3 over 2 seconds and weight 1/3 it is 1 + 3 * 2 / 3 = 3.
        controls.p1 = controls.p0 + d0 * controls.span * controls.w0;
        controls.p2 = controls.p3 - d1 * controls.span * controls.w1;
    } else {
        controls.w0 = kThird;
        controls.w1 = kThird;
        // The product is formed in float and divided by three in double before rounding.
        // Multiplying by kThird instead could change the last bit.
        controls.p1 = controls.p0 + static_cast<float>(static_cast<double>(d0 * controls.span) / 3.0);
        controls.p2 = controls.p3 - static_cast<float>(static_cast<double>(d1 * controls.span) / 3.0);
    }
    // Set last, when the fields are complete. As callers come here for cubic segments alone,
    // ValueAtTime may treat the kept segment as cubic without asking its flags.
    mSegmentKey = i;
    mSegmentStamp = mChangeStamp;
    return controls;
}

float KFCurve::CubicSegmentValue(int32_t i, double u) const {
    return SegmentValue(CubicSegmentControls(i), u);
}

float KFCurve::SegmentValue(const SegmentControls& c, double u) {
    if (c.weighted) {
        // With weights, time is not linear in the Bezier parameter, so the parameter that gives
        // the time fraction u is searched for first and the value is taken there.
        const float s = SolveSecant(&WeightedTimeResidual, 0.0f, 1.0f, static_cast<float>(u), c.w0, c.w1);
        return BezierAt(c.p0, c.p1, c.p2, c.p3, 1.0 - s);
    }
    return BezierAt(c.p0, c.p1, c.p2, c.p3, u);
}

bool KFCurve::CopySegments(int32_t first, int32_t count, SegmentCopy* out) const {
    // Copying count segments takes count + 1 keys: with 5 keys and first = 1, at most 3 fit.
    // Subtracting on the right keeps first + count from overflowing. The caller provides room for
    // count entries.
    if (first < 0 || count <= 0 || count > mKeyCount - 1 - first) return false;
    // Keys sharing a time give the search a choice at that time: the keys
    // just outside the range must not share the range's end times either.
    const int32_t before = first > 0 ? first - 1 : first;
    // With 6 keys, first = 2 and count = 2, the loop checks the pairs from 1-2 up to 4-5, one
    // beyond the range on either side. All checks are done before out is written, so a refusal
    // leaves it untouched.
    const int32_t after = first + count + 1 < mKeyCount ? first + count + 1 : first + count;
    for (int32_t k = before; k < after; ++k) {
        if (!(KeyRecordAt(k + 1).time > KeyRecordAt(k).time)) return false;
    }
    for (int32_t n = 0; n < count; ++n) {
        const int32_t i = first + n;
        SegmentCopy& copy = out[n];
        copy.key = i;
        copy.flags = KeyAttributeOrDefault(i).flags;
        if (Interpolation(copy.flags) == eKFInterpolationCubic) {
            // A copy by value, because the next turn of the loop reuses the kept segment. Later
            // edits of the curve do not reach it.
            copy.controls = CubicSegmentControls(i);
            continue;
        }
        const KFCurveKeyRecord& from = KeyRecordAt(i);
        const KFCurveKeyRecord& to = KeyRecordAt(i + 1);
        // Starts from blank controls, so nothing from an earlier use of out remains, and then
        // fills in what ValueInSegment reads for constant and linear segments.
        copy.controls = SegmentControls{};
        copy.controls.fromTime = from.time;
        copy.controls.toTime = to.time;
        copy.controls.seconds = TickSpanSeconds(from.time, to.time);
        copy.controls.p0 = from.value;
        copy.controls.p3 = to.value;
    }
    return true;
}

namespace {

// The value at u (0 < u < 1) between two keys by the first key's interpolation:
// the one rule for a copied segment and for the store's own keys.
template <typename Cubic>
inline float InterpolatedValue(uint32_t flags, float from, float to, double u, Cubic cubic) {
    switch (Interpolation(flags)) {
        case eKFInterpolationConstant:
            // A constant segment holds its first key's value, or with the next bit set already
            // shows the coming one.
            return (flags & eKFConstantNext) ? to : from;
        case eKFInterpolationLinear: {
            const double start = from;
            return static_cast<float>(start + (static_cast<double>(to) - start) * u);
        }
        case eKFInterpolationCubic:
            // Passed as a callable so that control values are built for cubic segments alone.
            return cubic();
        default:
            return 0.0f;
    }
}

}  // namespace

float KFCurve::ValueInSegment(const SegmentCopy& segment, int64_t t) {
    // FractionalKeyIndex's index, then ValueAtFractionalIndex on it.
    const SegmentControls& c = segment.controls;
    // The time must lie within the segment, with both ends allowed; this is not checked here.
    const int32_t i = segment.key;
    const double index = i + TickSpanSeconds(c.fromTime, t) / c.seconds;
    if (static_cast<int32_t>(index) == index) return static_cast<int32_t>(index) == i ? c.p0 : c.p3;
    // Taken from the index rather than from the time fraction directly: adding i rounds off low
    // bits, and the curve's own path loses the same ones, so both give equal results.
    const double u = index - i;
    return InterpolatedValue(segment.flags, c.p0, c.p3, u, [&] { return SegmentValue(c, u); });
}

float KFCurve::ValueAtFractionalIndex(double index) const {
    // An empty curve answers with its static value and a single key with its own value, whatever
    // the index.
    if (mKeyCount == 0) return mStaticValue;
    if (mKeyCount == 1) return GetKeyValue(0);
    // Written as a negation so that a NaN index also ends here and gives 0.
    if (!(index >= 0.0 && index <= mKeyCount - 1)) return 0.0f;
    // Truncation is the floor here, the index being non-negative.
    const int32_t i = static_cast<int32_t>(index);
    // A whole index is exactly a key. This also covers the last key, so i + 1 below stays within
    // the keys.
    if (i == index) return GetKeyValue(i);
    const double u = index - i;
    return InterpolatedValue(KeyAttributeOrDefault(i).flags, GetKeyValue(i), GetKeyValue(i + 1), u,
                             [&] { return CubicSegmentValue(i, u); });
}

// Maps a time outside the keys to one inside by the extrapolation mode and returns its fractional
// index, or -1 without keys. It gives a position only: the rise that relative repetition adds per
// cycle and the line of the keep-slope mode are handled in ValueAtTime.
double KFCurve::ExtrapolatedKeyIndex(FbxTimeValue time, int32_t* hint) const {
    if (mKeyCount <= 0) return -1.0;
    int32_t& cursor = hint ? *hint : mSearchHint;
    const int64_t t = time.Ticks();
    const int64_t first = KeyRecordAt(0).time;
    const int64_t last = KeyRecordAt(mKeyCount - 1).time;
    // Differences and products of ticks are taken in the wide type, because the distance between
    // two 64-bit times, or many periods, may not fit in 64 bits.
    const KFWideTicks period = TickDifference(first, last);
    if (t < first) {
        // A span that is not positive repeats nothing: constant, before any division by it.
        if (mPreMode == static_cast<int32_t>(KFExtrapolation::eConstant) || period <= 0) {
            cursor = 0;
            return 0.0;
        }
        KFWideTicks bound = first - static_cast<KFWideTicks>(RepetitionCount(mPreCount)) * period;
        // With a very large count the bound falls below the smallest time. It is then moved up to
        // a whole number of periods from the first key that still fits.
        if (bound < INT64_MIN)
            bound = first + period * ((static_cast<KFWideTicks>(INT64_MIN) - first) / period + 1);
        // Beyond the last allowed repetition the curve stands on its first key. A count of 0 puts
        // the bound on the first key itself, so nothing repeats.
        if (bound >= t) {
            cursor = 0;
            return 0.0;
        }
        const KFWideTicks offset = TickDifference(first, t);
        // Division truncates toward zero, so k and r are zero or negative here. With keys from 10
        // to 30 and t = -15, the offset is -25, k = -1 and r = -5, and repetition maps to 30 - 5 =
        // 25.
        const KFWideTicks k = offset / period;
        const KFWideTicks r = offset - k * period;
        KFWideTicks mapped = t;
        switch (static_cast<KFExtrapolation>(mPreMode)) {
            case KFExtrapolation::eRepetition:
            case KFExtrapolation::eRelativeRepetition:
                mapped = last + r;
                break;
            case KFExtrapolation::eMirrorRepetition:
                // Even cycles run backwards and odd ones forwards. With the same keys, t = 5 gives
                // r = -5 and maps to 15, while t = -15 lies in the second cycle and maps to 25.
                mapped = k % 2 == 0 ? first - r : last + r;
                break;
            default:
                break;
        }
        return FractionalKeyIndex(FbxTimeValue(static_cast<int64_t>(mapped)), &cursor);
    }
    if (t > last) {
        if (mPostMode == static_cast<int32_t>(KFExtrapolation::eConstant) || period <= 0) {
            cursor = mKeyCount - 1;
            return mKeyCount - 1;
        }
        KFWideTicks bound = last + static_cast<KFWideTicks>(RepetitionCount(mPostCount)) * period;
        if (bound > INT64_MAX) bound = INT64_MAX;
        if (bound <= t) {
            cursor = mKeyCount - 1;
            return mKeyCount - 1;
        }
        const KFWideTicks offset = TickDifference(last, t);
        // The mirror image of the case before the keys, with positive numbers. For keys from 10 to
        // 30 and t = 55 the offset is 25, k = 1 and r = 5, so repetition maps to 15. Mirroring
        // gives 15 too, but t = 35 lies in its backward cycle and maps to 25.
        const KFWideTicks k = offset / period;
        const KFWideTicks r = offset - k * period;
        KFWideTicks mapped = t;
        switch (static_cast<KFExtrapolation>(mPostMode)) {
            case KFExtrapolation::eRepetition:
            case KFExtrapolation::eRelativeRepetition:
                mapped = first + r;
                break;
            case KFExtrapolation::eMirrorRepetition:
                mapped = k % 2 == 0 ? last - r : first + r;
                break;
            default:
                break;
        }
        return FractionalKeyIndex(FbxTimeValue(static_cast<int64_t>(mapped)), &cursor);
    }
    return FractionalKeyIndex(time, &cursor);
}

float KFCurve::ValueAtTime(FbxTimeValue time, int32_t* hint) const {
    const int64_t t = time.Ticks();
    const bool several = mKeyCount > 1;
    const int64_t first = KeyRecordAt(0).time;
    const int64_t last = KeyRecordAt(mKeyCount - 1).time;
    // Inside the keys no extrapolation applies: the sampling road. A time inside
    // the cubic segment sampled last, looked up from one of its two keys, gives
    // the index and hint the search would and takes the segment's control values.
    if (several && t >= first && t <= last) {
        int32_t& cursor = hint ? *hint : mSearchHint;
        const int32_t i = mSegmentKey;
        if (i >= 0 && mSegmentStamp == mChangeStamp && t > mSegment.fromTime && t < mSegment.toTime &&
            (cursor == i || cursor == i + 1)) {
            const double index = i + TickSpanSeconds(mSegment.fromTime, t) / mSegment.seconds;
            // Rounding can push the index onto a whole number near either key. Such a time goes
            // through the search below, which returns the key's value itself.
            if (index > i && index < i + 1) {
                cursor = cursor == i ? i + 1 : i;
                return SegmentValue(mSegment, index - i);
            }
        }
        return ValueAtFractionalIndex(FractionalKeyIndex(time, &cursor));
    }
    const KFWideTicks period = TickDifference(first, last);
    const auto keepSlope = static_cast<int32_t>(KFExtrapolation::eKeepSlope);
    if (several && t < first && mPreMode == keepSlope) {
        KFWideTicks offset = TickDifference(first, t);
        // -1 means no limit. Otherwise the line runs for count periods and then stays level: a
        // period of 2 seconds and a count of 3 stop it 6 seconds before the first key. Keys that
        // all share one time give a limit of 0.
        if (mPreCount != -1) {
            const KFWideTicks limit = period <= 0 ? 0 : period * RepetitionCount(mPreCount);
            if (offset < -limit) offset = -limit;
        }
        // The offset is negative here, so a rising curve goes down: value 5 with slope 2 is -1
        // three seconds earlier.
        const double change = WideTicksToSeconds(offset) * static_cast<double>(KeyRightDerivative(0));
        return GetKeyValue(0) + static_cast<float>(change);
    }
    if (several && t > last && mPostMode == keepSlope) {
        KFWideTicks offset = TickDifference(last, t);
        if (mPostCount != -1) {
            const KFWideTicks limit = period <= 0 ? 0 : period * RepetitionCount(mPostCount);
            if (offset > limit) offset = limit;
        }
        // Past the end the line continues with the slope at which the curve arrives, the last
        // key's left derivative.
        const double change =
            WideTicksToSeconds(offset) * static_cast<double>(KeyLeftDerivative(mKeyCount - 1));
        return GetKeyValue(mKeyCount - 1) + static_cast<float>(change);
    }
    float value = ValueAtFractionalIndex(ExtrapolatedKeyIndex(time, hint));
    const auto relative = static_cast<int32_t>(KFExtrapolation::eRelativeRepetition);
    if (several && ((t < first && mPreMode == relative) || (t > last && mPostMode == relative))) {
        const float rise = GetKeyValue(mKeyCount - 1) - GetKeyValue(0);
        const bool before = t < first;
        KFWideTicks cycles = 1;
        // The cycle under way counts as well. With a period of 20, a time 25 past the last key
        // gives 25 / 20 + 1 = 2, so a rise of 3 adds 6.
        if (period > 0) cycles = (before ? TickDifference(t, first) : TickDifference(last, t)) / period + 1;
        // More cycles than a 32-bit count holds stay at its largest, never wrap.
        const uint32_t counted = cycles > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(cycles);
        const uint32_t limit = RepetitionCount(before ? mPreCount : mPostCount);
        // Capped by the repetition count. Past that count the index rests on an end key, so the
        // curve stays level at the height it has reached instead of climbing on.
        const float offset = static_cast<float>(counted < limit ? counted : limit) * rise;
        value = before ? value - offset : value + offset;
    }
    return value;
}

float KFCurve::EvaluateCached(FbxTimeValue time, int32_t* hint) {
    // The largest time marks "no pending value", so it is never answered from the pair.
    if (mPendingTime != kNoTime && time.Ticks() == mPendingTime) return mPendingValue;
    // The pair carries no change stamp, so whatever alters the curve has to reset mPendingTime, as
    // the setters do. An answer from the pair leaves the hint where it was.
    mPendingValue = ValueAtTime(time, hint);
    mPendingTime = time.Ticks();
    return mPendingValue;
}

// --- Slopes at a time and control values ---

float KFCurve::CubicSegmentSlope(int32_t i, double u) const {
    const SegmentControls& c = CubicSegmentControls(i);
    // A segment without length has no slope, and the divisions below need a positive span.
    if (!(c.span > 0.0f)) return 0.0f;
    if (c.weighted) {
        const float t =
            1.0f - SolveSecant(&WeightedTimeResidual, 0.0f, 1.0f, static_cast<float>(u), c.w0, c.w1);
        const float timeSlope = BezierSlopeAt(0.0f, c.w0, 1.0f - c.w1, 1.0f, t);
        // Value and time are both functions of the Bezier parameter, so the slope is the ratio of
        // their derivatives. Where time stands still the ratio does not exist, and 0 is returned.
        if (timeSlope == 0.0f) return 0.0f;
        return BezierSlopeAt(c.p0, c.p1, c.p2, c.p3, t) / timeSlope / c.span;
    }
    // The derivative is per unit of u, and dividing by the span makes it per second: values 0, 2,
    // 4, 6 over 2 seconds give 6 / 2 = 3.
    return BezierSlopeAt(c.p0, c.p1, c.p2, c.p3, static_cast<float>(u)) / c.span;
}

float KFCurve::LeftDerivativeAtTime(FbxTimeValue time, int32_t* hint) const {
    if (mKeyCount < 2) return 0.0f;
    // Uses the plain search without the extrapolation mapping, so repetition modes have no effect
    // on slopes.
    const double index = FractionalKeyIndex(time, hint);
    if (!(index >= 0.0 && index <= mKeyCount - 1)) return 0.0f;
    const int32_t i = static_cast<int32_t>(std::floor(index));
    const int32_t j = static_cast<int32_t>(std::ceil(index));
    // Exactly on a key the two sides may differ, so the key's left derivative is used; inside a
    // segment there is a single slope.
    if (i == j) return KeyLeftDerivative(i);
    switch (Interpolation(KeyAttributeOrDefault(i).flags)) {
        case eKFInterpolationLinear:
            return static_cast<float>(Secant(i, j));
        case eKFInterpolationCubic:
            return CubicSegmentSlope(i, index - i);
        default:
            return 0.0f;
    }
}

float KFCurve::RightDerivativeAtTime(FbxTimeValue time, int32_t* hint) const {
    if (mKeyCount < 2) return 0.0f;
    int32_t& cursor = hint ? *hint : mSearchHint;
    const double index = FractionalKeyIndex(time, &cursor);
    if (!(index >= 0.0 && index <= mKeyCount - 1)) return 0.0f;
    const int32_t j = static_cast<int32_t>(std::ceil(index));
    if (j == index) return KeyRightDerivative(j);
    // Off the keys both sides agree, so the left version does the work. The cursor the search has
    // just updated is passed on as its starting point.
    return LeftDerivativeAtTime(time, &cursor);
}

float KFCurve::KeyLeftControlValue(int32_t n) const {
    if (mKeyCount == 0 || n < 0 || n >= mKeyCount) return 0.0f;
    if (mKeyCount == 1 || n == 0) return GetKeyValue(0);
    switch (Interpolation(KeyAttributeOrDefault(n - 1).flags)) {
        case eKFInterpolationConstant:
            return GetKeyValue(n);
        case eKFInterpolationLinear:
        case eKFInterpolationCubic: {
            const double seconds = TickSpanSeconds(KeyRecordAt(n - 1).time, KeyRecordAt(n).time);
            // One third of the segment back along the tangent, whatever the weight. From 0 to 6 in
            // 2 seconds on a linear segment the slope is 3 and the result is 6 - 3 * 2 / 3 = 4.
            return static_cast<float>(GetKeyValue(n) - KeyLeftDerivative(n) * seconds / 3.0);
        }
        default:
            return 0.0f;
    }
}

float KFCurve::KeyRightControlValue(int32_t n) const {
    if (mKeyCount == 0 || n < 0) return 0.0f;
    if (mKeyCount == 1) return GetKeyValue(0);
    // The last key has no outgoing segment, so its value serves as the control value; an index
    // past the end gives the same.
    if (n >= mKeyCount - 1) return GetKeyValue(mKeyCount - 1);
    switch (Interpolation(KeyAttributeOrDefault(n).flags)) {
        case eKFInterpolationConstant:
            return GetKeyValue(n);
        case eKFInterpolationLinear:
        case eKFInterpolationCubic: {
            const double seconds = TickSpanSeconds(KeyRecordAt(n).time, KeyRecordAt(n + 1).time);
            return static_cast<float>(GetKeyValue(n) + KeyRightDerivative(n) * seconds / 3.0);
        }
        default:
            return 0.0f;
    }
}

// --- Weights, velocities, auto values ---

bool KFCurve::KeyIsRightWeighted(int32_t n) const {
    if (n < 0 || n >= mKeyCount - 1) return false;
    const uint32_t flags = KeyAttributeOrDefault(n).flags;
    return Interpolation(flags) == eKFInterpolationCubic &&
           (flags & (eKFTangentAuto | eKFTangentUser | eKFTangentBreak)) && (flags & eKFWeightedRight);
}

bool KFCurve::KeyIsLeftWeighted(int32_t n) const {
    // The flag sits on the previous key, which stores this side. The right-hand test also asks for
    // a cubic key with an auto, user or break bit.
    return n >= 1 && n < mKeyCount && (KeyAttributeOrDefault(n - 1).flags & eKFWeightedNextLeft);
}

bool KFCurve::KeyHasRightVelocity(int32_t n) const {
    if (n < 0 || n >= mKeyCount - 1) return false;
    const uint32_t flags = KeyAttributeOrDefault(n).flags;
    return Interpolation(flags) == eKFInterpolationCubic &&
           (flags & (eKFTangentAuto | eKFTangentUser | eKFTangentBreak)) && (flags & eKFVelocityRight);
}

bool KFCurve::KeyHasLeftVelocity(int32_t n) const {
    return n >= 1 && n < mKeyCount && (KeyAttributeOrDefault(n - 1).flags & eKFVelocityNextLeft);
}

float KFCurve::KeyRightWeight(int32_t n) const {
    // Undoes the integer encoding: 3333 reads as about 0.3333. With the flag off the stored number
    // is ignored.
    return KeyIsRightWeighted(n) ? KeyAttributeOrDefault(n).weight0 / 9999.0f : kThird;
}

float KFCurve::KeyLeftWeight(int32_t n) const {
    return KeyIsLeftWeighted(n) ? KeyAttributeOrDefault(n - 1).weight1 / 9999.0f : kThird;
}

float KFCurve::KeyRightVelocity(int32_t n) const {
    // Without the flag a velocity reads as 0, whereas a missing weight reads as one third.
    return KeyHasRightVelocity(n) ? KeyAttributeOrDefault(n).velocity0 / 9999.0f : 0.0f;
}

float KFCurve::KeyLeftVelocity(int32_t n) const {
    return KeyHasLeftVelocity(n) ? KeyAttributeOrDefault(n - 1).velocity1 / 9999.0f : 0.0f;
}

float KFCurve::KeyRightAuto(int32_t n, bool clampTest) const {
    if (n < 0 || n >= mKeyCount) return 0.0f;
    const KFCurveKeyAttribute& key = KeyAttributeOrDefault(n);
    if (Interpolation(key.flags) == eKFInterpolationCubic && IsAutoTangent(key.flags)) {
        // An auto key answers with its stored value. If clamping has flattened the side and
        // clampTest asks for it, the value is worked out from the actual derivative instead.
        if (!(clampTest && KeyClampFlatSides(n).right)) return key.data0;
    } else if (n >= mKeyCount - 1) {
        return 0.0f;
    }
    return static_cast<float>(KeyRightAutoFromDerivative(n, KeyRightDerivative(n)));
}

float KFCurve::KeyLeftAuto(int32_t n, bool clampTest) const {
    if (n < 0 || n >= mKeyCount) return 0.0f;
    const KFCurveKeyAttribute& key = KeyAttributeOrDefault(n);
    const bool cubicAuto = Interpolation(key.flags) == eKFInterpolationCubic && IsAutoTangent(key.flags);
    // The first key has no previous key to hold its left side, so an auto key gives its right
    // value.
    if (n == 0) return cubicAuto ? key.data0 : 0.0f;
    const KFCurveKeyAttribute& previous = KeyAttributeOrDefault(n - 1);
    switch (Interpolation(previous.flags)) {
        case eKFInterpolationConstant:
            return 0.0f;
        case eKFInterpolationLinear:
            // After a linear segment the answer is a fixed 100, the same number that stands in for
            // a broken tangent after a TCB key.
            return 100.0f;
        default:
            break;
    }
    if (cubicAuto && !(clampTest && KeyClampFlatSides(n).left)) {
        if (IsTcbTangent(previous.flags)) return (key.flags & eKFTangentBreak) ? 100.0f : -key.data0;
        return previous.data1;
    }
    return static_cast<float>(KeyLeftAutoFromDerivative(n, KeyLeftDerivative(n)));
}

KeyTangentRecord KFCurve::KeyRightTangentInfo(int32_t n) const {
    KeyTangentRecord record;
    record.derivative = KeyRightDerivative(n);
    record.weight = KeyRightWeight(n);
    record.weighted = KeyIsRightWeighted(n);
    record.velocity = KeyRightVelocity(n);
    record.hasVelocity = KeyHasRightVelocity(n);
    // Clamping is left out so that the record carries the stored auto value. Written back through
    // SetKeyRightTangentInfo, a key that is flat just now keeps it.
    record.autoValue = KeyRightAuto(n, false);
    return record;
}

KeyTangentRecord KFCurve::KeyLeftTangentInfo(int32_t n) const {
    KeyTangentRecord record;
    record.derivative = KeyLeftDerivative(n);
    record.weight = KeyLeftWeight(n);
    record.weighted = KeyIsLeftWeighted(n);
    record.velocity = KeyLeftVelocity(n);
    record.hasVelocity = KeyHasLeftVelocity(n);
    record.autoValue = KeyLeftAuto(n, false);
    return record;
}

bool KFCurve::KeyIsFlatAuto(int32_t n) const {
    if (n < 0 || n >= mKeyCount) return false;
    const uint32_t flags = KeyAttributeOrDefault(n).flags;
    // Compares the unclamped auto values with exactly zero, so a key flattened by clamping alone
    // does not count.
    return Interpolation(flags) == eKFInterpolationCubic && (flags & kAutoBits) &&
           KeyLeftAuto(n, false) == 0.0f && KeyRightAuto(n, false) == 0.0f;
}

}  // namespace vuvuvu
