#pragma once
// Internal to the library: the declaring steps and typed access that the node
// attributes share. Each step finds or creates one property the way every scene
// class declares (FbxDeclareProperty), adding the animatable flag with the
// default, so a class reads as its table of properties.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

enum class FbxAnimatable : bool { eNo = false, eYes = true };

// A fresh instance of an unchanged class template finds the same ids by every
// name, in the same order, and changes nothing (FbxPropertyTable::RecallDeclaredIds).
// A class whose declarer has a recall finds them by name once; its later instances
// take them by position. The declaration still runs step by step on both paths,
// so what it does besides finding (limits, reads) is done alike; the enum items
// are skipped, as a recalled property holds them all (items are never removed).
class FbxDeclaredIdsRecall {
public:
    // The key tells the class apart in the template (one key per class: a
    // template keeps the ids of one declaration).
    FbxDeclaredIdsRecall(const FbxPropertyRef& root, bool firstInstance, const void* key)
        : mTable(root.GetTable()), mKey(key), mFirstInstance(firstInstance) {
        if (!firstInstance && mTable) mRecalled = mTable->RecallDeclaredIds(key);
    }

    bool IsRecalling() const { return static_cast<bool>(mRecalled); }
    // The next recalled property; invalid when there is none (then the caller
    // declares by name and the recall ends).
    FbxPropertyRef Next() {
        if (mNext < mRecalled.Count()) return FbxPropertyRef(mTable, mRecalled.IdAt(mNext++));
        mRecalled = FbxDeclaredIdsHold();
        return FbxPropertyRef();
    }
    void Found(const FbxPropertyRef& property) { mFound.Append(property.GetId()); }
    // After the last declaration: what a later instance of the class can take,
    // when every property was found by name.
    void Keep() {
        if (mFirstInstance || mNext > 0 || !mTable) return;
        mTable->KeepDeclaredIds(FbxDeclaredIdsHold::Make(mKey, mFound.begin(), mFound.Count()));
    }

private:
    FbxPropertyTable* mTable;
    const void* mKey;
    bool mFirstInstance;
    FbxDeclaredIdsHold mRecalled;
    int32_t mNext = 0;
    FbxDynArray<int32_t> mFound;
};

class FbxAttributeDeclarer {
public:
    FbxAttributeDeclarer(const FbxPropertyRef& root, bool firstInstance,
                         FbxDeclaredIdsRecall* recall = nullptr)
        : mRoot(root), mFirstInstance(firstInstance), mRecall(recall) {}

    FbxPropertyRef Number(const char* name, double value, FbxAnimatable animatable = FbxAnimatable::eNo,
                          const FbxDataTypeRef& dataType = FbxNumberDataType) const {
        return Declare(name, dataType, &value, FbxValueType::Number, animatable);
    }
    FbxPropertyRef Float(const char* name, float value, FbxAnimatable animatable) const {
        return Declare(name, FbxFloatDataType, &value, FbxValueType::Float, animatable);
    }
    FbxPropertyRef Integer(const char* name, int32_t value,
                           FbxAnimatable animatable = FbxAnimatable::eNo) const {
        return Declare(name, FbxIntegerDataType, &value, FbxValueType::Integer, animatable);
    }
    FbxPropertyRef Bool(const char* name, bool value, FbxAnimatable animatable = FbxAnimatable::eNo) const {
        return Declare(name, FbxBoolDataType, &value, FbxValueType::Bool, animatable);
    }
    FbxPropertyRef Vector(const char* name, double x, double y, double z,
                          FbxAnimatable animatable = FbxAnimatable::eNo,
                          const FbxDataTypeRef& dataType = FbxVectorDataType) const {
        const double value[3] = {x, y, z};
        return Declare(name, dataType, value, FbxValueType::Vector, animatable);
    }
    FbxPropertyRef Color(const char* name, double r, double g, double b,
                         FbxAnimatable animatable = FbxAnimatable::eNo) const {
        return Vector(name, r, g, b, animatable, FbxColorDataType);
    }
    // The items are added on every declaration; the property skips those it holds.
    template <int32_t N>
    FbxPropertyRef Enum(const char* name, int32_t item, const char* const (&items)[N]) const {
        if (mRecall && mRecall->IsRecalling()) {
            if (FbxPropertyRef recalled = mRecall->Next(); recalled.IsValid()) return recalled;
        }
        const FbxPropertyRef property =
            Declare(name, FbxEnumDataType, &item, FbxValueType::Enum, FbxAnimatable::eNo);
        FbxDeclareEnumItems(property, items, N);
        return property;
    }
    // An enum without items: its value is a plain index.
    FbxPropertyRef PlainEnum(const char* name, int32_t item) const {
        return Declare(name, FbxEnumDataType, &item, FbxValueType::Enum, FbxAnimatable::eNo);
    }
    FbxPropertyRef String(const char* name, const char* text) const {
        const FbxCharString value(text);
        return Declare(name, FbxKStringDataType, &value, FbxValueType::String, FbxAnimatable::eNo);
    }
    // Its default is no object.
    FbxPropertyRef Object(const char* name) const {
        return Declare(name, FbxObjectDataType, nullptr, FbxValueType::Reference, FbxAnimatable::eNo);
    }

private:
    FbxPropertyRef Declare(const char* name, const FbxDataTypeRef& dataType, const void* value,
                           FbxValueType type, FbxAnimatable animatable) const {
        if (mRecall && mRecall->IsRecalling()) {
            if (FbxPropertyRef recalled = mRecall->Next(); recalled.IsValid()) return recalled;
        }
        const FbxPropertyRef property =
            FbxDeclareProperty(mRoot, name, dataType, mFirstInstance, value, type,
                               animatable == FbxAnimatable::eYes ? eFbxPropertyAnimatable : 0u);
        if (mRecall) mRecall->Found(property);
        return property;
    }

    FbxPropertyRef mRoot;
    bool mFirstInstance;
    FbxDeclaredIdsRecall* mRecall;
};

// Typed reads answer the type's zero when the property cannot be read.
inline double FbxAttributeDouble(const FbxPropertyRef& property) {
    return property.GetDouble();
}
inline int32_t FbxAttributeInt(const FbxPropertyRef& property, FbxValueType type = FbxValueType::Enum) {
    int32_t value = 0;
    property.GetValueTyped(&value, type);
    return value;
}
inline bool FbxAttributeBool(const FbxPropertyRef& property) {
    bool value = false;
    property.GetValueTyped(&value, FbxValueType::Bool);
    return value;
}
// Writes go through the conversion check: storing what the object already
// inherits stores nothing, and a value equal to the class default drops the
// object's own.
inline bool FbxStoreDouble(const FbxPropertyRef& property, double value) {
    return property.SetValueTyped(&value, FbxValueType::Number, true);
}
inline bool FbxStoreInt(const FbxPropertyRef& property, int32_t value,
                        FbxValueType type = FbxValueType::Enum) {
    return property.SetValueTyped(&value, type, true);
}
inline bool FbxStoreBool(const FbxPropertyRef& property, bool value) {
    return property.SetValueTyped(&value, FbxValueType::Bool, true);
}
inline bool FbxStoreVector(const FbxPropertyRef& property, double x, double y, double z) {
    const double value[3] = {x, y, z};
    return property.SetValueTyped(value, FbxValueType::Vector, true);
}

}  // namespace vuvuvu
