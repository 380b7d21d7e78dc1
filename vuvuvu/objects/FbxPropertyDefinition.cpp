/*
 * Keeps a property's shared description and turns limits between the caller's value type and the
 * stored one. The type comes from the data type's root when there is one, else from the plain
 * code, and ValueType() settles this for both limits and enum items. Limits and the enum list are
 * allocated on first use, so a definition without them holds only null pointers.
 */
#include "vuvuvu/objects/FbxPropertyDefinition.h"

#include <cstring>

#include "vuvuvu/base/text/internal/FbxNamePool.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/objects/FbxValueConvert.h"

namespace vuvuvu {

FbxOwned<FbxPropertyDefinition> FbxPropertyDefinition::Create(const char* name, FbxValueType code,
                                                              const FbxPropertyTable* dataType) {
    return FbxMakeOwned<FbxPropertyDefinition>(name, code, dataType);
}

FbxPropertyDefinition::FbxPropertyDefinition(const char* name, FbxValueType code,
                                             const FbxPropertyTable* dataType)
    : mCode(dataType ? FbxValueType{} : code), mDataType(dataType) {
    FbxNamePool::Intern(mName, name);
}

FbxPropertyDefinition::~FbxPropertyDefinition() {
    for (int slot = 0; slot < kLimitSlots; ++slot) {
        // Freed by the type recorded when the slot was filled; ValueType() would ask the data
        // type, which this definition does not own.
        if (mLimits[slot]) TypedValueDestroy(mLimitType[slot], &mLimits[slot], 0);
    }
}

FbxOwned<FbxPropertyDefinition> FbxPropertyDefinition::CopyNameAndType() const {
    // The null name is a placeholder: the pooled name is assigned below. Label, tag, limits and
    // enum items stay at their defaults.
    auto copy = FbxMakeOwned<FbxPropertyDefinition>(nullptr, mCode, mDataType);
    copy->mName.Assign(mName);
    return copy;
}

FbxValueType FbxPropertyDefinition::ValueType() const {
    return mDataType ? mDataType->GetValueType(0) : mCode;
}

const char* FbxPropertyDefinition::LabelText() const {
    return mLabel.IsNull() ? "" : mLabel.Text();
}

void FbxPropertyDefinition::SetLabel(const char* text) {
    FbxNamePool::InternNonNull(mLabel, text);
}

bool FbxPropertyDefinition::HasLimit(FbxPropertyLimitSlot slot) const {
    return LimitSlot(slot) != nullptr;
}

bool FbxPropertyDefinition::SetLimit(FbxPropertyLimitSlot slot, const void* value, FbxValueType type) {
    void*& stored = LimitSlot(slot);
    if (!stored) {
        // Constructed, not raw: strings, blobs and distances are assigned into.
        const FbxValueType code = ValueType();
        stored = TypedValueAlloc(code);
        // The slot is still null here, so HasLimit goes on answering false.
        if (!stored) return false;
        mLimitType[static_cast<int32_t>(slot)] = code;
    }
    // Converts to the slot's recorded type, not to a fresh ValueType(), because the storage was
    // made for that type.
    return ConvertTypedValue(stored, mLimitType[static_cast<int32_t>(slot)], value, type);
}

bool FbxPropertyDefinition::GetLimit(FbxPropertyLimitSlot slot, void* out, FbxValueType type) const {
    const void* stored = LimitSlot(slot);
    if (!stored) return false;
    return ConvertTypedValue(out, type, stored, mLimitType[static_cast<int32_t>(slot)]);
}

int32_t FbxPropertyDefinition::AddEnumItem(const char* text, bool knownNew) {
    const FbxValueType code = ValueType();
    if (code != FbxValueType::Enum && code != FbxValueType::StringListEnum) return -1;
    if (!mEnumItems) mEnumItems = FbxMakeOwned<FbxTextList>();
    // Adding "A" twice gives 0, then -1 for Enum, but 0, then 1 for StringListEnum, which skips
    // this search.
    if (code == FbxValueType::Enum && !knownNew) {
        const char* wanted = text ? text : "";
        for (int32_t i = 0; i < mEnumItems->Count(); ++i) {
            if (std::strcmp(mEnumItems->TextAt(i), wanted) == 0) return -1;
        }
    }
    return mEnumItems->Add(text, 0);
}

int32_t FbxPropertyDefinition::EnumCount() const {
    return mEnumItems ? mEnumItems->Count() : 0;
}

const char* FbxPropertyDefinition::EnumItem(int32_t index) const {
    return mEnumItems ? mEnumItems->TextAt(index) : nullptr;
}

}  // namespace vuvuvu
