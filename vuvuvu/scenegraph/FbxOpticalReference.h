#pragma once
// The attribute of an optical reference node; it has only the attribute's "Color".

#include <cstdint>

#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

class FbxOpticalReference : public FbxNodeAttribute {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxOpticalReference* Create(FbxObjectManager* manager, const char* name);

    using FbxNodeAttribute::FbxNodeAttribute;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Files list an optical reference among the markers.
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t GetAttributeType() const override { return eOpticalReference; }
};

}  // namespace vuvuvu
