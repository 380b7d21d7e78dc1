/*
 * Decodes the numbers of a legacy field into caller-owned int, double or bool storage, whatever
 * type the file stored them as. The three public readers meet in ReadNumbers, which picks the
 * route: one array value goes to ReadArrayConverted, a list of plain values to ReadPlainNumbers.
 * Whatever the file holds too little of is filled with zeros, so callers may pass uninitialised
 * memory. LegacyNumberCount tells how much room a field needs and has to be asked before the read
 * moves the cursor. The vector and matrix helpers build on LegacyReadDoubles.
 */
#include "vuvuvu/fileio/legacy/internal/FbxLegacyFieldArrays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"

namespace vuvuvu {
namespace {

bool IsArrayCode(char code) {
    switch (code) {
        case 'a':
        case 'b':
        case 'c':
        case 'd':
        case 'f':
        case 'i':
        case 'l':
        case 'h':
            return true;
        default:
            return false;
    }
}

// Conversions pass through double, so a 64-bit integer beyond 2^53 loses its low bits on the way.
// 3.9 becomes the int 3, 5e9 becomes INT32_MAX, and NaN becomes the int 0 but the bool true.
template <typename T>
T Converted(double value) {
    if constexpr (std::is_same_v<T, int32_t>) return LegacySaturatedInt(value);
    if constexpr (std::is_same_v<T, bool>) return value != 0.0;
    if constexpr (std::is_same_v<T, double>) return value;
}

// Copies the smaller of the two counts and leaves the rest of out alone; ReadNumbers zeroes it
// from the returned count on. With 5 stored and 8 asked for, 5 comes back and entries 5 to 7 are
// cleared there.
template <typename T, typename S>
int32_t CopyConverted(const S* values, int32_t stored, T* out, int32_t count) {
    const int32_t n = stored < count ? stored : count;
    for (int32_t i = 0; i < n; ++i) {
        if constexpr (std::is_same_v<T, S>) {
            out[i] = values[i];
        } else {
            out[i] = Converted<T>(static_cast<double>(values[i]));
        }
    }
    return n;
}

// The array value at the cursor into out, converted from its stored element type.
template <typename T>
int32_t ReadArrayConverted(FbxFieldFile& file, T* out, int32_t count) {
    const char code = file.CurrentValueType();
    // The common case decodes in place, with no copy.
    if (file.ArrayValueCount() == count) {
        // Decoding in place needs an exact match of count, and either the same element type or a
        // text array ('a'). A longer or shorter array takes the route below, where CopyConverted
        // limits the copy.
        if constexpr (std::is_same_v<T, int32_t>) {
            if (code == 'i' || code == 'a') return file.ReadIntArrayInto(out, count);
        } else if constexpr (std::is_same_v<T, double>) {
            if (code == 'd' || code == 'a') return file.ReadDoubleArrayInto(out, count);
        } else {
            if (code == 'b' || code == 'a') return file.ReadBoolArrayInto(out, count);
        }
    }
    // The stored elements are decoded aside, then converted.
    const auto copy = [out, count](const auto* values, int32_t stored) {
        return CopyConverted(values, stored, out, count);
    };
    int32_t stored = 0;
    switch (code) {
        case 'i': {
            const int32_t* values = file.ReadIntArrayValue(stored);
            return copy(values, stored);
        }
        case 'd': {
            const double* values = file.ReadDoubleArrayValue(stored);
            return copy(values, stored);
        }
        case 'f': {
            const float* values = file.ReadFloatArrayValue(stored);
            return copy(values, stored);
        }
        case 'l': {
            const int64_t* values = file.ReadInt64ArrayValue(stored);
            return copy(values, stored);
        }
        case 'b': {
            const bool* values = file.ReadBoolArrayValue(stored);
            return copy(values, stored);
        }
        case 'c': {
            const uint8_t* values = file.ReadByteArrayValue(stored);
            return copy(values, stored);
        }
        default:
            break;
    }
    // Text arrays convert to whatever is asked.
    if constexpr (std::is_same_v<T, int32_t>) {
        // Asking the file for T itself makes source and target types equal, so CopyConverted
        // assigns without going through double.
        const int32_t* values = file.ReadIntArrayValue(stored);
        return copy(values, stored);
    } else if constexpr (std::is_same_v<T, double>) {
        const double* values = file.ReadDoubleArrayValue(stored);
        return copy(values, stored);
    } else {
        const bool* values = file.ReadBoolArrayValue(stored);
        return copy(values, stored);
    }
}

// Plain values, one number each, converted by their stored type.
template <typename T>
int32_t ReadPlainNumbers(FbxFieldFile& file, T* out, int32_t count) {
    // Long lists hold numbers of one type: one typed loop instead of a read per value.
    if constexpr (!std::is_same_v<T, bool>) {
        // A result of 0 or more is the final count. A negative one sends the list to the value by
        // value loop at the end.
        const int32_t copied = file.ReadUniformNumbers(out, count);
        if (copied >= 0) return copied;
    } else if (!file.IsBinary()) {
        // Text values are checked to be numbers as they are read.
        const int32_t read = std::min(file.RemainingValueCount(), count);
        for (int32_t i = 0; i < read; ++i) {
            // Set before each read so that a value the reader does not fill in counts as false.
            int32_t value = 0;
            file.ReadUniformNumbers(&value, 1);
            out[i] = value != 0;
        }
        return read;
    }
    const int32_t remaining = file.RemainingValueCount();
    const int32_t read = remaining < count ? remaining : count;
    for (int32_t i = 0; i < read; ++i) {
        if constexpr (std::is_same_v<T, int32_t>) {
            out[i] = ReadStoredInt32(file);
        } else if constexpr (std::is_same_v<T, bool>) {
            out[i] = ReadStoredInteger(file) != 0;
        } else {
            out[i] = ReadStoredNumber(file);
        }
    }
    return read;
}

// After a call with a positive count and a non-null out, all count entries are written: the
// decoded ones first, then zeros. The result counts the decoded ones alone.
template <typename T>
int32_t ReadNumbers(FbxFieldFile& file, T* out, int32_t count) {
    if (count <= 0 || !out) return 0;
    int32_t read =
        LegacyAtArrayValue(file) ? ReadArrayConverted(file, out, count) : ReadPlainNumbers(file, out, count);
    // Must come before the fill, which would otherwise start at a negative index.
    if (read < 0) read = 0;
    for (int32_t i = read; i < count; ++i) out[i] = T(0);
    return read;
}

}  // namespace

// NaN is tested first because it fails both range comparisons and would reach the cast, which is
// undefined for it. The same holds for values out of int range, hence the limits before the cast.
// The fraction is cut towards zero: -2.7 gives -2.
int32_t LegacySaturatedInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The count is tested first, so the type is not asked for once the values are used up.
bool LegacyAtArrayValue(FbxFieldFile& file) {
    return file.RemainingValueCount() > 0 && IsArrayCode(file.CurrentValueType());
}

int32_t LegacyNumberCount(FbxFieldFile& file) {
    if (LegacyAtArrayValue(file)) return file.ArrayValueCount();
    return file.RemainingValueCount();
}

int32_t LegacyReadInts(FbxFieldFile& file, int32_t* out, int32_t count) {
    return ReadNumbers(file, out, count);
}

int32_t LegacyReadDoubles(FbxFieldFile& file, double* out, int32_t count) {
    return ReadNumbers(file, out, count);
}

int32_t LegacyReadBools(FbxFieldFile& file, bool* out, int32_t count) {
    return ReadNumbers(file, out, count);
}

// out must have room for items * slot doubles, not just the items * width that are read. With 2
// items of width 3 and slot 4, six numbers land in out[0..5] and are spread over out[0..7]. The
// result counts whole items: five stored numbers give 1, though the second item still receives its
// two numbers and a zero.
int32_t LegacyReadVectors(FbxFieldFile& file, double* out, int32_t items, int32_t width, int32_t slot,
                          double fill) {
    if (items <= 0 || !out || width <= 0 || slot < width) return 0;
    // Decoded into the front of the items' own storage, then spread.
    const int32_t read = LegacyReadDoubles(file, out, items * width);
    LegacySpreadVectors(out, items, width, slot, fill);
    return read / width;
}

void LegacySpreadVectors(double* out, int32_t items, int32_t width, int32_t slot, double fill) {
    if (slot == width || !out || width <= 0 || slot < width || slot > 4) return;
    // From the back, so no value is overwritten before it moves.
    for (int32_t i = items - 1; i >= 0; --i) {
        // Source and target ranges can overlap, as when item 1 moves from 3..5 to 4..7, so each
        // item goes through this buffer. Its four entries are why a slot above 4 is turned away.
        double item[4] = {fill, fill, fill, fill};
        std::memcpy(item, out + width * i, sizeof(double) * size_t(width));
        std::memcpy(out + slot * i, item, sizeof(double) * size_t(slot));
    }
}

FbxAffineMatrix LegacyReadMatrixValue(FbxFieldFile& file) {
    double values[16];
    LegacyReadDoubles(file, values, 16);
    FbxAffineMatrix matrix;
    matrix.Assign(values);
    return matrix;
}

// An absent field gives a default-constructed matrix, while a field that is there but short gives
// zeros for the numbers it lacks.
FbxAffineMatrix LegacyReadMatrixField(FbxFieldFile& file, const char* name) {
    if (!file.OpenReadField(name)) return FbxAffineMatrix();
    const FbxAffineMatrix matrix = LegacyReadMatrixValue(file);
    file.CloseReadField();
    return matrix;
}

}  // namespace vuvuvu
