// The deformers of a mesh separated by material: each new mesh gets clones of the
// old mesh's deformers, cut down and re-indexed to the control points it kept.

#include "vuvuvu/geomconv/internal/FbxBlendShapeCurves.h"
#include "vuvuvu/geomconv/internal/FbxLayerValueCopier.h"
#include "vuvuvu/geomconv/internal/FbxMeshSeparation.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"

namespace vuvuvu {
namespace {

// Keeps, in old order, the entries whose point has a new index, re-indexed;
// answers how many. The new arrays hold room for every old entry.
int32_t KeepMappedEntries(const FbxSeparationPiece& piece, const int32_t* oldPoints, const double* oldWeights,
                          int32_t count, int32_t* newPoints, double* newWeights) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t point = piece.NewPoint(oldPoints[i]);
        if (point < 0) continue;
        newPoints[kept] = point;
        newWeights[kept] = oldWeights[i];
        ++kept;
    }
    return kept;
}

void RemapSkin(const FbxSeparationPiece& piece, const FbxSkin& from, FbxSkin& to) {
    const int32_t blendCount = from.BlendIndexCount();
    if (to.ResizeBlendArrays(blendCount) && blendCount > 0) {
        to.ResizeBlendArrays(KeepMappedEntries(piece, from.BlendIndexData(), from.BlendWeightData(),
                                               blendCount, to.BlendIndexData(), to.BlendWeightData()));
    }
    const int32_t clusterCount =
        from.ClusterCount() < to.ClusterCount() ? from.ClusterCount() : to.ClusterCount();
    for (int32_t c = 0; c < clusterCount; ++c) {
        const FbxCluster* oldCluster = from.ClusterAt(c);
        FbxCluster* newCluster = to.ClusterAt(c);
        if (!oldCluster || !newCluster) continue;
        const int32_t count = oldCluster->GetControlPointIndexCount();
        if (!newCluster->ResizeInfluences(count) || count == 0) continue;
        newCluster->ResizeInfluences(KeepMappedEntries(
            piece, oldCluster->GetControlPointIndexData(), oldCluster->GetControlPointWeightData(), count,
            newCluster->GetControlPointIndexData(), newCluster->GetControlPointWeightData()));
    }
}

// The walk again, for a target shape: a corner's point is new exactly where the
// first walk numbered it, so the numbering tells which corners added a point.
struct ReplayVisit {
    const FbxSeparationPiece& piece;
    FbxLayerValueCopier& copier;
    int32_t nextPoint = 0;

    void Start(int32_t) {}
    void Vertex(int32_t point, int32_t corner) {
        const bool added = piece.pointMap[point] == nextPoint;
        if (added) ++nextPoint;
        copier.Vertex(point, corner, added);
    }
    void End(int32_t) {}
};

// The layer-0 elements a target shape carries through the separation.
FbxLayerChannel* ShapeElement(const FbxGeometryLayer& layer, int32_t which) {
    switch (which) {
        case 0:
            return layer.GetNormalChannel();
        case 1:
            return layer.GetTangentChannel();
        case 2:
            return layer.GetBinormalChannel();
        case 3:
            return layer.GetVertexColorChannel();
        default:
            return layer.GetChannel(FbxLayerKind::eUV, false);
    }
}
constexpr int32_t kShapeElementCount = 5;

// The new target J of the new channel takes the points of the old target I at the
// old points the new mesh kept (the base point where I has none), I's layer-0
// values in the walk's order, and I's point indices that have a new index.
void RemapTarget(const FbxSeparationPiece& piece, const FbxShape& from, FbxShape& to,
                 FbxBlendShapeChannel& channel) {
    to.Reset();
    to.SetOwnerChannel(&channel);

    const FbxDynArray<int32_t>& newToOld = *piece.newToOld;
    const int32_t pointCount = newToOld.Count();
    to.ResizeControlPoints(pointCount);
    FbxVec4* points = to.ControlPointData();
    const FbxVec4* shapePoints = from.ControlPoints();
    const int32_t shapePointCount = from.ControlPointCount();
    const FbxVec4* basePoints = piece.oldMesh->ControlPoints();
    for (int32_t m = 0; m < pointCount; ++m) {
        const int32_t oldPoint = newToOld[m];
        points[m] = oldPoint < shapePointCount ? shapePoints[oldPoint] : basePoints[oldPoint];
    }

    const FbxGeometryLayer* newLayer = to.LayerAt(0);
    const FbxGeometryLayer* oldLayer = from.LayerAt(0);
    if (newLayer) {
        FbxLayerValueBounds bounds;
        bounds.points = pointCount;
        bounds.corners = piece.cornerCount;
        FbxLayerValueCopier copier;
        for (int32_t which = 0; which < kShapeElementCount; ++which) {
            FbxLayerChannel* newElement = ShapeElement(*newLayer, which);
            if (!newElement) continue;
            newElement->Clear();
            FbxLayerChannel* oldElement = oldLayer ? ShapeElement(*oldLayer, which) : nullptr;
            if (oldElement) copier.Add(*oldElement, *newElement, bounds);
        }
        if (!copier.IsEmpty()) {
            ReplayVisit visit{piece, copier};
            FbxWalkPiecePolygons(*piece.oldMesh, piece.polygons, piece.polygonCount, piece.oldPointCount,
                                 visit);
        }
        copier.Finish();
    }

    const int32_t* indices = from.PointIndexData();
    const int32_t indexCount = from.PointIndexCount();
    for (int32_t i = 0; i < indexCount; ++i) {
        const int32_t point = piece.NewPoint(indices[i]);
        if (point >= 0) to.AppendPointIndex(point);
    }
}

void RemapBlendShape(const FbxSeparationPiece& piece, const FbxBlendShape& from, FbxBlendShape& to,
                     const FbxScene* scene) {
    const int32_t channelCount =
        from.ChannelCount() < to.ChannelCount() ? from.ChannelCount() : to.ChannelCount();
    for (int32_t c = 0; c < channelCount; ++c) {
        const FbxBlendShapeChannel* oldChannel = from.ChannelAt(c);
        FbxBlendShapeChannel* newChannel = to.ChannelAt(c);
        if (!oldChannel || !newChannel) continue;
        if (scene) FbxShareDeformPercentCurves(*scene, *oldChannel, *newChannel);
        // Taken first: each target leaves the channel and joins it again at the end,
        // which in the end restores the order.
        struct TargetPair {
            const FbxShape* from;
            FbxShape* to;
        };
        FbxDynArray<TargetPair> targets;
        const int32_t oldCount = oldChannel->TargetShapeCount();
        const int32_t newCount = newChannel->TargetShapeCount();
        for (int32_t t = 0; t < oldCount && t < newCount; ++t) {
            const FbxShape* oldShape = oldChannel->TargetShapeAt(t);
            FbxShape* newShape = newChannel->TargetShapeAt(t);
            if (oldShape && newShape && oldShape != newShape) targets.Append({oldShape, newShape});
        }
        for (const TargetPair& pair : targets) RemapTarget(piece, *pair.from, *pair.to, *newChannel);
    }
}

}  // namespace

bool FbxRemapSeparatedDeformers(const FbxSeparationPiece& piece, const FbxScene* scene) {
    FbxMesh& mesh = *piece.newMesh;
    const FbxMesh& old = *piece.oldMesh;
    mesh.CopyDeformersFrom(old);
    bool movedBlendShape = false;
    const int32_t count = old.DeformerCount();
    for (int32_t d = 0; d < count; ++d) {
        const FbxDeformer* from = old.DeformerAt(d);
        FbxDeformer* to = mesh.DeformerAt(d);
        if (!from || !to || from->DeformerTypeCode() != to->DeformerTypeCode()) continue;
        switch (from->DeformerTypeCode()) {
            case FbxDeformer::eSkin:
                RemapSkin(piece, static_cast<const FbxSkin&>(*from), static_cast<FbxSkin&>(*to));
                break;
            case FbxDeformer::eBlendShape:
                RemapBlendShape(piece, static_cast<const FbxBlendShape&>(*from),
                                static_cast<FbxBlendShape&>(*to), scene);
                movedBlendShape = true;
                break;
            default:
                break;
        }
    }
    return movedBlendShape;
}

}  // namespace vuvuvu
