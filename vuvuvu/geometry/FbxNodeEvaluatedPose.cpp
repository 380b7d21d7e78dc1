#include "vuvuvu/geometry/FbxNodeEvaluatedPose.h"

#include "vuvuvu/geometry/FbxGeometryBase.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

// Evaluation fills the node's cached state, which is not part of its value. A
// node that no evaluator answers for keeps the zero and identity pose the limit
// defaults have always started from.
FbxNode& Evaluated(const FbxNode& node) {
    return const_cast<FbxNode&>(node);
}

const FbxGeometryBase* GeometryOf(const FbxNode& node) {
    return dynamic_cast<const FbxGeometryBase*>(node.GetNodeAttribute());
}

}  // namespace

FbxVec4 FbxNodeEvaluatedPose::LocalTranslation(const FbxNode& node) const {
    return Evaluated(node).EvaluateLocalTranslationAt(mTime).value_or(FbxVec4());
}

FbxVec4 FbxNodeEvaluatedPose::LocalScaling(const FbxNode& node) const {
    return Evaluated(node).EvaluateLocalScalingAt(mTime).value_or(FbxVec4());
}

FbxAffineMatrix FbxNodeEvaluatedPose::GlobalTransform(const FbxNode& node) const {
    return Evaluated(node).EvaluateTransformAt(mTime).value_or(FbxAffineMatrix());
}

int32_t FbxNodeEvaluatedPose::ControlPointCount(const FbxNode& node) const {
    const FbxGeometryBase* geometry = GeometryOf(node);
    return geometry ? geometry->ControlPointCount() : 0;
}

FbxVec4 FbxNodeEvaluatedPose::ControlPointAt(const FbxNode& node, int32_t index) const {
    const FbxGeometryBase* geometry = GeometryOf(node);
    return geometry ? geometry->ControlPointAt(index) : FbxVec4();
}

}  // namespace vuvuvu
