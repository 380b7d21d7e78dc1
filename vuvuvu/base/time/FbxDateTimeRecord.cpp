/*
 * Copies one clock reading into the record, rather than reading per field, so the fields cannot
 * straddle a rollover.
 */
#include "vuvuvu/base/time/FbxDateTimeRecord.h"

#include "vuvuvu/base/platform/internal/FbxPlatformTime.h"

namespace vuvuvu {

void FbxDateTimeRecord::SetNow() {
    const FbxLocalClockReading now = FbxReadLocalClock();
    year = now.year;
    month = now.month;
    day = now.day;
    hour = now.hour;
    minute = now.minute;
    second = now.second;
    millisecond = now.millisecond;
}

}  // namespace vuvuvu
