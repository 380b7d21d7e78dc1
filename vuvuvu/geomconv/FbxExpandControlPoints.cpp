// Polygon-vertex normals into control-point normals: every corner gets a
// control point of its own, so a normal per corner becomes a normal per point.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geomconv/internal/FbxSurfaceMeshing.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxWeightedMappingTable.h"

namespace vuvuvu {
namespace {

// The first normal element, when it holds one normal per corner.
FbxLayerChannel* CornerNormals(const FbxGeometryBase& geometry, int32_t cornerCount) {
    // The first layer that has normals decides alone; later layers are not tried when its count
    // does not match.
    for (int32_t l = 0; l < geometry.LayerCount(); ++l) {
        FbxLayerChannel* normals = geometry.LayerAt(l)->GetNormalChannel();
        if (!normals) continue;
        // Indexed normals are counted by their indexes, since corners may share values: 24 corners
        // with 6 distinct normals still have 24 indexes.
        FbxLayerChannelArray& values =
            FbxMesh::IsIndexed(*normals) ? normals->GetIndexArray() : normals->GetDirectArray();
        return values.GetCount() == cornerCount ? normals : nullptr;
    }
    return nullptr;
}

// Every target shape of the mesh's blend shapes, each once: a shape two
// channels share must not be expanded twice.
void CollectTargetShapes(FbxMesh& mesh, FbxDynArray<FbxShape*>& shapes) {
    for (int32_t b = 0; b < mesh.DeformerCountOfType(FbxDeformer::eBlendShape); ++b) {
        auto* blendShape = static_cast<FbxBlendShape*>(mesh.DeformerOfType(b, FbxDeformer::eBlendShape));
        for (int32_t c = 0; blendShape && c < blendShape->ChannelCount(); ++c) {
            FbxBlendShapeChannel* channel = blendShape->ChannelAt(c);
            for (int32_t t = 0; channel && t < channel->TargetShapeCount(); ++t) {
                FbxShape* shape = channel->TargetShapeAt(t);
                // A null shape counts as listed already, so it is never appended.
                bool listed = !shape;
                for (const FbxShape* known : shapes) listed = listed || known == shape;
                if (!listed) shapes.Append(shape);
            }
        }
    }
}

// Point i becomes the old point of corner i.
void ExpandPoints(FbxGeometryBase& geometry, const int32_t* corners, int32_t cornerCount) {
    // The old points are copied first because the new ones overwrite them in place. Corners 0, 1,
    // 2, 0, 2, 3 over four points give six, where new point 3 is old point 0 and new point 4 is
    // old point 2. A point no corner uses disappears.
    FbxDynArray<FbxVec4> old;
    old.Resize(geometry.ControlPointCount());
    for (int32_t i = 0; i < old.Count(); ++i) old[i] = geometry.ControlPoints()[i];
    geometry.ResizeControlPoints(cornerCount);
    FbxVec4* points = geometry.ControlPointData();
    for (int32_t i = 0; i < cornerCount; ++i) points[i] = old[corners[i]];
}

// The skin's clusters resampled onto the new points: each new point takes the
// influences of the old point of its corner.
void ExpandSkin(FbxMesh& mesh, int32_t oldPointCount, const int32_t* corners, int32_t cornerCount) {
    // Only the first skin is resampled.
    auto* skin = static_cast<FbxSkin*>(mesh.DeformerOfType(0, FbxDeformer::eSkin));
    if (!skin) return;
    FbxWeightedMappingTable table(oldPointCount, cornerCount);
    // Each new point draws on exactly one old point with full weight, so its influences carry over
    // unblended.
    for (int32_t i = 0; i < cornerCount; ++i) table.Add(corners[i], i, 1.0);
    // Index 0 is asked for each time because a detached cluster leaves the list and the next one
    // takes its place.
    FbxDynArray<FbxCluster*> detached;
    while (FbxCluster* cluster = skin->ClusterAt(0)) detached.Append(skin->DetachCluster(cluster));
    FbxDynArray<const FbxCluster*> oldClusters;
    for (FbxCluster* cluster : detached) oldClusters.Append(cluster);
    FbxDynArray<FbxCluster*> newClusters;
    FbxSurfaceMeshing::ResampleClusters(oldClusters, oldPointCount, newClusters, cornerCount, table);
    for (FbxCluster* cluster : newClusters) skin->AttachSourceObject(cluster);
    // The old clusters go last, as the resampling reads their influences.
    for (FbxCluster* cluster : detached) FbxObject::Destroy(cluster);
}

}  // namespace

// Every check comes before the first change, so a false result leaves the mesh and its shapes as
// they were.
bool FbxGeometryConversion::ExpandControlPointsPerPolygonVertex(FbxMesh* mesh) {
    if (!mesh || !mesh->CornersInRange()) return false;
    const int32_t cornerCount = mesh->PolygonVertexCount();
    const int32_t pointCount = mesh->ControlPointCount();
    FbxLayerChannel* normals = CornerNormals(*mesh, cornerCount);
    if (!normals) return false;
    FbxDynArray<FbxShape*> shapes;
    CollectTargetShapes(*mesh, shapes);
    // The mesh's corner indexes are also used on each shape's points, so a shape must have the
    // same point count, and it needs corner normals of its own to relabel.
    for (const FbxShape* shape : shapes)
        if (shape->ControlPointCount() != pointCount || !CornerNormals(*shape, cornerCount)) return false;

    // A separate copy of the corner indexes serves the mesh, the shapes and the skin, as the
    // mesh's own list is rewritten at the end.
    FbxDynArray<int32_t> corners;
    corners.Resize(cornerCount);
    for (int32_t i = 0; i < cornerCount; ++i) corners[i] = mesh->PolygonVertexData()[i];
    // No normal has to move: corner i becomes point i, so entry i is already the right one and
    // only the mapping mode changes.
    normals->SetMappingMode(FbxLayerMappingMode::eByControlPoint);
    ExpandPoints(*mesh, corners.Data(), cornerCount);
    for (FbxShape* shape : shapes) {
        CornerNormals(*shape, cornerCount)->SetMappingMode(FbxLayerMappingMode::eByControlPoint);
        ExpandPoints(*shape, corners.Data(), cornerCount);
    }
    // The point count from before the expansion is passed, because the mesh itself now reports one
    // point per corner.
    ExpandSkin(*mesh, pointCount, corners.Data(), cornerCount);
    int32_t* polygonVertices = mesh->PolygonVertexData();
    // Each corner now names its own point, so neighbouring polygons no longer share any.
    for (int32_t i = 0; i < cornerCount; ++i) polygonVertices[i] = i;
    // Topology cached from the old corner indexes must not outlive them.
    mesh->Topology().FreeCaches();
    return true;
}

}  // namespace vuvuvu
