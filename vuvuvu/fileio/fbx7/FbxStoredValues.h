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

}  // namespace vuvuvu
