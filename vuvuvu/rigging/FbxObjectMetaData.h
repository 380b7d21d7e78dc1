#pragma once
// Metadata about other objects: a plain object whose content is the dynamic
// properties a file gives it.

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxObjectMetaData : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxObjectMetaData* Create(FbxObjectManager* manager, const char* name);

    FbxObjectMetaData(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
};

}  // namespace vuvuvu
