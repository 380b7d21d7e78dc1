/*
 * Pairs a kind tag with one number and one text pointer so that constexpr tables can hold defaults
 * of mixed types, which Value() turns into live option values on demand.
 */
#pragma once
// A default value as option tables write it: constant data that becomes an
// FbxOptionValue when the table is filled in.

#include <cstdint>

#include "vuvuvu/objects/FbxIOOptionTree.h"

namespace vuvuvu {

struct FbxOptionDefault {
    enum class Kind { eNone, eBool, eInteger, eNumber, eText } kind = Kind::eNone;
    // Carries booleans, integers and numbers alike. A double holds each int32_t exactly, so
    // Integer(7) comes back from Value() as 7 with nothing lost.
    double number = 0.0;
    const char* text = nullptr;

    FbxOptionValue Value() const {
        switch (kind) {
            case Kind::eBool:
                return FbxOptionValue::Bool(number != 0.0);
            case Kind::eInteger:
                return FbxOptionValue::Integer(static_cast<int32_t>(number));
            case Kind::eNumber:
                return FbxOptionValue::Number(number);
            case Kind::eText:
                // The entry keeps only the pointer, so the characters must still exist when
                // Value() runs; string literals do.
                return FbxOptionValue::Text(text);
            case Kind::eNone:
                break;
        }
        return {};
    }
};

namespace option_defaults {

constexpr FbxOptionDefault kNoValue{};
constexpr FbxOptionDefault kFalse{FbxOptionDefault::Kind::eBool, 0.0, nullptr};
constexpr FbxOptionDefault kTrue{FbxOptionDefault::Kind::eBool, 1.0, nullptr};
constexpr FbxOptionDefault Integer(int32_t value) {
    return {FbxOptionDefault::Kind::eInteger, static_cast<double>(value), nullptr};
}
constexpr FbxOptionDefault Number(double value) {
    return {FbxOptionDefault::Kind::eNumber, value, nullptr};
}
constexpr FbxOptionDefault Text(const char* value) {
    return {FbxOptionDefault::Kind::eText, 0.0, value};
}

}  // namespace option_defaults
}  // namespace vuvuvu
