#pragma once
// The numbers of a legacy field, whichever way the file stored them: FBX 6 binary
// files keep long lists as one array value (often compressed), text files and older
// writers as plain values one after the other. Each read answers from the field's
// cursor and decodes straight into the caller's storage; a count is never larger
// than what the field's own bytes hold, so sizing storage by it is safe.

#include <cstdint>

namespace vuvuvu {

class FbxAffineMatrix;
class FbxFieldFile;

// Whether the value at the cursor is an array value.
bool LegacyAtArrayValue(FbxFieldFile& file);
// The numbers from the cursor: the array value's elements, or the plain values left.
int32_t LegacyNumberCount(FbxFieldFile& file);

// `count` numbers into out: as many as the field holds are converted by their stored
// type, the rest are 0. Answers the numbers the field gave.
int32_t LegacyReadInts(FbxFieldFile& file, int32_t* out, int32_t count);
int32_t LegacyReadDoubles(FbxFieldFile& file, double* out, int32_t count);
int32_t LegacyReadBools(FbxFieldFile& file, bool* out, int32_t count);

// `items` items of `width` numbers each into slots of `slot` doubles (slot >= width);
// the slot's components past the width take `fill`. Answers the items written.
int32_t LegacyReadVectors(FbxFieldFile& file, double* out, int32_t items, int32_t width, int32_t slot,
                          double fill);

// `items` items of `width` numbers each, decoded into the front of `out`, moved out to
// slots of `slot` doubles (slot >= width), each slot's components past the width taking
// `fill`.
void LegacySpreadVectors(double* out, int32_t items, int32_t width, int32_t slot, double fill);

// 16 numbers row by row; missing ones are 0.
FbxAffineMatrix LegacyReadMatrixValue(FbxFieldFile& file);
// The named field's matrix, identity when absent.
FbxAffineMatrix LegacyReadMatrixField(FbxFieldFile& file, const char* name);

// A double narrowed to int32 by saturation (NaN gives 0).
int32_t LegacySaturatedInt(double value);

}  // namespace vuvuvu
