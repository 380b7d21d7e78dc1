#pragma once
// Small record reads the FBX 7 geometry, deformer and shape readers share: matrices
// stored as 16 doubles, and arrays copied into storage the caller already sized,
// short ones padded and long ones cut, never past what the caller holds.

#include <cstdint>

namespace vuvuvu {

class FbxAffineMatrix;
class FbxFieldFile;

// The double array at the cursor in storage order, row by row: 16 values fill the
// matrix, fewer leave the trailing entries 0, none gives the zero matrix.
FbxAffineMatrix ReadMatrixValue(FbxFieldFile& file);
// The named field's matrix; identity when the field is absent.
FbxAffineMatrix ReadMatrixField(FbxFieldFile& file, const char* name);

// The array at the cursor into out[0..count-1]: min(count, stored) items copied, the
// rest 0. Answers the items copied.
int32_t ReadDoubleArrayPrefix(FbxFieldFile& file, double* out, int32_t count);
int32_t ReadIntArrayPrefix(FbxFieldFile& file, int32_t* out, int32_t count);

// The array at the cursor as 3 doubles per item into the x, y, z of 4-double points
// (stride 4); w is left as it is. Answers the points written: at most `count`, and
// only whole triples.
int32_t ReadTriplesIntoPoints(FbxFieldFile& file, double* points, int32_t count);

// The file's tiny components read as exactly 0, so a shape's untouched points stay
// equal to their base.
inline double ZeroIfTiny(double value) {
    return value > 0.000001 || value < -0.000001 ? value : 0.0;
}

}  // namespace vuvuvu
