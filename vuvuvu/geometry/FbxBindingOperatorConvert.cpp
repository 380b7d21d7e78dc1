// The typed evaluators of binding operators: one argument evaluated into a
// temporary value and converted to the caller's type.

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/geometry/FbxBindingOperator.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxHalfFloat.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxValueConvert.h"

namespace vuvuvu {

namespace {

// Copies the bytes into a local T, so the value pointer needs no alignment and no T object has to
// live there. T must be trivially copyable, and the pointer must have sizeof(T) readable bytes
// behind it.
template <typename T>
T Read(const void* value) {
    T result;
    std::memcpy(&result, value, sizeof result);
    return result;
}

// The integer types and enums, as the bits an int64 holds (an unsigned 64-bit
// value keeps its bits); false for any other type.
bool IntegerValue(FbxValueType type, const void* value, int64_t* out) {
    // The stored width and sign decide the result: the byte 0xFF comes out as -1 for Byte and as
    // 255 for UByte. Floating types land in the default, so callers need their own branches for
    // them.
    switch (type) {
        case FbxValueType::Byte:
            *out = Read<int8_t>(value);
            return true;
        case FbxValueType::UByte:
        case FbxValueType::Bool:
            *out = Read<uint8_t>(value);
            return true;
        case FbxValueType::Short:
            *out = Read<int16_t>(value);
            return true;
        case FbxValueType::UShort:
            *out = Read<uint16_t>(value);
            return true;
        case FbxValueType::UInteger:
            *out = Read<uint32_t>(value);
            return true;
        case FbxValueType::LongLong:
            *out = Read<int64_t>(value);
            return true;
        // Values from 2^63 up turn negative here: 18446744073709551615 becomes -1. A caller that
        // needs the magnitude must read the type itself, as EvaluateAsDouble3 does.
        case FbxValueType::ULongLong:
            *out = static_cast<int64_t>(Read<uint64_t>(value));
            return true;
        case FbxValueType::Integer:
        case FbxValueType::Enum:
        case FbxValueType::StringListEnum:
            *out = Read<int32_t>(value);
            return true;
        default:
            return false;
    }
}

// The low 32 bits, as integer casts keep them.
int32_t Low32(int64_t value) {
    // Going through unsigned reduces the value modulo 2^32 instead of clamping it: 4294967297
    // gives 1 and 3000000000 gives -1294967296.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The leading decimal integer of a text (spaces skipped, optional sign), held to
// the int32 range; 0 when there is none.
int32_t LeadingInteger(const char* text) {
    // Since strtoll stops at the limits of long long when the digits overflow, the comparisons
    // still pick the right end. The text "3000000000" gives 2147483647, and " -12abc" gives -12.
    const long long parsed = std::strtoll(text, nullptr, 10);
    if (parsed > INT32_MAX) return INT32_MAX;
    if (parsed < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(parsed);
}

// "%f": large enough for any double.
FbxCharString Fixed(double value) {
    // The longest finite result has a sign, 309 digits, a point, six decimals and the terminator,
    // 318 bytes in all. The fixed six decimals mean that 0.0000001 is written as 0.000000.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return FbxCharString(buffer);
}

// Separates the numbers by commas without spaces, so 1 and 2.5 give "1.000000,2.500000"; a count
// of 0 gives an empty text.
FbxCharString JoinedDoubles(const double* values, int32_t count) {
    FbxCharString text;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) text.AppendChar(',');
        text.AppendString(Fixed(values[i]));
    }
    return text;
}

// Evaluates the argument into a temporary, hands it to the conversion when the
// evaluation succeeds and releases it in every case.
template <typename Convert>
bool EvaluateConverted(const FbxBindingOperator& bindingOperator, const FbxObject* object,
                       const char* argument, Convert convert) {
    // Both start out defined because ReleaseValue receives them even when the evaluation fails
    // early; with a null value it does nothing.
    FbxValueType type{};
    void* value = nullptr;
    const bool evaluated = bindingOperator.EvaluateToValue(object, argument, &type, &value);
    // The pointer dies with the release below, so a conversion must copy what it keeps. The answer
    // reports the evaluation alone, which is why an unsupported type still returns true.
    if (evaluated) convert(type, static_cast<const void*>(value));
    FbxBindingOperator::ReleaseValue(type, value);
    return evaluated;
}

}  // namespace

// The treatment of out-of-range input depends on the type: integers wrap through Low32, while
// floats and texts are clamped. For 3000000000 a LongLong gives -1294967296 and a Number or String
// gives 2147483647. HalfFloat has no branch and leaves the variable alone.
bool FbxBindingOperator::EvaluateAsInt(const FbxObject* object, const char* argument, int32_t* out) const {
    if (!out) return false;
    return EvaluateConverted(*this, object, argument, [out](FbxValueType type, const void* value) {
        int64_t integer = 0;
        if (IntegerValue(type, value, &integer)) {
            *out = Low32(integer);
        } else if (type == FbxValueType::Float || type == FbxValueType::Number) {
            // Truncates toward zero, held to the int32 range, NaN giving 0.
            ConvertTypedValue(out, FbxValueType::Integer, value, type);
        } else if (type == FbxValueType::String) {
            *out = LeadingInteger(static_cast<const FbxCharString*>(value)->Text());
        }
    });
}

bool FbxBindingOperator::EvaluateAsFloat(const FbxObject* object, const char* argument, float* out) const {
    if (!out) return false;
    return EvaluateConverted(*this, object, argument, [out](FbxValueType type, const void* value) {
        int64_t integer = 0;
        // The 64-bit integers match no branch below, so they leave the variable unchanged.
        // Narrower integers are converted, with rounding above 2^24: 16777217 becomes 16777216.
        const bool wide = type == FbxValueType::LongLong || type == FbxValueType::ULongLong;
        if (!wide && IntegerValue(type, value, &integer)) {
            *out = static_cast<float>(integer);
        } else if (type == FbxValueType::HalfFloat) {
            *out = Read<FbxHalfFloat>(value).ToFloat();
        } else if (type == FbxValueType::Float) {
            *out = Read<float>(value);
        } else if (type == FbxValueType::Number) {
            *out = static_cast<float>(Read<double>(value));
        } else if (type == FbxValueType::Distance) {
            *out = static_cast<const FbxLength*>(value)->ValueInInches();
        }
    });
}

bool FbxBindingOperator::EvaluateAsDouble3(const FbxObject* object, const char* argument,
                                           double out[3]) const {
    if (!out) return false;
    // The parameter is a pointer despite its written bound, so the capture by value still writes
    // into the caller's array, which must hold three doubles.
    return EvaluateConverted(*this, object, argument, [out](FbxValueType type, const void* value) {
        double scalar = 0.0;
        bool isScalar = true;
        int64_t integer = 0;
        // Tested before IntegerValue, which would accept this type too but hand back values from
        // 2^63 up as negative numbers.
        if (type == FbxValueType::ULongLong) {
            scalar = static_cast<double>(Read<uint64_t>(value));
        } else if (IntegerValue(type, value, &integer)) {
            scalar = static_cast<double>(integer);
        } else if (type == FbxValueType::HalfFloat) {
            scalar = Read<FbxHalfFloat>(value).ToFloat();
        } else if (type == FbxValueType::Float) {
            scalar = Read<float>(value);
        } else if (type == FbxValueType::Number) {
            scalar = Read<double>(value);
        } else {
            isScalar = false;
        }
        if (isScalar) {
            out[0] = out[1] = out[2] = scalar;
        } else if (type == FbxValueType::Vector || type == FbxValueType::Vector4) {
            // Takes the first three doubles, so the fourth component of a Vector4 is dropped.
            std::memcpy(out, value, 3 * sizeof(double));
        }
    });
}

bool FbxBindingOperator::EvaluateAsDistance(const FbxObject* object, const char* argument,
                                            FbxLength* out) const {
    if (!out) return false;
    return EvaluateConverted(*this, object, argument, [out](FbxValueType type, const void* value) {
        // A plain number carries no unit and is not taken as a distance; the caller's length then
        // stays as it was.
        if (type == FbxValueType::Distance) out->Assign(*static_cast<const FbxLength*>(value));
    });
}

bool FbxBindingOperator::EvaluateAsString(const FbxObject* object, const char* argument,
                                          FbxCharString* out) const {
    if (!out) return false;
    return EvaluateConverted(*this, object, argument, [out](FbxValueType type, const void* value) {
        int64_t integer = 0;
        // Types with a text form of their own return from the switch; the remaining integer types
        // leave through the default to the decimal form below it.
        switch (type) {
            case FbxValueType::HalfFloat:
                *out = Fixed(Read<FbxHalfFloat>(value).ToFloat());
                return;
            case FbxValueType::Float:
                *out = Fixed(Read<float>(value));
                return;
            case FbxValueType::Number:
                *out = Fixed(Read<double>(value));
                return;
            case FbxValueType::Bool:
                *out = Read<uint8_t>(value) ? "true" : "false";
                return;
            case FbxValueType::Vector2:
                *out = JoinedDoubles(static_cast<const double*>(value), 2);
                return;
            case FbxValueType::Vector:
                *out = JoinedDoubles(static_cast<const double*>(value), 3);
                return;
            case FbxValueType::Vector4:
                *out = JoinedDoubles(static_cast<const double*>(value), 4);
                return;
            // Only row 0 is written, as four numbers.
            case FbxValueType::Matrix: {
                const FbxVec4& row = static_cast<const FbxAffineMatrix*>(value)->RowAt(0);
                const double first[4] = {row[0], row[1], row[2], row[3]};
                *out = JoinedDoubles(first, 4);
                return;
            }
            case FbxValueType::String:
                *out = *static_cast<const FbxCharString*>(value);
                return;
            case FbxValueType::Time: {
                // Zeroed so that the buffer is a terminated text even if nothing is written into
                // it.
                char buffer[64] = {};
                static_cast<const FbxTimeValue*>(value)->ToText(buffer, sizeof buffer, 5, 0);
                *out = buffer;
                return;
            }
            case FbxValueType::Blob:
                *out = "<blob>";
                return;
            case FbxValueType::Distance: {
                const auto* distance = static_cast<const FbxLength*>(value);
                FbxCharString text = Fixed(distance->GetValue());
                text.AppendChar(' ');
                text.AppendString(distance->GetUnitName());
                *out = text;
                return;
            }
            case FbxValueType::DateTime:
                *out = static_cast<const FbxCalendarTime*>(value)->ToText();
                return;
            default:
                break;
        }
        // Low32 applies before printing, so a LongLong of 4294967297 is written as 1.
        if (type != FbxValueType::Bool && IntegerValue(type, value, &integer)) {
            *out = FbxCharString::FromInt(Low32(integer));
        }
    });
}

bool FbxBindingOperator::EvaluateAsBool(const FbxObject* object, const char* argument, bool* out) const {
    if (!out) return false;
    return EvaluateConverted(*this, object, argument, [out](FbxValueType type, const void* value) {
        int64_t integer = 0;
        // Tests all 64 bits, so 4294967296 is true here although EvaluateAsInt gives 0 for it.
        // Among texts only the exact "true" counts; "True" and "1" set false.
        if (IntegerValue(type, value, &integer)) {
            *out = integer != 0;
        } else if (type == FbxValueType::Float) {
            *out = Read<float>(value) != 0.0f;
        } else if (type == FbxValueType::Number) {
            *out = Read<double>(value) != 0.0;
        } else if (type == FbxValueType::String) {
            *out = *static_cast<const FbxCharString*>(value) == "true";
        }
    });
}

}  // namespace vuvuvu
