/*
 * Defines how metadata objects are allocated and created by class; they add no behaviour to the
 * plain object.
 */
#include "vuvuvu/rigging/FbxObjectMetaData.h"

#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxObjectMetaData::ClassId;

FbxObject* FbxObjectMetaData::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxObjectMetaData>(manager, name, source);
}

// Creation goes through the manager, so a null manager gives null.
FbxObjectMetaData* FbxObjectMetaData::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxObjectMetaData*>(manager->CreateObjectOfClass(ClassId, name));
}

}  // namespace vuvuvu
