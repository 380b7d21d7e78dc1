// Meshes: subdivision settings, control points, polygons and edges. Arrays are
// decoded straight into the mesh's own storage, sized once; nothing is done per
// corner beyond decoding it.

#include <cstdint>
#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Objects.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"
#include "vuvuvu/fileio/records/internal/FbxCornerList.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyRecordReads.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxMesh.h"

namespace vuvuvu {

void FbxV7ReadMeshRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    bool instanced = false;
    FbxMesh* mesh =
        CreateOrReuseReadObject<FbxMesh>(context.reader.GetManager(), record.name.Text(), record.referenced,
                                         context.reader.GetTemplateMap(), &instanced);
    if (!mesh) return;
    if (instanced) mesh->ResetContent();
    if (!context.reader.ReadMesh(*mesh)) {
        // Never the referenced object itself: it belongs to another document.
        if (mesh != record.referenced) FbxObject::Destroy(mesh);
        return;
    }
    FbxV7Keep(context, record.document, record.id, mesh);
}

bool FbxFileReaderV7::ReadMesh(FbxMesh& mesh) {
    ReadStoredIntField(*mPrivate->fieldFile, "GeometryVersion", 0);
    ReadObjectProperties(mesh);
    ReadMeshSmoothness(mesh);
    // Corners are checked against the control points, edges against the corners.
    ReadMeshVertices(mesh);
    if (!ReadMeshPolygonVertexIndex(mesh)) return false;
    ReadMeshEdges(mesh);
    // The element count checks need the points, corners and edges read above.
    ReadGeometryLayers(mesh);
    ReadDeformerLinks(mesh);
    ReadGeometryShapes(mesh);
    return true;
}

bool FbxFileReaderV7::ReadMeshSmoothness(FbxMesh& mesh) {
    ReadMeshSubdivisionSettings(*mPrivate->fieldFile, mesh);
    return true;
}

bool FbxFileReaderV7::ReadMeshVertices(FbxMesh& mesh) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    if (!file.OpenReadField("Vertices")) return true;
    const int32_t valueCount = file.ArrayValueCount();
    // Values stored other than as doubles are dropped before the points are sized.
    int32_t pointCount = DecodesInPlace(file, 'd') ? SpendStoredPoints(file, valueCount) : 0;
    // Not zeroed first: every point is written below, or all are dropped.
    if (!mesh.ResizeControlPointsUnfilled(pointCount)) pointCount = 0;
    if (pointCount > 0) {
        // The x, y, z triples are decoded into the front of the points' own storage,
        // then spread to four doubles each from the back, so no value is overwritten
        // before it is read.
        double* values = mesh.ControlPointData()->Data();
        const int32_t room = 4 * pointCount;
        int32_t read = 0;
        if (valueCount <= room) {
            read = file.ReadDoubleArrayInto(values, room);
        } else {
            double few[5];  // a single point with its two stray values
            read = file.ReadDoubleArrayInto(few, 5);
            std::memcpy(values, few, sizeof(double) * 3);
            read = read == valueCount ? valueCount : 0;
        }
        if (read != valueCount) {
            mesh.ResizeControlPoints(0);
        } else {
            for (int32_t i = pointCount - 1; i >= 0; --i) {
                const double x = values[3 * i], y = values[3 * i + 1], z = values[3 * i + 2];
                double* point = values + 4 * i;
                point[0] = x;
                point[1] = y;
                point[2] = z;
                point[3] = 0.0;
            }
        }
    }
    file.CloseReadField();
    return true;
}

bool FbxFileReaderV7::ReadMeshPolygonVertexIndex(FbxMesh& mesh) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    if (!file.OpenReadField("PolygonVertexIndex")) return true;
    const int32_t valueCount = file.ArrayValueCount();
    FbxDynArray<int32_t> corners;
    int32_t cornerCount = 0;
    // Sized exactly before the count is set, so no zeros are written ahead of the decode.
    if (valueCount > 0 && corners.Reserve(valueCount) && corners.Resize(valueCount))
        cornerCount = file.ReadIntArrayInto(corners.Data(), valueCount);
    file.CloseReadField();
    // Nothing undecoded is ever kept.
    if (cornerCount < valueCount) corners.Resize(cornerCount > 0 ? cornerCount : 0);
    if (cornerCount <= 0) return true;

    // Relaxed reads keep every decoded index; strict ones check them all.
    const uint32_t limit = state.strict ? uint32_t(mesh.ControlPointCount()) : UINT32_MAX;
    if (FbxAdoptCornerList(file, corners, limit, mesh, FbxMostNegativeCorner::eSaturated)) return true;
    state.status->SetCodeAndMessage(
        eFbxIndexOutOfRange,
        "[Mesh] Bad value in array (PolygonVertexIndex) would cause an out of bounds access");
    return false;
}

bool FbxFileReaderV7::ReadMeshEdges(FbxMesh& mesh) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    if (!file.OpenReadField("Edges")) return true;
    const int32_t edgeCount = file.ArrayValueCount();
    bool ok = true;
    mesh.ResizeEdges(edgeCount);
    if (int32_t* edges = mesh.EdgeData()) {
        if (file.ReadIntArrayInto(edges, edgeCount) != edgeCount) {
            std::memset(edges, 0, sizeof(int32_t) * size_t(edgeCount));
        } else {
            const uint32_t cornerCount = uint32_t(mesh.PolygonVertexCount());
            for (int32_t e = 0; e < edgeCount; ++e) {
                if (uint32_t(edges[e]) < cornerCount) continue;
                edges[e] = 0;
                ok = false;
            }
        }
    }
    file.CloseReadField();
    if (!ok)
        mPrivate->status->SetCodeAndMessage(
            eFbxIndexOutOfRange, "[Mesh] Bad value in array (Edges) would cause an out of bounds access");
    return ok;
}

}  // namespace vuvuvu
