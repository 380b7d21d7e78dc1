#pragma once
// Classes of the subsystems above the scene graph that a scene reaches by class
// name (the evaluator, characters and their poses), stood in by small test
// classes registered under those names.

#include <cstdint>

#include "vuvuvu/base/FbxAffineMatrix.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeEvaluator.h"

namespace vuvuvu::testing_support {

// Counts its resets; a node's local matrix is what the test placed in it.
class TestEvaluator : public FbxObject, public FbxNodeEvaluator {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestEvaluator>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void Reset() override { ++resets; }
    const FbxAffineMatrix& NodeLocalMatrixAt(FbxNode& node, FbxTimeValue time, int32_t, bool,
                                             bool force) override {
        lastTime = time;
        lastForce = force;
        ++evaluations;
        auto* matrix = static_cast<FbxAffineMatrix*>(node.GetUserData(&ClassId));
        return matrix ? *matrix : identity;
    }

    int resets = 0;
    int evaluations = 0;
    FbxTimeValue lastTime;
    bool lastForce = false;
    FbxAffineMatrix identity;
};

class TestCharacter : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestCharacter>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};

class TestCharacterPose : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestCharacterPose>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};

}  // namespace vuvuvu::testing_support
