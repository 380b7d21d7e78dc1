#pragma once
// What the scene graph asks of the animation evaluator that a scene holds. The
// evaluator class lives in the animation subsystem and implements this; the
// scene and its walks find it on the evaluator object by dynamic_cast, so a
// scene whose evaluator is absent simply evaluates nothing.

#include <cstdint>

#include "vuvuvu/base/FbxAffineMatrix.h"
#include "vuvuvu/base/FbxTimeValue.h"

namespace vuvuvu {

class FbxNode;
class FbxObject;

class FbxNodeEvaluator {
public:
    // Drops every cached node state, value and curve-node answer.
    virtual void Reset() = 0;
    // The node's local matrix at the time, computed again when the cached state is
    // stale or force is set.
    virtual const FbxAffineMatrix& NodeLocalMatrixAt(FbxNode& node, FbxTimeValue time, int32_t pivotSet,
                                                     bool applyTarget, bool force) = 0;

    // Null for an object that is no evaluator.
    static FbxNodeEvaluator* Of(FbxObject* object);

protected:
    ~FbxNodeEvaluator() = default;
};

}  // namespace vuvuvu
