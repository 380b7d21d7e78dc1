// The deformers of a mesh separated by material. Each skin is built afresh for
// every new mesh: one pass over each old list of entries hands each entry to the
// pieces keeping its point, so no piece copies what it then drops. The other
// deformers are cloned, and blend-shape targets cut down and re-indexed to the
// control points the new mesh kept.

#include <algorithm>
#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"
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

// Who keeps each old control point: the uses of point p, one per piece keeping
// it, in piece order, are uses[offsets[p] .. offsets[p + 1] - 1].
struct PointUses {
    struct Use {
        int32_t piece;
        int32_t newPoint;
    };
    FbxDynArray<int32_t> offsets;
    FbxDynArray<Use> uses;

    void Build(const FbxSeparationPiece* pieces, int32_t pieceCount, int32_t oldPointCount) {
        offsets.Resize(oldPointCount + 1);
        int32_t total = 0;
        for (int32_t i = 0; i < pieceCount; ++i) {
            for (int32_t m = 0; m < pieces[i].newPointCount; ++m) ++offsets[pieces[i].newToOld[m] + 1];
            total += pieces[i].newPointCount;
        }
        for (int32_t p = 0; p < oldPointCount; ++p) offsets[p + 1] += offsets[p];
        uses.Reserve(total);
        uses.Resize(total);
        // Each point's offset serves as its cursor, which leaves it at the next
        // point's start; moved back up after.
        for (int32_t i = 0; i < pieceCount; ++i) {
            for (int32_t m = 0; m < pieces[i].newPointCount; ++m)
                uses[offsets[pieces[i].newToOld[m]]++] = {i, m};
        }
        for (int32_t p = oldPointCount; p > 0; --p) offsets[p] = offsets[p - 1];
        offsets[0] = 0;
    }
    const Use* Begin(int32_t point) const { return uses.Data() + offsets[point]; }
    const Use* End(int32_t point) const { return uses.Data() + offsets[point + 1]; }
};

// One list of entries: a skin's blend arrays or a cluster's influences.
struct EntryList {
    const int32_t* points = nullptr;
    const double* weights = nullptr;
    int32_t count = 0;
};

// What sharing out one list needs per old point and per piece; made once for
// all the skins of the mesh.
class EntrySharing {
public:
    EntrySharing(const FbxSeparationPiece* pieces, int32_t pieceCount)
        : mOldPointCount(pieces[0].oldPointCount) {
        mUses.Build(pieces, pieceCount, mOldPointCount);
        mCounts.Resize(pieceCount);
        mPoints.Resize(pieceCount);
        mWeights.Resize(pieceCount);
    }

    // Counts each piece's entries of the list; answers the pieces that have
    // some, in piece order. Their targets are none until set.
    const FbxDynArray<int32_t>& Count(const EntryList& list) {
        for (int32_t piece : mHolding) {
            mCounts[piece] = 0;
            mPoints[piece] = nullptr;
            mWeights[piece] = nullptr;
        }
        mHolding.Resize(0);
        ForEachUse(list, [&](const PointUses::Use& use, int32_t) {
            if (mCounts[use.piece]++ == 0) mHolding.Append(use.piece);
        });
        std::sort(mHolding.begin(), mHolding.end());
        return mHolding;
    }
    int32_t CountOf(int32_t piece) const { return mCounts[piece]; }
    // Where the piece's share goes: arrays of CountOf(piece) items.
    void SetTarget(int32_t piece, int32_t* points, double* weights) {
        mPoints[piece] = points;
        mWeights[piece] = weights;
    }
    // Writes each holding piece's entries, in old order, to its target (none:
    // the piece's clone could not be made).
    void Write(const EntryList& list) {
        for (int32_t piece : mHolding) mCounts[piece] = 0;
        ForEachUse(list, [&](const PointUses::Use& use, int32_t entry) {
            const int32_t at = mCounts[use.piece]++;
            if (!mPoints[use.piece]) return;
            mPoints[use.piece][at] = use.newPoint;
            mWeights[use.piece][at] = list.weights[entry];
        });
    }

private:
    // Every use of every entry's point, in entry order. An entry naming a point
    // again is kept as the unseparated mesh keeps it (the weights add up); a point
    // outside the old mesh is passed over.
    template <typename Visit>
    void ForEachUse(const EntryList& list, Visit visit) {
        for (int32_t entry = 0; entry < list.count; ++entry) {
            const int32_t point = list.points[entry];
            if (point < 0 || point >= mOldPointCount) continue;
            for (const PointUses::Use* use = mUses.Begin(point); use != mUses.End(point); ++use)
                visit(*use, entry);
        }
    }

    int32_t mOldPointCount;
    PointUses mUses;
    FbxDynArray<int32_t> mCounts;
    FbxDynArray<int32_t> mHolding;
    FbxDynArray<int32_t*> mPoints;
    FbxDynArray<double*> mWeights;
};

// Each piece's clone of the skin, attached to its mesh, with its share of the
// blend arrays and of each cluster.
void SeparateSkin(const FbxSkin& from, FbxSeparationPiece* pieces, int32_t pieceCount,
                  EntrySharing& sharing) {
    FbxDynArray<FbxSkin*> skins;
    skins.Reserve(pieceCount);
    for (int32_t i = 0; i < pieceCount; ++i) {
        FbxSkin* skin = from.DuplicateWithoutInfluences();
        if (skin) pieces[i].newMesh->AttachDeformer(skin);
        skins.AppendWithinCapacity(skin);
    }

    const EntryList blend{from.BlendIndexData(), from.BlendWeightData(), from.BlendIndexCount()};
    for (const int32_t piece : sharing.Count(blend)) {
        FbxSkin* skin = skins[piece];
        if (skin && skin->ResizeBlendArrays(sharing.CountOf(piece)))
            sharing.SetTarget(piece, skin->BlendIndexData(), skin->BlendWeightData());
    }
    sharing.Write(blend);

    const int32_t clusterCount = from.ClusterCount();
    const int32_t lastPiece = pieceCount - 1;
    for (int32_t c = 0; c < clusterCount; ++c) {
        const FbxCluster* cluster = from.ClusterAt(c);
        if (!cluster) continue;
        const EntryList influences{cluster->GetControlPointIndexData(), cluster->GetControlPointWeightData(),
                                   cluster->GetControlPointIndexCount()};
        const FbxDynArray<int32_t>& holding = sharing.Count(influences);
        const auto giveTo = [&](int32_t piece, int32_t count) {
            FbxCluster* clone = skins[piece] ? cluster->DuplicateWithoutInfluences() : nullptr;
            if (!clone) return;
            skins[piece]->AttachSourceObject(clone);
            if (count == 0) return;
            clone->ResizeInfluencesUnfilled(count);
            sharing.SetTarget(piece, clone->GetControlPointIndexData(), clone->GetControlPointWeightData());
        };
        for (const int32_t piece : holding) giveTo(piece, sharing.CountOf(piece));
        // The last piece keeps the cluster without entries too, for the bones' matrices.
        if (holding.IsEmpty() || holding[holding.Count() - 1] != lastPiece) giveTo(lastPiece, 0);
        sharing.Write(influences);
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

    const int32_t* newToOld = piece.newToOld;
    const int32_t pointCount = piece.newPointCount;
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

bool FbxSeparateDeformers(FbxSeparationPiece* pieces, int32_t pieceCount, FbxDynArray<int32_t>& pointMap,
                          const FbxScene* scene) {
    if (pieceCount == 0) return false;
    const FbxMesh& old = *pieces[0].oldMesh;
    FbxOwned<EntrySharing> sharing;
    bool movedBlendShape = false;
    const int32_t count = old.DeformerCount();
    for (int32_t d = 0; d < count; ++d) {
        const FbxDeformer* from = old.DeformerAt(d);
        if (!from) continue;
        if (from->DeformerTypeCode() == FbxDeformer::eSkin) {
            if (!sharing) sharing = FbxMakeOwned<EntrySharing>(pieces, pieceCount);
            SeparateSkin(static_cast<const FbxSkin&>(*from), pieces, pieceCount, *sharing);
            continue;
        }
        const bool blendShape = from->IsA(FbxBlendShape::ClassId);
        for (int32_t i = 0; i < pieceCount; ++i) {
            const FbxSeparationPiece& piece = pieces[i];
            // A piece's targets get their values below: their clones copy none.
            FbxObject* clone = blendShape
                                   ? static_cast<const FbxBlendShape*>(from)->DuplicateWithTargetLayouts()
                                   : from->Duplicate(FbxObject::CloneType::eSameClass, nullptr, nullptr);
            if (!clone || !clone->GetClassHandle().Inherits(FbxDeformer::ClassId)) continue;
            auto* to = static_cast<FbxDeformer*>(clone);
            piece.newMesh->AttachDeformer(to);
            if (from->DeformerTypeCode() != FbxDeformer::eBlendShape ||
                to->DeformerTypeCode() != FbxDeformer::eBlendShape)
                continue;
            // The targets follow the piece's numbering, which the map holds meanwhile.
            for (int32_t m = 0; m < piece.newPointCount; ++m) pointMap[piece.newToOld[m]] = m;
            RemapBlendShape(piece, static_cast<const FbxBlendShape&>(*from), static_cast<FbxBlendShape&>(*to),
                            scene);
            for (int32_t m = 0; m < piece.newPointCount; ++m) pointMap[piece.newToOld[m]] = -1;
            movedBlendShape = true;
        }
    }
    return movedBlendShape;
}

}  // namespace vuvuvu
