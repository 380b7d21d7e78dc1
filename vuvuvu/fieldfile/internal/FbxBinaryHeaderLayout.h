#pragma once

// Internal to the library: where a binary field file keeps its magic, its cipher
// key block and its footer, how a stored array is laid out and how far each value
// of a record reaches; the reader and the writer must agree on them.

#include <cstdint>

#include "vuvuvu/base/files/FbxByteOrder.h"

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

inline bool IsArrayCode(char code) {
    return code == 'b' || code == 'c' || code == 'd' || code == 'f' || code == 'h' || code == 'i' ||
           code == 'l';
}

// The array header after the type code: count, encoding byte, then the data length
// as bits 32..55 in three bytes and bits 0..31 in four, all in the file's byte order.
struct ArrayHeader {
    uint32_t count;
    uint8_t encoding;
    uint64_t length;
};

inline ArrayHeader LoadArrayHeader(const char* p, bool byteSwapped) {
    ArrayHeader header;
    header.count = FbxLoadFileOrder<uint32_t>(p, byteSwapped);
    header.encoding = uint8_t(p[4]);
    const uint64_t high = FbxLoadUnsigned(reinterpret_cast<const unsigned char*>(p) + 5, 3, byteSwapped);
    header.length = high << 32 | FbxLoadFileOrder<uint32_t>(p + 8, byteSwapped);
    return header;
}

// Bytes taken by a number value of this type code, code included; 0 for any other.
constexpr int64_t FixedValueStep(char code) {
    switch (code) {
        case 'C':
        case 'Z':
            return 2;
        case 'Y':
            return 3;
        case 'F':
        case 'I':
            return 5;
        case 'D':
        case 'L':
            return 9;
        default:
            return 0;
    }
}

// Why a value cannot be taken where it stands; eNone where it can.
enum class ValueFault : uint8_t {
    eNone,
    eRunsPast,         // it, or its length or array header, reaches past the values' end
    eUnknownType,      // its type code is none a value has
    eNegativeLength,   // a text's or raw chunk's length below 0
    eUnknownEncoding,  // an array stored neither raw (0) nor compressed (1)
};

struct ValueMeasure {
    int64_t step;  // bytes taken, code included; 0 with a fault
    ValueFault fault;
};

// The value whose type code is at pos, before end (the offset in data where the
// record's values stop; pos < end).
inline ValueMeasure MeasureValue(const char* data, int64_t pos, int64_t end, bool byteSwapped) {
    int64_t step = FixedValueStep(data[pos]);
    if (step == 0 && (data[pos] == 'S' || data[pos] == 'R')) {
        if (pos + 5 > end) return {0, ValueFault::eRunsPast};
        const int32_t length = FbxLoadFileOrder<int32_t>(data + pos + 1, byteSwapped);
        // A negative length would step the walk backwards.
        if (length < 0) return {0, ValueFault::eNegativeLength};
        step = 5 + int64_t(length);
    } else if (step == 0) {
        if (!IsArrayCode(data[pos])) return {0, ValueFault::eUnknownType};
        if (pos + 1 + kArrayHeaderBytes > end) return {0, ValueFault::eRunsPast};
        const ArrayHeader header = LoadArrayHeader(data + pos + 1, byteSwapped);
        if (header.encoding >= 2) return {0, ValueFault::eUnknownEncoding};
        if (header.length > uint64_t(end)) return {0, ValueFault::eRunsPast};
        step = 1 + kArrayHeaderBytes + int64_t(header.length);
    }
    if (pos + step > end) return {0, ValueFault::eRunsPast};
    return {step, ValueFault::eNone};
}

// Bytes taken by the value whose type code is at pos, code included; -1 where
// MeasureValue finds a fault.
inline int64_t ValueStep(const char* data, int64_t pos, int64_t end, bool byteSwapped) {
    const ValueMeasure measure = MeasureValue(data, pos, end, byteSwapped);
    return measure.fault == ValueFault::eNone ? measure.step : -1;
}

}  // namespace vuvuvu::binary_layout
