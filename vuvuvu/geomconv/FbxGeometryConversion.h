#pragma once
// The utility that prepares an imported scene for vertex extraction: it splits
// every mesh that uses several materials into one mesh per material, and replaces
// meshes and surfaces by triangle meshes. It keeps only the manager in which it
// makes objects; callers construct it as a local. Failures show only as false or
// null results: nothing is reported and nothing printed.
//
// With the replace flag, a converted attribute takes the old one's place on every
// node and the old one is destroyed; without it, the new one joins each node beside
// the old one and becomes the node's default attribute.

#include <cstdint>

namespace vuvuvu {

class FbxGeometry;
class FbxMesh;
class FbxNode;
class FbxNodeAttribute;
class FbxNurbs;
class FbxNurbsSurface;
class FbxObject;
class FbxObjectManager;
class FbxOrphanOutlook;
class FbxPatch;
class FbxScene;

// What turning a scene's surfaces into meshes would make, counted before anything
// is made (FbxGeometryConversion::PlanSurfaceTessellation). Every count saturates at
// INT64_MAX.
struct FbxSurfaceTessellationPlan {
    // Vertices of the meshes the surfaces become.
    int64_t gridPoints = 0;
    // Vertices of the grids their blend-shape targets become, a grid a target: a
    // target keeps only its points, so it holds far less a vertex than a mesh.
    int64_t targetPoints = 0;
    // (control point, vertex) pairs of the weight tables of skinned surfaces.
    int64_t weightPairs = 0;
    // Influences the resampled clusters and blend weights of skinned surfaces can
    // reach.
    int64_t skinInfluences = 0;
};

class FbxGeometryConversion {
public:
    explicit FbxGeometryConversion(FbxObjectManager* manager) : mManager(manager) {}

    FbxObjectManager* GetManager() const { return mManager; }

    // --- Separation by material (FbxMeshSeparation.cpp) ---
    // SeparateByMaterial on every mesh among the object's sources (for a scene,
    // every mesh of the scene), collected first; true only when every call was.
    // False for null.
    bool SeparateAllByMaterial(FbxObject* object, bool replace);
    // One mesh per used material, named after the mesh's first node followed by
    // "_Material" and the material's slot, with the polygons of that material, the
    // control points they use in first-use order, the layer elements that follow
    // polygons, and clones of the deformers re-indexed to the new points. Polygons
    // whose material index names none of the node's materials share one extra slot
    // after the last. False, changing nothing, for a null mesh, a mesh without
    // node, a node without geometry, or a mesh with several material layers; true
    // otherwise, also when nothing needed separating (one material, or materials
    // not mapped by polygon).
    bool SeparateByMaterial(FbxMesh* mesh, bool replace);

    // --- Conversion of attributes (FbxGeometryConversion.cpp) ---
    // ConvertAttribute on every node attribute of the scene, in member order.
    // With replace, an attribute that came through unchanged is destroyed when
    // the conversions before it left it orphaned (no sources, at most one
    // destination, fewer destinations than at the start): the target shapes of
    // replaced meshes. True when no conversion failed; false for a null scene.
    bool TriangulateScene(FbxScene* scene, bool replace, bool strip);
    // The attribute that stands for this one afterwards: itself when nothing had
    // to be done (triangle meshes, attributes that are no mesh or surface), null
    // when it cannot be converted (degenerate polygons, no control points, a
    // surface NurbsToMesh or PatchToMesh refuses, or a mesh too large to
    // triangulate), the attribute then left as it was. Meshes are triangulated
    // by TriangulateMeshStrips with strip, else by TriangulateMesh. A NURBS surface becomes
    // a NURBS first (NurbsSurfaceToNurbs), which stays unconnected.
    FbxNodeAttribute* ConvertAttribute(FbxNodeAttribute* attribute, bool replace, bool strip);
    // --- Meshes into triangle meshes (FbxMeshTriangulation.cpp) ---
    // A new, unnamed mesh: a copy of the mesh (points, layers, deformers, pivot)
    // whose polygons are triangles cut by the polygon triangulator, strip
    // triangles standing in where its answer leaves a corner out and for
    // polygons of more than 65,536 corners. Elements by polygon vertex or by
    // polygon get one item per new corner or triangle, from the corner or
    // polygon it came from; edge smoothing becomes polygon groups first (all 0
    // where the groups run out); edges are rebuilt when the mesh had some. The
    // old mesh is left as it was. Null for a null mesh or one whose triangles
    // would have more corners than an int32 counts. The caller makes sure that
    // no polygon has fewer than three corners or repeats a control point.
    FbxMesh* TriangulateMesh(FbxMesh* mesh);
    // The same with strip triangles only; the old edges are kept at their new
    // corners, followed by each polygon's diagonals, and a smoothing element
    // whose groups run out stays by edge.
    FbxMesh* TriangulateMeshStrips(FbxMesh* mesh);

    // Every corner gets a control point of its own (point i = the old point of
    // corner i, corners numbered 0, 1, ...), so that the first normal element,
    // one normal per corner, becomes one per control point; target shapes are
    // expanded alike and the skin's clusters resampled onto the new points.
    // False, changing nothing, unless the mesh and every target shape (with the
    // mesh's point count) have a normal per corner, or when a corner names no
    // control point.
    bool ExpandControlPointsPerPolygonVertex(FbxMesh* mesh);

    // --- Smoothing (FbxSmoothingGroups.cpp) ---
    // The smoothing element of the layer-th layer holding one, by edge and
    // direct, becomes 32-bit groups by polygon: polygons joined by smooth edges
    // share a group that no polygon across their hard edges has. False,
    // changing nothing, without such an element, polygons or edges (built
    // when missing), or when the groups run out.
    bool EdgeToPolygonSmoothing(FbxMesh* mesh, int32_t layer);
    // The opposite: an edge is smooth when the groups of all its polygons share
    // a bit. False without a direct by-polygon element or edges.
    bool PolygonToEdgeSmoothing(FbxMesh* mesh, int32_t layer);

    // The last steps of a conversion that made a new attribute: the blend-shape
    // animation moves over (scene members only), the new attribute joins every
    // node of the old one as its default attribute, and with replace the old one
    // leaves the nodes and is destroyed with its blend shapes and their curves.
    void InstallConvertedAttribute(FbxNodeAttribute* old, FbxNodeAttribute* converted, bool replace);

    // --- Surfaces into meshes (FbxSurfaceToMesh.cpp) ---
    // A triangle mesh of the tessellated surface with its grid UVs, the
    // surface's layers and pivot, its blend-shape targets tessellated alike and
    // its skin resampled onto the mesh points. Null, creating nothing, for a null
    // surface or one that cannot be evaluated: counts, orders, types or knot
    // vectors the surface's data does not back, a direction without a span, a
    // grid of more than 2^24 points, or a position that is not finite.
    FbxMesh* NurbsToMesh(FbxNurbs* nurbs);
    FbxMesh* PatchToMesh(FbxPatch* patch);
    // What TriangulateScene would make of the scene's NURBS, NURBS surfaces and
    // patches, from their counts, orders, types, steps and deformers alone, for a
    // caller that bounds what a conversion may take: never less than the
    // tessellation makes. A NURBS direction counts as if every knot interval were
    // a span, which it is unless a knot repeats inside the vector; a surface
    // without a span, or whose orders or patch types cannot be evaluated, counts
    // nothing. An empty plan for a null scene.
    FbxSurfaceTessellationPlan PlanSurfaceTessellation(FbxScene* scene) const;

    // --- NURBS surfaces and the exchange of U and V (FbxNurbsTranspose.cpp) ---
    // A new NURBS named like the surface with its description, points, deformer
    // clones, layers and pivot; U and V exchanged unless the surface's normals are
    // flipped (empty when such a surface fails the NURBS data test).
    FbxNurbs* NurbsSurfaceToNurbs(FbxNurbsSurface* surface);
    // A copy (named like the surface, joined to its first node) whose U and V
    // are exchanged with swap; with swap or clusters its target shapes, and with
    // clusters its cluster indices, follow the transposed points. Null when the
    // surface fails the NURBS data test.
    FbxNurbsSurface* TransposeNurbsSurface(FbxNurbsSurface* surface, bool swap, bool clusters);
    // The same for a NURBS, as an unnamed copy, without checks or node.
    FbxNurbs* TransposeNurbs(FbxNurbs* nurbs, bool swap, bool clusters);
    // When the node's geometry is a NURBS surface, a NURBS takes its place (with
    // its blend-shape animation) and the surface is destroyed.
    bool ReplaceNodeNurbsSurface(FbxNode* node);
    // The attribute replaces the node's default one on every node using that
    // one, which is then destroyed. Nothing for a null node, attribute or
    // default attribute.
    void ReplaceNodeAttribute(FbxNode* node, FbxNodeAttribute* attribute);

    // --- Blend-shape helpers (FbxBlendShapeHelpers.cpp) ---
    // For every stack and layer of the scene, every blend-shape channel of the
    // old geometry passes its "DeformPercent" curve (a copy) or value to the same
    // channel of the new geometry.
    void TransferBlendShapeAnimation(FbxScene* scene, FbxGeometry* oldGeometry, FbxGeometry* newGeometry);
    // Destroys the geometry's blend shapes, their channels and the channels'
    // curve nodes; with destroyCurves also each curve left without sources and
    // with at most one destination. Target shapes stay.
    static void DestroyBlendShapes(FbxGeometry* geometry, bool destroyCurves);

private:
    // ConvertAttribute inside TriangulateScene's pass, which tells with replace
    // which attributes it destroys once orphaned: a replaced mesh hands their
    // points over (null outside the pass).
    FbxNodeAttribute* ConvertAttributeIn(FbxNodeAttribute* attribute, bool replace, bool strip,
                                         const FbxOrphanOutlook* outlook);
    // With replace, the old mesh is about to go: the new one takes its polygons
    // as its source topology rather than a copy of them, its control points and
    // its rewritten layer arrays.
    FbxNodeAttribute* ConvertMesh(FbxMesh* mesh, bool replace, bool strip, const FbxOrphanOutlook* outlook);
    // The copy the strips start from, its edge smoothing made groups.
    FbxMesh* CopyForStrips(FbxMesh* old);
    // Whether the old mesh of a triangulation outlives it.
    enum class OldMeshFate : int32_t { eKept = 0, eDestroyed = 1 };
    // TriangulateMesh; a mesh about to be destroyed hands its layer arrays
    // over to the new one once nothing can fail any more, and its control
    // points are left for the caller to take (FbxGeometryBase::TakeControlPoints),
    // and with the pass's outlook the points of its targets that go.
    FbxMesh* CutIntoTriangles(FbxMesh* old, OldMeshFate fate, const FbxOrphanOutlook* outlook);

    FbxObjectManager* mManager;
};

}  // namespace vuvuvu
