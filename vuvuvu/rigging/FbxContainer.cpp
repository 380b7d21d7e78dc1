#include "vuvuvu/rigging/FbxContainer.h"

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxContainerTemplate.h"
#include "vuvuvu/scenegraph/FbxPropertyDeclare.h"

namespace vuvuvu {

FbxClassHandle FbxContainer::ClassId;

FbxObject* FbxContainer::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxContainer>(manager, name, source);
}

FbxContainer* FbxContainer::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxContainer*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxContainer::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    mTemplate = FbxContainerTemplate::Create(GetManager(), GetName());
}

void FbxContainer::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    const FbxCharString empty;
    auto declare = [&](const char* name) {
        return FbxDeclareProperty(root, name, FbxKStringDataType, firstInstance, &empty,
                                  FbxValueType::String);
    };
    mTemplateName = declare("templateName");
    mTemplatePath = declare("templatePath");
    mTemplateVersion = declare("templateVersion");
    mViewName = declare("viewName");
}

void FbxContainer::TearDown(bool recursive) {
    // The template is the container's alone; the manager would otherwise keep it until
    // it goes itself.
    if (mTemplate) {
        FbxObjectManager* manager = GetManager();
        if (manager && manager->IsRegistered(mTemplate)) FbxObject::Destroy(mTemplate);
        mTemplate = nullptr;
    }
    FbxObject::TearDown(recursive);
}

}  // namespace vuvuvu
