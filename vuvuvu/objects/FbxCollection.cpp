/*
 * Groups objects purely through source connections on the collection itself. Attaching, detaching,
 * testing and clearing members all pass straight to the connection calls, so there is no separate
 * member list here to keep in step.
 */
#include "vuvuvu/objects/FbxCollection.h"

#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxCollection::ClassId;

FbxObject* FbxCollection::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxCollection>(manager, name, source);
}

FbxCollection* FbxCollection::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxCollection*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxCollection::RemoveAllMembers() {
    RootProperty().DisconnectAllSourceObjects();
}

bool FbxCollection::AttachMember(FbxObject* member) {
    return AttachSourceObject(member);
}

bool FbxCollection::DetachMember(FbxObject* member) {
    return DetachSourceObject(member);
}

// A null member answers false at once and never reaches the connection lookup.
bool FbxCollection::HasMember(const FbxObject* member) const {
    return member && RootProperty().HasSourceObject(member);
}

void FbxCollection::SetAllMembersSelected(bool selected) {
    const FbxFilterHandle objects = FbxObjectFilter::ForClass(FbxObject::ClassId);
    const FbxPropertyRef root = RootProperty();
    // The count is read once and the indexes run over the same class filter, so setting the flag
    // must not add or remove members.
    const int32_t count = root.GetSourceObjectCount(objects);
    for (int32_t i = 0; i < count; ++i) {
        if (FbxObject* member = root.GetSourceObject(objects, i)) member->SetSelectedFlag(selected);
    }
}

}  // namespace vuvuvu
