// The limits helper's defaults taken from a pose, for writers of formats that
// keep a bone's rest orientation in its limits.

#include <cmath>

#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeLimitsHelper.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace vuvuvu {

namespace {

// The kinds of child a node prefers as its bone axis.
enum class ChildKind { eMarker, eSkeleton, eRootSkeleton, eNoAttribute, eOther };

ChildKind KindOf(const FbxNode& node) {
    if (!node.GetNodeAttribute()) return ChildKind::eNoAttribute;
    if (node.MarkerAttribute()) return ChildKind::eMarker;
    if (const FbxSkeleton* skeleton = node.GetSkeleton()) {
        return skeleton->SkeletonType() == FbxSkeleton::eRoot ? ChildKind::eRootSkeleton
                                                              : ChildKind::eSkeleton;
    }
    return ChildKind::eOther;
}

struct Longest {
    FbxVec4 vector;
    double length = 0.0;
    bool any = false;

    void Offer(const FbxVec4& candidate, double candidateLength) {
        if (any && candidateLength <= length) return;
        vector = candidate;
        length = candidateLength;
        any = true;
    }
};

// The rotation part of a global matrix, rows normalised, translation dropped.
FbxAffineMatrix RotationOf(const FbxAffineMatrix& global) {
    FbxAffineMatrix rotation;
    for (int row = 0; row < 3; ++row) {
        FbxVec4 axis = global.RowAt(row);
        axis[3] = 0.0;
        if (axis.Normalise3() == 0.0) axis = FbxAffineMatrix().RowAt(row);
        rotation.StoreRow(row, axis);
    }
    return rotation;
}

FbxVec4 Direction(FbxVec4 vector) {
    vector[3] = 0.0;
    vector.Normalise3();
    return vector;
}

bool NearlyParallel(const FbxVec4& a, const FbxVec4& b) {
    return a.Cross3(b).Length3() < 1e-9;
}

// A frame whose X axis is the direction, its Y axis as close to the reference as
// the direction allows.
FbxAffineMatrix FrameAlong(const FbxVec4& direction, const FbxVec4& reference) {
    const FbxVec4 x = Direction(direction);
    FbxVec4 z = Direction(x.Cross3(reference));
    FbxVec4 y = Direction(z.Cross3(x));
    z[3] = 0.0;
    y[3] = 0.0;
    return FbxAffineMatrix(x, y, z, FbxVec4(0.0, 0.0, 0.0, 1.0));
}

}  // namespace

FbxVec4 FbxNodeLimitsHelper::BoneAxisVector(const FbxNode& node, const FbxNodePoseSource& pose) {
    Longest overall, markers, skeletons, rootSkeletons, bare;
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        const FbxNode* child = node.ChildAt(i);
        const FbxVec4 v = pose.LocalTranslation(*child);
        const double length = v.Length3();
        overall.Offer(v, length);
        switch (KindOf(*child)) {
            case ChildKind::eMarker:
                markers.Offer(v, length);
                break;
            case ChildKind::eSkeleton:
                skeletons.Offer(v, length);
                break;
            case ChildKind::eRootSkeleton:
                rootSkeletons.Offer(v, length);
                break;
            case ChildKind::eNoAttribute:
                bare.Offer(v, length);
                break;
            case ChildKind::eOther:
                break;
        }
    }
    const Longest* preferred = nullptr;
    switch (KindOf(node)) {
        case ChildKind::eMarker:
            preferred = &markers;
            break;
        case ChildKind::eSkeleton:
            preferred = &skeletons;
            break;
        case ChildKind::eRootSkeleton:
            preferred = &rootSkeletons;
            break;
        case ChildKind::eNoAttribute:
            preferred = &bare;
            break;
        case ChildKind::eOther:
            break;
    }
    if (preferred && preferred->length > 0.0) return preferred->vector;
    if (overall.length > 0.0) return overall.vector;

    Longest farthest;
    const int32_t count = pose.ControlPointCount(node);
    for (int32_t i = 0; i < count; ++i) {
        const FbxVec4 point = pose.ControlPointAt(node, i);
        farthest.Offer(point, point.Length3());
    }
    if (!farthest.any) return FbxVec4();
    return FbxVec4(farthest.vector.X(), farthest.vector.Y(), farthest.vector.Z(), 0.0);
}

void FbxNodeLimitsHelper::ComputeDefaultsFromPose(const FbxNodePoseSource& pose) {
    if (!mNode) return;
    const FbxNode* parent = mNode->GetParent();
    if (!parent) return;
    if (!IsAuto(eTranslation) && !IsAuto(eRotation) && !IsAuto(eScaling)) return;

    if (IsAuto(eTranslation)) {
        const FbxVec4 translation = pose.LocalTranslation(*mNode);
        SetMinVector(eTranslation, translation);
        SetMaxVector(eTranslation, translation);
    }
    if (IsAuto(eRotation)) {
        const FbxAffineMatrix global = pose.GlobalTransform(*mNode);
        const FbxAffineMatrix parentGlobal = pose.GlobalTransform(*parent);
        const FbxAffineMatrix rotation = RotationOf(global);
        const FbxAffineMatrix parentRotation = RotationOf(parentGlobal);
        const FbxVec4 axis = BoneAxisVector(*mNode, pose);
        const FbxVec4 offset = global.ExtractTranslation().Difference(parentGlobal.ExtractTranslation());
        const double axisLength = axis.Length3();
        const double offsetLength = offset.Length3();

        // The frame in global space: X along the bone axis, turned about it so
        // that Y leans towards the parent-to-node offset, else the node's own Y.
        FbxAffineMatrix frame = rotation;
        if (axisLength > 0.0) {
            const FbxVec4 globalAxis = rotation.TransformPoint(FbxVec4(axis.X(), axis.Y(), axis.Z(), 0.0));
            FbxVec4 reference = rotation.RowAt(1);
            if (offsetLength > 0.0 && !NearlyParallel(globalAxis, offset)) {
                reference = offset;
            } else if (NearlyParallel(globalAxis, reference)) {
                reference = rotation.RowAt(2);
            }
            frame = FrameAlong(globalAxis, reference);
        }
        // A global rotation is the parent's applied after the local one, so the
        // frame relative to the parent is the parent's inverse after the frame,
        // and what remains of the node's rotation the frame's inverse after it.
        SetDefaultValue(eRotation, parentRotation.Transposed().Multiply(frame).RotationToEulerXYZ());
        SetAxisRotation(frame.Transposed().Multiply(rotation).RotationToEulerXYZ());
        mFactor = axisLength;
        SetRotationTypeEuler(offsetLength > 0.0);
    }
    if (IsAuto(eScaling)) {
        const FbxVec4 scaling = pose.LocalScaling(*mNode);
        SetMinVector(eScaling, scaling);
        SetMaxVector(eScaling, scaling);
    }
}

}  // namespace vuvuvu
