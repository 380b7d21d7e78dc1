#pragma once
// The evaluation side of a node's transform: pivot set 0's offsets and pivots,
// its pre- and post-rotation as matrices, the rotation order, the inherit type
// and the three limit records, with the steps that turn a node's local
// translation, rotation and scaling into its global matrix. Angles in degrees;
// A.Multiply(B) applies B to a point first.

#include <cstdint>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/scenegraph/FbxRotationOrder.h"
#include "vuvuvu/scenegraph/FbxTransformLimits.h"

namespace vuvuvu {

class FbxNodeTransformData {
public:
    // The item positions of a node's "InheritType": how a parent's rotation (R,
    // r for the node's own) and scaling (S, s) reach the node.
    enum InheritType : int32_t {
        InheritRrSs = 0,
        InheritRSrs = 1,
        InheritRrs = 2,
    };
    // Bits of OffsetFlags: which vectors are non-zero.
    enum OffsetFlag : uint8_t {
        RotationOffsetSet = 0x1,
        RotationPivotSet = 0x2,
        ScalingOffsetSet = 0x4,
        ScalingPivotSet = 0x8,
    };
    // Bits of RotationFlags.
    enum RotationFlag : uint8_t {
        PreRotationSet = 0x1,
        PostRotationSet = 0x2,
    };

    FbxNodeTransformData() = default;

    // Each stores x, y, z and sets its bit when any of them is not 0 (a NaN is
    // not 0), clears it otherwise.
    void StoreRotationOffset(const FbxVec4& offset);
    void StoreRotationPivot(const FbxVec4& pivot);
    void StoreScalingOffset(const FbxVec4& offset);
    void StoreScalingPivot(const FbxVec4& pivot);
    // Stored as Euler XYZ rotation matrices.
    void StorePreRotation(const FbxVec4& angles);
    void StorePostRotation(const FbxVec4& angles);
    // Euler orders 0..5 are stored; anything else, the spheric order included, as 0.
    void StoreRotationOrder(int32_t order);
    // Stored as given; the computations take a number outside 0..2 as RrSs.
    void SetInheritType(int32_t inheritType) { mInheritType = inheritType; }
    // Pre- and post-rotation then only express the rotation limits.
    void StoreRotationSpaceForLimitOnly(bool limitOnly) { mRotationSpaceForLimitOnly = limitOnly; }

    int32_t InheritType() const { return mInheritType; }
    bool RotationSpaceForLimitOnly() const { return mRotationSpaceForLimitOnly; }
    uint8_t OffsetFlags() const { return mOffsetFlags; }
    uint8_t RotationFlags() const { return mRotationFlags; }
    const FbxVec4& RotationOffset() const { return mRotationOffset; }
    const FbxVec4& RotationPivot() const { return mRotationPivot; }
    const FbxVec4& ScalingOffset() const { return mScalingOffset; }
    const FbxVec4& ScalingPivot() const { return mScalingPivot; }
    const FbxAffineMatrix& PreRotation() const { return mPreRotation; }
    const FbxAffineMatrix& PostRotation() const { return mPostRotation; }

    FbxTransformLimits& TranslationLimits() { return mTranslationLimits; }
    const FbxTransformLimits& TranslationLimits() const { return mTranslationLimits; }
    FbxTransformLimits& RotationLimits() { return mRotationLimits; }
    const FbxTransformLimits& RotationLimits() const { return mRotationLimits; }
    FbxTransformLimits& ScalingLimits() { return mScalingLimits; }
    const FbxTransformLimits& ScalingLimits() const { return mScalingLimits; }
    FbxRotationOrder& RotationOrder() { return mRotationOrder; }
    const FbxRotationOrder& RotationOrder() const { return mRotationOrder; }

    // The local rotation matrix of Euler angles. Only while the rotation limits
    // are active (and the rotation space serves more than the limits, unless
    // forced) do the rotation order and pre- and post-rotation take part:
    // Pre . order(angles) . Post^-1. Otherwise plain Euler XYZ.
    FbxAffineMatrix ComputeRotationMatrix(const FbxVec4& angles, bool force) const;
    // Whether ComputeRotationMatrix answers plain Euler XYZ, a matrix of the angles alone.
    bool RotationIsPlainEuler(bool force) const { return !UsesRotationSpace(force); }
    // The inverse of ComputeRotationMatrix under the same condition.
    FbxVec4 ComputeRotationAngles(const FbxAffineMatrix& rotation, bool force) const;
    // Local values clamped by the limits whose switch is given as on, as a node's
    // evaluation clamps them. With rotationSpaceForLimitOnly the rotation limits
    // hold in the space of pre- and post-rotation, which the rotation then leaves.
    void ClampToLimits(bool translation, bool rotation, bool scaling, bool rotationSpaceForLimitOnly,
                       FbxVec4& translationValue, FbxVec4& rotationValue, FbxVec4& scalingValue) const;
    // The local translation with offsets and pivots: with all of them set,
    // T + Ro + Rp + R.(So + (I - S).Sp - Rp), S taken from its diagonal.
    FbxVec4 ComputeTranslation(const FbxVec4& translation, const FbxAffineMatrix& rotation,
                               const FbxAffineMatrix& scaling) const;
    // The global scaling-and-shear matrix by inherit type, from the parent's
    // scale-and-shear, the local scaling and rotation matrices and the parent's
    // own local scaling (which Rrs divides out). Translations are ignored.
    FbxAffineMatrix ComputeGlobalScaling(const FbxAffineMatrix& parentScaleShear,
                                         const FbxAffineMatrix& scaling, const FbxAffineMatrix& rotation,
                                         const FbxVec4& parentScaling) const;
    // Scales, then rotates, then translates a point; RrSs applies the scaling
    // inside the rotation's translation-free frame the same way.
    FbxAffineMatrix ComposeTransform(const FbxVec4& translation, const FbxAffineMatrix& rotation,
                                     const FbxAffineMatrix& scaling) const;

private:
    bool UsesRotationSpace(bool force) const {
        return mRotationLimits.IsActive() && (!mRotationSpaceForLimitOnly || force);
    }
    int32_t EffectiveInheritType() const;

    uint8_t mOffsetFlags = 0;
    int32_t mInheritType = InheritRrSs;
    FbxVec4 mRotationOffset;
    FbxVec4 mRotationPivot;
    FbxVec4 mScalingOffset;
    FbxVec4 mScalingPivot;
    FbxTransformLimits mTranslationLimits;
    FbxTransformLimits mRotationLimits;
    FbxTransformLimits mScalingLimits;
    bool mRotationSpaceForLimitOnly = false;
    uint8_t mRotationFlags = 0;
    FbxAffineMatrix mPreRotation;
    FbxAffineMatrix mPostRotation;
    FbxRotationOrder mRotationOrder;
};

}  // namespace vuvuvu
