#pragma once
// Internal to the library, not in vuvuvu/vuvuvu.h. How scene classes declare a
// property at every construction: the property is found by name or created with
// its data type; its default is stored only while the class template is being
// built or when the property is new, so a template's value or a file's override
// is never reset.

#include <cstdint>

#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

struct FbxPropertyDeclaration {
    const char* name;
    const FbxDataTypeRef& dataType;
    uint32_t flags;  // set in every case
};

// The default is a value of the data type's value type; null declares without one
// (a compound or a reference). Tells whether the property was created here.
FbxPropertyRef DeclareProperty(const FbxPropertyRef& parent, const FbxPropertyDeclaration& declaration,
                               bool firstInstance, const void* defaultValue, bool* createdOut = nullptr);

}  // namespace vuvuvu
