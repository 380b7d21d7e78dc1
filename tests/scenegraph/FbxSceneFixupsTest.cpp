#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "FbxSceneGraphTestSupport.h"
#include "FbxSceneTestClasses.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace vuvuvu {
namespace {

using testing_support::TestLayeredGeometry;
using Mode = FbxLayerReferenceMode;
using Kind = FbxLayerChannelKind;
using Channel = TestLayeredGeometry::Channel;

class FbxSceneFixupsTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        mScene = FbxScene::Create(mManager, "scene");
        // Looked up again for each test, after the base SetUp, because the class tables start
        // afresh with each manager.
        mTextureClass = FbxObjectManager::FindClassByName("FbxTexture");
        ASSERT_TRUE(mTextureClass);
    }

    // A geometry of the scene on a node of the scene that has the materials.
    TestLayeredGeometry* Geometry(std::vector<TestLayeredGeometry::Layer> layers, FbxNode* node) {
        // The geometry is created in the scene even when the node is null, which is how a test
        // gets a geometry that belongs to the scene but is used by no node.
        auto* geometry = static_cast<TestLayeredGeometry*>(
            mManager->CreateObjectOfClass(TestLayeredGeometry::ClassId, "mesh", mScene));
        geometry->layers = std::move(layers);
        if (node) node->AttachNodeAttribute(geometry);
        return geometry;
    }
    FbxNode* SceneNode(const char* name) {
        FbxNode* node = FbxNode::CreateInContainer(mScene, name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    }
    std::vector<FbxObject*> Materials(FbxNode* node, int count) {
        std::vector<FbxObject*> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(Material(Numbered('m', i)));
            node->AddMaterial(made.back());
        }
        return made;
    }
    std::vector<FbxObject*> Textures(FbxNode* node, int count) {
        std::vector<FbxObject*> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(mManager->CreateObjectOfClass(mTextureClass, Numbered('t', i)));
            // Textures have no call of their own on the node here; they are plain source objects,
            // and their order of connection is what a texture index refers to.
            node->AttachSourceObject(made.back());
        }
        return made;
    }
    // Names are built in a buffer: GCC 12 flags string concatenation as an
    // overlapping copy in optimised builds.
    const char* Numbered(char letter, int number) {
        // Returns the shared buffer, so a name has to be used before the next call overwrites it.
        // Its 16 bytes are enough for a letter, the longest int with its sign (11 characters) and
        // the terminator.
        std::snprintf(mName, sizeof mName, "%c%d", letter, number);
        return mName;
    }
    // The reference list stays empty, so the indices refer to the node's own list until a pass
    // resolves them.
    static Channel Indexed(Mode mode, std::vector<int32_t> indices) {
        Channel channel;
        channel.mode = mode;
        channel.indices = std::move(indices);
        return channel;
    }

    FbxScene* mScene = nullptr;
    FbxClassHandle mTextureClass;
    char mName[16] = {};
};

TEST_F(FbxSceneFixupsTest, MaterialIndicesBecomeReferencesToTheNodesMaterials) {
    FbxNode* node = SceneNode("node");
    const std::vector<FbxObject*> m = Materials(node, 2);
    TestLayeredGeometry* geometry = Geometry({{{Kind::eMaterial, Indexed(Mode::eIndex, {0, 2, -1})}},
                                              {{Kind::eMaterial, Indexed(Mode::eIndexToDirect, {1, 1, 0})}},
                                              {{Kind::eMaterial, Channel{}}}},
                                             node);
    mScene->ResolveMaterialLayerReferences();

    const Channel& first = geometry->At(0, Kind::eMaterial);
    // The node has materials 0 and 1. Of the indices {0, 2, -1} the first finds m[0], which
    // becomes reference 0; 2 is past the end and -1 names nothing, so both come out as -1.
    EXPECT_EQ(first.mode, Mode::eIndexToDirect);
    EXPECT_EQ(first.direct, (std::vector<FbxObject*>{m[0]}));
    EXPECT_EQ(first.indices, (std::vector<int32_t>{0, -1, -1}));
    // Entries that name one material share its reference.
    const Channel& second = geometry->At(1, Kind::eMaterial);
    // References are collected in order of first use. Of {1, 1, 0} the first entry puts m[1] in
    // slot 0, the second reuses that slot and the third puts m[0] in slot 1, giving {0, 0, 1}.
    EXPECT_EQ(second.direct, (std::vector<FbxObject*>{m[1], m[0]}));
    EXPECT_EQ(second.indices, (std::vector<int32_t>{0, 0, 1}));
    // A direct channel is padded with the node's materials in node order.
    EXPECT_EQ(geometry->At(2, Kind::eMaterial).direct, m);
}

TEST_F(FbxSceneFixupsTest, IndexOnlyResolutionLeavesOtherFormsAlone) {
    FbxNode* node = SceneNode("node");
    const std::vector<FbxObject*> m = Materials(node, 3);
    TestLayeredGeometry* geometry = Geometry({{{Kind::eMaterial, Channel{}}},
                                              {{Kind::eMaterial, Indexed(Mode::eIndexToDirect, {2})}},
                                              {{Kind::eMaterial, Indexed(Mode::eIndex, {2})}}},
                                             node);
    // A geometry that no node uses is left as it is.
    TestLayeredGeometry* unused = Geometry({{{Kind::eMaterial, Indexed(Mode::eIndex, {0})}}}, nullptr);
    mScene->ResolveMaterialIndexReferences();
    // This pass handles channels in eIndex mode only. The empty direct channel is not padded, and
    // the index-to-direct one keeps its index 2 although it has no references yet.
    EXPECT_TRUE(geometry->At(0, Kind::eMaterial).direct.empty());
    EXPECT_EQ(geometry->At(1, Kind::eMaterial).indices, (std::vector<int32_t>{2}));
    EXPECT_TRUE(geometry->At(1, Kind::eMaterial).direct.empty());
    EXPECT_EQ(geometry->At(2, Kind::eMaterial).mode, Mode::eIndexToDirect);
    EXPECT_EQ(geometry->At(2, Kind::eMaterial).direct, (std::vector<FbxObject*>{m[2]}));
    // The index now counts the channel's references instead of the node's materials: 2 became 0
    // because m[2] is the sole entry of the new list.
    EXPECT_EQ(geometry->At(2, Kind::eMaterial).indices, (std::vector<int32_t>{0}));
    EXPECT_EQ(unused->At(0, Kind::eMaterial).mode, Mode::eIndex);
}

TEST_F(FbxSceneFixupsTest, TextureIndicesResolveAndOnlyDiffuseDirectChannelsArePadded) {
    FbxNode* node = SceneNode("node");
    const std::vector<FbxObject*> t = Textures(node, 2);
    const auto diffuse = Kind::eFirstTexture;
    // Two further texture channels, given by number, to set against the first one, which is
    // treated specially when it is direct and empty.
    const auto second = static_cast<Kind>(15);
    const auto third = static_cast<Kind>(16);
    TestLayeredGeometry* geometry = Geometry(
        {{{diffuse, Channel{}}, {second, Channel{}}, {third, Indexed(Mode::eIndex, {1, 5, 1})}}}, node);
    mScene->ResolveTextureLayerReferences();
    EXPECT_EQ(geometry->At(0, diffuse).direct, t);
    // Only the first texture channel is filled with the node's textures. Another empty direct
    // channel keeps both its mode and its empty list.
    EXPECT_TRUE(geometry->At(0, second).direct.empty());
    EXPECT_EQ(geometry->At(0, second).mode, Mode::eDirect);
    EXPECT_EQ(geometry->At(0, third).mode, Mode::eIndexToDirect);
    EXPECT_EQ(geometry->At(0, third).direct, (std::vector<FbxObject*>{t[1]}));
    // With two textures on the node, {1, 5, 1} becomes {0, -1, 0}: t[1] takes slot 0, 5 is out of
    // range, and the second 1 shares slot 0.
    EXPECT_EQ(geometry->At(0, third).indices, (std::vector<int32_t>{0, -1, 0}));
}

TEST_F(FbxSceneFixupsTest, MaterialChannelsBecomeNodeConnections) {
    FbxNode* node = SceneNode("node");
    FbxObject* plain = Material("plain");
    FbxObject* asset = Material("asset");
    // The presence of this property is what sets the asset material apart from the other two,
    // which are made the same way but lack it.
    const FbxPropertyRef reference = FbxPropertyRef::FindOrCreate(asset->RootProperty(), FbxKStringDataType,
                                                                  "VAZUAssetReferenceID", "", true, nullptr);
    const FbxCharString id("asset-17");
    reference.SetValueTyped(&id, FbxValueType::String, false);
    FbxObject* later = Material("later");
    Channel direct;
    // The asset comes first on purpose of the check below: replacing it partway through the list
    // must not make the pass skip the materials that follow.
    direct.direct = {asset, later, plain};
    TestLayeredGeometry* geometry = Geometry({{{Kind::eMaterial, direct}}}, node);
    // A geometry no node uses loses its material channels.
    TestLayeredGeometry* unused =
        Geometry({{{Kind::eMaterial, Channel{}}}, {{Kind::eMaterial, Channel{}}}}, nullptr);
    // Taken after the setup is complete, so the pass alone can change it. One object is destroyed
    // and one created in its place, which leaves the number the same.
    const int32_t listedBefore = mManager->GetObjectCount();

    mScene->ConnectMaterialLayersToNodes();
    const Channel& channel = geometry->At(0, Kind::eMaterial);
    EXPECT_EQ(channel.mode, Mode::eIndexToDirect);
    EXPECT_EQ(channel.indices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(channel.attachments, (std::vector<int32_t>{-1, 0, 0}));
    EXPECT_FALSE(unused->HasChannel(0, Kind::eMaterial));
    EXPECT_FALSE(unused->HasChannel(1, Kind::eMaterial));

    // The asset material gave way to a plain object carrying its reference; the
    // materials after it were connected all the same.
    EXPECT_FALSE(Listed(asset));
    EXPECT_EQ(mManager->GetObjectCount(), listedBefore);
    // The channel had three materials but the node counts two, because the replacement for the
    // asset is not a material.
    ASSERT_EQ(node->MaterialCount(), 2);
    EXPECT_EQ(node->MaterialAt(0), later);
    EXPECT_EQ(node->MaterialAt(1), plain);
    FbxObject* standIn = nullptr;
    // The replacement does not show up among the node's materials, so it is searched for by name
    // among the node's sources, where it is connected.
    for (int32_t i = 0; i < node->GetSourceObjectCount(); ++i) {
        if (std::string(node->GetSourceObject(i)->GetName()) == "asset") standIn = node->GetSourceObject(i);
    }
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(mScene->HasMember(standIn));
    EXPECT_STREQ(standIn->RootProperty()
                     .FindChildByName("VAZUAssetReferenceID", FbxNameMatch::eExact)
                     .GetStringValue()
                     .Text(),
                 "asset-17");
}

TEST_F(FbxSceneFixupsTest, AnEmptyMaterialChannelIsLeftWithoutReferences) {
    FbxNode* node = SceneNode("node");
    Materials(node, 2);
    TestLayeredGeometry* geometry = Geometry({{{Kind::eMaterial, Channel{}}}}, node);
    mScene->ConnectMaterialLayersToNodes();
    const Channel& channel = geometry->At(0, Kind::eMaterial);
    EXPECT_TRUE(channel.direct.empty());
    // This list does not run parallel to the references: it holds four entries here while there
    // are no references at all.
    EXPECT_EQ(channel.attachments, (std::vector<int32_t>{-1, 0, -1, 0}));
    // The node already had both materials, and the pass does not connect them a second time.
    EXPECT_EQ(node->MaterialCount(), 2);
}

TEST_F(FbxSceneFixupsTest, TextureChannelsBecomeNodeConnectionsWithStrayIndicesCleared) {
    FbxNode* node = SceneNode("node");
    FbxObject* wood = mManager->CreateObjectOfClass(mTextureClass, "wood");
    FbxObject* rust = mManager->CreateObjectOfClass(mTextureClass, "rust");
    Channel direct;
    direct.direct = {wood};
    // The indices refer to the two references set on the next line, so 3 is out of range. The pass
    // turns it into -1 and leaves 0 and 1 as they are.
    Channel indexed = Indexed(Mode::eIndexToDirect, {0, 3, 1});
    indexed.direct = {rust, wood};
    const auto bump = static_cast<Kind>(20);
    TestLayeredGeometry* geometry = Geometry({{{Kind::eFirstTexture, direct}, {bump, indexed}}}, node);
    TestLayeredGeometry* unused = Geometry({{{bump, Channel{}}, {Kind::eMaterial, Channel{}}}}, nullptr);
    mScene->ConnectTextureLayersToNodes();
    EXPECT_EQ(geometry->At(0, Kind::eFirstTexture).mode, Mode::eIndexToDirect);
    EXPECT_EQ(geometry->At(0, Kind::eFirstTexture).indices, (std::vector<int32_t>{0}));
    EXPECT_EQ(geometry->At(0, bump).indices, (std::vector<int32_t>{0, -1, 1}));
    EXPECT_TRUE(node->IsSourceObject(wood));
    EXPECT_TRUE(node->IsSourceObject(rust));
    EXPECT_EQ(node->GetSourceObjectCount(), 3);  // the geometry and the two textures, each once
    EXPECT_FALSE(unused->HasChannel(0, bump));
    // For an unused geometry the texture pass removes texture channels only; the material channel
    // beside them stays.
    EXPECT_TRUE(unused->HasChannel(0, Kind::eMaterial));
}

TEST_F(FbxSceneFixupsTest, OldSkeletonsBelowOtherNodesInheritRSrs) {
    // Makes a bone without a parent, which the deep chain needs because it is built from its
    // lowest node upwards. Each bone starts with inherit type 2, so a change to 1 shows that the
    // pass touched it.
    auto makeBone = [&](const char* name, bool legacy) {
        FbxNode* node = Node(name);
        node->SetNodeAttribute(FbxSkeleton::Create(mManager, name));
        node->SetInheritType(2);
        node->SetLegacyModelVersion(legacy);
        return node;
    };
    auto bone = [&](FbxNode* parent, const char* name, bool legacy) {
        FbxNode* node = makeBone(name, legacy);
        parent->AddChild(node);
        return node;
    };
    FbxNode* root = mScene->GetRootNode();
    FbxNode* hips = bone(root, "hips", true);
    FbxNode* spine = bone(hips, "spine", true);
    FbxNode* modern = bone(root, "modern", false);
    FbxNode* group = Node("group");
    root->AddChild(group);
    FbxNode* arm = bone(group, "arm", true);
    // A deep chain, built from the bottom up, is walked without recursion.
    FbxNode* deep = makeBone("deep", true);
    FbxNode* top = deep;
    // Each new link adopts the chain built so far and becomes its top. After 20000 rounds the bone
    // sits under as many plain nodes, and the top is then hung below the group.
    for (int i = 0; i < 20000; ++i) {
        FbxNode* link = Node("link");
        link->AddChild(top);
        top = link;
    }
    group->AddChild(top);

    // Three bones change: hips below the root, arm below the group and deep below a link, each a
    // legacy bone whose parent is no skeleton. Spine keeps type 2 because its parent is a bone,
    // and modern keeps it because it is not marked as legacy.
    EXPECT_EQ(mScene->FixSkeletonInheritTypes(root), 3);
    EXPECT_EQ(hips->GetInheritType(), 1);
    EXPECT_EQ(spine->GetInheritType(), 2);
    EXPECT_EQ(modern->GetInheritType(), 2);
    EXPECT_EQ(arm->GetInheritType(), 1);
    EXPECT_EQ(deep->GetInheritType(), 1);
    EXPECT_EQ(mScene->FixSkeletonInheritTypes(nullptr), 0);
}

}  // namespace
}  // namespace vuvuvu
