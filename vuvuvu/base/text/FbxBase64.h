#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks). Raw-data values
// of text FBX files and the texts of log messages are carried in this form.

#include <cstdint>

namespace vuvuvu {

class FbxCharString;

// Characters written (no terminator), or -1 for null data with a size, a size too
// large to encode, or a capacity below 4 or below (size * 4 + 8) / 3. Size 0 gives 0.
int64_t Base64Encode(const void* data, int64_t size, char* output, int64_t capacity);
// Sets text to the encoded form; a result of 0 or less leaves it empty.
int64_t Base64EncodeToString(const void* data, int64_t size, FbxCharString& text);
// Bytes decoded, or -1 when the length is not a multiple of 4, the capacity is below
// length * 3 / 4, or a character outside the alphabet comes before the first "=".
// Decoding stops at the first "="; bytes written before a failure stay written.
int64_t Base64Decode(const char* text, int64_t length, void* output, int64_t capacity);
int64_t Base64DecodeString(const char* text, void* output, int64_t capacity);

}  // namespace vuvuvu
