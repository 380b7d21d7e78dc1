#pragma once
// One object manager per test, so every test starts from fresh process-wide
// tables, and the material class that a node counts its materials by: it belongs
// to a higher subsystem, so the scene graph's tests register a stand-in row.

#include <gtest/gtest.h>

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
