#pragma once
// Internal to the library: how the scene classes declare and read their properties. A
// property is found by name or created with its data type and an empty label; its
// extra flags and its default are stored only while the class template is being
// built or when the property is new, so later objects inherit them from the
// template. Every declared property carries the declared-by-class flag.

#include <cstdint>

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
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

// Typed reads answer the type's zero when the property cannot be read; writes
// store without the conversion check.
template <typename T>
T FbxReadProperty(const FbxPropertyRef& property, FbxValueType type) {
    T value{};
    property.GetValueTyped(&value, type);
    return value;
}

template <typename T>
bool FbxWriteProperty(const FbxPropertyRef& property, FbxValueType type, const T& value) {
    return property.SetValueTyped(&value, type, false);
}

// Three doubles as x, y, z; w is 0.
inline FbxVec4 FbxReadVectorProperty(const FbxPropertyRef& property) {
    double value[3] = {0.0, 0.0, 0.0};
    property.GetValueTyped(value, FbxValueType::Vector);
    return {value[0], value[1], value[2], 0.0};
}

inline bool FbxWriteVectorProperty(const FbxPropertyRef& property, const FbxVec4& vector) {
    const double value[3] = {vector.X(), vector.Y(), vector.Z()};
    return property.SetValueTyped(value, FbxValueType::Vector, false);
}

}  // namespace vuvuvu
