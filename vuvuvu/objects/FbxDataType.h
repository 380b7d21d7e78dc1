#pragma once
// A data type: the root handle {table, 0} of a table of its own, whose root carries
// the type's name and value-type code. Properties declared with a data type share
// its table; children of the root become children of every such property.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

class FbxDataTypeRef : public FbxPropertyRef {
public:
    // The invalid data type.
    FbxDataTypeRef() = default;
    explicit FbxDataTypeRef(FbxPropertyTable* table) : FbxPropertyRef(table, table ? 0 : -1) {}

    // A new table with that root; the caller owns it.
    static FbxOwned<FbxPropertyTable> CreateTable(const char* name, FbxValueType code) {
        return FbxPropertyTable::CreateRootTable(name, code);
    }

    // 0 for the invalid data type.
    FbxValueType GetValueType() const { return IsValid() ? GetTable()->GetValueType(0) : FbxValueType{}; }
    // "" for the invalid data type.
    const char* GetNameText() const { return IsValid() ? GetTable()->GetName(0) : ""; }

    bool operator==(const FbxDataTypeRef& other) const { return IsSameAs(other); }
};

}  // namespace vuvuvu
