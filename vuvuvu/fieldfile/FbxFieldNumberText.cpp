/*
 * Turns numbers into NUL-terminated text and returns the length without the NUL. For reals, each
 * writer tries a limited precision first, ReadsBack parses the result, and ShortestOrWidest takes
 * over when the bits differ. Integers print exactly, so they skip that check.
 */
#include "vuvuvu/fieldfile/internal/FbxFieldNumberText.h"

#include <charconv>
#include <cstring>

namespace vuvuvu {

namespace {

// The reader converts every text through a double; floats are then narrowed.
template <typename T>
bool ReadsBack(T value, const char* text, int32_t length) {
    double read = 0.0;
    if (std::from_chars(text, text + length, read).ec != std::errc()) return false;
    const T narrowed = static_cast<T>(read);
    // Compares bits, so "0" is refused for -0.0, which == would accept.
    return std::memcmp(&narrowed, &value, sizeof(T)) == 0;
}

template <typename T, typename... Format>
int32_t Print(T value, char* out, Format... format) {
    auto result = std::to_chars(out, out + kFbxNumberTextBytes - 1, value, format...);
    *result.ptr = '\0';
    return int32_t(result.ptr - out);
}

template <typename T>
int32_t ShortestOrWidest(T value, char* out) {
    // Shortest float digits assume a direct float parse; rounding through double can land on a
    // neighbour.
    int32_t length = Print(value, out);
    if (ReadsBack(value, out, length)) return length;
    // A float's nine digits always come back, even through a double.
    return Print(value, out, std::chars_format::general, sizeof(T) == 4 ? 9 : 17);
}

}  // namespace

int32_t FbxDoubleText(double value, char* out) {
    // 0.1 + 0.2 prints as "0.3" here, fails the check and becomes "0.30000000000000004".
    int32_t length = Print(value, out, std::chars_format::general, 15);
    return ReadsBack(value, out, length) ? length : ShortestOrWidest(value, out);
}

int32_t FbxFloatText(float value, char* out) {
    // 0.5f gives "0.500000", trimmed to "0.5"; 1e-7f trims to "0", fails the check and is
    // reprinted.
    int32_t length = Print(double(value), out, std::chars_format::fixed, 6);
    if (std::memchr(out, '.', size_t(length))) {
        while (out[length - 1] == '0') --length;
        if (out[length - 1] == '.') --length;
        out[length] = '\0';
    }
    return ReadsBack(value, out, length) ? length : ShortestOrWidest(value, out);
}

int32_t FbxFloatArrayText(float value, char* out) {
    int32_t length = Print(double(value), out, std::chars_format::general, 7);
    return ReadsBack(value, out, length) ? length : ShortestOrWidest(value, out);
}

int32_t FbxIntegerText(int64_t value, char* out) {
    return Print(value, out);
}

int32_t FbxUnsignedText(uint64_t value, char* out) {
    return Print(value, out);
}

}  // namespace vuvuvu
