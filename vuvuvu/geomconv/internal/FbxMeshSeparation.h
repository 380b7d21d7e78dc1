#pragma once
// Internal to the library: one new mesh of a separation by material, and the
// walk over the old polygons it receives, shared by the polygon distribution and
// the re-indexing of its deformers.

#include <cstdint>

#include "vuvuvu/base/FbxDynArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxMeshTopology.h"

namespace vuvuvu {

class FbxScene;

struct FbxSeparationPiece {
    const FbxMesh* oldMesh = nullptr;
    FbxMesh* newMesh = nullptr;
    // The old polygons of this material, in old order.
    const int32_t* polygons = nullptr;
    int32_t polygonCount = 0;
    // The corners of those polygons, dropped ones included.
    int32_t cornerCount = 0;
    // Old control point -> new one, -1 where the new mesh has none; one entry per
    // old control point. Dense, so a lookup costs one load.
    const int32_t* pointMap = nullptr;
    int32_t oldPointCount = 0;
    // New control point -> old one.
    const FbxDynArray<int32_t>* newToOld = nullptr;

    // The new index of an old control point, -1 when it has none or lies outside
    // the old mesh (deformers name points unchecked).
    int32_t NewPoint(int32_t oldPoint) const {
        return oldPoint >= 0 && oldPoint < oldPointCount ? pointMap[oldPoint] : -1;
    }
};

// Visits the piece's polygons in old order: visit.Start(polygon), then
// visit.Vertex(oldPoint, oldCorner) for each corner naming one of the old mesh's
// control points (the others are dropped), then visit.End(polygon).
template <typename Visitor>
void FbxWalkPiecePolygons(const FbxMesh& oldMesh, const int32_t* polygons, int32_t polygonCount,
                          int32_t oldPointCount, Visitor& visit) {
    const FbxPolygonRecord* records = oldMesh.PolygonData();
    const int32_t* corners = oldMesh.PolygonVertexData();
    for (int32_t i = 0; i < polygonCount; ++i) {
        const int32_t polygon = polygons[i];
        const FbxPolygonRecord& record = records[polygon];
        visit.Start(polygon);
        for (int32_t corner = record.start; corner < record.start + record.size; ++corner) {
            const int32_t point = corners[corner];
            if (point >= 0 && point < oldPointCount) visit.Vertex(point, corner);
        }
        visit.End(polygon);
    }
}

// Gives the new mesh clones of the old mesh's deformers and re-indexes them to
// the new control points: skin blend arrays and cluster influences keep the
// entries whose point has a new index; blend-shape targets take the points and
// layer-0 values the new mesh uses, and their channels share the old weight
// curves on every layer of the scene (null: none). Answers whether a blend
// shape was carried over.
bool FbxRemapSeparatedDeformers(const FbxSeparationPiece& piece, const FbxScene* scene);

}  // namespace vuvuvu
