#pragma once
// Internal to the library: how the scene classes declare their properties. A
// property is found by name or created with its data type and an empty label; its
// extra flags and its default are stored only while the class template is being
// built or when the property is new, so later objects inherit them from the
// template. Every declared property carries the declared-by-class flag.

#include <cstdint>

#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

// A null default stores no value (an object reference's default is no object).
FbxPropertyRef FbxDeclareProperty(const FbxPropertyRef& parent, const char* name,
                                  const FbxDataTypeRef& dataType, bool firstInstance,
                                  const void* defaultValue, FbxValueType valueType, uint32_t extraFlags = 0);

// Adds the items the property does not hold yet, in order.
void FbxDeclareEnumItems(const FbxPropertyRef& property, const char* const* items, int32_t count);

}  // namespace vuvuvu
