#pragma once
// Text to number for the value-type conversion. None of them fails: text that
// does not start with a number (after blanks) gives 0, and a number too large
// for its step clamps to that step's range instead of overflowing.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

// The text read as a 32-bit int (clamped), then cut to its low 8 or 16 bits.
void TypedValueParseInt8(const FbxCharString& text, void* destination);
void TypedValueParseInt16(const FbxCharString& text, void* destination);
void TypedValueParseInt32(const FbxCharString& text, void* destination);
// Unsigned reads take a leading '-' as negation modulo 2^32 or 2^64 ("-1" is
// all ones); a magnitude beyond the range gives the largest value.
void TypedValueParseUInt32(const FbxCharString& text, void* destination);
void TypedValueParseInt64(const FbxCharString& text, void* destination);
void TypedValueParseUInt64(const FbxCharString& text, void* destination);
void TypedValueParseDouble(const FbxCharString& text, void* destination);
// 1 only for exactly "true".
void TypedValueParseBool(const FbxCharString& text, void* destination);

}  // namespace vuvuvu
