/*
 * Makes display layers and declares their four properties with default values. The creators go
 * through an object manager and return null when there is none to use. DeclareProperties lets the
 * base class declare its properties first, then keeps the references that the accessors hand out.
 */
#include "vuvuvu/rigging/FbxDisplayLayer.h"

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxDisplayLayer::ClassId;

FbxObject* FbxDisplayLayer::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxDisplayLayer>(manager, name, source);
}

FbxDisplayLayer* FbxDisplayLayer::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxDisplayLayer*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxDisplayLayer* FbxDisplayLayer::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxDisplayLayer*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxDisplayLayer::DeclareProperties(bool firstInstance) {
    FbxCollectionExclusive::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // The default travels as an untyped pointer, described by the value type of the data type. It
    // must therefore point at matching storage: three doubles for the colour, a bool for a switch.
    auto declare = [&](const char* name, const FbxDataTypeRef& type, const void* value) {
        return FbxDeclareProperty(root, name, type, firstInstance, value, type.GetValueType());
    };
    const double grey[3] = {0.8, 0.8, 0.8};
    const bool on = true;
    const bool off = false;
    mColor = declare("Color", FbxColorDataType, grey);
    mShow = declare("Show", FbxBoolDataType, &on);
    mFreeze = declare("Freeze", FbxBoolDataType, &off);
    mLODBox = declare("LODBox", FbxBoolDataType, &off);
}

}  // namespace vuvuvu
