// FBX 6 and FBX 5 meshes: points, polygons, edges and subdivision settings, every
// layer-element kind placed into layers, in the three number forms of the fixtures.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/fileio/legacy/FbxLegacyGeometryTestSupport.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMeshSections.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"

namespace vuvuvu::testing {
namespace {

// Adds nothing to its base and serves to group these tests under their own suite name; the reader,
// the settings and the helpers that open fixtures come from the base.
class FbxLegacyMeshSectionsTest : public FbxLegacyGeometryTest {};

// For arrays whose items are int32_t, direct or index alike, since GetAt writes into an int32_t.
// An empty array gives an empty vector, and an item that GetAt does not write reads as 0.
std::vector<int32_t> Ints(FbxLayerChannelArray& array) {
    std::vector<int32_t> out(size_t(array.GetCount()));
    for (int32_t i = 0; i < array.GetCount(); ++i) array.GetAt(i, out[size_t(i)]);
    return out;
}

// Gives the control point indexes of polygon p in corner order, with the closing index already
// decoded.
std::vector<int32_t> Corners(const FbxMesh& mesh, int32_t p) {
    std::vector<int32_t> out;
    for (int32_t k = 0; k < mesh.PolygonSize(p); ++k) out.push_back(mesh.PolygonVertex(p, k));
    return out;
}

TEST_F(FbxLegacyMeshSectionsTest, FullMeshReadsEveryElementKindIntoItsLayer) {
    for (const char* fixture : kGeometry6Files) {
        SCOPED_TRACE(fixture);
        // Lets go of the previous fixture's reader before the next file is opened; the same
        // expectations then apply to each file.
        mV6.reset();
        OpenObjects(fixture);
        // Starts as false, so the check below passes only if the read reports success itself.
        bool ok = false;
        FbxMesh* mesh = ReadMeshWith("Full", ReadLegacyMeshV6, true, &ok);
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(ok);
        // Counts are asserted before the arrays are indexed, so a short read ends the test and
        // does not run past the data.
        ASSERT_EQ(mesh->ControlPointCount(), 4);
        EXPECT_EQ(mesh->ControlPoints()[2][0], 1.0);
        EXPECT_EQ(mesh->ControlPoints()[2][1], 1.0);
        ASSERT_EQ(mesh->CountPolygons(), 2);
        EXPECT_EQ(Corners(*mesh, 1), (std::vector<int32_t>{2, 3, 0}));
        // Two triangles with a common side: 3 + 3 - 1 = 5. The edge creases and the visibility
        // further down hold one value per edge and so have five as well.
        EXPECT_EQ(mesh->EdgeCount(), 5);
        EXPECT_EQ(mesh->GetSmoothness(), 2);
        // Preview and render levels differ, 3 and 4, so mixing up the two shows.
        EXPECT_EQ(mesh->GetPreviewDivisions(), 3);
        EXPECT_EQ(mesh->GetRenderDivisions(), 4);
        EXPECT_TRUE(mesh->GetShowSubdivisions());
        EXPECT_EQ(mesh->GetBorderRule(), 2);
        EXPECT_TRUE(mesh->GetKeepBorders());
        EXPECT_FALSE(mesh->GetKeepHardEdges());
        EXPECT_TRUE(mesh->GetSpreadEdgeHardness());

        // Layer 4 named two past the end: one layer per entry, so layers 0 to 3.
        ASSERT_EQ(mesh->LayerCount(), 4);
        const FbxGeometryLayer& zero = *mesh->LayerAt(0);
        FbxLayerChannelNormal* normals = zero.GetNormalChannel();
        ASSERT_NE(normals, nullptr);
        EXPECT_STREQ(normals->GetName().Text(), "Normals");
        EXPECT_EQ(normals->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
        // One normal per polygon corner, 2 x 3 = 6, so index 5 below is the last.
        ASSERT_EQ(normals->GetDirectArray().GetCount(), 6);
        FbxVec4 normal;
        normals->GetDirectArray().GetAt(5, normal);
        EXPECT_EQ(normal[2], 1.0);
        // The fourth component of a normal is expected to be 0, as for a direction and not a
        // point.
        EXPECT_EQ(normal[3], 0.0);
        ASSERT_NE(zero.GetBinormalChannel(), nullptr);
        EXPECT_EQ(Ints(zero.GetBinormalChannel()->GetIndexArray()), (std::vector<int32_t>{0, 1, 0, 1}));
        // "Index" reads its index array too; -1 passes by polygon.
        ASSERT_NE(zero.GetTangentChannel(), nullptr);
        EXPECT_EQ(zero.GetTangentChannel()->GetReferenceMode(), FbxLayerReferenceMode::eIndex);
        EXPECT_EQ(Ints(zero.GetTangentChannel()->GetIndexArray()), (std::vector<int32_t>{1, -1}));
        FbxLayerChannelUV* uvs = zero.GetUVSetOfType(FbxLayerKind::eDiffuseTexture);
        ASSERT_NE(uvs, nullptr);
        EXPECT_STREQ(uvs->GetName().Text(), "map1");
        EXPECT_EQ(uvs->GetDirectArray().GetCount(), 4);
        // Six corners share four UVs: corners 2 and 3 both use UV 2, and the first and the last
        // corner both use UV 0.
        EXPECT_EQ(Ints(uvs->GetIndexArray()), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
        ASSERT_NE(zero.GetVertexColorChannel(), nullptr);
        FbxVec4 colour;
        zero.GetVertexColorChannel()->GetDirectArray().GetAt(1, colour);
        EXPECT_EQ(colour[3], 0.5);
        EXPECT_EQ(Ints(zero.GetMaterialChannel()->GetIndexArray()), (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(Ints(zero.GetPolygonGroupChannel()->GetIndexArray()), (std::vector<int32_t>{4, 5}));
        // Version 101 smoothing holds flags; 102 holds the numbers.
        EXPECT_EQ(Ints(zero.GetSmoothingChannel()->GetDirectArray()), (std::vector<int32_t>{1, 1}));
        EXPECT_EQ(Ints(mesh->LayerAt(1)->GetSmoothingChannel()->GetDirectArray()),
                  (std::vector<int32_t>{1, 5}));
        EXPECT_STREQ(zero.GetVertexCreaseChannel()->GetName().Text(), "creases");
        EXPECT_EQ(zero.GetVertexCreaseChannel()->GetDirectArray().GetCount(), 4);
        EXPECT_EQ(zero.GetEdgeCreaseChannel()->GetDirectArray().GetCount(), 5);
        EXPECT_EQ(zero.GetHoleChannel()->GetDirectArray().GetCount(), 2);
        EXPECT_EQ(zero.GetVisibilityChannel()->GetDirectArray().GetCount(), 5);
        FbxLayerChannelUserData* user = zero.GetUserDataChannel();
        ASSERT_NE(user, nullptr);
        ASSERT_EQ(user->GetColumnCount(), 2);
        EXPECT_EQ(user->GetColumnArray(1)->GetCount(), 4);
        // Column 1 holds whole numbers and column 0 floats; the variable handed to GetAt has to
        // match the type of its column.
        int32_t tag = 0;
        user->GetColumnArray(1)->GetAt(3, tag);
        EXPECT_EQ(tag, 10);
        float heat = 0;
        user->GetColumnArray(0)->GetAt(2, heat);
        EXPECT_EQ(heat, 2.5f);

        FbxLayerChannelTexture* diffuse = zero.GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
        ASSERT_NE(diffuse, nullptr);
        EXPECT_EQ(diffuse->GetBlendMode(), 26);  // "Hue"
        EXPECT_EQ(diffuse->GetAlpha(), 1.0);     // 1.7 clamped
        EXPECT_EQ(Ints(diffuse->GetIndexArray()), (std::vector<int32_t>{0, 1}));
        // This kind must arrive as a pair, the texture element here and a UV set of the same kind
        // below.
        FbxLayerChannelTexture* bump = zero.GetTextureChannelOfType(24);
        ASSERT_NE(bump, nullptr);
        EXPECT_EQ(bump->GetBlendMode(), 12);  // "Screen" with its tab
        EXPECT_EQ(bump->GetAlpha(), 0.25);
        EXPECT_NE(zero.GetUVSetOfType(24), nullptr);
        // A direct texture element reaches no layer: an empty all-same one stands in.
        FbxLayerChannelTexture* specular = zero.GetTextureChannelOfType(20);
        ASSERT_NE(specular, nullptr);
        EXPECT_EQ(specular->GetIndexArray().GetCount(), 0);
        EXPECT_EQ(specular->GetMappingMode(), FbxLayerMappingMode::eAllSame);

        const FbxGeometryLayer& one = *mesh->LayerAt(1);
        FbxLayerChannelTexture* second = one.GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
        ASSERT_NE(second, nullptr);
        // The tab is part of the name: with it "Screen" gives 12, without it 5, so names must not
        // be trimmed before they are looked up.
        EXPECT_EQ(second->GetBlendMode(), 5);  // "Screen" without the tab
        EXPECT_EQ(second->GetAlpha(), 0.0);    // no "TextureAlpha"
        // Kept as read and with success reported, even though the read is strict: such a large
        // texture index is not refused at this stage.
        EXPECT_EQ(Ints(second->GetIndexArray()), (std::vector<int32_t>{INT_MAX - 1}));
        ASSERT_NE(one.GetUVSetOfType(FbxLayerKind::eDiffuseTexture), nullptr);
        EXPECT_STREQ(one.GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetName().Text(), "map2");
        // Elements stay in the layer that names them; layer 1 does not take over the normals or
        // materials of layer 0.
        EXPECT_EQ(one.GetNormalChannel(), nullptr);
        EXPECT_EQ(one.GetMaterialChannel(), nullptr);
        EXPECT_EQ(mesh->LayerAt(3)->GetMaterialChannel(), nullptr);
    }
}

// A polygon's last corner is stored as its bitwise complement, which is negative and so marks the
// end: 0, 1, -3 means the corners 0, 1, 2. The same mesh is read strictly, relaxed or as FBX 5 to
// show where a bad list is refused.
TEST_F(FbxLegacyMeshSectionsTest, PolygonListsDecodeTheirClosingIndices) {
    // An empty polygon list means none may remain on the mesh; a null message means the status is
    // not looked at.
    struct Case {
        const char* mesh;
        bool strict;
        bool fbx5;
        bool ok;
        std::vector<std::vector<int32_t>> polygons;
        const char* message;
    };
    // The FBX 6 and FBX 5 readers word the same refusal differently: the second has no "[Mesh]" in
    // front.
    const char* strictText =
        "[Mesh] Bad value in array (PolygonVertexIndex) would cause an out of bounds access";
    const char* fbx5Text = "Bad value in array (PolygonVertexIndex) would cause an out of bounds access";
    // A refused list leaves the mesh none of its polygons, as in FBX 7 files: never
    // the polygons before the bad index, nor a cut one.
    const Case cases[] = {
        {"Poly4", true, false, true, {{0, 1, 2}, {2, 3, 0}}, nullptr},
        {"Poly3", true, false, false, {}, strictText},
        {"Poly3", false, false, true, {{0, 1, 2}, {2, 3, 0}}, nullptr},
        {"Poly3", false, true, false, {}, fbx5Text},
        {"PolyOpen", true, false, true, {{0, 1, 2, 3}}, nullptr},
        {"PolyIntMin", true, false, false, {}, strictText},
        {"PolyIntMin", false, false, true, {{0, 1, INT_MAX}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mesh) + (c.strict ? " strict" : " relaxed") + (c.fbx5 ? " fbx5" : ""));
        mV6.reset();
        OpenObjects("geometry6_6100.fbx");
        // The status outlives a read, so an error from the case before would otherwise be taken
        // for this one's.
        Status().Clear();
        // Starts as the opposite of the expected result, so a read that never sets it fails the
        // check.
        bool ok = !c.ok;
        // Both readers take the same arguments, which lets one callable choose between them for
        // each case.
        const auto read = [&c](const FbxLegacySectionContext& context, FbxMesh& mesh) {
            return c.fbx5 ? ReadLegacyGeometryV5(context, mesh) : ReadLegacyMeshV6(context, mesh);
        };
        FbxMesh* mesh = ReadMeshWith(c.mesh, read, c.strict, &ok);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(ok, c.ok);
        ASSERT_EQ(mesh->CountPolygons(), int32_t(c.polygons.size()));
        if (c.polygons.empty()) {
            // No polygons is not enough: the corner list behind them must be empty too.
            EXPECT_EQ(mesh->PolygonVertexCount(), 0);
        }
        for (size_t p = 0; p < c.polygons.size(); ++p) EXPECT_EQ(Corners(*mesh, int32_t(p)), c.polygons[p]);
        if (c.message) {
            EXPECT_EQ(Status().Code(), 4);
            EXPECT_STREQ(Status().MessageText(), c.message);
        }
    }
}

TEST_F(FbxLegacyMeshSectionsTest, PointsEdgesAndSubdivisionEdges) {
    OpenObjects("geometry6_plain_6100.fbx");
    // Seven numbers make 7 / 3 = 2 whole points. The seventh is dropped, and the sixth is the last
    // coordinate of the second point.
    FbxMesh* seven = ReadMeshWith("SevenValues", ReadLegacyMeshV6);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->ControlPointCount(), 2);
    EXPECT_EQ(seven->ControlPoints()[1][2], 6.0);

    // Clears the status so that the error checked below can come from this read alone.
    Status().Clear();
    FbxMesh* edges = ReadMeshWith("BadEdges", ReadLegacyMeshV6, /*strict=*/false);
    ASSERT_NE(edges, nullptr);
    // A bad edge value is reported even in a relaxed read, but the list keeps its length of four,
    // so later entries hold their positions.
    ASSERT_EQ(edges->EdgeCount(), 4);
    EXPECT_EQ(edges->EdgeData()[1], 0);
    EXPECT_EQ(edges->EdgeData()[3], 2);
    EXPECT_EQ(Status().Code(), 4);
    EXPECT_STREQ(Status().MessageText(),
                 "[Mesh] Bad value in array (Edges) would cause an out of bounds access");

    // Without "Smoothness" the preview level is not read.
    FbxMesh* plain = ReadMeshWith("NoSmoothness", ReadLegacyMeshV6);
    ASSERT_NE(plain, nullptr);
    // Compares with a newly created mesh and not with a number, so the test holds whatever the
    // default is.
    EXPECT_EQ(plain->GetPreviewDivisions(), FbxMesh::Create(mManager, "")->GetPreviewDivisions());
}

TEST_F(FbxLegacyMeshSectionsTest, OptionsTurnElementKindsOff) {
    // The options are set before the file is opened, so both the opening and the mesh read see
    // them.
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|LayerElementNormal", false);
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|LayerElementSmoothing", false);
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Shape", false);
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Link", false);
    OpenObjects("geometry6_6100.fbx");
    FbxMesh* mesh = ReadMeshWith("Full", ReadLegacyMeshV6);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->LayerAt(0)->GetNormalChannel(), nullptr);
    EXPECT_EQ(mesh->LayerAt(0)->GetSmoothingChannel(), nullptr);
    // User data is read in its place after smoothing, on its own option.
    EXPECT_NE(mesh->LayerAt(0)->GetUserDataChannel(), nullptr);
    // With its option off the deformer itself is missing, not merely empty. The skin below behaves
    // alike.
    EXPECT_EQ(mesh->DeformerCountOfType(FbxDeformer::eBlendShape), 0);
    EXPECT_EQ(mesh->DeformerCountOfType(FbxDeformer::eSkin), 0);
}

TEST_F(FbxLegacyMeshSectionsTest, Fbx5LaterLayoutKnowsSixKindsAndChecksNothing) {
    OpenObjects("geometry6_6100.fbx");
    Status().Clear();
    bool ok = false;
    // Strict is on, and still the indexes -1 and 9 further down pass with success and a clean
    // status, unlike the bad polygon lists of the FBX 6 reader.
    FbxMesh* mesh = ReadMeshWith("Later", ReadLegacyGeometryV5, true, &ok);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Status().Code(), 0) << Status().MessageText();
    const FbxGeometryLayer& zero = *mesh->LayerAt(0);
    ASSERT_NE(zero.GetNormalChannel(), nullptr);
    // A mapping name this layout does not know leaves the mode at eNone, but the element and its
    // indexes are kept.
    EXPECT_EQ(zero.GetNormalChannel()->GetMappingMode(), FbxLayerMappingMode::eNone);  // no "ByEdge"
    // An indexed reference reads its indices in FBX 5 too, normals included.
    EXPECT_EQ(Ints(zero.GetNormalChannel()->GetIndexArray()), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Ints(zero.GetMaterialChannel()->GetIndexArray()), (std::vector<int32_t>{-1}));
    EXPECT_EQ(zero.GetMaterialChannel()->GetMappingMode(), FbxLayerMappingMode::eAllSame);
    FbxLayerChannelTexture* texture = zero.GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetBlendMode(), 0);  // "Normal" is no FBX 5 name
    EXPECT_EQ(Ints(texture->GetIndexArray()), (std::vector<int32_t>{0, 9}));
    EXPECT_EQ(zero.GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetIndexArray().GetCount(), 6);
    // Smoothing is not among the kinds of this layout, so the layer has no such element at all.
    EXPECT_EQ(zero.GetSmoothingChannel(), nullptr);
    ASSERT_EQ(mesh->DeformerCountOfType(FbxDeformer::eSkin), 1);
    // The cast is sound because the index counts skins alone, and the assertion above has made
    // sure there is one.
    auto* skin = static_cast<FbxSkin*>(mesh->DeformerOfType(0, FbxDeformer::eSkin));
    ASSERT_EQ(skin->ClusterCount(), 1);
    EXPECT_STREQ(skin->ClusterAt(0)->GetLinkName().Text(), "Hips");
    // FBX 5 keeps its blend shape even without shapes.
    EXPECT_EQ(mesh->DeformerCountOfType(FbxDeformer::eBlendShape), 1);
}

// A relaxed read moves the range check to whoever uses the mesh. The test ties both halves
// together: the bad values are still there, and the mesh's own check reports them.
TEST_F(FbxLegacyMeshSectionsTest, RelaxedReadsKeepOutOfRangeIndicesForLaterStepsToRefuse) {
    OpenObjects("geometry6_6100.fbx");
    bool ok = false;
    FbxMesh* mesh = ReadMeshWith("RelaxedOut", ReadLegacyMeshV6, /*strict=*/false, &ok);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(ok);
    // Stored as read: a corner past the points, a normal index past the normals.
    EXPECT_EQ(mesh->PolygonVertex(1, 1), 9);
    EXPECT_EQ(Ints(mesh->LayerAt(0)->GetNormalChannel()->GetIndexArray())[2], 5);
    // What later steps test before they follow a corner.
    EXPECT_FALSE(mesh->CornersInRange());
}

}  // namespace
}  // namespace vuvuvu::testing
