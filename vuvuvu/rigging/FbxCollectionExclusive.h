#pragma once
// A collection an object joins only when it sits in no other collection of the same
// class: display layers are the main use, so an object is on one layer at most.

#include "vuvuvu/objects/FbxCollection.h"

namespace vuvuvu {

class FbxCollectionExclusive : public FbxCollection {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxCollectionExclusive* Create(FbxObjectManager* manager, const char* name);

    FbxCollectionExclusive(FbxObjectManager* manager, const char* name) : FbxCollection(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }

    // False, changing nothing, when the object already has a destination of this
    // collection's own class (or one derived from it), this collection included.
    bool AttachMember(FbxObject* member) override;
    bool AddMember(FbxObject* member) { return AttachMember(member); }
};

}  // namespace vuvuvu
