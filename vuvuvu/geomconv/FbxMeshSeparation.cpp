// Separation by material: a mesh whose polygons use several materials becomes
// one mesh per used material, so every mesh the converter extracts carries one.
//
// The pieces are made one material at a time over one dense point map: a piece
// depends only on its own polygons in old order, so this gives the same meshes
// as distributing every polygon at once, without a map per piece.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geomconv/internal/FbxLayerValueCopier.h"
#include "vuvuvu/geomconv/internal/FbxMeshSeparation.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// The UV sets carried: diffuse (14) through displacement (29); vector
// displacement (30) is not.
constexpr int32_t kLastCarriedUVKind = FbxLayerKind::eLastTexture - 1;

// Which polygons go to which material slot. Slots below the node's material
// count are its materials; one more takes every polygon whose index names none
// (missing, negative or too large: old readers do not check them).
struct SlotTable {
    int32_t slotCount = 0;
    // The polygons of slot s are polygons[offsets[s] .. offsets[s + 1] - 1], in order.
    FbxDynArray<int32_t> polygons;
    FbxDynArray<int32_t> offsets;

    int32_t PolygonCount(int32_t slot) const { return offsets[slot + 1] - offsets[slot]; }
};

void BuildSlotTable(const FbxMesh& mesh, FbxLayerChannel& materials, int32_t materialCount,
                    SlotTable& table) {
    const int32_t polygonCount = mesh.CountPolygons();
    FbxDynArray<int32_t> slotOf;
    slotOf.Resize(polygonCount);
    int32_t extraSlot = -1;
    {
        FbxLayerArrayReader indexes(&materials.GetIndexArray());
        const int32_t* index = indexes.As<int32_t>();
        for (int32_t p = 0; p < polygonCount; ++p) {
            const int32_t material = p < indexes.Count() ? index[p] : -1;
            if (material >= 0 && material < materialCount) {
                slotOf[p] = material;
            } else {
                if (extraSlot < 0) extraSlot = materialCount;
                slotOf[p] = extraSlot;
            }
        }
    }
    table.slotCount = extraSlot < 0 ? materialCount : materialCount + 1;
    // A counting sort keeps each slot's polygons in old order.
    table.offsets.Resize(table.slotCount + 1);
    for (int32_t s = 0; s <= table.slotCount; ++s) table.offsets[s] = 0;
    for (int32_t p = 0; p < polygonCount; ++p) ++table.offsets[slotOf[p] + 1];
    for (int32_t s = 0; s < table.slotCount; ++s) table.offsets[s + 1] += table.offsets[s];
    table.polygons.Resize(polygonCount);
    FbxDynArray<int32_t> next;
    next.Resize(table.slotCount);
    for (int32_t s = 0; s < table.slotCount; ++s) next[s] = table.offsets[s];
    for (int32_t p = 0; p < polygonCount; ++p) table.polygons[next[slotOf[p]]++] = p;
}

template <typename T>
T* NewLike(T* created, const FbxLayerChannel& old) {
    if (!created) return nullptr;
    created->SetName(old.GetName().Text());
    created->SetMappingMode(old.GetMappingMode());
    created->SetReferenceMode(old.GetReferenceMode());
    return created;
}

// The new mesh's layers: for every old layer, empty elements shaped like the old
// normals, vertex colours, user data and carried UV sets, and an all-same
// material element naming index 0.
void CopyLayerLayout(const FbxMesh& old, FbxMesh& mesh) {
    for (int32_t l = 0; l < old.LayerCount(); ++l) {
        while (mesh.LayerCount() <= l) {
            if (mesh.AppendLayer() < 0) return;
        }
        const FbxGeometryLayer* from = old.LayerAt(l);
        FbxGeometryLayer* to = mesh.LayerAt(l);
        if (const FbxLayerChannel* normals = from->GetNormalChannel()) {
            NewLike(to->CreateChannel(FbxLayerKind::eNormal), *normals);
        }
        if (const FbxLayerChannel* colors = from->GetVertexColorChannel()) {
            NewLike(to->CreateChannel(FbxLayerKind::eVertexColor), *colors);
        }
        if (FbxLayerChannelUserData* data = from->GetUserDataChannel()) {
            FbxDynArray<FbxDataTypeRef> types;
            FbxDynArray<const char*> names;
            for (int32_t c = 0; c < data->GetColumnCount(); ++c) {
                types.Append(data->GetColumnType(c));
                names.Append(data->GetColumnName(c));
            }
            FbxLayerChannelUserData* created =
                FbxLayerChannelUserData::CreateUserData(&mesh, "", data->GetId(), types, names);
            to->SetUserDataChannel(NewLike(created, *data));
        }
        for (int32_t kind = FbxLayerKind::eDiffuseTexture; kind <= kLastCarriedUVKind; ++kind) {
            if (const FbxLayerChannel* uvSet = from->GetUVSetOfType(kind)) {
                NewLike(to->CreateChannel(kind, FbxLayerSlot::eUVSet), *uvSet);
            }
        }
        if (const FbxLayerChannel* materials = from->GetMaterialChannel()) {
            if (FbxLayerChannel* created = NewLike(to->CreateChannel(FbxLayerKind::eMaterial), *materials)) {
                created->SetMappingMode(FbxLayerMappingMode::eAllSame);
                created->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
                const int32_t first = 0;
                created->GetIndexArray().Add(&first);
            }
        }
    }
}

// Every element pair whose values follow the polygons: layer-0 normals, then per
// layer the vertex colours, user data and carried UV sets.
void AddLayerValues(FbxMesh& old, FbxMesh& mesh, const FbxLayerValueBounds& bounds,
                    FbxLayerValueCopier& copier) {
    const int32_t layerCount = old.LayerCount() < mesh.LayerCount() ? old.LayerCount() : mesh.LayerCount();
    for (int32_t l = 0; l < layerCount; ++l) {
        FbxGeometryLayer* from = old.LayerAt(l);
        FbxGeometryLayer* to = mesh.LayerAt(l);
        auto add = [&](FbxLayerChannel* a, FbxLayerChannel* b) {
            if (a && b) copier.Add(*a, *b, bounds);
        };
        if (l == 0) add(from->GetNormalChannel(), to->GetNormalChannel());
        add(from->GetVertexColorChannel(), to->GetVertexColorChannel());
        FbxLayerChannelUserData* oldData = from->GetUserDataChannel();
        FbxLayerChannelUserData* newData = to->GetUserDataChannel();
        if (oldData && newData) copier.AddUserData(*oldData, *newData, bounds);
        for (int32_t kind = FbxLayerKind::eDiffuseTexture; kind <= kLastCarriedUVKind; ++kind) {
            add(from->GetUVSetOfType(kind), to->GetUVSetOfType(kind));
        }
    }
}

// The first walk over a piece's polygons: it numbers the control points in
// first-use order, builds the new polygons and copies the layer values. The
// piece's old points follow the earlier pieces' in newToOld, from `first` on.
struct DistributionVisit {
    FbxMeshTopology& topology;
    FbxDynArray<int32_t>& pointMap;
    FbxDynArray<int32_t>& newToOld;
    int32_t first;
    FbxLayerValueCopier& copier;

    void Start(int32_t) { topology.StartPolygon(-1); }
    void Vertex(int32_t point, int32_t corner) {
        int32_t newPoint = pointMap[point];
        const bool added = newPoint < 0;
        if (added) {
            newPoint = newToOld.Count() - first;
            pointMap[point] = newPoint;
            newToOld.Append(point);
        }
        topology.AppendPolygonVertex(newPoint);
        copier.Vertex(point, corner, added);
    }
    void End(int32_t polygon) { copier.PolygonEnd(polygon); }
};

FbxLayerValueBounds PieceBounds(const FbxMesh& old, const int32_t* polygons, int32_t polygonCount) {
    FbxLayerValueBounds bounds;
    const FbxPolygonRecord* records = old.PolygonData();
    int64_t corners = 0;
    for (int32_t i = 0; i < polygonCount; ++i) corners += records[polygons[i]].size;
    // A piece never holds more corners than the old mesh, whose count is an int32.
    bounds.corners = static_cast<int32_t>(corners);
    bounds.polygons = polygonCount;
    bounds.points = old.ControlPointCount() < bounds.corners ? old.ControlPointCount() : bounds.corners;
    return bounds;
}

// Fills the new mesh with the piece's polygons, control points and layer values,
// and appends the piece's old points to newToOld, which has room for them.
void Distribute(FbxMesh& old, FbxSeparationPiece& piece, const FbxLayerValueBounds& bounds,
                FbxDynArray<int32_t>& pointMap, FbxDynArray<int32_t>& newToOld) {
    FbxMesh& mesh = *piece.newMesh;
    piece.cornerCount = bounds.corners;
    mesh.ReservePolygons(piece.polygonCount, bounds.corners);
    const int32_t first = newToOld.Count();
    FbxLayerValueCopier copier;
    AddLayerValues(old, mesh, bounds, copier);
    DistributionVisit visit{mesh.Topology(), pointMap, newToOld, first, copier};
    FbxWalkPiecePolygons(old, piece.polygons, piece.polygonCount, piece.oldPointCount, visit);
    copier.Finish();

    piece.newPointCount = newToOld.Count() - first;
    mesh.ResizeControlPoints(piece.newPointCount);
    FbxVec4* points = mesh.ControlPointData();
    const FbxVec4* oldPoints = old.ControlPoints();
    for (int32_t m = 0; m < piece.newPointCount; ++m) points[m] = oldPoints[newToOld[first + m]];
}

}  // namespace

bool FbxGeometryConversion::SeparateAllByMaterial(FbxObject* object, bool replace) {
    if (!object) return false;
    FbxDynArray<FbxMesh*> meshes;
    const int32_t count = FbxCountSourcesOfClass(*object, FbxMesh::ClassId);
    for (int32_t i = 0; i < count; ++i) {
        meshes.Append(static_cast<FbxMesh*>(FbxSourceOfClassAt(*object, FbxMesh::ClassId, i)));
    }
    bool allDone = true;
    for (FbxMesh* mesh : meshes) {
        if (!SeparateByMaterial(mesh, replace)) allDone = false;
    }
    return allDone;
}

bool FbxGeometryConversion::SeparateByMaterial(FbxMesh* mesh, bool replace) {
    if (!mesh) return false;
    FbxNode* node = mesh->GetNode(0);
    if (!node || !node->GetGeometry()) return false;
    // The mesh's own layers and deformers are what is separated, also when the
    // node's default attribute is another geometry.
    if (mesh->MaterialChannelCount() > 1) return false;
    FbxLayerChannel* materials = mesh->MaterialChannelAt(0);
    if (!materials || materials->GetMappingMode() != FbxLayerMappingMode::eByPolygon) return true;

    const int32_t materialCount = node->MaterialCount();
    SlotTable slots;
    BuildSlotTable(*mesh, *materials, materialCount, slots);
    // Without polygons no slot is used: there is nothing to move the mesh into.
    if (slots.slotCount <= 1 || mesh->CountPolygons() == 0) return true;

    FbxDynArray<FbxNode*> nodes;
    for (int32_t i = 0; FbxNode* user = mesh->GetNode(i); ++i) nodes.Append(user);
    const bool hadTangents = mesh->LayerAt(0) && mesh->LayerAt(0)->GetTangentChannel();

    // Every new mesh exists, on every node, before any is filled, as the
    // converter's mesh order follows their creation.
    FbxDynArray<FbxSeparationPiece> pieces;
    for (int32_t slot = 0; slot < slots.slotCount; ++slot) {
        if (slots.PolygonCount(slot) == 0) continue;
        const FbxCharString name = FbxCharString::ConcatInt(
            FbxCharString::ConcatText(FbxCharString::FromText(node->GetName()), "_Material"), slot);
        FbxMesh* created = FbxMesh::Create(mManager, name.Text());
        if (!created) continue;
        for (FbxNode* user : nodes) user->AttachNodeAttribute(created);
        CopyLayerLayout(*mesh, *created);
        if (FbxLayerChannel* material = created->MaterialChannelAt(0))
            material->GetIndexArray().SetAt(0, &slot);
        FbxSeparationPiece piece;
        piece.oldMesh = mesh;
        piece.newMesh = created;
        piece.polygons = slots.polygons.Data() + slots.offsets[slot];
        piece.polygonCount = slots.PolygonCount(slot);
        piece.oldPointCount = mesh->ControlPointCount();
        pieces.Append(piece);
    }

    FbxDynArray<int32_t> pointMap;
    pointMap.Resize(mesh->ControlPointCount());
    for (int32_t& entry : pointMap) entry = -1;
    FbxDynArray<FbxLayerValueBounds> bounds;
    bounds.Reserve(pieces.Count());
    int64_t pointBound = 0;
    for (const FbxSeparationPiece& piece : pieces) {
        bounds.AppendWithinCapacity(PieceBounds(*mesh, piece.polygons, piece.polygonCount));
        pointBound += bounds[bounds.Count() - 1].points;
    }
    // Every piece's old points, one piece after another: the deformers are shared
    // out once all are known. At most the old corners, an int32 count.
    FbxDynArray<int32_t> newToOld;
    newToOld.Reserve(static_cast<int32_t>(pointBound));
    for (int32_t i = 0; i < pieces.Count(); ++i) {
        FbxSeparationPiece& piece = pieces[i];
        piece.pointMap = pointMap.Data();
        const int32_t first = newToOld.Count();
        Distribute(*mesh, piece, bounds[i], pointMap, newToOld);
        if (hadTangents) piece.newMesh->GenerateTangents();
        for (int32_t m = first; m < newToOld.Count(); ++m) pointMap[newToOld[m]] = -1;
    }
    for (int32_t i = 0, first = 0; i < pieces.Count(); first += pieces[i].newPointCount, ++i)
        pieces[i].newToOld = newToOld.Data() + first;
    const bool movedBlendShape =
        FbxSeparateDeformers(pieces.Data(), pieces.Count(), pointMap, FbxScene::AsScene(node->GetScene()));

    if (!replace) return true;
    for (FbxNode* user : nodes) {
        user->DetachNodeAttribute(mesh);
        user->SetDefaultAttributeIndex(0);
    }
    // Moved blend shapes share the old weight curves, which must stay.
    DestroyBlendShapes(mesh, !movedBlendShape);
    FbxObject::Destroy(mesh);
    return true;
}

}  // namespace vuvuvu
