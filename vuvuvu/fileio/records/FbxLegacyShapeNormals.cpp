/*
 * Turns the normal offsets stored with an older file's shape into finished normals. Compute takes
 * the offsets out of the shape's layer-zero channel, generates normals on a working copy of the
 * base mesh moved to the shape's points, combines these with the base normals, and writes the
 * result back into the same channel. Refresh prepares the working mesh and its corner and
 * neighbour tables, and keeps them while shapes of the same base follow each other. mPositionOf
 * maps a control point to its place in the shape's index list; mKeys records which entries were
 * set, so that they can be reset before the next shape.
 */
#include "vuvuvu/fileio/records/internal/FbxLegacyShapeNormals.h"

#include <algorithm>
#include <cmath>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/records/internal/FbxShapeLayerConversion.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"

namespace vuvuvu {
namespace {

// Marks in mPositionOf for a point the shape does not have and for one added during the
// computation. Both are negative, so neither can pass as a position in the offsets.
constexpr int32_t kNoKey = -2;
constexpr int32_t kAdded = -1;
constexpr double kTolerance = 0.000001;

// The tolerance is absolute and applies to each of the four components separately: a difference of
// 0.0000005 passes, one of 0.000002 does not.
bool NearlyEqual(const FbxVec4& a, const FbxVec4& b) {
    for (int32_t c = 0; c < 4; ++c) {
        if (std::fabs(a[c] - b[c]) > kTolerance) return false;
    }
    return true;
}

bool NearlyZero(const FbxVec4& v) {
    return NearlyEqual(v, FbxVec4(0.0, 0.0, 0.0, 0.0));
}

// The sum of all four components, then x, y, z brought to unit length; a zero
// direction stays zero.
FbxVec4 NormalisedSum(const FbxVec4& a, const FbxVec4& b) {
    // For example (1, 0, 0, 1) and (2, 4, 0, 0) add up to (3, 4, 0, 1); the length of x, y, z is
    // 5, and the result is (0.6, 0.8, 0, 1).
    FbxVec4 sum(a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]);
    const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    if (length > 0.0) {
        for (int32_t c = 0; c < 3; ++c) sum[c] /= length;
    }
    return sum;
}

// Null stands for both no layer and no normal channel. Unlike FbxLayerZeroNormalsOf this creates
// nothing, so the base mesh can be asked without being changed.
FbxLayerChannelNormal* ExistingLayerZeroNormals(const FbxLayerContainer& container) {
    return container.LayerCount() > 0 ? container.LayerAt(0)->GetNormalChannel() : nullptr;
}

bool InRange(int32_t i, int32_t count) {
    return i >= 0 && i < count;
}

}  // namespace

// Makes the layer and the channel where they are missing, so the caller always has a channel to
// write to; a second call finds the one made by the first.
FbxLayerChannelNormal& FbxLayerZeroNormalsOf(FbxLayerContainer& container) {
    if (container.LayerCount() == 0) container.AppendLayer();
    FbxGeometryLayer* layer = container.LayerAt(0);
    FbxLayerChannelNormal* normals = layer->GetNormalChannel();
    if (!normals) {
        normals = FbxLayerChannelNormal::CreateNormal(&container, "");
        layer->SetNormalChannel(normals);
    }
    return *normals;
}

FbxLegacyShapeNormals::FbxLegacyShapeNormals(FbxObjectManager& manager, FbxErrorState& status)
    : mManager(manager), mStatus(status) {}

FbxLegacyShapeNormals::~FbxLegacyShapeNormals() {
    // The working mesh belongs to this object. The base mesh does not: its address is kept only to
    // recognise it again.
    if (mWork) FbxObject::Destroy(mWork);
}

bool FbxLegacyShapeNormals::Refresh(FbxMesh& base) {
    const int32_t count = base.ControlPointCount();
    // A base is recognised by its address and point count alone. Other changes to it between two
    // shapes would not reach the working copy or the tables.
    if (mWork && mBase == &base && mBaseCount == count) return true;
    if (!mWork) mWork = FbxMesh::Create(&mManager, "tempWork");
    if (!mWork) return false;
    mWork->CopyFrom(base);
    if (mWork->LayerCount() == 0) mWork->AppendLayer();
    mBase = &base;
    mBaseCount = count;
    mCorners.BuildPointCorners(mWork);
    // A file may leave the edge list out; the polygons' sides still join points.
    if (mWork->EdgeCount() == 0 && mWork->CountPolygons() > 0) mWork->RebuildEdges();
    // A bad edge list is reported through the status and the working copy loses its edges, but the
    // refresh still succeeds and Compute goes on.
    if (!mNeighbours.BuildPointNeighbours(mWork, count)) {
        mStatus.SetCodeAndMessage(eFbxIndexOutOfRange,
                                  "Bad value in array (EdgeVertices) would cause an out of bounds access");
        mWork->ResizeEdges(0);
    }
    mPositionOf.Resize(count);
    std::fill_n(mPositionOf.Data(), count, kNoKey);
    mKeys.Free();
    return true;
}

void FbxLegacyShapeNormals::Compute(FbxShape& shape, FbxMesh& base, const FbxDynArray<int32_t>& indices) {
    FbxLayerChannelNormal& own = FbxLayerZeroNormalsOf(shape);
    FbxLayerChannelNormal* baseNormals = ExistingLayerZeroNormals(base);
    // A base without normals is handled by control point; every mapping other than by control
    // point takes the polygon-vertex path.
    const bool byPoint =
        !baseNormals || baseNormals->GetMappingMode() == FbxLayerMappingMode::eByControlPoint;
    own.SetMappingMode(baseNormals ? baseNormals->GetMappingMode() : FbxLayerMappingMode::eByControlPoint);
    own.SetReferenceMode(FbxLayerReferenceMode::eDirect);

    // The offsets must be copied out now, because the finished normals overwrite this same array
    // at the end. An empty list also counts as all zero, since all_of is true for an empty range.
    own.GetDirectArray().CopyToVec4dArray(mOffsets);
    mZeroOffsets = std::all_of(mOffsets.begin(), mOffsets.end(), NearlyZero);
    if (!Refresh(base)) return;

    // The smaller count keeps the copy inside both point arrays: 120 shape points on a base of 100
    // copy 100.
    const int32_t count = std::min(shape.ControlPointCount(), mBaseCount);
    mWork->ResetControlPoints(count);
    std::copy_n(shape.ControlPoints(), count, mWork->ControlPointData());
    mWork->GenerateNormals(true, byPoint, false);
    // Corners that share one normal in the base share one here too.
    const bool matched = !byPoint && mWork->SmoothNormalsLike(&base);
    FbxLayerChannelNormal* generated = ExistingLayerZeroNormals(*mWork);
    if (generated) {
        generated->GetDirectArray().CopyToVec4dArray(mGenerated);
    } else {
        mGenerated.Free();
    }
    FbxDynArray<FbxVec4> baseValues;
    if (baseNormals) baseNormals->GetDirectArray().CopyToVec4dArray(baseValues);
    // With no base normals the generated ones take their place, and the offsets are added to
    // those.
    const FbxDynArray<FbxVec4>& bn = baseNormals ? baseValues : mGenerated;

    for (int32_t j = 0; j < indices.Count(); ++j) {
        const int32_t p = indices[j];
        // A repeated index keeps its first position: for 7, 3, 7 point 7 maps to 0 and point 3 to
        // 1. Indices outside the base are left out of the map and of mKeys.
        if (!InRange(p, mPositionOf.Count()) || mPositionOf[p] != kNoKey) continue;
        mPositionOf[p] = j;
        mKeys.Append(p);
    }
    if (byPoint) {
        ByControlPoint(indices, bn);
    } else {
        ByPolygonVertex(shape, base, indices, bn, matched);
    }
    StoreLayerElementVec4Items(own.GetDirectArray(), mResult);
    // Only the entries that were set are reset, including points added by ByPolygonVertex, so the
    // work depends on the shape's size and not on the base's.
    for (int32_t p : mKeys) mPositionOf[p] = kNoKey;
    mKeys.Free();
    mOffsets.Free();
}

// Starts from the generated normals and replaces those of the listed points by base normal plus
// offset. bn may be mGenerated itself, so the sums go into mResult and leave their input intact.
// If an index is repeated, its last offset decides.
void FbxLegacyShapeNormals::ByControlPoint(const FbxDynArray<int32_t>& indices,
                                           const FbxDynArray<FbxVec4>& bn) {
    mResult.Assign(mGenerated);
    if (mZeroOffsets) return;
    // A file with fewer offsets than indices gives the rest no offset.
    const int32_t n = std::min(indices.Count(), mOffsets.Count());
    for (int32_t k = 0; k < n; ++k) {
        const int32_t p = indices[k];
        if (InRange(p, mResult.Count()) && InRange(p, bn.Count()))
            mResult[p] = NormalisedSum(bn[p], mOffsets[k]);
    }
}

void FbxLegacyShapeNormals::ByPolygonVertex(FbxShape& shape, const FbxMesh& base,
                                            const FbxDynArray<int32_t>& indices,
                                            const FbxDynArray<FbxVec4>& bn, bool matched) {
    // The corners whose normal the moved points can change: those of the shape's
    // points and of their neighbours (repeats do no harm).
    FbxDynArray<int32_t> points;
    for (int32_t p : indices) points.Append(p);
    for (int32_t p : indices) {
        for (int32_t k = 0; k < mNeighbours.CountOf(p); ++k) {
            const int32_t q = mNeighbours.ValueAt(p, k);
            // Points the shape names are already in the list, so only neighbours outside it are
            // appended.
            if (InRange(q, mPositionOf.Count()) && mPositionOf[q] == kNoKey) points.Append(q);
        }
    }
    mAffected.Free();
    for (int32_t p : points) {
        for (int32_t k = 0; k < mCorners.CountOf(p); ++k) mAffected.Append(mCorners.ValueAt(p, k));
    }

    const int32_t corners = base.PolygonVertexCount();
    const int32_t* cornerPoints = base.PolygonVertexData();
    // The offset of the shape's point at corner c; null where the file gave none.
    const auto offsetAt = [&](int32_t c) -> const FbxVec4* {
        const int32_t p = cornerPoints[c];
        if (mZeroOffsets || !InRange(p, mPositionOf.Count())) return nullptr;
        const int32_t w = mPositionOf[p];
        return InRange(w, mOffsets.Count()) ? &mOffsets[w] : nullptr;
    };
    // Without matched sharing the generated normals are the starting point, and just the corners
    // that have an offset are recomputed from the base.
    if (!matched) {
        mResult.Assign(mGenerated);
        for (int32_t c : mAffected) {
            if (!InRange(c, corners) || !InRange(c, mResult.Count()) || !InRange(c, bn.Count())) continue;
            if (const FbxVec4* offset = offsetAt(c)) mResult[c] = NormalisedSum(bn[c], *offset);
        }
        return;
    }
    // Here the base normals are the starting point, so corners outside the affected list keep them
    // exactly.
    mResult.Assign(bn);
    for (int32_t c : mAffected) {
        if (!InRange(c, corners) || !InRange(c, mResult.Count()) || !InRange(c, mGenerated.Count())) continue;
        // A corner whose generated normal did not move keeps the base normal, even if the file
        // stored an offset for it.
        if (NearlyEqual(mGenerated[c], bn[c])) continue;
        mResult[c] = mGenerated[c];
        const FbxVec4* offset = offsetAt(c);
        // An offset from the file takes precedence over the generated normal; a missing or zero
        // one leaves the generated normal in place.
        if (offset && !NearlyZero(*offset)) mResult[c] = NormalisedSum(bn[c], *offset);
        const int32_t p = cornerPoints[c];
        // A point the shape did not name whose corner changed joins the shape.
        if (InRange(p, mPositionOf.Count()) && mPositionOf[p] == kNoKey) {
            shape.AppendPointIndex(p);
            // The mark keeps a second changed corner of this point from appending it again, and as
            // a negative value it still yields no offset. The entry in mKeys makes sure that
            // Compute clears it.
            mPositionOf[p] = kAdded;
            mKeys.Append(p);
        }
    }
}

}  // namespace vuvuvu
