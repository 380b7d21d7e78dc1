#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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

// How a text file reads a whole number of T (ReadStoredWhole's and ReadStoredBool's
// text reads): the type its getter answers and the conversion behind it.
template <typename T>
struct TextWholeRead;
template <>
struct TextWholeRead<int8_t> {
    using Read = uint8_t;
    static constexpr auto kFromText = FbxFieldValues::ByteFromText;
};
template <>
struct TextWholeRead<uint8_t> : TextWholeRead<int8_t> {};
template <>
struct TextWholeRead<int16_t> {
    using Read = int16_t;
    static constexpr auto kFromText = FbxFieldValues::ShortFromText;
};
template <>
struct TextWholeRead<uint16_t> {
    using Read = uint16_t;
    static constexpr auto kFromText = FbxFieldValues::UShortFromText;
};
template <>
struct TextWholeRead<int32_t> {
    using Read = int32_t;
    static constexpr auto kFromText = FbxFieldValues::IntFromText;
};
template <>
struct TextWholeRead<bool> : TextWholeRead<int32_t> {};
template <>
struct TextWholeRead<uint32_t> {
    using Read = uint32_t;
    static constexpr auto kFromText = FbxFieldValues::UIntFromText;
};
template <>
struct TextWholeRead<int64_t> {
    using Read = int64_t;
    static constexpr auto kFromText = FbxFieldValues::Int64FromText;
};
template <>
struct TextWholeRead<uint64_t> {
    using Read = uint64_t;
    static constexpr auto kFromText = FbxFieldValues::UInt64FromText;
};

// A binary file's text where a whole number of T is read: read as the same text
// value of a text file is, so "7" is 7, and "abc" or "" damage said as there, 0.
template <typename T>
T ReadBinaryWholeText(FbxFieldFile& file) {
    using Read = typename TextWholeRead<T>::Read;
    const std::string_view stored = file.ReadStringView();
    // An empty text may come without bytes at all.
    const std::string_view text = stored.empty() ? std::string_view("") : stored;
    Read value{};
    if (FbxReadWholeTextNumber<Read, TextWholeRead<T>::kFromText>(text.data(), int64_t(text.size()), value))
        return T(value);
    FbxFieldReadProtocol::RefuseStoredNumber(file, text);
    return T(0);
}

// A binary value that no whole number is read from, passed over: raw bytes, said as
// such, and an array, said as its text spells it ("*3" for three values) and refused
// there.
void RefuseBinaryNotWhole(FbxFieldFile& file, char type) {
    if (type == 'R') {
        int32_t length = 0;
        file.ReadBinaryValue(length);
        char why[64];
        std::snprintf(why, sizeof why, "its %d raw bytes are no number", int(length));
        FbxFieldReadProtocol::RefuseStoredValue(file, why);
        return;
    }
    char spelled[16];
    std::snprintf(spelled, sizeof spelled, "*%d", int(file.ArrayValueCount()));
    file.ReadStringValue();
    FbxFieldReadProtocol::RefuseStoredNumber(file, spelled);
}

// A binary file's value at the cursor read for a whole number of T by the rule a text
// file's whole number is read by: a whole value in the field's signed or unsigned
// range, as its bits; a text as its text value would be; any other (a real with a
// fraction, however tiny, infinity, NaN, a value beyond both ranges, raw bytes, an
// array) refused, said as its text would be, and 0. No value at all reads as 0, as
// in a text file.
template <typename T>
T ReadBinaryWhole(FbxFieldFile& file) {
    if (file.RemainingValueCount() <= 0) return T(0);
    const char type = file.CurrentValueType();
    if (type == 'S') return ReadBinaryWholeText<T>(file);
    int64_t whole = 0;
    double real = 0.0;
    const StoredKind kind = KindOfType(FbxFieldReadProtocol::ReadWholeAsStored(file, whole, real));
    if (kind == StoredKind::eNone) {
        RefuseBinaryNotWhole(file, type);
        return T(0);
    }
    bool negative = false;
    uint64_t magnitude = 0;
    bool fits = false;
    if (kind == StoredKind::eInteger) {
        negative = whole < 0;
        magnitude = negative ? 0 - uint64_t(whole) : uint64_t(whole);
        fits = FbxWholeInRange(negative, magnitude, kFbxWholeBits<T>);
    } else {
        fits = FbxWholeOfReal(real, kFbxWholeBits<T>, negative, magnitude);
    }
    if (fits) return T(negative ? 0 - magnitude : magnitude);
    // A float is spelled as a float, as a text file writes it.
    char spelled[32];
    const auto printed = kind == StoredKind::eInteger
                             ? std::to_chars(spelled, spelled + sizeof spelled, whole)
                         : type == 'F' ? std::to_chars(spelled, spelled + sizeof spelled, float(real))
                                       : std::to_chars(spelled, spelled + sizeof spelled, real);
    FbxFieldReadProtocol::RefuseStoredNumber(file, std::string_view(spelled, size_t(printed.ptr - spelled)));
    return T(0);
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
    if (file.IsBinary()) return ReadBinaryWhole<T>(file);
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
    return file.IsBinary() ? ReadBinaryWhole<bool>(file) : file.ReadIntValue() != 0;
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
