#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fieldfile/internal/FbxTextNumbers.h"

namespace vuvuvu {
namespace {

enum class StoredKind { eInteger, eReal, eNone };

// The value type at the cursor, looked up once per value read.
struct StoredValue {
    StoredKind kind;
    char type;
};

StoredKind KindOfType(char type) {
    switch (type) {
        case 'C':
        case 'Z':
        case 'B':
        case 'Y':
        case 'I':
        case 'L':
            return StoredKind::eInteger;
        case 'F':
        case 'D':
            return StoredKind::eReal;
        default:
            return StoredKind::eNone;
    }
}

StoredValue ValueAtCursor(const FbxFieldFile& file) {
    // Text files answer 'S' for every scalar: the text converts to either kind.
    if (!file.IsBinary()) return {StoredKind::eInteger, 'S'};
    const char type = file.CurrentValueType();
    return {KindOfType(type), type};
}

// A real converted to an integer saturates; NaN reads as 0.
template <typename T>
T RealToInteger(double value) {
    if (std::isnan(value)) return 0;
    if (value <= double(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
    if (value >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(value);
}

double ReadReal(FbxFieldFile& file, char type) {
    return type == 'F' ? double(file.ReadFloatValue()) : file.ReadDoubleValue();
}

// A binary file's number at the cursor, its type and value found with one
// look-up; a text or raw value where a number was due is passed over and reads
// as a whole 0.
struct StoredNumber {
    StoredKind kind = StoredKind::eNone;
    int64_t whole = 0;
    double real = 0.0;
};

StoredNumber ReadBinaryNumber(FbxFieldFile& file) {
    StoredNumber number;
    number.kind = KindOfType(file.ReadNumberAsStored(number.whole, number.real));
    if (number.kind == StoredKind::eNone) file.ReadStringValue();
    return number;
}

// A binary file's number at the cursor read for a field of `bits` bits by the rule a
// text file's whole number is read by: a whole value in the field's signed or unsigned
// range, as its bits (the low `bits` of the result); any other (a real with a fraction,
// infinity, NaN, a value beyond both ranges) refused, said as its text would be, and 0.
uint64_t ReadBinaryWhole(FbxFieldFile& file, int bits) {
    const StoredNumber number = ReadBinaryNumber(file);
    bool negative = false;
    uint64_t magnitude = 0;
    bool whole = true;
    if (number.kind == StoredKind::eInteger) {
        negative = number.whole < 0;
        magnitude = negative ? 0 - uint64_t(number.whole) : uint64_t(number.whole);
        whole = FbxWholeInRange(negative, magnitude, bits);
    } else if (number.kind == StoredKind::eReal) {
        whole = FbxWholeOfReal(number.real, bits, negative, magnitude);
    }
    if (whole) return negative ? 0 - magnitude : magnitude;
    char spelled[32];
    const auto printed = number.kind == StoredKind::eReal
                             ? std::to_chars(spelled, spelled + sizeof spelled, number.real)
                             : std::to_chars(spelled, spelled + sizeof spelled, number.whole);
    FbxFieldReadProtocol::RefuseStoredNumber(file, std::string_view(spelled, size_t(printed.ptr - spelled)));
    return 0;
}

template <typename T>
T ReadStoredIntegral(FbxFieldFile& file) {
    const StoredValue value = ValueAtCursor(file);
    switch (value.kind) {
        case StoredKind::eInteger:
            if constexpr (std::is_signed_v<T>) {
                return file.ReadInt64Value();
            } else {
                return file.ReadUInt64Value();
            }
        case StoredKind::eReal:
            return RealToInteger<T>(ReadReal(file, value.type));
        case StoredKind::eNone:
            break;
    }
    file.ReadStringValue();  // a text or raw value where a number was due: passed over
    return 0;
}

}  // namespace

int64_t ReadStoredInteger(FbxFieldFile& file) {
    if (!file.IsBinary()) return ReadStoredIntegral<int64_t>(file);
    const StoredNumber number = ReadBinaryNumber(file);
    if (number.kind == StoredKind::eReal) return RealToInteger<int64_t>(number.real);
    return number.whole;
}

uint64_t ReadStoredUnsigned(FbxFieldFile& file) {
    return ReadStoredIntegral<uint64_t>(file);
}

double ReadStoredNumber(FbxFieldFile& file) {
    if (!file.IsBinary()) return file.ReadDoubleValue();
    const StoredNumber number = ReadBinaryNumber(file);
    return number.kind == StoredKind::eReal ? number.real : double(number.whole);
}

int32_t ReadStoredInt32(FbxFieldFile& file) {
    if (!file.IsBinary()) return file.ReadIntValue();
    const int64_t value = ReadStoredInteger(file);
    if (value < std::numeric_limits<int32_t>::lowest()) return std::numeric_limits<int32_t>::lowest();
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

template <typename T>
T ReadStoredWhole(FbxFieldFile& file) {
    if (file.IsBinary()) return T(ReadBinaryWhole(file, kFbxWholeBits<T>));
    if constexpr (sizeof(T) == 1) {
        return T(file.ReadByteValue());
    } else if constexpr (sizeof(T) == 2) {
        return std::is_signed_v<T> ? T(file.ReadShortValue()) : T(file.ReadUShortValue());
    } else if constexpr (sizeof(T) == 4) {
        return std::is_signed_v<T> ? T(file.ReadIntValue()) : T(file.ReadUIntValue());
    } else {
        return std::is_signed_v<T> ? T(file.ReadInt64Value()) : T(file.ReadUInt64Value());
    }
}

template int8_t ReadStoredWhole<int8_t>(FbxFieldFile&);
template uint8_t ReadStoredWhole<uint8_t>(FbxFieldFile&);
template int16_t ReadStoredWhole<int16_t>(FbxFieldFile&);
template uint16_t ReadStoredWhole<uint16_t>(FbxFieldFile&);
template int32_t ReadStoredWhole<int32_t>(FbxFieldFile&);
template uint32_t ReadStoredWhole<uint32_t>(FbxFieldFile&);
template int64_t ReadStoredWhole<int64_t>(FbxFieldFile&);
template uint64_t ReadStoredWhole<uint64_t>(FbxFieldFile&);

bool ReadStoredBool(FbxFieldFile& file) {
    return file.IsBinary() ? ReadBinaryWhole(file, kFbxWholeBits<bool>) != 0 : file.ReadIntValue() != 0;
}

int32_t ReadStoredIntField(FbxFieldFile& file, const char* name, int32_t fallback) {
    if (!file.OpenReadField(name)) return fallback;
    const int32_t value = ReadStoredInt32(file);
    file.CloseReadField();
    return value;
}

double ReadStoredNumberField(FbxFieldFile& file, const char* name, double fallback) {
    if (!file.OpenReadField(name)) return fallback;
    const double value = ReadStoredNumber(file);
    file.CloseReadField();
    return value;
}

}  // namespace vuvuvu
