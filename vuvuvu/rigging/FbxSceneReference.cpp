/*
 * Declares the properties of a scene reference and keeps a member reference to each, so that the
 * getters need no lookup by name. Create goes through the manager, which is given the class handle
 * and not a constructor.
 */
#include "vuvuvu/rigging/FbxSceneReference.h"

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxSceneReference::ClassId;

FbxObject* FbxSceneReference::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxSceneReference>(manager, name, source);
}

FbxSceneReference* FbxSceneReference::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    // The cast is unchecked; it holds because ClassId is registered with the Allocate above, which
    // makes an FbxSceneReference.
    return static_cast<FbxSceneReference*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxSceneReference::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // The default goes in as an untyped pointer, so the compiler cannot catch a mismatch: it must
    // point at what the type's value type reads. ReferenceDepth, an integer, gets the address of
    // top, an int32_t of 0; the bool off would not do there.
    auto declare = [&](const char* name, const FbxDataTypeRef& type, const void* value) {
        return FbxDeclareProperty(root, name, type, firstInstance, value, type.GetValueType());
    };
    const FbxCharString empty;
    const int32_t top = 0;
    const bool off = false;
    mFilePath = declare("ReferenceFilePath", FbxKStringDataType, &empty);
    mNameSpace = declare("ReferenceNameSpace", FbxKStringDataType, &empty);
    mNodeName = declare("ReferenceNodeName", FbxKStringDataType, &empty);
    mDepth = declare("ReferenceDepth", FbxIntegerDataType, &top);
    mIsLoaded = declare("IsLoaded", FbxBoolDataType, &off);
    mIsLocked = declare("IsLocked", FbxBoolDataType, &off);
    mIsOriginalProxy = declare("IsOriginalProxy", FbxBoolDataType, &off);
    mIsActiveProxy = declare("IsActiveProxy", FbxBoolDataType, &off);
    mProxyManagerName = declare("ProxyManagerName", FbxKStringDataType, &empty);
    mProxyTag = declare("ProxyTag", FbxKStringDataType, &empty);
}

}  // namespace vuvuvu
