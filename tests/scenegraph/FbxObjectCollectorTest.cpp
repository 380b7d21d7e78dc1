/*
 * Drives the object collector over small node trees and checks what it lists as seen, what it
 * lists as matched, and which nodes end up in its result. A node matches when its name was met
 * before or, given a reference scene, when that scene holds the name. The mesh and texture classes
 * are registered up front so the manager can create them by handle, and the mesh's layer channels
 * steer which materials and textures get looked at. Flags 0 to 3 switch the node, material,
 * texture and video checks, and the lists grow across runs until Reset. A short test of name codec
 * entries closes the set.
 */
#include "vuvuvu/scenegraph/FbxObjectCollector.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FbxSceneGraphTestSupport.h"
#include "FbxSceneTestClasses.h"
#include "vuvuvu/base/text/FbxNameRecord.h"
#include "vuvuvu/objects/FbxCloneParticipants.h"
#include "vuvuvu/scenegraph/FbxNameCodec.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {
namespace {

// A mesh whose layers hold channels of object references.
class TestGeometry : public FbxNodeAttribute, public FbxLayerReferenceHolder {
public:
    // Written as {} in the tests, a channel is direct and has no items. That is enough for
    // materials, which are added to the node and not to the channel.
    struct Channel {
        FbxLayerReferenceMode mode = FbxLayerReferenceMode::eDirect;
        std::vector<FbxObject*> items;
    };
    static FbxClassHandle ClassId;
    using FbxNodeAttribute::FbxNodeAttribute;
    // Has the function signature that the class row stores, which lets CreateObjectOfClass build a
    // mesh from the handle.
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestGeometry>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    int32_t GetAttributeType() const override { return eMesh; }

    int32_t GetReferenceLayerCount() const override { return static_cast<int32_t>(layers.size()); }
    // Indexes layers without a range check, so the caller must stay below
    // GetReferenceLayerCount(). When the layer has no channel of this kind it returns false and
    // leaves mode untouched.
    bool GetLayerReferenceMode(int32_t layer, FbxLayerChannelKind kind,
                               FbxLayerReferenceMode& mode) const override {
        const auto channel = layers[layer].find(kind);
        if (channel == layers[layer].end()) return false;
        mode = channel->second.mode;
        return true;
    }
    // Lends a pointer into the channel's own vector, so items must not be resized before the
    // release. The lock is counted after the lookup succeeds, so a false return must not be
    // followed by a release.
    bool AcquireLayerReferences(int32_t layer, FbxLayerChannelKind kind,
                                FbxLayerReferenceBlock& block) override {
        auto channel = layers[layer].find(kind);
        if (channel == layers[layer].end()) return false;
        ++locks;
        block.items = channel->second.items.data();
        block.count = static_cast<int32_t>(channel->second.items.size());
        return true;
    }
    void ReleaseLayerReferences(int32_t, FbxLayerChannelKind) override { --locks; }

    // One map per layer; a kind missing from the map means the layer has no such channel.
    std::vector<std::map<FbxLayerChannelKind, Channel>> layers;
    // Blocks acquired and not yet released. A forgotten release leaves it above zero, a doubled
    // one below.
    int locks = 0;
};
FbxClassHandle TestGeometry::ClassId;

class TestTexture : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestTexture>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};
FbxClassHandle TestTexture::ClassId;

// The rows take the addresses of the class handles, which are merely default-constructed in this
// file, and name each class's parent handle and allocator.
const FbxClassRow kCollectorRows[] = {
    {kOwn, &TestGeometry::ClassId, "TestMesh", &testing_support::TestLayeredGeometry::ClassId,
     TestGeometry::Allocate, "Geometry", "Mesh", nullptr},
    {kOwn, &TestTexture::ClassId, "TestTexture", &FbxObject::ClassId, TestTexture::Allocate, "Texture",
     nullptr, nullptr},
};
const FbxClassRowSet kSet = {"scenegraph-collector-test", kCollectorRows, {}};
// Its mesh derives from the scene tests' geometry, whose set goes first.
const FbxTestClassRegistrar kSceneRegistrar(testing_support::kSceneClassRowSet);
// Objects at namespace scope in one file are built from top to bottom, so this registrar must stay
// below both kSet and the scene registrar. Moved up, it would present the mesh's row before the
// set with its parent class.
const FbxTestClassRegistrar kCollectorRegistrar(kSet);

using Check = FbxObjectCollector::Check;

// GoogleTest builds a new fixture for each test, so mMeshes starts empty and the texture class
// pairing is made afresh.
class FbxObjectCollectorTest : public SceneGraphTest {
protected:
    FbxClassStandIns mTextureStandIn{{&FbxUpperClasses::texture, &TestTexture::ClassId}};

    FbxNode* Child(FbxNode* parent, const char* name) {
        FbxNode* node = Node(name);
        parent->AddChild(node);
        return node;
    }
    // A node under the parent carrying a mesh with the given layers.
    FbxNode* Meshed(FbxNode* parent, const char* name,
                    std::vector<std::map<FbxLayerChannelKind, TestGeometry::Channel>> layers) {
        FbxNode* node = Child(parent, name);
        // The cast holds because the row for this handle allocates through TestGeometry::Allocate.
        auto* mesh = static_cast<TestGeometry*>(mManager->CreateObjectOfClass(TestGeometry::ClassId, name));
        mesh->layers = std::move(layers);
        node->SetNodeAttribute(mesh);
        mMeshes.push_back(mesh);
        return node;
    }
    FbxObject* Texture(const char* name) { return mManager->CreateObjectOfClass(TestTexture::ClassId, name); }

    // Keeps order and repeats, so comparing with a literal vector checks the order of the walk as
    // well as its contents.
    static std::vector<std::string> Names(const FbxDynArray<FbxObject*>& list) {
        std::vector<std::string> names;
        for (const FbxObject* object : list) names.push_back(object->GetName());
        return names;
    }

    std::vector<TestGeometry*> mMeshes;
};

// The walk goes depth first: Arm, under the first Bone, is met before the second Bone. The first
// Bone is not matched in hindsight; only the later one enters the result.
TEST_F(FbxObjectCollectorTest, RepeatedNodeNamesAreMatchedOnTheirSecondMeeting) {
    FbxNode* root = Node("root");
    FbxNode* bone = Child(root, "Bone");
    Child(bone, "Arm");
    FbxNode* secondBone = Child(root, "Bone");
    FbxNode* plain = Child(root, "Plain");
    // An attribute that is not a geometry: the node is still seen, but offers no mesh layers to
    // search for materials.
    plain->SetNodeAttribute(Attribute("attribute"));

    FbxObjectCollector collector;
    const FbxDynArray<FbxObject*>& result = collector.Run(root);
    ASSERT_EQ(result.Count(), 1);
    EXPECT_EQ(result[0], secondBone);
    EXPECT_EQ(collector.MatchedNodes().Count(), 1);
    EXPECT_EQ(Names(collector.Seen(Check::eNodes)),
              (std::vector<std::string>{"root", "Bone", "Arm", "Bone", "Plain"}));
    EXPECT_TRUE(collector.Seen(Check::eMaterials).IsEmpty());
    EXPECT_EQ(plain->GetGeometry(), nullptr);

    // Met again, every node matches its own earlier meeting and is seen once.
    collector.Run(root);
    // One match from the first run plus five from the second. The second Bone is therefore in the
    // result twice, while the seen list still holds five nodes.
    EXPECT_EQ(collector.Result().Count(), 6);
    EXPECT_EQ(collector.Seen(Check::eNodes).Count(), 5);
    collector.Reset();
    EXPECT_TRUE(collector.Result().IsEmpty());
    EXPECT_TRUE(collector.Seen(Check::eNodes).IsEmpty());
    EXPECT_TRUE(collector.MatchedNodes().IsEmpty());

    // With the node check off nothing matches, and every meeting is listed.
    collector.SetFlag(0, false);
    // Neither 7 nor -1 names a check. Setting them must leave the real flags alone, or the empty
    // result and the count of ten below would change.
    collector.SetFlag(7, true);
    collector.SetFlag(-1, true);
    collector.Run(root);
    collector.Run(root);
    EXPECT_TRUE(collector.Result().IsEmpty());
    EXPECT_EQ(collector.Seen(Check::eNodes).Count(), 10);
}

// A walk that used a stack frame per level could exhaust the stack at this depth. The top node is
// the first meeting of the name, so the other 99999 match and the deepest comes last, at index
// 99998.
TEST_F(FbxObjectCollectorTest, ADeepChainOfOneNameIsWalkedWithoutRecursion) {
    constexpr int32_t kDepth = 100000;
    FbxNode* root = Node("link");
    FbxNode* deepest = root;
    for (int32_t i = 1; i < kDepth; ++i) deepest = Child(deepest, "link");
    FbxObjectCollector collector;
    const FbxDynArray<FbxObject*>& result = collector.Run(root);
    ASSERT_EQ(result.Count(), kDepth - 1);
    EXPECT_EQ(result[kDepth - 2], deepest);
}

TEST_F(FbxObjectCollectorTest, AReferenceSceneMatchesWhatItHoldsByName) {
    FbxScene* reference = FbxScene::Create(mManager, "reference");
    Child(Child(reference->GetRootNode(), "Spine"), "Arm");
    reference->AttachMember(Material("Skin"));

    FbxNode* root = Node("root");
    FbxNode* arm = Child(root, "Arm");
    // The layer needs a direct material channel, even an empty one, for the node's materials to be
    // checked.
    FbxNode* leg = Meshed(root, "Leg", {{{FbxLayerChannelKind::eMaterial, {}}}});
    FbxObject* skin = Material("Skin");
    FbxObject* bark = Material("Bark");
    leg->AddMaterial(skin);
    leg->AddMaterial(bark);

    FbxObjectCollector collector(reference);
    collector.SetFlag(1, true);
    collector.Run(root);
    EXPECT_EQ(Names(collector.MatchedNodes()), std::vector<std::string>{"Arm"});
    EXPECT_EQ(collector.Matched(Check::eMaterials).Count(), 1);
    EXPECT_EQ(collector.Matched(Check::eMaterials)[0], skin);
    EXPECT_EQ(collector.Result().Count(), 2);
    EXPECT_EQ(collector.Result()[0], arm);
    // The reference has no Leg; this node is listed because its material Skin matched. The result
    // holds nodes, never the material itself.
    EXPECT_EQ(collector.Result()[1], leg);
    EXPECT_NE(leg->GetGeometry(), nullptr);
    EXPECT_EQ(arm->GetGeometry(), nullptr);
}

TEST_F(FbxObjectCollectorTest, MaterialsAreCheckedOncePerListedLayer) {
    using Channels = std::map<FbxLayerChannelKind, TestGeometry::Channel>;
    const Channels materials = {{FbxLayerChannelKind::eMaterial, {}}};
    const Channels indexed = {{FbxLayerChannelKind::eMaterial, {FbxLayerReferenceMode::eIndex, {}}}};
    FbxObject* shared = Material("Shared");
    struct Case {
        bool check;
        std::vector<Channels> firstLayers;
        std::vector<Channels> secondLayers;
        int32_t seen;
        int32_t matched;
    };
    // With the check off, both meetings are listed and none match. With it on, the second meeting
    // matches and the material is listed once, whether the meetings come from two meshes or from
    // two layers of one mesh. An indexed channel does not count as a meeting, so the fourth case
    // has one, and a layer without a material channel gives none.
    const Case cases[] = {
        {false, {materials}, {materials}, 2, 0},
        {true, {materials}, {materials}, 1, 1},
        {true, {materials, materials}, {}, 1, 1},
        {true, {materials, indexed}, {indexed}, 1, 0},
        {true, {{}}, {}, 0, 0},
    };
    for (const Case& test : cases) {
        FbxNode* root = Node("root");
        Meshed(root, "first", test.firstLayers)->AddMaterial(shared);
        Meshed(root, "second", test.secondLayers)->AddMaterial(shared);
        FbxObjectCollector collector;
        // With the node check off, the result can grow through materials alone, so its size must
        // equal the material matches.
        collector.SetFlag(0, false);
        collector.SetFlag(1, test.check);
        collector.Run(root);
        EXPECT_EQ(collector.Seen(Check::eMaterials).Count(), test.seen)
            << test.check << test.firstLayers.size();
        EXPECT_EQ(collector.Matched(Check::eMaterials).Count(), test.matched) << test.check;
        EXPECT_EQ(collector.Result().Count(), test.matched);
    }
}

TEST_F(FbxObjectCollectorTest, TexturesAndTheirVideosAreCheckedFromListedChannels) {
    FbxObject* brick = Texture("Brick");
    FbxObject* grass = Texture("Grass");
    FbxObject* hidden = Texture("Hidden");
    FbxVideo* film = FbxVideo::Create(mManager, "Film");
    brick->AttachSourceObject(film);
    // The direct channel has a null in the middle that must be skipped without ending the list,
    // since Grass follows it. Hidden sits in an indexed channel and must not be seen.
    const auto layer = [&](FbxObject* first) {
        return std::map<FbxLayerChannelKind, TestGeometry::Channel>{
            {FbxLayerChannelKind::eFirstTexture, {FbxLayerReferenceMode::eDirect, {first, nullptr, grass}}},
            {static_cast<FbxLayerChannelKind>(20), {FbxLayerReferenceMode::eIndex, {hidden}}},
        };
    };
    FbxNode* root = Node("root");
    Meshed(root, "a", {layer(brick)});
    // The empty first layer checks that the walk carries on to the next layer when one has no
    // channels.
    FbxNode* b = Meshed(root, "b", {{}, layer(brick)});

    FbxObjectCollector collector;
    collector.SetFlag(0, false);
    collector.SetFlag(2, true);
    collector.SetFlag(3, true);
    collector.Run(root);
    EXPECT_EQ(Names(collector.Seen(Check::eTextures)), (std::vector<std::string>{"Brick", "Grass"}));
    EXPECT_EQ(Names(collector.Matched(Check::eTextures)), (std::vector<std::string>{"Brick", "Grass"}));
    // Film is reached through Brick, its texture, so meeting Brick again under b makes the video
    // match too.
    EXPECT_EQ(Names(collector.Seen(Check::eVideos)), std::vector<std::string>{"Film"});
    EXPECT_EQ(Names(collector.Matched(Check::eVideos)), std::vector<std::string>{"Film"});
    // Two textures and a video match under b, yet the node is listed once.
    ASSERT_EQ(collector.Result().Count(), 1);
    EXPECT_EQ(collector.Result()[0], b);
    for (const TestGeometry* mesh : mMeshes) EXPECT_EQ(mesh->locks, 0);
}

// Overrides the conversions with stubs that report false, and makes AddName public so the test can
// add entries directly.
class RecordingCodec : public FbxNameCodec {
public:
    RecordingCodec() : FbxNameCodec(':') {}
    bool DecodeScene(FbxScene*) override { return false; }
    bool EncodeScene(FbxScene*) override { return false; }
    bool EncodeName(FbxNameRecord&, bool) override { return false; }
    using FbxNameCodec::AddName;
};

TEST(FbxNameCodec, OwnsTheEntriesOfTheNamesItMet) {
    RecordingCodec codec;
    EXPECT_EQ(codec.GetSeparator(), ':');
    // AddName hands back the codec's own entry, so the count written here is what FindName returns
    // below.
    codec.AddName("Cube")->useCount = 3;
    codec.AddName("Cone");
    ASSERT_EQ(codec.NamesSeen().Count(), 2);
    // Lookup ignores case, while the entry keeps the spelling it was added with.
    EXPECT_STREQ(codec.FindName("cube")->name.Text(), "Cube");
    EXPECT_EQ(codec.FindName("Cube")->useCount, 3);
    codec.ClearNames();
    EXPECT_EQ(codec.NamesSeen().Count(), 0);
    // Entries still held when the codec ends are freed with it.
    codec.AddName("Sphere");
}

}  // namespace
}  // namespace vuvuvu
