#pragma once

// Internal to the library: where a binary field file keeps its magic, its cipher
// key block and its footer; the reader and the writer must agree on them.

#include <cstdint>

namespace vuvuvu::binary_layout {

inline constexpr char kMagic[] = "Razerod FBX Binary  ";
inline constexpr int64_t kKeyBlockBytes = 160;
inline constexpr int64_t kKeyOffset = 38;
inline constexpr int64_t kFooterBlockBytes = 128;
inline constexpr unsigned char kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                                   0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

}  // namespace vuvuvu::binary_layout
