#include "vuvuvu/objects/FbxCalendarTime.h"

#include <cstdio>

namespace vuvuvu {
namespace {

constexpr const char* kTextForm = "%02d/%02d/%04d %02d:%02d:%02d.%03d";

bool FieldsAreValid(int day, int month, int year, int hour, int minute, int second, int millisecond) {
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 0 && year <= INT16_MAX &&
           hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
           millisecond >= 0 && millisecond <= 999;
}

}  // namespace

FbxCalendarTime FbxCalendarTime::FromFields(int day, int month, int year, int hour, int minute, int second,
                                            int millisecond) {
    FbxCalendarTime time;
    if (!FieldsAreValid(day, month, year, hour, minute, second, millisecond)) return time;
    time.mMillisecond = static_cast<uint16_t>(millisecond);
    time.mYear = static_cast<int16_t>(year);
    time.mMonth = static_cast<uint8_t>(month);
    time.mDay = static_cast<uint8_t>(day);
    time.mHour = static_cast<uint8_t>(hour);
    time.mMinute = static_cast<uint8_t>(minute);
    time.mSecond = static_cast<uint8_t>(second);
    return time;
}

bool FbxCalendarTime::IsValid() const {
    return FieldsAreValid(mDay, mMonth, mYear, mHour, mMinute, mSecond, mMillisecond);
}

FbxCharString FbxCalendarTime::ToText() const {
    if (!IsValid()) return FbxCharString();
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, kTextForm, Day(), Month(), Year(), Hour(), Minute(), Second(),
                  Millisecond());
    return FbxCharString::FromText(buffer);
}

bool FbxCalendarTime::Parse(const char* text) {
    if (!text) return false;
    int day, month, year, hour, minute, second, millisecond;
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
