#pragma once
// Reads and writes one node's translation, rotation or scaling limits, with the
// pivot values that go with them, one kind at a time, as the oldest files and
// the unit conversion see them. It touches only the node's transform data and
// its source pivot set, never the limit properties.

#include <cstdint>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu {

class FbxNode;
class FbxTransformLimits;

// What the pose-based defaults read of a scene at its largest time: the
// evaluated local and global transforms of nodes, and the control points of a
// node's geometry. The animation evaluator and the geometry classes answer it.
class FbxNodePoseSource {
public:
    virtual ~FbxNodePoseSource() = default;
    virtual FbxVec4 LocalTranslation(const FbxNode& node) const = 0;
    virtual FbxVec4 LocalScaling(const FbxNode& node) const = 0;
    virtual FbxAffineMatrix GlobalTransform(const FbxNode& node) const = 0;
    // 0 when the node has no geometry.
    virtual int32_t ControlPointCount(const FbxNode& node) const = 0;
    virtual FbxVec4 ControlPointAt(const FbxNode& node, int32_t index) const = 0;
};

class FbxNodeLimitsHelper {
public:
    // Any other number is no kind: setters do nothing, getters answer the neutral value.
    enum Kind : int32_t {
        eTranslation = 0,
        eRotation = 1,
        eScaling = 2,
    };

    explicit FbxNodeLimitsHelper(FbxNode* node) : mNode(node) {}

    // Auto means the kind's limits are not active.
    bool IsAuto(int32_t kind) const;
    // Activating the rotation limits also makes the rotation space serve the limits only.
    void SetAuto(int32_t kind, bool automatic);
    bool HasAxisLimits(int32_t kind) const;
    // Sets or clears all six per-axis bits together, only when that changes anything.
    void SetAxisLimitsEnabled(int32_t kind, bool enabled);
    FbxVec4 MinVector(int32_t kind) const;
    FbxVec4 MaxVector(int32_t kind) const;
    void SetMinVector(int32_t kind, const FbxVec4& vector);
    void SetMaxVector(int32_t kind, const FbxVec4& vector);
    // Translation and scaling: the minimum (set: both minimum and maximum);
    // rotation: the pre-rotation.
    FbxVec4 DefaultValue(int32_t kind) const;
    void SetDefaultValue(int32_t kind, const FbxVec4& vector);
    // The post-rotation.
    FbxVec4 AxisRotation() const;
    void SetAxisRotation(const FbxVec4& rotation);
    bool IsRotationTypeSpheric() const;
    bool IsRotationTypeEuler() const { return !IsRotationTypeSpheric(); }
    // Euler XYZ, or spheric.
    void SetRotationTypeEuler(bool euler);
    // An axis length carried along; no computation of the node uses it.
    double Factor() const { return mFactor; }
    void SetFactor(double factor) { mFactor = factor; }

    FbxNode* Node() const { return mNode; }

    // The direction from the node towards its most significant child: the
    // longest child of the node's own kind (marker, root or other skeleton, or
    // no attribute), else the longest child, else the farthest control point of
    // its geometry, else zero. Ties keep the earlier one.
    static FbxVec4 BoneAxisVector(const FbxNode& node, const FbxNodePoseSource& pose);
    // Fills what the inactive limits leave open from the pose: translation and
    // scaling limits pinned to the local values, and a rotation space whose X
    // axis follows the bone axis (pre-rotation, axis rotation, the axis length
    // as the factor, Euler unless the node sits on its parent). Nothing for a
    // node without a parent or with all three limits active.
    void ComputeDefaultsFromPose(const FbxNodePoseSource& pose);

private:
    FbxTransformLimits* Limits(int32_t kind) const;

    FbxNode* mNode;
    double mFactor = 1.0;
};

// The value when it fits in 32 bits, else 0.
int32_t FbxNarrowToInt32(int64_t value);

}  // namespace vuvuvu
