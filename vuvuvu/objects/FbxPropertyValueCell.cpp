/*
 * Keeps one typed value together with its reference-counted cell in a single block. Values up to
 * kInPlaceBytes lie in the cell's storage; for larger ones the storage holds a pointer to the
 * value. MutableValue hides that difference, and cloning, reading and writing go through it. A
 * cell lives in its own allocation or in room lent by the caller, and Release ends it accordingly.
 */
#include "vuvuvu/objects/FbxPropertyValueCell.h"

#include <cassert>
#include <cstring>
#include <new>

#include "vuvuvu/objects/FbxValueConvert.h"

namespace vuvuvu {

static_assert(sizeof(FbxPropertyValueCell) % alignof(double) == 0, "a value after the cell stays aligned");

FbxOwned<FbxPropertyValueCell> FbxPropertyValueCell::Create(FbxValueType code, const void* initial) {
    if (const int32_t doubles = DoubleCount(code)) {
        void* block = FbxAllocMemory(sizeof(FbxPropertyValueCell) + sizeof(double) * size_t(doubles));
        return FbxOwned<FbxPropertyValueCell>(new (block) FbxPropertyValueCell(code, doubles, initial));
    }
    const size_t capacity = Capacity(code);
    detail::PendingBlock pending{FbxAllocMemory(sizeof(FbxPropertyValueCell) + capacity)};
    FbxOwned<FbxPropertyValueCell> cell(new (pending.block) FbxPropertyValueCell(code, capacity));
    // The cell owns the block from here on; left set, the guard would free it a second time.
    pending.block = nullptr;
    // A Reference cell ignores the initial value, so cloning one does not carry its value over.
    if (initial && code != FbxValueType::Reference) {
        if (void* value = cell->MutableValue()) ConvertTypedValue(value, code, initial, code);
    }
    return cell;
}

// Returns null, with the room untouched, for a Reference or when cell and value do not fit; the
// caller must be ready for that.
FbxPropertyValueCell* FbxPropertyValueCell::CreateConvertedIn(void* room, size_t bytes, FbxValueType code,
                                                              const void* initial) {
    const size_t capacity = Capacity(code);
    if (code == FbxValueType::Reference || sizeof(FbxPropertyValueCell) + capacity > bytes) return nullptr;
    auto* cell = new (room) FbxPropertyValueCell(code, capacity);
    // Makes Release run only the destructor, since the memory belongs to whoever lent the room.
    cell->mInRoom = true;
    if (initial) {
        // A copy that throws (a text's buffer) leaves the room as it found it.
        struct EndUnlessKept {
            FbxPropertyValueCell* cell;
            ~EndUnlessKept() {
                if (cell) cell->~FbxPropertyValueCell();
            }
        } pending{cell};
        if (void* value = cell->MutableValue()) ConvertTypedValue(value, code, initial, code);
        pending.cell = nullptr;
    }
    return cell;
}

int32_t FbxPropertyValueCell::Release() {
    const int32_t left = DropHolder();
    if (IsGone(left)) {
        if (mInRoom) {
            this->~FbxPropertyValueCell();
        } else {
            FbxDelete(this);
        }
    }
    return left;
}

size_t FbxPropertyValueCell::Capacity(FbxValueType code) {
    // Never less than a pointer: with 8-byte pointers a 4-byte value gets 8 bytes, and one above
    // kInPlaceBytes gets 8 for its pointer.
    const size_t size = TypedValueSize(code);
    return size > sizeof(void*) && size <= kInPlaceBytes ? size : sizeof(void*);
}

FbxPropertyValueCell::FbxPropertyValueCell(FbxValueType code, size_t capacity)
    : mType(static_cast<int16_t>(code)) {
    assert(static_cast<int32_t>(code) == mType);
    std::memset(Storage(), 0, capacity);
    TypedValueConstruct(code, Storage(), capacity);
}

FbxPropertyValueCell::~FbxPropertyValueCell() {
    if (!DoubleCount(Type())) TypedValueDestroy(Type(), Storage(), Capacity(Type()));
}

FbxOwned<FbxPropertyValueCell> FbxPropertyValueCell::Clone() const {
    return Create(Type(), Value());
}

const void* FbxPropertyValueCell::Value() const {
    return const_cast<FbxPropertyValueCell*>(this)->MutableValue();
}

void* FbxPropertyValueCell::MutableValue() {
    // Must draw the line where Capacity does, or value bytes would be read as a pointer.
    if (TypedValueSize(Type()) <= kInPlaceBytes) return Storage();
    void* heapValue;
    std::memcpy(&heapValue, Storage(), sizeof heapValue);
    return heapValue;
}

bool FbxPropertyValueCell::GetConverted(void* out, FbxValueType type) const {
    const void* value = Value();
    // A null value, possible when the storage holds a null pointer, gives false and no conversion.
    return value && ConvertTypedValue(out, type, value, Type());
}

bool FbxPropertyValueCell::SetConverted(const void* value, FbxValueType type) {
    void* stored = MutableValue();
    return stored && ConvertTypedValue(stored, Type(), value, type);
}

}  // namespace vuvuvu
