#include "vuvuvu/rigging/FbxContainer.h"

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxContainerTemplate.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxContainer::ClassId;

FbxObject* FbxContainer::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxContainer>(manager, name, source);
}

FbxContainer* FbxContainer::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxContainer*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxContainer::~FbxContainer() {
    // Emptied before the template goes, so its teardown finds nothing to let go of.
    mTemplate.reset();
}

void FbxContainer::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    mTemplate.reset(FbxContainerTemplate::Create(GetManager(), GetName()));
    if (mTemplate) mTemplate->mOwner = this;
}

void FbxContainer::ForgetTemplate(const FbxContainerTemplate* gone) {
    if (mTemplate.get() == gone) (void)mTemplate.release();
}

void FbxContainer::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer declare(RootProperty(), firstInstance);
    mTemplateName = declare.String("templateName", "");
    mTemplatePath = declare.String("templatePath", "");
    mTemplateVersion = declare.String("templateVersion", "");
    mViewName = declare.String("viewName", "");
}

void FbxContainer::TearDown(bool recursive) {
    // The template is the container's alone; the manager would otherwise keep it until
    // it goes itself.
    mTemplate.reset();
    FbxObject::TearDown(recursive);
}

}  // namespace vuvuvu
