#pragma once
// A scene's environment: a plain object without properties of its own, made by class.

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxEnvironment : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);

    FbxEnvironment(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
};

}  // namespace vuvuvu
