/*
 * Turns wide int fields or text into a packed date and back, with one range check guarding each
 * way in. FromFields and Parse both go through FromRecord, which checks first and narrows
 * afterwards. A refused input comes back as the all-zero value, which itself fails the check
 * because month and day start at 1. IsValid therefore doubles as the error signal, and Parse
 * relies on that.
 */
#include "vuvuvu/objects/FbxCalendarTime.h"

#include <cstdio>

namespace vuvuvu {
namespace {

// Shared by snprintf and sscanf: the widths pad with zeros on writing but are only upper limits on
// reading, so 5/3/2024 1:2:3.4 is read as well.
constexpr const char* kTextForm = "%02d/%02d/%04d %02d:%02d:%02d.%03d";

bool IsValidRecord(const FbxDateTimeRecord& record) {
    return record.month >= 1 && record.month <= 12 && record.day >= 1 && record.day <= 31 &&
           record.year >= 0 && record.year <= INT16_MAX && record.hour >= 0 && record.hour <= 23 &&
           record.minute >= 0 && record.minute <= 59 && record.second >= 0 && record.second <= 59 &&
           record.millisecond >= 0 && record.millisecond <= 999;
}

}  // namespace

FbxCalendarTime FbxCalendarTime::FromFields(int day, int month, int year, int hour, int minute, int second,
                                            int millisecond) {
    return FromRecord({year, month, day, hour, minute, second, millisecond});
}

FbxCalendarTime FbxCalendarTime::FromRecord(const FbxDateTimeRecord& record) {
    FbxCalendarTime time;
    if (!IsValidRecord(record)) return time;
    // The casts lose nothing, since the check above has bounded each number to a range its field
    // can hold.
    time.mMillisecond = static_cast<uint16_t>(record.millisecond);
    time.mYear = static_cast<int16_t>(record.year);
    time.mMonth = static_cast<uint8_t>(record.month);
    time.mDay = static_cast<uint8_t>(record.day);
    time.mHour = static_cast<uint8_t>(record.hour);
    time.mMinute = static_cast<uint8_t>(record.minute);
    time.mSecond = static_cast<uint8_t>(record.second);
    return time;
}

FbxDateTimeRecord FbxCalendarTime::ToRecord() const {
    return {mYear, mMonth, mDay, mHour, mMinute, mSecond, mMillisecond};
}

bool FbxCalendarTime::IsValid() const {
    return IsValidRecord(ToRecord());
}

FbxCharString FbxCalendarTime::ToText() const {
    if (!IsValid()) return FbxCharString();
    // The longest valid text has 24 characters, the year then taking five digits.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, kTextForm, Day(), Month(), Year(), Hour(), Minute(), Second(),
                  Millisecond());
    return FbxCharString::FromText(buffer);
}

bool FbxCalendarTime::Parse(const char* text) {
    if (!text) return false;
    int day, month, year, hour, minute, second, millisecond;
    // With fewer than 7 conversions some of the ints stay unset, so they must not be read.
    if (std::sscanf(text, kTextForm, &day, &month, &year, &hour, &minute, &second, &millisecond) != 7)
        return false;
    const FbxCalendarTime parsed = FromFields(day, month, year, hour, minute, second, millisecond);
    if (!parsed.IsValid()) return false;
    *this = parsed;
    return true;
}

bool FbxCalendarTime::Equals(const FbxCalendarTime& other) const {
    return mMillisecond == other.mMillisecond && mYear == other.mYear && mMonth == other.mMonth &&
           mDay == other.mDay && mHour == other.mHour && mMinute == other.mMinute && mSecond == other.mSecond;
}

}  // namespace vuvuvu
