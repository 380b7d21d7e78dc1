/*
 * Declares the switches, distance range and two compound parents of a level-of-detail group
 * attribute on top of the base attribute's properties. Instances are made by the manager through
 * the class handle, and building the table always starts both private counts at zero.
 */
#include "vuvuvu/scenegraph/FbxLODGroup.h"

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxLODGroup::ClassId;

FbxObject* FbxLODGroup::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxLODGroup>(manager, name, source);
}

FbxLODGroup* FbxLODGroup::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxLODGroup*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxLODGroup::BuildPropertyTable(const FbxObject* source) {
    FbxNodeAttribute::BuildPropertyTable(source);
    // The counts are cleared for a null source and a given one alike, so a source's counts are not
    // taken over.
    mThresholdCount = 0;
    mDisplayLevelCount = 0;
}

void FbxLODGroup::DeclareProperties(bool firstInstance) {
    FbxNodeAttribute::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    ThresholdsUsedAsPercentage = d.Bool("ThresholdsUsedAsPercentage", false);
    MinMaxDistance = d.Bool("MinMaxDistance", false);
    MinDistance = d.Number("MinDistance", -100.0);
    MaxDistance = d.Number("MaxDistance", 100.0);
    WorldSpace = d.Bool("WorldSpace", false);
    // Both compounds are found or created by name on the root directly, without the declarer used
    // for the valued properties above.
    Thresholds =
        FbxPropertyRef::FindOrCreate(RootProperty(), FbxCompoundDataType, "Thresholds", "", true, nullptr);
    DisplayLevels =
        FbxPropertyRef::FindOrCreate(RootProperty(), FbxCompoundDataType, "DisplayLevels", "", true, nullptr);
}

FbxObject& FbxLODGroup::CopyFrom(const FbxObject& other) {
    // An object of another class leaves this one unchanged.
    if (!SameClassAs(other)) return *this;
    return FbxNodeAttribute::CopyFrom(other);
}

void FbxLODGroup::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("LodGroup", 0);
}

}  // namespace vuvuvu
