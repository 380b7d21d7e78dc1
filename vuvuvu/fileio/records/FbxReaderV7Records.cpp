/*
 * Reads arrays of numbers from a field file into storage of a fixed size. Longer arrays are cut to
 * fit. Matrices and the prefix reads fill a short array up with zeros, whereas the point reader
 * leaves the rest of its target untouched.
 */
#include "vuvuvu/fileio/records/internal/FbxReaderV7Records.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {

FbxAffineMatrix ReadMatrixValue(FbxFieldFile& file) {
    int32_t count = 0;
    const double* values = file.ReadDoubleArrayValue(count);
    // Zeroed first, so an array of 12 numbers leaves the last four entries at 0. Numbers past the
    // sixteenth are ignored.
    double entries[16] = {};
    std::copy_n(values, std::min(count, 16), entries);
    FbxAffineMatrix matrix;
    matrix.Assign(entries);
    return matrix;
}

FbxAffineMatrix ReadMatrixField(FbxFieldFile& file, const char* name) {
    // This default-constructed matrix is the result when the field is absent.
    FbxAffineMatrix matrix;
    if (file.OpenReadField(name)) {
        matrix = ReadMatrixValue(file);
        file.CloseReadField();
    }
    return matrix;
}

namespace {

// The array straight into the caller's storage when it fits, else through the
// field file's own copy, cut at count.
template <typename T, typename ReadInto, typename ReadValue>
int32_t ReadArrayPrefix(FbxFieldFile& file, T* out, int32_t count, ReadInto readInto, ReadValue readValue) {
    if (count <= 0) return 0;
    const int32_t stored = file.ArrayValueCount();
    int32_t copied = 0;
    if (stored > 0 && stored <= count) {
        copied = (file.*readInto)(out, count);
    } else if (stored > count) {
        int32_t length = 0;
        const T* values = (file.*readValue)(length);
        copied = std::min(length, count);
        std::copy_n(values, copied, out);
    }
    // Covers both paths and the case of nothing stored. With 4 numbers read for a count of 6,
    // out[4] and out[5] become 0 and the result 4 tells the caller how many were real.
    std::fill(out + copied, out + count, T(0));
    return copied;
}

}  // namespace

int32_t ReadDoubleArrayPrefix(FbxFieldFile& file, double* out, int32_t count) {
    return ReadArrayPrefix(file, out, count, &FbxFieldFile::ReadDoubleArrayInto,
                           &FbxFieldFile::ReadDoubleArrayValue);
}

int32_t ReadIntArrayPrefix(FbxFieldFile& file, int32_t* out, int32_t count) {
    return ReadArrayPrefix(file, out, count, &FbxFieldFile::ReadIntArrayInto,
                           &FbxFieldFile::ReadIntArrayValue);
}

int32_t ReadTriplesIntoPoints(FbxFieldFile& file, double* points, int32_t count) {
    int32_t length = 0;
    const double* values = file.ReadDoubleArrayValue(length);
    // Integer division drops an incomplete triple: 7 numbers give 2 points.
    const int32_t written = std::min(length / 3, count);
    // Source points are 3 doubles apart and target points 4, so the second point goes from
    // values[3] to points[4]. The fourth component of each point keeps what the caller put there.
    for (int32_t i = 0; i < written; ++i) std::memcpy(points + 4 * i, values + 3 * i, 3 * sizeof(double));
    return written;
}

}  // namespace vuvuvu
