#pragma once
// The value of a property in one table. Values of up to 32 bytes (the vectors, a
// colour with alpha) live in the cell's own block, right after it; larger ones in
// one heap buffer the cell owns. Cells are counted like the other records of a
// table entry, but each belongs to one table at a time: a table that writes an
// inherited value first clones the cell. A table may also build a small cell in
// room of its own (CreateIn): that cell has no block, and only its table holds it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/memory/FbxRefCounted.h"
#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

class FbxPropertyValueCell : public FbxRefCounted<FbxPropertyValueCell> {
public:
    // The type's zero or empty value, then a copy of initial when given; a
    // reference (code 20) always starts null. The maker owns the fresh cell until
    // an entry takes it.
    static FbxOwned<FbxPropertyValueCell> Create(FbxValueType code, const void* initial);
    // As Create, but built in the caller's room of the given bytes; null for a
    // reference or a cell that does not fit. The room must outlive the cell.
    static FbxPropertyValueCell* CreateIn(void* room, size_t bytes, FbxValueType code, const void* initial) {
        // Inline for doubles: an object's vectors are what rooms mostly hold.
        const int32_t doubles = DoubleCount(code);
        if (!doubles) return CreateConvertedIn(room, bytes, code, initial);
        if (sizeof(FbxPropertyValueCell) + sizeof(double) * size_t(doubles) > bytes) return nullptr;
        auto* cell = new (room) FbxPropertyValueCell(code, doubles, initial);
        cell->mInRoom = true;
        return cell;
    }

    ~FbxPropertyValueCell();
    FbxPropertyValueCell(const FbxPropertyValueCell&) = delete;
    FbxPropertyValueCell& operator=(const FbxPropertyValueCell&) = delete;

    FbxOwned<FbxPropertyValueCell> Clone() const;

    // Count - 1; the last holder ends the cell, and frees its block unless it was
    // built in a room.
    int32_t Release();

    FbxValueType Type() const { return static_cast<FbxValueType>(mType); }
    // 1 to 4 for the codes made of doubles (Number, Vector2, Vector, Vector4), 0
    // otherwise: their values copy as bytes, need no destruction and live in the
    // cell, so reads and writes of them skip the conversion table.
    static int32_t DoubleCount(FbxValueType code) {
        const uint32_t offset = static_cast<uint32_t>(code) - static_cast<uint32_t>(FbxValueType::Number);
        return offset < 4 ? static_cast<int32_t>(offset) + 1 : 0;
    }
    // The value of a cell whose code DoubleCount counts.
    const double* Doubles() const { return reinterpret_cast<const double*>(Storage()); }
    // The value itself; null when a heap value has no buffer.
    const void* Value() const;

    // Convert between the held value and a caller's value of a caller's type;
    // false when the conversion is not supported or fails.
    bool Get(void* out, FbxValueType type) const {
        // A number read of a vector is its first component.
        const int32_t doubles = DoubleCount(Type());
        if (doubles && (type == Type() || type == FbxValueType::Number)) {
            CopyDoubles(out, Storage(), type == Type() ? doubles : 1);
            return true;
        }
        return GetConverted(out, type);
    }
    bool Set(const void* value, FbxValueType type) {
        if (type == Type() && DoubleCount(type)) {
            // The value may be this cell's own.
            CopyDoubles(Storage(), value, DoubleCount(type));
            return true;
        }
        return SetConverted(value, type);
    }

private:
    static constexpr size_t kInPlaceBytes = 32;

    // Only Create makes cells: the block holds the value's bytes after the cell.
    FbxPropertyValueCell(FbxValueType code, size_t capacity);
    // A cell of doubles: the value copied from initial, or zero.
    FbxPropertyValueCell(FbxValueType code, int32_t doubles, const void* initial) : mType(int16_t(code)) {
        if (initial) {
            CopyDoubles(Storage(), initial, doubles);
        } else {
            std::memset(Storage(), 0, sizeof(double) * size_t(doubles));
        }
    }
    // One to four doubles; the two may be the same place. Each count is a copy of
    // known length, read whole before it is written: a copy of unknown length, or
    // a move, is a library call (and a loop of copies becomes one too).
    static void CopyDoubles(void* to, const void* from, int32_t count) {
        switch (count) {
            case 1:
                CopyDoublesOf<1>(to, from);
                break;
            case 2:
                CopyDoublesOf<2>(to, from);
                break;
            case 3:
                CopyDoublesOf<3>(to, from);
                break;
            default:
                CopyDoublesOf<4>(to, from);
                break;
        }
    }
    template <int32_t Count>
    static void CopyDoublesOf(void* to, const void* from) {
        double held[Count];
        std::memcpy(held, from, sizeof held);
        std::memcpy(to, held, sizeof held);
    }
    // CreateIn for the codes that are not doubles.
    static FbxPropertyValueCell* CreateConvertedIn(void* room, size_t bytes, FbxValueType code,
                                                   const void* initial);
    // The bytes after the cell: the value itself, or the pointer to its buffer.
    static size_t Capacity(FbxValueType code);
    unsigned char* Storage() { return reinterpret_cast<unsigned char*>(this) + sizeof(FbxPropertyValueCell); }
    const unsigned char* Storage() const {
        return reinterpret_cast<const unsigned char*>(this) + sizeof(FbxPropertyValueCell);
    }
    bool GetConverted(void* out, FbxValueType type) const;
    bool SetConverted(const void* value, FbxValueType type);
    void* MutableValue();

    // Narrow, so that the room flag keeps the cell at 8 bytes: value types are small codes.
    int16_t mType;
    bool mInRoom = false;
};

}  // namespace vuvuvu
