#pragma once
// A local date and time, the creation stamp an FBX field file carries.

#include <cstdint>

namespace vuvuvu {

struct FbxDateTimeRecord {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;

    // From the local clock; the day of the week is not kept.
    void SetNow();
    void InitZero() { *this = FbxDateTimeRecord(); }
};

}  // namespace vuvuvu
