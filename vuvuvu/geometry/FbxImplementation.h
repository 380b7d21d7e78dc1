#pragma once
// How a material is realised by one renderer: the shading language and render
// interface it targets, its binding tables and binding operators (connected as
// sources, found by their "TargetName") and a compound of constants. It
// evaluates nothing itself.

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxBindingOperator;
class FbxBindingTable;

class FbxImplementation : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxImplementation* Create(FbxObjectManager* manager, const char* name);
    // Null when the container or its manager is missing.
    static FbxImplementation* CreateInContainer(FbxObject* container, const char* name);

    FbxImplementation(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;

    // A new table named after the target and a process-wide sequence number, made
    // in the implementation's document when it has one and connected as a source.
    FbxBindingTable* AddBindingTable(const char* targetName, const char* targetType);
    FbxBindingTable* FindBindingTable(const char* targetName) const;
    // The table named by "RootBindingName", or null.
    FbxBindingTable* RootBindingTable() const;
    FbxBindingOperator* FindBindingOperator(const char* targetName) const;
    // Invalid when the instance has no "Constants" property.
    FbxPropertyRef ConstantsProperty() const;

    const FbxPropertyRef& ShaderLanguage() const { return mShaderLanguage; }
    const FbxPropertyRef& ShaderLanguageVersion() const { return mShaderLanguageVersion; }
    const FbxPropertyRef& RenderAPI() const { return mRenderAPI; }
    const FbxPropertyRef& RenderAPIVersion() const { return mRenderAPIVersion; }
    const FbxPropertyRef& RootBindingName() const { return mRootBindingName; }

private:
    FbxPropertyRef mShaderLanguage;
    FbxPropertyRef mShaderLanguageVersion;
    FbxPropertyRef mRenderAPI;
    FbxPropertyRef mRenderAPIVersion;
    FbxPropertyRef mRootBindingName;
};

}  // namespace vuvuvu
