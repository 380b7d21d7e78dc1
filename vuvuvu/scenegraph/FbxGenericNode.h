#pragma once
// An object that holds whatever properties a file gives a generic node; not an
// attribute.

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxGenericNode : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxGenericNode* Create(FbxObjectManager* manager, const char* name);

    using FbxObject::FbxObject;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void ListTypeFlags(FbxTextList& flags) const override;
};

}  // namespace vuvuvu
