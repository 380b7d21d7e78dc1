#pragma once
// The attribute of a plain transform node: a locator with a display size and look.

#include <cstdint>

#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

class FbxNull : public FbxNodeAttribute {
public:
    // The item positions of "Look".
    enum Look : int32_t {
        eNone = 0,
        eCross = 1,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxNull* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxNull* CreateInContainer(FbxObject* container, const char* name);

    using FbxNodeAttribute::FbxNodeAttribute;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t GetAttributeType() const override { return eNull; }

    // "Size" 100 and "Look" a cross.
    void Reset();

    FbxPropertyRef Size;
    FbxPropertyRef LookProperty;
};

}  // namespace vuvuvu
