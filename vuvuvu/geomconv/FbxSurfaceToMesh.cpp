// NURBS and patches into triangle meshes. Every count, order, type and knot
// vector comes from a file, so each is checked against what the surface really
// holds before a tessellator is configured; a surface that cannot be evaluated
// answers null and stays as it is.

#include <cmath>
#include <cstdint>

#include "vuvuvu/base/FbxDynArray.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geomconv/FbxNurbsDataTests.h"
#include "vuvuvu/geomconv/FbxNurbsTessellator.h"
#include "vuvuvu/geomconv/FbxSurfaceMeshing.h"
#include "vuvuvu/geomconv/FbxSurfaceTessellator.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxWeightedMappingTable.h"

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
    if (!patch || !FbxSurfaceTessellator::IsPatchType(patch->GetUType()) ||
        !FbxSurfaceTessellator::IsPatchType(patch->GetVType())) {
        return nullptr;
    }
    const int32_t uCount = patch->GetUCount();
    const int32_t vCount = patch->GetVCount();
    if (!HoldsGrid(*patch, uCount, vCount)) return nullptr;
    FbxOwned<FbxSurfaceTessellator> tessellator =
        FbxSurfaceTessellator::CreatePatchTessellator(patch->GetUType(), patch->GetVType());
    tessellator->SetClosedU(patch->GetUClosed());
    tessellator->SetClosedV(patch->GetVClosed());
    tessellator->SetStepsU(StepsOf(patch->GetUStep()));
    tessellator->SetStepsV(StepsOf(patch->GetVStep()));
    tessellator->SetControlPoints(patch->ControlPoints(), uCount, vCount);
    return TessellateSurface(mManager, *patch, *tessellator, uCount, vCount);
}

}  // namespace vuvuvu
