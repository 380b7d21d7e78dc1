#pragma once
// Internal to the library: tick arithmetic of the curve store. Differences of two
// 64-bit times are formed in 128 bits, so distinct times far apart never give a
// zero or wrapped duration.

#include <cstdint>

#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

using KFWideTicks = __int128;

inline KFWideTicks TickDifference(int64_t from, int64_t to) {
    return static_cast<KFWideTicks>(to) - static_cast<KFWideTicks>(from);
}

inline double WideTicksToSeconds(KFWideTicks ticks) {
    return static_cast<double>(ticks) / static_cast<double>(FbxTimeValue::kTicksPerSecond);
}

// (to - from) in seconds; the wide form only when 64 bits overflow, since
// converting 128 bits to double is a library call on the sampling path.
inline double TickSpanSeconds(int64_t from, int64_t to) {
    int64_t difference;
    if (!__builtin_sub_overflow(to, from, &difference)) {
        return static_cast<double>(difference) / static_cast<double>(FbxTimeValue::kTicksPerSecond);
    }
    return WideTicksToSeconds(TickDifference(from, to));
}

}  // namespace vuvuvu
