#pragma once
// The pose the limit defaults are computed from: nodes as their scene's
// evaluator gives them at one time (the largest time unless told otherwise),
// and the control points of a node's geometry.

#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/scenegraph/FbxNodeLimitsHelper.h"

namespace vuvuvu {

class FbxNodeEvaluatedPose final : public FbxNodePoseSource {
public:
    explicit FbxNodeEvaluatedPose(FbxTimeValue time = FbxTimeValue(FbxTimeValue::kInfinite)) : mTime(time) {}

    FbxVec4 LocalTranslation(const FbxNode& node) const override;
    FbxVec4 LocalScaling(const FbxNode& node) const override;
    FbxAffineMatrix GlobalTransform(const FbxNode& node) const override;
    // The points of the node's default attribute when that is a geometry.
    int32_t ControlPointCount(const FbxNode& node) const override;
    FbxVec4 ControlPointAt(const FbxNode& node, int32_t index) const override;

private:
    FbxTimeValue mTime;
};

}  // namespace vuvuvu
