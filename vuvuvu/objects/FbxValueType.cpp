/*
 * Answers questions about a value by its code and manages its raw storage. The kCodes table
 * supplies size, component count and name, and InfoOf is the way into it, with size 0 meaning
 * unknown. ConstructZero and DestroyValue handle the codes backed by classes, while the remaining
 * ones are plain bytes. TypedValueConstruct and TypedValueDestroy each compare capacity with size
 * to tell an in-place value from a heap one, so both must get the same code and capacity.
 */
#include "vuvuvu/objects/FbxValueType.h"

#include <cstring>
#include <new>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/FbxBlobValue.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxHalfFloat.h"
#include "vuvuvu/objects/FbxLength.h"

namespace vuvuvu {
namespace {

// The table below writes these sizes as literals; a change in a class layout stops the build here
// instead of leaving allocations too small.
static_assert(sizeof(FbxAffineMatrix) == 128);
static_assert(sizeof(FbxVec4) == 32);
static_assert(sizeof(FbxCharString) == 8);

// A size of 0 is reserved for row 0, the answer to codes outside the table, so a real type needs a
// nonzero size to count as known.
struct CodeInfo {
    uint32_t size;
    int32_t components;
    const char* dataTypeName;
};

// Indexed by code; -17 shares the row of 17.
constexpr CodeInfo kCodes[24] = {
    {0, 0, ""},          {1, 1, "Byte"},      {1, 1, "UByte"},     {2, 1, "Short"},     {2, 1, "UShort"},
    {4, 1, "UInteger"},  {8, 1, "LongLong"},  {8, 1, "ULongLong"}, {2, 1, "HalfFloat"}, {1, 1, "Bool"},
    {4, 1, "Integer"},   {4, 1, "Float"},     {8, 1, "Number"},    {16, 2, "Vector2"},  {24, 3, "Vector"},
    {32, 4, "Vector4"},  {128, 16, "Matrix"}, {4, 1, "Enum"},      {8, 0, "KString"},   {8, 0, "Time"},
    {8, 0, "Reference"}, {24, 0, "Blob"},     {24, 0, "Distance"}, {10, 0, "DateTime"},
};

// Evaluated at compile time, so a new row larger than the limit fails the build.
constexpr bool AllFit() {
    for (const CodeInfo& info : kCodes) {
        if (info.size > kTypedValueMaxBytes) return false;
    }
    return true;
}
static_assert(AllFit(), "kTypedValueMaxBytes holds every value");

const CodeInfo& InfoOf(FbxValueType code) {
    int32_t index = static_cast<int32_t>(code);
    // This must come before the range check, which would otherwise send -17 to row 0. A code such
    // as 24 or -1 does land there and reads as unknown, never out of bounds.
    if (index == -17) index = 17;
    if (index < 1 || index > 23) index = 0;
    return kCodes[index];
}

// The zero value of a known code, constructed into memory of the code's size.
// Kept out of line: inlined into a caller with a small in-place buffer, GCC
// cannot see that the size check already sent large codes to the heap, and
// warns of an overflow that never happens.
[[gnu::noinline]] void ConstructZero(FbxValueType code, void* at) {
    switch (code) {
        case FbxValueType::Matrix:
            new (at) FbxAffineMatrix(FbxAffineMatrix::ConstructZero());
            break;
        case FbxValueType::String:
            new (at) FbxCharString();
            break;
        case FbxValueType::Blob:
            new (at) FbxBlobValue();
            break;
        case FbxValueType::Distance:
            new (at) FbxLength();
            break;
        case FbxValueType::DateTime:
            new (at) FbxCalendarTime();
            break;
        default:
            // Zero bytes are the zero value of the remaining codes: 0 for integers and enums, 0.0
            // for floats and vectors, a null pointer for Reference.
            std::memset(at, 0, InfoOf(code).size);
            break;
    }
}

// Ends the value's lifetime but does not free its memory; that is left to the caller, since the
// value may sit in a cell. A Reference takes the default branch, so its target is untouched.
void DestroyValue(FbxValueType code, void* at) {
    switch (code) {
        case FbxValueType::Matrix:
            static_cast<FbxAffineMatrix*>(at)->~FbxAffineMatrix();
            break;
        case FbxValueType::String:
            static_cast<FbxCharString*>(at)->~FbxCharString();
            break;
        case FbxValueType::Blob:
            static_cast<FbxBlobValue*>(at)->~FbxBlobValue();
            break;
        case FbxValueType::Distance:
            static_cast<FbxLength*>(at)->~FbxLength();
            break;
        default:
            break;
    }
}

// Compares with T's own ==, not bytewise: as float, 0.0 equals -0.0 and a NaN differs from itself.
// Copying out first lets the values sit at any alignment.
template <typename T>
bool SameBits(const void* a, const void* b) {
    T x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
}

// Reads through double pointers, unlike SameBits, so both values must be aligned for double. One
// NaN component makes the whole vector or matrix unequal.
bool SameDoubles(const void* a, const void* b, int count) {
    const double* x = static_cast<const double*>(a);
    const double* y = static_cast<const double*>(b);
    for (int i = 0; i < count; ++i) {
        if (!(x[i] == y[i])) return false;
    }
    return true;
}

}  // namespace

bool TypedValueIsKnown(FbxValueType code) {
    return InfoOf(code).size != 0;
}

uint32_t TypedValueSize(FbxValueType code) {
    return InfoOf(code).size;
}

int32_t TypedValueComponentCount(FbxValueType code) {
    return InfoOf(code).components;
}

const char* TypedValueDataTypeName(FbxValueType code) {
    return InfoOf(code).dataTypeName;
}

void* TypedValueAlloc(FbxValueType code) {
    const uint32_t size = TypedValueSize(code);
    if (size == 0) return nullptr;
    void* value = FbxAllocMemory(size);
    ConstructZero(code, value);
    return value;
}

bool TypedValueConstruct(FbxValueType code, void* storage, size_t capacity) {
    const uint32_t size = TypedValueSize(code);
    if (size == 0) return false;
    // A 16-byte cell holds a Vector2 (16) in place but sends a Vector (24) to the heap. On the
    // heap path a whole pointer is written to storage, so the cell needs room for one whatever
    // capacity says.
    if (capacity < size) {
        void* value = TypedValueAlloc(code);
        std::memcpy(storage, &value, sizeof value);
        return value != nullptr;
    }
    ConstructZero(code, storage);
    return true;
}

bool TypedValueDestroy(FbxValueType code, void* storage, size_t capacity) {
    const uint32_t size = TypedValueSize(code);
    if (size == 0) return false;
    // Has to match the choice made at construction; with another capacity, the value's own bytes
    // could be taken for a pointer. For a TypedValueAlloc value, storage is the address of the
    // variable holding the pointer, not the pointer itself.
    if (capacity < size) {
        void* value;
        std::memcpy(&value, storage, sizeof value);
        if (value) {
            DestroyValue(code, value);
            // The cell keeps the old pointer after this, so a value may be destroyed only once.
            FbxFreeMemory(value);
        }
        return true;
    }
    DestroyValue(code, storage);
    return true;
}

// For a value on the heap, pass the pointer held in the cell, not the cell's address. Signed and
// unsigned codes of one width share a case because equality does not depend on the sign.
bool TypedValueEquals(const void* a, const void* b, FbxValueType code) {
    switch (code) {
        case FbxValueType::Byte:
        case FbxValueType::UByte:
        case FbxValueType::Bool:
            return SameBits<uint8_t>(a, b);
        case FbxValueType::Short:
        case FbxValueType::UShort:
        case FbxValueType::HalfFloat:
            // HalfFloat is compared here by its stored 16 bits, without conversion to a number.
            return SameBits<uint16_t>(a, b);
        case FbxValueType::UInteger:
        case FbxValueType::Integer:
        case FbxValueType::Enum:
        case FbxValueType::StringListEnum:
            return SameBits<uint32_t>(a, b);
        case FbxValueType::LongLong:
        case FbxValueType::ULongLong:
        case FbxValueType::Time:
            return SameBits<uint64_t>(a, b);
        case FbxValueType::Float:
            return SameBits<float>(a, b);
        case FbxValueType::Number:
            return SameDoubles(a, b, 1);
        case FbxValueType::Vector2:
            return SameDoubles(a, b, 2);
        case FbxValueType::Vector:
            return SameDoubles(a, b, 3);
        case FbxValueType::Vector4:
            return SameDoubles(a, b, 4);
        case FbxValueType::Matrix:
            return SameDoubles(a, b, 16);
        case FbxValueType::String:
            return static_cast<const FbxCharString*>(a)->Equals(*static_cast<const FbxCharString*>(b));
        case FbxValueType::Blob:
            return static_cast<const FbxBlobValue*>(a)->Equals(*static_cast<const FbxBlobValue*>(b));
        case FbxValueType::Distance:
            return static_cast<const FbxLength*>(a)->Equals(*static_cast<const FbxLength*>(b));
        case FbxValueType::DateTime:
            return static_cast<const FbxCalendarTime*>(a)->Equals(*static_cast<const FbxCalendarTime*>(b));
        default:
            // Reference ends up here, so even two identical pointers compare as different.
            return false;
    }
}

}  // namespace vuvuvu
