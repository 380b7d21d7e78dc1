#pragma once

// Internal to the library: where a binary field file keeps its magic, its cipher
// key block and its footer, and how a stored array is laid out; the reader and the
// writer must agree on them.

#include <cstdint>

namespace vuvuvu::binary_layout {

inline constexpr char kMagic[] = "Razerod FBX Binary  ";
inline constexpr int64_t kKeyBlockBytes = 160;
inline constexpr int64_t kKeyOffset = 38;
inline constexpr int64_t kFooterBlockBytes = 128;
inline constexpr unsigned char kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                                   0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

// A stored array's count, encoding and stored length, ahead of its bytes.
inline constexpr int64_t kArrayHeaderBytes = 12;

// Bytes per element of an array's type code; 0 for codes no read takes.
constexpr int32_t ArrayElementBytes(char code) {
    switch (code) {
        case 'b':
        case 'c':
            return 1;
        case 'i':
        case 'f':
            return 4;
        case 'd':
        case 'l':
            return 8;
        default:
            return 0;
    }
}

}  // namespace vuvuvu::binary_layout
