/*
 * Creates an object through the manager by class handle, fills it with CopyFrom and notes it in
 * the clone map.
 */
#include "vuvuvu/rigging/internal/FbxSameClassDuplicate.h"

#include "vuvuvu/objects/FbxCloneMap.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

FbxObject* FbxDuplicateSameClass(const FbxObject& object, FbxObject* container, FbxCloneMap* cloneMap) {
    const FbxClassHandle objectClass = object.GetClassHandle();
    FbxObjectManager* manager = object.GetManager();
    if (!manager) return nullptr;
    FbxObject* made = manager->CreateObjectOfClass(objectClass, object.GetName(), container);
    // The class test comes before the copy, so CopyFrom only runs on an object that matches the
    // source's class.
    if (!made || !made->IsA(objectClass)) return nullptr;
    made->CopyFrom(object);
    if (cloneMap) {
        if (FbxCloneMap::Entry* entry = cloneMap->Find(&object)) entry->request.clone = made;
    }
    return made;
}

}  // namespace vuvuvu
