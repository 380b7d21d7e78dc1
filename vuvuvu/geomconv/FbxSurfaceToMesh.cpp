// NURBS and patches into triangle meshes. Every count, order, type and knot
// vector comes from a file, so each is checked against what the surface really
// holds before a tessellator is configured; a surface that cannot be evaluated
// answers null and stays as it is. The steps come from the file too and are
// taken as they are: what they make of a scene is planned here, before any grid,
// for a caller that bounds it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geomconv/FbxNurbsDataTests.h"
#include "vuvuvu/geomconv/internal/FbxNurbsTessellator.h"
#include "vuvuvu/geomconv/internal/FbxSurfaceMeshing.h"
#include "vuvuvu/geomconv/internal/FbxSurfaceTessellator.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxWeightedMappingTable.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// The largest grid a surface may give: 2^24 points.
constexpr int64_t kMaxGridVertices = int64_t{1} << 24;
// The most (control point, vertex) pairs a skinned surface's weight table may
// hold: 16 per vertex of the largest grid. Orders above 4 reach more pairs per
// vertex, so their grids must be smaller.
constexpr int64_t kMaxMappingPairs = kMaxGridVertices * 16;

// Steps below 1 count as 1.
uint32_t StepsOf(int32_t steps) {
    return steps < 1 ? 1u : static_cast<uint32_t>(steps);
}

bool HoldsGrid(const FbxGeometry& surface, int32_t uCount, int32_t vCount) {
    return uCount >= 0 && vCount >= 0 && surface.ControlPointCount() >= static_cast<int64_t>(uCount) * vCount;
}

bool IsClosedType(int32_t type) {
    return type == FbxNurbsParameters::ePeriodic || type == FbxNurbsParameters::eClosed;
}

// The mesh of a configured tessellator: its grid of points and normals, the
// surface's layers, pivot, blend-shape targets and skin, and the triangles.
// Null when the grid is too large or a position is not finite.
FbxMesh* TessellateSurface(FbxObjectManager* manager, const FbxGeometry& surface,
                           FbxSurfaceTessellator& tessellator, int32_t uCount, int32_t vCount) {
    const int64_t columns = tessellator.PlannedVertexCount(FbxSurfaceTessellator::eU);
    const int64_t rows = tessellator.PlannedVertexCount(FbxSurfaceTessellator::eV);
    if (columns <= 0 || rows <= 0 || columns > kMaxGridVertices || rows > kMaxGridVertices ||
        columns * rows > kMaxGridVertices) {
        return nullptr;
    }
    const bool skinned = surface.DeformerOfType(0, FbxDeformer::eSkin) != nullptr;
    const int64_t pairsPerVertex = static_cast<int64_t>(tessellator.Order(FbxSurfaceTessellator::eU)) *
                                   tessellator.Order(FbxSurfaceTessellator::eV);
    if (skinned && columns * rows * pairsPerVertex > kMaxMappingPairs) return nullptr;
    if (!manager) return nullptr;

    FbxMesh* mesh = FbxMesh::Create(manager, "");
    if (!mesh) return nullptr;
    mesh->CopyLayers(surface);
    mesh->CopyPivotFrom(surface);
    const int32_t a = tessellator.VertexCountU();
    const int32_t b = tessellator.VertexCountV();
    const int32_t vertexCount = a * b;
    // The weights only serve the skin.
    FbxOwned<FbxWeightedMappingTable> table;
    if (skinned) table = FbxMakeOwned<FbxWeightedMappingTable>(uCount * vCount, vertexCount);
    bool finite = false;
    {
        FbxGridOutput output(*mesh, vertexCount);
        if (output.IsReady()) {
            output.Attach(tessellator);
            tessellator.Tessellate(table.get());
            // A zero weight sum leaves no position; NaN points would also defeat
            // the sharing of equal vertices downstream.
            finite = true;
            const FbxVec4* points = output.Positions();
            for (int32_t i = 0; i < vertexCount && finite; ++i) {
                finite =
                    std::isfinite(points[i][0]) && std::isfinite(points[i][1]) && std::isfinite(points[i][2]);
            }
        }
    }
    if (!finite) {
        FbxObject::Destroy(mesh);
        return nullptr;
    }
    FbxSurfaceMeshing::TransferSurfaceShapes(surface, *mesh, tessellator, uCount, vCount);
    if (table) FbxSurfaceMeshing::TransferSurfaceSkin(surface, *mesh, *table);
    FbxSurfaceMeshing::BuildGridPolygons(*mesh, tessellator, a, b, false);
    return mesh;
}

// A patch's tessellator, configured; null for a type without a basis or a
// patch that does not hold its grid of control points.
FbxOwned<FbxSurfaceTessellator> PatchTessellator(const FbxPatch& patch) {
    if (!FbxSurfaceTessellator::IsPatchType(patch.GetUType()) ||
        !FbxSurfaceTessellator::IsPatchType(patch.GetVType())) {
        return nullptr;
    }
    const int32_t uCount = patch.GetUCount();
    const int32_t vCount = patch.GetVCount();
    if (!HoldsGrid(patch, uCount, vCount)) return nullptr;
    FbxOwned<FbxSurfaceTessellator> tessellator =
        FbxSurfaceTessellator::CreatePatchTessellator(patch.GetUType(), patch.GetVType());
    tessellator->SetClosedU(patch.GetUClosed());
    tessellator->SetClosedV(patch.GetVClosed());
    tessellator->SetStepsU(StepsOf(patch.GetUStep()));
    tessellator->SetStepsV(StepsOf(patch.GetVStep()));
    tessellator->SetControlPoints(patch.ControlPoints(), uCount, vCount);
    return tessellator;
}

// ------------------------------------------------------------------ Planning

int64_t SaturatingSum(int64_t a, int64_t b) {
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

// Both factors at least 0.
int64_t SaturatingProduct(int64_t a, int64_t b) {
    if (a == 0 || b == 0) return 0;
    return a > std::numeric_limits<int64_t>::max() / b ? std::numeric_limits<int64_t>::max() : a * b;
}

// One surface's grid and what bounds its weights: the control points a vertex
// takes in each direction, and the vertices one control point reaches at most.
struct PlannedGrid {
    int64_t vertices = 0;
    int64_t pointsPerVertex = 0;
    int64_t reachPerPoint = 0;
};

// Along a direction a control point lies in at most ceil(order / span step)
// spans, each of span step x steps samples, and the end sample of an open one.
int64_t DirectionReach(int64_t vertices, int32_t order, int32_t spanStep, uint32_t steps) {
    const int64_t reach =
        SaturatingSum(SaturatingProduct(int64_t{order} + spanStep - 1, std::max<int64_t>(steps, 1)), 1);
    return std::min(vertices, reach);
}

template <typename Surface>
PlannedGrid PlanNurbs(const Surface& surface) {
    const uint32_t stepsU = StepsOf(surface.GetUStep());
    const uint32_t stepsV = StepsOf(surface.GetVStep());
    const int64_t columns = FbxNurbsTessellator::MostVertexCount(surface.GetUCount(), surface.GetUOrder(),
                                                                 stepsU, IsClosedType(surface.GetUType()));
    const int64_t rows = FbxNurbsTessellator::MostVertexCount(surface.GetVCount(), surface.GetVOrder(),
                                                              stepsV, IsClosedType(surface.GetVType()));
    PlannedGrid grid;
    grid.vertices = SaturatingProduct(columns, rows);
    grid.pointsPerVertex = int64_t{surface.GetUOrder()} * surface.GetVOrder();
    grid.reachPerPoint = SaturatingProduct(DirectionReach(columns, surface.GetUOrder(), 1, stepsU),
                                           DirectionReach(rows, surface.GetVOrder(), 1, stepsV));
    return grid;
}

PlannedGrid PlanPatch(const FbxPatch& patch) {
    PlannedGrid grid;
    const FbxOwned<FbxSurfaceTessellator> tessellator = PatchTessellator(patch);
    if (!tessellator) return grid;
    int64_t vertices[2] = {0, 0};
    int64_t reach[2] = {0, 0};
    grid.pointsPerVertex = 1;
    for (FbxSurfaceTessellator::Direction d : {FbxSurfaceTessellator::eU, FbxSurfaceTessellator::eV}) {
        vertices[d] = tessellator->PlannedVertexCount(d);
        reach[d] = DirectionReach(vertices[d], tessellator->Order(d), tessellator->SpanStep(d),
                                  tessellator->Steps(d));
        grid.pointsPerVertex *= tessellator->Order(d);
    }
    grid.vertices = SaturatingProduct(vertices[0], vertices[1]);
    grid.reachPerPoint = SaturatingProduct(reach[0], reach[1]);
    return grid;
}

// The surface's mesh, a grid for each of its targets, and for a skinned
// surface the weight table and the influences its clusters and blend weights
// can reach, each no more than one per vertex.
void AddToPlan(const FbxGeometry& surface, const PlannedGrid& grid, FbxSurfaceTessellationPlan& plan) {
    int64_t targets = 0;
    const int32_t blendShapes = surface.DeformerCountOfType(FbxDeformer::eBlendShape);
    for (int32_t i = 0; i < blendShapes; ++i) {
        const auto* blendShape =
            static_cast<const FbxBlendShape*>(surface.DeformerOfType(i, FbxDeformer::eBlendShape));
        for (int32_t j = 0; j < blendShape->ChannelCount(); ++j) {
            const FbxBlendShapeChannel* channel = blendShape->ChannelAt(j);
            if (!channel) continue;
            for (int32_t k = 0; k < channel->TargetShapeCount(); ++k)
                targets += channel->TargetShapeAt(k) ? 1 : 0;
        }
    }
    plan.gridPoints = SaturatingSum(plan.gridPoints, grid.vertices);
    plan.targetPoints = SaturatingSum(plan.targetPoints, SaturatingProduct(targets, grid.vertices));

    const auto* skin = static_cast<const FbxSkin*>(surface.DeformerOfType(0, FbxDeformer::eSkin));
    if (!skin) return;
    plan.weightPairs =
        SaturatingSum(plan.weightPairs, SaturatingProduct(grid.vertices, grid.pointsPerVertex));
    auto reached = [&](int64_t influences) {
        return std::min(grid.vertices, SaturatingProduct(influences, grid.reachPerPoint));
    };
    int64_t influences = reached(skin->BlendIndexCount());
    for (int32_t c = 0; c < skin->ClusterCount(); ++c) {
        if (const FbxCluster* cluster = skin->ClusterAt(c))
            influences = SaturatingSum(influences, reached(cluster->GetControlPointIndexCount()));
    }
    plan.skinInfluences = SaturatingSum(plan.skinInfluences, influences);
}

}  // namespace

FbxMesh* FbxGeometryConversion::NurbsToMesh(FbxNurbs* nurbs) {
    if (!nurbs || !FbxNurbsParametersConsistent(*nurbs, nurbs->ControlPointCount())) return nullptr;
    const int32_t uCount = nurbs->GetUCount();
    const int32_t vCount = nurbs->GetVCount();
    if (!HoldsGrid(*nurbs, uCount, vCount)) return nullptr;
    const bool closedU = IsClosedType(nurbs->GetUType());
    const bool closedV = IsClosedType(nurbs->GetVType());
    // A closed direction reads order - 1 knots past the ones its type counts;
    // the vectors' spare entries cover that up to order 4.
    const int64_t knotsU = int64_t{nurbs->KnotCountU()} + FbxNurbs::kSpareKnots;
    const int64_t knotsV = int64_t{nurbs->KnotCountV()} + FbxNurbs::kSpareKnots;
    if (knotsU < FbxNurbsTessellator::KnotsRead(uCount, nurbs->GetUOrder(), closedU) ||
        knotsV < FbxNurbsTessellator::KnotsRead(vCount, nurbs->GetVOrder(), closedV)) {
        return nullptr;
    }

    const int32_t pointCount = uCount * vCount;
    const FbxVec4* points = nurbs->ControlPoints();
    FbxDynArray<double> weights;
    weights.Resize(pointCount);
    for (int32_t i = 0; i < pointCount; ++i) weights[i] = points[i][3];

    FbxNurbsTessellator tessellator(nurbs->GetUOrder(), nurbs->GetVOrder());
    tessellator.SetClosedU(closedU);
    tessellator.SetClosedV(closedV);
    tessellator.SetStepsU(StepsOf(nurbs->GetUStep()));
    tessellator.SetStepsV(StepsOf(nurbs->GetVStep()));
    tessellator.SetControlPoints(points, uCount, vCount);
    tessellator.SetKnotsU(nurbs->KnotsU(), knotsU);
    tessellator.SetKnotsV(nurbs->KnotsV(), knotsV);
    tessellator.SetWeights(weights.Data());
    return TessellateSurface(mManager, *nurbs, tessellator, uCount, vCount);
}

FbxMesh* FbxGeometryConversion::PatchToMesh(FbxPatch* patch) {
    if (!patch) return nullptr;
    FbxOwned<FbxSurfaceTessellator> tessellator = PatchTessellator(*patch);
    if (!tessellator) return nullptr;
    return TessellateSurface(mManager, *patch, *tessellator, patch->GetUCount(), patch->GetVCount());
}

FbxSurfaceTessellationPlan FbxGeometryConversion::PlanSurfaceTessellation(FbxScene* scene) const {
    FbxSurfaceTessellationPlan plan;
    if (!scene) return plan;
    const int32_t count = FbxCountSourcesOfClass(*scene, FbxNodeAttribute::ClassId);
    for (int32_t i = 0; i < count; ++i) {
        auto* attribute =
            static_cast<FbxNodeAttribute*>(FbxSourceOfClassAt(*scene, FbxNodeAttribute::ClassId, i));
        PlannedGrid grid;
        const FbxGeometry* surface = nullptr;
        switch (attribute->GetAttributeType()) {
            case FbxNodeAttribute::eNurbs:
                if (attribute->IsA(FbxNurbs::ClassId)) {
                    surface = static_cast<const FbxNurbs*>(attribute);
                    grid = PlanNurbs(*static_cast<const FbxNurbs*>(attribute));
                }
                break;
            case FbxNodeAttribute::eNurbsSurface:
                // Its NURBS has the same counts, orders, steps and deformers, at
                // most with U and V exchanged, and closed where the surface is.
                if (attribute->IsA(FbxNurbsSurface::ClassId)) {
                    surface = static_cast<const FbxNurbsSurface*>(attribute);
                    grid = PlanNurbs(*static_cast<const FbxNurbsSurface*>(attribute));
                }
                break;
            case FbxNodeAttribute::ePatch:
                if (attribute->IsA(FbxPatch::ClassId)) {
                    surface = static_cast<const FbxPatch*>(attribute);
                    grid = PlanPatch(*static_cast<const FbxPatch*>(attribute));
                }
                break;
            default:
                break;
        }
        if (surface && grid.vertices > 0) AddToPlan(*surface, grid, plan);
    }
    return plan;
}

}  // namespace vuvuvu
