#pragma once
// The "Definitions" record as every FBX reader walks it: the object types in their
// order, and the property templates of each type the first time it is listed. The
// readers differ only in the property block a template holds.

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

class FbxObject;
class FbxObjectManager;

// The "Definitions" record of the current block, when there is one: each "ObjectType"
// in order ("Character" listed as "Constraint"); a repeated type adds nothing, its
// templates included. For a type listed here first, readTemplate(className) runs for
// each "PropertyTemplate" whose block could be entered, inside that block.
template <typename ReadTemplate>
void FbxReadDefinitionsRecord(FbxFieldFile& file, FbxObjectTypeList& types, ReadTemplate&& readTemplate) {
    if (!file.OpenReadField("Definitions")) return;
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return;
    }
    file.ReadIntField("Version", 0);
    while (file.OpenReadField("ObjectType")) {
        FbxCharString type(file.ReadStringValue());
        if (type.EqualsText("Character")) type = "Constraint";
        if (types.AppendUnique(type.Text()) && file.EnterReadBlock()) {
            while (file.OpenReadField("PropertyTemplate")) {
                const FbxCharString className(file.ReadStringValue());
                if (file.EnterReadBlock()) {
                    readTemplate(className.Text());
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    file.LeaveReadBlock();
    file.CloseReadField();
}

// A template object of the named class ("<class>_TemplateObject"), kept out of the
// manager's lists so it is never seen as content; null for a class not registered.
FbxObject* FbxMakeTemplateObject(FbxObjectManager& manager, const char* className,
                                 FbxClassHandle& templateClass);

}  // namespace vuvuvu
