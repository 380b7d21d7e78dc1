#pragma once
// Internal to the library: one new mesh of a separation by material, and the
// walk over the old polygons it receives, shared by the polygon distribution and
// the re-indexing of its deformers.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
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
    // old control point. Dense, so a lookup costs one load. It holds this piece's
    // numbers only while the piece is being filled or its blend shapes remapped.
    const int32_t* pointMap = nullptr;
    int32_t oldPointCount = 0;
    // New control point -> old one.
    const int32_t* newToOld = nullptr;
    int32_t newPointCount = 0;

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

// Gives each piece's new mesh the old mesh's deformers in old order, re-indexed
// to its control points. Each skin is a clone holding, of its blend arrays and of
// each cluster, the entries of the points the piece keeps, in old order and sized
// to them: one pass over each old list hands every entry to the pieces keeping its
// point, so the pieces together hold what the skins hold (a point several pieces
// keep once for each). A list naming a point again is taken at its first entry
// for it. A cluster without entries for a piece stays out of it, except in the
// last piece: the converter takes a bone's bind matrices from the last cluster
// linked to it, so the bones come out as from the whole mesh. Other deformers
// are cloned; blend-shape targets take the points and layer-0 values the new
// mesh uses, and their channels share the old weight curves on every layer of
// the scene (null: none). The pieces' point lists are complete; `pointMap` has
// an entry per old control point, all -1, and is so again on return. Answers
// whether a blend shape was carried over.
bool FbxSeparateDeformers(FbxSeparationPiece* pieces, int32_t pieceCount, FbxDynArray<int32_t>& pointMap,
                          const FbxScene* scene);

}  // namespace vuvuvu
