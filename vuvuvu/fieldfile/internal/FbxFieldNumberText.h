#pragma once
// Numbers as the text form of a field file writes them. Every text reads back, through
// the reader's own conversion, to the very bits written: the customary form ("%.15g"
// for doubles, "%f" without trailing zeros for floats, "%.7g" for float arrays) is kept
// wherever it does, and the shortest text that does is written otherwise.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

namespace vuvuvu {

// Room for the longest number text and its terminator.
constexpr int32_t kFbxNumberTextBytes = 64;

int32_t FbxDoubleText(double value, char* out);
int32_t FbxFloatText(float value, char* out);
int32_t FbxFloatArrayText(float value, char* out);
int32_t FbxIntegerText(int64_t value, char* out);
int32_t FbxUnsignedText(uint64_t value, char* out);

}  // namespace vuvuvu
