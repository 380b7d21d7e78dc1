#include "vuvuvu/rigging/FbxCollectionExclusive.h"

#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxCollectionExclusive::ClassId;

FbxObject* FbxCollectionExclusive::Allocate(FbxObjectManager* manager, const char* name,
                                            const FbxObject* source) {
    return AllocateAs<FbxCollectionExclusive>(manager, name, source);
}

FbxCollectionExclusive* FbxCollectionExclusive::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxCollectionExclusive*>(manager->CreateObjectOfClass(ClassId, name));
}

bool FbxCollectionExclusive::AttachMember(FbxObject* member) {
    if (!member) return false;
    // The class of this collection, so a display layer excludes other display layers
    // while a plain collection holding the object does not count.
    if (member->FirstDestinationOfClass(GetClassHandle())) return false;
    return AttachSourceObject(member);
}

}  // namespace vuvuvu
