// NURBS surfaces into the older NURBS form, the exchange of U and V that goes
// with it, and the replacement of a node's attribute.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geomconv/FbxNurbsDataTests.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// Point (u, v) of a U x V grid sits at v x U + u; once the directions are
// exchanged it sits at u x V + v. Indices outside the grid name no point and
// are left as they are.
int32_t TransposedIndex(int32_t index, int32_t uCount, int32_t vCount) {
    if (index < 0 || index >= uCount * vCount) return index;
    return (index % uCount) * vCount + index / uCount;
}

// The first U x V points of the geometry, zero where it has fewer.
void GridPoints(const FbxGeometryBase& geometry, int32_t uCount, int32_t vCount, FbxDynArray<FbxVec4>& out) {
    const int32_t count = uCount * vCount;
    out.Resize(count);
    for (int32_t i = 0; i < count; ++i)
        out[i] = i < geometry.ControlPointCount() ? geometry.ControlPoints()[i] : FbxVec4();
}

// The points of a U x V grid, in place, into the exchanged layout; a geometry
// with fewer takes the base points (old layout) where it has none.
void TransposePoints(FbxGeometryBase& geometry, const FbxDynArray<FbxVec4>& base, int32_t uCount,
                     int32_t vCount) {
    FbxDynArray<FbxVec4> old;
    GridPoints(geometry, uCount, vCount, old);
    const int32_t held = geometry.ControlPointCount();
    geometry.ResizeControlPoints(uCount * vCount);
    FbxVec4* points = geometry.ControlPointData();
    for (int32_t i = 0; i < uCount * vCount; ++i)
        points[TransposedIndex(i, uCount, vCount)] = i < held ? old[i] : base[i];
}

void CopyKnots(double* to, int32_t toCount, const double* from, int32_t fromCount) {
    if (!to || !from) return;
    for (int32_t i = 0; i < toCount && i < fromCount; ++i) to[i] = from[i];
}

// Exchanges the two directions of a NURBS or NURBS surface: orders, counts,
// steps, types, knot vectors and the control points. False, the directions
// then unusable, when the exchanged dimensions are refused.
template <typename Surface>
bool SwapDirections(Surface& surface) {
    const int32_t uCount = surface.GetUCount();
    const int32_t vCount = surface.GetVCount();
    FbxDynArray<double> knotsU;
    FbxDynArray<double> knotsV;
    knotsU.Resize(surface.KnotsU() ? surface.KnotCountU() : 0);
    knotsV.Resize(surface.KnotsV() ? surface.KnotCountV() : 0);
    CopyKnots(knotsU.Data(), knotsU.Count(), surface.KnotsU(), surface.KnotCountU());
    CopyKnots(knotsV.Data(), knotsV.Count(), surface.KnotsV(), surface.KnotCountV());
    FbxDynArray<FbxVec4> points;
    GridPoints(surface, uCount, vCount, points);

    surface.SetOrders(surface.GetVOrder(), surface.GetUOrder());
    surface.SetSteps(surface.GetVStep(), surface.GetUStep());
    if (!surface.SetDimensions(vCount, surface.GetVType(), uCount, surface.GetUType())) return false;
    CopyKnots(surface.KnotsU(), surface.KnotCountU(), knotsV.Data(), knotsV.Count());
    CopyKnots(surface.KnotsV(), surface.KnotCountV(), knotsU.Data(), knotsU.Count());
    FbxVec4* out = surface.ControlPointData();
    for (int32_t i = 0; i < uCount * vCount; ++i) out[TransposedIndex(i, uCount, vCount)] = points[i];
    return true;
}

bool SwapNurbsDirections(FbxNurbs& nurbs) {
    const int32_t uCount = nurbs.GetUCount();
    const int32_t vCount = nurbs.GetVCount();
    FbxDynArray<int32_t> multiplicities[2];
    const int32_t* held[2] = {nurbs.MultiplicitiesU(), nurbs.MultiplicitiesV()};
    const int32_t counts[2] = {uCount, vCount};
    for (int32_t d = 0; d < 2; ++d) {
        for (int32_t i = 0; held[d] && i < counts[d]; ++i) multiplicities[d].Append(held[d][i]);
    }
    if (!SwapDirections(nurbs)) return false;
    int32_t* swapped[2] = {nurbs.MultiplicitiesU(), nurbs.MultiplicitiesV()};
    for (int32_t d = 0; d < 2; ++d) {
        const FbxDynArray<int32_t>& from = multiplicities[1 - d];
        for (int32_t i = 0; swapped[d] && i < from.Count(); ++i) swapped[d][i] = from[i];
    }
    return true;
}

// What follows the points of a transposed U x V grid: with clusters, every
// cluster's control-point indices; every target shape's points (and the point
// indices it lists). base: the geometry's points before the exchange.
void TransposeDeformers(FbxGeometry& geometry, const FbxDynArray<FbxVec4>& base, int32_t uCount,
                        int32_t vCount, bool clusters) {
    if (clusters) {
        for (int32_t s = 0; s < geometry.DeformerCountOfType(FbxDeformer::eSkin); ++s) {
            const auto* skin = static_cast<const FbxSkin*>(geometry.DeformerOfType(s, FbxDeformer::eSkin));
            for (int32_t c = 0; c < skin->ClusterCount(); ++c) {
                FbxCluster* cluster = skin->ClusterAt(c);
                int32_t* indices = cluster->GetControlPointIndexData();
                for (int32_t i = 0; i < cluster->GetControlPointIndexCount(); ++i)
                    indices[i] = TransposedIndex(indices[i], uCount, vCount);
            }
        }
    }
    for (int32_t b = 0; b < geometry.DeformerCountOfType(FbxDeformer::eBlendShape); ++b) {
        const auto* blendShape =
            static_cast<const FbxBlendShape*>(geometry.DeformerOfType(b, FbxDeformer::eBlendShape));
        for (int32_t c = 0; c < blendShape->ChannelCount(); ++c) {
            const FbxBlendShapeChannel* channel = blendShape->ChannelAt(c);
            for (int32_t t = 0; t < channel->TargetShapeCount(); ++t) {
                FbxShape* shape = channel->TargetShapeAt(t);
                if (!shape) continue;
                TransposePoints(*shape, base, uCount, vCount);
                int32_t* indices = shape->PointIndexData();
                for (int32_t i = 0; i < shape->PointIndexCount(); ++i)
                    indices[i] = TransposedIndex(indices[i], uCount, vCount);
            }
        }
    }
}

// The trimming curves of a surface are the attributes of its source nodes; a
// two-dimensional one lives in (U, V) and follows the exchange.
void SwapTrimCurves(FbxNurbsSurface& surface) {
    const int32_t count = FbxCountSourcesOfClass(surface, FbxNode::ClassId);
    for (int32_t i = 0; i < count; ++i) {
        auto* node = static_cast<FbxNode*>(FbxSourceOfClassAt(surface, FbxNode::ClassId, i));
        FbxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
        if (!attribute || !attribute->IsA(FbxNurbsCurve::ClassId)) continue;
        auto* curve = static_cast<FbxNurbsCurve*>(attribute);
        if (curve->GetDimension() != 2) continue;
        FbxVec4* points = curve->ControlPointData();
        for (int32_t p = 0; p < curve->ControlPointCount(); ++p) {
            const double x = points[p][0];
            points[p][0] = points[p][1];
            points[p][1] = x;
        }
    }
}

// The copy of a U x V grid with its directions exchanged (with swap) and its
// deformers following (with swap or clusters); the source gives the counts and
// the points before the exchange, and may be the copy itself. False when the
// exchanged dimensions are refused.
template <typename Surface>
bool TransposeCopy(Surface& copy, const Surface& source, bool swap, bool clusters,
                   bool (*swapDirections)(Surface&)) {
    const int32_t uCount = source.GetUCount();
    const int32_t vCount = source.GetVCount();
    FbxDynArray<FbxVec4> base;
    GridPoints(source, uCount, vCount, base);
    if (swap && !swapDirections(copy)) return false;
    if (swap || clusters) TransposeDeformers(copy, base, uCount, vCount, clusters);
    return true;
}

// A surface's type as the older form numbers it: periodic and closed kept,
// anything else open.
int32_t NurbsTypeOf(int32_t type) {
    return type == FbxNurbsParameters::ePeriodic || type == FbxNurbsParameters::eClosed
               ? type
               : FbxNurbsParameters::eOpen;
}

// The surface's description, points (with their weights), deformers (cloned),
// layers and pivot.
void CopySurfaceInto(const FbxNurbsSurface& from, FbxNurbs& to) {
    to.SetOrders(from.GetUOrder(), from.GetVOrder());
    to.SetSteps(from.GetUStep(), from.GetVStep());
    to.SetDisplayMode(from.GetDisplayMode());
    to.SetSwapUVRequested(from.SwapUVRequested());
    to.SetRemapClustersRequested(from.RemapClustersRequested());
    if (to.SetDimensions(from.GetUCount(), NurbsTypeOf(from.GetUType()), from.GetVCount(),
                         NurbsTypeOf(from.GetVType()))) {
        CopyKnots(to.KnotsU(), to.KnotCountU(), from.KnotsU(), from.KnotCountU());
        CopyKnots(to.KnotsV(), to.KnotCountV(), from.KnotsV(), from.KnotCountV());
        FbxVec4* points = to.ControlPointData();
        for (int32_t i = 0; i < to.ControlPointCount() && i < from.ControlPointCount(); ++i)
            points[i] = from.ControlPoints()[i];
    }
    to.CopyDeformersFrom(from);
    to.CopyLayers(from);
    to.CopyPivotFrom(from);
}

}  // namespace

FbxNurbs* FbxGeometryConversion::NurbsSurfaceToNurbs(FbxNurbsSurface* surface) {
    if (!surface) return nullptr;
    FbxNurbs* nurbs = FbxNurbs::Create(mManager, surface->GetName());
    if (!nurbs) return nullptr;
    // Unless its normals are flipped, the surface's U and V are exchanged on the
    // way; a surface that cannot be transposed leaves the NURBS empty.
    const bool transpose = !surface->NormalsFlipped();
    if (transpose && !FbxNurbsSurfaceDataTest(*surface)) return nurbs;
    CopySurfaceInto(*surface, *nurbs);
    if (transpose && !TransposeCopy(*nurbs, *nurbs, true, true, &SwapNurbsDirections)) nurbs->ResetContent();
    return nurbs;
}

FbxNurbsSurface* FbxGeometryConversion::TransposeNurbsSurface(FbxNurbsSurface* surface, bool swap,
                                                              bool clusters) {
    if (!surface || !FbxNurbsSurfaceDataTest(*surface)) return nullptr;
    FbxNurbsSurface* copy = FbxNurbsSurface::Create(mManager, surface->GetName());
    if (!copy) return nullptr;
    copy->CopyFrom(*surface);
    if (!TransposeCopy(*copy, *surface, swap, clusters, &SwapDirections<FbxNurbsSurface>)) {
        FbxObject::Destroy(copy);
        return nullptr;
    }
    if (swap || clusters) SwapTrimCurves(*copy);
    if (FbxNode* node = surface->GetNode(0)) node->AttachNodeAttribute(copy);
    return copy;
}

FbxNurbs* FbxGeometryConversion::TransposeNurbs(FbxNurbs* nurbs, bool swap, bool clusters) {
    if (!nurbs) return nullptr;
    FbxNurbs* copy = FbxNurbs::Create(mManager, "");
    if (!copy) return nullptr;
    copy->CopyFrom(*nurbs);
    copy->SetName("");
    if (!TransposeCopy(*copy, *nurbs, swap, clusters, &SwapNurbsDirections)) {
        FbxObject::Destroy(copy);
        return nullptr;
    }
    return copy;
}

bool FbxGeometryConversion::ReplaceNodeNurbsSurface(FbxNode* node) {
    FbxNodeAttribute* geometry = node ? node->GetGeometry() : nullptr;
    if (!geometry || !geometry->IsA(FbxNurbsSurface::ClassId)) return false;
    FbxNurbs* nurbs = NurbsSurfaceToNurbs(static_cast<FbxNurbsSurface*>(geometry));
    if (!nurbs) return false;
    if (FbxScene* scene = FbxScene::AsScene(geometry->GetScene()))
        TransferBlendShapeAnimation(scene, static_cast<FbxGeometry*>(geometry), nurbs);
    ReplaceNodeAttribute(node, nurbs);
    return true;
}

void FbxGeometryConversion::ReplaceNodeAttribute(FbxNode* node, FbxNodeAttribute* attribute) {
    FbxNodeAttribute* old = node ? node->GetNodeAttribute() : nullptr;
    if (!old || !attribute || old == attribute) return;
    if (old->GetNodeCount() < 2) {
        node->SetNodeAttribute(attribute);
    } else {
        FbxDynArray<FbxNode*> nodes;
        for (int32_t i = 0; FbxNode* user = old->GetNode(i); ++i) nodes.Append(user);
        for (FbxNode* user : nodes) user->SetNodeAttribute(attribute);
    }
    FbxObject::Destroy(old);
}

}  // namespace vuvuvu
