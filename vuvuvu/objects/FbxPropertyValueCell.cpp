#include "vuvuvu/objects/FbxPropertyValueCell.h"

#include <cstring>
#include <new>

#include "vuvuvu/objects/FbxValueConvert.h"

namespace vuvuvu {

static_assert(sizeof(FbxPropertyValueCell) % alignof(double) == 0, "a value after the cell stays aligned");

FbxOwned<FbxPropertyValueCell> FbxPropertyValueCell::Create(FbxValueType code, const void* initial) {
    const size_t capacity = Capacity(code);
    memory_detail::PendingBlock pending{FbxAllocMemory(sizeof(FbxPropertyValueCell) + capacity)};
    FbxOwned<FbxPropertyValueCell> cell(new (pending.block) FbxPropertyValueCell(code, capacity));
    pending.block = nullptr;
    if (initial && code != FbxValueType::Reference) {
        if (void* value = cell->MutableValue()) ConvertTypedValue(value, code, initial, code);
    }
    return cell;
}

size_t FbxPropertyValueCell::Capacity(FbxValueType code) {
    const size_t size = TypedValueSize(code);
    return size > sizeof(void*) && size <= kInPlaceBytes ? size : sizeof(void*);
}

FbxPropertyValueCell::FbxPropertyValueCell(FbxValueType code, size_t capacity) : mType(code) {
    std::memset(Storage(), 0, capacity);
    TypedValueConstruct(code, Storage(), capacity);
}

FbxPropertyValueCell::~FbxPropertyValueCell() {
    TypedValueDestroy(mType, Storage(), Capacity(mType));
}

FbxOwned<FbxPropertyValueCell> FbxPropertyValueCell::Clone() const {
    return Create(mType, Value());
}

const void* FbxPropertyValueCell::Value() const {
    return const_cast<FbxPropertyValueCell*>(this)->MutableValue();
}

void* FbxPropertyValueCell::MutableValue() {
    if (TypedValueSize(mType) <= kInPlaceBytes) return Storage();
    void* heapValue;
    std::memcpy(&heapValue, Storage(), sizeof heapValue);
    return heapValue;
}

bool FbxPropertyValueCell::Get(void* out, FbxValueType type) const {
    const void* value = Value();
    return value && ConvertTypedValue(out, type, value, mType);
}

bool FbxPropertyValueCell::Set(const void* value, FbxValueType type) {
    void* stored = MutableValue();
    return stored && ConvertTypedValue(stored, mType, value, type);
}

}  // namespace vuvuvu
