#include "FbxSceneTestClasses.h"

#include "vuvuvu/objects/FbxClassTable.h"

namespace vuvuvu::testing_support {

FbxClassHandle TestEvaluator::ClassId;
FbxClassHandle TestCharacter::ClassId;
FbxClassHandle TestCharacterPose::ClassId;
FbxClassHandle TestLayeredGeometry::ClassId;
FbxClassHandle TestCurveNode::ClassId;

namespace {

const FbxClassRow kRows[] = {
    {7, &TestCharacterPose::ClassId, "FbxCharacterPose", &FbxObject::ClassId, TestCharacterPose::Allocate, "Pose",
     "CharacterPose", "Pose::"},
    {30, &TestCurveNode::ClassId, "FbxAnimCurveNode", &FbxObject::ClassId, TestCurveNode::Allocate,
     "AnimationCurveNode", nullptr, "AnimCurveNode::"},
    {35, &TestEvaluator::ClassId, "FbxAnimEvalClassic", &FbxObject::ClassId, TestEvaluator::Allocate,
     "AnimationEvaluator", nullptr, nullptr},
    {58, &TestCharacter::ClassId, "FbxCharacter", &FbxObject::ClassId, TestCharacter::Allocate, "Constraint",
     "Character", nullptr},
    {74, &TestLayeredGeometry::ClassId, "FbxGeometry", &FbxNodeAttribute::ClassId, TestLayeredGeometry::Allocate,
     "Geometry", nullptr, nullptr},
};
const FbxClassRowSet kRowSet = {"scenegraph-scene-test", kRows, {}};
const FbxClassRowRegistrar kRegistrar(kRowSet);

}  // namespace

}  // namespace vuvuvu::testing_support
