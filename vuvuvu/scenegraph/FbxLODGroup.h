#pragma once
// The attribute of a level-of-detail group node: how its switching thresholds
// are read, an optional distance range, and the compounds under which a file
// lists the thresholds and each child's display level.

#include <cstdint>

#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

class FbxLODGroup : public FbxNodeAttribute {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxLODGroup* Create(FbxObjectManager* manager, const char* name);

    using FbxNodeAttribute::FbxNodeAttribute;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the property values. The copy's handles stay on its own
    // properties, so none refers into the source's table.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t GetAttributeType() const override { return eLODGroup; }

    FbxPropertyRef ThresholdsUsedAsPercentage, MinMaxDistance, MinDistance, MaxDistance, WorldSpace;
    // Compounds: a file's thresholds and display levels are their children.
    FbxPropertyRef Thresholds, DisplayLevels;

private:
    int32_t mThresholdCount = 0;
    int32_t mDisplayLevelCount = 0;
};

}  // namespace vuvuvu
