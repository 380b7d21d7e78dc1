#pragma once
// Numbers of a record read by the type the file stored them with, whatever type the
// caller wants: a bool stored in one byte or an enum in eight reads its value, and a
// double asked for as an integer is converted, never reinterpreted. Text files store
// every number as text, which converts by itself.

#include <cstdint>

namespace vuvuvu {

class FbxFieldFile;

// An id or a count: ReadStoredWhole<int64_t> and ReadStoredWhole<uint64_t>.
int64_t ReadStoredInteger(FbxFieldFile& file);
uint64_t ReadStoredUnsigned(FbxFieldFile& file);
// A real, one rule whatever stores it: a number of any kind as its value (a real too
// tiny to read as one as 0), a binary text as a text file's same value ("7" is 7, "abc"
// damage); an array or raw bytes damage, said with the value's holder, and 0.
double ReadStoredNumber(FbxFieldFile& file);
// An integer narrowed to int32 by saturation, never by dropping high bytes; a text
// file's read as ReadStoredWhole<int32_t> reads it.
int32_t ReadStoredInt32(FbxFieldFile& file);
// A whole number for a field of T (int8_t to uint64_t), one rule whatever stores it (a
// text file's text, or a binary integer, real, text, array or raw bytes): a whole value
// in T's signed or unsigned range, read as its bits, a binary text as a text file's;
// any other (a fraction, however tiny, infinity, NaN, a value beyond both ranges, an
// array, raw bytes) damage, said with the value's holder, and 0.
template <typename T>
T ReadStoredWhole(FbxFieldFile& file);
// A bool: a whole number of 32 bits by the same rule, true for any but 0.
bool ReadStoredBool(FbxFieldFile& file);
// The first value of a named field of the current block; the fallback when absent.
int32_t ReadStoredIntField(FbxFieldFile& file, const char* name, int32_t fallback);
double ReadStoredNumberField(FbxFieldFile& file, const char* name, double fallback);

}  // namespace vuvuvu
