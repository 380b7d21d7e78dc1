#pragma once
// A packaged group of objects that names the template it was made from. Every
// container owns its template object, made with the container and named like it.

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxContainerTemplate;

class FbxContainer : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxContainer* Create(FbxObjectManager* manager, const char* name);

    FbxContainer(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;

    FbxContainerTemplate* GetTemplate() const { return mTemplate; }

    const FbxPropertyRef& TemplateName() const { return mTemplateName; }
    const FbxPropertyRef& TemplatePath() const { return mTemplatePath; }
    const FbxPropertyRef& TemplateVersion() const { return mTemplateVersion; }
    const FbxPropertyRef& ViewName() const { return mViewName; }

private:
    FbxPropertyRef mTemplateName;
    FbxPropertyRef mTemplatePath;
    FbxPropertyRef mTemplateVersion;
    FbxPropertyRef mViewName;
    FbxContainerTemplate* mTemplate = nullptr;  // owned: destroyed with the container
};

}  // namespace vuvuvu
