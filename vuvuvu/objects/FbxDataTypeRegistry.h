#pragma once
// The process-wide registry of data types: the 112 built-in ones, registered when
// the first object manager is made and cleared when the last one goes, each also
// kept in a static handle of its own (FbxLclTranslationDataType ...) that class
// code declares properties with. Lookups by name ignore case; a few alias words
// ("ColorRGB", "KTime", "double" ...) compare exactly.

#include <cstdint>

#include "vuvuvu/objects/FbxDataType.h"

namespace vuvuvu {

#define FBX_DATA_TYPE(identifier, name, code) extern FbxDataTypeRef Fbx##identifier##DataType;
#include "vuvuvu/objects/FbxDataTypeList.h"

class FbxDataTypeRegistry {
public:
    static constexpr int32_t kBuiltInCount = 112;

    // A new data type, owned by the registry until it is cleared. It is listed and
    // found by name only when no data type or alias of that name exists yet.
    static FbxDataTypeRef AddDataType(const char* name, FbxValueType code);
    // Adds the built-in data types in their order and fills the static handles.
    static void RegisterDataTypes();
    // The invalid data type when no data type or alias has the name.
    static FbxDataTypeRef FindDataTypeByName(const char* name);
    static int32_t CountDataTypes();
    // The invalid data type outside 0 to count - 1.
    static FbxDataTypeRef DataTypeAt(int32_t index);
    // Destroys every data type the registry made and resets the static handles to
    // the invalid data type, so that none is left naming a destroyed table.
    static void ClearDataTypes();
};

// The registered data type of a value-type code ("Number" for 12, "Enum" for
// both enum codes ...); the invalid data type for an unknown code or while none
// are registered.
FbxDataTypeRef TypedValueDataType(FbxValueType code);

}  // namespace vuvuvu
