#pragma once
// The local clock.
// Internal to the library.

#include <cstdint>

namespace vuvuvu {

struct FbxLocalClockReading {
    int32_t year;
    int32_t month;  // 1..12
    int32_t day;    // 1..31
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
};

// The local date and time now; all fields 0 when the clock cannot be read.
FbxLocalClockReading FbxReadLocalClock();

}  // namespace vuvuvu
