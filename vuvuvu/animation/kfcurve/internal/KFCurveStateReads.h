#pragma once

// Internal to the library: the curve's cache and edit state read out. Nothing of
// the library needs them; the tests and benchmarks that probe the store read them
// here, and the installed curve offers none of them.

#include <cstdint>

#include "vuvuvu/animation/kfcurve/KFCurve.h"

namespace vuvuvu {

class KFCurveStateReads {
public:
    // Where the next key search starts when the caller gives no hint.
    static int32_t SearchHint(const KFCurve& curve) { return curve.mSearchHint; }
    // The keys the allocated blocks hold room for.
    static int32_t KeyCapacity(const KFCurve& curve) { return curve.mKeyCapacity; }
    static int32_t ChangeStamp(const KFCurve& curve) { return curve.mChangeStamp; }
    // What changed since the record was last delivered or reset.
    static const KFCurveChangeRecord& ChangeRecord(const KFCurve& curve) { return curve.mChangeRecord; }
    static uint32_t OptionBits(const KFCurve& curve) { return curve.mOptions; }
    // Edits begun and not yet ended.
    static int32_t EditDepth(const KFCurve& curve) { return curve.mEditDepth; }
    // The value set to be keyed, and its time (kNoTime: none).
    static int64_t PendingTime(const KFCurve& curve) { return curve.mPendingTime; }
    static float PendingValue(const KFCurve& curve) { return curve.mPendingValue; }
};

}  // namespace vuvuvu
