#pragma once
// An IEEE 754 half-precision number in one 16-bit word: 1 sign bit, 5 exponent
// bits (bias 15), 10 mantissa bits.

#include <cstdint>

namespace vuvuvu {

class FbxHalfFloat {
public:
    constexpr FbxHalfFloat() noexcept : mBits(0) {}
    static constexpr FbxHalfFloat FromBits(uint16_t bits) { return FbxHalfFloat(bits); }
    // Dropped mantissa bits are cut off, not rounded: 65504 up to 65536 give
    // 65504, everything below 2^-24 a signed zero, a NaN the NaN 0x7FFF.
    static FbxHalfFloat FromFloat(float value);
    // Exact.
    float ToFloat() const;

    uint16_t Bits() const { return mBits; }
    void Clear() { mBits = 0; }
    // Compares the bits: +0 and -0 differ, a NaN equals its own bits.
    bool Equals(const FbxHalfFloat& other) const { return mBits == other.mBits; }

private:
    constexpr explicit FbxHalfFloat(uint16_t bits) noexcept : mBits(bits) {}
    uint16_t mBits;
};

static_assert(sizeof(FbxHalfFloat) == 2);

}  // namespace vuvuvu
