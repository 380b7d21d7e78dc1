#pragma once
// A node's two pivot sets: the source set (0), which describes the node as read
// and drives its evaluation, and the destination set (1), the target of a pivot
// conversion. Each holds rotation offset and pivot, pre- and post-rotation,
// scaling offset and pivot, the geometric transform, the rotation order, the
// quaternion interpolation mode and the rotation-space-for-limit-only flag.
// Every write to the source set is mirrored into the node's transform data.
//
// A set that has only ever been given default values has no record of its own:
// its getters read the defaults, and nothing is allocated for the many nodes of
// a scene that carry no pivots.

#include <cstdint>

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/scenegraph/FbxNodeTransformData.h"

namespace vuvuvu {

// The values of one pivot set; a vector never written reads its default.
class FbxNodePivotSet {
public:
    enum Vector : int32_t {
        RotationOffset,
        RotationPivot,
        PreRotation,
        PostRotation,
        ScalingOffset,
        ScalingPivot,
        GeometricTranslation,
        GeometricRotation,
        GeometricScaling,
        VectorCount,
    };

    // (0, 0, 0), except (1, 1, 1) for the geometric scaling.
    static FbxVec4 DefaultVector(Vector which);

    FbxVec4 Get(Vector which) const { return Has(which) ? mVectors[which] : DefaultVector(which); }
    bool Has(Vector which) const { return (mPresent & (1u << which)) != 0; }
    void Store(Vector which, const FbxVec4& value);

    int32_t RotationOrder() const { return mRotationOrder; }
    bool RotationSpaceForLimitOnly() const { return mRotationSpaceForLimitOnly; }
    int32_t QuaternionInterpolation() const { return mQuaternionInterpolation; }
    void SetRotationOrder(int32_t order) { mRotationOrder = order; }
    void SetRotationSpaceForLimitOnly(bool limitOnly) { mRotationSpaceForLimitOnly = limitOnly; }
    void SetQuaternionInterpolation(int32_t mode) { mQuaternionInterpolation = mode; }

    // Every vector back to its default; order, flag and interpolation 0.
    void Clear() { *this = FbxNodePivotSet(); }

private:
    FbxVec4 mVectors[VectorCount];
    uint16_t mPresent = 0;
    int32_t mRotationOrder = 0;
    bool mRotationSpaceForLimitOnly = false;
    int32_t mQuaternionInterpolation = 0;
};

class FbxNodePivotSets {
public:
    enum Set : int32_t {
        SourceSet = 0,
        DestinationSet = 1,
    };
    // The state a node keeps for each set. The pivot conversion counts a set's
    // rotation offset only while the set is active.
    enum State : int32_t {
        SetActive = 0,
        SetInactive = 1,
    };

    FbxNodePivotSets() = default;
    FbxNodePivotSets(const FbxNodePivotSets&) = delete;
    FbxNodePivotSets& operator=(const FbxNodePivotSets&) = delete;

    // Made on first write: until then the node reads one shared record of defaults,
    // and the many nodes of a scene that are never evaluated carry none.
    FbxNodeTransformData& TransformData();
    const FbxNodeTransformData& TransformData() const;

    // The set's values, the all-default record while the set has none of its own.
    // A set number other than 0 or 1 reads as that default record too.
    const FbxNodePivotSet& Record(Set set) const;
    // Whether no value other than a default has been written since construction or Clear.
    bool IsUnchanged(Set set) const { return IsValid(set) ? mUnchanged[set] : true; }
    State PivotState(Set set) const { return IsValid(set) ? mStates[set] : SetInactive; }

    FbxVec4 Vector(Set set, FbxNodePivotSet::Vector which) const { return Record(set).Get(which); }
    int32_t RotationOrder(Set set) const { return Record(set).RotationOrder(); }
    int32_t QuaternionInterpolation(Set set) const { return Record(set).QuaternionInterpolation(); }
    bool RotationSpaceForLimitOnly(Set set) const { return Record(set).RotationSpaceForLimitOnly(); }

    // A default value written to an unchanged set stores nothing. For the source
    // set, the transform data takes the value in every case (the geometric
    // transform is not part of it). Set numbers other than 0 or 1 change nothing.
    void SetVector(Set set, FbxNodePivotSet::Vector which, const FbxVec4& value);
    // The order is kept as given (6, spheric, included); the source set's transform
    // data keeps only the Euler orders.
    void SetRotationOrder(Set set, int32_t order);
    void SetQuaternionInterpolation(Set set, int32_t mode);
    // Always makes the set changed.
    void SetRotationSpaceForLimitOnly(Set set, bool limitOnly);
    // SetInactive is ignored: a set once made active stays so until Clear.
    void StorePivotState(Set set, State state);

    // The set's rotation order and flag and its six offset, pivot and rotation
    // vectors into the transform data; the evaluator of the destination set loads
    // it and then loads the source set back.
    void LoadIntoTransformData(Set set);
    // The same values into other transform data, leaving this one alone.
    void StoreSetInto(Set set, FbxNodeTransformData& data) const;
    // Both sets unchanged and inactive, their records (kept allocated) cleared.
    void Clear();
    // The set's own record, when it has one, back to defaults; whether the set
    // counts as changed and its state stay.
    void ClearRecord(Set set);

private:
    static bool IsValid(Set set) { return set == SourceSet || set == DestinationSet; }
    // The set's own record, made on first need; the set stops being unchanged.
    FbxNodePivotSet& WritableRecord(Set set);

    FbxOwned<FbxNodeTransformData> mTransformData;
    FbxOwned<FbxNodePivotSet> mRecords[2];
    State mStates[2] = {SetInactive, SetInactive};
    bool mUnchanged[2] = {true, true};
};

}  // namespace vuvuvu
