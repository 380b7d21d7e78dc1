// The texture-layer converter on hand-built scenes: per-layer texture elements
// become materials with connected textures, stacked textures layered ones.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/fileio/internal/FbxTextureLayerConverter.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::texture_layer_converter_test {

// Texture kinds are numbered in a row from the diffuse one, and HasAnyTextureElement walks them
// that way; the emissive kind lies two after it.
constexpr int32_t kDiffuse = FbxLayerKind::eDiffuseTexture;
constexpr int32_t kEmissive = FbxLayerKind::eDiffuseTexture + 2;

// Every test starts with its own manager and an empty scene. The helpers create nodes, meshes,
// materials and textures through that manager or scene, so nothing is deleted singly: destroying
// the manager ends them.
class FbxTextureLayerConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mScene = FbxScene::Create(mManager, "scene");
    }
    // TwoRunsGiveTheSameScene destroys the manager and calls SetUp itself, so this ends whichever
    // manager was made last.
    void TearDown() override { mManager->Destroy(); }

    // A node with a mesh of that many triangles and that many layers.
    FbxMesh* AddMeshNode(const char* name, int32_t polygons, int32_t layers) {
        // Node and mesh share the name. A material the converter has to make is named after the
        // node: "Cube" gives "CubeMat".
        FbxNode* node = FbxNode::CreateInContainer(mScene, name);
        mScene->GetRootNode()->AddChild(node);
        FbxMesh* mesh = FbxMesh::CreateInContainer(mScene, name);
        // All triangles use the same three control points, as only the number of polygons matters
        // to a by-polygon mapping.
        mesh->ResizeControlPoints(3);
        for (int32_t p = 0; p < polygons; ++p) {
            mesh->StartPolygon();
            for (int32_t k = 0; k < 3; ++k) mesh->AppendPolygonVertex(k);
        }
        while (mesh->LayerCount() < layers) mesh->AppendLayer();
        // This link is what makes GetNode(0), and with it NodeOf, find the node from the mesh.
        node->SetNodeAttribute(mesh);
        return mesh;
    }

    // The order of the calls gives the slots: the first material added to a node is index 0 in the
    // lists passed to SetMaterialIndices, the second index 1.
    FbxSurfacePhong* AddMaterial(FbxNode* node, const char* name) {
        FbxSurfacePhong* material = FbxSurfacePhong::CreateInContainer(mScene, name);
        node->AddMaterial(material);
        return material;
    }

    FbxTexture* NewTexture(const char* name) { return FbxFileTexture::CreateInContainer(mScene, name); }

    // Sets an index list that points into a direct array: by polygon, entry p is for polygon p;
    // all-same needs a single entry. An index of -1 stands for no material or no texture.
    static void SetIndices(FbxLayerChannel* element, FbxLayerMappingMode mapping,
                           const std::vector<int32_t>& indices) {
        element->SetMappingMode(mapping);
        element->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
        FbxLayerChannelArray& array = element->GetIndexArray();
        // SetMaterialIndices may hand in a channel that exists already, whose old indices would
        // otherwise stay in front of the new ones.
        array.Clear();
        for (const int32_t index : indices) array.Add(&index);
    }

    static void SetMaterialIndices(FbxMesh* mesh, FbxLayerMappingMode mapping,
                                   const std::vector<int32_t>& indices) {
        FbxGeometryLayer* layer = mesh->LayerAt(0);
        FbxLayerChannel* element = layer->GetMaterialChannel();
        // A layer keeps one material channel; one that is there already is filled anew instead of
        // a second being created.
        if (!element) element = layer->CreateChannel(FbxLayerKind::eMaterial);
        SetIndices(element, mapping, indices);
    }

    // Puts the textures into the direct array of a new element on the given layer, so index k
    // means textures[k]. With {grain, glaze} and indices {1, 0}, polygon 0 shows glaze and polygon
    // 1 grain. Nothing checks the indices against the array, which lets a test build a broken
    // mesh.
    static FbxLayerChannelTexture* SetTextures(FbxMesh* mesh, int32_t layer, int32_t kind,
                                               const std::vector<FbxTexture*>& textures,
                                               FbxLayerMappingMode mapping,
                                               const std::vector<int32_t>& indices, int32_t blendMode = 0) {
        // The cast is unchecked: kind has to be one of the texture kinds, or the channel is of
        // another class.
        auto* element = static_cast<FbxLayerChannelTexture*>(mesh->LayerAt(layer)->CreateChannel(kind));
        for (FbxTexture* texture : textures) {
            // The array takes the address of an item. Its items are FbxObject pointers, so the
            // texture pointer is converted into a variable of that type first; the address of an
            // FbxTexture pointer would be of the wrong type.
            FbxObject* item = texture;
            element->GetDirectArray().Add(&item);
        }
        SetIndices(element, mapping, indices);
        element->SetBlendMode(blendMode);
        return element;
    }

    // Needs a material channel on layer 0, which it uses without a check. Where a test sets none,
    // the converter must have made it.
    static std::vector<int32_t> MaterialIndices(FbxMesh* mesh) {
        std::vector<int32_t> values;
        FbxLayerChannelArray& array = mesh->LayerAt(0)->GetMaterialChannel()->GetIndexArray();
        for (int32_t i = 0; i < array.GetCount(); ++i) {
            int32_t value = 0;
            array.GetAt(i, value);
            values.push_back(value);
        }
        return values;
    }

    // Returns the first source connected to the named channel, or null if there is none. A stack
    // shows up here as its one layered texture, not as its single textures.
    static FbxObject* ChannelTexture(FbxObject* material, const char* property) {
        const FbxPropertyRef channel =
            material->RootProperty().FindChildByName(property, FbxNameMatch::eExact);
        return channel.GetSourceObjectCount(FbxFilterHandle()) > 0 ? channel.GetSourceAt(0) : nullptr;
    }

    // Each mesh here hangs on one node, so the first is the one.
    static FbxNode* NodeOf(FbxMesh* mesh) { return mesh->GetNode(0); }

    // Goes through the manager's objects, not the scene's, so an object that was only disconnected
    // still counts. A count that went down means that objects were destroyed. Objects of derived
    // classes count too.
    int32_t CountOfClass(FbxClassHandle handle) const {
        int32_t count = 0;
        for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
            const FbxObject* object = mManager->GetObjectAt(i);
            // An entry may be null and is then not counted.
            count += object && object->IsA(handle) ? 1 : 0;
        }
        return count;
    }

    // Tells whether a conversion left something behind: a texture element of some kind on some
    // layer, or a UV set outside the diffuse kind.
    static bool HasAnyTextureElement(FbxMesh* mesh) {
        for (int32_t i = 0; i < mesh->LayerCount(); ++i) {
            for (int32_t kind = kDiffuse; kind <= FbxLayerKind::eLastTexture; ++kind) {
                if (mesh->LayerAt(i)->GetChannel(kind, FbxLayerSlot::eTexture)) return true;
                // Diffuse is left out because UV sets are moved there and stay; one under a later
                // kind was not moved.
                if (kind > kDiffuse && mesh->LayerAt(i)->GetChannel(kind, FbxLayerSlot::eUVSet)) return true;
            }
        }
        return false;
    }

    FbxObjectManager* mManager = nullptr;
    FbxScene* mScene = nullptr;
};

TEST_F(FbxTextureLayerConverterTest, ATextureWithoutMaterialGetsAMaterialOfTheNode) {
    FbxMesh* mesh = AddMeshNode("Cube", 2, 1);
    FbxTexture* brick = NewTexture("brick");
    // The node has no material and the mesh no material channel, so both have to come from the
    // conversion.
    SetTextures(mesh, 0, kDiffuse, {brick}, FbxLayerMappingMode::eAllSame, {0});

    FbxTextureLayerConverter converter(mManager);
    EXPECT_TRUE(converter.ConvertScene(mScene));
    FbxNode* node = NodeOf(mesh);
    ASSERT_EQ(node->MaterialCount(), 1);
    FbxObject* material = node->MaterialAt(0);
    EXPECT_STREQ(material->GetName(), "CubeMat");
    EXPECT_TRUE(material->IsA(FbxSurfacePhong::ClassId));
    EXPECT_EQ(ChannelTexture(material, "DiffuseColor"), brick);
    EXPECT_FALSE(HasAnyTextureElement(mesh));
    // One index serves both polygons, since the texture was mapped all-same.
    EXPECT_EQ(MaterialIndices(mesh), std::vector<int32_t>{0});
    EXPECT_EQ(node->GetSourceObjectCount(), node->MaterialCount() + 1);  // the mesh; no texture stays
}

// The layers mix by-polygon and all-same mapping; on a mesh of one polygon both come down to index
// 0, so the three textures form one stack.
TEST_F(FbxTextureLayerConverterTest, StackedLayersMakeOneLayeredTextureInLayerOrder) {
    FbxMesh* mesh = AddMeshNode("Wall", 1, 3);
    FbxNode* node = NodeOf(mesh);
    AddMaterial(node, "stone");
    SetMaterialIndices(mesh, FbxLayerMappingMode::eAllSame, {0});
    FbxTexture* base = NewTexture("base");
    FbxTexture* dirt = NewTexture("dirt");
    FbxTexture* moss = NewTexture("moss");
    SetTextures(mesh, 0, kDiffuse, {base}, FbxLayerMappingMode::eByPolygon, {0}, 2);
    SetTextures(mesh, 1, kDiffuse, {dirt}, FbxLayerMappingMode::eByPolygon, {0}, 99);  // no mode: normal
    SetTextures(mesh, 2, kDiffuse, {moss}, FbxLayerMappingMode::eAllSame, {0}, 12);

    FbxTextureLayerConverter converter(mManager);
    EXPECT_TRUE(converter.ConvertScene(mScene));
    ASSERT_EQ(node->MaterialCount(), 1);
    FbxObject* texture = ChannelTexture(node->MaterialAt(0), "DiffuseColor");
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->IsA(FbxLayeredTexture::ClassId));
    auto* layered = static_cast<FbxLayeredTexture*>(texture);
    EXPECT_STREQ(layered->GetName(), "NewLayeredTexture0");
    ASSERT_EQ(layered->TextureSourceCount(), 3);
    const FbxObject* expected[] = {base, dirt, moss};
    // Modes 2 and 12 are carried over unchanged; layer 1's 99 comes out as 5.
    const int32_t modes[] = {2, 5, 12};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layered->TextureSourceAt(i), expected[i]);
        // Starts at a value no layer has, so a read that set nothing could not pass for a mode.
        int32_t mode = -1;
        EXPECT_TRUE(layered->LayerBlendModeAt(i, mode));
        EXPECT_EQ(mode, modes[i]);
    }
    EXPECT_EQ(CountOfClass(FbxLayeredTexture::ClassId), 1);
}

// Both meshes stack dirt on base with the same blend mode. The second stack met is equal to the
// first and takes its layered texture instead of a new one, so sharing reaches across nodes.
TEST_F(FbxTextureLayerConverterTest, EqualStacksOfTwoNodesShareOneLayeredTexture) {
    FbxTexture* base = NewTexture("base");
    FbxTexture* dirt = NewTexture("dirt");
    std::vector<FbxNode*> nodes;
    for (const char* name : {"A", "B"}) {
        FbxMesh* mesh = AddMeshNode(name, 2, 2);
        nodes.push_back(NodeOf(mesh));
        AddMaterial(nodes.back(), "stone");
        SetMaterialIndices(mesh, FbxLayerMappingMode::eAllSame, {0});
        SetTextures(mesh, 0, kDiffuse, {base}, FbxLayerMappingMode::eAllSame, {0});
        SetTextures(mesh, 1, kDiffuse, {dirt}, FbxLayerMappingMode::eAllSame, {0});
    }
    FbxTextureLayerConverter converter(mManager);
    EXPECT_TRUE(converter.ConvertScene(mScene));
    EXPECT_EQ(CountOfClass(FbxLayeredTexture::ClassId), 1);
    // Compares the objects themselves, not their names.
    EXPECT_EQ(ChannelTexture(nodes[0]->MaterialAt(0), "DiffuseColor"),
              ChannelTexture(nodes[1]->MaterialAt(0), "DiffuseColor"));
}

TEST_F(FbxTextureLayerConverterTest, AnEqualLayeredTextureOfTheFileGivesWayToTheFirst) {
    FbxTexture* base = NewTexture("base");
    FbxTexture* dirt = NewTexture("dirt");
    std::vector<FbxNode*> nodes;
    std::vector<FbxObject*> fileLayered;
    for (const char* name : {"A", "B"}) {
        // Equal in all: sources, modes, settings and name.
        auto* layered = static_cast<FbxLayeredTexture*>(
            mManager->CreateObjectOfClass(FbxLayeredTexture::ClassId, "Stack", mScene));
        // Kept in the order of creation, which is also the order of the nodes, so entry 0 is the
        // one expected to stay.
        fileLayered.push_back(layered);
        layered->AttachSourceObject(base);
        layered->AttachSourceObject(dirt);
        FbxMesh* mesh = AddMeshNode(name, 1, 1);
        nodes.push_back(NodeOf(mesh));
        AddMaterial(nodes.back(), "stone");
        SetMaterialIndices(mesh, FbxLayerMappingMode::eAllSame, {0});
        // The element holds the layered texture itself. On a mesh with one layer there is nothing
        // to stack, so the converter connects it as it is, after looking for an equal one.
        SetTextures(mesh, 0, kDiffuse, {layered}, FbxLayerMappingMode::eAllSame, {0});
    }
    FbxTextureLayerConverter converter(mManager);
    EXPECT_TRUE(converter.ConvertScene(mScene));
    // The second one is destroyed, not just replaced in the channel, as the count takes in
    // everything the manager holds.
    EXPECT_EQ(CountOfClass(FbxLayeredTexture::ClassId), 1);
    FbxObject* kept = ChannelTexture(nodes[0]->MaterialAt(0), "DiffuseColor");
    EXPECT_EQ(kept, fileLayered[0]);
    EXPECT_EQ(ChannelTexture(nodes[1]->MaterialAt(0), "DiffuseColor"), kept);
}

TEST_F(FbxTextureLayerConverterTest, PolygonsAlikeShareAMaterialAndUnsetIndicesStayUnset) {
    FbxMesh* mesh = AddMeshNode("Floor", 5, 1);
    FbxNode* node = NodeOf(mesh);
    FbxSurfacePhong* wood = AddMaterial(node, "wood");
    FbxSurfacePhong* tile = AddMaterial(node, "tile");
    FbxSurfacePhong* unused = AddMaterial(node, "unused");
    // Together with the diffuse indices below this gives: polygons 0 and 2 tile with glaze, 1 and
    // 4 wood with grain, 3 grain without a material. That makes two different records with a slot,
    // and the third material is used by no polygon.
    SetMaterialIndices(mesh, FbxLayerMappingMode::eByPolygon, {1, 0, 1, -1, 0});
    FbxTexture* grain = NewTexture("grain");
    FbxTexture* glaze = NewTexture("glaze");
    SetTextures(mesh, 0, kDiffuse, {grain, glaze}, FbxLayerMappingMode::eByPolygon, {1, 0, 1, 0, 0});
    // Four indices for five polygons. The tile polygons, 0 and 2, have -1, so tile gets no
    // emissive texture; the one 0 falls on polygon 3, which has no material to carry it.
    SetTextures(mesh, 0, kEmissive, {glaze}, FbxLayerMappingMode::eByPolygon, {-1, -1, -1, 0});  // padded

    FbxTextureLayerConverter converter(mManager);
    EXPECT_TRUE(converter.ConvertScene(mScene));
    // Slot 0 (wood) and slot 1 (tile), in slot order; -1 stays.
    ASSERT_EQ(node->MaterialCount(), 2);
    // Polygon 0 meets tile first, yet tile does not become slot 0: slots follow the old material
    // indices, not the order of the polygons, so the list comes out as it went in.
    EXPECT_EQ(MaterialIndices(mesh), (std::vector<int32_t>{1, 0, 1, -1, 0}));
    EXPECT_STREQ(node->MaterialAt(0)->GetName(), "wood");
    EXPECT_STREQ(node->MaterialAt(1)->GetName(), "tile");
    EXPECT_EQ(ChannelTexture(node->MaterialAt(0), "DiffuseColor"), grain);
    EXPECT_EQ(ChannelTexture(node->MaterialAt(1), "DiffuseColor"), glaze);
    EXPECT_EQ(ChannelTexture(node->MaterialAt(1), "EmissiveColor"), nullptr);
    // The originals, used by no node now, are gone: the Phongs left are the two
    // copies. A material was made per record a slot keeps: tile with glaze and
    // wood with grain; the polygon without one keeps no slot and gets no copy.
    EXPECT_NE(node->MaterialAt(0), wood);
    // By now the old pointers lead to destroyed objects; they serve as addresses to compare and
    // must not be followed.
    EXPECT_NE(node->MaterialAt(1), tile);
    EXPECT_EQ(CountOfClass(FbxSurfacePhong::ClassId), 2);
    EXPECT_EQ(converter.GetMaterialCount(), 2);
    (void)unused;
    EXPECT_FALSE(HasAnyTextureElement(mesh));
}

TEST_F(FbxTextureLayerConverterTest, TheVariantMetLastInPolygonOrderWinsItsSlot) {
    FbxMesh* mesh = AddMeshNode("Mixed", 3, 1);
    FbxNode* node = NodeOf(mesh);
    AddMaterial(node, "paint");
    SetMaterialIndices(mesh, FbxLayerMappingMode::eByPolygon, {0, 0, 0});
    FbxTexture* red = NewTexture("red");
    FbxTexture* blue = NewTexture("blue");
    // Polygon 0 records paint with red, polygon 1 paint with blue. Polygon 2 matches the first
    // record and adds none, so blue is the last variant met although the last polygon is red.
    SetTextures(mesh, 0, kDiffuse, {red, blue}, FbxLayerMappingMode::eByPolygon, {0, 1, 0});

    FbxTextureLayerConverter converter(mManager);
    EXPECT_TRUE(converter.ConvertScene(mScene));
    ASSERT_EQ(node->MaterialCount(), 1);
    EXPECT_EQ(ChannelTexture(node->MaterialAt(0), "DiffuseColor"), blue);
}

// Records that lose their slot to a later one get no material copy; the scene ends
// with what it ended with when they did: each slot's copy with the last record's
// textures, a layered texture for every stack met, in the order met, and the indices.
TEST_F(FbxTextureLayerConverterTest, OnlyTheRecordsThatKeepASlotGetACopy) {
    FbxMesh* mesh = AddMeshNode("Patchwork", 6, 2);
    FbxNode* node = NodeOf(mesh);
    AddMaterial(node, "cotton");
    AddMaterial(node, "linen");
    SetMaterialIndices(mesh, FbxLayerMappingMode::eByPolygon, {0, 1, 0, 1, 0, 1});
    FbxTexture* red = NewTexture("red");
    FbxTexture* blue = NewTexture("blue");
    FbxTexture* gold = NewTexture("gold");
    // Six stacks, one a polygon: red, blue, gold in turn, stacked with red on the
    // first three polygons and with blue on the last three.
    SetTextures(mesh, 0, kDiffuse, {red, blue, gold}, FbxLayerMappingMode::eByPolygon, {0, 1, 2, 0, 1, 2});
    // Layer 0 first, the stacks are red-red, blue-red, gold-red, red-blue, blue-blue and
    // gold-blue. Cotton has polygons 0, 2 and 4 and linen 1, 3 and 5, so each material has three
    // records competing for its slot.
    SetTextures(mesh, 1, kDiffuse, {red, blue, gold}, FbxLayerMappingMode::eByPolygon, {0, 0, 0, 1, 1, 1});

    FbxTextureLayerConverter converter(mManager);
    EXPECT_TRUE(converter.ConvertScene(mScene));
    // Six records but two slots: a copy for each record would give 6 here.
    EXPECT_EQ(converter.GetMaterialCount(), 2);
    EXPECT_EQ(CountOfClass(FbxSurfacePhong::ClassId), 2);
    // The four stacks whose records lost their slot keep their layered textures, though no
    // material of the node uses them.
    ASSERT_EQ(CountOfClass(FbxLayeredTexture::ClassId), 6);
    ASSERT_EQ(node->MaterialCount(), 2);
    EXPECT_EQ(MaterialIndices(mesh), (std::vector<int32_t>{0, 1, 0, 1, 0, 1}));
    // Polygon 4 (blue with blue) keeps cotton's slot, polygon 5 (gold with blue) linen's.
    const struct {
        const char* material;
        const char* layered;
        FbxTexture* stack[2];
    } slots[] = {{"cotton", "NewLayeredTexture4", {blue, blue}},
                 {"linen", "NewLayeredTexture5", {gold, blue}}};
    for (int32_t m = 0; m < 2; ++m) {
        EXPECT_STREQ(node->MaterialAt(m)->GetName(), slots[m].material);
        FbxObject* texture = ChannelTexture(node->MaterialAt(m), "DiffuseColor");
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(texture->IsA(FbxLayeredTexture::ClassId));
        auto* layered = static_cast<FbxLayeredTexture*>(texture);
        // The number in the name is the place in the order met, counted from 0: the stack of
        // polygon 4 is the fifth, so 4.
        EXPECT_STREQ(layered->GetName(), slots[m].layered);
        // For cotton both sources are the same texture. Blue on blue must stay two layers and not
        // shrink to one.
        ASSERT_EQ(layered->TextureSourceCount(), 2);
        EXPECT_EQ(layered->TextureSourceAt(0), slots[m].stack[0]);
        EXPECT_EQ(layered->TextureSourceAt(1), slots[m].stack[1]);
    }
    EXPECT_FALSE(HasAnyTextureElement(mesh));
}

TEST_F(FbxTextureLayerConverterTest, UVSetsAreNamedAndMovedToTheDiffuseKind) {
    FbxMesh* mesh = AddMeshNode("Ball", 1, 1);
    AddMaterial(NodeOf(mesh), "rubber");
    SetMaterialIndices(mesh, FbxLayerMappingMode::eAllSame, {0});
    FbxTexture* glow = NewTexture("glow");
    SetTextures(mesh, 0, kEmissive, {glow}, FbxLayerMappingMode::eAllSame, {0});
    FbxGeometryLayer* layer = mesh->LayerAt(0);
    // No diffuse texture goes with this set. It occupies the diffuse place of layer 0, so the
    // emissive set cannot simply move over within its layer.
    FbxLayerChannel* diffuseSet = layer->CreateChannel(kDiffuse, FbxLayerSlot::eUVSet);
    diffuseSet->SetName("main");
    FbxLayerChannel* emissiveSet = layer->CreateChannel(kEmissive, FbxLayerSlot::eUVSet);

    FbxTextureLayerConverter converter(mManager);
    EXPECT_TRUE(converter.ConvertScene(mScene));
    // The set had no name and is given a numbered one; "main" on the other set is no clash.
    // Reading it through the old pointer works because the set itself is moved, not copied.
    EXPECT_STREQ(emissiveSet->GetName().Text(), "UVSet0");
    FbxCharString uvSet;
    // The texture carries the name of its set, since after the move the kind no longer tells which
    // coordinates belong to it.
    ASSERT_TRUE(static_cast<FbxTexture*>(glow)->UVSet().GetValueTyped(&uvSet, FbxValueType::String));
    EXPECT_STREQ(uvSet.Text(), "UVSet0");
    // Layer 0 kept its diffuse set; the emissive one went to a new layer.
    ASSERT_EQ(mesh->LayerCount(), 2);
    EXPECT_EQ(mesh->LayerAt(0)->GetChannel(kDiffuse, FbxLayerSlot::eUVSet), diffuseSet);
    // A layer has one UV set for each kind, so a second diffuse set needs a second layer.
    EXPECT_EQ(mesh->LayerAt(1)->GetChannel(kDiffuse, FbxLayerSlot::eUVSet), emissiveSet);
    EXPECT_FALSE(HasAnyTextureElement(mesh));
}

TEST_F(FbxTextureLayerConverterTest, NodesThatCannotBeConvertedAreLeftAsTheyAre) {
    // A NURBS surface without texture elements.
    FbxNode* surfaceNode = FbxNode::CreateInContainer(mScene, "Surface");
    mScene->GetRootNode()->AddChild(surfaceNode);
    surfaceNode->SetNodeAttribute(FbxNurbsSurface::Create(mManager, "surface"));
    AddMaterial(surfaceNode, "chrome");

    // A mesh whose texture index names no texture.
    FbxMesh* mesh = AddMeshNode("Broken", 2, 1);
    AddMaterial(NodeOf(mesh), "clay");
    SetMaterialIndices(mesh, FbxLayerMappingMode::eByPolygon, {0, 0});
    FbxTexture* only = NewTexture("only");
    // Index 1 with one texture in the array. Polygon 0 alone could be converted, but a single bad
    // index keeps the whole mesh as it was.
    SetTextures(mesh, 0, kDiffuse, {only}, FbxLayerMappingMode::eByPolygon, {0, 1});

    // A mesh whose material index names no material of its node.
    FbxMesh* other = AddMeshNode("Other", 1, 1);
    AddMaterial(NodeOf(other), "clay2");
    // Index 3 on a node with one material. The texture index on this mesh is in range, so the
    // material index is what stops the conversion.
    SetMaterialIndices(other, FbxLayerMappingMode::eAllSame, {3});
    SetTextures(other, 0, kDiffuse, {only}, FbxLayerMappingMode::eAllSame, {0});

    FbxTextureLayerConverter converter(mManager);
    // One result stands for the scene: false as soon as some node could not be converted. It does
    // not tell which, so the nodes are checked one by one.
    EXPECT_FALSE(converter.ConvertScene(mScene));
    EXPECT_STREQ(surfaceNode->MaterialAt(0)->GetName(), "chrome");
    EXPECT_TRUE(HasAnyTextureElement(mesh));
    EXPECT_TRUE(HasAnyTextureElement(other));
    EXPECT_STREQ(NodeOf(mesh)->MaterialAt(0)->GetName(), "clay");
}

// Everything a conversion leaves that a run could change: names in scene
// order, the node's materials, their channel textures, the material indices.
std::vector<std::string> DescribeScene(FbxScene* scene, FbxMesh* mesh) {
    // Names and numbers instead of pointers, as the two scenes compared belong to different
    // managers and share no object.
    std::vector<std::string> lines;
    // Goes by connection order, so objects made in another order give other lines even if the set
    // of names is the same.
    for (int32_t i = 0; i < scene->GetSourceObjectCount(); ++i) {
        lines.emplace_back(scene->GetSourceObject(i)->GetName());
    }
    FbxNode* node = mesh->GetNode(0);
    for (int32_t m = 0; m < node->MaterialCount(); ++m) {
        FbxObject* material = node->MaterialAt(m);
        std::string line = std::string("material ") + material->GetName();
        const FbxPropertyRef channel =
            material->RootProperty().FindChildByName("DiffuseColor", FbxNameMatch::eExact);
        // Lists each source of the channel, not just the first as ChannelTexture does, so a stray
        // extra connection would show.
        for (int32_t s = 0; s < channel.GetSourceCount(); ++s)
            line += std::string(" ") + channel.GetSourceAt(s)->GetName();
        lines.push_back(line);
    }
    FbxLayerChannelArray& indices = mesh->LayerAt(0)->GetMaterialChannel()->GetIndexArray();
    std::string line = "indices";
    for (int32_t i = 0; i < indices.GetCount(); ++i) {
        int32_t value = 0;
        indices.GetAt(i, value);
        line += " " + std::to_string(value);
    }
    lines.push_back(line);
    return lines;
}

TEST_F(FbxTextureLayerConverterTest, TwoRunsGiveTheSameScene) {
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        // Ends the manager of SetUp or of the run before, so both runs start from an empty scene
        // and name counters cannot carry over through it.
        mManager->Destroy();
        SetUp();
        FbxMesh* mesh = AddMeshNode("Terrain", 12, 2);
        FbxNode* node = NodeOf(mesh);
        for (const char* name : {"grass", "rock", "sand"}) AddMaterial(node, name);
        // With the two texture lists below, no two of the twelve polygons are alike: polygon 0 is
        // grass with t0 and t3, polygon 8 grass with t0 alone. Many records for three slots make a
        // result that hangs on the order of a container likely to show.
        SetMaterialIndices(mesh, FbxLayerMappingMode::eByPolygon, {0, 1, 2, 0, 1, 2, 2, 1, 0, 0, 0, 1});
        std::vector<FbxTexture*> textures;
        for (const char* name : {"t0", "t1", "t2", "t3"}) textures.push_back(NewTexture(name));
        SetTextures(mesh, 0, kDiffuse, textures, FbxLayerMappingMode::eByPolygon,
                    {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3});
        SetTextures(mesh, 1, kDiffuse, textures, FbxLayerMappingMode::eByPolygon,
                    {3, 3, 2, 2, 1, 1, 0, 0, -1, -1, 3, 3});
        FbxTextureLayerConverter converter(mManager);
        EXPECT_TRUE(converter.ConvertScene(mScene));
        // Taken as text now, since the next run destroys this scene.
        runs.push_back(DescribeScene(mScene, mesh));
    }
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace vuvuvu::texture_layer_converter_test
