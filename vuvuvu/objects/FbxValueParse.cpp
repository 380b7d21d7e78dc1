/*
 * Each reader turns text into one fixed-width value and writes it as raw bytes. Integers go
 * through DecimalText, which scans once into a sign and a magnitude; Signed or Unsigned then fits
 * that to the target's range. StoreParsed copies as many bytes as the type it is handed, so the
 * casts in the callers decide how much of the destination is written.
 */
#include "vuvuvu/objects/FbxValueParse.h"

#include <cstdlib>
#include <cstring>

namespace vuvuvu {
namespace {

// The leading decimal integer of a text: blanks, an optional sign, digits. The
// magnitude saturates at 2^64 - 1.
struct DecimalText {
    bool negative = false;
    uint64_t magnitude = 0;
    bool saturated = false;

    explicit DecimalText(const char* text) {
        while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
        if (*text == '+' || *text == '-') negative = *text++ == '-';
        for (; *text >= '0' && *text <= '9'; ++text) {
            const uint64_t digit = static_cast<uint64_t>(*text - '0');
            // Tested before multiplying, so the product cannot wrap. Once saturated, the magnitude
            // is above this bound for any digit and stays there.
            if (magnitude > (UINT64_MAX - digit) / 10) {
                saturated = true;
                magnitude = UINT64_MAX;
            } else if (!saturated) {
                magnitude = magnitude * 10 + digit;
            }
        }
    }

    // Clamped to [-limit - 1, limit] for a signed range whose largest value is limit.
    int64_t Signed(uint64_t limit) const {
        // The magnitude limit + 1 needs no case of its own: for INT32_MAX, "-2147483648" exceeds
        // the limit and clamps to exactly -2147483648.
        if (negative)
            return magnitude > limit ? -static_cast<int64_t>(limit) - 1 : -static_cast<int64_t>(magnitude);
        return magnitude > limit ? static_cast<int64_t>(limit) : static_cast<int64_t>(magnitude);
    }

    // The limit doubles as a bit mask, so it must be of the form 2^n - 1.
    uint64_t Unsigned(uint64_t limit) const {
        // With a limit of UINT64_MAX no magnitude can exceed it, so only the flag reveals an
        // overflow; without it an overlong negative text would negate to 1.
        if (saturated || magnitude > limit) return limit;
        const uint64_t value = negative ? 0 - magnitude : magnitude;
        return value & limit;
    }
};

template <typename T>
void StoreParsed(void* destination, T value) {
    std::memcpy(destination, &value, sizeof value);
}

int32_t ReadInt32(const FbxCharString& text) {
    return static_cast<int32_t>(DecimalText(text.Text()).Signed(INT32_MAX));
}

}  // namespace

void TypedValueParseInt8(const FbxCharString& text, void* destination) {
    // "300" stores 44 (300 - 256), while "3000000000" clamps to 2147483647 first and stores 255.
    StoreParsed(destination, static_cast<uint8_t>(ReadInt32(text)));
}

void TypedValueParseInt16(const FbxCharString& text, void* destination) {
    StoreParsed(destination, static_cast<uint16_t>(ReadInt32(text)));
}

void TypedValueParseInt32(const FbxCharString& text, void* destination) {
    StoreParsed(destination, ReadInt32(text));
}

void TypedValueParseUInt32(const FbxCharString& text, void* destination) {
    StoreParsed(destination, static_cast<uint32_t>(DecimalText(text.Text()).Unsigned(UINT32_MAX)));
}

void TypedValueParseInt64(const FbxCharString& text, void* destination) {
    StoreParsed(destination, DecimalText(text.Text()).Signed(INT64_MAX));
}

void TypedValueParseUInt64(const FbxCharString& text, void* destination) {
    StoreParsed(destination, DecimalText(text.Text()).Unsigned(UINT64_MAX));
}

void TypedValueParseDouble(const FbxCharString& text, void* destination) {
    StoreParsed(destination, std::strtod(text.Text(), nullptr));
}

void TypedValueParseBool(const FbxCharString& text, void* destination) {
    StoreParsed(destination, static_cast<uint8_t>(std::strcmp(text.Text(), "true") == 0 ? 1 : 0));
}

}  // namespace vuvuvu
