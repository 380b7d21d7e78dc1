/*
 * Holds the parts of a node's transform and combines them step by step into matrices. Storing an
 * offset, pivot or extra rotation also updates a bit in a flag byte, and the computations read
 * these bits to leave out terms that are zero, so a value and its bit must change together.
 * ComputeRotationMatrix yields the kind of matrix that ComputeTranslation, ComputeGlobalScaling
 * and ComposeTransform take as their rotation argument. The computations are const and cache
 * nothing, so a changed setting takes effect at the next call.
 */
#include "vuvuvu/scenegraph/FbxNodeTransformData.h"

namespace vuvuvu {

namespace {

// The comparison is exact, with no tolerance: 1e-300 counts as set, -0.0 does not. W plays no
// part.
bool IsNonZero3(const FbxVec4& v) {
    return !(v.X() == 0.0 && v.Y() == 0.0 && v.Z() == 0.0);
}

void StoreFlagged(FbxVec4& target, uint8_t& flags, uint8_t bit, const FbxVec4& value) {
    // The target keeps its own W; the W of the incoming value is dropped.
    target.Set(value.X(), value.Y(), value.Z(), target.W());
    flags = static_cast<uint8_t>(IsNonZero3(value) ? (flags | bit) : (flags & ~bit));
}

void StoreRotationMatrix(FbxAffineMatrix& target, uint8_t& flags, uint8_t bit, const FbxVec4& angles) {
    flags = static_cast<uint8_t>(IsNonZero3(angles) ? (flags | bit) : (flags & ~bit));
    // Starting from identity keeps an earlier rotation from surviving in any element that
    // SetEulerXYZ leaves alone.
    target.LoadIdentity();
    target.SetEulerXYZ(angles);
}

FbxAffineMatrix WithoutTranslation(const FbxAffineMatrix& matrix) {
    FbxAffineMatrix result(matrix);
    result.StoreTranslation(FbxVec4());
    return result;
}

FbxAffineMatrix ScalingMatrix(const FbxVec4& scaling) {
    FbxAffineMatrix result;
    result.ScaleRows(scaling);
    return result;
}

}  // namespace

void FbxNodeTransformData::StoreRotationOffset(const FbxVec4& offset) {
    StoreFlagged(mRotationOffset, mOffsetFlags, RotationOffsetSet, offset);
}

void FbxNodeTransformData::StoreRotationPivot(const FbxVec4& pivot) {
    StoreFlagged(mRotationPivot, mOffsetFlags, RotationPivotSet, pivot);
}

void FbxNodeTransformData::StoreScalingOffset(const FbxVec4& offset) {
    StoreFlagged(mScalingOffset, mOffsetFlags, ScalingOffsetSet, offset);
}

void FbxNodeTransformData::StoreScalingPivot(const FbxVec4& pivot) {
    StoreFlagged(mScalingPivot, mOffsetFlags, ScalingPivotSet, pivot);
}

void FbxNodeTransformData::StorePreRotation(const FbxVec4& angles) {
    StoreRotationMatrix(mPreRotation, mRotationFlags, PreRotationSet, angles);
}

void FbxNodeTransformData::StorePostRotation(const FbxVec4& angles) {
    StoreRotationMatrix(mPostRotation, mRotationFlags, PostRotationSet, angles);
}

void FbxNodeTransformData::StoreRotationOrder(int32_t order) {
    const bool euler = order >= FbxRotationOrder::EulerXYZ && order <= FbxRotationOrder::EulerZYX;
    mRotationOrder.Set(euler ? order : FbxRotationOrder::EulerXYZ);
}

// A stored 7 composes as 0 while InheritType() still answers 7, so code that branches on the type
// must ask here and not read the field.
int32_t FbxNodeTransformData::EffectiveInheritType() const {
    // Files may carry any number here; leaving the matrices unset for an unknown
    // one would hand callers garbage, so it composes as the default type.
    return mInheritType >= InheritRrSs && mInheritType <= InheritRrs ? mInheritType : InheritRrSs;
}

FbxAffineMatrix FbxNodeTransformData::ComputeRotationMatrix(const FbxVec4& angles, bool force) const {
    FbxAffineMatrix rotation;
    if (!UsesRotationSpace(force)) {
        rotation.SetEulerXYZ(angles);
        return rotation;
    }
    mRotationOrder.EulerToMatrix(rotation, angles);
    // The left factor acts last: a point is turned by the inverse post-rotation, then by the
    // ordered angles, then by the pre-rotation.
    if ((mRotationFlags & PreRotationSet) != 0) rotation = mPreRotation.Multiply(rotation);
    if ((mRotationFlags & PostRotationSet) != 0) rotation = rotation.Multiply(mPostRotation.Inverse());
    return rotation;
}

FbxVec4 FbxNodeTransformData::ComputeRotationAngles(const FbxAffineMatrix& rotation, bool force) const {
    if (!UsesRotationSpace(force)) return rotation.RotationToEulerXYZ();
    // Solves M = Pre . R . Post^-1 for R by cancelling each factor on its own side, R = Pre^-1 . M
    // . Post. Rotations do not commute, so the sides cannot be swapped, and force must be the
    // value the matrix was built with.
    FbxAffineMatrix inner(rotation);
    if ((mRotationFlags & PreRotationSet) != 0) inner = mPreRotation.Inverse().Multiply(inner);
    if ((mRotationFlags & PostRotationSet) != 0) inner = inner.Multiply(mPostRotation);
    return mRotationOrder.MatrixToEuler(inner);
}

void FbxNodeTransformData::ClampToLimits(bool translation, bool rotation, bool scaling,
                                         bool rotationSpaceForLimitOnly, FbxVec4& translationValue,
                                         FbxVec4& rotationValue, FbxVec4& scalingValue) const {
    if (translation) translationValue = mTranslationLimits.Clamp(translationValue);
    if (rotation) {
        if (rotationSpaceForLimitOnly) {
            // Carries the angles into the limits' space and back through a matrix. The calls with
            // false go by the stored switch, not the parameter: with it set they use plain Euler
            // XYZ, while the calls with true bring in the rotation order, pre- and post-rotation
            // if the limits are active. Even when nothing is clamped, the angles may return as
            // another triple for the same turn.
            FbxAffineMatrix turn = ComputeRotationMatrix(rotationValue, false);
            const FbxVec4 limited = mRotationLimits.Clamp(ComputeRotationAngles(turn, true));
            turn = ComputeRotationMatrix(limited, true);
            rotationValue = ComputeRotationAngles(turn, false);
        } else {
            rotationValue = mRotationLimits.Clamp(rotationValue);
        }
    }
    if (scaling) scalingValue = mScalingLimits.Clamp(scalingValue);
}

FbxVec4 FbxNodeTransformData::ComputeTranslation(const FbxVec4& translation, const FbxAffineMatrix& rotation,
                                                 const FbxAffineMatrix& scaling) const {
    if (mOffsetFlags == 0) return translation;
    FbxVec4 pivotTerm;
    if ((mOffsetFlags & ScalingPivotSet) != 0) {
        for (int axis = 0; axis < 3; ++axis) {
            // Shift that keeps the pivot in place under scaling: with scale 2 and pivot 3 it is (1
            // - 2) * 3 = -3, and the pivot, scaled to 6, lands on 3 again.
            pivotTerm[axis] = (1.0 - scaling.ElementAt(axis, axis)) * mScalingPivot[axis];
        }
    }
    if ((mOffsetFlags & ScalingOffsetSet) != 0) {
        for (int axis = 0; axis < 3; ++axis) pivotTerm[axis] += mScalingOffset[axis];
    }
    if ((mOffsetFlags & RotationPivotSet) != 0) {
        // Turns about the pivot instead of the origin. With pivot (1, 0, 0), no scaling terms and
        // 90 degrees about Z, (-1, 0, 0) turns to (0, -1, 0) and the term becomes (1, -1, 0); the
        // pivot itself turns to (0, 1, 0), and adding the term brings it back to (1, 0, 0).
        FbxVec4 aroundPivot;
        for (int axis = 0; axis < 3; ++axis) aroundPivot[axis] = pivotTerm[axis] - mRotationPivot[axis];
        aroundPivot = rotation.TransformPoint(aroundPivot);
        for (int axis = 0; axis < 3; ++axis) pivotTerm[axis] = mRotationPivot[axis] + aroundPivot[axis];
    } else if ((mOffsetFlags & (ScalingOffsetSet | ScalingPivotSet)) != 0) {
        // The scaling terms lie inside the rotation, so they must be turned even without a
        // rotation pivot.
        pivotTerm = rotation.TransformPoint(pivotTerm);
    }
    if ((mOffsetFlags & RotationOffsetSet) != 0) {
        // Added after the turn, because the rotation offset lies outside the rotation.
        for (int axis = 0; axis < 3; ++axis) pivotTerm[axis] += mRotationOffset[axis];
    }
    FbxVec4 result(translation);
    for (int axis = 0; axis < 3; ++axis) result[axis] += pivotTerm[axis];
    return result;
}

FbxAffineMatrix FbxNodeTransformData::ComputeGlobalScaling(const FbxAffineMatrix& parentScaleShear,
                                                           const FbxAffineMatrix& scaling,
                                                           const FbxAffineMatrix& rotation,
                                                           const FbxVec4& parentScaling) const {
    // Translations go first; otherwise the products below would mix them into the result.
    const FbxAffineMatrix parent = WithoutTranslation(parentScaleShear);
    const FbxAffineMatrix local = WithoutTranslation(scaling);
    const FbxAffineMatrix turn = WithoutTranslation(rotation);
    switch (EffectiveInheritType()) {
        case InheritRSrs:
            // Re-expresses the parent's scaling in the node's turned axes. A parent scale of (2,
            // 1, 1) under a 90 degree turn about Z becomes (1, 2, 1); a local scale of (3, 1, 1)
            // then gives (3, 2, 1).
            return turn.Inverse().Multiply(parent).Multiply(turn).Multiply(local);
        case InheritRrs: {
            // Leaves just what the parent inherited: an accumulated (6, 1, 1) with an own scale of
            // (2, 1, 1) goes on as (3, 1, 1).
            const FbxAffineMatrix parentOwn = ScalingMatrix(parentScaling).Inverse();
            return turn.Inverse().Multiply(parent.Multiply(parentOwn)).Multiply(turn).Multiply(local);
        }
        default:
            // The node's rotation has no say here: (2, 1, 1) and (3, 1, 1) give (6, 1, 1) at any
            // angle.
            return parent.Multiply(local);
    }
}

FbxAffineMatrix FbxNodeTransformData::ComposeTransform(const FbxVec4& translation,
                                                       const FbxAffineMatrix& rotation,
                                                       const FbxAffineMatrix& scaling) const {
    if (EffectiveInheritType() == InheritRrSs) {
        FbxAffineMatrix result(rotation);
        // Overwrites any translation the rotation matrix holds, whereas the general product below
        // would add it in. Both ways agree for a rotation without translation.
        result.StoreTranslation(translation);
        return result.Multiply(scaling);
    }
    FbxAffineMatrix result;
    result.StoreTranslation(translation);
    return result.Multiply(rotation).Multiply(scaling);
}

}  // namespace vuvuvu
