#pragma once
// The body of a mesh geometry in FBX 6 and FBX 5 files: subdivision settings, control
// points, polygons and edges, then the layer elements, "Link" records and shapes of
// the geometry's block. The field file stands in the geometry's block.

namespace vuvuvu {

class FbxMesh;
struct FbxLegacySectionContext;

// False only when "PolygonVertexIndex" is refused (strict reads: an index past the
// control points, code 4).
bool ReadLegacyMeshV6(const FbxLegacySectionContext& context, FbxMesh& mesh);
// False when "PolygonVertexIndex" is refused (any read) or a step left code 7. The
// early layout (files before 5.8) is read with its old fields.
bool ReadLegacyGeometryV5(const FbxLegacySectionContext& context, FbxMesh& mesh);

// The steps, each on the geometry's block.
bool ReadLegacyMeshSmoothness(const FbxLegacySectionContext& context, FbxMesh& mesh);
bool ReadLegacyMeshVertices(const FbxLegacySectionContext& context, FbxMesh& mesh);
// `checked`: an index past the control points refuses the list with `text`.
bool ReadLegacyMeshPolygonVertexIndex(const FbxLegacySectionContext& context, FbxMesh& mesh, bool checked,
                                      const char* text);
bool ReadLegacyMeshEdges(const FbxLegacySectionContext& context, FbxMesh& mesh);

}  // namespace vuvuvu
