#pragma once
// What the scene graph asks of the animation evaluator that a scene holds. The
// evaluator class lives in the animation subsystem and implements this; the
// scene and its walks find it on the evaluator object by dynamic_cast, so a
// scene whose evaluator is absent simply evaluates nothing.

#include <cstdint>

#include "vuvuvu/base/FbxAffineMatrix.h"
#include "vuvuvu/base/FbxTimeValue.h"
#include "vuvuvu/base/FbxVector.h"

namespace vuvuvu {

class FbxNode;
class FbxObject;

// A node's evaluated local values (rotation as Euler degrees) and matrices at
// one time. Vectors start zero, matrices as the identity.
struct FbxNodeEvaluatedTransform {
    FbxVec4 translation;
    FbxVec4 rotation;
    FbxVec4 scaling;
    FbxAffineMatrix local;
    FbxAffineMatrix global;
};

class FbxNodeEvaluator {
public:
    // Drops every cached node state, value and curve-node answer.
    virtual void Reset() = 0;
    // The node's evaluated transform at the time, computed again when the cached
    // state is stale or force is set.
    virtual const FbxNodeEvaluatedTransform& NodeTransformAt(FbxNode& node, FbxTimeValue time,
                                                             int32_t pivotSet, bool applyTarget,
                                                             bool force) = 0;
    const FbxAffineMatrix& NodeLocalMatrixAt(FbxNode& node, FbxTimeValue time, int32_t pivotSet,
                                             bool applyTarget, bool force) {
        return NodeTransformAt(node, time, pivotSet, applyTarget, force).local;
    }
    // The node's cached state must be computed again at its next query.
    virtual void ForgetNode(const FbxNode& node) = 0;
    // The node is going away: its cached state is dropped. Only nodes that hold
    // this evaluator in their evaluator links are told.
    virtual void DropNode(const FbxNode& node) = 0;

    // Null for an object that is no evaluator.
    static FbxNodeEvaluator* Of(FbxObject* object);

protected:
    ~FbxNodeEvaluator() = default;
};

}  // namespace vuvuvu
