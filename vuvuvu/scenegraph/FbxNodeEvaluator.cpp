/*
 * Finds the evaluator interface on a general object by dynamic_cast, giving null for null.
 */
#include "vuvuvu/scenegraph/FbxNodeEvaluator.h"

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

FbxNodeEvaluator* FbxNodeEvaluator::Of(FbxObject* object) {
    return dynamic_cast<FbxNodeEvaluator*>(object);
}

}  // namespace vuvuvu
