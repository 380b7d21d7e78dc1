#pragma once
// What the scene graph asks of the animation evaluator that a scene holds. The
// evaluator class lives in the animation subsystem and implements this; the
// scene and its walks find it on the evaluator object by dynamic_cast. A node
// query without any evaluator reports that, never a made-up identity.

#include <cstdint>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/scenegraph/FbxNodePivotSets.h"

namespace vuvuvu {

class FbxNode;
class FbxObject;

// A node's evaluated local values (rotation as Euler degrees) and matrices at
// one time. Vectors start zero, matrices as the identity.
struct FbxNodeEvaluatedTransform {
    FbxVec4 translation;
    FbxVec4 rotation;
    FbxVec4 scaling;
    FbxAffineMatrix global;
    FbxAffineMatrix local;
};

// Whether a query needs the local matrix too: it costs an inverse of the
// parent's global matrix, which a query for the global matrix alone skips.
enum class FbxNodeEvaluatedParts : uint8_t {
    eGlobal = 0,
    eAll = 1,
};

class FbxNodeEvaluator {
public:
    // Drops every cached node state, value and curve-node answer.
    virtual void Reset() = 0;
    // The node's evaluated transform at the time, computed again when the cached
    // state is stale or force is set. With eGlobal the local matrix may be left
    // from an earlier query. The reference is into the evaluator's cache: the
    // next query at another time (or for another node's ancestors) overwrites
    // it, so copy what must be kept.
    virtual const FbxNodeEvaluatedTransform& NodeTransformAt(FbxNode& node, FbxTimeValue time,
                                                             FbxNodePivotSets::Set pivotSet, bool applyTarget,
                                                             bool force, FbxNodeEvaluatedParts parts) = 0;
    FbxAffineMatrix NodeLocalMatrixAt(FbxNode& node, FbxTimeValue time, FbxNodePivotSets::Set pivotSet,
                                      bool applyTarget, bool force) {
        return NodeTransformAt(node, time, pivotSet, applyTarget, force, FbxNodeEvaluatedParts::eAll).local;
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
