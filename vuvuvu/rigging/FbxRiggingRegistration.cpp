#include "vuvuvu/rigging/FbxRiggingRegistration.h"

#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxUpperClasses.h"
#include "vuvuvu/rigging/FbxCache.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxCharacterPose.h"
#include "vuvuvu/rigging/FbxConstraintKinds.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/rigging/FbxPosePivotEditor.h"
#include "vuvuvu/rigging/FbxThumbnail.h"

namespace vuvuvu {
namespace {

// Each row's place in the library's class table; a parent's place comes first.
const FbxClassRow kRows[] = {
    {2, &FbxThumbnail::ClassId, "FbxThumbnail", &FbxObject::ClassId, FbxThumbnail::Allocate, "Thumbnail",
     nullptr, "Thumbnail::"},
    {5, &FbxPose::ClassId, "FbxPose", &FbxObject::ClassId, FbxPose::Allocate, "Pose", nullptr, "Pose::"},
    {6, &FbxControlSetPlug::ClassId, "FbxControlSetPlug", &FbxObject::ClassId, FbxControlSetPlug::Allocate,
     "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::"},
    {7, &FbxCharacterPose::ClassId, "FbxCharacterPose", &FbxObject::ClassId, FbxCharacterPose::Allocate,
     "Pose", "CharacterPose", "Pose::"},
    {9, &FbxCache::ClassId, "FbxCache", &FbxObject::ClassId, FbxCache::Allocate, "Cache", nullptr, "Cache::"},
    {44, &FbxConstraint::ClassId, "FbxConstraint", &FbxObject::ClassId, FbxConstraint::Allocate, "Constraint",
     "Constraint", "Constraint::"},
    {53, &FbxConstraintAim::ClassId, "FbxConstraintAim", &FbxConstraint::ClassId, FbxConstraintAim::Allocate,
     "Constraint", "Aim", nullptr},
    {54, &FbxConstraintParent::ClassId, "FbxConstraintParent", &FbxConstraint::ClassId,
     FbxConstraintParent::Allocate, "Constraint", "Parent-Child", nullptr},
    {55, &FbxConstraintPosition::ClassId, "FbxConstraintPosition", &FbxConstraint::ClassId,
     FbxConstraintPosition::Allocate, "Constraint", "Position From Positions", nullptr},
    {56, &FbxConstraintRotation::ClassId, "FbxConstraintRotation", &FbxConstraint::ClassId,
     FbxConstraintRotation::Allocate, "Constraint", "Rotation From Rotations", nullptr},
    {57, &FbxConstraintScale::ClassId, "FbxConstraintScale", &FbxConstraint::ClassId,
     FbxConstraintScale::Allocate, "Constraint", "Scale From Scales", nullptr},
    {58, &FbxCharacter::ClassId, "FbxCharacter", &FbxConstraint::ClassId, FbxCharacter::Allocate,
     "Constraint", "Character", nullptr},
    {59, &FbxConstraintSingleChainIK::ClassId, "FbxConstraintSingleChainIK", &FbxConstraint::ClassId,
     FbxConstraintSingleChainIK::Allocate, "Constraint", "Single Chain IK", nullptr},
    {60, &FbxConstraintCustom::ClassId, "FbxConstraintCustom", &FbxConstraint::ClassId,
     FbxConstraintCustom::Allocate, "Constraint", "Custom", nullptr},
};
const FbxClassRowSet kClasses = {"rigging", kRows, {}};

}  // namespace

void FbxRegisterRigging() {
    FbxUpper().thumbnail.Bind(FbxThumbnail::ClassId);
    FbxUpper().pose.Bind(FbxPose::ClassId);
    FbxUpper().controlSetPlug.Bind(FbxControlSetPlug::ClassId);
    FbxUpper().characterPose.Bind(FbxCharacterPose::ClassId);
    FbxUpper().cache.Bind(FbxCache::ClassId);
    FbxUpper().constraint.Bind(FbxConstraint::ClassId);
    FbxUpper().character.Bind(FbxCharacter::ClassId);
    FbxInstallPosePivotEditor();
    FbxClassTable::Get().AddRowSet(kClasses);
}

}  // namespace vuvuvu
