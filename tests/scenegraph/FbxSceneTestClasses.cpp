/*
 * Registers small test classes with the library's class table by handing in one static set of rows
 * when the program starts. Each row ties a class handle and a class name to a parent handle and an
 * allocation function.
 */
#include "FbxSceneTestClasses.h"

#include "tests/support/FbxTestClasses.h"

namespace vuvuvu::testing_support {

FbxClassHandle TestEvaluator::ClassId;
FbxClassHandle TestCharacter::ClassId;
FbxClassHandle TestCharacterPose::ClassId;
FbxClassHandle TestLayeredGeometry::ClassId;
FbxClassHandle TestCurveNode::ClassId;

namespace {

// The parent handle must agree with the C++ base class: FbxNodeAttribute for TestLayeredGeometry,
// FbxObject for the other four.
const FbxClassRow kSceneClassRows[] = {
    {kOwn, &TestCharacterPose::ClassId, "TestCharacterPose", &FbxObject::ClassId, TestCharacterPose::Allocate,
     "Pose", "CharacterPose", "Pose::"},
    {kOwn, &TestCurveNode::ClassId, "TestAnimCurveNode", &FbxObject::ClassId, TestCurveNode::Allocate,
     "AnimationCurveNode", nullptr, "AnimCurveNode::"},
    {kOwn, &TestEvaluator::ClassId, "TestAnimEvalClassic", &FbxObject::ClassId, TestEvaluator::Allocate,
     "AnimationEvaluator", nullptr, nullptr},
    {kOwn, &TestCharacter::ClassId, "TestCharacter", &FbxObject::ClassId, TestCharacter::Allocate,
     "Constraint", "Character", nullptr},
    {kOwn, &TestLayeredGeometry::ClassId, "TestGeometry", &FbxNodeAttribute::ClassId,
     TestLayeredGeometry::Allocate, "Geometry", nullptr, nullptr},
};

}  // namespace

const FbxClassRowSet kSceneClassRowSet = {"scenegraph-scene-test", kSceneClassRows, {}};

namespace {

const FbxTestClassRegistrar kSceneClassRegistrar(kSceneClassRowSet);

}  // namespace

}  // namespace vuvuvu::testing_support
