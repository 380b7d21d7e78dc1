#pragma once
// The shape of one binary record: its width, and its header decoded.

#include <cstdint>
#include <string_view>

#include "vuvuvu/base/files/FbxByteOrder.h"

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

// A record starts with its EndOffset (0 for the null record that ends a list), its
// value count, its value bytes, each a field of the record's width, then one byte of
// name length and the name.
struct FbxRecordHeader {
    // The fixed part before the name; the most is 25 bytes.
    static constexpr int kMaxBytes = 25;
    static int Bytes(FbxRecordWidth width) { return 3 * FbxRecordFieldBytes(width) + 1; }

    uint64_t end = 0;
    uint64_t valueCount = 0;
    uint64_t valueBytes = 0;
    int nameLength = 0;

    // The fixed part at p, Bytes(width) long, in the file's byte order.
    static FbxRecordHeader Decode(const unsigned char* p, FbxRecordWidth width, bool byteSwapped) {
        const int fieldBytes = FbxRecordFieldBytes(width);
        FbxRecordHeader header;
        header.end = FbxLoadUnsigned(p, fieldBytes, byteSwapped);
        header.valueCount = FbxLoadUnsigned(p + fieldBytes, fieldBytes, byteSwapped);
        header.valueBytes = FbxLoadUnsigned(p + 2 * fieldBytes, fieldBytes, byteSwapped);
        header.nameLength = p[3 * fieldBytes];
        return header;
    }
    // Only the EndOffset, for walking a list's chain.
    static uint64_t DecodeEnd(const unsigned char* p, FbxRecordWidth width, bool byteSwapped) {
        return FbxLoadUnsigned(p, FbxRecordFieldBytes(width), byteSwapped);
    }
};

// A text as a record stores it, neither copied nor terminated: one part, or a name and
// its class ("name\0\x01class", which reads as "class::name").
struct FbxStoredText {
    std::string_view text;  // the whole text, or the name of a two-part one
    std::string_view className;
    bool twoParts = false;
};

}  // namespace vuvuvu
