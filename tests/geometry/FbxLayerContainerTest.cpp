/*
 * Checks a container of geometry layers, where each layer has slots numbered by kind and the
 * container registers, and finally frees, the elements in them. Slots share and count references
 * to elements, while the registry decides how long an element lives, so many tests check both
 * sides after a change. Materials and textures can be reached through a layer's own arrays or
 * through the node that the container is attached to, and the tests follow them before and after
 * that node appears. The rest covers copying layers, joining a document, the hooks that let other
 * code rewrite references, and cloning.
 */
#include "vuvuvu/geometry/FbxLayerContainer.h"

#include <gtest/gtest.h>

#include <string>

#include "FbxGeometryTestSupport.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/objects/FbxCloneMap.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectCloner.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// The helpers turn a failed read into a plain value, so that a check fits on one line and a
// missing item fails the comparison instead of leaving an unset variable.
class LayerContainerTest : public GeometryTest {
protected:
    FbxLayerContainer* Container(const char* name = "container") {
        return FbxLayerContainer::Create(mManager, name);
    }

    // Null stands both for an index with no item and for an item whose reference is empty.
    static FbxObject* ReferenceAt(FbxLayerChannel& channel, int32_t index) {
        FbxObject* item = nullptr;
        return channel.GetDirectArray().GetAt(index, item) ? item : nullptr;
    }
    // A failed read gives -1, which none of the tests stores as an index.
    static int32_t IndexAt(FbxLayerChannel& channel, int32_t index) {
        int32_t item = -1;
        return channel.GetIndexArray().GetAt(index, item) ? item : -1;
    }
    // Asks the storage behind the array for its count, and takes an array without storage as
    // empty.
    static int32_t ReadStorageCount(FbxLayerChannel& channel) {
        const FbxLayerChannelStorage* storage = channel.GetDirectArray().GetStorage();
        return storage ? storage->Count() : 0;
    }
};

// The rows sample both ends of each range: plain elements up to kind 13, texture kinds from 14 to
// 30, and 0 and 31 just outside. A kind has either an element name or the three texture entries,
// never both. The names follow no single pattern (kind 16 has "Emissive_Textures", kind 23
// "NormalMapTextures"), so they cannot be built from the data type name.
TEST_F(LayerContainerTest, KindTablesNameEveryKind) {
    struct Row {
        int32_t kind;
        const char* element;
        const char* texture;
        const char* uvSet;
        const char* dataType;
    };
    const Row rows[] = {
        {1, "LayerElementNormal", nullptr, nullptr, nullptr},
        {6, "LayerElementUV", nullptr, nullptr, nullptr},
        {7, "LayerElementColor", nullptr, nullptr, nullptr},
        {12, "LayerElementUserData", nullptr, nullptr, nullptr},
        {13, "LayerElementVisibility", nullptr, nullptr, nullptr},
        {14, nullptr, "LayerElementTexture", "LayerElementUV", "Diffuse"},
        {16, nullptr, "LayerElementEmissive_Textures", "LayerElementEmissiveUV", "Emissive"},
        {23, nullptr, "LayerElementNormalMapTextures", "LayerElementNormalMapUV", "NormalMap"},
        {30, nullptr, "LayerElementVectorDisplacementTextures", "LayerElementVectorDisplacementUV",
         "VectorDisplacement"},
        {0, nullptr, nullptr, nullptr, nullptr},
        {31, nullptr, nullptr, nullptr, nullptr},
    };
    auto same = [](const char* actual, const char* expected) {
        // A null expectation demands a null result. Otherwise the result is tested for null first,
        // because building a std::string from a null pointer is undefined.
        return expected ? actual && std::string(actual) == expected : actual == nullptr;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_TRUE(same(FbxLayerKind::ElementName(row.kind), row.element));
        EXPECT_TRUE(same(FbxLayerKind::TextureElementName(row.kind), row.texture));
        EXPECT_TRUE(same(FbxLayerKind::UVSetName(row.kind), row.uvSet));
        const FbxDataTypeRef dataType = FbxLayerKind::TextureDataType(row.kind);
        EXPECT_EQ(dataType.IsValid(), row.dataType != nullptr);
        if (row.dataType) {
            EXPECT_STREQ(dataType.GetNameText(), row.dataType);
        }
    }
}

TEST_F(LayerContainerTest, SlotsAndTheSharedUVSet) {
    FbxLayerContainer* container = Container();
    EXPECT_EQ(container->LayerCount(), 0);
    EXPECT_EQ(container->LayerAt(0), nullptr);
    ASSERT_EQ(container->AppendLayer(), 0);
    FbxGeometryLayer& layer = *container->LayerAt(0);
    EXPECT_EQ(container->LayerAt(-1), nullptr);
    EXPECT_EQ(container->LayerAt(1), nullptr);

    // Kind 6 and the UV set of kind 14 are one element, however it is made.
    FbxLayerChannel* uv = layer.CreateChannel(FbxLayerKind::eUV, false);
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(layer.GetUVSetOfType(14), uv);
    FbxLayerChannelUV* other = FbxLayerChannelUV::CreateUV(container, "other");
    // The element displaced from the slot remains registered with the container, which is why uv
    // can still be used for kind 15 below.
    layer.SetUVSet(other, 14);
    EXPECT_EQ(layer.GetChannel(FbxLayerKind::eUV, false), other);
    layer.SetUVSet(static_cast<FbxLayerChannelUV*>(uv), 15);

    // The flag picks the UV set only for texture kinds; unknown kinds hold nothing.
    FbxLayerChannel* group = layer.CreateChannel(FbxLayerKind::ePolygonGroup, false);
    EXPECT_EQ(layer.GetChannel(FbxLayerKind::ePolygonGroup, true), group);
    EXPECT_EQ(layer.GetChannel(0, false), nullptr);
    EXPECT_EQ(layer.GetChannel(31, true), nullptr);
    EXPECT_EQ(layer.CreateChannel(31, false), nullptr);
    // A user-data element needs an id, column types and column names, which this call has no way
    // to pass, so it is made with CreateUserData instead.
    EXPECT_EQ(layer.CreateChannel(FbxLayerKind::eUserData, false), nullptr);

    FbxDynArray<int32_t> kinds;
    // Lists only kinds whose UV slot is filled, in rising order. The set that kind 14 shares with
    // kind 6 appears once, as 14.
    layer.ListUVSetKinds(kinds);
    ASSERT_EQ(kinds.Count(), 2);
    EXPECT_EQ(kinds[0], 14);
    EXPECT_EQ(kinds[1], 15);
    EXPECT_EQ(layer.UVSetCount(), 2);

    // Counting by UV set counts texture kinds only; finding the n-th layer goes
    // through GetChannel, where the flag means nothing for a plain kind.
    container->AppendLayer();
    container->LayerAt(1)->CreateChannel(FbxLayerKind::eNormal, false);
    // Layer 0 does hold a UV element, but with the flag set the plain kind 6 is not counted, while
    // kind 14 counts the very same element.
    EXPECT_EQ(container->GetLayerCountOfType(FbxLayerKind::eUV, true), 0);
    EXPECT_EQ(container->GetLayerCountOfType(14, true), 1);
    EXPECT_EQ(container->GetLayerCountOfType(FbxLayerKind::eUV, false), 1);
    EXPECT_EQ(container->GetLayerCountOfType(FbxLayerKind::eNormal, true), 0);
    // The count just above is 0 for the same arguments, yet the lookup finds layer 1. A loop
    // bounded by that count would miss the layer, so pass false for plain kinds.
    EXPECT_EQ(container->GetLayerOfType(0, FbxLayerKind::eNormal, true), container->LayerAt(1));
    // Only layer 1 has normals, so position 0 is the last one that exists; past it, and for a
    // negative position, the result is -1.
    EXPECT_EQ(container->LayerIndexOfType(1, FbxLayerKind::eNormal, false), -1);
    EXPECT_EQ(container->LayerIndexOfType(-1, FbxLayerKind::eNormal, false), -1);
}

// Putting an element in a texture slot adds one reference and gives the element the data type of
// that kind, here "Specular" for kind 20.
TEST_F(LayerContainerTest, TextureSlotsCountReferencesAndTakeTheKindsDataType) {
    FbxLayerContainer* container = Container();
    FbxGeometryLayer& layer = *container->LayerAt(container->AppendLayer());
    FbxLayerChannelTexture* texture = FbxLayerChannelTexture::CreateTexture(container, "t");
    layer.SetTextureChannel(20, texture);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_STREQ(texture->GetDataType().GetNameText(), "Specular");
    EXPECT_EQ(layer.GetTextureChannelOfType(20), texture);
    EXPECT_EQ(layer.GetChannel(20, false), texture);
    // Kind 13 is not a texture kind, so the call is ignored: no slot is filled and no reference is
    // added.
    layer.SetTextureChannel(13, texture);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(layer.GetTextureChannelOfType(13), nullptr);
}

// Elements belong to the container that made them until they are destroyed,
// whatever their reference count; ASan's leak check sees any that escapes.
TEST_F(LayerContainerTest, ElementsLiveAsLongAsTheirContainer) {
    FbxLayerContainer* container = Container();
    FbxGeometryLayer& layer = *container->LayerAt(container->AppendLayer());
    FbxLayerChannelTexture* counted = FbxLayerChannelTexture::CreateTexture(container, "counted");
    layer.SetTextureChannel(14, counted);
    layer.SetTextureChannel(15, counted);
    EXPECT_EQ(counted->GetRefCount(), 2);
    // The count drops to 1 while both slots still point at the element. The single release made by
    // ReleaseAllChannels below then takes it to zero.
    counted->ReleaseRef();
    EXPECT_EQ(container->RegistryIndexOf(counted), 0);

    FbxLayerChannel* normal = layer.CreateChannel(FbxLayerKind::eNormal, false);
    // The same element now fills the normal and the binormal slot but is registered once, so the
    // registry holds counted, normal and loose.
    layer.SetBinormalChannel(static_cast<FbxLayerChannelNormal*>(normal));
    FbxLayerChannelNormal* loose = FbxLayerChannelNormal::CreateTangent(container, "in no slot");
    EXPECT_EQ(container->RegisteredCount(), 3);
    EXPECT_EQ(container->RegistryIndexOf(loose), 2);

    // One element in two slots is released once.
    layer.ReleaseAllChannels();
    EXPECT_EQ(layer.GetNormalChannel(), nullptr);
    EXPECT_EQ(layer.GetTextureChannelOfType(15), nullptr);
    // Only loose remains, since releasing the slots cannot reach an element that is in none. It
    // moves from registry index 2 to 0, so an index must not be kept across removals.
    EXPECT_EQ(container->RegisteredCount(), 1);
    EXPECT_EQ(container->RegistryIndexOf(loose), 0);

    layer.SetTextureChannel(14, FbxLayerChannelTexture::CreateTexture(container, "a"));
    // One reference from the slot and one that nobody gives back. Destroying the container must
    // free the element all the same.
    layer.GetTextureChannelOfType(14)->AddRef();
    container->AppendLayer();
    container->LayerAt(1)->CreateChannel(17, true);
    FbxObject::Destroy(container);
}

// The source always has two direct items and three indices, and the mode alone decides which of
// them arrive: eDirect takes the 2, eIndex the 3, and eIndexToDirect both.
TEST_F(LayerContainerTest, LayerCopyFollowsTheReferenceMode) {
    struct Row {
        FbxLayerReferenceMode mode;
        int32_t directCount;
        int32_t indexCount;
    };
    const Row rows[] = {
        {FbxLayerReferenceMode::eDirect, 2, 0},
        {FbxLayerReferenceMode::eIndex, 0, 3},
        {FbxLayerReferenceMode::eIndexToDirect, 2, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        FbxLayerContainer* source = Container("source");
        FbxGeometryLayer& from = *source->LayerAt(source->AppendLayer());
        FbxLayerChannel* normals = from.CreateChannel(FbxLayerKind::eNormal, false);
        normals->SetName("normals");
        normals->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
        normals->SetReferenceMode(row.mode);
        const double normal[2][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}};
        normals->GetDirectArray().Add(normal[0]);
        normals->GetDirectArray().Add(normal[1]);
        for (int32_t index : {1, 0, 1}) normals->GetIndexArray().Add(&index);

        FbxLayerContainer* copy = Container("copy");
        copy->AppendLayer();
        // Fills a slot that the source leaves empty. Copying replaces what the target had, so this
        // element has to disappear, and its pointer is not used after the copy.
        FbxLayerChannel* former = copy->LayerAt(0)->CreateChannel(FbxLayerKind::eSmoothing, false);
        ASSERT_NE(former, nullptr);
        copy->CopyLayers(*source);
        ASSERT_EQ(copy->LayerCount(), 1);
        FbxLayerChannel* copied = copy->LayerAt(0)->GetNormalChannel();
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, normals);
        EXPECT_EQ(copy->LayerAt(0)->GetSmoothingChannel(), nullptr);
        EXPECT_EQ(copy->RegistryIndexOf(copied), 0);
        // One registered element means that the smoothing element was freed and not merely taken
        // out of its slot.
        EXPECT_EQ(copy->RegisteredCount(), 1);
        EXPECT_STREQ(copied->GetName().Text(), "normals");
        EXPECT_EQ(copied->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
        EXPECT_EQ(copied->GetReferenceMode(), row.mode);
        EXPECT_EQ(copied->GetDirectArray().GetCount(), row.directCount);
        EXPECT_EQ(copied->GetIndexArray().GetCount(), row.indexCount);
        if (row.directCount > 0) {
            double item[4] = {};
            // The second normal starts with 1 and the first with 0, so this fails if the items
            // were mixed up.
            copied->GetDirectArray().GetAt(1, item, sizeof item);
            EXPECT_EQ(item[0], 1.0);
        }
        if (row.indexCount > 0) {
            EXPECT_EQ(IndexAt(*copied, 2), 1);
        }
        FbxObject::Destroy(copy);
        FbxObject::Destroy(source);
    }
}

TEST_F(LayerContainerTest, LayerCopyKeepsTexturesUVSetsAndUserData) {
    FbxLayerContainer* source = Container("source");
    FbxGeometryLayer& from = *source->LayerAt(source->AppendLayer());
    FbxTexture* wood = FbxTexture::Create(mManager, "wood");
    // Makes the texture element of kind 24 on the way and puts wood in it as item 0; the next line
    // relies on that element.
    ASSERT_EQ(source->AddTexture(wood, 0, 24), 0);
    FbxLayerChannelTexture* bump = from.GetTextureChannelOfType(24);
    bump->SetBlendMode(3);
    bump->SetAlpha(0.25);
    FbxLayerChannel* uv = from.CreateChannel(14, true);
    uv->SetName("map1");
    const double st[2] = {0.5, 0.25};
    uv->GetDirectArray().Add(st);
    FbxDynArray<FbxDataTypeRef> types;
    types.Append(FbxIntegerDataType);
    FbxDynArray<const char*> names;
    names.Append("ids");
    FbxLayerChannelUserData* userData =
        FbxLayerChannelUserData::CreateUserData(source, "extra", 7, types, names);
    int32_t id = 42;
    userData->GetColumnArray(0)->Add(&id);
    // Creating the element only registered it with the container. It must be in a slot of the
    // layer for CopyLayers to find it.
    from.SetUserDataChannel(userData);

    // The target starts without layers, so the copy has to add them first.
    FbxLayerContainer* copy = Container("copy");
    copy->CopyLayers(*source);
    FbxGeometryLayer& to = *copy->LayerAt(0);
    FbxLayerChannelTexture* bumpCopy = to.GetTextureChannelOfType(24);
    ASSERT_NE(bumpCopy, nullptr);
    EXPECT_NE(bumpCopy, bump);
    EXPECT_EQ(bumpCopy->GetBlendMode(), 3);
    EXPECT_EQ(bumpCopy->GetAlpha(), 0.25);
    EXPECT_EQ(bumpCopy->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
    // The element is copied but the texture is not: both elements refer to the same wood.
    EXPECT_EQ(ReferenceAt(*bumpCopy, 0), wood);
    EXPECT_STREQ(bumpCopy->GetDataType().GetNameText(), "Bump");
    FbxLayerChannelUV* uvCopy = to.GetUVSetOfType(14);
    ASSERT_NE(uvCopy, nullptr);
    EXPECT_NE(uvCopy, uv);
    // Kind 6 and the UV set of kind 14 are one slot, and the copy keeps it so.
    EXPECT_EQ(to.GetChannel(FbxLayerKind::eUV, false), uvCopy);
    EXPECT_STREQ(uvCopy->GetName().Text(), "map1");
    FbxLayerChannelUserData* userCopy = to.GetUserDataChannel();
    ASSERT_NE(userCopy, nullptr);
    // CopyUserData alone leaves the name empty, so the layer copy has to carry it over.
    EXPECT_STREQ(userCopy->GetName().Text(), "extra");
    EXPECT_EQ(userCopy->GetId(), 7);
    int32_t copiedId = 0;
    ASSERT_TRUE(userCopy->GetColumnArray(0)->GetAt(0, copiedId));
    EXPECT_EQ(copiedId, 42);
    // The texture element, the UV set and the user data, each registered with the copy and not
    // with the source.
    EXPECT_EQ(copy->RegisteredCount(), 3);
}

TEST_F(LayerContainerTest, CopyFromCopiesOnlyBetweenObjectsOfOneClass) {
    FbxLayerContainer* source = Container("source");
    source->AppendLayer();
    source->LayerAt(0)->CreateChannel(FbxLayerKind::eHole, false);
    FbxLayerContainer* copy = Container("copy");
    copy->CopyFrom(*source);
    ASSERT_EQ(copy->LayerCount(), 1);
    EXPECT_NE(copy->LayerAt(0)->GetHoleChannel(), nullptr);
    // Copying a container onto itself must change nothing; clearing the target first would lose
    // the very layers to be copied.
    copy->CopyFrom(*copy);
    EXPECT_EQ(copy->LayerCount(), 1);
    FbxNodeAttribute* stranger = FbxNodeAttribute::Create(mManager, "stranger");
    // An object of another class has no layers to give, so the call leaves the existing layer
    // alone.
    copy->CopyFrom(*stranger);
    EXPECT_EQ(copy->LayerCount(), 1);
}

TEST_F(LayerContainerTest, LayerMaterialsAppendOnceAndStayUnboundUntilANodeConnects) {
    FbxScene* scene = FbxScene::Create(mManager, "scene");
    FbxLayerContainer* container = Container();
    // With the container in a scene, a material added to one of its layers becomes a source of
    // that scene as well.
    scene->AttachSourceObject(container);
    FbxSurfacePhong* red = FbxSurfacePhong::Create(mManager, "red");
    FbxSurfacePhong* blue = FbxSurfacePhong::Create(mManager, "blue");

    // Layer 2 is asked of an empty container, so layers 0, 1 and 2 are all made. The result is the
    // material's place in the array, not the layer.
    EXPECT_EQ(container->AddMaterial(red, 2, nullptr, true), 0);
    EXPECT_EQ(container->LayerCount(), 3);
    FbxLayerChannelMaterial* materials = container->LayerAt(2)->GetMaterialChannel();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(container->RegistryIndexOf(materials), 0);
    EXPECT_TRUE(scene->IsSourceObject(red));
    // A material already in the layer gives -1 here, not its index. AddTexture and the node path
    // of AddMaterial return the existing index instead, so callers cannot treat the three alike.
    EXPECT_EQ(container->AddMaterial(red, 2, nullptr, true), -1);
    materials->SetMappingMode(FbxLayerMappingMode::eAllSame);
    EXPECT_EQ(container->AddMaterial(blue, 2, nullptr, true), 1);
    // eAllSame can name only one material for the whole surface, so adding a second one changes
    // the mapping to by polygon.
    EXPECT_EQ(materials->GetMappingMode(), FbxLayerMappingMode::eByPolygon);
    EXPECT_EQ(container->AddMaterial(red, -1, nullptr, true), -1);
    EXPECT_EQ(container->AddMaterial(nullptr, 0, nullptr, true), -1);

    // The array has the material storage from the start, but its container stays null until a node
    // is connected.
    auto* storage = dynamic_cast<FbxMaterialBoundStorage*>(materials->GetDirectArray().GetStorage());
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->Container(), nullptr);

    // Without inLayer the material goes to the node; without a node nowhere.
    EXPECT_EQ(container->AddMaterial(red), -1);
    FbxNode* node = FbxNode::Create(mManager, "node");
    node->AddMaterial(blue);
    // Attaching the container to the node is what binds the storage: from here it knows its
    // container and node index 0.
    node->SetNodeAttribute(container);
    EXPECT_EQ(storage->Container(), container);
    EXPECT_EQ(storage->NodeIndex(), 0);
    EXPECT_EQ(container->RegistryIndexOf(materials), 0);
    // Both materials added to the layer earlier are still counted after the binding, although the
    // test itself gave the node only blue.
    EXPECT_EQ(ReadStorageCount(*materials), 2);
    // Now the index is the one on the node, where blue came first and red is 1. Adding blue again
    // returns its place 0 without a second entry, so the count stays 2.
    EXPECT_EQ(container->AddMaterial(red), 1);
    EXPECT_EQ(container->AddMaterial(blue), 0);
    EXPECT_EQ(container->NodeMaterialCount(), 2);
    EXPECT_EQ(container->NodeMaterialAt(1), red);
    EXPECT_EQ(container->NodeMaterialIndexByName("red"), 1);
    EXPECT_EQ(container->NodeMaterialIndexByName(nullptr), -1);
}

// An element made when the node is already there shows the node's materials at once. One that was
// made earlier and is empty must not be filled by the later connection.
TEST_F(LayerContainerTest, BindingToANodeLeavesAnEmptyMaterialArrayEmpty) {
    FbxLayerContainer* container = Container();
    container->AppendLayer();
    container->AppendLayer();
    // Made before the normal element, so it starts at registry index 0; the checks at the end see
    // it behind the other.
    FbxLayerChannel* empty = container->LayerAt(1)->CreateChannel(FbxLayerKind::eMaterial, false);
    FbxLayerChannel* unrelated = container->LayerAt(0)->CreateChannel(FbxLayerKind::eNormal, false);
    FbxNode* node = FbxNode::Create(mManager, "node");
    node->AddMaterial(FbxSurfacePhong::Create(mManager, "m"));
    node->SetNodeAttribute(container);
    EXPECT_EQ(ReadStorageCount(*empty), 0);
    // The rebound element ends last in the registry.
    EXPECT_EQ(container->RegistryIndexOf(unrelated), 0);
    EXPECT_EQ(container->RegistryIndexOf(empty), 1);
}

TEST_F(LayerContainerTest, LayerTexturesByDirectArrayOrByNodeIndex) {
    FbxLayerContainer* container = Container();
    FbxTexture* stone = FbxTexture::Create(mManager, "stone");
    FbxTexture* moss = FbxTexture::Create(mManager, "moss");
    EXPECT_EQ(container->AddTexture(stone, 1, 14), 0);
    EXPECT_EQ(container->AddTexture(moss, 1, 14), 1);
    // A texture that is already in the layer returns its existing index, and the count below stays
    // 2.
    EXPECT_EQ(container->AddTexture(stone, 1, 14), 0);
    EXPECT_EQ(container->AddTexture(stone, 1, 13), -1);
    FbxLayerChannelTexture* channel = container->LayerAt(1)->GetTextureChannelOfType(14);
    // The slot holds the only reference, however many textures were added.
    EXPECT_EQ(channel->GetRefCount(), 1);
    EXPECT_EQ(container->LayerTextureCount(1, 14), 2);
    EXPECT_EQ(container->LayerTextureAt(1, 1, 14), moss);
    EXPECT_EQ(container->LayerTextureAt(2, 1, 14), nullptr);
    EXPECT_EQ(container->LayerTextureIndexByName("moss", 1, 14), 1);
    EXPECT_EQ(container->LayerTextureIndexByName("lichen", 1, 14), -1);
    EXPECT_EQ(container->LayerTextureIndexByName(nullptr, 1, 14), -1);
    // Layer 0 was made only because layer 1 was asked for. It has no texture element, which counts
    // as no textures.
    EXPECT_EQ(container->LayerTextureCount(0, 14), 0);

    // In index mode the items name the node's textures.
    channel->SetReferenceMode(FbxLayerReferenceMode::eIndex);
    // The count is of different node textures, not of items: the list 0, 0, 1, 0 names two. With
    // no node it finds none, with moss alone only index 0 leads anywhere, and once stone is
    // attached both do.
    for (int32_t index : {0, 0, 1, 0}) channel->GetIndexArray().Add(&index);
    EXPECT_EQ(container->LayerTextureCount(1, 14), 0);
    EXPECT_EQ(container->LayerTextureAt(0, 1, 14), nullptr);
    FbxNode* node = FbxNode::Create(mManager, "node");
    node->SetNodeAttribute(container);
    node->AttachSourceObject(moss);
    EXPECT_EQ(container->LayerTextureCount(1, 14), 1);
    // The direct array has stone first, but in index mode it is not consulted: item 0 is moss, the
    // first texture attached to the node.
    EXPECT_EQ(container->LayerTextureAt(0, 1, 14), moss);
    node->AttachSourceObject(stone);
    EXPECT_EQ(container->LayerTextureCount(1, 14), 2);
}

TEST_F(LayerContainerTest, JoiningADocumentBringsTheLayerTexturesAlong) {
    FbxScene* scene = FbxScene::Create(mManager, "scene");
    FbxScene* other = FbxScene::Create(mManager, "other");
    FbxLayerContainer* container = Container();
    FbxTexture* stone = FbxTexture::Create(mManager, "stone");
    container->AddTexture(stone, 0, 18);
    // The texture was added while the container had no document, so joining one has to pass the
    // document on to it.
    EXPECT_TRUE(container->SetOwnerDocument(scene));
    EXPECT_EQ(stone->FindOwningDocument(), scene);
    EXPECT_EQ(container->FindOwningDocument(), scene);
    // A container that already has a document refuses another one and stays where it is; null
    // takes it out.
    EXPECT_FALSE(container->SetOwnerDocument(other));
    EXPECT_EQ(container->FindOwningDocument(), scene);
    EXPECT_TRUE(container->SetOwnerDocument(nullptr));
    EXPECT_EQ(container->FindOwningDocument(), nullptr);
}

// The hooks that cloning and the scene's fix-ups use see the material and
// texture elements of each layer, and nothing else.
TEST_F(LayerContainerTest, ReferenceHooksReachMaterialAndTextureElements) {
    FbxLayerContainer* container = Container();
    FbxTexture* stone = FbxTexture::Create(mManager, "stone");
    FbxTexture* moss = FbxTexture::Create(mManager, "moss");
    container->AddTexture(stone, 0, 14);
    container->AppendLayer();
    // Layer 1 gets only a normal element, so every question about its textures must be answered
    // with false.
    container->LayerAt(1)->CreateChannel(FbxLayerKind::eNormal, false);

    FbxLayerReferenceHolder& holder = *container;
    FbxLayerReferenceMode mode = FbxLayerReferenceMode::eDirect;
    EXPECT_TRUE(holder.GetLayerReferenceMode(0, FbxLayerChannelKind::eFirstTexture, mode));
    EXPECT_EQ(mode, FbxLayerReferenceMode::eIndexToDirect);
    EXPECT_FALSE(holder.GetLayerReferenceMode(1, FbxLayerChannelKind::eFirstTexture, mode));
    EXPECT_FALSE(holder.GetLayerReferenceMode(0, FbxLayerChannelKind::eMaterial, mode));
    {
        // The lock gives direct access to the references and keeps the array write-locked for as
        // long as it lives. The inner block ends it, so the checks below see the array unlocked
        // and with the new reference in place.
        FbxLayerReferenceLock lock(holder, 0, FbxLayerChannelKind::eFirstTexture);
        ASSERT_EQ(lock.Count(), 1);
        EXPECT_EQ(lock[0], stone);
        lock[0] = moss;
        EXPECT_TRUE(container->LayerAt(0)->GetTextureChannelOfType(14)->GetDirectArray().IsWriteLocked());
    }
    FbxLayerChannelTexture* channel = container->LayerAt(0)->GetTextureChannelOfType(14);
    EXPECT_FALSE(channel->GetDirectArray().IsWriteLocked());
    EXPECT_EQ(ReferenceAt(*channel, 0), moss);

    FbxLayerChannelEditor& editor = *container;
    EXPECT_TRUE(editor.HasChannel(0, FbxLayerChannelKind::eFirstTexture));
    EXPECT_FALSE(editor.HasChannel(1, FbxLayerChannelKind::eFirstTexture));
    // The swap above left moss as the only item, so stone is new again and goes to position 1.
    EXPECT_EQ(editor.AddDirect(0, FbxLayerChannelKind::eFirstTexture, stone), 1);
    EXPECT_EQ(editor.IndexOfDirect(0, FbxLayerChannelKind::eFirstTexture, stone), 1);
    // Position comes before value: inserting 1 and then 0 at the front gives 0, 1, and setting
    // position 1 to 0 gives 0, 0.
    editor.InsertIndexAt(0, FbxLayerChannelKind::eFirstTexture, 0, 1);
    editor.InsertIndexAt(0, FbxLayerChannelKind::eFirstTexture, 0, 0);
    editor.SetIndexAt(0, FbxLayerChannelKind::eFirstTexture, 1, 0);
    EXPECT_EQ(editor.GetIndexCount(0, FbxLayerChannelKind::eFirstTexture), 2);
    EXPECT_EQ(editor.GetIndexAt(0, FbxLayerChannelKind::eFirstTexture, 1), 0);
    editor.DestroyChannel(0, FbxLayerChannelKind::eFirstTexture);
    EXPECT_FALSE(editor.HasChannel(0, FbxLayerChannelKind::eFirstTexture));
    // Destroying the channel also removed it from the registry; the normal element of layer 1 is
    // what remains.
    EXPECT_EQ(container->RegisteredCount(), 1);
}

// A clone's layers are copies whose references point at the clones of what
// the original's point at, when those are cloned along.
TEST_F(LayerContainerTest, ACloneOfTheContainerPointsAtClonedTextures) {
    FbxLayerContainer* container = Container();
    FbxTexture* stone = FbxTexture::Create(mManager, "stone");
    FbxTexture* moss = FbxTexture::Create(mManager, "moss");
    container->AddTexture(stone, 0, 14);
    container->AddTexture(moss, 0, 14);
    FbxCloneRequest request;
    // No sources or destinations are followed, so only objects put in the map are cloned. That
    // leaves moss out although the container's layer refers to it.
    request.Init(FbxCloneRequest::eSourcesNone, FbxCloneRequest::eDestinationsNone,
                 FbxObject::CloneType::eSameClass);
    FbxCloneMap map;
    map.Add(container, request);
    map.Add(stone, request);
    FbxObjectCloner cloner;
    ASSERT_TRUE(cloner.CloneAndConnect(map, nullptr));
    // The request asks for clones of the same class, which this cast depends on. A missing clone
    // stays null and is caught by the next line.
    auto* clone = static_cast<FbxLayerContainer*>(map.CloneOf(container));
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, container);
    FbxLayerChannelTexture* textures = clone->LayerAt(0)->GetTextureChannelOfType(14);
    ASSERT_NE(textures, nullptr);
    EXPECT_NE(textures, container->LayerAt(0)->GetTextureChannelOfType(14));
    EXPECT_EQ(ReferenceAt(*textures, 0), map.CloneOf(stone));
    EXPECT_NE(map.CloneOf(stone), stone);
    // Not cloned along: no reference to the original is kept either.
    EXPECT_EQ(ReferenceAt(*textures, 1), nullptr);
    // Rewriting the references needs the array locked, and the lock must be gone when cloning
    // ends.
    EXPECT_FALSE(textures->GetDirectArray().IsWriteLocked());
    // References are rewritten in the clone only; the original still points at moss.
    EXPECT_EQ(ReferenceAt(*container->LayerAt(0)->GetTextureChannelOfType(14), 1), moss);
}

}  // namespace
}  // namespace vuvuvu
