#include "vuvuvu/objects/FbxPropertyValueCell.h"

#include <cstring>

#include "vuvuvu/objects/FbxValueConvert.h"

namespace vuvuvu {

FbxOwned<FbxPropertyValueCell> FbxPropertyValueCell::Create(FbxValueType code, const void* initial) {
    auto cell = FbxMakeOwned<FbxPropertyValueCell>(code);
    if (initial && code != FbxValueType::Reference) {
        if (void* value = cell->MutableValue()) ConvertTypedValue(value, code, initial, code);
    }
    return cell;
}

FbxPropertyValueCell::FbxPropertyValueCell(FbxValueType code) : mType(code) {
    TypedValueConstruct(code, mStorage, kInPlaceBytes);
}

FbxPropertyValueCell::~FbxPropertyValueCell() {
    TypedValueDestroy(mType, mStorage, kInPlaceBytes);
}

FbxOwned<FbxPropertyValueCell> FbxPropertyValueCell::Clone() const {
    return Create(mType, Value());
}

const void* FbxPropertyValueCell::Value() const {
    return const_cast<FbxPropertyValueCell*>(this)->MutableValue();
}

void* FbxPropertyValueCell::MutableValue() {
    if (TypedValueSize(mType) <= kInPlaceBytes) return mStorage;
    void* heapValue;
    std::memcpy(&heapValue, mStorage, sizeof heapValue);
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
