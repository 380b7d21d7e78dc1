#pragma once
// One object manager per test, so every test starts from fresh process-wide
// tables, and the scene graph's test stand-ins (a material, an evaluator, a
// geometry of plain vectors ...) in place of the higher subsystems' classes.

#include <gtest/gtest.h>

#include "tests/scenegraph/FbxDocumentTestClasses.h"
#include "tests/scenegraph/FbxSceneTestClasses.h"
#include "tests/support/FbxTestClasses.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

class TestMaterial : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestMaterial>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};

class SceneGraphTest : public ::testing::Test {
protected:
    FbxClassStandIns mStandIns{
        {&FbxUpperClasses::surfaceMaterial, &TestMaterial::ClassId},
        {&FbxUpperClasses::animEvalClassic, &testing_support::TestEvaluator::ClassId},
        {&FbxUpperClasses::animCurveNode, &testing_support::TestCurveNode::ClassId},
        {&FbxUpperClasses::animStack, &testing_support::TestAnimStack::ClassId},
        {&FbxUpperClasses::animLayer, &testing_support::TestAnimLayer::ClassId},
        {&FbxUpperClasses::geometry, &testing_support::TestLayeredGeometry::ClassId},
        {&FbxUpperClasses::fileTexture, &testing_support::TestFileTexture::ClassId},
        {&FbxUpperClasses::bindingTable, &testing_support::TestBindingTable::ClassId},
        {&FbxUpperClasses::thumbnail, &testing_support::TestThumbnail::ClassId},
        {&FbxUpperClasses::character, &testing_support::TestCharacter::ClassId},
        {&FbxUpperClasses::characterPose, &testing_support::TestCharacterPose::ClassId}};

    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    FbxNode* Node(const char* name) { return FbxNode::Create(mManager, name); }
    FbxNodeAttribute* Attribute(const char* name) { return FbxNodeAttribute::Create(mManager, name); }
    FbxObject* Material(const char* name) {
        return mManager->CreateObjectOfClass(TestMaterial::ClassId, name);
    }

    // Compares addresses only, so it may be asked about an object already freed.
    bool Listed(const FbxObject* object) const {
        for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
            if (mManager->GetObjectAt(i) == object) return true;
        }
        return false;
    }

    FbxObjectManager* mManager = nullptr;
};

}  // namespace vuvuvu
