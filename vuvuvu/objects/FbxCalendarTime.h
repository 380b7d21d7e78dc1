#pragma once
// A calendar date and time of day in ten bytes; all fields 0 means "not set".

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/time/FbxDateTimeRecord.h"

namespace vuvuvu {

class FbxCalendarTime {
public:
    FbxCalendarTime() noexcept = default;
    // The fields, or all 0 when they do not make a valid value. Each number is
    // checked before it is narrowed to its field, so month 257 is refused
    // rather than read as January.
    static FbxCalendarTime FromFields(int day, int month, int year, int hour, int minute, int second,
                                      int millisecond);
    // The same from the library's wide date record (the field file's stamp).
    static FbxCalendarTime FromRecord(const FbxDateTimeRecord& record);
    FbxDateTimeRecord ToRecord() const;

    void Clear() { *this = FbxCalendarTime(); }
    // Month 1-12, day 1-31 (not checked against the month), year >= 0, hour
    // <= 23, minute and second <= 59, millisecond <= 999.
    bool IsValid() const;

    // "dd/mm/yyyy hh:mm:ss.mmm"; the empty text for an invalid value.
    FbxCharString ToText() const;
    // Reads the form ToText writes. False, value unchanged, for a null text,
    // fewer than seven numbers or an invalid field.
    bool Parse(const char* text);

    bool Equals(const FbxCalendarTime& other) const;

    int Millisecond() const { return mMillisecond; }
    int Year() const { return mYear; }
    int Month() const { return mMonth; }
    int Day() const { return mDay; }
    int Hour() const { return mHour; }
    int Minute() const { return mMinute; }
    int Second() const { return mSecond; }

private:
    uint16_t mMillisecond = 0;
    int16_t mYear = 0;
    uint8_t mMonth = 0;
    uint8_t mDay = 0;
    uint8_t mHour = 0;
    uint8_t mMinute = 0;
    uint8_t mSecond = 0;
};

static_assert(sizeof(FbxCalendarTime) == 10);

}  // namespace vuvuvu
