/*
 * Tests how objects are cloned and how the links among the clones, their properties and their
 * layer references are rebuilt. Small classes, registered through one row table, take the places
 * of scenes, deformers, characters and the like, and the fixture installs them for each test. A
 * test wires up originals, then either fills an FbxCloneMap with requests or lets CloneObject fill
 * it, and compares sources, destinations and object counts. The map carries the state between
 * steps: an entry holds the request, the clone and what is already done, so connections can be
 * rebuilt only once the clones exist.
 */
#include "vuvuvu/objects/FbxObjectCloner.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/support/FbxTestClasses.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxCloneParticipants.h"
#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {
namespace {

// Stand-ins for the classes of the higher subsystems that the cloner tells apart.
template <int Tag>
class Stand : public FbxObject {
public:
    // Every Tag has its own copy of this static, which is what makes Stand<0> and Stand<1> two
    // classes to the registry although they share all their code. Two aliases with the same number
    // would be one class with one handle.
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<Stand>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};
template <int Tag>
FbxClassHandle Stand<Tag>::ClassId;

using AnimStack = Stand<0>;
using AnimLayer = Stand<1>;
using CurveNode = Stand<2>;
using ClonedDeformer = Stand<3>;
using SubDeformer = Stand<4>;
using Material = Stand<5>;
using Constraint = Stand<6>;
using NodeAttribute = Stand<7>;
using Skin = Stand<8>;
using BlendShape = Stand<9>;
using Cluster = Stand<10>;
using BlendShapeChannel = Stand<11>;
using Shape = Stand<12>;
using Texture = Stand<13>;
using ClonedThing = Stand<14>;
using ClonedDocument = Stand<15>;

// A document that also answers for a root node. The root is a plain pointer set by the test,
// separate from any connection, so a node can be the root without being a source of the scene.
class Scene : public FbxObject, public FbxRootNodeHolder {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<Scene>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject* GetRootNodeObject() const override { return root; }

    FbxObject* root = nullptr;
};
FbxClassHandle Scene::ClassId;

// A constraint with two object properties, of which only one is handed out as the character link.
// The other stands for an ordinary limb slot, so a test can reach the character from an object in
// that slot and then follow the link to a second object.
class Character : public FbxObject, public FbxCharacterLinkHolder {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<Character>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // The properties are made per instance, whatever firstInstance says, because mLink has to
    // refer to a property of this very object. A clone therefore has a link property of its own to
    // connect.
    void DeclareProperties(bool firstInstance) override {
        FbxObject::DeclareProperties(firstInstance);
        const FbxDataTypeRef object = FbxDataTypeRegistry::FindDataTypeByName("object");
        mLink = FbxPropertyRef::CreateDynamic(this, object, "Reference", "", true, nullptr);
        // The result is not kept: tests find this property by name, while "Reference" above is
        // reached through GetCharacterLinkProperty.
        FbxPropertyRef::CreateDynamic(this, object, "LeftArm", "", true, nullptr);
    }
    FbxPropertyRef GetCharacterLinkProperty() const override { return mLink; }

private:
    FbxPropertyRef mLink;
};
FbxClassHandle Character::ClassId;

// Layers of channels of object references, copied with the object; a clone
// re-creates the deformers as a geometry's own clone does.
class Geometry : public FbxObject, public FbxLayerReferenceHolder {
public:
    using Channels = std::map<FbxLayerChannelKind, std::vector<FbxObject*>>;
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<Geometry>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // The layers are copied as raw pointers, so a fresh copy still refers to the original's
    // materials and textures until RemapLayerReferences replaces them. The lock count stays
    // behind, as it belongs to the object being locked.
    FbxObject& CopyFrom(const FbxObject& other) override {
        FbxObject::CopyFrom(other);
        // The class check comes first because the static_cast is valid only when the other object
        // really is a Geometry.
        if (SameClassAs(other)) layers = static_cast<const Geometry&>(other).layers;
        return *this;
    }
    // Clones the object itself, then makes a new deformer for each deformer among its direct
    // sources and attaches it to the copy. What feeds a deformer, such as a cluster under a skin,
    // is not visited here. The new deformers are entered in the map, so later steps can find them
    // under their originals.
    FbxObject* Duplicate(CloneType type, FbxObject* container, FbxCloneMap* map) const override {
        FbxObject* copy = FbxObject::Duplicate(type, container, map);
        if (!copy) return nullptr;
        // The loop reads the sources of the original while the new deformers are attached to the
        // copy, so the count does not move under it.
        for (int32_t i = 0; i < GetSourceObjectCount(); ++i) {
            FbxObject* deformer = GetSourceObject(i);
            // IsA also matches derived classes, so Skin and BlendShape pass because their rows
            // name ClonedDeformer as parent. Cluster and BlendShapeChannel sit under SubDeformer
            // and are passed over.
            if (!deformer->IsA(ClonedDeformer::ClassId)) continue;
            FbxObject* remade = deformer->Duplicate(CloneType::eSameClass, container, map);
            copy->AttachSourceObject(remade);
            FbxCloneRequest request;
            // No source or destination mode is asked for: the one link the new deformer needs, to
            // the copy, was made just above.
            request.Init(FbxCloneRequest::eSourcesNone, FbxCloneRequest::eDestinationsNone,
                         CloneType::eSameClass);
            request.clone = remade;
            // Callers may pass no map. If the deformer already has an entry, Add refuses and the
            // earlier entry stays.
            if (map) map->Add(deformer, request);
        }
        return copy;
    }

    int32_t GetReferenceLayerCount() const override { return static_cast<int32_t>(layers.size()); }
    // Answers false for every layer and channel, so no mode is ever reported and the out parameter
    // is left untouched.
    bool GetLayerReferenceMode(int32_t, FbxLayerChannelKind, FbxLayerReferenceMode&) const override {
        return false;
    }
    // Gives direct access to a channel's vector: writing through the block changes the layer
    // itself, and the pointer holds only while the vector is not resized. Each true answer must be
    // paired with one ReleaseLayerReferences; a false answer takes no lock and needs no release.
    // An empty channel still answers true, with a count of 0.
    bool AcquireLayerReferences(int32_t layer, FbxLayerChannelKind kind,
                                FbxLayerReferenceBlock& block) override {
        if (layer < 0 || layer >= GetReferenceLayerCount()) return false;
        // find is used rather than the index operator, which would create the missing channel and
        // make two geometries seem to match.
        auto channel = layers[layer].find(kind);
        if (channel == layers[layer].end()) return false;
        ++locks;
        block.items = channel->second.data();
        block.count = static_cast<int32_t>(channel->second.size());
        return true;
    }
    void ReleaseLayerReferences(int32_t, FbxLayerChannelKind) override { --locks; }

    std::vector<Channels> layers;
    // Goes up on each successful acquire and down on each release. Tests expect 0 afterwards, on
    // failed remaps too, so a forgotten release shows up as a positive number and a surplus one as
    // a negative.
    int locks = 0;
};
FbxClassHandle Geometry::ClassId;

// Each row ties the address of a ClassId to a class name, its parent's ClassId and the function
// that allocates it. The parent column decides what IsA answers: Skin counts as a deformer,
// Character as a constraint, Shape and Geometry as node attributes, and Scene as a document. A
// parent that is in this table stands above its children.
const FbxClassRow kClonerRows[] = {
    {kOwn, &ClonedDocument::ClassId, "TestDocument", &FbxCollection::ClassId, ClonedDocument::Allocate,
     "Document", nullptr, nullptr},
    {kOwn, &Scene::ClassId, "TestScene", &ClonedDocument::ClassId, Scene::Allocate, "Scene", nullptr,
     nullptr},
    {kOwn, &AnimStack::ClassId, "TestAnimStack", &FbxCollection::ClassId, AnimStack::Allocate, "Stack",
     nullptr, nullptr},
    {kOwn, &AnimLayer::ClassId, "TestAnimLayer", &FbxCollection::ClassId, AnimLayer::Allocate, "Layer",
     nullptr, nullptr},
    {kOwn, &CurveNode::ClassId, "TestAnimCurveNode", &FbxObject::ClassId, CurveNode::Allocate, "Curves",
     nullptr, nullptr},
    {kOwn, &ClonedDeformer::ClassId, "TestDeformer", &FbxObject::ClassId, ClonedDeformer::Allocate,
     "Deformer", nullptr, nullptr},
    {kOwn, &SubDeformer::ClassId, "TestSubDeformer", &FbxObject::ClassId, SubDeformer::Allocate,
     "SubDeformer", nullptr, nullptr},
    {kOwn, &Constraint::ClassId, "TestConstraint", &FbxObject::ClassId, Constraint::Allocate, "Constraint",
     nullptr, nullptr},
    {kOwn, &Material::ClassId, "TestSurfaceMaterial", &FbxObject::ClassId, Material::Allocate, "Material",
     nullptr, nullptr},
    {kOwn, &NodeAttribute::ClassId, "TestNodeAttribute", &FbxObject::ClassId, NodeAttribute::Allocate,
     "Attribute", nullptr, nullptr},
    {kOwn, &Skin::ClassId, "TestSkin", &ClonedDeformer::ClassId, Skin::Allocate, "Deformer", "Skin", nullptr},
    {kOwn, &BlendShape::ClassId, "TestBlendShape", &ClonedDeformer::ClassId, BlendShape::Allocate, "Deformer",
     "BlendShape", nullptr},
    {kOwn, &Cluster::ClassId, "TestCluster", &SubDeformer::ClassId, Cluster::Allocate, "Deformer", "Cluster",
     nullptr},
    {kOwn, &BlendShapeChannel::ClassId, "TestBlendShapeChannel", &SubDeformer::ClassId,
     BlendShapeChannel::Allocate, "Deformer", "BlendShapeChannel", nullptr},
    {kOwn, &Character::ClassId, "TestCharacter", &Constraint::ClassId, Character::Allocate, "Constraint",
     "Character", nullptr},
    {kOwn, &Shape::ClassId, "TestShape", &NodeAttribute::ClassId, Shape::Allocate, "Geometry", "Shape",
     nullptr},
    {kOwn, &Geometry::ClassId, "TestGeometry", &NodeAttribute::ClassId, Geometry::Allocate, "Geometry",
     nullptr, nullptr},
    {kOwn, &Texture::ClassId, "TestTexture", &FbxObject::ClassId, Texture::Allocate, "Texture", nullptr,
     nullptr},
    {kOwn, &ClonedThing::ClassId, "TestThing", &FbxObject::ClassId, ClonedThing::Allocate, "Thing", nullptr,
     nullptr},
};
const FbxClassRowSet kClonerSet = {"objects-cloner-test", kClonerRows, {}};
// Constructed before main runs, as a namespace-scope object. Rows, set and registrar are defined
// in this order because each refers to the one before it.
const FbxTestClassRegistrar kClonerRegistrar(kClonerSet);

class FbxObjectClonerTest : public ::testing::Test {
protected:
    // Points the entries for the higher subsystems' classes at the test classes. As a member it is
    // built before SetUp and destroyed after TearDown, so it covers the manager's whole life.
    // ClonedThing has no entry, which makes it the plain object that gets no special treatment.
    FbxClassStandIns mStandIns{{&FbxUpperClasses::document, &ClonedDocument::ClassId},
                               {&FbxUpperClasses::scene, &Scene::ClassId},
                               {&FbxUpperClasses::animStack, &AnimStack::ClassId},
                               {&FbxUpperClasses::animLayer, &AnimLayer::ClassId},
                               {&FbxUpperClasses::animCurveNode, &CurveNode::ClassId},
                               {&FbxUpperClasses::deformer, &ClonedDeformer::ClassId},
                               {&FbxUpperClasses::constraint, &Constraint::ClassId},
                               {&FbxUpperClasses::surfaceMaterial, &Material::ClassId},
                               {&FbxUpperClasses::nodeAttribute, &NodeAttribute::ClassId},
                               {&FbxUpperClasses::skin, &Skin::ClassId},
                               {&FbxUpperClasses::blendShape, &BlendShape::ClassId},
                               {&FbxUpperClasses::cluster, &Cluster::ClassId},
                               {&FbxUpperClasses::blendShapeChannel, &BlendShapeChannel::ClassId},
                               {&FbxUpperClasses::character, &Character::ClassId},
                               {&FbxUpperClasses::shape, &Shape::ClassId},
                               {&FbxUpperClasses::geometry, &Geometry::ClassId},
                               {&FbxUpperClasses::texture, &Texture::ClassId}};
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    template <typename T>
    T* Make(const char* name) {
        // The cast is unchecked. It is right only because the row for T::ClassId names T's own
        // Allocate; a row with another class's function would break every user of Make.
        return static_cast<T*>(mManager->CreateObjectOfClass(T::ClassId, name));
    }
    FbxObject* MakeDocument(const char* name) {
        return mManager->CreateObjectOfClass(ClonedDocument::ClassId, name);
    }
    // Tests call this again with the same object and name and rely on getting the same property
    // back, for example to set a flag on "In" after it has been connected.
    FbxPropertyRef Number(FbxObject* object, const char* name) {
        return FbxPropertyRef::CreateDynamic(object, FbxDataTypeRegistry::FindDataTypeByName("Number"), name,
                                             "", true, nullptr);
    }
    // The arguments run in the direction of flow, source first, which is the reverse of the
    // AttachSourceObject call. Feed(b, a) makes b a source of a.
    static void Feed(FbxObject* source, FbxObject* destination) { destination->AttachSourceObject(source); }
    std::vector<FbxObject*> Sources(const FbxObject* object) {
        std::vector<FbxObject*> sources;
        for (int32_t i = 0; i < object->GetSourceObjectCount(); ++i)
            sources.push_back(object->GetSourceObject(i));
        return sources;
    }
    // Compares the exact class, not its parents, so a Skin is not counted when ClonedDeformer is
    // asked for.
    int32_t CountOfClass(FbxClassHandle objectClass) const {
        int32_t count = 0;
        for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
            if (mManager->GetObjectAt(i)->GetRuntimeClassHandle() == objectClass) ++count;
        }
        return count;
    }
    // The modes are bit sets. As the tests below show, source bit 0x1 links a clone to originals,
    // 0x2 links it to other clones, and 0 links nothing; destination bit 0x1 is used the same way
    // for originals.
    static FbxCloneRequest Request(int32_t sources, int32_t destinations) {
        FbxCloneRequest request;
        request.Init(sources, destinations, FbxObject::CloneType::eSameClass);
        return request;
    }

    FbxObjectManager* mManager = nullptr;
};

// Lists the map's objects in walk order. A step may have no entry and is then skipped, so the
// result can be shorter than WalkLength.
std::vector<FbxObject*> Walk(const FbxCloneMap& map) {
    std::vector<FbxObject*> objects;
    for (int32_t step = 0; step < map.WalkLength(); ++step) {
        if (const FbxCloneMap::Entry* entry = map.EntryAtStep(step)) objects.push_back(entry->object);
    }
    return objects;
}

TEST_F(FbxObjectClonerTest, MapKeepsFirstEntryAndWalksInTheOrderObjectsWereAdded) {
    // Made in one order, added in another, so the walk cannot be the address order by luck.
    std::vector<FbxObject*> things;
    for (const char* name : {"a", "b", "c", "d"}) things.push_back(Make<ClonedThing>(name));
    FbxCloneMap map;
    for (int index : {2, 0, 3, 1}) EXPECT_TRUE(map.Add(things[index], Request(0x2, 0)));
    EXPECT_FALSE(map.Add(things[0], Request(0x1, 0x1)));
    EXPECT_FALSE(map.Add(nullptr, Request(0x1, 0x1)));
    // The refused second Add asked for mode 0x1, so finding 0x2 proves that it did not overwrite
    // the first request.
    EXPECT_EQ(map.Find(things[0])->request.sourceMode, 0x2);
    EXPECT_EQ(Walk(map), (std::vector<FbxObject*>{things[2], things[0], things[3], things[1]}));

    // Removed and added again: only at its later step.
    EXPECT_TRUE(map.Remove(things[0]));
    EXPECT_FALSE(map.Remove(things[0]));
    EXPECT_FALSE(map.Contains(things[0]));
    EXPECT_TRUE(map.Add(things[0], Request(0, 0)));
    // The order was c, a, d, b. Taking a out and adding it again moves it to the end, giving c, d,
    // b, a, and the count stays at 4.
    EXPECT_EQ(Walk(map), (std::vector<FbxObject*>{things[2], things[3], things[1], things[0]}));
    EXPECT_EQ(map.Count(), 4);
    // a is in the map, but nothing has been cloned yet, so its entry has no clone to give.
    EXPECT_EQ(map.CloneOf(things[0]), nullptr);
    EXPECT_EQ(map.CloneOf(nullptr), nullptr);
}

TEST_F(FbxObjectClonerTest, CollectingSourcesFollowsPropertiesToTheDepthAskedAndThroughTheFilter) {
    // a <- b <- c <- d by objects; b's property draws on e's property; f is a
    // material source of b.
    ClonedThing* a = Make<ClonedThing>("a");
    ClonedThing* b = Make<ClonedThing>("b");
    ClonedThing* c = Make<ClonedThing>("c");
    ClonedThing* d = Make<ClonedThing>("d");
    ClonedThing* e = Make<ClonedThing>("e");
    Material* f = Make<Material>("f");
    Feed(b, a);
    Feed(c, b);
    Feed(d, c);
    Number(b, "In").ConnectSource(Number(e, "Out"), 0);
    Feed(f, b);
    const FbxFilterHandle objects = FbxObjectFilter::ForClass(FbxObject::ClassId);

    struct Case {
        int32_t depth;
        std::vector<FbxObject*> expected;
    };
    // Depth counts links from a: b is at 1; c, f and e are at 2; d is at 3. At depth 3, d comes
    // right after c, because each source is followed down before the next one, and e comes last
    // because object sources go before those reached through properties. Depths from 1 to 255 are
    // accepted; 0, 256 and -1 collect nothing.
    const Case cases[] = {
        {0, {}},   {1, {b}}, {2, {b, c, f, e}}, {3, {b, c, d, f, e}}, {255, {b, c, d, f, e}},
        {256, {}}, {-1, {}},
    };
    // Each case needs a new set, since objects already in the set are not counted.
    for (const Case& test : cases) {
        FbxObjectSet set;
        EXPECT_EQ(FbxCollectSourceObjects(set, a, objects, test.depth),
                  static_cast<int32_t>(test.expected.size()))
            << test.depth;
        std::vector<FbxObject*> collected;
        for (int32_t i = 0; i < set.Count(); ++i) collected.push_back(set.At(i));
        EXPECT_EQ(collected, test.expected) << test.depth;
    }

    FbxObjectSet materials;
    EXPECT_EQ(FbxCollectSourceObjects(materials, b, FbxObjectFilter::ForClass(Material::ClassId), 255), 1);
    EXPECT_TRUE(materials.Contains(f));
    FbxObjectSet none;
    EXPECT_EQ(FbxCollectSourceObjects(none, nullptr, objects, 1), 0);
    // What is in the set already is neither counted nor entered.
    FbxObjectSet seeded;
    seeded.Add(b);
    // b is the only source of a, so stopping at b also cuts off c, d, e and f, and the result is 0
    // rather than 4.
    EXPECT_EQ(FbxCollectSourceObjects(seeded, a, objects, 255), 0);
}

TEST_F(FbxObjectClonerTest, CloneObjectClonesWhatTheObjectDrawsOnAndJoinsItsDestinations) {
    FbxObject* document = MakeDocument("doc");
    ClonedThing* a = Make<ClonedThing>("a");
    ClonedThing* b = Make<ClonedThing>("b");
    ClonedThing* c = Make<ClonedThing>("c");
    ClonedThing* user = Make<ClonedThing>("user");
    Feed(b, a);
    Feed(c, b);
    Feed(a, user);
    Feed(a, document);
    const int32_t before = mManager->GetObjectCount();

    FbxCloneMap map;
    FbxObject* clone = FbxObjectCloner::CloneObject(a, &map, document);
    ASSERT_NE(clone, a);
    EXPECT_STREQ(clone->GetName(), "a");
    // The three new objects are the clones of a, b and c. The document and user are destinations,
    // so they are joined and not cloned.
    EXPECT_EQ(mManager->GetObjectCount(), before + 3);
    FbxObject* bClone = map.CloneOf(b);
    FbxObject* cClone = map.CloneOf(c);
    ASSERT_TRUE(bClone && cClone);
    EXPECT_EQ(Sources(clone), std::vector<FbxObject*>{bClone});
    EXPECT_EQ(Sources(bClone), std::vector<FbxObject*>{cClone});
    // The original's own links must be as before: the new connections belong to the clones alone.
    EXPECT_EQ(Sources(a), std::vector<FbxObject*>{b});
    // Joined the original's outside destination, once, and lives in the container.
    EXPECT_EQ(Sources(user), (std::vector<FbxObject*>{a, clone}));
    EXPECT_TRUE(document->IsSourceObject(clone));
    EXPECT_EQ(clone->FindOwningDocument(), document);

    EXPECT_EQ(FbxObjectCloner::CloneObject(nullptr, nullptr, document), nullptr);
}

// A request with both modes at 0 still yields a clone, only without links. An entry that has been
// rebuilt once is marked done, and asking again succeeds without touching the clone.
TEST_F(FbxObjectClonerTest, RequestsWithoutModesLeaveClonesUnconnectedAndDoneEntriesStayDone) {
    ClonedThing* a = Make<ClonedThing>("a");
    ClonedThing* b = Make<ClonedThing>("b");
    Feed(b, a);
    FbxObjectCloner cloner;

    FbxCloneMap bare;
    bare.Add(a, Request(0, 0));
    bare.Add(b, Request(0, 0));
    ASSERT_TRUE(cloner.CloneAndConnect(bare, nullptr));
    EXPECT_TRUE(Sources(bare.CloneOf(a)).empty());

    FbxCloneMap map;
    map.Add(a, Request(0x2, 0x1));
    map.Add(b, Request(0x2, 0x1));
    ASSERT_TRUE(cloner.CloneAndConnect(map, nullptr));
    FbxObject* clone = map.CloneOf(a);
    EXPECT_EQ(Sources(clone), std::vector<FbxObject*>{map.CloneOf(b)});
    // Breaking the link by hand shows whether the next call does any work. It reports success, yet
    // the link stays broken, because the entry was finished by CloneAndConnect.
    clone->DetachSourceObject(map.CloneOf(b));
    EXPECT_TRUE(cloner.RebuildConnections(map.Find(a), map));
    EXPECT_TRUE(Sources(clone).empty());

    // Without an entry, an object or a clone nothing can be rebuilt; a source in
    // the map without its clone fails the entry.
    EXPECT_FALSE(cloner.RebuildConnections(nullptr, map));
    EXPECT_FALSE(cloner.RemapLayerReferences(nullptr, map));
    FbxCloneMap unmade;
    unmade.Add(a, Request(0x2, 0));
    unmade.Add(b, Request(0x2, 0));
    // Here a itself has no clone yet. Below, a is given one and the call still fails, this time
    // because its source b is in the map without a clone.
    EXPECT_FALSE(cloner.RebuildConnections(unmade.Find(a), unmade));
    unmade.Find(a)->request.clone = Make<ClonedThing>("stand-in");
    EXPECT_FALSE(cloner.RebuildConnections(unmade.Find(a), unmade));
}

TEST_F(FbxObjectClonerTest, SourceModesChooseBetweenOriginalsAndClones) {
    ClonedThing* a = Make<ClonedThing>("a");
    ClonedThing* inMap = Make<ClonedThing>("in map");
    ClonedThing* outside = Make<ClonedThing>("outside");
    Feed(inMap, a);
    Feed(outside, a);
    struct Case {
        int32_t mode;
        bool cloneOfInMap;
        bool inMapItself;
        bool outsideItself;
    };
    // The source outside the map tells the modes apart. 0x1 links the clone to both originals; 0x2
    // links it to the clone of the mapped source and drops the outside one; 0x3 takes the clone
    // where there is one and the original otherwise.
    const Case cases[] = {
        {0x1, false, true, true},
        {0x2, true, false, false},
        {0x3, true, false, true},
    };
    for (const Case& test : cases) {
        FbxCloneMap map;
        map.Add(a, Request(test.mode, 0));
        map.Add(inMap, Request(test.mode, 0));
        FbxObjectCloner cloner;
        ASSERT_TRUE(cloner.CloneAndConnect(map, nullptr));
        const FbxObject* clone = map.CloneOf(a);
        EXPECT_EQ(clone->IsSourceObject(map.CloneOf(inMap)), test.cloneOfInMap) << test.mode;
        EXPECT_EQ(clone->IsSourceObject(inMap), test.inMapItself) << test.mode;
        EXPECT_EQ(clone->IsSourceObject(outside), test.outsideItself) << test.mode;
    }
}

TEST_F(FbxObjectClonerTest, PropertyLinksGoToTheClonesPropertiesAndFlagsFollowTheOriginal) {
    ClonedThing* a = Make<ClonedThing>("a");
    ClonedThing* b = Make<ClonedThing>("b");
    Number(a, "In").ConnectSource(Number(b, "Out"), 0);
    FbxCloneMap map;
    map.Add(a, Request(0x2, 0));
    map.Add(b, Request(0x2, 0));
    FbxObjectCloner cloner;
    ASSERT_TRUE(cloner.CloneAndConnect(map, nullptr));
    const FbxPropertyRef in = map.CloneOf(a)->RootProperty().FindChildByName("In", FbxNameMatch::eExact);
    ASSERT_EQ(in.GetSourcePropertyCount(), 1);
    // The link must end at the property of b's clone, not at the property of b that the original
    // is connected to.
    EXPECT_TRUE(in.GetSourcePropertyAt(0).IsSameAs(
        map.CloneOf(b)->RootProperty().FindChildByName("Out", FbxNameMatch::eExact)));

    // A clone made elsewhere takes the original's flags on the properties they share.
    Number(a, "In").SetFlag(0x10, true);
    ClonedThing* madeElsewhere = Make<ClonedThing>("a");
    const FbxPropertyRef otherIn = Number(madeElsewhere, "In");
    FbxCloneMap flags;
    flags.Add(a, Request(0x1, 0));
    // Setting the clone by hand lets RebuildConnections run on an object the cloner did not make.
    // Mode 0x1 asks for originals, so the link goes to b's own "Out" although b is not in this
    // map.
    flags.Find(a)->request.clone = madeElsewhere;
    EXPECT_FALSE(otherIn.TestFlag(0x10));
    EXPECT_TRUE(cloner.RebuildConnections(flags.Find(a), flags));
    EXPECT_TRUE(otherIn.TestFlag(0x10));
    EXPECT_TRUE(otherIn.HasSourceProperty(Number(b, "Out")));
}

// The two objects have the same destinations, a scene and its root node, connected in opposite
// order. With the scene first, the clone joins neither; with the root first, it joins the root and
// skips the scene.
TEST_F(FbxObjectClonerTest, DestinationsSkipScenesTheirRootNodesAndWhatIsCloned) {
    Scene* scene = Make<Scene>("scene");
    ClonedThing* root = Make<ClonedThing>("root");
    scene->root = root;
    ClonedThing* sceneFirst = Make<ClonedThing>("scene first");
    Feed(sceneFirst, scene);
    Feed(sceneFirst, root);
    ClonedThing* rootFirst = Make<ClonedThing>("root first");
    Feed(rootFirst, root);
    Feed(rootFirst, scene);

    FbxObject* clone = FbxObjectCloner::CloneObject(sceneFirst, nullptr, nullptr);
    ASSERT_NE(clone, sceneFirst);
    EXPECT_EQ(clone->GetDestinationObjectCount(), 0);
    clone = FbxObjectCloner::CloneObject(rootFirst, nullptr, nullptr);
    ASSERT_NE(clone, rootFirst);
    EXPECT_TRUE(root->IsSourceObject(clone));
    EXPECT_FALSE(scene->IsSourceObject(clone));

    // A property that drives two same-named properties of other objects keeps both.
    ClonedThing* driver = Make<ClonedThing>("driver");
    ClonedThing* x = Make<ClonedThing>("x");
    ClonedThing* y = Make<ClonedThing>("y");
    // Both targets are called "Weight" and differ only in their owner, so a check for existing
    // links by name alone would lose the second one.
    Number(x, "Weight").ConnectSource(Number(driver, "Out"), 0);
    Number(y, "Weight").ConnectSource(Number(driver, "Out"), 0);
    FbxObject* driverClone = FbxObjectCloner::CloneObject(driver, nullptr, nullptr);
    const FbxPropertyRef out = driverClone->RootProperty().FindChildByName("Out", FbxNameMatch::eExact);
    EXPECT_TRUE(out.HasDestinationProperty(Number(x, "Weight")));
    EXPECT_TRUE(out.HasDestinationProperty(Number(y, "Weight")));
}

// Builds one full chain: the mesh feeds the node, the skin and blend shape feed the mesh, and a
// cluster, a channel and a shape hang below them. Those five are recognised as members because the
// chain ends at a geometry.
TEST_F(FbxObjectClonerTest, DeformationMembersAreLeftToTheirGeometrysOwnClone) {
    ClonedThing* node = Make<ClonedThing>("node");
    Geometry* mesh = Make<Geometry>("mesh");
    Skin* skin = Make<Skin>("skin");
    Cluster* cluster = Make<Cluster>("cluster");
    BlendShape* blendShape = Make<BlendShape>("blend");
    BlendShapeChannel* channel = Make<BlendShapeChannel>("channel");
    Shape* shape = Make<Shape>("shape");
    Feed(mesh, node);
    Feed(skin, mesh);
    Feed(cluster, skin);
    Feed(blendShape, mesh);
    Feed(channel, blendShape);
    Feed(shape, channel);

    FbxObjectCloner cloner;
    for (FbxObject* member : std::vector<FbxObject*>{skin, cluster, blendShape, channel, shape}) {
        EXPECT_TRUE(cloner.IsDeformationMember(member)) << member->GetName();
    }
    Skin* looseSkin = Make<Skin>("loose skin");
    Cluster* looseCluster = Make<Cluster>("loose cluster");
    Shape* looseShape = Make<Shape>("loose shape");
    BlendShapeChannel* looseChannel = Make<BlendShapeChannel>("loose channel");
    // The loose shape does feed a channel, but that channel leads to no geometry, so neither is a
    // member. The class alone does not decide.
    Feed(looseShape, looseChannel);
    for (FbxObject* other :
         std::vector<FbxObject*>{looseSkin, looseCluster, looseShape, looseChannel, mesh, node}) {
        EXPECT_FALSE(cloner.IsDeformationMember(other)) << other->GetName();
    }
    EXPECT_FALSE(cloner.IsDeformationMember(nullptr));

    const int32_t before = mManager->GetObjectCount();
    // A member is not cloned on its own: CloneObject hands back the object it was given and
    // creates nothing. This is why the tests compare a result with its original to see that a
    // clone was made.
    EXPECT_EQ(FbxObjectCloner::CloneObject(skin, nullptr, nullptr), skin);
    EXPECT_EQ(mManager->GetObjectCount(), before);

    FbxCloneMap map;
    FbxObject* nodeClone = FbxObjectCloner::CloneObject(node, &map, nullptr);
    ASSERT_NE(nodeClone, node);
    FbxObject* meshClone = map.CloneOf(mesh);
    ASSERT_NE(meshClone, nullptr);
    EXPECT_EQ(Sources(nodeClone), std::vector<FbxObject*>{meshClone});
    // The mesh's clone re-made its deformers; the cloner made none of the members.
    EXPECT_EQ(CountOfClass(Skin::ClassId), 3);
    // Two are the original and the one the mesh's clone made. Skins come to three because a loose
    // one exists as well.
    EXPECT_EQ(CountOfClass(BlendShape::ClassId), 2);
    // Here, and for the channels and shapes below, two are the original and the loose one: nothing
    // below a deformer was cloned.
    EXPECT_EQ(CountOfClass(Cluster::ClassId), 2);
    EXPECT_EQ(CountOfClass(BlendShapeChannel::ClassId), 2);
    EXPECT_EQ(CountOfClass(Shape::ClassId), 2);
    // CloneOf finds these only because Geometry::Duplicate entered the new deformers in the map.
    // Their order follows the mesh's sources, skin before blend shape.
    EXPECT_EQ(Sources(meshClone), (std::vector<FbxObject*>{map.CloneOf(skin), map.CloneOf(blendShape)}));
    EXPECT_FALSE(map.Contains(cluster));
}

// The curves feed both the animated object and the layer, so the layer and stack are reached from
// the curves as destinations, not as sources. They are taken along only when the target is another
// document, since within the same one the existing layer can serve.
TEST_F(FbxObjectClonerTest, AnotherDocumentTakesTheLayersAndStacksOfCurveNodes) {
    FbxObject* home = MakeDocument("home");
    FbxObject* away = MakeDocument("away");
    ClonedThing* animated = Make<ClonedThing>("animated");
    CurveNode* curves = Make<CurveNode>("curves");
    AnimLayer* layer = Make<AnimLayer>("layer");
    AnimStack* stack = Make<AnimStack>("stack");
    Feed(animated, home);
    Feed(curves, animated);
    Feed(curves, layer);
    Feed(layer, stack);

    FbxCloneMap same;
    ASSERT_NE(FbxObjectCloner::CloneObject(animated, &same, home), animated);
    EXPECT_TRUE(same.Contains(curves));
    EXPECT_FALSE(same.Contains(layer));
    EXPECT_FALSE(same.Contains(stack));

    FbxCloneMap other;
    ASSERT_NE(FbxObjectCloner::CloneObject(animated, &other, away), animated);
    // Everything comes before what led to it: the layer and stack ahead of the curves, and the
    // curves ahead of the object that draws on them.
    EXPECT_EQ(Walk(other), (std::vector<FbxObject*>{layer, stack, curves, animated}));
    EXPECT_TRUE(away->IsSourceObject(other.CloneOf(stack)));
    EXPECT_TRUE(other.CloneOf(stack)->IsSourceObject(other.CloneOf(layer)));
}

TEST_F(FbxObjectClonerTest, SameDocumentIsSettledOnce) {
    FbxObject* home = MakeDocument("home");
    FbxObject* away = MakeDocument("away");
    ClonedThing* member = Make<ClonedThing>("member");
    ClonedThing* neighbour = Make<ClonedThing>("neighbour");
    ClonedThing* stranger = Make<ClonedThing>("stranger");
    Feed(member, home);
    Feed(neighbour, home);
    Feed(stranger, away);
    struct Case {
        const FbxObject* object;
        const FbxObject* target;
        bool same;
    };
    // The target may be a document or an object in one: neighbour shares home with member, while
    // stranger belongs to away. No target counts as the same document, but no object counts as
    // different, even when the target is missing too.
    const Case cases[] = {
        {nullptr, nullptr, false}, {member, nullptr, true},   {member, home, true},   {member, away, false},
        {member, neighbour, true}, {member, stranger, false}, {member, member, true},
    };
    for (const Case& test : cases) {
        // A new cloner for each case, because the first answer sticks.
        FbxObjectCloner cloner;
        cloner.UpdateSameDocument(test.object, test.target);
        EXPECT_EQ(cloner.IsSameDocument(), test.same) << (test.target ? test.target->GetName() : "none");
    }
    FbxObjectCloner settled;
    settled.UpdateSameDocument(member, home);
    // Asked first, this pair would give false, as in the table above. The answer from home stays.
    settled.UpdateSameDocument(member, away);
    EXPECT_TRUE(settled.IsSameDocument());
}

// The character uses arm through "LeftArm" and reference through its link property. Cloning the
// arm alone must bring along both, although neither is a source of the arm.
TEST_F(FbxObjectClonerTest, CharactersComeAlongAfterWhatTheirLinkDrawsOn) {
    ClonedThing* arm = Make<ClonedThing>("arm");
    Character* character = Make<Character>("character");
    ClonedThing* reference = Make<ClonedThing>("reference");
    character->RootProperty().FindChildByName("LeftArm", FbxNameMatch::eExact).ConnectSourceObject(arm, 0);
    character->GetCharacterLinkProperty().ConnectSourceObject(reference, 0);

    FbxObjectCloner cloner;
    FbxCloneMap map;
    FbxDynArray<FbxObject*> list;
    cloner.AddCharacterDependencies(arm, map, list);
    // The reference precedes the character, so what the link draws on is ready before the
    // character itself.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], reference);
    EXPECT_EQ(list[1], character);
    // The second call finds both already in the list and adds nothing, so the list serves as its
    // own guard against duplicates.
    cloner.AddCharacterDependencies(arm, map, list);
    EXPECT_EQ(list.Count(), 2);
    FbxDynArray<FbxObject*> none;
    map.Add(character, Request(0x2, 0));
    // With the character in the map, the fresh list stays empty: the reference is not added
    // either, as it is only reached through the character.
    cloner.AddCharacterDependencies(arm, map, none);
    EXPECT_EQ(none.Count(), 0);

    FbxCloneMap cloned;
    FbxObject* armClone = FbxObjectCloner::CloneObject(arm, &cloned, nullptr);
    FbxObject* characterClone = cloned.CloneOf(character);
    ASSERT_NE(characterClone, nullptr);
    EXPECT_TRUE(characterClone->RootProperty()
                    .FindChildByName("LeftArm", FbxNameMatch::eExact)
                    .HasSourceObject(armClone));
    EXPECT_TRUE(static_cast<Character*>(characterClone)
                    ->GetCharacterLinkProperty()
                    .HasSourceObject(cloned.CloneOf(reference)));
}

// Channel entries are replaced only by a clone of the class the channel expects; everything else
// becomes null, so a cloned geometry never points back at the original's materials.
TEST_F(FbxObjectClonerTest, LayerReferencesPointAtTheClonesOfTheirClass) {
    Geometry* mesh = Make<Geometry>("mesh");
    Material* cloned = Make<Material>("cloned");
    Material* kept = Make<Material>("kept");
    Texture* texture = Make<Texture>("texture");
    ClonedThing* impostor = Make<ClonedThing>("impostor");
    mesh->layers.resize(2);
    mesh->layers[0][FbxLayerChannelKind::eMaterial] = {cloned, kept, impostor};
    mesh->layers[0][FbxLayerChannelKind::eFirstTexture] = {texture};
    mesh->layers[1][FbxLayerChannelKind::eMaterial] = {};
    mesh->layers[1][FbxLayerChannelKind::eLastTexture] = {texture, nullptr};

    FbxCloneMap map;
    // kept is left out, so it has no clone. The modes are 0, which shows that layer references are
    // remapped even when no connections are asked for.
    for (FbxObject* object : std::vector<FbxObject*>{mesh, cloned, texture, impostor})
        map.Add(object, Request(0, 0));
    FbxObjectCloner cloner;
    ASSERT_TRUE(cloner.CloneAndConnect(map, nullptr));
    auto* meshClone = static_cast<Geometry*>(map.CloneOf(mesh));
    // The list keeps its length of three. The second place is null because kept was not cloned,
    // the third because impostor has a clone but is no material.
    EXPECT_EQ(meshClone->layers[0][FbxLayerChannelKind::eMaterial],
              (std::vector<FbxObject*>{map.CloneOf(cloned), nullptr, nullptr}));
    EXPECT_EQ(meshClone->layers[0][FbxLayerChannelKind::eFirstTexture],
              std::vector<FbxObject*>{map.CloneOf(texture)});
    EXPECT_EQ(meshClone->layers[1][FbxLayerChannelKind::eLastTexture],
              (std::vector<FbxObject*>{map.CloneOf(texture), nullptr}));
    // The original's channels are read through the same kind of block as the clone's, so this
    // checks that nothing was written to the wrong side.
    EXPECT_EQ(mesh->layers[0][FbxLayerChannelKind::eMaterial],
              (std::vector<FbxObject*>{cloned, kept, impostor}));
    EXPECT_EQ(mesh->locks, 0);
    EXPECT_EQ(meshClone->locks, 0);

    // Done entries stay as they are; a clone whose channels do not match the
    // original's, or that has no layers at all, fails.
    meshClone->layers[0][FbxLayerChannelKind::eFirstTexture] = {texture};
    // The original texture was just put into the clone by hand. A remap would replace it, so
    // finding it still there proves that the finished entry was left alone.
    EXPECT_TRUE(cloner.RemapLayerReferences(map.Find(mesh), map));
    EXPECT_EQ(meshClone->layers[0][FbxLayerChannelKind::eFirstTexture], std::vector<FbxObject*>{texture});
    struct Case {
        std::vector<Geometry::Channels> layers;
    };
    // The original has two layers, with three materials in the first. The cases are no layers at
    // all, two layers without channels, and a material channel with one item where the original
    // has three.
    const Case mismatches[] = {
        {{}},
        {{{}, {}}},
        {{{{FbxLayerChannelKind::eMaterial, {nullptr}}}, {}}},
    };
    for (const Case& test : mismatches) {
        auto* other = Make<Geometry>("other");
        other->layers = test.layers;
        map.Find(mesh)->request.clone = other;
        // Without clearing this mark the call would return true at once, as just shown, and the
        // mismatch would never be looked at.
        map.Find(mesh)->request.layersDone = false;
        EXPECT_FALSE(cloner.RemapLayerReferences(map.Find(mesh), map));
        // The last mismatch is found only after a channel could be acquired, so the zero here
        // checks that failure also gives back its locks.
        EXPECT_EQ(other->locks, 0);
        EXPECT_EQ(mesh->locks, 0);
    }
    // impostor is a plain object without the layer interface, so there is nothing on the clone's
    // side to write to and the remap fails.
    map.Find(mesh)->request.clone = impostor;
    map.Find(mesh)->request.layersDone = false;
    EXPECT_FALSE(cloner.RemapLayerReferences(map.Find(mesh), map));
    EXPECT_TRUE(cloner.RemapLayerReferences(map.Find(texture), map));
}

}  // namespace
}  // namespace vuvuvu
