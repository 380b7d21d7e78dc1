#pragma once
// A binding table of a shading implementation: its entries map names on one side
// to names on the other. The URL properties are stored and copied as texts only;
// nothing here or elsewhere fetches or runs what they name.

#include "vuvuvu/geometry/FbxBindingTableBase.h"

namespace vuvuvu {

class FbxBindingTable : public FbxBindingTableBase {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxBindingTable* Create(FbxObjectManager* manager, const char* name);
    // Made in the container's manager and connected to the container; null when
    // the container or its manager is missing.
    static FbxBindingTable* CreateInContainer(FbxObject* container, const char* name);

    FbxBindingTable(FbxObjectManager* manager, const char* name) : FbxBindingTableBase(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;

    const FbxPropertyRef& TargetName() const { return mTargetName; }
    const FbxPropertyRef& TargetType() const { return mTargetType; }
    const FbxPropertyRef& DescRelativeURL() const { return mDescRelativeURL; }
    const FbxPropertyRef& DescAbsoluteURL() const { return mDescAbsoluteURL; }
    const FbxPropertyRef& DescTAG() const { return mDescTAG; }
    const FbxPropertyRef& CodeRelativeURL() const { return mCodeRelativeURL; }
    const FbxPropertyRef& CodeAbsoluteURL() const { return mCodeAbsoluteURL; }
    const FbxPropertyRef& CodeTAG() const { return mCodeTAG; }

private:
    FbxPropertyRef mTargetName;
    FbxPropertyRef mTargetType;
    FbxPropertyRef mDescRelativeURL;
    FbxPropertyRef mDescAbsoluteURL;
    FbxPropertyRef mDescTAG;
    FbxPropertyRef mCodeRelativeURL;
    FbxPropertyRef mCodeAbsoluteURL;
    FbxPropertyRef mCodeTAG;
};

}  // namespace vuvuvu
