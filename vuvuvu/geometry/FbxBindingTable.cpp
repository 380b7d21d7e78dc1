/*
 * Creates binding tables and declares their string and URL properties. Both creation paths ask an
 * object manager for an object of ClassId and return null when there is no manager.
 * DeclareProperties binds the member references to properties below the root, each declared with a
 * text value, and the accessors of the class hand those references out.
 */
#include "vuvuvu/geometry/FbxBindingTable.h"

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxBindingTable::ClassId;

FbxObject* FbxBindingTable::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxBindingTable>(manager, name, source);
}

FbxBindingTable* FbxBindingTable::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxBindingTable*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxBindingTable* FbxBindingTable::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxBindingTable*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxBindingTable::DeclareProperties(bool firstInstance) {
    // The base class declares first, before the root is taken and this class adds its own
    // properties.
    FbxBindingTableBase::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    const FbxCharString empty;
    const FbxCharString shader("shader");
    // The value goes in by address and as a String for the URL types too; both texts live until
    // the function ends, past the last call.
    auto declare = [&](const char* name, const FbxDataTypeRef& type, const FbxCharString& value) {
        return FbxDeclareProperty(root, name, type, firstInstance, &value, FbxValueType::String);
    };
    mTargetName = declare("TargetName", FbxKStringDataType, empty);
    mTargetType = declare("TargetType", FbxKStringDataType, empty);
    mCodeAbsoluteURL = declare("CodeAbsoluteURL", FbxXRefUrlDataType, empty);
    mCodeRelativeURL = declare("CodeRelativeURL", FbxXRefUrlDataType, empty);
    mCodeTAG = declare("CodeTAG", FbxKStringDataType, shader);
    mDescAbsoluteURL = declare("DescAbsoluteURL", FbxXRefUrlDataType, empty);
    mDescRelativeURL = declare("DescRelativeURL", FbxXRefUrlDataType, empty);
    mDescTAG = declare("DescTAG", FbxKStringDataType, shader);
}

}  // namespace vuvuvu
