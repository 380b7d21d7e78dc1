#pragma once
// Turning a node's pivots into plain translation, rotation and scaling: what one
// node's conversion needs to know, and what it asks of the layers above the
// scene graph. Animation rewrites the curves, geometry moves control points and
// bind matrices, poses move their entries; each implements its interface and
// installs it when it registers. Without one, that part of the conversion is
// left out.

#include <cstdint>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/scenegraph/FbxNodeTransformData.h"

namespace vuvuvu {

class FbxNode;
class FbxNodeAttribute;
class FbxObject;

// One node's conversion from the transform data it evaluates with now to the
// data it will evaluate with afterwards. Local values converted by it give the
// same local matrix, rotation and scaling under the destination as the
// originals under the source: a node's global matrix, and its children's, stay.
struct FbxNodePivotConversion {
    FbxNodeTransformData source;
    FbxNodeTransformData destination;
    // The node's "TranslationActive", "RotationActive" and "ScalingActive" now:
    // converted values are clamped as evaluation clamps them, since the limits
    // are switched off once the pivots are gone.
    bool clampTranslation = false;
    bool clampRotation = false;
    bool clampScaling = false;
    // The source set's flag: rotation limits then apply in rotation space.
    bool rotationSpaceForLimitOnly = false;
    // Between two samples of a resampled curve; 0 samples at the keys only.
    double samplePeriodSeconds = 0.0;
    // Whether the rotation pivot, scaling pivot or offset, pre- or post-rotation,
    // rotation order or interpolation mode differ: the curves must be resampled.
    // Otherwise only a change of rotation offset moves the translation.
    bool resample = false;
    FbxVec4 translationShift;

    // Source values in, destination values out.
    void Convert(FbxVec4& translation, FbxVec4& rotation, FbxVec4& scaling) const;
};

// Implemented by animation.
class FbxPivotCurveConverter {
public:
    static FbxPivotCurveConverter* Installed();
    static void Install(FbxPivotCurveConverter* converter);
    // Rewrites the node's "Lcl Translation", "Lcl Rotation" and "Lcl Scaling"
    // curves on each layer of the stack, of every stack of the node's scene for
    // null. True when any translation curve changed.
    virtual bool ConvertCurves(FbxNode& node, FbxObject* stack, const FbxNodePivotConversion& conversion) = 0;

protected:
    ~FbxPivotCurveConverter() = default;
};

// Implemented by geometry.
class FbxPivotGeometryEditor {
public:
    static FbxPivotGeometryEditor* Installed();
    static void Install(FbxPivotGeometryEditor* editor);
    // The geometry's pivot back to identity, its points left where they are.
    virtual void ResetPivot(FbxNodeAttribute& geometry) = 0;
    // The change applied to the geometry's points, shapes and normals.
    virtual void MovePoints(FbxNodeAttribute& geometry, const FbxAffineMatrix& change) = 0;
    // The node's frame moved by shift in its own coordinates: the bind matrices
    // that hold the node's global transform follow (the link matrix of every
    // cluster linked to it, the mesh matrix of every cluster of its skins).
    // True when the node's geometry is skinned.
    virtual bool MoveBindMatrices(FbxNode& node, const FbxVec4& shift) = 0;

protected:
    ~FbxPivotGeometryEditor() = default;
};

// Implemented by poses.
class FbxPivotPoseEditor {
public:
    static FbxPivotPoseEditor* Installed();
    static void Install(FbxPivotPoseEditor* editor);
    // The node's entries in every pose of its scene, for its frame moved by shift.
    virtual void MoveNodeEntries(FbxNode& node, const FbxVec4& shift) = 0;

protected:
    ~FbxPivotPoseEditor() = default;
};

}  // namespace vuvuvu
