#pragma once
// Value-type codes: the signed 32-bit code every property value carries, and the
// operations by code (size, zero value, construction, destruction, equality).
// Storage is raw: a value lives in place in a caller's cell when the cell is big
// enough, otherwise on the heap with the cell holding the pointer.

#include <cstddef>
#include <cstdint>

namespace vuvuvu {

enum class FbxValueType : int32_t {
    Byte = 1,              // signed 8-bit
    UByte = 2,             // unsigned 8-bit
    Short = 3,             // signed 16-bit
    UShort = 4,            // unsigned 16-bit
    UInteger = 5,          // unsigned 32-bit
    LongLong = 6,          // signed 64-bit
    ULongLong = 7,         // unsigned 64-bit
    HalfFloat = 8,         // FbxHalfFloat
    Bool = 9,              // one byte, 0 or 1
    Integer = 10,          // signed 32-bit
    Float = 11,            // 32-bit float
    Number = 12,           // double
    Vector2 = 13,          // two doubles
    Vector = 14,           // three doubles
    Vector4 = 15,          // FbxVec4
    Matrix = 16,           // FbxAffineMatrix
    Enum = 17,             // signed 32-bit item index
    StringListEnum = -17,  // item index of an enum whose items may repeat
    String = 18,           // FbxCharString
    Time = 19,             // FbxTimeValue
    Reference = 20,        // a pointer, not owned
    Blob = 21,             // FbxBlobValue
    Distance = 22,         // FbxLength
    DateTime = 23,         // FbxCalendarTime
};

// Whether the code is one of the table's (1 to 23 and -17).
bool TypedValueIsKnown(FbxValueType code);
// Byte size of a value; 0 for an unknown code.
uint32_t TypedValueSize(FbxValueType code);
// No value is larger (the matrix).
inline constexpr uint32_t kTypedValueMaxBytes = 128;
// 1 for the scalars and enums, 2, 3, 4 and 16 for the vectors and the matrix,
// 0 otherwise.
int32_t TypedValueComponentCount(FbxValueType code);
// The name of the code's data type ("Byte" ... "DateTime", "Enum" for both enum
// codes); the empty text for an unknown code.
const char* TypedValueDataTypeName(FbxValueType code);

// A heap value of the code holding its zero or empty value; null for an unknown
// code. Released by TypedValueDestroy with a capacity below the size.
void* TypedValueAlloc(FbxValueType code);
// In place when capacity (bytes) holds the value; otherwise a TypedValueAlloc
// value whose pointer is stored into storage. False for an unknown code.
bool TypedValueConstruct(FbxValueType code, void* storage, size_t capacity);
// Undoes TypedValueConstruct with the same capacity. False for an unknown code.
bool TypedValueDestroy(FbxValueType code, void* storage, size_t capacity);
// a and b point at the values themselves. References and unknown codes are
// never equal; floats compare as numbers (a NaN equals nothing).
bool TypedValueEquals(const void* a, const void* b, FbxValueType code);

}  // namespace vuvuvu
