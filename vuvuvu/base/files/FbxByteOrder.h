#pragma once
// Numbers in a stated byte order, for file formats and ciphers. Files store little-
// endian numbers unless they say otherwise; a byte-swapped file stores big-endian ones.

#include <bit>
#include <cstdint>
#include <cstring>

namespace vuvuvu {

// Numbers read in place with memcpy are little-endian only on such a host.
static_assert(std::endian::native == std::endian::little, "the library reads files on little-endian hosts");

// An unsigned number of 1 to 8 bytes, least significant byte first unless bigEndian.
inline uint64_t FbxLoadUnsigned(const unsigned char* p, int bytes, bool bigEndian) {
    uint64_t value = 0;
    for (int k = 0; k < bytes; ++k) {
        const int shift = bigEndian ? 8 * (bytes - 1 - k) : 8 * k;
        value |= uint64_t(p[k]) << shift;
    }
    return value;
}

inline uint32_t FbxLoadLittleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint32_t FbxLoadBigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void FbxStoreBigEndian32(uint32_t value, unsigned char* p) {
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

// A number of type T as a file stores it: little-endian, or big-endian when swapped.
template <typename T>
T FbxLoadFileOrder(const void* p, bool swapped) {
    T value;
    if (!swapped) {
        std::memcpy(&value, p, sizeof(T));
        return value;
    }
    unsigned char reversed[sizeof(T)];
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (size_t k = 0; k < sizeof(T); ++k) reversed[k] = bytes[sizeof(T) - 1 - k];
    std::memcpy(&value, reversed, sizeof(T));
    return value;
}

}  // namespace vuvuvu
