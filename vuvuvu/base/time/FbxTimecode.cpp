/*
 * Converts a time held as a tick count to and from timecode parts, and both of those to and from
 * text. LayoutOf turns a mode into tick lengths, which SplitIntoParts divides by and
 * ComposeWithResidual multiplies by. ToText picks timecode or a plain frame count by protocol, and
 * FromText reads either form back through ComposeWithResidual. A negative time has its hours
 * rounded down and its other parts counted upwards, so one second before zero is hour -1, minute
 * 59, second 59. A failed compose or parse leaves the stored ticks as they were.
 */
#include "vuvuvu/base/time/FbxTimecode.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vuvuvu/base/time/FbxTimeMode.h"
#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

namespace {

// The 1001-based modes keep whole frame numbers per timecode second, so their
// timecode second is 1.001 real seconds.
constexpr int64_t kSecond = 141120000;
constexpr int64_t kNtscSecond = 141261120;

// NTSC drop frame: frame numbers 0 and 1 are skipped at the start of every
// minute that is not a multiple of ten, so an hour holds 107,892 frames and
// each ten-minute block 17,982.
constexpr int64_t kDropFrame = 4708704;
constexpr int64_t kDropField = kDropFrame / 2;
constexpr int64_t kDropHour = 508031491968;
constexpr int64_t kDropBlock = 84671915328;
constexpr int64_t kDropShortMinute = 8466249792;  // 1,798 frames
// Equal to 60 * kNtscSecond as well, so once the skipped numbers are added back, a minute divides
// evenly into timecode seconds.
constexpr int64_t kDropFullMinute = 8475667200;   // 1,800 frames
constexpr int64_t kDropSkipped = 2 * kDropFrame;
constexpr int64_t kDropFieldsPerBlock = 35964;

struct TimecodeLayout {
    int64_t hour;
    int64_t minute;
    int64_t second;
    int64_t frame;
    bool fields;
    bool dropFrame;
};

// On false the layout may be partly filled, so callers must not read it.
bool LayoutOf(int32_t mode, TimecodeLayout& layout) {
    mode = FbxResolveTimeMode(mode);
    if (mode <= 0 || mode >= kFbxTimeModeCount) return false;
    // The empty slot, mode 7, has no frame length.
    layout.frame = FbxTimeModeTicksPerFrame(mode);
    if (layout.frame <= 0) return false;
    const bool ntsc = mode == 8 || mode == 9 || mode == 13 || mode == 17 || mode == 18;
    layout.second = ntsc ? kNtscSecond : kSecond;
    // In drop frame this is the length of a full minute. Nine minutes in ten are shorter there, so
    // the drop frame branches use the kDrop constants to find the minute.
    layout.minute = 60 * layout.second;
    layout.dropFrame = mode == kFbxTimeModeNtscDrop;
    layout.hour = layout.dropFrame ? kDropHour : 3600 * layout.second;
    layout.fields = ntsc || mode == kFbxTimeMode30 || mode == 10;
    return true;
}

// total += a * b, refusing any overflow.
bool AddProduct(int64_t& total, int64_t a, int64_t b) {
    int64_t product = 0;
    return !__builtin_mul_overflow(a, b, &product) && !__builtin_add_overflow(total, product, &total);
}

enum class ScanResult { kNoNumber, kNumber, kOutOfRange };

// A "%d" conversion: white space, an optional sign, then decimal digits. Values
// outside 32 bits are reported rather than wrapped.
ScanResult ScanInt(const char*& cursor, int32_t& value) {
    // The caller's cursor and value change only when a whole number was read.
    const char* p = cursor;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return ScanResult::kNoNumber;
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        // Checked after each digit, so the magnitude cannot overflow however many digits follow.
        // One more than INT32_MAX is let through because "-2147483648" is valid; the same digits
        // without the minus are refused after the loop.
        if (magnitude > int64_t{INT32_MAX} + 1) return ScanResult::kOutOfRange;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX) return ScanResult::kOutOfRange;
    value = static_cast<int32_t>(signedValue);
    cursor = p;
    return ScanResult::kNumber;
}

void SkipSpace(const char*& p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
}

// "(%d)" at the very start of the text (a literal does not skip white space).
ScanResult ScanParenthesised(const char* text, int32_t& value) {
    // As with sscanf, the number counts as soon as its digits are read, so "(12" gives 12 just as
    // "(12)" does. The caller's pointer does not move.
    if (*text != '(') return ScanResult::kNoNumber;
    ++text;
    return ScanInt(text, value);
}

// Writes the formatted text only when all of it fits.
bool Emit(char* buffer, size_t bufferSize, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool Emit(char* buffer, size_t bufferSize, const char* format, ...) {
    char text[64];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The length excludes the terminator, so it must stay below both sizes: "012:34" is 6
    // characters and needs a buffer of 7. On failure the buffer is not touched and keeps the empty
    // string ToText put there.
    if (length < 0 || static_cast<size_t>(length) >= sizeof text ||
        static_cast<size_t>(length) >= bufferSize) {
        return false;
    }
    std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
    return true;
}

bool TimecodeText(FbxTimeValue time, char* buffer, size_t bufferSize, int32_t kind, int32_t mode) {
    FbxTimecodeParts p;
    // A mode without a layout is not an error here: the text stays empty and the result is true.
    if (!time.SplitIntoParts(p, mode)) return true;
    const char separator = FbxTimecodeSeparator(mode);
    const bool plusInfinity = time.Ticks() == FbxTimeValue::kInfinite;
    const bool minusInfinity = time.Ticks() == FbxTimeValue::kMinusInfinite;
    bool written = true;
    // Higher kinds show more: hours, minutes, seconds, frames, then a "*" for a partial frame,
    // then its hundredths. Only kinds 5 and 6 replace an infinite time with dashes.
    switch (kind) {
        case 1:
            written = Emit(buffer, bufferSize, "%03d", p.hours);
            break;
        case 2:
            written = Emit(buffer, bufferSize, "%03d:%02d", p.hours, p.minutes);
            break;
        case 3:
            written = Emit(buffer, bufferSize, "%03d:%02d:%02d", p.hours, p.minutes, p.seconds);
            break;
        case 4:
            written = Emit(buffer, bufferSize, "%03d:%02d:%02d%c%02d", p.hours, p.minutes, p.seconds,
                           separator, p.frames);
            break;
        case 5:
            if (plusInfinity) {
                written = Emit(buffer, bufferSize, "---:--:--%c--", separator);
            } else if (minusInfinity) {
                written = Emit(buffer, bufferSize, "- ---:--:--%c--", separator);
            } else {
                written = Emit(buffer, bufferSize, "%03d:%02d:%02d%c%02d%s", p.hours, p.minutes, p.seconds,
                               separator, p.frames, p.hundredths != 0 ? "*" : "");
            }
            break;
        case 6:
            if (plusInfinity) {
                written = Emit(buffer, bufferSize, "---:--:--%c-- (--)", separator);
            } else if (minusInfinity) {
                written = Emit(buffer, bufferSize, "- ---:--:--%c-- (--)", separator);
            } else {
                written = Emit(buffer, bufferSize, "%03d:%02d:%02d%c%02d (%02d)", p.hours, p.minutes,
                               p.seconds, separator, p.frames, p.hundredths);
            }
            break;
        default:
            break;
    }
    // The test on the first character keeps the text empty for a kind the switch does not handle.
    if (written && time.Ticks() < 0 && buffer[0] != '\0') buffer[0] = '-';
    return written;
}

bool FrameCountText(FbxTimeValue time, char* buffer, size_t bufferSize, int32_t kind, int32_t mode) {
    const bool plusInfinity = time.Ticks() == FbxTimeValue::kInfinite;
    const bool minusInfinity = time.Ticks() == FbxTimeValue::kMinusInfinite;
    const int64_t frames = time.WholeFrames(mode);
    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    const uint64_t magnitude =
        frames < 0 ? uint64_t{0} - static_cast<uint64_t>(frames) : static_cast<uint64_t>(frames);
    // The sign is taken from the ticks and not from the frame count, so a time less than a frame
    // before zero still shows it when the count is 0.
    const char* dash = time.Ticks() < 0 ? "- " : "";
    if (kind >= 1 && kind <= 4) {
        if (plusInfinity || minusInfinity) return Emit(buffer, bufferSize, "---");
        return Emit(buffer, bufferSize, "%s%" PRIu64, dash, magnitude);
    }
    if (kind == 5) {
        if (plusInfinity) return Emit(buffer, bufferSize, "  ---");
        if (minusInfinity) return Emit(buffer, bufferSize, "- ---");
        return Emit(buffer, bufferSize, "%s%" PRIu64 "%s", dash, magnitude,
                    time.SubFramePart(mode) != 0 ? "*" : "");
    }
    if (kind == 6) {
        if (plusInfinity) return Emit(buffer, bufferSize, "  --- (--)");
        if (minusInfinity) return Emit(buffer, bufferSize, "- --- (--)");
        return Emit(buffer, bufferSize, "%s%" PRIu64 " (%02d)", dash, magnitude, time.SubFramePart(mode));
    }
    return true;
}

}  // namespace

bool FbxTimeValue::SplitIntoParts(FbxTimecodeParts& parts, int32_t mode) const {
    parts = FbxTimecodeParts();
    TimecodeLayout layout;
    if (!LayoutOf(mode, layout)) return false;

    int64_t hours = mTicks / layout.hour;
    int64_t rest = mTicks % layout.hour;
    // Division truncates towards zero, so a negative remainder borrows an hour. For -1 tick, hours
    // go from 0 to -1 and the rest becomes the last tick of that hour, which keeps every smaller
    // part non-negative.
    if (rest < 0) {
        rest += layout.hour;
        --hours;
    }
    int64_t minutes = 0, withinMinute = 0;
    if (layout.dropFrame) {
        // Counted in frames, 1799 gets (1799 - 2) / 1798 = 0 additions and stays 1799, which is
        // 00:59;29. Frame 1800 gets one, becomes 1802 and reads 01:00;02. Subtracting the two
        // frames first accounts for the first minute being two frames longer than the others.
        const int64_t inBlock = rest % kDropBlock;
        // Adds back the two skipped frame numbers of every minute after the first.
        const int64_t numbered = inBlock + (inBlock - kDropSkipped) / kDropShortMinute * kDropSkipped;
        minutes = numbered / kDropFullMinute + rest / kDropBlock * 10;
        withinMinute = numbered % kDropFullMinute;
    } else {
        minutes = rest / layout.minute;
        withinMinute = rest % layout.minute;
    }
    const int64_t withinSecond = withinMinute % layout.second;
    parts.hours = static_cast<int32_t>(hours);
    parts.minutes = static_cast<int32_t>(minutes);
    parts.seconds = static_cast<int32_t>(withinMinute / layout.second);
    parts.frames = static_cast<int32_t>(withinSecond / layout.frame);
    const int64_t withinFrame = withinSecond % layout.frame;
    if (layout.fields) {
        // The hundredths run through the whole frame and not through each field. Three quarters
        // into a frame is field 1, with 25 + 50 = 75 hundredths.
        const int64_t half = layout.frame / 2;
        parts.field = static_cast<int32_t>(withinFrame / half);
        parts.hundredths = static_cast<int32_t>(withinFrame % half * 100 / layout.frame + 50 * parts.field);
    } else {
        parts.hundredths = static_cast<int32_t>(withinFrame * 100 / layout.frame % 100);
    }
    return true;
}

bool FbxTimeValue::ComposeFromParts(int32_t hours, int32_t minutes, int32_t seconds, int64_t frames,
                                    int32_t field, int32_t mode) {
    return ComposeWithResidual(hours, minutes, seconds, frames, field, 0, mode);
}

bool FbxTimeValue::ComposeWithResidual(int32_t hours, int32_t minutes, int32_t seconds, int64_t frames,
                                       int32_t field, int32_t hundredths, int32_t mode) {
    TimecodeLayout layout;
    if (!LayoutOf(mode, layout)) return false;
    int64_t ticks = 0;
    bool fits = true;
    if (layout.dropFrame) {
        // Only the minute's place in its ten-minute block matters, since all blocks are equally
        // long. The blocks themselves are added further down, six to an hour.
        const int32_t minuteInBlock = minutes % 10;
        int64_t frameNumber = int64_t{seconds} * 30;
        if (minuteInBlock != 0) {
            // Frame numbers 0 and 1 do not exist at second 0 of such a minute.
            if (seconds == 0 && (frames == 0 || frames == 1)) frames = 2;
            // Adds the frames of the earlier minutes in the block, less the two numbers this
            // minute skips. For 00:01:00;02 that is 1800 + 0 - 2, and the 2 frames added next make
            // 1800, the frame SplitIntoParts reads as 01:00;02.
            frameNumber += 1800 + int64_t{minuteInBlock - 1} * 1798 - 2;
        }
        fits = !__builtin_add_overflow(frameNumber, frames, &frameNumber) &&
               AddProduct(ticks, int64_t{hours} * 6 + minutes / 10, kDropFieldsPerBlock * kDropField) &&
               AddProduct(ticks, field, kDropField) && AddProduct(ticks, frameNumber, kDropFrame);
    } else {
        fits = AddProduct(ticks, hours, layout.hour) && AddProduct(ticks, minutes, layout.minute) &&
               AddProduct(ticks, seconds, layout.second) && AddProduct(ticks, frames, layout.frame) &&
               (!layout.fields || AddProduct(ticks, field, layout.frame / 2));
    }
    // Rounding up lets SplitIntoParts, which rounds down, return the same hundredths. With a frame
    // of 4708704 ticks, 33 hundredths are 1553872.32 ticks: 1553873 splits back to 33, while
    // 1553872 would give 32.
    if (fits && hundredths != 0) {
        // Rounds the partial frame up to a whole tick.
        fits = !__builtin_add_overflow(ticks, (int64_t{hundredths} * layout.frame + 99) / 100, &ticks);
    }
    if (!fits) return false;
    mTicks = ticks;
    return true;
}

bool FbxTimeValue::FromFrameNumber(int64_t frame, int32_t mode) {
    // With minutes and seconds at zero, the drop frame branch changes no numbers, so the frame is
    // a true count and not a timecode label.
    return ComposeFromParts(0, 0, 0, frame, 0, mode);
}

int32_t FbxTimeValue::SubFramePart(int32_t mode) const {
    FbxTimecodeParts parts;
    // The result can be ignored, because a failed split has already reset the parts and the
    // hundredths are then 0.
    SplitIntoParts(parts, mode);
    return parts.hundredths;
}

bool FbxTimeValue::ToText(char* buffer, size_t bufferSize, int32_t kind, int32_t mode,
                          int32_t protocol) const {
    if (!buffer || bufferSize == 0) return false;
    // Emptied before anything can fail, so the caller gets a terminated string even when the text
    // does not fit.
    buffer[0] = '\0';
    if (protocol == kFbxTimeProtocolDefault) protocol = FbxDefaultTimeProtocol();
    if (protocol == kFbxTimeProtocolTimecode) return TimecodeText(*this, buffer, bufferSize, kind, mode);
    return FrameCountText(*this, buffer, bufferSize, kind, mode);
}

bool FbxTimeValue::FromText(const char* text, int32_t mode, int32_t protocol) {
    constexpr size_t kMaxLength = 18;
    if (!text) return false;
    // Looks at no more than 19 characters, enough to tell that a text is too long. The limit also
    // keeps the copy made below within its array.
    size_t length = 0;
    while (length <= kMaxLength && text[length] != '\0') ++length;
    if (length == 0 || length > kMaxLength) return false;
    if (protocol == kFbxTimeProtocolDefault) protocol = FbxDefaultTimeProtocol();

    if (protocol != kFbxTimeProtocolTimecode) {
        // A frame number with an optional "(hundredths)" after it.
        char* end = nullptr;
        const double number = std::strtod(text, &end);
        const bool haveNumber = end != text;
        int64_t frame = 0;
        int64_t hundredths = 0;
        if (haveNumber) {
            double whole = 0.0;
            const double fraction = std::modf(number, &whole);
            // strtod also accepts infinities and NaN, and converting a double of 2^63 or more to
            // int64_t is undefined, so both are refused before the cast.
            if (!std::isfinite(number) || std::fabs(whole) >= 9223372036854775808.0) return false;
            frame = static_cast<int64_t>(whole);
            const char* rest = end;
            SkipSpace(rest);
            int32_t given = 0;
            const ScanResult scanned = ScanParenthesised(rest, given);
            if (scanned == ScanResult::kOutOfRange) return false;
            if (scanned == ScanResult::kNumber) {
                // "-12 (25)" becomes -25 and then 25 - 100 = -75, so the time is -12.75 frames, a
                // quarter frame above -13. Widening before the negation keeps the lowest int32_t
                // from overflowing.
                hundredths = text[0] == '-' ? -int64_t{given} : given;
                // Hundredths of a negative time count up from the frame below it.
                if (hundredths < 0) hundredths = -hundredths - 100;
            } else {
                hundredths = static_cast<int64_t>(std::floor(fraction * 100.0 + 0.5));
            }
        } else {
            int32_t given = 0;
            // Without a leading number, only hundredths remain: "(25)" is a quarter frame, and
            // "-(25)" becomes 25 - 100 = -75.
            if (ScanParenthesised(text[0] == '-' ? text + 1 : text, given) != ScanResult::kNumber)
                return false;
            hundredths = given;
            if (text[0] == '-') hundredths = given < 1 ? hundredths + 100 : hundredths - 100;
        }
        // Negating the lowest int32_t gives 2147483648, which must be refused here before the
        // value is narrowed.
        if (hundredths < INT32_MIN || hundredths > INT32_MAX) return false;
        return ComposeWithResidual(0, 0, 0, frame, 0, static_cast<int32_t>(hundredths), mode);
    }

    // Timecode: '(' and ';' separate like ':', and '.' does too while marking
    // that the last number is a decimal fraction.
    char copy[25];
    bool decimalPoint = false;
    for (size_t i = 0; i <= length; ++i) {
        const char c = text[i];
        if (c == '\0') {
            copy[i] = c;
        } else if (c < ' ' || c > ';' || (c >= '!' && c <= '\'') || c == '*' || c == '+' || c == ',' ||
                   c == '/') {
            return false;
        } else if (c == '(' || c == ';') {
            copy[i] = ':';
        } else if (c == '.') {
            copy[i] = ':';
            decimalPoint = true;
        } else {
            copy[i] = c;
        }
    }
    int32_t values[5] = {0, 0, 0, 0, 0};
    int count = 0;
    const char* cursor = copy;
    // Numbers fill the parts from the hours down, and those not given stay 0, so "01:02" is one
    // hour and two minutes. Each number keeps its own sign: "-01:59:59" is an hour back and 59:59
    // forward, one second before zero, matching what TimecodeText writes.
    for (; count < 5; ++count) {
        if (count > 0) {
            // Needed for the space before a parenthesis: "04 (25)" has become "04 :25)" by now.
            SkipSpace(cursor);
            if (*cursor != ':') break;
            ++cursor;
        }
        const ScanResult scanned = ScanInt(cursor, values[count]);
        if (scanned == ScanResult::kOutOfRange) return false;
        if (scanned == ScanResult::kNoNumber) break;
    }
    if (count < 1) return false;
    // ".5" means 50 hundredths.
    if (count == 5 && decimalPoint && values[4] < 10) {
        // The value is already below 10, so multiplying by ten can overflow only at the negative
        // end.
        if (values[4] < INT32_MIN / 10) return false;
        values[4] *= 10;
    }
    // The field is 0 because the hundredths already include it: the second field starts at 50.
    return ComposeWithResidual(values[0], values[1], values[2], values[3], 0, values[4], mode);
}

}  // namespace vuvuvu
