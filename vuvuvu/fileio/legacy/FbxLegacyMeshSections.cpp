// Meshes of FBX 6 and FBX 5 files. Points, corners and edges decode straight into the
// mesh's own storage, each array sized once from the values the field holds.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyMeshSections.h"

#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyDeformerSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyEarlyGeometry.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyLayerElements.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"
#include "vuvuvu/fileio/records/internal/FbxCornerList.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyRecordReads.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxMesh.h"

namespace vuvuvu {
namespace {

// The two polygon texts differ only in the "[Mesh] " prefix: ReadLegacyMeshV6 passes the first and
// ReadLegacyGeometryV5 the second.
constexpr char kPolygonTextV6[] =
    "[Mesh] Bad value in array (PolygonVertexIndex) would cause an out of bounds access";
constexpr char kPolygonTextV5[] =
    "Bad value in array (PolygonVertexIndex) would cause an out of bounds access";
constexpr char kEdgeText[] = "[Mesh] Bad value in array (Edges) would cause an out of bounds access";

// Looks for eFbxInvalidFile alone, so an eFbxIndexOutOfRange left in the same status does not
// count as corruption here.
bool Corrupted(const FbxLegacySectionContext& context) {
    return context.status.Code() == eFbxInvalidFile;
}

}  // namespace

bool ReadLegacyMeshSmoothness(const FbxLegacySectionContext& context, FbxMesh& mesh) {
    ReadMeshSubdivisionSettings(context.file, mesh);
    return true;
}

bool ReadLegacyMeshVertices(const FbxLegacySectionContext& context, FbxMesh& mesh) {
    FbxFieldFile& file = context.file;
    if (!file.OpenReadField("Vertices")) return true;
    // The count SpendStoredPoints returns, not the raw number count of the field, sizes the mesh.
    // A result of 0 still resizes the mesh but reads nothing.
    const int32_t points = SpendStoredPoints(file, LegacyNumberCount(file));
    if (mesh.ResizeControlPoints(points) && points > 0)
        LegacyReadVectors(file, mesh.ControlPointData()->Data(), points, 3, 4, 0.0);
    file.CloseReadField();
    return true;
}

bool ReadLegacyMeshPolygonVertexIndex(const FbxLegacySectionContext& context, FbxMesh& mesh, bool checked,
                                      const char* text) {
    FbxFieldFile& file = context.file;
    if (!file.OpenReadField("PolygonVertexIndex")) return true;
    const int32_t count = LegacyNumberCount(file);
    FbxDynArray<int32_t> corners;
    // An empty field or a failed allocation is not an error: the mesh keeps the corners it had and
    // the caller goes on.
    if (count <= 0 || !corners.Resize(count)) {
        file.CloseReadField();
        return true;
    }
    LegacyReadInts(file, corners.Data(), count);
    file.CloseReadField();

    // An unchecked read passes the largest uint32_t, so the point count sets no bound. A checked
    // read of a mesh with 8 points passes 8, which is why the points must be read first.
    const uint32_t limit = checked ? uint32_t(mesh.ControlPointCount()) : UINT32_MAX;
    // The field is already closed here, so neither way out has to close it.
    if (FbxAdoptCornerList(file, corners, limit, mesh, FbxMostNegativeCorner::eComplement)) return true;
    context.status.SetCodeAndMessage(eFbxIndexOutOfRange, "%s", text);
    return false;
}

bool ReadLegacyMeshEdges(const FbxLegacySectionContext& context, FbxMesh& mesh) {
    FbxFieldFile& file = context.file;
    if (!file.OpenReadField("Edges")) return true;
    const int32_t count = LegacyNumberCount(file);
    bool ok = true;
    if (count > 0 && mesh.ResizeEdges(count)) {
        int32_t* edges = mesh.EdgeData();
        LegacyReadInts(file, edges, count);
        const uint32_t corners = uint32_t(mesh.PolygonVertexCount());
        for (int32_t e = 0; e < count; ++e) {
            // The cast turns a negative value into a huge one, so one comparison covers both ends.
            // With 24 corners, 23 stays, while 24 and -1 (4294967295) become 0; with no corners
            // every edge becomes 0.
            if (uint32_t(edges[e]) < corners) continue;
            edges[e] = 0;
            ok = false;
        }
    }
    file.CloseReadField();
    // Set once after the loop, however many edges were replaced; the mesh keeps its full edge
    // count.
    if (!ok) context.status.SetCodeAndMessage(eFbxIndexOutOfRange, "%s", kEdgeText);
    return ok;
}

bool ReadLegacyMeshV6(const FbxLegacySectionContext& context, FbxMesh& mesh) {
    ReadStoredIntField(context.file, "GeometryVersion", 0);
    ReadLegacyMeshSmoothness(context, mesh);
    // Corners are checked against the points, edges against the corners, layer
    // elements against all three.
    ReadLegacyMeshVertices(context, mesh);
    if (!ReadLegacyMeshPolygonVertexIndex(context, mesh, context.strict, kPolygonTextV6)) return false;
    // The result is dropped on purpose of control flow: bad edges are already 0 and the status
    // holds the error, so the rest of the mesh is still read.
    ReadLegacyMeshEdges(context, mesh);
    ReadLegacyGeometryLayers(context, mesh, false);
    ReadLegacyDeformerLinks(context, mesh, false);
    ReadLegacyGeometryShapes(context, mesh, false);
    return true;
}

bool ReadLegacyGeometryV5(const FbxLegacySectionContext& context, FbxMesh& mesh) {
    const int32_t geometryVersion = ReadStoredIntField(context.file, "GeometryVersion", 0);
    ReadLegacyMeshVertices(context, mesh);
    // FBX 5 files are checked whatever the options say.
    if (!ReadLegacyMeshPolygonVertexIndex(context, mesh, true, kPolygonTextV5)) return false;
    // The early layout takes its own path, and that reader's answer is the final one; the version
    // read above serves only this call.
    if (context.file.IsEarlyLayout()) return ReadLegacyEarlyGeometryV5(context, mesh, geometryVersion);
    ReadLegacyGeometryLayers(context, mesh, true);
    // The section readers' own results are not used. The status is tested after each one, so a
    // corrupted section stops the read before the next begins.
    if (Corrupted(context)) return false;
    ReadLegacyDeformerLinks(context, mesh, true);
    if (Corrupted(context)) return false;
    ReadLegacyGeometryShapes(context, mesh, true);
    return !Corrupted(context);
}

}  // namespace vuvuvu
