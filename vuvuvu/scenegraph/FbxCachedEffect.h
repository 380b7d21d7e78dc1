#pragma once
// The attribute of a node whose effect is played from a point cache: a category
// and one connected cache object.

#include <cstdint>

#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

// The cache is not held: it is the first object of the class "FbxCache"
// connected as a source of the effect, whose class lives in a higher subsystem
// and is found by name.
class FbxCachedEffect : public FbxNodeAttribute {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxCachedEffect* Create(FbxObjectManager* manager, const char* name);

    using FbxNodeAttribute::FbxNodeAttribute;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the property values, then the source's cache is shared.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void DeclareProperties(bool firstInstance) override;
    // "CachedEffect" and "Cached_Effect" for a savable object, "Null" otherwise.
    FbxCharString GetTypeNameText() const override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t GetAttributeType() const override { return eCachedEffect; }

    int32_t GetCategory() const;
    FbxObject* GetCache() const;
    // Stores the category; a cache replaces any connected one. Without a cache
    // only the category changes. Whether the last step worked.
    bool SetCache(FbxObject* cache, int32_t category);
    void ClearCaches();

    FbxPropertyRef Category;
};

}  // namespace vuvuvu
