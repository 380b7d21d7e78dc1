#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"

#include <charconv>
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

// How a text file reads a number of T (ReadStoredWhole's, ReadStoredBool's and
// ReadStoredNumber's text reads): the type its getter answers and the conversion
// behind it.
template <typename T>
struct TextNumberRead;
template <>
struct TextNumberRead<int8_t> {
    using Read = uint8_t;
    static constexpr auto kFromText = FbxFieldValues::ByteFromText;
};
template <>
struct TextNumberRead<uint8_t> : TextNumberRead<int8_t> {};
template <>
struct TextNumberRead<int16_t> {
    using Read = int16_t;
    static constexpr auto kFromText = FbxFieldValues::ShortFromText;
};
template <>
struct TextNumberRead<uint16_t> {
    using Read = uint16_t;
    static constexpr auto kFromText = FbxFieldValues::UShortFromText;
};
template <>
struct TextNumberRead<int32_t> {
    using Read = int32_t;
    static constexpr auto kFromText = FbxFieldValues::IntFromText;
};
template <>
struct TextNumberRead<bool> : TextNumberRead<int32_t> {};
template <>
struct TextNumberRead<uint32_t> {
    using Read = uint32_t;
    static constexpr auto kFromText = FbxFieldValues::UIntFromText;
};
template <>
struct TextNumberRead<int64_t> {
    using Read = int64_t;
    static constexpr auto kFromText = FbxFieldValues::Int64FromText;
};
template <>
struct TextNumberRead<uint64_t> {
    using Read = uint64_t;
    static constexpr auto kFromText = FbxFieldValues::UInt64FromText;
};
template <>
struct TextNumberRead<double> {
    using Read = double;
    static constexpr auto kFromText = FbxFieldValues::DoubleFromText;
};

// A binary file's text where a number of T is read: read as the same text value of
// a text file is, so "7" is 7, and "abc" or "" damage said as there, 0.
template <typename T>
T ReadBinaryText(FbxFieldFile& file) {
    using Read = typename TextNumberRead<T>::Read;
    const std::string_view stored = file.ReadStringView();
    // An empty text may come without bytes at all.
    const std::string_view text = stored.empty() ? std::string_view("") : stored;
    Read value{};
    if (FbxReadWholeTextNumber<Read, TextNumberRead<T>::kFromText>(text.data(), int64_t(text.size()), value))
        return T(value);
    FbxFieldReadProtocol::RefuseStoredNumber(file, text);
    return T(0);
}

// A binary value that no number is read from, passed over: raw bytes, said as such,
// and an array, said as its text spells it ("*3" for three values) and refused there.
void RefuseBinaryNotNumber(FbxFieldFile& file, char type) {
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

// A binary value of a kind that holds no number (a text, raw bytes, an array) where a
// number of T is read: a text as a text file's same value, the others refused.
template <typename T>
T ReadBinaryNotNumber(FbxFieldFile& file, char type) {
    if (type == 'S') return ReadBinaryText<T>(file);
    RefuseBinaryNotNumber(file, type);
    return T(0);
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
    if (KindOfType(type) == StoredKind::eNone) return ReadBinaryNotNumber<T>(file, type);
    int64_t whole = 0;
    double real = 0.0;
    const StoredKind kind = KindOfType(FbxFieldReadProtocol::ReadWholeAsStored(file, whole, real));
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

// A binary file's real at the cursor, a number of any kind as its value (a real too
// tiny for one as 0, as its text reads), any other kind as a text file's same value.
double ReadBinaryReal(FbxFieldFile& file) {
    if (file.RemainingValueCount() <= 0) return 0.0;
    const char type = file.CurrentValueType();
    if (KindOfType(type) == StoredKind::eNone) return ReadBinaryNotNumber<double>(file, type);
    int64_t whole = 0;
    double real = 0.0;
    return KindOfType(file.ReadNumberAsStored(whole, real)) == StoredKind::eReal ? real : double(whole);
}

}  // namespace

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

// Ids and counts are whole numbers of 64 bits, read by the one rule of every whole
// number.
int64_t ReadStoredInteger(FbxFieldFile& file) {
    return ReadStoredWhole<int64_t>(file);
}

uint64_t ReadStoredUnsigned(FbxFieldFile& file) {
    return ReadStoredWhole<uint64_t>(file);
}

double ReadStoredNumber(FbxFieldFile& file) {
    return file.IsBinary() ? ReadBinaryReal(file) : file.ReadDoubleValue();
}

int32_t ReadStoredInt32(FbxFieldFile& file) {
    if (!file.IsBinary()) return file.ReadIntValue();
    const int64_t value = ReadStoredInteger(file);
    if (value < std::numeric_limits<int32_t>::lowest()) return std::numeric_limits<int32_t>::lowest();
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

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
