#pragma once
// The shape of one binary record: its width, and its header decoded.

#include <cstdint>

namespace vuvuvu {

// Binary files of version 7500 and later store the record header's offsets and sizes
// in 8 bytes, older ones in 4.
enum class FbxRecordWidth : int32_t {
    eNarrow = 0,
    eWide = 1,
};

inline int FbxRecordFieldBytes(FbxRecordWidth width) {
    return width == FbxRecordWidth::eWide ? 8 : 4;
}

}  // namespace vuvuvu
