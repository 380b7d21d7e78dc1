/*
 * Checks a mesh from its construction through its layer channels to copies, clones and edge
 * queries. Most cases share one shape, two triangles over four control points, whose corners 0 to
 * 5 name the points 0, 1, 2, 2, 1, 3; the expected numbers can be worked out from that list.
 * Lookups go from polygon and corner to an item through the channel's mapping mode and then its
 * reference mode. Order matters throughout: channels are sized by the polygons and control points
 * present when they are initialised, and edges are built after the last corner.
 */
#include "vuvuvu/geometry/FbxMesh.h"

#include <gtest/gtest.h>

#include <vector>

#include "FbxGeometryTestSupport.h"
#include "FbxMeshTopologyTestSupport.h"
#include "vuvuvu/geometry/FbxDynArrayPair.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxNurbs.h"

namespace vuvuvu {
namespace {

class MeshTest : public GeometryTest {
protected:
    FbxMesh* Mesh(const char* name = "mesh") { return FbxMesh::Create(mManager, name); }

    // Two triangles 0, 1, 2 and 2, 1, 3 over four control points.
    FbxMesh* TwoTriangles() {
        FbxMesh* mesh = Mesh();
        mesh->ResetControlPoints(4);
        for (const auto& polygon : Polygons{{0, 1, 2}, {2, 1, 3}}) {
            mesh->StartPolygon();
            for (int32_t point : polygon) mesh->AppendPolygonVertex(point);
            mesh->FinishPolygon();
        }
        return mesh;
    }

    // The item starts at -99, a value that the tests do not store, so a read that leaves it alone
    // shows up in the comparison instead of passing for 0 or -1.
    static std::vector<int32_t> Indexes(FbxLayerChannel& element) {
        std::vector<int32_t> items;
        FbxLayerChannelArray& array = element.GetIndexArray();
        for (int32_t i = 0; i < array.GetCount(); ++i) {
            int32_t item = -99;
            array.GetAt(i, item);
            items.push_back(item);
        }
        return items;
    }

    // Replaces the index array and leaves mapping and reference mode alone; the caller has to set
    // the indexed mode for these items to be used.
    static void SetIndexes(FbxLayerChannel& element, std::initializer_list<int32_t> items) {
        FbxLayerChannelArray& array = element.GetIndexArray();
        array.Clear();
        for (int32_t item : items) array.Add(&item);
    }

    static void SetUVs(FbxLayerChannel& element, std::initializer_list<FbxVec2d> items) {
        FbxLayerChannelArray& array = element.GetDirectArray();
        array.Clear();
        for (const FbxVec2d& item : items) array.Add(&item);
    }
};

TEST_F(MeshTest, ClassRowAndANewMesh) {
    FbxMesh* mesh = Mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetAttributeType(), FbxNodeAttribute::eMesh);
    EXPECT_TRUE(mesh->RuntimeClassInherits(FbxGeometry::ClassId));
    EXPECT_EQ(mManager->FindClassByTypeAndSubtype("Geometry", "Mesh"), FbxMesh::ClassId);
    EXPECT_STREQ(mesh->GetNamePrefix().Text(), "Geometry::");
    EXPECT_EQ(mesh->CountPolygons(), 0);
    EXPECT_EQ(mesh->PolygonVertexCount(), 0);
    EXPECT_EQ(mesh->EdgeCount(), 0);
    EXPECT_EQ(mesh->LayerCount(), 0);
    EXPECT_EQ(mesh->GetSmoothness(), 0);
    EXPECT_FALSE(mesh->GetShowSubdivisions());
    EXPECT_EQ(mesh->SourceControlPointCount(), 0);

    // A null container is refused with a null result, while a real one ends up connected to the
    // new mesh as its destination.
    EXPECT_EQ(FbxMesh::CreateInContainer(nullptr, "none"), nullptr);
    FbxMesh* inside = FbxMesh::CreateInContainer(mesh, "inside");
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(mesh->IsSourceObject(inside));
}

TEST_F(MeshTest, BuildingPolygonByPolygon) {
    FbxMesh* mesh = Mesh();
    // A corner before any polygon goes nowhere and creates nothing.
    EXPECT_EQ(mesh->AppendPolygonVertex(3, 5), 0);
    EXPECT_EQ(mesh->PolygonVertexCount(), 0);
    EXPECT_EQ(mesh->LayerCount(), 0);

    // Starting a polygon is what creates layer 0, so the channel calls that use LayerAt(0) can
    // follow it.
    mesh->StartPolygon();
    EXPECT_EQ(mesh->LayerCount(), 1);
    for (int32_t point : {0, 1, 2}) mesh->AppendPolygonVertex(point);
    mesh->FinishPolygon();
    mesh->StartPolygon();
    for (int32_t point : {2, 1, 3}) mesh->AppendPolygonVertex(point);
    // The returned 2 equals the number of polygons, as did the 0 before any polygon. It is not the
    // position of the new corner, which is the fourth of its polygon.
    EXPECT_EQ(mesh->AppendPolygonVertex(4), 2);
    mesh->FinishPolygon();

    EXPECT_EQ(mesh->CountPolygons(), 2);
    EXPECT_EQ(mesh->PolygonStart(1), 3);
    EXPECT_EQ(mesh->PolygonSize(1), 4);
    EXPECT_EQ(mesh->PolygonVertexCount(), 7);
    EXPECT_FALSE(mesh->IsTriangleMesh());
    EXPECT_EQ(mesh->PolygonVertex(1, 3), 4);
    // Polygon and corner arguments outside their range answer -1. Corner 3 of polygon 0 is refused
    // although the whole mesh has seven corners, because the limit is the polygon's own size of 3.
    EXPECT_EQ(mesh->PolygonSize(-1), -1);
    EXPECT_EQ(mesh->PolygonSize(2), -1);
    EXPECT_EQ(mesh->PolygonVertex(0, 3), -1);

    // The corner range follows the control points.
    EXPECT_EQ(mesh->FirstCornerOutOfRange(), 0);
    mesh->ResetControlPoints(4);
    // The corners name 0, 1, 2, 2, 1, 3, 4. With four control points the first one out of range is
    // corner 6, which names point 4; a fifth control point brings it into range.
    EXPECT_EQ(mesh->FirstCornerOutOfRange(), 6);
    mesh->ResetControlPoints(5);
    EXPECT_TRUE(mesh->CornersInRange());

    EXPECT_EQ(mesh->GetLayerCountOfType(FbxLayerKind::eMaterial, false), 0);
    EXPECT_EQ(mesh->GetLayerCountOfType(kDiffuse, false), 0);
    EXPECT_EQ(mesh->GetLayerCountOfType(kDiffuse, true), 0);
}

TEST_F(MeshTest, StartPolygonStoresMaterialAndTextureIndexes) {
    // On a first polygon only an index other than -1 creates the element; a created
    // element has no mapping yet, so nothing is written into it.
    {
        FbxMesh* mesh = Mesh("none");
        // The arguments are the material index, the texture index, the polygon group and the
        // legacy flag that lets the texture index take effect.
        mesh->StartPolygon(-1, -1, -1, true);
        EXPECT_EQ(mesh->LayerAt(0)->GetMaterialChannel(), nullptr);
        EXPECT_EQ(mesh->LayerAt(0)->GetTextureChannelOfType(kDiffuse), nullptr);
    }
    {
        FbxMesh* mesh = Mesh("created");
        mesh->StartPolygon(0, 0, 7, true);
        FbxLayerChannel* material = mesh->LayerAt(0)->GetMaterialChannel();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetMappingMode(), FbxLayerMappingMode::eNone);
        EXPECT_EQ(material->GetIndexArray().GetCount(), 0);
        FbxLayerChannel* texture = mesh->LayerAt(0)->GetTextureChannelOfType(kDiffuse);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetMappingMode(), FbxLayerMappingMode::eNone);
        EXPECT_EQ(texture->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
        EXPECT_EQ(mesh->PolygonGroup(0), 7);
        // A second polygon creates nothing more and still writes nothing.
        mesh->StartPolygon(3, 3, -1, true);
        EXPECT_EQ(material->GetIndexArray().GetCount(), 0);
    }
    {
        // A by-polygon element grows to the polygon count and takes the index, -1 too;
        // without the legacy flag the texture is left alone.
        FbxMesh* mesh = Mesh("by polygon");
        // Mapping 3 is by polygon. Initialised before any polygon exists, both channels start with
        // empty index arrays, which the later StartPolygon calls extend.
        mesh->InitMaterialChannel(3);
        mesh->InitTextureChannel(3, kDiffuse);
        FbxLayerChannel* material = mesh->LayerAt(0)->GetMaterialChannel();
        FbxLayerChannel* texture = mesh->LayerAt(0)->GetTextureChannelOfType(kDiffuse);
        EXPECT_EQ(Indexes(*material), std::vector<int32_t>{});
        mesh->StartPolygon(2, 5, -1, true);
        mesh->StartPolygon(-1, 6, -1, false);
        mesh->StartPolygon(4, 7, -1, true);
        EXPECT_EQ(Indexes(*material), (std::vector<int32_t>{2, -1, 4}));
        // The 6 is dropped because its call has no legacy flag. The third polygon stretches the
        // array to three items, and the skipped slot reads 0. The material list differs there: it
        // was given -1 and stores it.
        EXPECT_EQ(Indexes(*texture), (std::vector<int32_t>{5, 0, 7}));
    }
    {
        FbxMesh* mesh = Mesh("all same");
        mesh->InitMaterialChannel(5);
        FbxLayerChannel* material = mesh->LayerAt(0)->GetMaterialChannel();
        mesh->StartPolygon(2, -1, -1, true);
        mesh->StartPolygon(3, -1, -1, true);
        // An all-same channel has a single index for the whole mesh, so neither the 2 nor the 3
        // passed for a polygon replaces it.
        EXPECT_EQ(Indexes(*material), (std::vector<int32_t>{0}));
        EXPECT_EQ(material->GetMappingMode(), FbxLayerMappingMode::eAllSame);
    }
}

TEST_F(MeshTest, UVIndexesGoToAByPolygonVertexIndexedSet) {
    FbxMesh* mesh = Mesh();
    mesh->StartPolygon();
    // The index 4 creates the set but is not stored, since the set has no mapping yet. That is why
    // corner 0 reads 0 in the final list.
    mesh->AppendPolygonVertex(0, 4);
    // The set is made on the first UV index but maps nothing yet.
    FbxLayerChannel* uvSet = mesh->LayerAt(0)->GetUVSetOfType(kDiffuse);
    ASSERT_NE(uvSet, nullptr);
    EXPECT_EQ(uvSet->GetIndexArray().GetCount(), 0);

    mesh->InitUVMapping(2, kDiffuse);
    mesh->AppendPolygonVertex(1, 6);
    mesh->AppendPolygonVertex(2);
    mesh->AppendPolygonVertex(3, 8);
    // Corner 2 was appended without a UV index and still holds a place with 0, so the 8 lands at
    // corner 3. An index array by polygon vertex has to stay in step with the corners.
    EXPECT_EQ(Indexes(*uvSet), (std::vector<int32_t>{0, 6, 0, 8}));
    EXPECT_EQ(mesh->UVIndexAtCorner(0, 1, kDiffuse), 6);
    EXPECT_EQ(mesh->UVIndexAtCorner(0, 3, kDiffuse), 8);
    EXPECT_EQ(mesh->UVIndexAtCorner(0, 4, kDiffuse), -1);
    EXPECT_EQ(mesh->UVIndexAtCorner(-1, 0, kDiffuse), -1);
    EXPECT_EQ(mesh->UVIndexAtCorner(0, 1, kDiffuse + 1), -1);
}

TEST_F(MeshTest, LayerZeroInitialisers) {
    FbxMesh* mesh = TwoTriangles();
    // The item count follows from the mapping: four control points, two polygons, or one item for
    // all. An unknown mapping such as 9 is treated as all-same.
    struct MaterialCase {
        int32_t mapping;
        FbxLayerMappingMode mode;
        int32_t items;
    };
    for (const MaterialCase& c : {MaterialCase{1, FbxLayerMappingMode::eByControlPoint, 4},
                                  MaterialCase{3, FbxLayerMappingMode::eByPolygon, 2},
                                  MaterialCase{5, FbxLayerMappingMode::eAllSame, 1},
                                  MaterialCase{9, FbxLayerMappingMode::eAllSame, 1}}) {
        mesh->InitMaterialChannel(c.mapping);
        FbxLayerChannel* material = mesh->LayerAt(0)->GetMaterialChannel();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetMappingMode(), c.mode) << c.mapping;
        EXPECT_EQ(material->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
        EXPECT_EQ(Indexes(*material), std::vector<int32_t>(c.items, 0)) << c.mapping;
    }
    // Without control points mapping 1 keeps the mapping and leaves the indexes empty.
    FbxMesh* bare = Mesh("bare");
    bare->InitMaterialChannel(3);
    bare->InitMaterialChannel(1);
    EXPECT_EQ(bare->LayerCount(), 1);
    EXPECT_EQ(bare->LayerAt(0)->GetMaterialChannel()->GetMappingMode(), FbxLayerMappingMode::eByPolygon);
    EXPECT_EQ(bare->LayerAt(0)->GetMaterialChannel()->GetIndexArray().GetCount(), 0);

    struct UVCase {
        int32_t mapping;
        FbxLayerMappingMode mode;
        FbxLayerReferenceMode reference;
    };
    for (const UVCase& c :
         {UVCase{1, FbxLayerMappingMode::eByControlPoint, FbxLayerReferenceMode::eDirect},
          UVCase{2, FbxLayerMappingMode::eByPolygonVertex, FbxLayerReferenceMode::eIndexToDirect},
          UVCase{5, FbxLayerMappingMode::eAllSame, FbxLayerReferenceMode::eDirect},
          UVCase{3, FbxLayerMappingMode::eNone, FbxLayerReferenceMode::eDirect}}) {
        // Three values go in before every mapping call, so the later count of 0 shows that
        // InitUVMapping empties the direct array. Set the mapping first and the values afterwards
        // if they are to stay.
        mesh->InitUVValues(3, kDiffuse + 2);
        mesh->InitUVMapping(c.mapping, kDiffuse + 2);
        FbxLayerChannel* uvSet = mesh->LayerAt(0)->GetUVSetOfType(kDiffuse + 2);
        ASSERT_NE(uvSet, nullptr);
        EXPECT_EQ(uvSet->GetMappingMode(), c.mode) << c.mapping;
        EXPECT_EQ(uvSet->GetReferenceMode(), c.reference) << c.mapping;
        EXPECT_EQ(mesh->UVCount(kDiffuse + 2), 0) << c.mapping;
    }
    mesh->InitUVValues(3, kDiffuse + 2);
    EXPECT_EQ(mesh->UVCount(kDiffuse + 2), 3);
    FbxLayerChannelArray* array = nullptr;
    EXPECT_TRUE(mesh->UVDirectArray(array, kDiffuse + 2));
    EXPECT_EQ(array->GetCount(), 3);
    // No UV set exists for this texture type. The query fails and also clears the pointer, so the
    // array from the previous call is not left in the caller's hands.
    EXPECT_FALSE(mesh->UVDirectArray(array, kDiffuse));
    EXPECT_EQ(array, nullptr);

    mesh->InitTextureChannel(3, kDiffuse);
    EXPECT_TRUE(mesh->TextureIndexArray(array, kDiffuse));
    EXPECT_EQ(array->GetCount(), 2);
    mesh->InitTextureChannel(0, kDiffuse);
    // The pointer was fetched before the second initialisation and shows the new count, so the
    // channel and its index array are reused and not replaced.
    EXPECT_EQ(array->GetCount(), 1);
    EXPECT_TRUE(mesh->MaterialIndexArray(array));
    // The index array is handed out in the indexed mode; with direct reference the same channel is
    // refused.
    mesh->LayerAt(0)->GetMaterialChannel()->SetReferenceMode(FbxLayerReferenceMode::eDirect);
    EXPECT_FALSE(mesh->MaterialIndexArray(array));

    // The queries never create a layer.
    FbxMesh* empty = Mesh("empty");
    EXPECT_FALSE(empty->MaterialIndexArray(array));
    EXPECT_FALSE(empty->TextureIndexArray(array, kDiffuse));
    EXPECT_EQ(empty->UVCount(kDiffuse), 0);
    EXPECT_EQ(empty->UVIndexAtCorner(0, 0, kDiffuse), -1);
    EXPECT_EQ(empty->LayerCount(), 0);
}

TEST_F(MeshTest, PerCornerLookups) {
    FbxMesh* mesh = TwoTriangles();
    mesh->InitUVValues(4, kDiffuse);
    FbxLayerChannel* uvSet = mesh->LayerAt(0)->GetUVSetOfType(kDiffuse);
    // Item i is (i % 2, i / 2), so u + 2v gives back the index. The check inside the loop uses
    // this to tell which item was read.
    SetUVs(*uvSet, {FbxVec2d(0, 0), FbxVec2d(1, 0), FbxVec2d(0, 1), FbxVec2d(1, 1)});
    uvSet->SetName("map");

    // The fields p and k are the polygon and its corner. resolved says whether the channel yields
    // an index at all, and index is what it yields; a resolved index may still be -1 or lie past
    // the four items.
    struct Case {
        const char* name;
        FbxLayerMappingMode mapping;
        FbxLayerReferenceMode reference;
        std::vector<int32_t> indexes;
        int32_t p, k;
        bool resolved;
        int32_t index;
    };
    const auto byPoint = FbxLayerMappingMode::eByControlPoint;
    const auto byCorner = FbxLayerMappingMode::eByPolygonVertex;
    const auto byPolygon = FbxLayerMappingMode::eByPolygon;
    const auto direct = FbxLayerReferenceMode::eDirect;
    const auto indexed = FbxLayerReferenceMode::eIndexToDirect;
    // Corner 2 of polygon 1 is corner 5 of the mesh and names point 3. The same corner therefore
    // resolves to 3 by control point, 5 by polygon vertex and 1 by polygon.
    const Case cases[] = {
        {"by point, direct", byPoint, direct, {}, 1, 2, true, 3},
        {"by corner, direct", byCorner, direct, {}, 1, 2, true, 5},
        {"by polygon, direct", byPolygon, direct, {}, 1, 2, true, 1},
        {"by corner, indexed", byCorner, indexed, {3, 2, 1, 0, 1, -1}, 1, 1, true, 1},
        {"indexed to -1", byCorner, indexed, {3, 2, 1, 0, 1, -1}, 1, 2, true, -1},
        {"index array too short", byCorner, indexed, {3, 2}, 1, 0, false, -1},
        {"all same", FbxLayerMappingMode::eAllSame, direct, {}, 0, 0, false, -1},
        {"corner out of range", byCorner, direct, {}, 0, 3, false, -1},
        {"polygon out of range", byCorner, direct, {}, 2, 0, false, -1},
    };
    for (const Case& c : cases) {
        uvSet->SetMappingMode(c.mapping);
        uvSet->SetReferenceMode(c.reference);
        FbxLayerChannelArray& indexArray = uvSet->GetIndexArray();
        indexArray.Clear();
        for (int32_t item : c.indexes) indexArray.Add(&item);

        // Starting at 99 shows that a failed lookup writes -1 and does not leave the caller's
        // value standing.
        int32_t index = 99;
        EXPECT_EQ(mesh->ElementIndexAtCorner(uvSet, c.p, c.k, index), c.resolved) << c.name;
        EXPECT_EQ(index, c.index) << c.name;

        // An index inside the direct array reads its item; -1 reads as unmapped only
        // when that is accepted; anything else fails.
        const bool inside = c.index >= 0 && c.index < 4;
        FbxVec2d uv(-5, -5);
        EXPECT_EQ(mesh->Vec2AtCorner(uvSet, c.p, c.k, uv, false), inside) << c.name;
        // Accepting unmapped corners looks at the index alone, so a lookup that failed passes here
        // as well, its index being -1. The 5 of the second case is neither an item nor -1 and
        // fails with either flag.
        EXPECT_EQ(mesh->Vec2AtCorner(uvSet, c.p, c.k, uv, true), inside || c.index == -1) << c.name;
        if (inside) {
            EXPECT_EQ(uv[0] + 2 * uv[1], c.index) << c.name;
        }

        bool unmapped = false;
        // The lookup by name is stricter: the corner has to resolve first. A short index array and
        // an out-of-range corner thus fail here and leave unmapped false, while a stored -1
        // succeeds with unmapped true.
        EXPECT_EQ(mesh->CornerUVByName(c.p, c.k, "map", uv, unmapped),
                  c.resolved && (inside || c.index == -1))
            << c.name;
        EXPECT_EQ(unmapped, c.resolved && c.index == -1) << c.name;
    }
    FbxVec2d uv;
    bool unmapped = false;
    EXPECT_FALSE(mesh->CornerUVByName(0, 0, "other", uv, unmapped));

    // Normals come from the first normal element; without one nothing is read.
    FbxVec4 normal(7, 7, 7, 7);
    EXPECT_FALSE(mesh->CornerNormal(0, 0, normal));
    EXPECT_EQ(normal[0], 7);
    // The normals go on layer 1 while layer 0 has none, so the lookup has to search the layers and
    // cannot stop at the first.
    mesh->AppendLayer();
    FbxLayerChannel* normals = mesh->LayerAt(1)->CreateChannel(FbxLayerKind::eNormal);
    ASSERT_NE(normals, nullptr);
    normals->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    // The x of each item is its own number. Corner 1 of polygon 1 is mesh corner 4 and must read
    // 4; corner 5 has no item, since five were added.
    for (int32_t i = 0; i < 5; ++i) {
        const FbxVec4 item(i, 0, 1, 0);
        normals->GetDirectArray().Add(&item);
    }
    ASSERT_TRUE(mesh->CornerNormal(1, 1, normal));
    EXPECT_EQ(normal[0], 4);
    EXPECT_EQ(normal[2], 1);
    // The sixth corner has no item.
    EXPECT_FALSE(mesh->CornerNormal(1, 2, normal));
}

TEST_F(MeshTest, SubdivisionSettingsCopyAndContent) {
    FbxMesh* mesh = TwoTriangles();
    mesh->SetSmoothness(2);
    // Negative preview and render divisions become 0. The border rule has no such limit, and its
    // -2 comes through the copy unchanged.
    mesh->SetPreviewDivisions(-3);
    EXPECT_EQ(mesh->GetPreviewDivisions(), 0);
    mesh->SetPreviewDivisions(3);
    mesh->SetRenderDivisions(-1);
    EXPECT_EQ(mesh->GetRenderDivisions(), 0);
    mesh->SetRenderDivisions(4);
    mesh->SetShowSubdivisions(true);
    mesh->SetBorderRule(-2);
    mesh->SetKeepBorders(true);
    mesh->SetKeepHardEdges(true);
    mesh->SetSpreadEdgeHardness(true);
    mesh->RebuildEdges();
    mesh->BuildCornerEdgeMap();
    mesh->BuildClosingCornerCache();

    FbxMesh* copy = Mesh("copy");
    // The source mesh has recorded no topology of its own, so had the copy taken over its source
    // counts, the 2 and 4 recorded here would have turned to 0.
    copy->RecordSourceTopology(*mesh);
    copy->CopyFrom(*mesh);
    EXPECT_EQ(copy->CountPolygons(), 2);
    EXPECT_EQ(copy->ControlPointCount(), 4);
    // An edge is stored as the corner where it starts. Corner 3 runs from point 2 to 1, the same
    // edge as corner 1 from 1 to 2, so it is left out and five of six corners remain.
    EXPECT_EQ(ToVector(copy->EdgeData(), copy->EdgeCount()), (std::vector<int32_t>{0, 1, 2, 4, 5}));
    EXPECT_EQ(copy->GetSmoothness(), 2);
    EXPECT_EQ(copy->GetPreviewDivisions(), 3);
    EXPECT_EQ(copy->GetRenderDivisions(), 4);
    EXPECT_TRUE(copy->GetShowSubdivisions());
    EXPECT_EQ(copy->GetBorderRule(), -2);
    EXPECT_TRUE(copy->GetKeepBorders());
    EXPECT_TRUE(copy->GetKeepHardEdges());
    EXPECT_TRUE(copy->GetSpreadEdgeHardness());
    EXPECT_FALSE(copy->Topology().HasVertexAdjacency());
    EXPECT_FALSE(copy->Topology().HasClosingCornerCache());
    // The copy keeps its own source members.
    EXPECT_EQ(copy->SourcePolygonCount(), 2);
    EXPECT_EQ(copy->SourceControlPointCount(), 4);

    // Another geometry class copies nothing, either way.
    FbxNurbs* nurbs = FbxNurbs::Create(mManager, "nurbs");
    // The copy is emptied first, so its polygon count of 0 afterwards shows that nothing came from
    // the other class.
    copy->ResetContent();
    copy->CopyFrom(*nurbs);
    EXPECT_EQ(copy->CountPolygons(), 0);
    nurbs->CopyFrom(*mesh);
    EXPECT_EQ(nurbs->ControlPointCount(), 0);

    // Clearing the content for the stream keeps polygons and edges.
    copy->CopyFrom(*mesh);
    copy->ClearContent();
    EXPECT_EQ(copy->CountPolygons(), 2);
    EXPECT_EQ(copy->EdgeCount(), 5);
    EXPECT_EQ(copy->ControlPointCount(), 0);
    EXPECT_EQ(copy->LayerCount(), 0);
    EXPECT_EQ(copy->SourcePolygonCount(), 0);
    EXPECT_EQ(copy->SourceControlPointCount(), 0);

    // A reset leaves nothing, no cache either; edge queries then work without them.
    mesh->ResetContent();
    EXPECT_EQ(mesh->CountPolygons(), 0);
    EXPECT_EQ(mesh->EdgeCount(), 0);
    EXPECT_EQ(mesh->ControlPointCount(), 0);
    EXPECT_EQ(mesh->LayerCount(), 0);
    EXPECT_EQ(mesh->GetSmoothness(), 0);
    EXPECT_FALSE(mesh->GetKeepBorders());
    EXPECT_FALSE(mesh->Topology().HasVertexAdjacency());
    EXPECT_FALSE(mesh->Topology().HasClosingCornerCache());
    EXPECT_EQ(mesh->Topology().CornerEdgeMapCount(), 0);
    EXPECT_EQ(mesh->EdgeOfCorner(0, 0), -1);
}

// Leaves the UV indexes out, nothing else.
class UVIndexFilterForMeshTest final : public FbxLayerCopyFilter {
public:
    // True leaves an array empty in the copy. The index flag tells the two arrays of a channel
    // apart, so the UV items still pass and their indexes do not.
    bool LeavesEmpty(const FbxLayerChannel&, int32_t kind, bool index) const override {
        return kind == FbxLayerKind::eDiffuseTexture && index;
    }
};

TEST_F(MeshTest, ACopyWithoutPolygonsKeepsTheRestButWhatTheFilterLeavesOut) {
    FbxMesh* mesh = TwoTriangles();
    mesh->RebuildEdges();
    mesh->SetBorderRule(3);
    mesh->ControlPointData()[3] = FbxVec4(1.0, 2.0, 3.0, 1.0);
    FbxLayerChannel* uvs =
        mesh->LayerAt(0)->CreateChannel(FbxLayerKind::eDiffuseTexture, FbxLayerSlot::eUVSet);
    uvs->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    uvs->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    SetUVs(*uvs, {FbxVec2d(0.0, 0.0), FbxVec2d(1.0, 0.5)});
    SetIndexes(*uvs, {0, 1, 1, 1, 0, 0});

    FbxMesh* copy = Mesh("copy");
    // Without polygons there are no corners for the edges, which go too. Control points, settings
    // and channels remain.
    copy->CopyAllButPolygons(*mesh, UVIndexFilterForMeshTest());
    EXPECT_EQ(copy->CountPolygons(), 0);
    EXPECT_EQ(copy->PolygonVertexCount(), 0);
    EXPECT_EQ(copy->EdgeCount(), 0);
    EXPECT_EQ(copy->ControlPointCount(), 4);
    EXPECT_EQ(copy->ControlPoints()[3][2], 3.0);
    EXPECT_EQ(copy->GetBorderRule(), 3);
    FbxLayerChannel* copied = copy->LayerAt(0)->GetUVSetOfType(FbxLayerKind::eDiffuseTexture);
    ASSERT_NE(copied, nullptr);
    // Both modes survive although the index array they refer to is empty, so the indexes have to
    // be filled in before per-corner lookups work on this copy.
    EXPECT_EQ(copied->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
    EXPECT_EQ(copied->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
    EXPECT_EQ(copied->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(copied->GetIndexArray().GetCount(), 0);
    // The source is untouched, and a later plain copy copies everything again.
    EXPECT_EQ(Indexes(*uvs), (std::vector<int32_t>{0, 1, 1, 1, 0, 0}));
    copy->CopyFrom(*mesh);
    EXPECT_EQ(copy->CountPolygons(), 2);
    EXPECT_EQ(Indexes(*copy->LayerAt(0)->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)),
              (std::vector<int32_t>{0, 1, 1, 1, 0, 0}));
}

TEST_F(MeshTest, ACloneIsAMeshWithTheSamePolygons) {
    FbxMesh* mesh = TwoTriangles();
    mesh->RebuildEdges();
    mesh->SetBorderRule(3);
    FbxObject* clone = mesh->Duplicate(FbxObject::CloneType::eSameClass, nullptr, nullptr);
    ASSERT_NE(clone, nullptr);
    // The class check guards the static_cast below it, which does no check of its own.
    ASSERT_EQ(clone->GetClassHandle(), FbxMesh::ClassId);
    const FbxMesh* copy = static_cast<const FbxMesh*>(clone);
    EXPECT_EQ(ToVector(copy->PolygonVertexData(), copy->PolygonVertexCount()),
              (std::vector<int32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(copy->PolygonStart(1), 3);
    EXPECT_EQ(copy->EdgeCount(), 5);
    EXPECT_EQ(copy->ControlPointCount(), 4);
    EXPECT_EQ(copy->GetBorderRule(), 3);
}

TEST_F(MeshTest, EdgeQueriesUseTheMeshControlPoints) {
    FbxMesh* mesh = TwoTriangles();
    mesh->RebuildEdges();
    bool reversed = false;
    // Edge 1 starts at corner 1 and runs from point 1 to 2. Asking for 2 to 1 finds the same edge
    // and reports the opposite direction.
    EXPECT_EQ(mesh->FindEdgeByPoints(2, 1, reversed), 1);
    EXPECT_TRUE(reversed);
    mesh->BuildVertexAdjacency();
    mesh->BuildCornerEdgeMap();
    // Corner 0 of polygon 1 is mesh corner 3, the second side of the shared edge, so it maps to
    // edge 1 as well.
    EXPECT_EQ(mesh->EdgeOfCorner(1, 0), 1);
    FbxEdgePolygonTable edgeTable;
    FbxEdgePolygonTable polygonTable;
    mesh->BuildEdgePolygonTables(edgeTable, polygonTable);
    // Each offset adds the number of polygons at the edge before it. The five edges have 1, 2, 1,
    // 1 and 1 polygons, and the last offset, 6, is the total.
    EXPECT_EQ(ToVector(edgeTable.offsets), (std::vector<int32_t>{0, 1, 3, 4, 5, 6}));

    FbxDynArrayPair corners;
    mesh->BuildPointCorners(corners);
    // Corners are listed point by point: corner 0 for point 0, corners 1 and 4 for point 1,
    // corners 2 and 3 for point 2, and corner 5 for point 3.
    EXPECT_EQ(ToVector(corners.Values()), (std::vector<int32_t>{0, 1, 4, 2, 3, 5}));
    FbxDynArrayPair neighbours;
    EXPECT_TRUE(neighbours.BuildPointNeighbours(mesh->Topology(), mesh->ControlPointCount()));

    // Fewer control points than the corners name: the scan refuses them.
    mesh->ResetControlPoints(2);
    EXPECT_EQ(mesh->FindEdgeByPoints(2, 1, reversed), -1);
}

}  // namespace
}  // namespace vuvuvu
