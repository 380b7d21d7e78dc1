// From a tessellated surface to a triangle mesh: the grid's triangles and UVs,
// the blend-shape targets and the skin.

#include "vuvuvu/geomconv/internal/FbxSurfaceMeshing.h"

#include <algorithm>
#include <cassert>

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/geomconv/internal/FbxSurfaceTessellator.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxWeightedMappingTable.h"

namespace vuvuvu {
namespace {

using Side = FbxWeightedMappingTable::Side;

// Sums, per target, weights arriving from sources through a table, and lists
// the targets reached in increasing order. Dense, so a cluster costs the pairs
// it touches and not the target count.
class TargetAccumulator {
public:
    explicit TargetAccumulator(int32_t targetCount) {
        mSums.Resize(targetCount);
        mReached.Resize(targetCount);
        for (int32_t t = 0; t < targetCount; ++t) {
            mSums[t] = 0.0;
            mReached[t] = 0;
        }
    }

    // Every target of the source gets |weight x table weight|.
    void Add(const FbxWeightedMappingTable& table, int32_t source, double weight) {
        // The source has to be a valid list of the table and its targets have to lie below the
        // target count; the callers filter their source indexes for this.
        const int32_t pairs = table.PairCount(FbxWeightedMappingTable::eSource, source);
        for (int32_t k = 0; k < pairs; ++k) {
            const FbxWeightedMappingTable::IndexWeight* pair =
                table.Pair(FbxWeightedMappingTable::eSource, source, k);
            const int32_t target = pair->index;
            // The flag, not the sum, tells whether a target is listed: after a product of 0 the
            // sum is still 0, and testing that would list the target twice.
            if (!mReached[target]) {
                mReached[target] = 1;
                mTouched.Append(target);
            }
            // A weight of -0.5 through a table weight of 0.4 adds 0.2, so contributions of
            // opposite sign add up and do not cancel.
            const double product = weight * pair->weight;
            mSums[target] += product < 0.0 ? -product : product;
        }
    }

    // emit(target, sum) for every target whose sum is not 0, in increasing
    // order; the accumulator is then empty again.
    template <typename Emit>
    void Drain(Emit&& emit) {
        std::sort(mTouched.begin(), mTouched.end());
        for (int32_t target : mTouched) {
            if (mSums[target] != 0.0) emit(target, mSums[target]);
            // Resetting just the touched targets readies the accumulator for the next cluster
            // without a pass over the whole arrays.
            mSums[target] = 0.0;
            mReached[target] = 0;
        }
        mTouched.Resize(0);
    }

private:
    // Sums and flags are indexed by target; the touched list holds each flagged target once, in
    // order of arrival until Drain sorts it.
    FbxDynArray<double> mSums;
    FbxDynArray<uint8_t> mReached;
    FbxDynArray<int32_t> mTouched;
};

// The diffuse UV set of the first layer that holds one; layer 0 gets a new,
// unnamed one when none does.
FbxLayerChannel* GridUVSet(FbxMesh& mesh) {
    if (FbxGeometryLayer* layer = mesh.GetLayerOfType(0, FbxLayerKind::eDiffuseTexture, true))
        return layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture);
    // A mesh without layers gets one first; when that fails the null result makes
    // BuildGridPolygons return without adding polygons.
    if (mesh.LayerCount() == 0 && mesh.AppendLayer() < 0) return nullptr;
    return mesh.LayerAt(0)->CreateChannel(FbxLayerKind::eDiffuseTexture, FbxLayerSlot::eUVSet);
}

// A new cluster standing for the old one on the mesh.
FbxCluster* ClusterLike(const FbxCluster& old, int32_t linkMode, FbxObjectManager* manager) {
    // Link, associated node, user data and bind matrices carry over, but no influences: the old
    // ones index surface points, so the caller appends resampled ones.
    FbxCluster* cluster = FbxCluster::Create(manager, "");
    if (!cluster) return nullptr;
    if (FbxNode* link = old.GetLinkedNode()) cluster->AttachLinkNode(link);
    cluster->SetAssociatedNode(old.GetAssociatedNode());
    cluster->SetUserDataText(old.UserDataId().Text(), old.UserData().Text());
    for (FbxClusterMatrix which : {FbxClusterMatrix::eTransform, FbxClusterMatrix::eTransformLink,
                                   FbxClusterMatrix::eAssociateModel}) {
        cluster->SetStoredBindMatrix(which, old.StoredBindMatrix(which));
    }
    // ResampleClusters has already normalised the influences when the mode is eNormalize, so the
    // new cluster is marked eTotalOne; other modes pass through unchanged.
    cluster->SetLinkModeCode(linkMode == FbxCluster::eNormalize ? FbxCluster::eTotalOne : linkMode);
    return cluster;
}

// The skin's blend weights name surface points: each mesh point takes the
// weighted blend of the surface points it comes from.
void ResampleBlendWeights(const FbxSkin& from, FbxSkin& to, const FbxWeightedMappingTable& table,
                          int32_t sourceCount, int32_t targetCount) {
    const int32_t count = from.BlendIndexCount();
    // Emptied before the early return, so that weights a cloned skin brought along, which index
    // surface points, do not stay on the mesh's skin.
    to.ResizeBlendArrays(0);
    if (count == 0) return;
    TargetAccumulator sums(targetCount);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t source = from.BlendIndexData()[i];
        // Indexes outside the surface are dropped here because Add uses the source as a table
        // index unchecked.
        if (source >= 0 && source < sourceCount) sums.Add(table, source, from.BlendWeightData()[i]);
    }
    FbxDynArray<int32_t> targets;
    FbxDynArray<double> weights;
    // With table weights of 0.25 from point 2 and 0.75 from point 3, and blend weights of 1.0 and
    // 0.0 there, the mesh point gets 0.25. The results are gathered first because the final array
    // size is known only after the drain.
    sums.Drain([&](int32_t target, double weight) {
        targets.Append(target);
        weights.Append(weight);
    });
    to.ResizeBlendArrays(targets.Count());
    for (int32_t i = 0; i < targets.Count(); ++i) {
        to.BlendIndexData()[i] = targets[i];
        to.BlendWeightData()[i] = weights[i];
    }
}

}  // namespace

// ------------------------------------------------------------- FbxGridOutput

FbxGridOutput::FbxGridOutput(FbxGeometryBase& geometry, int32_t vertexCount) {
    // Sizes the geometry and opens its normal array for writing. The position and normal pointers
    // are set only once the normal buffer is held, so an early return leaves nothing to write
    // through.
    geometry.ResizeControlPoints(vertexCount);
    geometry.InitNormalChannel(vertexCount);
    if (!geometry.FirstNormalArray(&mNormalArray)) return;
    mBuffer = mNormalArray->GetBuffer(FbxLayerChannelArray::eReadWrite);
    if (!mBuffer) return;
    assert(mNormalArray->GetBufferItemSize() == sizeof(FbxVec4));
    // Taken after the resize, and borrowed from the geometry: its control points must not be
    // resized while this object is in use.
    mPositions = geometry.ControlPointData();
    mNormals = static_cast<FbxVec4*>(mBuffer);
    for (int32_t i = 0; i < vertexCount; ++i) {
        mPositions[i][3] = 1.0;
        mNormals[i][3] = 1.0;
    }
}

FbxGridOutput::~FbxGridOutput() {
    // The normals stay locked for writing until this runs, so the object should go out of scope
    // before others use the geometry's normals.
    if (mBuffer) mNormalArray->ReleaseBuffer(mBuffer);
}

// The tessellator receives raw pointers, so it has to tessellate while this object is alive.
void FbxGridOutput::Attach(FbxSurfaceTessellator& tessellator) const {
    tessellator.SetOutputPositions(mPositions);
    tessellator.SetOutputNormals(mNormals);
}

// ------------------------------------------------------------------ Polygons

void FbxSurfaceMeshing::BuildGridPolygons(FbxMesh& mesh, FbxSurfaceTessellator& tessellator, int32_t a,
                                          int32_t b, bool flip) {
    // The grid has a points along U and b along V, numbered v * a + u. Each quad gives two
    // triangles, four UV values and six UV indexes. An open 4 by 3 grid has 3 * 2 = 6 quads, hence
    // 12 triangles, 24 values and 36 indexes; closed in U it has 4 * 2 = 8 quads.
    FbxLayerChannel* uvSet = GridUVSet(mesh);
    if (!uvSet) return;
    uvSet->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    uvSet->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    const bool closedU = tessellator.IsClosed(FbxSurfaceTessellator::eU);
    const bool closedV = tessellator.IsClosed(FbxSurfaceTessellator::eV);
    // Kept as double so that the UV divisions below are not integer ones. A closed direction has
    // one step more: with a = 4 the last column runs from 3/4 to 4/4, while an open one ends at
    // 3/3.
    const double lengthU = closedU ? a : a - 1;
    const double lengthV = closedV ? b : b - 1;
    const int32_t quadColumns = closedU ? a : a - 1;
    const int32_t quadRows = closedV ? b : b - 1;
    const int32_t quads = quadColumns * quadRows;
    if (quads <= 0) return;

    // The corners index the new values only: values the set held stay unused.
    FbxLayerChannelArray& values = uvSet->GetDirectArray();
    FbxLayerChannelArray& indexes = uvSet->GetIndexArray();
    const int32_t firstValue = values.GetCount() > 0 ? values.GetCount() : 0;
    if (!values.SetItemCount(firstValue + 4 * quads) || !indexes.ReallocItems(6 * quads)) return;
    void* valueBuffer = values.GetBuffer(FbxLayerChannelArray::eReadWrite);
    void* indexBuffer = indexes.GetBuffer(FbxLayerChannelArray::eReadWrite);
    // Points and UV indexes are written in step, so polygons are added only when both buffers were
    // obtained.
    if (valueBuffer && indexBuffer) {
        assert(values.GetBufferItemSize() == sizeof(FbxVec2d) &&
               indexes.GetBufferItemSize() == sizeof(int32_t));
        FbxVec2d* uv = static_cast<FbxVec2d*>(valueBuffer) + firstValue;
        int32_t* corner = static_cast<int32_t*>(indexBuffer);
        mesh.ReservePolygons(2 * quads, 6 * quads);
        int32_t value = firstValue;
        // The UV indexes follow the order in which polygon vertices are appended, from the first
        // index on. This matches the by-polygon-vertex mapping when the mesh has no polygons
        // beforehand.
        auto triangle = [&](int32_t p0, int32_t uv0, int32_t p1, int32_t uv1, int32_t p2, int32_t uv2) {
            mesh.StartPolygon();
            mesh.AppendPolygonVertex(p0);
            mesh.AppendPolygonVertex(p1);
            mesh.AppendPolygonVertex(p2);
            mesh.FinishPolygon();
            *corner++ = uv0;
            *corner++ = uv1;
            *corner++ = uv2;
        };
        for (int32_t v = 0; v < quadRows; ++v) {
            // The wrap to row 0 happens only in the last row of a closed direction; in an open one
            // v + 1 stays below b. The columns work the same way.
            const int32_t nextV = v + 1 < b ? v + 1 : 0;
            for (int32_t u = 0; u < quadColumns; ++u) {
                const int32_t nextU = u + 1 < a ? u + 1 : 0;
                const int32_t p00 = v * a + u;
                const int32_t p10 = v * a + nextU;
                const int32_t p01 = nextV * a + u;
                const int32_t p11 = nextV * a + nextU;
                *uv++ = FbxVec2d(u / lengthU, v / lengthV);
                *uv++ = FbxVec2d((u + 1) / lengthU, v / lengthV);
                *uv++ = FbxVec2d(u / lengthU, (v + 1) / lengthV);
                *uv++ = FbxVec2d((u + 1) / lengthU, (v + 1) / lengthV);
                // Quads do not share UV values. At a closed seam the same point therefore has U
                // 1.0 in the last column's quad and 0.0 in the first one's, and the texture does
                // not run backwards across the seam.
                const int32_t q00 = value, q10 = value + 1, q01 = value + 2, q11 = value + 3;
                value += 4;
                // Both branches split the quad along the diagonal from p10 to p01; only the
                // winding differs, which turns the faces round.
                if (flip) {
                    triangle(p00, q00, p10, q10, p01, q01);
                    triangle(p10, q10, p11, q11, p01, q01);
                } else {
                    triangle(p00, q00, p01, q01, p10, q10);
                    triangle(p10, q10, p01, q01, p11, q11);
                }
            }
        }
    }
    // Each buffer is released on its own, since one may have been obtained without the other.
    if (indexBuffer) indexes.ReleaseBuffer(indexBuffer);
    if (valueBuffer) values.ReleaseBuffer(valueBuffer);
}

// -------------------------------------------------------------------- Shapes

void FbxSurfaceMeshing::TransferSurfaceShapes(const FbxGeometry& surface, FbxMesh& mesh,
                                              FbxSurfaceTessellator& tessellator, int32_t uCount,
                                              int32_t vCount) {
    // Tessellates every target shape over the same grid as the mesh, so that a shape's point n
    // belongs to mesh point n. The tessellator's control points and outputs are replaced on the
    // way, so whoever uses it for the surface afterwards has to set them again.
    const int32_t blendShapeCount = surface.DeformerCountOfType(FbxDeformer::eBlendShape);
    if (blendShapeCount == 0) return;
    const int32_t gridPoints = tessellator.VertexCountU() * tessellator.VertexCountV();
    const int32_t surfacePoints = uCount * vCount;
    FbxDynArray<FbxVec4> padded;
    for (int32_t i = 0; i < blendShapeCount; ++i) {
        const auto* from =
            static_cast<const FbxBlendShape*>(surface.DeformerOfType(i, FbxDeformer::eBlendShape));
        // A blend shape the mesh already has at this position is reused, as is a channel below;
        // the new targets are then appended to it.
        auto* to = static_cast<FbxBlendShape*>(mesh.DeformerOfType(i, FbxDeformer::eBlendShape));
        if (!to) {
            to = FbxBlendShape::Create(mesh.GetManager(), from->GetName());
            if (!to) continue;
            mesh.AttachDeformer(to);
        }
        for (int32_t j = 0; j < from->ChannelCount(); ++j) {
            const FbxBlendShapeChannel* oldChannel = from->ChannelAt(j);
            FbxBlendShapeChannel* newChannel = to->ChannelAt(j);
            if (!newChannel) {
                newChannel = FbxBlendShapeChannel::Create(mesh.GetManager(), oldChannel->GetName());
                if (!newChannel) continue;
                to->AttachSourceObject(newChannel);
            }
            for (int32_t k = 0; k < oldChannel->TargetShapeCount(); ++k) {
                const FbxShape* shape = oldChannel->TargetShapeAt(k);
                if (!shape) continue;
                // The clone keeps what the shape carries besides its geometry; its points and
                // normals are rewritten for the grid below.
                FbxObject* clone = shape->Duplicate(FbxObject::CloneType::eSameClass, nullptr, nullptr);
                if (!clone || !clone->IsA(FbxShape::ClassId)) {
                    if (clone) FbxObject::Destroy(clone);
                    continue;
                }
                const FbxVec4* points = shape->ControlPoints();
                // The tessellator is given a full uCount by vCount grid. A shape with 12 points on
                // a 16-point surface takes points 12 to 15 from the surface itself, so they do not
                // move.
                if (shape->ControlPointCount() < surfacePoints) {
                    padded.Resize(surfacePoints);
                    for (int32_t p = 0; p < surfacePoints; ++p)
                        padded[p] = p < shape->ControlPointCount() ? points[p] : surface.ControlPoints()[p];
                    points = padded.Data();
                }
                tessellator.SetControlPoints(points, uCount, vCount);
                auto* target = static_cast<FbxShape*>(clone);
                // The old point indexes name surface points and would not fit the grid's points.
                target->ResizePointIndices(0);
                {
                    // The block ends the output's life, and with it the hold on the normal buffer,
                    // before the shape joins its channel.
                    FbxGridOutput output(*target, gridPoints);
                    if (!output.IsReady()) {
                        FbxObject::Destroy(target);
                        continue;
                    }
                    output.Attach(tessellator);
                    tessellator.Tessellate(nullptr);
                }
                newChannel->AppendTargetShape(target, oldChannel->TargetFullWeight(k));
            }
        }
    }
}

// ---------------------------------------------------------------------- Skin

void FbxSurfaceMeshing::ResampleClusters(const FbxDynArray<const FbxCluster*>& oldClusters,
                                         int32_t sourceCount, FbxDynArray<FbxCluster*>& newClusters,
                                         int32_t targetCount, FbxWeightedMappingTable& table) {
    // Chains two tables: cluster to surface point, built here, and surface point to mesh point,
    // passed in. A cluster with 0.8 and 0.4 on two surface points gives 0.6 to a mesh point that
    // takes half of each.
    const int32_t clusterCount = oldClusters.Count();
    if (clusterCount == 0) return;
    // The first cluster's link mode decides for all of them, both for the normalising below and
    // for the new clusters.
    const int32_t linkMode = oldClusters[0]->GetLinkModeCode();
    // The caller's table is changed in place and stays normalised, which ResampleBlendWeights
    // relies on later.
    table.Normalize(FbxWeightedMappingTable::eDestination, true);

    // Cluster -> control point, from the file's influences: an index outside
    // the surface names nothing and is left out.
    FbxWeightedMappingTable influences(clusterCount, sourceCount);
    for (int32_t c = 0; c < clusterCount; ++c) {
        const FbxCluster& cluster = *oldClusters[c];
        const int32_t* indices = cluster.GetControlPointIndexData();
        const double* weights = cluster.GetControlPointWeightData();
        for (int32_t i = 0; i < cluster.GetControlPointIndexCount(); ++i) {
            if (indices[i] >= 0 && indices[i] < sourceCount) influences.Add(c, indices[i], weights[i]);
        }
    }
    // This has to wait until all clusters are in, since a point's total runs across clusters:
    // weights of 2 and 6 on one point become 0.25 and 0.75.
    if (linkMode == FbxCluster::eNormalize) influences.Normalize(FbxWeightedMappingTable::eDestination, true);

    TargetAccumulator sums(targetCount);
    for (int32_t c = 0; c < clusterCount; ++c) {
        FbxCluster* cluster = ClusterLike(*oldClusters[c], linkMode, oldClusters[c]->GetManager());
        // A cluster that could not be created is skipped before anything is summed, so the
        // accumulator is still empty for the next one, and the new list may be shorter than the
        // old.
        if (!cluster) continue;
        const int32_t pairs = influences.PairCount(FbxWeightedMappingTable::eSource, c);
        for (int32_t k = 0; k < pairs; ++k) {
            const FbxWeightedMappingTable::IndexWeight* pair =
                influences.Pair(FbxWeightedMappingTable::eSource, c, k);
            sums.Add(table, pair->index, pair->weight);
        }
        sums.Drain([cluster](int32_t target, double weight) { cluster->AppendInfluence(target, weight); });
        // The new clusters belong to no skin yet; the caller has to attach or destroy them.
        newClusters.Append(cluster);
    }
}

// Replaces the mesh's skins with one made from the surface's first skin, its influences and blend
// weights carried over to mesh points through the table. A surface without a skin leaves the mesh
// as it is.
void FbxSurfaceMeshing::TransferSurfaceSkin(const FbxGeometry& surface, FbxMesh& mesh,
                                            FbxWeightedMappingTable& table) {
    const auto* skin = static_cast<const FbxSkin*>(surface.DeformerOfType(0, FbxDeformer::eSkin));
    if (!skin) return;
    while (FbxDeformer* old = mesh.DeformerOfType(0, FbxDeformer::eSkin)) FbxObject::Destroy(old);
    const int32_t sourceCount = table.ListCount(FbxWeightedMappingTable::eSource);
    const int32_t targetCount = table.ListCount(FbxWeightedMappingTable::eDestination);
    FbxDynArray<const FbxCluster*> oldClusters;
    for (int32_t c = 0; c < skin->ClusterCount(); ++c) oldClusters.Append(skin->ClusterAt(c));
    FbxDynArray<FbxCluster*> newClusters;
    ResampleClusters(oldClusters, sourceCount, newClusters, targetCount, table);
    // The blend weights want the table normalised per target, which resampling
    // clusters does and a skin without clusters has not done.
    if (oldClusters.Count() == 0) table.Normalize(FbxWeightedMappingTable::eDestination, true);

    FbxObject* made = skin->Duplicate(FbxObject::CloneType::eSameClass, nullptr, nullptr);
    if (!made || !made->IsA(FbxSkin::ClassId)) {
        if (made) FbxObject::Destroy(made);
        // Nothing owns the new clusters at this point, so they are destroyed here. The mesh's
        // earlier skins are already gone, and it ends up without one.
        for (FbxCluster* cluster : newClusters) FbxObject::Destroy(cluster);
        return;
    }
    auto* clone = static_cast<FbxSkin*>(made);
    // The clone brought copies of the old clusters: they describe the surface.
    while (FbxCluster* copied = clone->ClusterAt(0)) {
        // Detaching moves the next cluster to position 0, which is what lets the loop end.
        clone->DetachCluster(copied);
        FbxObject::Destroy(copied);
    }
    for (FbxCluster* cluster : newClusters) clone->AttachSourceObject(cluster);
    // Must come after the table has been normalised above, or the blended weights would be scaled
    // by the raw table totals.
    ResampleBlendWeights(*skin, *clone, table, sourceCount, targetCount);
    // The skin joins the mesh last, when its clusters and blend weights already refer to mesh
    // points.
    mesh.AttachDeformer(clone);
}

}  // namespace vuvuvu
