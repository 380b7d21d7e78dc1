/*
 * Keeps a node's source and destination pivot sets and mirrors source writes into its transform
 * data. Records and the transform data are allocated on the first write that needs them; until
 * then reads get shared defaults. Writing a default vector or rotation order to an unchanged set
 * makes no record, yet still updates the transform data for the source set. StoreSetInto lays a
 * whole set over given transform data.
 */
#include "vuvuvu/scenegraph/FbxNodePivotSets.h"

namespace vuvuvu {

namespace {

const FbxNodePivotSet kDefaultRecord;

bool Equals3(const FbxVec4& a, const FbxVec4& b) {
    return a.X() == b.X() && a.Y() == b.Y() && a.Z() == b.Z();
}

}  // namespace

FbxVec4 FbxNodePivotSet::DefaultVector(Vector which) {
    return which == GeometricScaling ? FbxVec4(1.0, 1.0, 1.0, 0.0) : FbxVec4();
}

void FbxNodePivotSet::Store(Vector which, const FbxVec4& value) {
    mVectors[which] = value;
    // The bit is set even when the value is the default, so presence tells that a value was
    // stored.
    mPresent = static_cast<uint16_t>(mPresent | (1u << which));
}

FbxNodeTransformData& FbxNodePivotSets::TransformData() {
    if (!mTransformData) mTransformData = FbxMakeOwned<FbxNodeTransformData>();
    return *mTransformData;
}

const FbxNodeTransformData& FbxNodePivotSets::TransformData() const {
    static const FbxNodeTransformData defaults;
    // A reference taken before the first write points to the shared defaults and does not follow
    // later changes.
    return mTransformData ? *mTransformData : defaults;
}

const FbxNodePivotSet& FbxNodePivotSets::Record(Set set) const {
    if (IsValid(set) && mRecords[set]) return *mRecords[set];
    return kDefaultRecord;
}

// Indexes without checking, so callers test the set first. From here on default values are stored
// as well.
FbxNodePivotSet& FbxNodePivotSets::WritableRecord(Set set) {
    mUnchanged[set] = false;
    if (!mRecords[set]) mRecords[set] = FbxMakeOwned<FbxNodePivotSet>();
    return *mRecords[set];
}

void FbxNodePivotSets::SetVector(Set set, FbxNodePivotSet::Vector which, const FbxVec4& value) {
    if (!IsValid(set)) return;
    if (!mUnchanged[set] || !Equals3(value, FbxNodePivotSet::DefaultVector(which))) {
        WritableRecord(set).Store(which, value);
    }
    if (set != SourceSet) return;
    switch (which) {
        case FbxNodePivotSet::RotationOffset:
            TransformData().StoreRotationOffset(value);
            break;
        case FbxNodePivotSet::RotationPivot:
            TransformData().StoreRotationPivot(value);
            break;
        case FbxNodePivotSet::PreRotation:
            TransformData().StorePreRotation(value);
            break;
        case FbxNodePivotSet::PostRotation:
            TransformData().StorePostRotation(value);
            break;
        case FbxNodePivotSet::ScalingOffset:
            TransformData().StoreScalingOffset(value);
            break;
        case FbxNodePivotSet::ScalingPivot:
            TransformData().StoreScalingPivot(value);
            break;
        // The geometric vectors are not mirrored into the transform data and stay in the record.
        default:
            break;
    }
}

void FbxNodePivotSets::SetRotationOrder(Set set, int32_t order) {
    if (!IsValid(set)) return;
    if (!mUnchanged[set] || order != 0) WritableRecord(set).SetRotationOrder(order);
    if (set == SourceSet) TransformData().StoreRotationOrder(order);
}

void FbxNodePivotSets::SetQuaternionInterpolation(Set set, int32_t mode) {
    if (!IsValid(set)) return;
    if (!mUnchanged[set] || mode != 0) WritableRecord(set).SetQuaternionInterpolation(mode);
}

void FbxNodePivotSets::SetRotationSpaceForLimitOnly(Set set, bool limitOnly) {
    if (!IsValid(set)) return;
    // Unlike the other setters, this makes a record even for false on an unchanged set.
    WritableRecord(set).SetRotationSpaceForLimitOnly(limitOnly);
    if (set == SourceSet) TransformData().StoreRotationSpaceForLimitOnly(limitOnly);
}

void FbxNodePivotSets::StorePivotState(Set set, State state) {
    // Inactive is ignored, so this call cannot deactivate a set; Clear does.
    if (!IsValid(set) || state == SetInactive) return;
    mStates[set] = state;
}

void FbxNodePivotSets::LoadIntoTransformData(Set set) {
    StoreSetInto(set, TransformData());
}

void FbxNodePivotSets::StoreSetInto(Set set, FbxNodeTransformData& data) const {
    if (!IsValid(set)) return;
    // A set without a record writes its defaults over the data. Geometric vectors and quaternion
    // interpolation are not carried.
    const FbxNodePivotSet& record = Record(set);
    data.StoreRotationOrder(record.RotationOrder());
    data.StoreRotationSpaceForLimitOnly(record.RotationSpaceForLimitOnly());
    data.StoreRotationOffset(record.Get(FbxNodePivotSet::RotationOffset));
    data.StoreRotationPivot(record.Get(FbxNodePivotSet::RotationPivot));
    data.StorePreRotation(record.Get(FbxNodePivotSet::PreRotation));
    data.StorePostRotation(record.Get(FbxNodePivotSet::PostRotation));
    data.StoreScalingOffset(record.Get(FbxNodePivotSet::ScalingOffset));
    data.StoreScalingPivot(record.Get(FbxNodePivotSet::ScalingPivot));
}

// State and the unchanged mark are left alone, unlike in Clear.
void FbxNodePivotSets::ClearRecord(Set set) {
    if (IsValid(set) && mRecords[set]) mRecords[set]->Clear();
}

void FbxNodePivotSets::Clear() {
    for (int set = SourceSet; set <= DestinationSet; ++set) {
        mUnchanged[set] = true;
        mStates[set] = SetInactive;
        // The record is emptied but kept for reuse, and the transform data is not touched.
        if (mRecords[set]) mRecords[set]->Clear();
    }
}

}  // namespace vuvuvu
