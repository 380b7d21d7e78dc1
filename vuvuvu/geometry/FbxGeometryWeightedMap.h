#pragma once
// An object that holds its own copy of a weighted mapping table between two
// geometries.

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geometry/FbxWeightedMappingTable.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxGeometryWeightedMap : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxGeometryWeightedMap* Create(FbxObjectManager* manager, const char* name);

    using FbxObject::FbxObject;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void TearDown(bool recursive) override;

    // Null while none is set.
    const FbxWeightedMappingTable* MappingTable() const { return mTable.get(); }
    // Drops the present table and, for a table, keeps a copy of it.
    void SetMappingTable(const FbxWeightedMappingTable* table);

private:
    FbxOwned<FbxWeightedMappingTable> mTable;
};

}  // namespace vuvuvu
