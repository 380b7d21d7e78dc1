/*
 * Converts one value between the typed-value codes, reading and writing through untyped pointers
 * whose real type the codes tell. A bit table says which destinations each source has;
 * ConvertTypedValue asks it first and then hands over to one function per family of sources. Those
 * functions lean on that check: their default branches cast the destination without testing the
 * code again. A new pair therefore needs both its bit in the table and a branch that handles it.
 * There is no shared state, and a pair the table refuses leaves the destination untouched.
 */
#include "vuvuvu/objects/FbxValueConvert.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxBlobValue.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxHalfFloat.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxValueParse.h"

namespace vuvuvu {
namespace {

using Code = FbxValueType;

// One bit per known code; -17 takes bit 24.
constexpr uint32_t Bit(Code code) {
    // Codes 1 to 23 use the bit of their own number, which leaves 24 free for -17, as a negative
    // shift is undefined. Other codes must be kept out by IsKnownCode before they get here.
    const int32_t value = static_cast<int32_t>(code);
    return value == -17 ? (1u << 24) : (1u << value);
}

template <typename... Codes>
constexpr uint32_t Bits(Codes... codes) {
    // The trailing 0u lets the fold accept an empty list, which gives an empty set.
    return (Bit(codes) | ... | 0u);
}

// The sets below shrink as the source gets wider or loses its sign: a 16-bit source has no 8-bit
// destinations, UShort also lacks Short, and the 32- and 64-bit sets hold no 8- or 16-bit
// integers.
constexpr uint32_t kInteger32 = Bits(Code::UInteger, Code::Integer, Code::Enum, Code::StringListEnum);
constexpr uint32_t kInteger64 = Bits(Code::LongLong, Code::ULongLong);
constexpr uint32_t kNumberLike =
    Bits(Code::HalfFloat, Code::Bool, Code::Number, Code::Vector2, Code::Vector, Code::String, Code::Blob);
constexpr uint32_t kFromByte = Bits(Code::Byte, Code::UByte, Code::Short, Code::UShort, Code::Float) |
                               kInteger32 | kInteger64 | kNumberLike;
constexpr uint32_t kFromShort = kFromByte & ~Bits(Code::Byte, Code::UByte);
constexpr uint32_t kFromUShort = kFromShort & ~Bit(Code::Short);
constexpr uint32_t kFromUInteger = kInteger32 | kInteger64 | kNumberLike | Bit(Code::Float);
// Unlike kFromUInteger this leaves out Float, yet HalfFloat, Number and the two vectors stay in
// through kNumberLike.
constexpr uint32_t kFromLongLong = kInteger32 | kInteger64 | kNumberLike;

// The supported destinations of each source code.
uint32_t SupportedDestinations(Code source) {
    // The table is not symmetric: Integer converts to Vector but Vector does not convert to
    // Integer, and a String can become a Number but not a Float. A source without a case gets the
    // empty set, so every conversion from it is refused.
    switch (source) {
        case Code::Byte:
        case Code::UByte:
        case Code::Bool:
        case Code::Integer:
        case Code::Enum:
        case Code::StringListEnum:
        case Code::Float:
        case Code::Number:
            return kFromByte;
        case Code::Short:
            return kFromShort;
        case Code::UShort:
            return kFromUShort;
        case Code::UInteger:
            return kFromUInteger;
        case Code::LongLong:
        case Code::ULongLong:
            return kFromLongLong;
        case Code::HalfFloat:
            return Bits(Code::HalfFloat, Code::Float, Code::Number, Code::Vector2, Code::Vector, Code::String,
                        Code::Blob);
        case Code::Vector2:
            return Bits(Code::Number, Code::Vector2, Code::String, Code::Blob);
        case Code::Vector:
        case Code::Vector4:
            return Bits(Code::Number, Code::Vector, Code::Vector4, Code::String, Code::Blob);
        case Code::Matrix:
            return Bits(Code::Number, Code::Matrix, Code::String, Code::Blob);
        case Code::String:
            return Bits(Code::Byte, Code::UByte, Code::Short, Code::UShort, Code::Bool, Code::Number,
                        Code::String, Code::Blob, Code::DateTime) |
                   kInteger32 | kInteger64;
        case Code::Time:
            return Bits(Code::Number, Code::String, Code::Time, Code::Blob);
        case Code::Blob:
            return Bits(Code::String, Code::Blob);
        case Code::Distance:
            return Bits(Code::HalfFloat, Code::Float, Code::Number, Code::String, Code::Distance);
        case Code::DateTime:
            return Bits(Code::String, Code::DateTime);
        default:
            return 0;
    }
}

bool IsKnownCode(Code code) {
    const int32_t value = static_cast<int32_t>(code);
    return value == -17 || (value >= 1 && value <= 23);
}

template <typename T>
T Load(const void* at) {
    // Copying the bytes allows a source that is not aligned for T and avoids reading it through a
    // pointer of the wrong type. T must be trivially copyable, here and in Store.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Store(void* at, T value) {
    // The number of bytes written is the size of the deduced T, so callers cast the value to the
    // destination's exact type first; an uncast int would overrun a one-byte Bool.
    std::memcpy(at, &value, sizeof value);
}

FbxCharString& TextAt(void* at) {
    // The destination must already hold a constructed string, because callers assign to it and do
    // not build one in raw memory. Blob, distance and date destinations are likewise used as
    // existing objects.
    return *static_cast<FbxCharString*>(at);
}

void StoreDoubles(void* at, double value, int count) {
    double* components = static_cast<double*>(at);
    // A scalar fills every component: 2.5 into a Vector gives 2.5, 2.5, 2.5. The writes go through
    // a double pointer, so unlike Store this needs an aligned destination.
    for (int i = 0; i < count; ++i) components[i] = value;
}

void StoreBlob(void* at, const void* bytes, Code sourceCode) {
    // The blob receives the source as it lies in memory, in the machine's byte order and with the
    // length that belongs to the source code, not the blob's.
    static_cast<FbxBlobValue*>(at)->AssignBytes(bytes, static_cast<int32_t>(TypedValueSize(sourceCode)));
}

// Truncation toward zero that saturates; NaN gives 0.
int32_t TruncateTo32(double value) {
    // NaN has to go first: it fails both range tests below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT32_MAX;
    // The bound is one below INT32_MIN because the cast drops the fraction: -2147483648.5 still
    // becomes -2147483648, and only from -2147483649.0 down is the result out of range.
    if (value <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int64_t TruncateTo64(double value) {
    if (std::isnan(value)) return 0;
    // INT64_MAX has no exact double, so the test uses 2^63, the first double too large. At the
    // lower end -2^63 is itself valid and the next double is 2048 below it, hence the strict
    // comparison.
    if (value >= 9223372036854775808.0) return INT64_MAX;
    if (value < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value);
}

// Below 2^63 a value goes through the signed 64-bit range, so -1.0 gives the
// bits of -1 as an integer -1 would.
uint64_t TruncateToUnsigned64(double value) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(value)) return 0;
    if (value >= 2.0 * kTwoTo63) return UINT64_MAX;
    // TruncateTo64 would clamp this upper half to INT64_MAX. Taking 2^63 off first brings it into
    // signed range without rounding, and adding it back as an integer restores it: 2^63 + 2048
    // passes through the cast as 2048.
    if (value >= kTwoTo63)
        return static_cast<uint64_t>(static_cast<int64_t>(value - kTwoTo63)) + (1ull << 63);
    return static_cast<uint64_t>(TruncateTo64(value));
}

FbxCharString JoinDoubles(const double* values, int count) {
    // The first value is read before the loop, so count must be at least 1. Commas go between
    // values only, with no space and none at the end.
    FbxCharString text = FbxCharString::FromDouble(values[0]);
    for (int i = 1; i < count; ++i) {
        text.AppendChar(',');
        text.AppendString(FbxCharString::FromDouble(values[i]));
    }
    return text;
}

// An integer source, its bits extended to 64 (sign- or zero-extension).
struct IntegerSource {
    uint64_t bits;
    bool isSigned;

    IntegerSource(const void* at, Code code) {
        switch (code) {
            case Code::Byte:
                // Going through int64_t copies the sign upward, so a Byte of -1 becomes 64 one
                // bits and its low 16 bits are still -1 for a Short. The unsigned cases fill with
                // zeros, so a UByte of 255 stays 255.
                bits = static_cast<uint64_t>(static_cast<int64_t>(Load<int8_t>(at)));
                break;
            case Code::UByte:
            case Code::Bool:
                bits = Load<uint8_t>(at);
                break;
            case Code::Short:
                bits = static_cast<uint64_t>(static_cast<int64_t>(Load<int16_t>(at)));
                break;
            case Code::UShort:
                bits = Load<uint16_t>(at);
                break;
            case Code::UInteger:
                bits = Load<uint32_t>(at);
                break;
            case Code::LongLong:
            case Code::ULongLong:
                bits = Load<uint64_t>(at);
                break;
            default:
                // Integer, Enum and StringListEnum arrive here, each read as a signed 32-bit
                // value. A new integer code of another width needs its own case, and a signed one
                // must also be added to isSigned.
                bits = static_cast<uint64_t>(static_cast<int64_t>(Load<int32_t>(at)));
                break;
        }
        isSigned = code == Code::Byte || code == Code::Short || code == Code::LongLong ||
                   code == Code::Integer || code == Code::Enum || code == Code::StringListEnum;
    }

    double AsDouble() const {
        // The bits alone do not tell the sign: 64 one bits are -1 for a LongLong and
        // 18446744073709551615 for a ULongLong.
        return isSigned ? static_cast<double>(static_cast<int64_t>(bits)) : static_cast<double>(bits);
    }
    float AsFloat() const {
        // The integer converts straight to float and so is rounded once; a detour through double
        // could round it twice.
        return isSigned ? static_cast<float>(static_cast<int64_t>(bits)) : static_cast<float>(bits);
    }
    FbxCharString AsText() const {
        // The longest texts, the lowest int64_t with its minus sign and the highest uint64_t, have
        // 20 characters, so 24 bytes also hold the terminating zero.
        char buffer[24];
        if (isSigned) {
            std::snprintf(buffer, sizeof buffer, "%" PRId64, static_cast<int64_t>(bits));
        } else {
            std::snprintf(buffer, sizeof buffer, "%" PRIu64, bits);
        }
        return FbxCharString::FromText(buffer);
    }
};

// Stores an integer into any integer destination by its low bits.
bool StoreIntegerBits(void* destination, Code destinationCode, uint64_t bits) {
    // Signed and unsigned codes of one width share a case because their low bits are the same.
    // Values that do not fit wrap instead of saturating: 300 into a UByte keeps 300 - 256 = 44.
    // For a code that is no integer nothing is written and the result is false.
    switch (destinationCode) {
        case Code::Byte:
        case Code::UByte:
        case Code::Bool:
            Store(destination, static_cast<uint8_t>(bits));
            return true;
        case Code::Short:
        case Code::UShort:
            Store(destination, static_cast<uint16_t>(bits));
            return true;
        case Code::UInteger:
        case Code::Integer:
        case Code::Enum:
        case Code::StringListEnum:
            Store(destination, static_cast<uint32_t>(bits));
            return true;
        case Code::LongLong:
        case Code::ULongLong:
            Store(destination, bits);
            return true;
        default:
            return false;
    }
}

void ConvertInteger(void* destination, Code destinationCode, const void* source, Code sourceCode) {
    const IntegerSource value(source, sourceCode);
    // A Bool source counts as a truth value for floating and text destinations, where a stored
    // byte of 2 gives 1.0 or "true". Integer and Bool destinations take the byte unchanged, so
    // there it stays 2.
    const bool fromBool = sourceCode == Code::Bool;
    switch (destinationCode) {
        case Code::HalfFloat:
            Store(destination,
                  FbxHalfFloat::FromFloat(fromBool ? (value.bits != 0 ? 1.0f : 0.0f) : value.AsFloat()));
            return;
        case Code::Bool:
            // The whole value is tested, not its low byte: an Integer of 256 gives 1, although its
            // low byte is 0.
            Store(destination, static_cast<uint8_t>(fromBool ? value.bits : value.bits != 0));
            return;
        case Code::Float:
            Store(destination, fromBool ? (value.bits != 0 ? 1.0f : 0.0f) : value.AsFloat());
            return;
        case Code::Number:
        case Code::Vector2:
        case Code::Vector:
            StoreDoubles(destination, fromBool ? (value.bits != 0 ? 1.0 : 0.0) : value.AsDouble(),
                         TypedValueComponentCount(destinationCode));
            return;
        case Code::String:
            TextAt(destination) =
                fromBool ? FbxCharString::FromText(value.bits != 0 ? "true" : "false") : value.AsText();
            return;
        case Code::Blob:
            StoreBlob(destination, source, sourceCode);
            return;
        default:
            // The table lets only integer destinations other than Bool come this far, so the
            // result of StoreIntegerBits needs no check.
            StoreIntegerBits(destination, destinationCode, value.bits);
            return;
    }
}

void ConvertFloating(void* destination, Code destinationCode, const void* source, Code sourceCode) {
    const bool fromFloat = sourceCode == Code::Float;
    // Widening a float to double is exact, so the casts back to float below return the source
    // value unchanged.
    const double value = fromFloat ? static_cast<double>(Load<float>(source)) : Load<double>(source);
    switch (destinationCode) {
        case Code::Byte:
        case Code::UByte:
        case Code::Short:
        case Code::UShort:
        case Code::Integer:
        case Code::Enum:
        case Code::StringListEnum:
            // Values saturate at 32 bits and are then cut to the destination's width. 300.7 into a
            // UByte becomes 300 and then 44, while 3e9 into an Integer stops at 2147483647.
            StoreIntegerBits(destination, destinationCode, static_cast<uint64_t>(TruncateTo32(value)));
            return;
        case Code::UInteger:
        case Code::LongLong:
            // UInteger goes through 64 bits so that its upper half survives: 3e9 arrives as
            // 3000000000, where the 32-bit path would stop at 2147483647. Beyond its range it
            // wraps, and -1.0 gives 4294967295.
            StoreIntegerBits(destination, destinationCode, static_cast<uint64_t>(TruncateTo64(value)));
            return;
        case Code::ULongLong:
            Store(destination, TruncateToUnsigned64(value));
            return;
        case Code::HalfFloat:
            Store(destination, FbxHalfFloat::FromFloat(static_cast<float>(value)));
            return;
        case Code::Bool:
            // No truncation takes place here, so 0.5 gives 1 although it becomes 0 as an Integer.
            // NaN compares unequal to zero and gives 1 as well.
            Store(destination, static_cast<uint8_t>(value != 0.0));
            return;
        case Code::Float:
            Store(destination, static_cast<float>(value));
            return;
        case Code::Number:
        case Code::Vector2:
        case Code::Vector:
            StoreDoubles(destination, value, TypedValueComponentCount(destinationCode));
            return;
        case Code::String:
            TextAt(destination) = fromFloat ? FbxCharString::FromFloat(static_cast<float>(value))
                                            : FbxCharString::FromDouble(value);
            return;
        default:
            StoreBlob(destination, source, sourceCode);
            return;
    }
}

void ConvertHalf(void* destination, Code destinationCode, const void* source) {
    const FbxHalfFloat half = Load<FbxHalfFloat>(source);
    switch (destinationCode) {
        case Code::HalfFloat:
            Store(destination, half);
            return;
        case Code::Float:
            Store(destination, half.ToFloat());
            return;
        case Code::Number:
        case Code::Vector2:
        case Code::Vector:
            // Numeric and text destinations are reached through float; only HalfFloat and Blob
            // receive the stored half itself.
            StoreDoubles(destination, static_cast<double>(half.ToFloat()),
                         TypedValueComponentCount(destinationCode));
            return;
        case Code::String:
            TextAt(destination) = FbxCharString::FromFloat(half.ToFloat());
            return;
        default:
            StoreBlob(destination, source, Code::HalfFloat);
            return;
    }
}

// Vectors and the matrix: their first component, a prefix of the same or a
// longer vector, their text, their bytes.
void ConvertComponents(void* destination, Code destinationCode, const void* source, Code sourceCode) {
    const double* components = static_cast<const double*>(source);
    const int count = TypedValueComponentCount(sourceCode);
    switch (destinationCode) {
        case Code::Number:
            // The remaining components are dropped.
            Store(destination, components[0]);
            return;
        case Code::String:
            TextAt(destination) = JoinDoubles(components, count);
            return;
        case Code::Blob:
            StoreBlob(destination, source, sourceCode);
            return;
        default: {
            // Three doubles into four leave the fourth as it was; four into three drop it.
            const int copied = std::min(TypedValueComponentCount(destinationCode), count);
            // memmove permits source and destination to overlap, as when a value is converted in
            // place.
            std::memmove(destination, source, sizeof(double) * static_cast<size_t>(copied));
            return;
        }
    }
}

bool ConvertText(void* destination, Code destinationCode, const void* source) {
    // Most branches return true whatever the parser made of the text, so a caller learns of
    // unreadable text only for DateTime, whose Parse result is passed on.
    const FbxCharString& text = *static_cast<const FbxCharString*>(source);
    switch (destinationCode) {
        case Code::Byte:
        case Code::UByte:
            TypedValueParseInt8(text, destination);
            return true;
        case Code::Short:
        case Code::UShort:
            TypedValueParseInt16(text, destination);
            return true;
        case Code::UInteger:
            TypedValueParseUInt32(text, destination);
            return true;
        case Code::LongLong:
            TypedValueParseInt64(text, destination);
            return true;
        case Code::ULongLong:
            TypedValueParseUInt64(text, destination);
            return true;
        case Code::Bool:
            TypedValueParseBool(text, destination);
            return true;
        case Code::Integer:
        case Code::Enum:
        case Code::StringListEnum:
            TypedValueParseInt32(text, destination);
            return true;
        case Code::Number:
            TypedValueParseDouble(text, destination);
            return true;
        case Code::String:
            TextAt(destination).Assign(text);
            return true;
        case Code::Blob:
            // The blob takes the characters, Length() bytes of them, and not the bytes of the
            // string object, which is why StoreBlob is not used.
            static_cast<FbxBlobValue*>(destination)
                ->AssignBytes(text.Text(), static_cast<int32_t>(text.Length()));
            return true;
        default:
            return static_cast<FbxCalendarTime*>(destination)->Parse(text.Text());
    }
}

void ConvertTime(void* destination, Code destinationCode, const void* source) {
    const FbxTimeValue time = Load<FbxTimeValue>(source);
    switch (destinationCode) {
        case Code::Number:
            Store(destination, time.Seconds());
            return;
        case Code::String: {
            constexpr int32_t kFramesWithHundredths = 5;
            char buffer[128];
            // If the time cannot be written as text, the buffer is made an empty string, so that
            // FromText never reads what a failed call left there.
            if (!time.ToText(buffer, sizeof buffer, kFramesWithHundredths)) buffer[0] = '\0';
            TextAt(destination) = FbxCharString::FromText(buffer);
            return;
        }
        case Code::Time:
            Store(destination, time);
            return;
        default:
            StoreBlob(destination, source, Code::Time);
            return;
    }
}

void ConvertDistance(void* destination, Code destinationCode, const void* source) {
    const FbxLength& length = *static_cast<const FbxLength*>(source);
    switch (destinationCode) {
        case Code::HalfFloat:
            // Numeric destinations are given in inches whatever unit the length is kept in, so the
            // unit is lost. The String branch instead writes the length's own value, a space and
            // its unit name.
            Store(destination, FbxHalfFloat::FromFloat(length.ValueInInches()));
            return;
        case Code::Float:
            Store(destination, length.ValueInInches());
            return;
        case Code::Number:
            Store(destination, static_cast<double>(length.ValueInInches()));
            return;
        case Code::String: {
            FbxCharString text = FbxCharString::FromFloat(length.GetValue());
            text.AppendChar(' ');
            text.AppendString(length.GetUnitName());
            TextAt(destination) = text;
            return;
        }
        default:
            static_cast<FbxLength*>(destination)->Assign(length);
            return;
    }
}

}  // namespace

bool TypedValueCanConvert(Code destinationCode, Code sourceCode) {
    // The known-code test must come first, since Bit would shift by an invalid amount for a code
    // outside its range. The source needs no such test: an unknown one has an empty set.
    return IsKnownCode(destinationCode) && (SupportedDestinations(sourceCode) & Bit(destinationCode)) != 0;
}

bool ConvertTypedValue(void* destination, Code destinationCode, const void* source, Code sourceCode) {
    // Doubles into the same type are a copy, and most values written are such.
    if (destinationCode == sourceCode && (sourceCode == Code::Number || sourceCode == Code::Vector2 ||
                                          sourceCode == Code::Vector || sourceCode == Code::Vector4)) {
        std::memmove(destination, source, TypedValueSize(sourceCode));
        return true;
    }
    // Every branch below relies on this check, above all the default branches that cast the
    // destination to a blob, a length or a calendar time.
    if (!TypedValueCanConvert(destinationCode, sourceCode)) return false;
    switch (sourceCode) {
        case Code::HalfFloat:
            ConvertHalf(destination, destinationCode, source);
            return true;
        case Code::Float:
        case Code::Number:
            ConvertFloating(destination, destinationCode, source, sourceCode);
            return true;
        case Code::Vector2:
        case Code::Vector:
        case Code::Vector4:
        case Code::Matrix:
            ConvertComponents(destination, destinationCode, source, sourceCode);
            return true;
        case Code::String:
            return ConvertText(destination, destinationCode, source);
        case Code::Time:
            ConvertTime(destination, destinationCode, source);
            return true;
        case Code::Blob:
            if (destinationCode == Code::String) {
                // The content is not put into the text, so a String turned into a Blob does not
                // come back from it.
                TextAt(destination) = FbxCharString::FromText("<blob>");
            } else {
                static_cast<FbxBlobValue*>(destination)->Assign(*static_cast<const FbxBlobValue*>(source));
            }
            return true;
        case Code::Distance:
            ConvertDistance(destination, destinationCode, source);
            return true;
        case Code::DateTime:
            if (destinationCode == Code::String) {
                TextAt(destination) = static_cast<const FbxCalendarTime*>(source)->ToText();
            } else {
                Store(destination, Load<FbxCalendarTime>(source));
            }
            return true;
        default:
            // Only Bool and the integer codes are left here, because a source without destinations
            // was refused above.
            ConvertInteger(destination, destinationCode, source, sourceCode);
            return true;
    }
}

}  // namespace vuvuvu
