/*
 * Creates an object of the named class, called for example FbxMesh_TemplateObject for FbxMesh, and
 * takes it out of the manager's register.
 */
#include "vuvuvu/fileio/records/internal/FbxDefinitionsRecord.h"

#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

FbxObject* FbxMakeTemplateObject(FbxObjectManager& manager, const char* className,
                                 FbxClassHandle& templateClass) {
    // Set before the test, so the caller can tell an unknown class from a failed creation.
    templateClass = FbxObjectManager::FindClassByName(className);
    if (!templateClass) return nullptr;
    FbxCharString name(className);
    name.AppendText("_TemplateObject");
    FbxObject* templateObject = manager.CreateObjectOfClass(templateClass, name.Text());
    if (templateObject) manager.UnregisterObject(templateObject);
    return templateObject;
}

}  // namespace vuvuvu
