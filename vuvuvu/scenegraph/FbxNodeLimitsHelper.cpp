/*
 * Presents a node's translation, rotation and scaling limits through one set of calls selected by
 * kind. Limits picks the node's own limit object and the other calls read or write through it, so
 * no limit values are held here. Rotation defaults, axis rotation and rotation type instead go to
 * the node's source pivot set. Without a node, setters do nothing and getters return fallback
 * values.
 */
#include "vuvuvu/scenegraph/FbxNodeLimitsHelper.h"

#include <limits>

#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxRotationOrder.h"

namespace vuvuvu {

namespace {

constexpr FbxNode::PivotSet kSourceSet = FbxNodePivotSets::SourceSet;
constexpr int32_t kSphericXYZ = FbxRotationOrder::SphericXYZ;

}  // namespace

// Null means no node or an unknown kind, so callers must test the result. Otherwise the pointer
// refers into the node and is valid only as long as the node.
FbxTransformLimits* FbxNodeLimitsHelper::Limits(int32_t kind) const {
    if (!mNode) return nullptr;
    switch (kind) {
        case eTranslation:
            return &mNode->TranslationLimits();
        case eRotation:
            return &mNode->RotationLimits();
        case eScaling:
            return &mNode->ScalingLimits();
        default:
            return nullptr;
    }
}

bool FbxNodeLimitsHelper::IsAuto(int32_t kind) const {
    const FbxTransformLimits* limits = Limits(kind);
    // Automatic is the inverse of active limits, and also the answer when there are no limits to
    // ask.
    return !limits || !limits->IsActive();
}

void FbxNodeLimitsHelper::SetAuto(int32_t kind, bool automatic) {
    FbxTransformLimits* limits = Limits(kind);
    if (!limits) return;
    limits->Activate(!automatic);
    // Manual rotation limits also turn on the limit-only rotation space of the source set.
    // Returning to automatic leaves that setting as it is.
    if (kind == eRotation && !automatic) mNode->SetPivotRotationSpaceForLimitOnly(kSourceSet, true);
}

bool FbxNodeLimitsHelper::HasAxisLimits(int32_t kind) const {
    const FbxTransformLimits* limits = Limits(kind);
    return limits && limits->HasAxisLimits();
}

void FbxNodeLimitsHelper::SetAxisLimitsEnabled(int32_t kind, bool enabled) {
    FbxTransformLimits* limits = Limits(kind);
    // When the state already matches, the separate minimum and maximum flags are left untouched;
    // otherwise all six are set alike.
    if (!limits || limits->HasAxisLimits() == enabled) return;
    limits->SetMinActive(enabled, enabled, enabled);
    limits->SetMaxActive(enabled, enabled, enabled);
}

FbxVec4 FbxNodeLimitsHelper::MinVector(int32_t kind) const {
    const FbxTransformLimits* limits = Limits(kind);
    return limits ? limits->MinVector() : FbxVec4();
}

FbxVec4 FbxNodeLimitsHelper::MaxVector(int32_t kind) const {
    const FbxTransformLimits* limits = Limits(kind);
    return limits ? limits->MaxVector() : FbxVec4();
}

void FbxNodeLimitsHelper::SetMinVector(int32_t kind, const FbxVec4& vector) {
    if (FbxTransformLimits* limits = Limits(kind)) limits->SetMin(vector);
}

void FbxNodeLimitsHelper::SetMaxVector(int32_t kind, const FbxVec4& vector) {
    if (FbxTransformLimits* limits = Limits(kind)) limits->SetMax(vector);
}

FbxVec4 FbxNodeLimitsHelper::DefaultValue(int32_t kind) const {
    // For rotation the default is the pre-rotation; for other kinds it is the minimum, matching
    // what SetDefaultValue writes.
    if (kind == eRotation) return mNode ? mNode->PivotPreRotation(kSourceSet) : FbxVec4();
    return MinVector(kind);
}

void FbxNodeLimitsHelper::SetDefaultValue(int32_t kind, const FbxVec4& vector) {
    if (kind == eRotation) {
        if (mNode) mNode->SetPivotPreRotation(kSourceSet, vector);
        return;
    }
    // Both bounds get the same vector, so a default of (1, 2, 3) narrows the range to that one
    // point and replaces earlier bounds.
    SetMinVector(kind, vector);
    SetMaxVector(kind, vector);
}

FbxVec4 FbxNodeLimitsHelper::AxisRotation() const {
    return mNode ? mNode->PivotPostRotation(kSourceSet) : FbxVec4();
}

void FbxNodeLimitsHelper::SetAxisRotation(const FbxVec4& rotation) {
    if (mNode) mNode->SetPivotPostRotation(kSourceSet, rotation);
}

bool FbxNodeLimitsHelper::IsRotationTypeSpheric() const {
    return mNode && mNode->PivotRotationOrder(kSourceSet) == kSphericXYZ;
}

void FbxNodeLimitsHelper::SetRotationTypeEuler(bool euler) {
    // Choosing Euler sets the XYZ order, whatever Euler order was there before.
    if (mNode) mNode->SetPivotRotationOrder(kSourceSet, euler ? FbxRotationOrder::EulerXYZ : kSphericXYZ);
}

int32_t FbxNarrowToInt32(int64_t value) {
    // Values that don't fit become 0 instead of being cut: 2147483647 is kept, 2147483648 gives 0.
    // A caller can't tell that from a real 0.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(value);
}

}  // namespace vuvuvu
