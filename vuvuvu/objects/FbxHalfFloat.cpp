/*
 * Converts between 32-bit floats and half floats by moving sign, exponent and mantissa bits with
 * integer operations, treating infinities, NaNs and subnormals as separate cases.
 */
#include "vuvuvu/objects/FbxHalfFloat.h"

#include <cstring>

namespace vuvuvu {

FbxHalfFloat FbxHalfFloat::FromFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // 143 is 127 + 16, so magnitudes from 65536 up become infinity.
    if (exponent >= 143) {
        const bool isNan = exponent == 255 && mantissa != 0;
        return FbxHalfFloat(static_cast<uint16_t>(sign | (isNan ? 0x7FFFu : 0x7C00u)));
    }
    if (exponent >= 113) {
        // Rebiases from 127 to 15: 1.0 has exponent 127, which becomes 15 and gives 0x3C00.
        return FbxHalfFloat(static_cast<uint16_t>(sign | ((exponent - 112) << 10) | (mantissa >> 13)));
    }
    const uint32_t shift = 126 - exponent;
    // Tested before shifting, since a shift of 32 or more is undefined. 2^-24 has exponent 103 and
    // shift 23, leaving mantissa 1.
    if (shift >= 24) return FbxHalfFloat(sign);
    return FbxHalfFloat(static_cast<uint16_t>(sign | ((mantissa | 0x800000u) >> shift)));
}

float FbxHalfFloat::ToFloat() const {
    const uint32_t sign = static_cast<uint32_t>(mBits & 0x8000u) << 16;
    uint32_t exponent = (mBits >> 10) & 0x1Fu;
    uint32_t mantissa = mBits & 0x3FFu;
    uint32_t bits;
    if (exponent == 31) {
        bits = sign | 0x7F800000u | (mantissa != 0 ? 0x7FFFFFu : 0u);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        exponent = 113;
        // Normalises a subnormal: mantissa 1 takes ten shifts, so the exponent falls from 113 to
        // 103, which is 2^-24.
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace vuvuvu
