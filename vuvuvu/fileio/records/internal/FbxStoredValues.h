#pragma once
// Numbers of a record read by the type the file stored them with, whatever type the
// caller wants: a bool stored in one byte or an enum in eight reads its value, and a
// double asked for as an integer is converted, never reinterpreted. Text files store
// every number as text, which converts by itself.

#include <cstdint>

namespace vuvuvu {

class FbxFieldFile;

int64_t ReadStoredInteger(FbxFieldFile& file);
uint64_t ReadStoredUnsigned(FbxFieldFile& file);
double ReadStoredNumber(FbxFieldFile& file);
// An integer narrowed to int32 by saturation, never by dropping high bytes; a text
// file's read as ReadStoredWhole<int32_t> reads it.
int32_t ReadStoredInt32(FbxFieldFile& file);
// A whole number for a field of T (int8_t to uint64_t): a binary file's as stored, cut
// to T; a text file's in T's signed or unsigned range, read as its bits, and one beyond
// both damage (the field file's reads of T's width).
template <typename T>
T ReadStoredWhole(FbxFieldFile& file);
// A bool: a binary file's stored number other than 0; a text file's whole number (one
// that is no whole number is damage, as where any whole number is read) other than 0.
bool ReadStoredBool(FbxFieldFile& file);
// The first value of a named field of the current block; the fallback when absent.
int32_t ReadStoredIntField(FbxFieldFile& file, const char* name, int32_t fallback);
double ReadStoredNumberField(FbxFieldFile& file, const char* name, double fallback);

}  // namespace vuvuvu
