/*
 * Tests the split of a mesh into one mesh per material slot. A fixture builds small scenes, mostly
 * around a cube of eight points and six quads; FbxGeometryConversion splits the mesh, and the
 * pieces are read back from the node and compared with lists worked out by hand. Polygons and
 * their points come first, then layer values, tangents and skin weights, each renumbered to fit
 * the piece it lands in. Other tests cover input that is refused or left as it is, and allocations
 * that fail partway through.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "FbxGeometryConversionTestSupport.h"
#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu::geomconv_test {
namespace {

// One row of the table: a mesh to split and the pieces expected from it. The names, oldPoints and
// newPolygons lists run in parallel, one entry for each expected piece, so a new row must give all
// three the same length.
struct SeparationCase {
    const char* label;
    // Also fixes the number of the extra slot: with 2 materials the valid indexes are 0 and 1, and
    // polygons with any other index gather in slot 2.
    int32_t materialCount;
    Polygons polygons;
    std::vector<int32_t> materialIndexes;  // by polygon; a short list leaves polygons without one
    std::vector<std::string> names;
    std::vector<std::vector<int32_t>> oldPoints;  // per new mesh, the old point of each new one
    // Corners here are positions in the matching oldPoints list, not old point numbers. With old
    // points {2, 3, 4}, the polygon {0, 1, 2} is the old polygon 2, 3, 4.
    std::vector<Polygons> newPolygons;
};

// Pieces come in slot order, and a slot without polygons makes none, so the third row starts at
// Box_Material1. Points are numbered as the polygons first meet them. In the cube's second piece
// the old quad 2, 3, 7, 6 becomes 0, 1, 2, 3; the next, 3, 0, 4, 7, reuses 1 and 2 and adds 0 and
// 4 as new points 4 and 5, giving 1, 4, 5, 2. The last row is not split, so its mesh keeps all
// eight points, even 5, 6 and 7, which no polygon uses.
const SeparationCase kSeparationCases[] = {
    {"cube with two materials, points in first-use order",
     2,
     CubeFaces(),
     {0, 0, 0, 1, 1, 1},
     {"Box_Material0", "Box_Material1"},
     {{0, 1, 2, 3, 5, 4, 6}, {2, 3, 7, 6, 0, 4, 5}},
     {{{0, 1, 2, 3}, {0, 1, 4, 5}, {1, 2, 6, 4}}, {{0, 1, 2, 3}, {1, 4, 5, 2}, {5, 6, 3, 2}}}},
    {"indexes past the materials share the extra slot",
     2,
     {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {0, 4, 5}},
     {0, 7, 1, 0, 9},
     {"Box_Material0", "Box_Material1", "Box_Material2"},
     {{0, 1, 2, 3, 4, 5}, {2, 3, 4}, {1, 2, 3, 0, 4, 5}},
     {{{0, 1, 2}, {3, 4, 5}}, {{0, 1, 2}}, {{0, 1, 2}, {3, 4, 5}}}},
    {"a negative index and a missing one go to the extra slot",
     2,
     {{0, 1, 2}, {2, 3, 4}, {4, 5, 0}},
     {1, -1},
     {"Box_Material1", "Box_Material2"},
     {{0, 1, 2}, {2, 3, 4, 5, 0}},
     {{{0, 1, 2}}, {{0, 1, 2}, {2, 3, 4}}}},
    {"a corner naming no point is dropped",
     2,
     {{0, 99, 1, 2}, {2, 3, -4, 4}},
     {0, 1},
     {"Box_Material0", "Box_Material1"},
     {{0, 1, 2}, {2, 3, 4}},
     {{{0, 1, 2}}, {{0, 1, 2}}}},
    {"one material leaves the mesh alone",
     1,
     {{0, 1, 2}, {2, 3, 4}},
     {0, 0},
     {"mesh"},
     {{0, 1, 2, 3, 4, 5, 6, 7}},
     {{{0, 1, 2}, {2, 3, 4}}}},
};

// Adds the two-material cube to the shared conversion fixture. The builders return the mesh and
// leave its node in mBox, so a test that needs the node reads mBox after calling Box() or
// LayeredBox().
class MeshSeparationTest : public ConversionTest {
protected:
    // The cube of two materials on the node "Box" (mBox).
    FbxMesh* Box() {
        // The node's name matters: the pieces are named after it, as in Box_Material0, and not
        // after the mesh.
        mBox = Node("Box", 2);
        FbxMesh* mesh = Mesh(mBox, 8, CubeFaces());
        MaterialIndexes(mesh, {0, 0, 0, 1, 1, 1});
        return mesh;
    }

    // A new element of layer 0, mapped by polygon vertex.
    static FbxLayerChannel* CornerElement(FbxMesh* mesh, int32_t kind, FbxLayerSlot slot,
                                          FbxLayerReferenceMode reference) {
        // Layer 0 has to exist by now; the callers here pass a mesh that Box() has already given
        // its material indexes.
        FbxLayerChannel* element = mesh->LayerAt(0)->CreateChannel(kind, slot);
        element->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
        element->SetReferenceMode(reference);
        return element;
    }

    // The cube of Box() with a value of every kind the separation carries:
    // normals by corner, UVs through an index, colours by control point and
    // user data by polygon.
    FbxMesh* LayeredBox() {
        // Each value is derived from its own corner, point or polygon number, so an expected list
        // shows at once which old element a piece took it from.
        FbxMesh* mesh = Box();
        FbxGeometryLayer* layer = mesh->LayerAt(0);
        // Normals per corner, direct: corner c holds (c, 0, 0).
        FbxLayerChannel* normals = CornerElement(mesh, FbxLayerKind::eNormal, FbxLayerSlot::eTexture,
                                                 FbxLayerReferenceMode::eDirect);
        std::vector<FbxVec4> normalValues;
        // Six quads of four corners make 24. Polygons 0 to 2 own corners 0 to 11 and polygons 3 to
        // 5 own 12 to 23, which is where the two materials divide.
        for (int32_t c = 0; c < 24; ++c) normalValues.emplace_back(c, 0.0, 0.0, 0.0);
        Fill(normals->GetDirectArray(), normalValues);
        // UVs per corner through indexes: corner c names UV 23 - c, UV u is (u, -u).
        FbxLayerChannel* uvs = CornerElement(mesh, FbxLayerKind::eDiffuseTexture, FbxLayerSlot::eUVSet,
                                             FbxLayerReferenceMode::eIndexToDirect);
        uvs->SetName("map1");
        std::vector<FbxVec2d> uvValues;
        std::vector<int32_t> uvIndexes;
        // The indexes run backwards so that corner number and UV number differ: corner 12 names UV
        // 11. A copy that took the corner number for the UV number would give 12 there.
        for (int32_t u = 0; u < 24; ++u) {
            uvValues.emplace_back(u, -u);
            uvIndexes.push_back(23 - u);
        }
        Fill(uvs->GetDirectArray(), uvValues);
        Fill(uvs->GetIndexArray(), uvIndexes);
        // Colours per control point: point i is (i, i, i, 1).
        FbxLayerChannel* colors = layer->CreateChannel(FbxLayerKind::eVertexColor);
        colors->SetMappingMode(FbxLayerMappingMode::eByControlPoint);
        std::vector<FbxVec4> colorValues;
        for (int32_t i = 0; i < 8; ++i) colorValues.emplace_back(i, i, i, 1.0);
        Fill(colors->GetDirectArray(), colorValues);
        // User data per polygon, indexed: polygon p holds 10 p.
        FbxDynArray<FbxDataTypeRef> types;
        types.Append(FbxNumberDataType);
        FbxDynArray<const char*> columnNames;
        columnNames.Append("weight");
        FbxLayerChannelUserData* data =
            FbxLayerChannelUserData::CreateUserData(mesh, "data", 5, types, columnNames);
        // With six polygons and six rows, the index of polygon p is p and its value 10 p, so
        // polygon 3 reads 30.
        data->SetMappingMode(FbxLayerMappingMode::eByPolygon);
        data->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
        layer->SetUserDataChannel(data);
        Fill(*data->GetColumnArray(0), std::vector<double>{0, 10, 20, 30, 40, 50});
        Fill(data->GetIndexArray(), std::vector<int32_t>{0, 1, 2, 3, 4, 5});
        return mesh;
    }

    // Node made by the latest Box() call; a further call puts a new node here, and the earlier one
    // is then reached only through a pointer the test kept.
    FbxNode* mBox = nullptr;
};

TEST_F(MeshSeparationTest, SplitsPolygonsBySlot) {
    for (const SeparationCase& c : kSeparationCases) {
        SCOPED_TRACE(c.label);
        // The framework has already run SetUp once for this test. Closing that scene and opening
        // another gives each row a fresh one, and the final SetUp is matched by the TearDown that
        // the framework runs at the end.
        TearDown();
        SetUp();
        FbxNode* node = Node("Box", c.materialCount);
        FbxMesh* mesh = Mesh(node, 8, c.polygons);
        MaterialIndexes(mesh, c.materialIndexes);

        FbxGeometryConversion conversion(mManager);
        EXPECT_TRUE(conversion.SeparateByMaterial(mesh, true));

        const std::vector<FbxMesh*> meshes = MeshesOf(node);
        // Stops the test when the number of pieces differs, since the loop below uses the position
        // of a piece as an index into the row's expected lists.
        ASSERT_EQ(NamesOf(meshes), c.names);
        // A mesh left alone still has the name "mesh", while a piece is named after its node. A
        // single name other than "mesh" therefore still means a split, one where every polygon
        // fell into the same slot.
        const bool separated = c.names.size() > 1 || c.names[0] != "mesh";
        EXPECT_EQ(Alive(mesh), !separated);
        for (size_t i = 0; i < meshes.size(); ++i) {
            EXPECT_EQ(OldPointsOf(meshes[i]), c.oldPoints[i]) << i;
            EXPECT_EQ(PolygonsOf(meshes[i]), c.newPolygons[i]) << i;
            if (!separated) continue;
            // One material each: all same, naming the slot among the node's materials.
            FbxLayerChannel* material = meshes[i]->MaterialChannelAt(0);
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->GetMappingMode(), FbxLayerMappingMode::eAllSame);
            EXPECT_EQ(material->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
            const std::string& name = c.names[i];
            // The slot is read from the last digit of the name, so Box_Material2 gives 2; this
            // works for slots 0 to 9. It is the slot and not the position of the piece: in the
            // third row the first piece holds 1.
            EXPECT_EQ(Items<int32_t>(material->GetIndexArray()), std::vector<int32_t>{name.back() - '0'});
        }
        if (separated) {
            // The first piece takes over as the node's default attribute once the old mesh is
            // gone.
            EXPECT_EQ(node->GetDefaultAttributeIndex(), 0);
        }
    }
}

TEST_F(MeshSeparationTest, LeavesAloneOrRefuses) {
    FbxGeometryConversion conversion(mManager);
    EXPECT_FALSE(conversion.SeparateByMaterial(nullptr, true));
    EXPECT_FALSE(conversion.SeparateAllByMaterial(nullptr, true));

    FbxMesh* loose = Mesh(nullptr, 8, CubeFaces(), "loose");
    // These indexes would split the cube in two, so the lack of a node is what makes the next call
    // return false.
    MaterialIndexes(loose, {0, 0, 0, 1, 1, 1});
    EXPECT_FALSE(conversion.SeparateByMaterial(loose, true));

    FbxNode* allSameNode = Node("AllSame", 2);
    FbxMesh* allSame = Mesh(allSameNode, 8, CubeFaces(), "allSame");
    // One material for the whole mesh leaves nothing to split. That counts as success, and the
    // node still holds the very same mesh object.
    allSame->InitMaterialChannel(static_cast<int32_t>(FbxLayerMappingMode::eAllSame));
    EXPECT_TRUE(conversion.SeparateByMaterial(allSame, true));
    EXPECT_EQ(MeshesOf(allSameNode), std::vector<FbxMesh*>{allSame});

    FbxNode* twoLayersNode = Node("TwoLayers", 2);
    FbxMesh* twoLayers = Mesh(twoLayersNode, 8, CubeFaces(), "twoLayers");
    MaterialIndexes(twoLayers, {0, 0, 0, 1, 1, 1});
    // A second layer with a material element of its own makes the call fail, although layer 0
    // alone could be split. The checks after it make sure that the refusal left the mesh on its
    // node with its polygons unchanged.
    twoLayers->LayerAt(twoLayers->AppendLayer())->CreateChannel(FbxLayerKind::eMaterial);
    EXPECT_FALSE(conversion.SeparateByMaterial(twoLayers, true));
    EXPECT_EQ(MeshesOf(twoLayersNode), std::vector<FbxMesh*>{twoLayers});
    EXPECT_EQ(PolygonsOf(twoLayers), CubeFaces());

    // Without polygons no material is used: the mesh stays rather than vanish.
    FbxNode* emptyNode = Node("Empty", 2);
    FbxMesh* empty = Mesh(emptyNode, 8, {}, "empty");
    MaterialIndexes(empty, {});
    EXPECT_TRUE(conversion.SeparateByMaterial(empty, true));
    EXPECT_EQ(MeshesOf(emptyNode), std::vector<FbxMesh*>{empty});

    // The loose mesh fails, so the whole pass reports failure after doing the rest.
    mScene->AttachSourceObject(loose);
    FbxNode* cubeNode = Node("Cube", 2);
    MaterialIndexes(Mesh(cubeNode, 8, CubeFaces(), "cube"), {0, 0, 0, 1, 1, 1});
    // False tells that some mesh failed, not that nothing was changed: the cube's node already
    // holds its two pieces.
    EXPECT_FALSE(conversion.SeparateAllByMaterial(mScene, true));
    EXPECT_EQ(NamesOf(MeshesOf(cubeNode)), (std::vector<std::string>{"Cube_Material0", "Cube_Material1"}));
}

TEST_F(MeshSeparationTest, ReplacesOnEveryNodeOrKeepsTheOldMesh) {
    FbxNode* first = Node("Box", 2);
    FbxNode* second = Node("Other", 2);
    FbxMesh* mesh = Mesh(first, 8, CubeFaces());
    // The same mesh object now hangs on two nodes. The split has to replace it on both, because
    // the old mesh is destroyed and neither node may go on holding it.
    second->AttachNodeAttribute(mesh);
    MaterialIndexes(mesh, {0, 0, 0, 1, 1, 1});
    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.SeparateByMaterial(mesh, true));
    EXPECT_FALSE(Alive(mesh));
    const std::vector<FbxMesh*> meshes = MeshesOf(first);
    EXPECT_EQ(NamesOf(meshes), (std::vector<std::string>{"Box_Material0", "Box_Material1"}));
    // Compares pointers, so both nodes must share the same two pieces, named after the first node,
    // and not hold a copy each.
    EXPECT_EQ(MeshesOf(second), meshes);
    EXPECT_EQ(second->GetDefaultAttributeIndex(), 0);

    FbxNode* kept = Node("Kept", 2);
    FbxMesh* old = Mesh(kept, 8, CubeFaces(), "old");
    // The first polygon uses material 1, yet Kept_Material0 is expected ahead of Kept_Material1:
    // pieces follow the slot number, not the order in which polygons use the slots.
    MaterialIndexes(old, {1, 1, 1, 0, 0, 0});
    ASSERT_TRUE(conversion.SeparateByMaterial(old, false));
    EXPECT_EQ(NamesOf(MeshesOf(kept)), (std::vector<std::string>{"old", "Kept_Material0", "Kept_Material1"}));
    // With false as the second argument the old mesh stays in front and remains the node's default
    // attribute; the pieces are added behind it.
    EXPECT_EQ(kept->GetNodeAttribute(), old);
    EXPECT_EQ(PolygonsOf(old), CubeFaces());
}

TEST_F(MeshSeparationTest, CarriesLayerValuesThatFollowPolygons) {
    FbxMesh* mesh = LayeredBox();
    FbxNode* node = mBox;
    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.SeparateByMaterial(mesh, true));
    const std::vector<FbxMesh*> meshes = MeshesOf(node);
    // Needed before meshes[1] is used below.
    ASSERT_EQ(meshes.size(), 2u);
    // Material 1 has the old corners 12 to 23 and the old points 2, 3, 7, 6, 0, 4, 5.
    FbxGeometryLayer* second = meshes[1]->LayerAt(0);
    std::vector<double> normalX;
    for (const FbxVec4& n : Items<FbxVec4>(second->GetNormalChannel()->GetDirectArray()))
        normalX.push_back(n[0]);
    EXPECT_EQ(normalX, (std::vector<double>{12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}));
    FbxLayerChannel* newUVs = second->GetUVSetOfType(FbxLayerKind::eDiffuseTexture);
    ASSERT_NE(newUVs, nullptr);
    EXPECT_STREQ(newUVs->GetName().Text(), "map1");
    EXPECT_EQ(newUVs->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
    std::vector<double> u;
    for (const FbxVec2d& uv : Items<FbxVec2d>(newUVs->GetDirectArray())) u.push_back(uv[0]);
    // Old corner 12 named UV 11 and corner 23 named UV 0, so the values run downwards. The piece
    // stores them in the order of its own corners, which is why the new indexes simply count from
    // 0 to 11.
    EXPECT_EQ(u, (std::vector<double>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(Items<int32_t>(newUVs->GetIndexArray()),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    std::vector<double> red;
    for (const FbxVec4& color : Items<FbxVec4>(second->GetVertexColorChannel()->GetDirectArray()))
        red.push_back(color[0]);
    // Colours belong to points, so they follow the piece's point list and there are seven of them,
    // not twelve as for corners.
    EXPECT_EQ(red, (std::vector<double>{2, 3, 7, 6, 0, 4, 5}));
    FbxLayerChannelUserData* newData = second->GetUserDataChannel();
    ASSERT_NE(newData, nullptr);
    EXPECT_EQ(newData->GetId(), 5);
    EXPECT_STREQ(newData->GetColumnName(0), "weight");
    // Polygons 3, 4 and 5 become 0, 1 and 2 of the piece; their rows move along and the index is
    // renumbered to match.
    EXPECT_EQ(Items<double>(*newData->GetColumnArray(0)), (std::vector<double>{30, 40, 50}));
    EXPECT_EQ(Items<int32_t>(newData->GetIndexArray()), (std::vector<int32_t>{0, 1, 2}));
}

// Every allocation of the split refused in turn, among them those made while
// layer values are being copied: the split fails with std::bad_alloc (or gets
// by without the allocation), the process goes on, and no array of the old mesh,
// its target or the meshes made is left locked.
TEST_F(MeshSeparationTest, ARefusedAllocationInTheSplitFailsCleanly) {
    // Filled by prepare on each call and read again after the split, so it points at the morph
    // target of the latest mesh.
    FbxShape* target = nullptr;
    auto prepare = [&] {
        FbxMesh* mesh = LayeredBox();
        target = Morph(mesh, 1)[0];
        FbxLayerChannel* normals =
            target->LayerAt(target->AppendLayer())->CreateChannel(FbxLayerKind::eNormal);
        normals->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
        Fill(normals->GetDirectArray(), std::vector<FbxVec4>(24, FbxVec4(0.0, 0.0, 1.0, 0.0)));
        return mesh;
    };
    // Looks at read locks, the write lock and the access flags separately, as an array could be
    // released in one respect and still be held in another.
    auto expectUnlocked = [](FbxLayerChannelArray& array, const char* what) {
        EXPECT_EQ(array.GetReadLockCount(), 0) << what;
        EXPECT_FALSE(array.IsWriteLocked()) << what;
        EXPECT_EQ(array.GetAccessFlags(), FbxLayerChannelArray::eNoAccess) << what;
    };
    // Takes the common layer container, so that meshes and the morph target go through the same
    // checks. Elements that a layer lacks are skipped; the target, for one, is given normals only.
    auto expectLayersUnlocked = [&](FbxLayerContainer& geometry) {
        for (int32_t l = 0; l < geometry.LayerCount(); ++l) {
            FbxGeometryLayer* layer = geometry.LayerAt(l);
            FbxLayerChannel* const elements[] = {layer->GetNormalChannel(), layer->GetVertexColorChannel(),
                                                 layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)};
            for (FbxLayerChannel* element : elements) {
                if (!element) continue;
                expectUnlocked(element->GetDirectArray(), "direct");
                expectUnlocked(element->GetIndexArray(), "index");
            }
            if (FbxLayerChannelUserData* data = layer->GetUserDataChannel()) {
                for (int32_t c = 0; c < data->GetColumnCount(); ++c)
                    expectUnlocked(*data->GetColumnArray(c), "column");
                expectUnlocked(data->GetIndexArray(), "user data index");
            }
        }
    };

    // First a run without a limit counts the allocations of a successful split. The mesh is
    // prepared before the counter exists, so building the scene is not counted.
    FbxGeometryConversion conversion(mManager);
    int total = 0;
    {
        FbxMesh* mesh = prepare();
        const testing::FbxAllocationLimit counting(testing::FbxAllocationLimit::kUnlimited);
        ASSERT_TRUE(conversion.SeparateByMaterial(mesh, true));
        total = counting.Used();
    }
    int refusals = 0;
    // The limit grows by one each round, so with a total of 3 the rounds allow 0, 1 and 2
    // allocations and refuse the first, second and third in turn. The loop ends at the first
    // failure, since later rounds would only repeat it.
    for (int allowed = 0; allowed < total && !HasFailure(); ++allowed) {
        SCOPED_TRACE(allowed);
        FbxMesh* mesh = prepare();
        FbxNode* node = mBox;
        try {
            // Lives only inside the try block. When std::bad_alloc is thrown, unwinding destroys
            // it before the handler runs, so the checks below can allocate freely. The result of
            // the split is ignored, as a round may also end without an exception.
            const testing::FbxAllocationLimit limit(allowed);
            conversion.SeparateByMaterial(mesh, true);
        } catch (const std::bad_alloc&) {
            ++refusals;
        }
        // The old mesh, while still on the node, has lost nothing yet, its target
        // neither; the meshes made are there too.
        bool oldKept = false;
        for (FbxMesh* onNode : MeshesOf(node)) {
            oldKept = oldKept || onNode == mesh;
            expectLayersUnlocked(*onNode);
        }
        // The target is looked at only while the old mesh is still on the node; once the mesh has
        // been replaced and destroyed, this pointer may no longer be valid.
        if (oldKept) expectLayersUnlocked(*target);
    }
    // If the limit never took effect, every round would succeed and the loop would prove nothing;
    // at least one refusal has to reach this test as an exception.
    EXPECT_GT(refusals, 0);
}

TEST_F(MeshSeparationTest, ShortOrWrongLayerArraysCopyOnlyWhatIsThere) {
    FbxMesh* mesh = Box();
    FbxNode* node = mBox;
    // Three normals for 24 corners.
    FbxLayerChannel* normals =
        CornerElement(mesh, FbxLayerKind::eNormal, FbxLayerSlot::eTexture, FbxLayerReferenceMode::eDirect);
    Fill(normals->GetDirectArray(), std::vector<FbxVec4>{{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
    // Five indexes, one of them past the two UVs and one negative.
    FbxLayerChannel* uvs = CornerElement(mesh, FbxLayerKind::eDiffuseTexture, FbxLayerSlot::eUVSet,
                                         FbxLayerReferenceMode::eIndexToDirect);
    Fill(uvs->GetDirectArray(), std::vector<FbxVec2d>{{0.5, 0.5}, {0.25, 0.75}});
    // All five belong to corners of the first polygons, so they concern material 0 only. Corners
    // 0, 1 and 4 name UVs 1, 0 and 1; corners 2 and 3 name UVs that do not exist and give no
    // value.
    Fill(uvs->GetIndexArray(), std::vector<int32_t>{1, 0, 5, -1, 1});

    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.SeparateByMaterial(mesh, true));
    const std::vector<FbxMesh*> meshes = MeshesOf(node);
    ASSERT_EQ(meshes.size(), 2u);
    FbxGeometryLayer* first = meshes[0]->LayerAt(0);
    // Material 0 owns corners 0 to 11 and finds normals for the first three. Material 1 starts at
    // corner 12, past the end of the array, so its count below is 0.
    EXPECT_EQ(first->GetNormalChannel()->GetDirectArray().GetCount(), 3);
    std::vector<double> u;
    for (const FbxVec2d& uv :
         Items<FbxVec2d>(first->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetDirectArray()))
        u.push_back(uv[0]);
    // UV 1 is named by two corners and appears twice: values are written once per corner and not
    // merged.
    EXPECT_EQ(u, (std::vector<double>{0.25, 0.5, 0.25}));
    FbxGeometryLayer* second = meshes[1]->LayerAt(0);
    EXPECT_EQ(second->GetNormalChannel()->GetDirectArray().GetCount(), 0);
    EXPECT_EQ(second->GetUVSetOfType(FbxLayerKind::eDiffuseTexture)->GetDirectArray().GetCount(), 0);
}

TEST_F(MeshSeparationTest, RebuildsTangentsWhereTheMeshHadThem) {
    FbxMesh* mesh = Box();
    FbxNode* node = mBox;
    ASSERT_TRUE(mesh->GenerateNormals(true));
    FbxLayerChannel* uvs =
        mesh->LayerAt(0)->CreateChannel(FbxLayerKind::eDiffuseTexture, FbxLayerSlot::eUVSet);
    uvs->SetMappingMode(FbxLayerMappingMode::eByControlPoint);
    std::vector<FbxVec2d> uvValues;
    // Integer division makes v 0 for points 0 to 3 and 1 for points 4 to 7, while u alternates
    // between 0 and 1.
    for (int32_t i = 0; i < 8; ++i) uvValues.emplace_back(i % 2, i / 4);
    Fill(uvs->GetDirectArray(), uvValues);
    ASSERT_TRUE(mesh->GenerateTangents());
    // Makes sure the source really has tangents, as their presence is the condition under which
    // the pieces are expected to have them.
    ASSERT_EQ(mesh->TangentChannelCount(), 1);

    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.SeparateByMaterial(mesh, true));
    for (FbxMesh* piece : MeshesOf(node)) {
        SCOPED_TRACE(piece->GetName());
        ASSERT_EQ(piece->TangentChannelCount(), 1);
        // A count equal to the piece's own corners, 12 for three quads, shows that the tangents
        // fit the piece and not the old mesh with its 24.
        EXPECT_EQ(piece->TangentChannelAt(0)->GetDirectArray().GetCount(), piece->PolygonVertexCount());
        EXPECT_EQ(piece->BinormalChannelCount(), 1);
    }
}

TEST_F(MeshSeparationTest, ReindexesSkinInfluencesIntoTheMeshesThatKeepThePoint) {
    FbxMesh* mesh = Box();
    FbxNode* node = mBox;
    FbxNode* bone = Node("bone");
    FbxSkin* skin = FbxSkin::Create(mManager, "skin");
    mesh->AttachDeformer(skin);
    FbxCluster* cluster = FbxCluster::Create(mManager, "cluster");
    skin->AttachSourceObject(cluster);
    cluster->AttachLinkNode(bone);
    // Point 1 only material 0 uses, point 7 only material 1; 99 and -3 name none.
    const std::vector<std::pair<int32_t, double>> influences = {{1, 0.5}, {7, 0.25}, {99, 1.0}, {4, 0.75}};
    for (const auto& [point, weight] : influences) cluster->AppendInfluence(point, weight);
    // The arrays get their size first, because the loop below writes straight through their data
    // pointers.
    skin->ResizeBlendArrays(3);
    const int32_t blendPoints[] = {7, -3, 0};
    for (int32_t i = 0; i < 3; ++i) {
        skin->BlendIndexData()[i] = blendPoints[i];
        skin->BlendWeightData()[i] = 0.1 * (i + 1);
    }

    FbxGeometryConversion conversion(mManager);
    ASSERT_TRUE(conversion.SeparateByMaterial(mesh, true));
    const std::vector<FbxMesh*> meshes = MeshesOf(node);
    ASSERT_EQ(meshes.size(), 2u);
    struct Expected {
        std::vector<int32_t> points;
        std::vector<double> weights;
        std::vector<int32_t> blendPoints;
    };
    // Material 0 keeps the old points 0, 1, 2, 3, 5, 4, 6; material 1 keeps 2, 3, 7, 6, 0, 4, 5.
    const Expected expected[] = {{{1, 5}, {0.5, 0.75}, {0}}, {{2, 5}, {0.25, 0.75}, {2, 4}}};
    for (size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(meshes[i]->DeformerCountOfType(FbxDeformer::eSkin), 1);
        // The cast relies on the lookup by type: only a deformer of type eSkin is returned here.
        auto* newSkin = static_cast<FbxSkin*>(meshes[i]->DeformerOfType(0, FbxDeformer::eSkin));
        // Each piece needs a skin of its own, since the same old point can have a different number
        // in each of them. The bone, which holds no point numbers, stays shared.
        ASSERT_NE(newSkin, skin);
        ASSERT_EQ(newSkin->ClusterCount(), 1);
        FbxCluster* newCluster = newSkin->ClusterAt(0);
        EXPECT_EQ(newCluster->GetLinkedNode(), bone);
        const int32_t count = newCluster->GetControlPointIndexCount();
        EXPECT_EQ(std::vector<int32_t>(newCluster->GetControlPointIndexData(),
                                       newCluster->GetControlPointIndexData() + count),
                  expected[i].points);
        EXPECT_EQ(std::vector<double>(newCluster->GetControlPointWeightData(),
                                      newCluster->GetControlPointWeightData() + count),
                  expected[i].weights);
        EXPECT_EQ(std::vector<int32_t>(newSkin->BlendIndexData(),
                                       newSkin->BlendIndexData() + newSkin->BlendIndexCount()),
                  expected[i].blendPoints);
    }
}

}  // namespace
}  // namespace vuvuvu::geomconv_test
