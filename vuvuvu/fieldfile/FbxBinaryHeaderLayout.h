#pragma once

// Internal to the library: where a binary field file keeps its magic and its
// cipher key block; the reader and the writer must agree on them.

#include <cstdint>

namespace vuvuvu::binary_layout {

inline constexpr char kMagic[] = "Razerod FBX Binary  ";
inline constexpr int64_t kKeyBlockBytes = 160;
inline constexpr int64_t kKeyOffset = 38;

}  // namespace vuvuvu::binary_layout
