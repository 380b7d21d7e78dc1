/*
 * Keeps one value, of a type chosen at run time, in raw storage and moves it to and from text by
 * switching on its type code. The constructor builds a live object there, Set parses text into it,
 * other code may read or write it through the raw pointer, and Show gives the text to compare. Set
 * and Show must take each code as the same C++ type, since both reinterpret the same bytes. Show
 * has one fixed form, so a distance set as "3 '" shows as "3 ft".
 */
#pragma once
// A value of any code held in test storage, set from and shown as text, so that
// tables of values read as data.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxBlobValue.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxHalfFloat.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu::test {

class ValueCell {
public:
    // The object must be live before Set runs, since Set assigns through string, blob, length and
    // date pointers into this storage.
    explicit ValueCell(FbxValueType code) : mCode(code) {
        TypedValueConstruct(code, mStorage, sizeof mStorage);
    }
    ~ValueCell() { TypedValueDestroy(mCode, mStorage, sizeof mStorage); }
    // A memberwise copy would duplicate the bytes of a blob without raising its share count, and
    // both destructors would then give up the same share.
    ValueCell(const ValueCell&) = delete;
    ValueCell& operator=(const ValueCell&) = delete;

    void* Data() { return mStorage; }
    FbxValueType Code() const { return mCode; }

    // Integers in decimal, half floats as "0x3C00", vectors and matrices as
    // comma-separated numbers, blobs as hex bytes, distances as "value unit",
    // dates in their text form, references as a hex address.
    void Set(const char* text) {
        switch (mCode) {
            case FbxValueType::HalfFloat:
                StoreLow(std::strtoull(text, nullptr, 16));
                break;
            case FbxValueType::Float: {
                const float value = std::strtof(text, nullptr);
                std::memcpy(mStorage, &value, sizeof value);
                break;
            }
            case FbxValueType::Number:
            case FbxValueType::Vector2:
            case FbxValueType::Vector:
            case FbxValueType::Vector4:
            case FbxValueType::Matrix: {
                double* components = reinterpret_cast<double*>(mStorage);
                const char* at = text;
                for (int i = 0; i < TypedValueComponentCount(mCode); ++i) {
                    char* end;
                    components[i] = std::strtod(at, &end);
                    // Skips one comma after a number. When the text runs out, strtod converts
                    // nothing and yields 0, so "1,2" set on a Vector gives 1, 2, 0.
                    at = *end == ',' ? end + 1 : end;
                }
                break;
            }
            case FbxValueType::String:
                *reinterpret_cast<FbxCharString*>(mStorage) = text;
                break;
            case FbxValueType::Reference:
                StoreLow(std::strtoull(text, nullptr, 16));
                break;
            case FbxValueType::Blob: {
                unsigned char bytes[256];
                // Two digits make one byte: "0102ff" gives 3, and a leftover odd digit is ignored.
                // The text may hold at most 512 digits, the 256 bytes of the buffer.
                const int32_t n = static_cast<int32_t>(std::strlen(text) / 2);
                for (int32_t i = 0; i < n; ++i) {
                    const char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
                    bytes[i] = static_cast<unsigned char>(std::strtoul(pair, nullptr, 16));
                }
                reinterpret_cast<FbxBlobValue*>(mStorage)->AssignBytes(bytes, n);
                break;
            }
            case FbxValueType::Distance: {
                char* end;
                // strtof stops at the separator; one space is skipped and the rest is the unit
                // word, so "2.54 cm" splits into 2.54 and "cm".
                const float value = std::strtof(text, &end);
                *reinterpret_cast<FbxLength*>(mStorage) = FbxLength(value, end + (*end == ' ' ? 1 : 0));
                break;
            }
            case FbxValueType::DateTime:
                // Text that Parse refuses leaves the date as constructed, which is how an empty
                // string stands for a date never set.
                reinterpret_cast<FbxCalendarTime*>(mStorage)->Parse(text);
                break;
            default:
                // Only text with a minus sign goes through strtoll: 18446744073709551615 needs the
                // unsigned parser, as the signed one would clamp it to 9223372036854775807.
                // StoreLow then keeps the low bytes, so "-1" is stored in a Byte as 0xFF.
                StoreLow(text[0] == '-' ? static_cast<uint64_t>(std::strtoll(text, nullptr, 10))
                                        : std::strtoull(text, nullptr, 10));
                break;
        }
    }

    std::string Show() const {
        char buffer[64];
        switch (mCode) {
            case FbxValueType::Byte:
                return std::to_string(Load<int8_t>());
            case FbxValueType::UByte:
            case FbxValueType::Bool:
                // A Bool shows its stored byte, so a 2 stays visible as "2" instead of becoming 1.
                return std::to_string(Load<uint8_t>());
            case FbxValueType::Short:
                return std::to_string(Load<int16_t>());
            case FbxValueType::UShort:
                return std::to_string(Load<uint16_t>());
            case FbxValueType::UInteger:
                return std::to_string(Load<uint32_t>());
            case FbxValueType::LongLong:
            case FbxValueType::Time:
                return std::to_string(Load<int64_t>());
            case FbxValueType::ULongLong:
                return std::to_string(Load<uint64_t>());
            case FbxValueType::Integer:
            case FbxValueType::Enum:
            case FbxValueType::StringListEnum:
                return std::to_string(Load<int32_t>());
            case FbxValueType::HalfFloat:
                std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(Load<uint16_t>()));
                return buffer;
            case FbxValueType::Float:
                // Nine significant digits tell any two floats apart; the float nearest 1e20 shows
                // as 1.00000002e+20.
                std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(Load<float>()));
                return buffer;
            case FbxValueType::Number:
            case FbxValueType::Vector2:
            case FbxValueType::Vector:
            case FbxValueType::Vector4:
            case FbxValueType::Matrix: {
                const double* components = reinterpret_cast<const double*>(mStorage);
                std::string text;
                for (int i = 0; i < TypedValueComponentCount(mCode); ++i) {
                    std::snprintf(buffer, sizeof buffer, "%s%.17g", i > 0 ? "," : "", components[i]);
                    text += buffer;
                }
                return text;
            }
            case FbxValueType::String:
                return reinterpret_cast<const FbxCharString*>(mStorage)->Text();
            case FbxValueType::Reference:
                std::snprintf(buffer, sizeof buffer, "%" PRIx64, Load<uint64_t>());
                return buffer;
            case FbxValueType::Blob: {
                const FbxBlobValue& blob = *reinterpret_cast<const FbxBlobValue*>(mStorage);
                std::string text;
                for (int32_t i = 0; i < blob.GetSize(); ++i) {
                    std::snprintf(buffer, sizeof buffer, "%02x",
                                  static_cast<const unsigned char*>(blob.GetData())[i]);
                    text += buffer;
                }
                return text;
            }
            case FbxValueType::Distance: {
                const FbxLength& length = *reinterpret_cast<const FbxLength*>(mStorage);
                std::snprintf(buffer, sizeof buffer, "%g %s", static_cast<double>(length.GetValue()),
                              length.GetUnitName().Text());
                return buffer;
            }
            case FbxValueType::DateTime:
                return reinterpret_cast<const FbxCalendarTime*>(mStorage)->ToText().Text();
        }
        return "?";
    }

private:
    // Copies the bytes out rather than casting the pointer. T must be trivially copyable and have
    // the size of the type behind mCode.
    template <typename T>
    T Load() const {
        T value;
        std::memcpy(&value, mStorage, sizeof value);
        return value;
    }
    // Copies from the start of the 64-bit value, where a little-endian machine keeps the low
    // bytes. The type behind mCode may take at most 8 bytes, or the copy would read past bits.
    void StoreLow(uint64_t bits) { std::memcpy(mStorage, &bits, TypedValueSize(mCode)); }

    FbxValueType mCode;
    // The 16 doubles of a Matrix fill the 128 bytes exactly, so a larger type needs a larger
    // array.
    alignas(16) unsigned char mStorage[128];
};

}  // namespace vuvuvu::test
