// Baking a hierarchy's pivots into its translation, rotation and scaling. Every
// step keeps each node's local matrix as its evaluation computes it, so global
// transforms stay; the geometry and bind matrices move with the frames.

#include "vuvuvu/scenegraph/internal/FbxNodePivotConversion.h"

#include <cmath>

#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/internal/FbxPointerSet.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

namespace {

// An absolute bound, used per component on vectors and for the near-identity test on the geometry
// change.
constexpr double kPivotTolerance = 1e-6;

// Null until installed, and not owned: whoever installs one keeps it alive while conversions run.
// With none installed, the curve, geometry or pose step is skipped.
constinit FbxPivotCurveConverter* gCurveConverter = nullptr;
constinit FbxPivotGeometryEditor* gGeometryEditor = nullptr;
constinit FbxPivotPoseEditor* gPoseEditor = nullptr;

// Compares X, Y and Z only. The negated test makes a NaN count as a difference, where a plain
// greater-than would call it equal.
bool Differs(const FbxVec4& a, const FbxVec4& b) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!(std::fabs(a[axis] - b[axis]) <= kPivotTolerance)) return true;
    }
    return false;
}

FbxVec4 Without(const FbxVec4& a, const FbxVec4& b) {
    return {a.X() - b.X(), a.Y() - b.Y(), a.Z() - b.Z(), 0.0};
}

bool ReadSwitch(const FbxPropertyRef& property) {
    return FbxReadProperty<bool>(property, FbxValueType::Bool);
}

void WriteSwitch(const FbxPropertyRef& property, bool on) {
    FbxWriteProperty(property, FbxValueType::Bool, on);
}

}  // namespace

FbxPivotCurveConverter* FbxPivotCurveConverter::Installed() {
    return gCurveConverter;
}
void FbxPivotCurveConverter::Install(FbxPivotCurveConverter* converter) {
    gCurveConverter = converter;
}
FbxPivotGeometryEditor* FbxPivotGeometryEditor::Installed() {
    return gGeometryEditor;
}
void FbxPivotGeometryEditor::Install(FbxPivotGeometryEditor* editor) {
    gGeometryEditor = editor;
}
FbxPivotPoseEditor* FbxPivotPoseEditor::Installed() {
    return gPoseEditor;
}
void FbxPivotPoseEditor::Install(FbxPivotPoseEditor* editor) {
    gPoseEditor = editor;
}

// Turns local values evaluated under the source pivots into values that give the same local matrix
// under the destination's. Without resampling only the rotation offset changed, so adding the
// shift to the translation is enough; rotation and scaling stay as they are.
void FbxNodePivotConversion::Convert(FbxVec4& translation, FbxVec4& rotation, FbxVec4& scaling) const {
    if (!resample) {
        for (int axis = 0; axis < 3; ++axis) translation[axis] += translationShift[axis];
        return;
    }
    // Clamping comes first because the limits are switched off after a resampling conversion, so
    // their effect has to be in the values.
    source.ClampToLimits(clampTranslation, clampRotation, clampScaling, rotationSpaceForLimitOnly,
                         translation, rotation, scaling);
    FbxAffineMatrix scalingMatrix;
    scalingMatrix.ScaleRows(scaling);
    const FbxAffineMatrix turn = source.ComputeRotationMatrix(rotation, false);
    const FbxVec4 local = source.ComputeTranslation(translation, turn, scalingMatrix);
    rotation = destination.ComputeRotationAngles(turn, false);
    // What the destination's pivots alone add to the translation, found by evaluating it with a
    // zero translation. With a local X of 12 and a pivot part of 2 the new translation is 10,
    // which the destination brings back to 12.
    const FbxVec4 pivotPart = destination.ComputeTranslation(
        FbxVec4(), destination.ComputeRotationMatrix(rotation, false), scalingMatrix);
    for (int axis = 0; axis < 3; ++axis) translation[axis] = local[axis] - pivotPart[axis];
}

// The order matters: the destination is zeroed before anything is compared with it, the source is
// marked active so that its rotation offset and geometric transform count, and the source is
// zeroed only after the conversion has read it. Limits go last, since clamping still needs them.
void FbxNode::ZeroPivotSetAndConvertAnimation(double frameRate, bool keepPivots, bool resetLimits) {
    // Moving pivots into offsets first can spare a node the resampling, as a rotation offset is
    // only a translation shift. Pivots that are kept reach the comparison in place and are
    // resampled away when they differ from zero.
    if (!keepPivots) MovePivotsToOffsets(this, FbxVec4());
    ZeroPivotSetRecursive(FbxNodePivotSets::DestinationSet);
    StorePivotStateRecursive(FbxNodePivotSets::SourceSet, FbxNodePivotSets::SetActive);
    ConvertPivotAnimationRecursive(nullptr, FbxNodePivotSets::SourceSet, FbxNodePivotSets::DestinationSet,
                                   frameRate);
    ZeroPivotSetRecursive(FbxNodePivotSets::SourceSet);
    if (resetLimits) ClearLimitsRecursive();
}

void FbxNode::MovePivotsToOffsets(FbxNode* top, const FbxVec4& offset) {
    if (!top) return;
    constexpr PivotSet source = FbxNodePivotSets::SourceSet;
    struct Pending {
        FbxNode* node;
        FbxVec4 offset;
    };
    // Each node's frame moves by its own pivot; its children, expressed in that
    // frame, move the other way. A stack of its own: hierarchies can be deep.
    FbxDynArray<Pending> pending;
    pending.Append({top, offset});
    while (pending.Count() > 0) {
        const Pending item = pending[pending.Count() - 1];
        pending.RemoveAt(pending.Count() - 1);
        FbxNode& node = *item.node;
        FbxVec4 childOffset;
        const FbxVec4 rotationPivot = node.PivotRotationPivot(source);
        const FbxVec4 scalingOffset = node.PivotScalingOffset(source);
        // A node without a parent keeps its pivots and passes a zero offset on, even when the call
        // gave it one.
        if (node.GetParent() && (Differs(item.offset, FbxVec4()) || Differs(rotationPivot, FbxVec4()) ||
                                 Differs(scalingOffset, FbxVec4()))) {
            // The frame moves by the rotation pivot less the scaling offset. With rotation pivot X
            // 5, scaling offset 1 and scaling pivot 5, the shift is 4: the rotation offset grows
            // by 5, the scaling pivot becomes 1 and the children get -4. Both vectors were read
            // above, before the setters clear them.
            const FbxVec4 shift = Without(rotationPivot, scalingOffset);
            FbxVec4 rotationOffset = node.PivotRotationOffset(source);
            for (int axis = 0; axis < 3; ++axis)
                rotationOffset[axis] += rotationPivot[axis] + item.offset[axis];
            node.SetPivotRotationOffset(source, rotationOffset);
            node.SetPivotRotationPivot(source, FbxVec4());
            node.SetPivotScalingOffset(source, FbxVec4());
            node.SetPivotScalingPivot(source, Without(node.PivotScalingPivot(source), shift));
            node.SetPivotGeometricTranslation(source, Without(node.PivotGeometricTranslation(source), shift));
            childOffset = Without(FbxVec4(), shift);
            bool skinned = false;
            if (FbxPivotGeometryEditor* editor = FbxPivotGeometryEditor::Installed())
                skinned = editor->MoveBindMatrices(node, shift);
            FbxPivotPoseEditor* poses = FbxPivotPoseEditor::Installed();
            // Pose entries follow the node only when its bind matrices were moved, so the two stay
            // in step.
            if (skinned && poses) poses->MoveNodeEntries(node, shift);
        }
        // Children are queued even when this node did not change, because each may have pivots of
        // its own.
        for (int32_t i = node.GetChildCount() - 1; i >= 0; --i) {
            if (FbxNode* child = node.ChildAt(i)) pending.Append({child, childOffset});
        }
    }
}

void FbxNode::ZeroPivotSetRecursive(PivotSet set) {
    FbxDynArray<FbxNode*> nodes;
    nodes.Append(this);
    CollectDescendants(nodes);
    const FbxVec4 zero;
    for (FbxNode* node : nodes) {
        node->SetPivotRotationOrder(set, 0);
        node->SetPivotRotationPivot(set, zero);
        node->SetPivotScalingPivot(set, zero);
        node->SetPivotRotationOffset(set, zero);
        node->SetPivotScalingOffset(set, zero);
        node->SetPivotGeometricTranslation(set, zero);
        node->SetPivotGeometricRotation(set, zero);
        node->SetPivotGeometricScaling(set, FbxVec4(1.0, 1.0, 1.0, 0.0));
        node->SetPivotQuaternionInterpolation(set, 0);
        // They then only express where the rotation limits hold.
        if (!node->PivotRotationSpaceForLimitOnly(set)) {
            node->SetPivotPreRotation(set, zero);
            node->SetPivotPostRotation(set, zero);
        }
        FbxPivotGeometryEditor* editor = FbxPivotGeometryEditor::Installed();
        if (FbxNodeAttribute* geometry = node->GetGeometry(); geometry && editor)
            editor->ResetPivot(*geometry);
    }
}

// The set of processed geometry spans the whole walk, so geometry shared by nodes in different
// branches is moved once per call.
void FbxNode::ConvertPivotAnimationRecursive(FbxObject* stack, PivotSet source, PivotSet destination,
                                             double frameRate) {
    FbxPointerSet processedGeometry;
    FbxDynArray<FbxNode*> nodes;
    nodes.Append(this);
    CollectDescendants(nodes);
    for (FbxNode* node : nodes)
        node->ConvertPivotAnimation(stack, source, destination, frameRate, processedGeometry);
}

// Both sides start as full copies of the node's transform data, which brings the limits along, and
// then take their own set's pivots on top. Resampling is asked for when a compared value differs;
// the rotation offset is left out of the comparison because it only adds to the translation, which
// the shift covers.
FbxNodePivotConversion FbxNode::ConfigurePivotConversion(PivotSet source, PivotSet destination,
                                                         double frameRate) const {
    FbxNodePivotConversion conversion;
    conversion.source = TransformData();
    conversion.destination = TransformData();
    mPivots.StoreSetInto(source, conversion.source);
    mPivots.StoreSetInto(destination, conversion.destination);
    const FbxNodePivotSet::Vector compared[] = {FbxNodePivotSet::RotationPivot, FbxNodePivotSet::ScalingPivot,
                                                FbxNodePivotSet::ScalingOffset, FbxNodePivotSet::PreRotation,
                                                FbxNodePivotSet::PostRotation};
    bool differs = PivotRotationOrder(source) != PivotRotationOrder(destination) ||
                   PivotQuaternionInterpolation(source) != PivotQuaternionInterpolation(destination);
    for (FbxNodePivotSet::Vector which : compared)
        differs = differs || Differs(mPivots.Vector(source, which), mPivots.Vector(destination, which));
    conversion.resample = differs;
    // A set's rotation offset counts only while the set is active.
    const auto activeOffset = [&](PivotSet set) {
        return PivotState(set) == FbxNodePivotSets::SetActive ? PivotRotationOffset(set) : FbxVec4();
    };
    conversion.translationShift = Without(activeOffset(source), activeOffset(destination));
    // StoreSetInto copied each set's offset whatever its state, so it is replaced here by the one
    // that counts, zero for an inactive set.
    conversion.source.StoreRotationOffset(activeOffset(source));
    conversion.destination.StoreRotationOffset(activeOffset(destination));
    conversion.clampTranslation = ReadSwitch(TranslationActive);
    conversion.clampRotation = ReadSwitch(RotationActive);
    conversion.clampScaling = ReadSwitch(ScalingActive);
    conversion.rotationSpaceForLimitOnly = PivotRotationSpaceForLimitOnly(FbxNodePivotSets::SourceSet);
    // The limits go once the conversion is done, and with them the rotation
    // space that an active rotation limit brings.
    if (differs) conversion.destination.RotationLimits().Activate(false);
    // A rate of 25 gives 0.04 seconds; zero, negative or non-finite rates give 0 instead of
    // dividing.
    conversion.samplePeriodSeconds = std::isfinite(frameRate) && frameRate > 0.0 ? 1.0 / frameRate : 0.0;
    return conversion;
}

void FbxNode::ConvertPivotGeometry(PivotSet source, PivotSet destination, FbxPointerSet& processed) {
    FbxNodeAttribute* geometry = GetGeometry();
    FbxPivotGeometryEditor* editor = FbxPivotGeometryEditor::Installed();
    // A geometry that several nodes share moves once, with the first of them.
    if (!geometry || !editor || !processed.Insert(geometry)) return;
    const auto geometric = [&](PivotSet set) {
        if (PivotState(set) != FbxNodePivotSets::SetActive) return FbxAffineMatrix();
        return FbxAffineMatrix::FromTRS(PivotGeometricTranslation(set), PivotGeometricRotation(set),
                                        PivotGeometricScaling(set));
    };
    // The points end where the node put them: under the destination's
    // geometric transform they must land where the source's put them.
    const FbxAffineMatrix change = geometric(destination).Inverse().Multiply(geometric(source));
    // An inactive set counts as identity. With the destination inactive and a source geometric
    // translation of Y 2, the change moves points by 2 along Y. A near-identity change leaves the
    // points unwritten.
    if (!change.IsNearIdentity(kPivotTolerance)) editor->MovePoints(*geometry, change);
}

void FbxNode::ConvertPivotAnimation(FbxObject* stack, PivotSet source, PivotSet destination, double frameRate,
                                    FbxPointerSet& processedGeometry) {
    // Needed before configuring, which reads the active switches from the properties and not from
    // the transform data.
    SyncPropertiesFromTransformData();
    const FbxNodePivotConversion conversion = ConfigurePivotConversion(source, destination, frameRate);
    ConvertPivotGeometry(source, destination, processedGeometry);
    const bool shifts = Differs(conversion.translationShift, FbxVec4());
    // The geometry has been handled by now, since it may need moving even when curves and values
    // do not.
    if (!conversion.resample && !shifts) return;

    bool translationConverted = false;
    if (FbxPivotCurveConverter* curves = FbxPivotCurveConverter::Installed())
        translationConverted = curves->ConvertCurves(*this, stack, conversion);
    // The properties' own values are converted only for a null stack; with a stack given, only the
    // curve converter acts.
    if (!stack) {
        FbxVec4 values[3] = {FbxReadVectorProperty(LclTranslation), FbxReadVectorProperty(LclRotation),
                             FbxReadVectorProperty(LclScaling)};
        const FbxVec4 translation = values[0];
        conversion.Convert(values[0], values[1], values[2]);
        translationConverted = translationConverted || Differs(values[0], translation);
        FbxWriteVectorProperty(LclTranslation, values[0]);
        FbxWriteVectorProperty(LclRotation, values[1]);
        FbxWriteVectorProperty(LclScaling, values[2]);
    }
    if (!conversion.resample) return;
    // The switches are turned off only after resampling, whose values are already clamped; an
    // active limit would clamp the new values again, now in the destination's terms.
    if (translationConverted) WriteSwitch(TranslationActive, false);
    if (Differs(PivotPreRotation(source), PivotPreRotation(destination)) ||
        Differs(PivotPostRotation(source), PivotPostRotation(destination))) {
        ActivateRotationSettings(false);
    } else {
        WriteSwitch(RotationActive, false);
    }
    WriteSwitch(ScalingActive, false);
}

// Clears the three active switches and the per-axis ones, and gives the ranges neutral values:
// zero for translation and rotation, one for scaling.
void FbxNode::ClearLimitsRecursive() {
    FbxDynArray<FbxNode*> nodes;
    nodes.Append(this);
    CollectDescendants(nodes);
    const FbxVec4 zero;
    const FbxVec4 one(1.0, 1.0, 1.0, 0.0);
    for (FbxNode* node : nodes) {
        const FbxPropertyRef switches[] = {
            node->TranslationActive, node->RotationActive,  node->ScalingActive,   node->TranslationMinX,
            node->TranslationMinY,   node->TranslationMinZ, node->TranslationMaxX, node->TranslationMaxY,
            node->TranslationMaxZ,   node->RotationMinX,    node->RotationMinY,    node->RotationMinZ,
            node->RotationMaxX,      node->RotationMaxY,    node->RotationMaxZ,    node->ScalingMinX,
            node->ScalingMinY,       node->ScalingMinZ,     node->ScalingMaxX,     node->ScalingMaxY,
            node->ScalingMaxZ};
        for (const FbxPropertyRef& property : switches) WriteSwitch(property, false);
        FbxWriteVectorProperty(node->TranslationMin, zero);
        FbxWriteVectorProperty(node->TranslationMax, zero);
        FbxWriteVectorProperty(node->RotationMin, zero);
        FbxWriteVectorProperty(node->RotationMax, zero);
        FbxWriteVectorProperty(node->ScalingMin, one);
        FbxWriteVectorProperty(node->ScalingMax, one);
        // The writes above went to properties, so the transform data would keep the old limits
        // without this.
        node->SyncTransformDataFromProperties();
    }
}

}  // namespace vuvuvu
