#pragma once
// What a property is, shared by every table that inherits it: name, value type or
// data type, label, user tag, limits, attached data and enum items. A limit or an
// enum item set through any object therefore applies to every object sharing the
// definition.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/memory/FbxRefCounted.h"
#include "vuvuvu/base/text/FbxPooledName.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

class FbxPropertyTable;

enum class FbxPropertyLimitSlot : int32_t {
    eLow = 0,
    eHigh = 2,
};

class FbxPropertyDefinition : public FbxRefCounted<FbxPropertyDefinition> {
public:
    // A fresh definition is counted by no entry yet; its maker owns it until an
    // entry takes it. Each entry holding it counts once, and the last release
    // frees it. With a data type the plain code is 0.
    static FbxOwned<FbxPropertyDefinition> Create(const char* name, FbxValueType code,
                                                  const FbxPropertyTable* dataType);
    // The name and the value type or data type only.
    FbxOwned<FbxPropertyDefinition> CopyNameAndType() const;

    FbxPropertyDefinition(const char* name, FbxValueType code, const FbxPropertyTable* dataType);
    ~FbxPropertyDefinition();
    FbxPropertyDefinition(const FbxPropertyDefinition&) = delete;
    FbxPropertyDefinition& operator=(const FbxPropertyDefinition&) = delete;

    const FbxPooledName& Name() const { return mName; }
    // The pooled name, "" while the name pool does not exist.
    const char* NameText() const { return mName.IsNull() ? "" : mName.Text(); }
    // The data type's root value type when there is a data type.
    FbxValueType ValueType() const;
    FbxValueType PlainCode() const { return mCode; }
    const FbxPropertyTable* DataType() const { return mDataType; }

    // "" when no label was set; a null text clears it.
    const char* LabelText() const;
    void SetLabel(const char* text);
    int32_t UserTag() const { return mUserTag; }
    void SetUserTag(int32_t tag) { mUserTag = tag; }
    void* AttachedData() const { return mAttachedData; }
    void SetAttachedData(void* data) { mAttachedData = data; }

    bool HasLimit(FbxPropertyLimitSlot slot) const;
    // The value is converted into the definition's value type; false when that
    // type has no storage or the conversion fails.
    bool SetLimit(FbxPropertyLimitSlot slot, const void* value, FbxValueType type);
    bool GetLimit(FbxPropertyLimitSlot slot, void* out, FbxValueType type) const;

    // The index of the new item, or -1: the value type is no enum, or the item is
    // already there and the enum takes no repeats (code 17; -17 does). A caller
    // that has made sure the text is new says so, and the items are not searched.
    int32_t AddEnumItem(const char* text, bool knownNew = false);
    int32_t EnumCount() const;
    // Null outside the items.
    const char* EnumItem(int32_t index) const;

private:
    static constexpr int kLimitSlots = 4;  // 1 and 3 are spare and never filled

    void*& LimitSlot(FbxPropertyLimitSlot slot) { return mLimits[static_cast<int32_t>(slot)]; }
    void* LimitSlot(FbxPropertyLimitSlot slot) const { return mLimits[static_cast<int32_t>(slot)]; }

    FbxPooledName mName;
    FbxPooledName mLabel;
    FbxValueType mCode;
    const FbxPropertyTable* mDataType;  // not owned
    int32_t mUserTag = 0;
    // Heap values of the value type at the time the slot was filled (TypedValueAlloc).
    void* mLimits[kLimitSlots] = {};
    FbxValueType mLimitType[kLimitSlots] = {};
    void* mAttachedData = nullptr;  // not owned
    FbxOwned<FbxTextList> mEnumItems;
};

}  // namespace vuvuvu
