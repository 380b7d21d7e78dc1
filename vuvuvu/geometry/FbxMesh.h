#pragma once
// The polygon mesh: a geometry whose polygons are made of corners that name its
// control points, with an optional edge list, subdivision display settings and the
// per-corner lookups of its layer elements. Readers and geometry conversion build
// it polygon by polygon: StartPolygon, AppendPolygonVertex per corner, then
// FinishPolygon.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxMeshTopology.h"

namespace vuvuvu {

class FbxDynArrayPair;
class FbxLayerChannel;
class FbxLayerChannelArray;
class FbxLayerChannelTexture;
class FbxLayerChannelUV;

// A sum of vectors and how many went into it, while normals are accumulated per
// control point or per corner. A count below 1 stands for no normal.
struct FbxNormalRecord {
    FbxVec4 vector;
    int32_t count;
};

class FbxMesh : public FbxGeometry {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxMesh* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxMesh* CreateInContainer(FbxObject* container, const char* name);

    using FbxGeometry::FbxGeometry;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Between meshes only: the geometry copy, then exact copies of polygons, corners,
    // edges and the subdivision settings. Caches and source members are not copied.
    FbxObject& CopyFrom(const FbxObject& other) override;
    // The same copy without polygons, corners and edges and without the element
    // arrays the filter leaves empty, for a caller that writes them all anew and
    // would only throw the copies away.
    void CopyAllButPolygons(const FbxMesh& source, const FbxLayerCopyFilter& filter);
    void ShrinkToFit() override;
    void BuildPropertyTable(const FbxObject* source) override;
    void TearDown(bool recursive) override;
    // Hands the control points and layers to the content stream and drops the source
    // members; polygons and edges stay.
    void ClearContent() override;
    int32_t GetAttributeType() const override { return eMesh; }

    // Empties the mesh for a new read: polygons, corners, edges, caches, control
    // points, layers, subdivision settings and the source polygons (the source
    // control-point count stays).
    void ResetContent();

    // --- Building ---
    // Appends a polygon and makes sure layer 0 exists. The material index goes to
    // layer 0's by-polygon indexed material element; a first polygon with a material
    // index other than -1 creates that element when there is none. With
    // legacyTexture the texture index does the same for the diffuse texture element.
    void StartPolygon(int32_t materialIndex = -1, int32_t textureIndex = -1, int32_t group = -1,
                      bool legacyTexture = true);
    // Appends a corner to the polygon started last; without a started polygon it does
    // nothing. A UV index other than -1 goes to layer 0's diffuse UV set (created
    // when missing) when that set maps by polygon vertex through indexes. Returns the
    // polygon count.
    int32_t AppendPolygonVertex(int32_t controlPoint, int32_t uvIndex = -1);
    // A polygon is complete with its last corner; this marks the end for readers.
    void FinishPolygon() {}
    // The bulk form of StartPolygon(-1, -1, group, true) and AppendPolygonVertex per
    // corner on a mesh without polygons: the records and corners are taken over
    // (see FbxMeshTopology::AdoptPolygons) and layer 0 is made when there is a polygon.
    void AdoptPolygons(FbxDynArray<FbxPolygonRecord>& polygons, FbxDynArray<int32_t>& corners);
    // Room for that many polygons and corners; the counts stay.
    void ReservePolygons(int32_t polygonCount, int32_t cornerCount) {
        mTopology.ReservePolygons(polygonCount, cornerCount);
    }

    // --- Polygons; -1 for an index out of range ---
    int32_t CountPolygons() const { return mTopology.CountPolygons(); }
    int32_t PolygonStart(int32_t p) const { return mTopology.PolygonStart(p); }
    int32_t PolygonSize(int32_t p) const { return mTopology.PolygonSize(p); }
    int32_t PolygonGroup(int32_t p) const { return mTopology.PolygonGroup(p); }
    void SetPolygonGroup(int32_t p, int32_t group) { mTopology.SetPolygonGroup(p, group); }
    int32_t PolygonVertex(int32_t p, int32_t k) const { return mTopology.PolygonVertex(p, k); }
    int32_t PolygonVertexCount() const { return mTopology.PolygonVertexCount(); }
    const int32_t* PolygonVertexData() const { return mTopology.PolygonVertexData(); }
    int32_t* PolygonVertexData() { return mTopology.PolygonVertexData(); }
    const FbxPolygonRecord* PolygonData() const { return mTopology.PolygonData(); }
    bool IsTriangleMesh() const { return mTopology.IsTriangleMesh(); }
    bool FindBadPolygons(FbxDynArray<int32_t>& list, bool stopAtFirst) const {
        return mTopology.FindBadPolygons(list, stopAtFirst);
    }
    bool HasBadPolygons() const { return mTopology.HasBadPolygons(); }
    // The first corner naming no control point of this mesh (-1 closing a polygon
    // included), -1 when all do. Call before using corners as control-point indexes.
    int32_t FirstCornerOutOfRange() const { return mTopology.FirstCornerOutOfRange(ControlPointCount()); }
    bool CornersInRange() const { return FirstCornerOutOfRange() < 0; }
    int32_t ClampedCornerPoint(int32_t i, int32_t count) const {
        return mTopology.ClampedCornerPoint(i, count);
    }

    // --- Edges ---
    int32_t EdgeCount() const { return mTopology.EdgeCount(); }
    bool ResizeEdges(int32_t n) { return mTopology.ResizeEdges(n); }
    int32_t* EdgeData() { return mTopology.EdgeData(); }
    const int32_t* EdgeData() const { return mTopology.EdgeData(); }
    void RebuildEdges() { mTopology.RebuildEdges(); }
    void EdgePoints(int32_t e, int32_t& a, int32_t& b) const { mTopology.EdgePoints(e, a, b); }
    int32_t PolygonOfEdge(int32_t e) const { return mTopology.PolygonOfEdge(e); }
    int32_t FindEdgeByPoints(int32_t a, int32_t b, bool& reversed, int32_t n = -1) const {
        return mTopology.FindEdgeByPoints(a, b, reversed, n, ControlPointCount());
    }
    int32_t EdgeOfCorner(int32_t p, int32_t k) const {
        return mTopology.EdgeOfCorner(p, k, ControlPointCount());
    }
    void BuildClosingCornerCache() { mTopology.BuildClosingCornerCache(); }
    void FreeClosingCornerCache() { mTopology.FreeClosingCornerCache(); }
    void BuildVertexAdjacency() { mTopology.BuildVertexAdjacency(ControlPointCount()); }
    void FreeVertexAdjacency() { mTopology.FreeVertexAdjacency(); }
    void BuildCornerEdgeMap() { mTopology.BuildCornerEdgeMap(ControlPointCount()); }
    void FreeCornerEdgeMap() { mTopology.FreeCornerEdgeMap(); }
    void BuildEdgePolygonTables(FbxEdgePolygonTable& edgeTable, FbxEdgePolygonTable& polygonTable) {
        mTopology.BuildEdgePolygonTables(edgeTable, polygonTable, ControlPointCount());
    }
    void BuildPointCorners(FbxDynArrayPair& pair) const;
    FbxMeshTopology& Topology() { return mTopology; }
    const FbxMeshTopology& Topology() const { return mTopology; }

    // --- Subdivision display settings ---
    int32_t GetSmoothness() const { return mSmoothness; }
    void SetSmoothness(int32_t value) { mSmoothness = value; }
    int32_t GetPreviewDivisions() const { return mPreviewDivisions; }
    // Negative values store 0, as for the render divisions.
    void SetPreviewDivisions(int32_t value) { mPreviewDivisions = value < 0 ? 0 : value; }
    int32_t GetRenderDivisions() const { return mRenderDivisions; }
    void SetRenderDivisions(int32_t value) { mRenderDivisions = value < 0 ? 0 : value; }
    bool GetShowSubdivisions() const { return mShowSubdivisions; }
    void SetShowSubdivisions(bool value) { mShowSubdivisions = value; }
    int32_t GetBorderRule() const { return mBorderRule; }
    void SetBorderRule(int32_t value) { mBorderRule = value; }
    bool GetKeepBorders() const { return mKeepBorders; }
    void SetKeepBorders(bool value) { mKeepBorders = value; }
    bool GetKeepHardEdges() const { return mKeepHardEdges; }
    void SetKeepHardEdges(bool value) { mKeepHardEdges = value; }
    bool GetSpreadEdgeHardness() const { return mSpreadEdgeHardness; }
    void SetSpreadEdgeHardness(bool value) { mSpreadEdgeHardness = value; }

    // --- Source topology: the mesh geometry conversion made this one from ---
    // Copies the source's polygons and corners as they are now, and its
    // control-point count.
    void RecordSourceTopology(const FbxMesh& source);
    // The same without a copy, for a source about to be destroyed: its polygons
    // and corners are taken over, the source left with none (nor edges).
    void TakeSourceTopology(FbxMesh& source);
    int32_t SourcePolygonCount() const { return mSourcePolygons.Count(); }
    const FbxPolygonRecord* SourcePolygonData() const { return mSourcePolygons.Data(); }
    int32_t SourcePolygonVertexCount() const { return mSourceCorners.Count(); }
    const int32_t* SourcePolygonVertexData() const { return mSourceCorners.Data(); }
    int32_t SourceControlPointCount() const { return mSourceControlPointCount; }

    // --- Layer 0 initialisers: each creates layer 0 when there is none ---
    // Mapping 1 (by control point, only with control points), 3 (one item per
    // polygon) or anything else (all same, one item); index-to-direct, items 0.
    void InitMaterialChannel(int32_t mapping);
    void InitTextureChannel(int32_t mapping, int32_t textureKind);
    // Index-to-direct, then mapping 3 with one item per polygon, else all same with one.
    void ResetTextureMapping(FbxLayerChannelTexture* element, int32_t mapping);
    // Empties the UV set of the kind; mapping 1 and 5 direct, 2 index-to-direct, any
    // other value mapping 0 direct.
    void InitUVMapping(int32_t mapping, int32_t textureKind);
    // The UV set's direct array becomes count zero items.
    void InitUVValues(int32_t count, int32_t textureKind);

    // --- Layer 0 queries; they create nothing ---
    // The index array of layer 0's material (texture) element when it indexes.
    bool MaterialIndexArray(FbxLayerChannelArray*& array) const;
    bool TextureIndexArray(FbxLayerChannelArray*& array, int32_t textureKind) const;
    bool UVDirectArray(FbxLayerChannelArray*& array, int32_t textureKind) const;
    int32_t UVCount(int32_t textureKind) const;
    // The UV index of a corner in a by-polygon-vertex, index-to-direct UV set; -1 otherwise.
    int32_t UVIndexAtCorner(int32_t p, int32_t k, int32_t textureKind) const;

    // --- Per-corner lookups ---
    // The element's item index for corner k of polygon p, through its mapping and
    // index array; false (index -1) when it cannot be resolved.
    bool ElementIndexAtCorner(FbxLayerChannel* element, int32_t p, int32_t k, int32_t& index) const;
    // The item at the corner. An index outside the direct array gives true only with
    // acceptUnmapped and a resolved index of -1.
    bool Vec2AtCorner(FbxLayerChannel* element, int32_t p, int32_t k, FbxVec2d& value,
                      bool acceptUnmapped) const;
    bool Vec4AtCorner(FbxLayerChannel* element, int32_t p, int32_t k, FbxVec4& value,
                      bool acceptUnmapped) const;
    // From the first normal element; false without one or when it cannot be read.
    bool CornerNormal(int32_t p, int32_t k, FbxVec4& normal) const;
    bool CornerUVByName(int32_t p, int32_t k, const char* uvSetName, FbxVec2d& uv, bool& unmapped) const;

    // --- Normals (FbxMeshNormals.cpp) ---
    // The sides of corner k are e1 = P(previous) - P(corner) and e2 = P(next) -
    // P(corner); its cross product is e1 x e2 when clockwise, else e2 x e1.
    // Layer 0's normal element from the polygons: per control point, or per corner
    // (by polygon vertex even when the counts are equal), where smoothing elements
    // by polygon or by edge give the smoothed corners their point's normal. False
    // without a layer 0, and false, leaving the element as it was, when a corner
    // names no control point. Without overwrite an existing element is kept (true).
    bool GenerateNormals(bool overwrite = false, bool byControlPoint = false, bool clockwise = false);
    // Layer 0's normal element per control point: the average of the cross products
    // at its corners, normalised; (0, 0, 0, 1) for a point no polygon uses. False,
    // changing nothing, when a corner names no control point.
    bool GeneratePointNormals(bool clockwise = false);
    // One record per corner, its normalised cross product with count 1.
    bool ComputeCornerNormals(FbxDynArray<FbxNormalRecord>& records, bool clockwise) const;
    // One record per control point: the sum of its corners' cross products.
    // Both accumulations answer false, with no records, when a corner names no
    // control point.
    bool AccumulatePointNormals(FbxDynArray<FbxNormalRecord>& records, bool clockwise) const;
    // Wherever the reference mesh (same topology, alike normal elements) has equal
    // normals, within 1e-6, at corners of one control point with more than two
    // corners, this mesh's per-corner normals there become their normalised average.
    // False, changing nothing, when the meshes or their elements differ.
    bool SmoothNormalsLike(const FbxMesh* reference);

    // --- Tangents (FbxMeshTangents.cpp) ---
    // Tangent and binormal elements, per corner and named like the UV set, in the
    // layer (appended when it does not exist), from the first normal element and the
    // UV set. The corners of one control point with equal normals (within 1e-6), the
    // same UV index and the same handedness (any, with mergeHandedness) share their
    // averaged frame; a tangent's w is its handedness. False without layer 0 normals
    // or with a corner naming a negative control point; true, doing nothing, when
    // layer 0 has tangents and overwrite is clear.
    bool GenerateTangentsForUVSet(FbxLayerChannelUV* uvSet, int32_t layerIndex, bool overwrite,
                                  bool mergeHandedness);
    // Every UV set of every layer, kind by kind; a failure skips the rest of its
    // layer. The result of the last set, false without layers or UV sets.
    bool GenerateTangents(bool overwrite = false, bool mergeHandedness = false);

    // Reference mode 1 or 2.
    static bool IsIndexed(const FbxLayerChannel& element);

private:
    // Layer 0, appended when the mesh has none.
    FbxGeometryLayer* LayerZero();
    const FbxGeometryLayer* ExistingLayerZero() const;
    // Layer 0's UV set of the kind, created when missing.
    FbxLayerChannel* LayerZeroUVSet(int32_t textureKind);
    void ResetSubdivision();
    void CopySubdivisionFrom(const FbxMesh& source);

    FbxMeshTopology mTopology;
    FbxDynArray<FbxPolygonRecord> mSourcePolygons;
    FbxDynArray<int32_t> mSourceCorners;
    int32_t mSourceControlPointCount = 0;
    int32_t mSmoothness = 0;
    int32_t mPreviewDivisions = 0;
    int32_t mRenderDivisions = 0;
    bool mShowSubdivisions = false;
    int32_t mBorderRule = 0;
    bool mKeepBorders = false;
    bool mKeepHardEdges = false;
    bool mSpreadEdgeHardness = false;
};

// The tangent frame at each corner of a triangle from its positions, corner normals
// and UVs: the tangents lie in each corner's tangent plane, their w the handedness
// (1 or -1) shared by the triangle; the binormals are normal x tangent, negated
// for a negative handedness.
void ComputeTriangleTangentFrame(FbxVec4 tangents[3], FbxVec4 binormals[3], const FbxVec4 positions[3],
                                 const FbxVec4 normals[3], const FbxVec2d uvs[3]);

}  // namespace vuvuvu
