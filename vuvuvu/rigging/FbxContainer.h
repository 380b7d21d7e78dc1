#pragma once
// A packaged group of objects that names the template it was made from. Every
// container owns its template object, made with the container and named like it.

#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxOwnedObject.h"
#include "vuvuvu/rigging/FbxContainerTemplate.h"

namespace vuvuvu {

class FbxContainer : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxContainer* Create(FbxObjectManager* manager, const char* name);

    FbxContainer(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    // A container that never went through its teardown still takes its template.
    ~FbxContainer() override;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;

    FbxContainerTemplate* GetTemplate() const { return mTemplate.get(); }

    const FbxPropertyRef& TemplateName() const { return mTemplateName; }
    const FbxPropertyRef& TemplatePath() const { return mTemplatePath; }
    const FbxPropertyRef& TemplateVersion() const { return mTemplateVersion; }
    const FbxPropertyRef& ViewName() const { return mViewName; }

private:
    friend class FbxContainerTemplate;
    // A template destroyed on its own (the manager's shut-down takes it before its
    // container) lets go of the container's hold first.
    void ForgetTemplate(const FbxContainerTemplate* gone);

    FbxPropertyRef mTemplateName;
    FbxPropertyRef mTemplatePath;
    FbxPropertyRef mTemplateVersion;
    FbxPropertyRef mViewName;
    FbxOwnedObject<FbxContainerTemplate> mTemplate;
};

}  // namespace vuvuvu
