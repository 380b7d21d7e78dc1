#include "converter/MeshBytes.h"

#include <cstdint>

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelStorage.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxMeshTopology.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace tarvik {

int64_t MeshArrayBytes(const vuvuvu::FbxMesh& mesh) {
    // Counts are at most INT32_MAX each, so the sum stays far inside 64 bits.
    const int64_t corners = int64_t(mesh.PolygonVertexCount()) + int64_t(mesh.SourcePolygonVertexCount());
    const int64_t polygons = int64_t(mesh.CountPolygons()) + int64_t(mesh.SourcePolygonCount());
    return int64_t(mesh.ControlPointCount()) * int64_t(sizeof(vuvuvu::FbxVec4)) +
           corners * int64_t(sizeof(int32_t)) + polygons * int64_t(sizeof(vuvuvu::FbxPolygonRecord));
}

namespace {

uint64_t Times(uint64_t count, uint64_t rate) {
    return rate != 0 && count > UINT64_MAX / rate ? UINT64_MAX : count * rate;
}

// The bytes a corner (and a triangle) takes in the element's array: its index for
// one reached through indexes, else its item.
uint64_t ElementItemBytes(vuvuvu::FbxLayerChannel* element) {
    if (!element) return 0;
    if (element->GetReferenceMode() != vuvuvu::FbxLayerReferenceMode::eDirect) return sizeof(int32_t);
    const auto* storage = element->GetDirectArray().GetStorage();
    return storage ? uint64_t(storage->ItemSize()) : 0;
}

// The cut's new arrays less the mesh's old ones, as if it freed every one of them,
// so that the figure is the least the cut adds (it may be below zero).
__int128 MeshTriangulationGrowth(const vuvuvu::FbxMesh& mesh) {
    if (mesh.IsTriangleMesh() || mesh.ControlPointCount() == 0 || mesh.HasBadPolygons()) return 0;
    uint64_t corners = 0;
    const vuvuvu::FbxPolygonRecord* polygons = mesh.PolygonData();
    for (int32_t p = 0; p < mesh.CountPolygons(); ++p) {
        const int64_t size = polygons[p].size;
        if (size >= 3) corners += uint64_t(3 * size - 6);
    }
    const uint64_t triangles = corners / 3;
    uint64_t perCorner = 0, perPolygon = 0;
    for (int32_t l = 0; l < mesh.LayerCount(); ++l) {
        const vuvuvu::FbxGeometryLayer* layer = mesh.LayerAt(l);
        if (!layer) continue;
        auto add = [&](vuvuvu::FbxLayerChannel* element) {
            if (!element) return;
            const vuvuvu::FbxLayerMappingMode mapping = element->GetMappingMode();
            if (mapping == vuvuvu::FbxLayerMappingMode::eByPolygonVertex)
                perCorner += ElementItemBytes(element);
            if (mapping == vuvuvu::FbxLayerMappingMode::eByPolygon) perPolygon += ElementItemBytes(element);
        };
        for (int32_t kind = vuvuvu::FbxLayerKind::eNormal; kind <= vuvuvu::FbxLayerKind::eVisibility; ++kind)
            add(layer->GetChannel(kind));
        for (int32_t kind = vuvuvu::FbxLayerKind::eDiffuseTexture; kind <= vuvuvu::FbxLayerKind::eLastTexture;
             ++kind) {
            add(layer->GetChannel(kind, vuvuvu::FbxLayerSlot::eTexture));
            add(layer->GetChannel(kind, vuvuvu::FbxLayerSlot::eUVSet));
        }
    }
    // Per new corner its index and items, per new triangle its source polygon,
    // record and items; the old corners and polygons had all of these but the source.
    const __int128 made =
        __int128(Times(corners, sizeof(int32_t) + perCorner)) +
        __int128(Times(triangles, sizeof(int32_t) + sizeof(vuvuvu::FbxPolygonRecord) + perPolygon));
    const __int128 freed =
        __int128(mesh.PolygonVertexCount()) * __int128(sizeof(int32_t) + perCorner) +
        __int128(mesh.CountPolygons()) * __int128(sizeof(vuvuvu::FbxPolygonRecord) + perPolygon);
    return made - freed;
}

uint64_t Saturated(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Adds each mesh's bytes, as `price` gives them, over all the scene's meshes.
template <typename Price>
uint64_t OverMeshes(const vuvuvu::FbxScene& scene, Price price) {
    uint64_t bytes = 0;
    const int32_t meshCount = vuvuvu::FbxCountSourcesOfClass(scene, vuvuvu::FbxMesh::ClassId);
    for (int32_t k = 0; k < meshCount; ++k)
        if (const auto* mesh = static_cast<const vuvuvu::FbxMesh*>(
                vuvuvu::FbxSourceOfClassAt(scene, vuvuvu::FbxMesh::ClassId, k)))
            bytes = Saturated(bytes, uint64_t(price(*mesh)));
    return bytes;
}

int64_t Clamped(uint64_t bytes) {
    return bytes > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(bytes);
}

}  // namespace

int64_t SceneMeshBytes(const vuvuvu::FbxScene& scene) {
    return Clamped(OverMeshes(scene, MeshArrayBytes));
}

int64_t TriangulationGrowth(const vuvuvu::FbxScene& scene) {
    __int128 bytes = 0;
    const int32_t meshCount = vuvuvu::FbxCountSourcesOfClass(scene, vuvuvu::FbxMesh::ClassId);
    for (int32_t k = 0; k < meshCount; ++k)
        if (const auto* mesh = static_cast<const vuvuvu::FbxMesh*>(
                vuvuvu::FbxSourceOfClassAt(scene, vuvuvu::FbxMesh::ClassId, k)))
            bytes += MeshTriangulationGrowth(*mesh);
    return bytes <= 0 ? 0 : bytes > INT64_MAX ? INT64_MAX : int64_t(bytes);
}

}  // namespace tarvik
