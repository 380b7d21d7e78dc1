/*
 * Finds or creates a property under its parent, reports whether it is new, then stores the default
 * and the flags; an invalid property is returned before either is written.
 */
#include "vuvuvu/scenegraph/FbxPropertyDeclaration.h"

namespace vuvuvu {

FbxPropertyRef DeclareProperty(const FbxPropertyRef& parent, const FbxPropertyDeclaration& declaration,
                               bool firstInstance, const void* defaultValue, bool* createdOut) {
    bool found = false;
    const FbxPropertyRef property =
        FbxPropertyRef::FindOrCreate(parent, declaration.dataType, declaration.name, "", true, &found);
    // An invalid result counts as not created, even when found is false.
    if (createdOut) *createdOut = property.IsValid() && !found;
    if (!property.IsValid()) return property;
    if ((firstInstance || !found) && defaultValue) {
        property.SetValueTyped(defaultValue, declaration.dataType.GetValueType(), false);
    }
    if (declaration.flags) property.SetFlag(declaration.flags, true);
    return property;
}

}  // namespace vuvuvu
