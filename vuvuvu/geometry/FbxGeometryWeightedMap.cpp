/*
 * Keeps a private copy of a weighted mapping table inside a library object. SetMappingTable is the
 * one place that fills it, and CopyFrom goes through it too, so two objects never share a table.
 * Building the property table and tearing down both drop it.
 */
#include "vuvuvu/geometry/FbxGeometryWeightedMap.h"

#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxGeometryWeightedMap::ClassId;

FbxObject* FbxGeometryWeightedMap::Allocate(FbxObjectManager* manager, const char* name,
                                            const FbxObject* source) {
    return AllocateAs<FbxGeometryWeightedMap>(manager, name, source);
}

FbxGeometryWeightedMap* FbxGeometryWeightedMap::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxGeometryWeightedMap*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxGeometryWeightedMap::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    mTable.reset();
}

void FbxGeometryWeightedMap::TearDown(bool recursive) {
    mTable.reset();
    FbxObject::TearDown(recursive);
}

void FbxGeometryWeightedMap::SetMappingTable(const FbxWeightedMappingTable* table) {
    // The copy is made before the present table goes: the argument may be it.
    FbxOwned<FbxWeightedMappingTable> copy;
    if (table) {
        // Sized by the source's two list counts before its contents are copied in.
        copy = FbxMakeOwned<FbxWeightedMappingTable>(table->ListCount(FbxWeightedMappingTable::eSource),
                                                     table->ListCount(FbxWeightedMappingTable::eDestination));
        copy->CopyFrom(*table);
    }
    mTable = std::move(copy);
}

FbxObject& FbxGeometryWeightedMap::CopyFrom(const FbxObject& other) {
    // The class test also makes the cast below valid.
    if (&other == this || !SameClassAs(other)) return *this;
    FbxObject::CopyFrom(other);
    // A source without a table clears this object's table.
    SetMappingTable(static_cast<const FbxGeometryWeightedMap&>(other).MappingTable());
    return *this;
}

}  // namespace vuvuvu
