/*
 * Keeps one process-wide registry, made by the first AddDataType and destroyed by ClearDataTypes.
 * Lookups read the slot without filling it, so before the first add and after a clear they answer
 * the invalid data type or a count of 0. The shared type list is included once to define the
 * static handles, once to fill them and once to reset them, which keeps the three in step.
 */
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

#include <cstdint>
#include <cstring>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/text/FbxNameTable.h"

namespace vuvuvu {

#define FBX_DATA_TYPE(identifier, name, code) FbxDataTypeRef Fbx##identifier##DataType;
#include "vuvuvu/objects/FbxDataTypeList.h"

namespace {

struct Alias {
    const char* word;
    const char* name;
};

// Tried in this order, after the names, with exact comparison.
constexpr Alias kAliases[] = {
    {"bool", "Bool"},        {"int", "Integer"},
    {"ColorRGB", "Color"},   {"ColorRGBA", "ColorAndAlpha"},
    {"KTime", "Time"},       {"KTimeCode", "TimeCode"},
    {"enum", "Enum"},        {"double", "Number"},
    {"Vector2D", "Vector2"}, {"Vector3D", "Vector"},
    {"Vector4D", "Vector4"}, {"float", "Float"},
    {"matrix4x4", "Matrix"},
};

struct Registry {
    // Set while the index is still empty, so that every name goes in and is looked up under the
    // same case rule.
    Registry() { mNameIndex.SetCaseSensitive(false); }
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    FbxDynArray<FbxDataTypeRef> mDataTypes;  // registration order
    FbxNameTable mNameIndex{20};             // name -> index + 1 in mDataTypes
    // Every table the registry made, listed or not: a data type added under a name
    // already taken is still the caller's to use, and goes with the rest.
    FbxOwningArray<FbxPropertyTable> mTables;
};

// May hold null; code that must not bring a registry into being goes through here and checks,
// while GetRegistry creates one.
FbxOwned<Registry>& RegistrySlot() {
    static FbxOwned<Registry> registry;
    return registry;
}

Registry& GetRegistry() {
    FbxOwned<Registry>& slot = RegistrySlot();
    if (!slot) slot.reset(FbxNew<Registry>());
    return *slot;
}

FbxDataTypeRef FindByRegisteredName(const Registry& registry, const char* name) {
    // The index stores positions plus one because a missing name comes back as null: the first
    // data type is stored as 1 and read back as position 0, while 0 means not found.
    const auto index = reinterpret_cast<intptr_t>(registry.mNameIndex.Find(name));
    return index == 0 ? FbxDataTypeRef() : registry.mDataTypes[static_cast<int32_t>(index - 1)];
}

}  // namespace

FbxDataTypeRef FbxDataTypeRegistry::AddDataType(const char* name, FbxValueType code) {
    Registry& registry = GetRegistry();
    // The table is stored before the name is checked, so the returned handle has an owner even
    // when the name is taken.
    const int32_t made = registry.mTables.Append(FbxDataTypeRef::CreateTable(name, code));
    const FbxDataTypeRef dataType(registry.mTables[made]);
    // This lookup also goes through the aliases, so "double" is not listed once "Number" is,
    // although the same call would list it beforehand.
    if (!FindDataTypeByName(name).IsValid()) {
        const int32_t index = registry.mDataTypes.Append(dataType);
        registry.mNameIndex.Add(name, reinterpret_cast<void*>(static_cast<intptr_t>(index) + 1));
    }
    return dataType;
}

void FbxDataTypeRegistry::RegisterDataTypes() {
#define FBX_DATA_TYPE(identifier, name, code) Fbx##identifier##DataType = AddDataType(name, code);
#include "vuvuvu/objects/FbxDataTypeList.h"
}

FbxDataTypeRef FbxDataTypeRegistry::FindDataTypeByName(const char* name) {
    const FbxOwned<Registry>& registry = RegistrySlot();
    if (!registry || !name) return {};
    const FbxDataTypeRef found = FindByRegisteredName(*registry, name);
    if (found.IsValid()) return found;
    for (const Alias& alias : kAliases) {
        // The first matching word settles the answer: if its target name is not registered, the
        // result is invalid.
        if (std::strcmp(name, alias.word) == 0) return FindByRegisteredName(*registry, alias.name);
    }
    return {};
}

int32_t FbxDataTypeRegistry::CountDataTypes() {
    const FbxOwned<Registry>& registry = RegistrySlot();
    return registry ? registry->mDataTypes.Count() : 0;
}

FbxDataTypeRef FbxDataTypeRegistry::DataTypeAt(int32_t index) {
    if (index < 0 || index >= CountDataTypes()) return {};
    return RegistrySlot()->mDataTypes[index];
}

void FbxDataTypeRegistry::ClearDataTypes() {
    // Destroys the tables along with the registry. Handles that callers kept from AddDataType are
    // not reset here and must not be used afterwards.
    RegistrySlot().reset();
#define FBX_DATA_TYPE(identifier, name, code) Fbx##identifier##DataType = FbxDataTypeRef();
#include "vuvuvu/objects/FbxDataTypeList.h"
}

FbxDataTypeRef TypedValueDataType(FbxValueType code) {
    const char* name = TypedValueDataTypeName(code);
    return *name ? FbxDataTypeRegistry::FindDataTypeByName(name) : FbxDataTypeRef();
}

}  // namespace vuvuvu
