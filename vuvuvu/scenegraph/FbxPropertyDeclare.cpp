/*
 * Declares a class's properties through find-or-create and fills in enum items. Extra flags and
 * the default go only to a first-instance or new property, whereas the declared flag is set on
 * each valid one.
 */
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

#include "vuvuvu/objects/FbxPropertyFlagSet.h"

namespace vuvuvu {

FbxPropertyRef FbxDeclareProperty(const FbxPropertyRef& parent, const char* name,
                                  const FbxDataTypeRef& dataType, bool firstInstance,
                                  const void* defaultValue, FbxValueType valueType, uint32_t extraFlags) {
    bool found = false;
    const FbxPropertyRef property = FbxPropertyRef::FindOrCreate(parent, dataType, name, "", true, &found);
    if (!property.IsValid()) return property;
    if (firstInstance || !found) {
        if (extraFlags != 0) property.SetFlag(extraFlags, true);
        // The caller names the value type, so it must match what defaultValue points to.
        if (defaultValue != nullptr) property.SetValueTyped(defaultValue, valueType, false);
    }
    // Outside the branch, so a property that already existed is marked too.
    property.SetFlag(eFbxPropertyDeclared, true);
    return property;
}

void FbxDeclareEnumItems(const FbxPropertyRef& property, const char* const* items, int32_t count) {
    // The property refuses an item it already lists, so a second object's
    // declaration adds nothing.
    for (int32_t i = 0; i < count; ++i) property.AddEnumItem(items[i]);
}

}  // namespace vuvuvu
