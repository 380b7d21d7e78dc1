#pragma once
// The base of meshes, NURBS, patches, lines, boundaries, trim surfaces and
// subdivision surfaces: a geometry base whose deformers (skins, blend shapes,
// vertex caches) are connected as sources of its root property, with an
// optional geometric pivot and the copies and clones that carry both along.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geometry/FbxGeometryBase.h"
#include "vuvuvu/scenegraph/FbxSkinBindingEditor.h"

namespace vuvuvu {

class FbxAnimCurve;
class FbxAnimLayer;
class FbxDeformer;
class FbxErrorState;
class FbxShape;
class FbxSkin;

class FbxGeometry : public FbxGeometryBase, public FbxSkinBindingEditor {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxGeometry* Create(FbxObjectManager* manager, const char* name);

    using FbxGeometryBase::FbxGeometryBase;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the base copy, the pivot, then, unless this geometry is
    // being cloned (its clone brings the deformers itself), the deformers.
    FbxObject& CopyFrom(const FbxObject& other) override;
    // A same-class clone re-creates every deformer through the deformer's own
    // clone and records each (deformer, clone) pair in the map when one is given.
    FbxObject* Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const override;
    void BuildPropertyTable(const FbxObject* source) override;
    void TearDown(bool recursive) override;

    // --- Deformers: the sources of the root property that are deformers, in
    // connection order. Every status may be null. ---
    // The new deformer's index; -1 for null or a refused connection.
    int32_t AttachDeformer(FbxDeformer* deformer);
    int32_t DeformerCount() const;
    // Code 4 outside 0 .. count - 1.
    FbxDeformer* DeformerAt(int32_t index, FbxErrorState* status = nullptr) const;
    // The index-th deformer whose DeformerTypeCode is the type (type 0: any);
    // code 1 "Cannot retrieve deformer" when there are fewer.
    FbxDeformer* DeformerOfType(int32_t index, int32_t type, FbxErrorState* status = nullptr) const;
    int32_t DeformerCountOfType(int32_t type) const;
    // Disconnected, not destroyed; code 4 outside 0 .. count - 1.
    FbxDeformer* DetachDeformerAt(int32_t index, FbxErrorState* status = nullptr);
    // Replaces this geometry's deformers by clones of the source's. A deformer
    // taken off is destroyed only when no other geometry still uses it.
    void CopyDeformersFrom(const FbxGeometry& source);

    // --- Target shapes, counted over the blend shapes in deformer order, their
    // channels in order and each channel's targets in order ---
    int32_t TotalShapeCount() const;
    // Code 3 for a null shape, code 4 for a blend-shape or channel index
    // outside; otherwise the channel's AppendTargetShape.
    bool AppendShapeToChannel(int32_t blendShape, int32_t channel, FbxShape* shape, double fullWeight,
                              FbxErrorState* status = nullptr);

    // --- Shape animation (FbxGeometryShapeAnimation.cpp) ---
    // The curve driving the channel's "DeformPercent" on the layer, made when
    // asked. Code 1 for a null layer, code 4 for an index outside.
    FbxAnimCurve* FindShapeChannelCurve(int32_t blendShape, int32_t channel, FbxAnimLayer* layer, bool create,
                                        FbxErrorState* status = nullptr);
    // Older files animate a target shape through a property named
    // "<shape> (Shape)" or "Shape NN (Shape)": these move that curve node's
    // curves behind those of the property named after the shape and drop it.
    void MoveAllLegacyShapeCurves(FbxAnimLayer* layer);
    void MoveLegacyShapeCurves(FbxAnimLayer* layer, int32_t shapeIndex);
    static FbxCharString SuffixedLegacyShapeName(const char* name);
    // Empty for a negative index.
    static FbxCharString NumberedLegacyShapeName(int32_t shapeIndex);

    // --- Geometric pivot; absent means identity ---
    FbxAffineMatrix GetPivot() const;
    bool HasPivot() const { return mPivot != nullptr; }
    void SetPivot(const FbxAffineMatrix& pivot);
    // Moves the control points, the same-sized target shapes and (by the pivot's
    // rotation alone) layer 0's normals by the pivot, which stays stored.
    void BakePivot();
    void CopyPivotFrom(const FbxGeometry& source);

    // --- FbxSkinBindingEditor: the clusters of every connected skin, skins in
    // connection order and each skin's clusters in its own order ---
    int32_t SkinClusterCount() const override;
    FbxAffineMatrix GetClusterMatrix(int32_t cluster, FbxClusterMatrix which) const override;
    void SetClusterMatrix(int32_t cluster, FbxClusterMatrix which, const FbxAffineMatrix& matrix) override;

private:
    // The skin holding the flat cluster index, which becomes the index within it; null past the last.
    FbxSkin* SkinOfCluster(int32_t& cluster) const;
    // The target shape with that shape index; null outside.
    FbxShape* TargetShapeOfIndex(int32_t shapeIndex) const;
    // Every target shape in shape-index order.
    template <typename Visit>
    void ForEachTargetShape(Visit visit) const;
    void BakeNormals(const FbxAffineMatrix& pivot);

    FbxOwned<FbxAffineMatrix> mPivot;
};

}  // namespace vuvuvu
