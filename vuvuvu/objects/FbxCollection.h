#pragma once
// An object that groups others: its members are the objects connected as sources
// of its root property, in connection order. Members are never owned.

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxCollection : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxCollection* Create(FbxObjectManager* manager, const char* name);

    FbxCollection(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }

    // Disconnects every member without destroying any.
    virtual void RemoveAllMembers();
    virtual bool AttachMember(FbxObject* member);
    virtual bool DetachMember(FbxObject* member);
    virtual bool HasMember(const FbxObject* member) const;
    virtual void SetAllMembersSelected(bool selected);

    int32_t GetMemberCount() const { return GetSourceObjectCount(); }
    FbxObject* GetMember(int32_t index) const { return GetSourceObject(index); }
};

}  // namespace vuvuvu
