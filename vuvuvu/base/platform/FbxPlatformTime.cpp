/*
 * Reads the system's wall clock once and splits it into local date and time fields, or returns the
 * reading as initialised when the clock or the conversion fails.
 */
#include "vuvuvu/base/platform/internal/FbxPlatformTime.h"

#include <sys/time.h>
#include <time.h>

namespace vuvuvu {

FbxLocalClockReading FbxReadLocalClock() {
    FbxLocalClockReading reading{};
    timespec now{};
    tm local{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !localtime_r(&now.tv_sec, &local)) return reading;
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    reading.year = local.tm_year + 1900;
    reading.month = local.tm_mon + 1;
    reading.day = local.tm_mday;
    reading.hour = local.tm_hour;
    reading.minute = local.tm_min;
    reading.second = local.tm_sec;
    // Rounds down, so the result stays within 0 to 999.
    reading.millisecond = static_cast<int32_t>(now.tv_nsec / 1000000);
    return reading;
}

}  // namespace vuvuvu
