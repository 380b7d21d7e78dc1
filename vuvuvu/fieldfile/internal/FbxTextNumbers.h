#pragma once
// Numbers of text files: which value texts are numbers at all, and a reading of them
// that agrees with the value getters'. A numeric list whose value is no number is
// damage, so its readers take each value through here; the common case, a plain
// number std::from_chars reads whole, costs no call.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"

namespace vuvuvu {

// The end of the number that starts at `text`, or null when none starts there: a
// decimal number (sign, digits with or without a point, exponent), inf, infinity or
// nan in any letter case, or the Windows runtime's 1.#INF, 1.#IND, 1.#QNAN and 1.#SNAN
// with the zeros its printf pads them with; each with an optional sign.
const char* FbxNumberTextEnd(const char* text, const char* end);
// The same for a whole number as writers spell an integer element: an optional sign
// and decimal digits.
const char* FbxWholeTextEnd(const char* text, const char* end);

// The getters' rules past the parse, one for every reading of a text: a whole number
// in int32's or uint32's range reads as its 32 bits, one beyond both as INT32_MAX (the
// reads refuse it first, FbxWholeFits), and a real whose binary exponent lies below
// -125 (float) or -1021 (double), zero apart, reads as 0.
inline int32_t FbxIntOfText(long long value) {
    return value < INT32_MIN || value > UINT32_MAX ? INT32_MAX : int32_t(uint32_t(value));
}
inline float FbxFlushTiny(float value) {
    return value != 0.0f && (value < 0x1p-125f && value > -0x1p-125f) ? 0.0f : value;
}
inline double FbxFlushTiny(double value) {
    return value != 0.0 && (value < 0x1p-1021 && value > -0x1p-1021) ? 0.0 : value;
}

// The characters of a numeric list as the parse takes them, for the reads that take a
// bare list ("a: 1,2,3") straight from its text: a plain number's (the digits and
// these marks), the comma, the blanks around values and the line breaks. Any other
// character sends the list to the parse. The parse also takes a NUL as a blank; a
// bare read leaves that list to it, as a NUL in a number is damage.
inline constexpr char kFbxNumberMarks[] = ".+-eE";
inline constexpr char kFbxListBlanks[] = " \t";
inline constexpr char kFbxListBreaks[] = "\n\r";

enum class FbxListChar : unsigned char { eOther, eNumber, eComma, eBlank, eBreak };

struct FbxListChars {
    FbxListChar classes[256] = {};
    constexpr FbxListChars() {
        for (char c = '0'; c <= '9'; ++c) Set(c, FbxListChar::eNumber);
        for (const char* c = kFbxNumberMarks; *c; ++c) Set(*c, FbxListChar::eNumber);
        for (const char* c = kFbxListBlanks; *c; ++c) Set(*c, FbxListChar::eBlank);
        for (const char* c = kFbxListBreaks; *c; ++c) Set(*c, FbxListChar::eBreak);
        Set(',', FbxListChar::eComma);
    }
    constexpr void Set(char c, FbxListChar kind) { classes[static_cast<unsigned char>(c)] = kind; }
};
inline constexpr FbxListChars kFbxListChars;

inline FbxListChar FbxListCharOf(char c) {
    return kFbxListChars.classes[static_cast<unsigned char>(c)];
}

// What ends a value of a bare list: a comma, a blank or a line break.
inline bool FbxIsListSeparator(char c) {
    const FbxListChar kind = FbxListCharOf(c);
    return kind != FbxListChar::eOther && kind != FbxListChar::eNumber;
}

// A run of separators between two values of a bare list, as the parse reads it: a
// comma or a line break parts them, blanks alone join them into one value (no number),
// and each comma after the first holds an empty value. The same holds before the first
// value, where the first comma parts nothing, and after the last.
struct FbxListGap {
    int32_t commas = 0;
    bool lineBreak = false;

    bool Parts() const { return commas > 0 || lineBreak; }
    int32_t EmptyValues() const { return commas > 1 ? commas - 1 : 0; }
};

// The separators from `at` on, the gap they make and its end.
inline const char* FbxSkipListGap(const char* at, const char* end, FbxListGap& gap) {
    gap = FbxListGap();
    for (; at < end; ++at) {
        const FbxListChar kind = FbxListCharOf(*at);
        if (kind == FbxListChar::eComma) {
            ++gap.commas;
        } else if (kind == FbxListChar::eBreak) {
            gap.lineBreak = true;
        } else if (kind != FbxListChar::eBlank) {
            break;
        }
    }
    return at;
}

// The bits of a whole number read as T: a bool is read as an int.
template <typename T>
inline constexpr int kFbxWholeBits = std::is_same_v<T, bool> ? 32 : int(sizeof(T) * CHAR_BIT);

// The range of a whole number read for a field of `bits` bits, however it is spelled
// or stored: in the signed or the unsigned range it reads as its bits there (writers
// write -1 for an unsigned field, 255 for a byte); beyond both it is no number of the
// field.
inline bool FbxWholeInRange(bool negative, uint64_t magnitude, int bits) {
    const uint64_t largest = bits >= 64 ? UINT64_MAX : (uint64_t(1) << bits) - 1;
    return negative ? magnitude <= (uint64_t(1) << (bits - 1)) : magnitude <= largest;
}

// Whether the whole number [text, end), an optional sign and digits, lies in that range.
inline bool FbxWholeFits(const char* text, const char* end, int bits) {
    bool negative = false;
    if (text < end && (*text == '+' || *text == '-')) negative = *text++ == '-';
    uint64_t magnitude = 0;
    for (; text < end; ++text) {
        const unsigned digit = unsigned(*text - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    return FbxWholeInRange(negative, magnitude, bits);
}

// A real read for a field of `bits` bits: true, with the sign and magnitude of its
// value, when that value is whole and in the field's range (FbxWholeInRange); a real
// with a fraction, infinity or NaN is no whole number. -0.0 is 0.
inline bool FbxWholeOfReal(double value, int bits, bool& negative, uint64_t& magnitude) {
    if (!std::isfinite(value) || value != std::trunc(value) || std::fabs(value) >= 0x1p64) return false;
    negative = value < 0.0;
    magnitude = uint64_t(std::fabs(value));
    return FbxWholeInRange(negative, magnitude, bits);
}

// A real's spelling of an integer element, [text, end) as FbxNumberTextEnd found it: a
// whole value in T's range ("1.0", "1e0", "-2.5e1", "1e19" for 64 bits) reads as its
// digits would; any other ("7.9", "1e-3", "inf", "nan", a value past T's range) is no
// number of the element's (false).
template <typename T, T (*FromText)(const char*, int64_t)>
inline bool FbxReadWholeReal(const char* text, const char* end, T& value) {
    if (text < end && *text == '+') ++text;
    double read = 0.0;
    const auto [stop, error] = std::from_chars(text, end, read);
    bool negative = false;
    uint64_t magnitude = 0;
    if (error != std::errc() || stop != end || !FbxWholeOfReal(read, kFbxWholeBits<T>, negative, magnitude))
        return false;
    char digits[24];
    char* at = digits;
    if (negative) *at++ = '-';
    const auto printed = std::to_chars(at, digits + sizeof digits, magnitude);
    // Not terminated: a conversion reads the length it is given and nothing after it.
    value = FromText(digits, printed.ptr - digits);
    return true;
}

template <auto A, auto B>
struct FbxSameConversion : std::false_type {};
template <auto A>
struct FbxSameConversion<A, A> : std::true_type {};

// Reads the number at the start of [text, end) as FromText reads it; the character
// after the number, or null when no number starts there. FromText is one of the
// getters' conversions of FbxFieldValues (or one built on them) for T.
template <typename T, T (*FromText)(const char*, int64_t)>
inline const char* FbxReadTextNumber(const char* text, const char* end, T& value) {
    // The plain numbers of the hot element types: from_chars reads them as their
    // getters do, and the character after them ends the number.
    if constexpr (FbxSameConversion<FromText, &FbxFieldValues::DoubleFromText>::value ||
                  FbxSameConversion<FromText, &FbxFieldValues::FloatFromText>::value) {
        double read;
        const auto [stop, error] = std::from_chars(text, end, read);
        // A NaN goes the long way: from_chars also takes "nan(...)", which is no number.
        if (error == std::errc() && (stop == end || FbxIsListSeparator(*stop)) && !std::isnan(read)) {
            value = FbxFlushTiny(T(read));
            return stop;
        }
    } else if constexpr (FbxSameConversion<FromText, &FbxFieldValues::IntFromText>::value ||
                         FbxSameConversion<FromText, &FbxFieldValues::Int64FromText>::value) {
        long long read;
        const auto [stop, error] = std::from_chars(text, end, read);
        // The smallest value goes the long way, as Int64FromText takes it.
        if (error == std::errc() && read != LLONG_MIN && (stop == end || FbxIsListSeparator(*stop))) {
            if constexpr (std::is_same_v<T, int32_t>) {
                if (read < INT32_MIN || read > UINT32_MAX) return nullptr;
                value = FbxIntOfText(read);
            } else {
                value = T(read);
            }
            return stop;
        }
    }
    const char* numberEnd = FbxNumberTextEnd(text, end);
    if constexpr (std::is_integral_v<T>) {
        const char* wholeEnd = FbxWholeTextEnd(text, end);
        // Written as a real: taken for its value where that is whole.
        if (numberEnd && (!wholeEnd || numberEnd > wholeEnd))
            return FbxReadWholeReal<T, FromText>(text, numberEnd, value) ? numberEnd : nullptr;
        if (wholeEnd && !FbxWholeFits(text, wholeEnd, kFbxWholeBits<T>)) return nullptr;
        numberEnd = wholeEnd;
    }
    if (!numberEnd) return nullptr;
    value = FromText(text, numberEnd - text);
    return numberEnd;
}

// A value text of a numeric list, blanks around it aside, read as FromText reads it;
// false, and `value` unset, when it is no number or more follows the number.
template <typename T, T (*FromText)(const char*, int64_t)>
inline bool FbxReadWholeTextNumber(const char* text, int64_t length, T& value) {
    const char* end = text + length;
    while (text < end && FbxListCharOf(*text) == FbxListChar::eBlank) ++text;
    while (end > text && FbxListCharOf(end[-1]) == FbxListChar::eBlank) --end;
    return FbxReadTextNumber<T, FromText>(text, end, value) == end && end > text;
}

}  // namespace vuvuvu
