#pragma once
// Conversion of a value from one value-type code to another.

#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

// Destination and source point at the values themselves. True when the pair of
// codes is supported and the value was converted; otherwise false with the
// destination untouched. Text to date and time is the one supported pair that
// can still fail, on text that is not a valid date.
//
// Numbers narrow by keeping their low bits, as integer casts do; a float or
// double becomes an integer by truncation toward zero that saturates at the
// 32- or 64-bit range it goes through first, NaN giving 0.
bool ConvertTypedValue(void* destination, FbxValueType destinationCode, const void* source,
                       FbxValueType sourceCode);

// Whether ConvertTypedValue supports the pair.
bool TypedValueCanConvert(FbxValueType destinationCode, FbxValueType sourceCode);

}  // namespace vuvuvu
