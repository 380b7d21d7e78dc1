#include "vuvuvu/objects/FbxObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxTestClasses.h"
#include "vuvuvu/base/files/FbxTmpFilePeripheral.h"
#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/text/internal/FbxNamePool.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"

namespace vuvuvu {
namespace {

std::vector<std::string> gTornDown;
std::vector<bool> gDeclaredFirst;
// "name:type" plus "d" when asked of the destination, "s" when asked of the source.
std::vector<std::string> gConnectionEvents;
std::vector<std::string> gPropertyEvents;
// What a TestObject does on hearing a property event of this type: answer
// false, or stop hearing any (clear its initialised flag) and agree.
enum class PropertyEventAction { eAgree, eRefuse, eStopListening };
FbxPropertyEventType gActOn = FbxPropertyEventType::eBeforeSet;
PropertyEventAction gAction = PropertyEventAction::eAgree;
const FbxObject* gRefuser = nullptr;
FbxConnectionEventType gRefusedType = FbxConnectionEventType::eAskConnect;
// The object whose handler destroys gVictim (itself too) on hearing gDestroyOn.
const FbxObject* gDestroyer = nullptr;
FbxObject* gVictim = nullptr;
FbxConnectionEventType gDestroyOn = FbxConnectionEventType::eAskConnect;

// An object class of the test's own, one C++ class per registered class name:
// it logs its teardown and declares a "Url" string and a "Weight" number.
template <int Tag>
class TestObject : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestObject>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override {
        gDeclaredFirst.push_back(firstInstance);
        FbxPropertyTable& table = *GetPropertyTable();
        mHeldRoot = FbxPropertyRef(&table, 0);
        mUrl = table.FindChild(0, "Url", nullptr, FbxNameMatch::eExact);
        if (mUrl < 0) mUrl = table.AddCodedChild(0, "Url", FbxValueType::String);
        mWeight = table.FindChild(0, "Weight", nullptr, FbxNameMatch::eExact);
        const bool fresh = mWeight < 0;
        if (fresh) mWeight = table.AddCodedChild(0, "Weight", FbxValueType::Number);
        if (firstInstance || fresh) {
            // Through the handle, as classes declare: no event reaches a half-built object.
            const double weight = 0.5;
            FbxPropertyRef(&table, mWeight).SetValueTyped(&weight, FbxValueType::Number, false);
            table.SetFlags(mWeight, eFbxPropertyDeclared, true);
            table.SetFlags(mUrl, eFbxPropertyDeclared, true);
        }
    }
    void TearDown(bool recursive) override {
        gTornDown.emplace_back(GetName());
        FbxObject::TearDown(recursive);
    }
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override {
        gConnectionEvents.push_back(std::string(GetName()) + ":" +
                                    std::to_string(static_cast<int>(event.type)) +
                                    (event.kind == FbxConnectionEventKind::eOfSource ? "s" : "d"));
        if (gRefuser == this && event.type == gRefusedType) return false;
        if (gDestroyer == this && event.type == gDestroyOn) {
            FbxObject* victim = gVictim;
            gDestroyer = nullptr;
            FbxObject::Destroy(victim);
            if (victim == this) return true;
        }
        return FbxObject::OnConnectionEvent(event);
    }
    bool OnPropertyEvent(FbxPropertyEventType type, const FbxPropertyRef& property) override {
        gPropertyEvents.push_back(std::string(GetName()) + ":" + property.GetNameText() + ":" +
                                  std::to_string(static_cast<int>(type)));
        if (type == gActOn && gAction == PropertyEventAction::eRefuse) return false;
        if (type == gActOn && gAction == PropertyEventAction::eStopListening)
            SetObjectFlags(eInitialized, false);
        return FbxObject::OnPropertyEvent(type, property);
    }
    double Weight() const {
        double weight = -1;
        GetPropertyTable()->GetValue(mWeight, &weight, FbxValueType::Number);
        return weight;
    }
    bool SetWeight(double weight) {
        return WeightProperty().SetValueTyped(&weight, FbxValueType::Number, true);
    }
    FbxPropertyRef WeightProperty() const { return FbxPropertyRef(GetPropertyTable(), mWeight); }
    // A handle that lives inside the object, as the declared properties of real classes do.
    const FbxPropertyRef& HeldRoot() const { return mHeldRoot; }

private:
    FbxPropertyRef mHeldRoot;
    int32_t mUrl = -1;
    int32_t mWeight = -1;
};
template <int Tag>
FbxClassHandle TestObject<Tag>::ClassId;

using SceneObject = TestObject<0>;
using Node = TestObject<1>;
using Attribute = TestObject<2>;
using Skeleton = TestObject<3>;
using Deformer = TestObject<4>;
using Thing = TestObject<5>;
using Document = TestObject<6>;
using Implementation = TestObject<7>;

// Bulky content that can be handed to a peripheral: a text.
class Heavy : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<Heavy>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    bool WriteContent(FbxUserStream& stream) const override {
        const uint32_t length = static_cast<uint32_t>(payload.size());
        return stream.Write(&length, 4) == 4 && stream.Write(payload.data(), length) == length;
    }
    bool ReadContent(FbxUserStream& stream) override {
        uint32_t length = 0;
        if (stream.Read(&length, 4) != 4 || length > 1024) return false;
        payload.assign(length, '\0');
        return stream.Read(payload.data(), length) == length;
    }
    void ClearContent() override { payload.clear(); }

    std::string payload;
};
FbxClassHandle Heavy::ClassId;

// A document that keeps its objects' content in a peripheral of its own.
class StoreDocument : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxPeripheral* store;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<StoreDocument>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxPeripheral* GetPeripheral() const override { return store; }
};
FbxClassHandle StoreDocument::ClassId;
FbxPeripheral* StoreDocument::store = nullptr;

// A Thing whose class declares the connection event types it acts on at each end
// it owns, and otherwise behaves as a Thing.
template <uint8_t AsSource, uint8_t AsDestination>
class DeclaredThing : public TestObject<5> {
public:
    static FbxClassHandle ClassId;
    using TestObject<5>::TestObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<DeclaredThing>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override {
        return TestObject<5>::OnConnectionEvent(event);
    }
    static constexpr FbxHeardConnectionEvents<DeclaredThing> kHeardConnectionEvents{AsSource, AsDestination};
};
template <uint8_t AsSource, uint8_t AsDestination>
FbxClassHandle DeclaredThing<AsSource, AsDestination>::ClassId;

constexpr uint8_t kLastStages =
    FbxEventBit(FbxConnectionEventType::eConnecting) | FbxEventBit(FbxConnectionEventType::eDisconnecting);
constexpr uint8_t kAfterChange =
    FbxEventBit(FbxConnectionEventType::eConnected) | FbxEventBit(FbxConnectionEventType::eDisconnected);

// A Thing whose class hears only the stages just before a change: the asks are
// told to no one, so the change follows the stage it hears directly.
using LastStageThing = DeclaredThing<kLastStages, kLastStages>;

// Every property's peers in list order, as "owner.property" names.
std::string PeersOf(const FbxPropertyRef& property) {
    std::string peers;
    for (int32_t i = 0; i < property.CountSources(); ++i) {
        const FbxPropertyRef peer = property.GetSource(i);
        peers += std::string(" <") + peer.GetOwner()->GetName() + "." + peer.GetNameText();
    }
    for (int32_t i = 0; i < property.CountDestinations(); ++i) {
        const FbxPropertyRef peer = property.GetDestination(i);
        peers += std::string(" >") + peer.GetOwner()->GetName() + "." + peer.GetNameText();
    }
    return peers;
}

// A Thing whose class hears only the stages after a change, as most classes do:
// nothing runs between the start of a disconnect and the change itself. On a
// disconnect it also logs its root's peers as it finds them then.
class QuietThing : public TestObject<5> {
public:
    static FbxClassHandle ClassId;
    using TestObject<5>::TestObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<QuietThing>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override {
        if (event.type == FbxConnectionEventType::eDisconnected)
            gConnectionEvents.push_back(std::string(GetName()) + PeersOf(RootProperty()));
        return TestObject<5>::OnConnectionEvent(event);
    }
    static constexpr FbxHeardConnectionEvents<QuietThing> kHeardConnectionEvents{kAfterChange, kAfterChange};
};
FbxClassHandle QuietThing::ClassId;

// A Thing whose class acts on the changes only as the owner of the destination,
// as a document does for its members.
using MemberKeeper = DeclaredThing<0, kAfterChange>;

// A Thing whose class has a joining rule of its own: it logs the documents it is
// asked to join, then joins as any object does.
std::vector<std::string> gJoins;
class JoinLogger : public TestObject<5> {
public:
    static FbxClassHandle ClassId;
    using TestObject<5>::TestObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<JoinLogger>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    bool SetOwnerDocument(FbxObject* document) override {
        gJoins.emplace_back(document ? document->GetName() : "-");
        return TestObject<5>::SetOwnerDocument(document);
    }
};
FbxClassHandle JoinLogger::ClassId;

// FbxObject <- FbxCollection <- FbxDocument <- FbxScene; FbxObject <- FbxNode,
// FbxNodeAttribute <- FbxSkeleton, FbxDeformer, Thing; the layers above are told
// these classes stand for theirs.
class FbxObjectTest : public ::testing::Test {
protected:
    FbxClassStandIns mStandIns{{&FbxUpperClasses::document, &Document::ClassId},
                               {&FbxUpperClasses::scene, &SceneObject::ClassId},
                               {&FbxUpperClasses::node, &Node::ClassId},
                               {&FbxUpperClasses::nodeAttribute, &Attribute::ClassId},
                               {&FbxUpperClasses::deformer, &Deformer::ClassId},
                               {&FbxUpperClasses::implementation, &Implementation::ClassId}};

    void SetUp() override {
        FbxNamePool::Create();
        gTornDown.clear();
        gDeclaredFirst.clear();
        gConnectionEvents.clear();
        gPropertyEvents.clear();
        gAction = PropertyEventAction::eAgree;
        gJoins.clear();
        gRefuser = nullptr;
        gDestroyer = nullptr;
        gVictim = nullptr;
        FbxObject::ClassId =
            mRegistry.AddClassRecord(mTypes, "FbxObject", FbxClassHandle(), FbxObject::Allocate, "Object");
        FbxObject::ClassId.SetNamePrefix("");
        mCollection =
            mRegistry.AddClassRecord(mTypes, "FbxCollection", FbxObject::ClassId, nullptr, "Collection");
        Document::ClassId =
            mRegistry.AddClassRecord(mTypes, "FbxDocument", mCollection, Document::Allocate, "Document");
        SceneObject::ClassId =
            mRegistry.AddClassRecord(mTypes, "FbxScene", Document::ClassId, SceneObject::Allocate, "Scene");
        Heavy::ClassId =
            mRegistry.AddClassRecord(mTypes, "Heavy", FbxObject::ClassId, Heavy::Allocate, "Heavy");
        StoreDocument::ClassId = mRegistry.AddClassRecord(mTypes, "StoreDocument", Document::ClassId,
                                                          StoreDocument::Allocate, "Store");
        Implementation::ClassId = mRegistry.AddClassRecord(mTypes, "FbxImplementation", FbxObject::ClassId,
                                                           Implementation::Allocate, "Impl");
        Node::ClassId =
            mRegistry.AddClassRecord(mTypes, "FbxNode", FbxObject::ClassId, Node::Allocate, "Model");
        Node::ClassId.SetNamePrefix("Model::");
        Attribute::ClassId = mRegistry.AddClassRecord(mTypes, "FbxNodeAttribute", FbxObject::ClassId,
                                                      Attribute::Allocate, "NodeAttribute");
        Skeleton::ClassId = mRegistry.AddClassRecord(mTypes, "FbxSkeleton", Attribute::ClassId,
                                                     Skeleton::Allocate, "NodeAttribute", "LimbNode");
        Deformer::ClassId = mRegistry.AddClassRecord(mTypes, "FbxDeformer", FbxObject::ClassId,
                                                     Deformer::Allocate, "Deformer");
        Thing::ClassId =
            mRegistry.AddClassRecord(mTypes, "Thing", FbxObject::ClassId, Thing::Allocate, "Thing");
        LastStageThing::ClassId = mRegistry.AddClassRecord(mTypes, "LastStageThing", Thing::ClassId,
                                                           LastStageThing::Allocate, "Thing");
        JoinLogger::ClassId =
            mRegistry.AddClassRecord(mTypes, "JoinLogger", Thing::ClassId, JoinLogger::Allocate, "Thing");
        QuietThing::ClassId =
            mRegistry.AddClassRecord(mTypes, "QuietThing", Thing::ClassId, QuietThing::Allocate, "Thing");
        MemberKeeper::ClassId =
            mRegistry.AddClassRecord(mTypes, "MemberKeeper", Thing::ClassId, MemberKeeper::Allocate, "Thing");
    }
    void TearDown() override {
        // Latest first: a scene made early would take its members with it.
        for (auto it = mLive.rbegin(); it != mLive.rend(); ++it) FbxObject::Destroy(*it);
        FbxObjectFilterCache::Destroy();
        mRegistry.UnregisterClasses();
        FbxObject::ClassId.Reset();
    }

    // Made by class, as the manager makes them; the test destroys what it keeps.
    template <typename T>
    T* Make(const char* name, const FbxObject* source = nullptr) {
        FbxObject* object = T::ClassId.Instantiate(nullptr, name, source);
        object->SetRuntimeClassHandle(T::ClassId);
        return static_cast<T*>(object);
    }
    template <typename T>
    T* Keep(const char* name, const FbxObject* source = nullptr) {
        T* object = Make<T>(name, source);
        mLive.push_back(object);
        return object;
    }
    void Forget(FbxObject* object) { std::erase(mLive, object); }

    FbxClassRegistry mRegistry;
    FbxClassTypeTree mTypes;
    FbxClassHandle mCollection;
    std::vector<FbxObject*> mLive;
};

TEST_F(FbxObjectTest, ConstructionSetsFlagsLockAndConsecutiveIds) {
    Thing* first = Keep<Thing>("first");
    Thing* second = Keep<Thing>(nullptr);
    EXPECT_EQ(second->GetUniqueIdRef(), first->GetUniqueIdRef() + 1);
    EXPECT_STREQ(second->GetName(), "");
    // Savable and content loaded from the constructor, initialised from the allocator.
    EXPECT_EQ(first->GetObjectFlags(), 0x25u);
    EXPECT_TRUE(first->IsContentLoaded());
    EXPECT_TRUE(first->IsContentLocked());
    EXPECT_EQ(first->UnlockContent(), 0);
    EXPECT_EQ(first->UnlockContent(), 0);
    EXPECT_EQ(first->LockContent(), 1);

    first->SetObjectFlags(FbxObject::eSelected | FbxObject::eSystem, true);
    EXPECT_TRUE(first->IsSelectedFlagSet());
    first->SetSelectedFlag(false);
    EXPECT_FALSE(first->IsSelectedFlagSet());
    // Any of the bits answers true.
    EXPECT_TRUE(first->HasObjectFlags(FbxObject::eSelected | FbxObject::eSystem));
    EXPECT_FALSE(first->HasObjectFlags(FbxObject::eBeingCloned));
    // Without a document there is no peripheral to take the content.
    EXPECT_EQ(first->UnloadContent(), FbxContentResult::eFailed);
    EXPECT_TRUE(first->IsContentLoaded());
}

TEST_F(FbxObjectTest, NamesWithNamespacesAndPrefixes) {
    Node* node = Keep<Node>("ns:Cube");
    EXPECT_STREQ(node->GetInitialName(), "ns:Cube");
    EXPECT_STREQ(node->GetNameWithPrefix().Text(), "Model::ns:Cube");
    EXPECT_STREQ(node->GetNamePrefix().Text(), "Model::");
    EXPECT_STREQ(node->GetNameWithoutPrefix().Text(), "ns:Cube");  // no namespace set
    node->SetNameSpacePrefix("ns");
    EXPECT_STREQ(node->NamespacePrefixString().Text(), "ns");
    EXPECT_STREQ(node->GetNameWithoutPrefix().Text(), "Cube");
    node->SetCurrentName("a:ns:b");
    // The first occurrence goes, then the first character of what is left.
    EXPECT_STREQ(node->GetNameWithoutPrefix().Text(), "::b");
    EXPECT_STREQ(node->GetInitialName(), "ns:Cube");
    node->SetName("Sphere");
    EXPECT_STREQ(node->GetInitialName(), "Sphere");
    EXPECT_STREQ(node->GetNameString().Text(), "Sphere");

    node->SetNameSpacePrefix("outer:inner");
    FbxDynArray<FbxCharString*> parts;
    node->SplitNamespacePrefix(parts, ':');
    ASSERT_EQ(parts.Count(), 2);
    EXPECT_STREQ(parts[0]->Text(), "inner");
    EXPECT_STREQ(parts[1]->Text(), "outer");
    for (FbxCharString* part : parts) FbxDelete(part);
    parts.Free();

    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"Model::Cube", "Cube"}, {"Cube", "Cube"}, {"a::b::c", "b::c"}, {"::", ""}, {"x:y", "x:y"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(RemoveNameSpacePrefix(c.text), c.expected) << c.text;
        EXPECT_STREQ(RemoveNameSpacePrefixFromString(c.text).Text(), c.expected) << c.text;
    }
}

TEST_F(FbxObjectTest, ClassQueriesAndTypeName) {
    Skeleton* bone = Keep<Skeleton>("bone");
    Node* node = Keep<Node>("node");
    Node* other = Keep<Node>("other");
    EXPECT_TRUE(bone->RuntimeClassInherits(Attribute::ClassId));
    EXPECT_FALSE(node->RuntimeClassInherits(Attribute::ClassId));
    EXPECT_FALSE(bone->IsRuntimeClassDifferent());
    bone->SetRuntimeClassHandle(Attribute::ClassId);
    EXPECT_TRUE(bone->IsRuntimeClassDifferent());
    EXPECT_STREQ(Keep<Skeleton>("b2")->GetTypeNameText().Text(), "LimbNode");
    EXPECT_TRUE(node->SameClassAs(*other));
    EXPECT_FALSE(node->SameClassAs(*node));
    EXPECT_FALSE(node->SameClassAs(*bone));
}

TEST_F(FbxObjectTest, ClassTemplateLivesFromFirstInstanceToLastTeardown) {
    Thing* a = Make<Thing>("a");
    Thing* b = Make<Thing>("b");
    EXPECT_EQ(gDeclaredFirst, (std::vector<bool>{true, false}));
    ASSERT_NE(Thing::ClassId.TemplateTable(), nullptr);
    EXPECT_EQ(Thing::ClassId.InstanceCount(), 2);
    // The default lives in the class template and reaches both.
    EXPECT_EQ(b->Weight(), 0.5);
    EXPECT_TRUE(a->SetWeight(2.0));
    EXPECT_EQ(b->Weight(), 0.5);
    EXPECT_EQ(a->GetTemplateSourceObject(), nullptr);

    FbxObject::Destroy(a);
    EXPECT_NE(Thing::ClassId.TemplateTable(), nullptr);
    FbxObject::Destroy(b);
    EXPECT_EQ(Thing::ClassId.TemplateTable(), nullptr);
    EXPECT_EQ(Thing::ClassId.InstanceCount(), 0);

    Thing* c = Keep<Thing>("c");
    EXPECT_EQ(gDeclaredFirst, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(c->Weight(), 0.5);
}

// Lets the next `allowed` allocations through and fails the rest, until the scope ends.
class FbxObjectAllocationLimit {
public:
    explicit FbxObjectAllocationLimit(int allowed) : mBefore(FbxGetMemoryHandlers()) {
        FbxSetMemoryHandlers(
            {&testing::CountedMalloc, mBefore.calloc, &testing::CountedRealloc, mBefore.free});
        testing::gAllocationsLeft = allowed;
    }
    ~FbxObjectAllocationLimit() { FbxSetMemoryHandlers(mBefore); }

private:
    FbxMemoryHandlers mBefore;
};

// An allocation that fails anywhere on the way to a built object takes the
// half-made object with it (leak detection sees what stays behind), and its
// count on the class with it; the first object of a class builds the class
// template on the way, which goes too.
TEST_F(FbxObjectTest, FailedAllocationWhileBuildingLeavesNothingBehind) {
    for (const bool firstOfClass : {true, false}) {
        SCOPED_TRACE(firstOfClass ? "first object of the class" : "class template already there");
        // A first object made and gone beforehand leaves made what outlasts objects,
        // and a failed attempt takes its names out of the pool again: every attempt
        // allocates alike, so each allocation fails in one of them.
        // A name too long for the name record's own room takes a block: one more
        // allocation to fail after the object's.
        constexpr const char* kName = "made with a long name";
        FbxObject::Destroy(Make<Thing>(kName));
        ASSERT_EQ(Thing::ClassId.TemplateTable(), nullptr);
        FbxObject* earlier = firstOfClass ? nullptr : Make<Thing>("earlier");
        const int32_t instances = Thing::ClassId.InstanceCount();
        const int32_t names = FbxNamePool::Count();
        FbxObject* made = nullptr;
        int failures = 0;
        for (int allowed = 0; !made && allowed < 1000; ++allowed) {
            FbxObjectAllocationLimit limit(allowed);
            try {
                made = Thing::ClassId.Instantiate(nullptr, kName, nullptr);
            } catch (const std::bad_alloc&) {
                ++failures;
                EXPECT_EQ(Thing::ClassId.InstanceCount(), instances) << "allowed " << allowed;
                EXPECT_EQ(FbxNamePool::Count(), names) << "allowed " << allowed;
                if (firstOfClass) {
                    EXPECT_EQ(Thing::ClassId.TemplateTable(), nullptr) << "allowed " << allowed;
                }
            }
        }
        ASSERT_NE(made, nullptr);
        EXPECT_GT(failures, 1);
        EXPECT_EQ(Thing::ClassId.InstanceCount(), instances + 1);
        FbxObject::Destroy(made);
        FbxObject::Destroy(earlier);
        EXPECT_EQ(Thing::ClassId.TemplateTable(), nullptr);
    }
}

TEST_F(FbxObjectTest, ObjectMadeFromSourceStartsWithItsFlagsAndValues) {
    Thing* source = Keep<Thing>("source");
    source->SetObjectFlags(FbxObject::eSelected, true);
    source->SetObjectFlags(FbxObject::eSavable, false);
    EXPECT_TRUE(source->SetWeight(3.0));
    Thing* made = Keep<Thing>("made", source);
    EXPECT_EQ(made->GetObjectFlags(), source->GetObjectFlags());
    EXPECT_EQ(made->GetTemplateSourceObject(), source);
    EXPECT_EQ(made->Weight(), 3.0);
    EXPECT_TRUE(source->SetWeight(4.0));
    EXPECT_EQ(made->Weight(), 4.0);
    EXPECT_TRUE(made->SetWeight(1.0));
    EXPECT_EQ(source->Weight(), 4.0);

    // A source of an unrelated class is ignored: the class template serves.
    Node* node = Keep<Node>("node", source);
    EXPECT_EQ(node->GetTemplateSourceObject(), nullptr);
    EXPECT_FALSE(node->IsSelectedFlagSet());
}

// An object's table lives inside the object and may be the template of other
// objects' tables: whichever goes first, the others keep reading their values
// and handles of the gone one's properties answer invalid.
TEST_F(FbxObjectTest, ObjectTablesServingAsTemplatesEndInAnyOrder) {
    for (const bool sourceFirst : {true, false}) {
        SCOPED_TRACE(sourceFirst ? "source first" : "instances first");
        Thing* source = Make<Thing>("source");
        EXPECT_TRUE(source->SetWeight(3.0));
        Thing* made = Make<Thing>("made", source);
        Thing* below = Make<Thing>("below", made);
        ASSERT_EQ(below->GetPropertyTable()->GetTemplate(), made->GetPropertyTable());
        EXPECT_TRUE(made->ConnectToDestination(below));
        const FbxPropertyRef sourceWeight = source->WeightProperty();
        const FbxPropertyRef madeWeight = made->WeightProperty();
        const FbxPropertyRef belowWeight = below->WeightProperty();

        std::vector<Thing*> order{source, made, below};
        if (!sourceFirst) std::reverse(order.begin(), order.end());
        for (size_t gone = 0; gone < order.size(); ++gone) {
            FbxObject::Destroy(order[gone]);
            for (size_t left = gone + 1; left < order.size(); ++left) {
                EXPECT_EQ(order[left]->Weight(), 3.0) << order[left]->GetName();
            }
        }
        for (const FbxPropertyRef& handle : {sourceWeight, madeWeight, belowWeight}) {
            EXPECT_FALSE(handle.IsValid());
            EXPECT_EQ(handle.GetDouble(), 0.0);
        }
    }
}

TEST_F(FbxObjectTest, CopyAndDuplicate) {
    Thing* original = Keep<Thing>("ns:Original");
    original->SetNameSpacePrefix("ns");
    original->SetCurrentName("ns:Current");
    EXPECT_TRUE(original->SetWeight(7.0));

    Thing* copy = Keep<Thing>("copy");
    copy->CopyFrom(*original);
    EXPECT_STREQ(copy->GetName(), "ns:Current");
    EXPECT_STREQ(copy->GetInitialName(), "ns:Original");
    EXPECT_STREQ(copy->NamespacePrefixString().Text(), "ns");
    Node* node = Keep<Node>("node");
    node->CopyFrom(*original);  // another class: nothing
    EXPECT_STREQ(node->GetName(), "node");
    original->CopyFrom(*original);
    EXPECT_STREQ(original->GetName(), "ns:Current");

    Thing* container = Keep<Thing>("container");
    FbxObject* same = original->Duplicate(FbxObject::CloneType::eSameClass, container, nullptr);
    ASSERT_NE(same, nullptr);
    mLive.push_back(same);
    EXPECT_EQ(same->GetClassHandle(), Thing::ClassId);
    EXPECT_STREQ(same->GetName(), "ns:Current");
    EXPECT_EQ(same->GetTemplateSourceObject(), nullptr);
    EXPECT_TRUE(container->IsSourceObject(same));

    FbxObject* instance = original->Duplicate(FbxObject::CloneType::eFromInstance, nullptr, nullptr);
    ASSERT_NE(instance, nullptr);
    mLive.push_back(instance);
    EXPECT_EQ(instance->GetTemplateSourceObject(), original);
    EXPECT_EQ(static_cast<Thing*>(instance)->Weight(), 7.0);

    EXPECT_EQ(original->Duplicate(static_cast<FbxObject::CloneType>(2), nullptr, nullptr), nullptr);
}

// An object that others instance goes without memory: they read on what they read
// through it, before and after, and its connections go with it. An instance gone
// first changes nothing.
TEST_F(FbxObjectTest, AnInstancedObjectGoesWithoutMemory) {
    Thing* original = Make<Thing>("original");
    ASSERT_TRUE(original->SetWeight(7.0));
    Thing* early = Make<Thing>("early", original);
    Thing* instance = Keep<Thing>("instance", original);
    Thing* container = Keep<Thing>("container");
    ASSERT_TRUE(container->AttachSourceObject(original));
    EXPECT_EQ(instance->Weight(), 7.0);
    ASSERT_TRUE(original->SetWeight(8.0));
    EXPECT_EQ(instance->Weight(), 8.0);
    FbxObject::Destroy(early);
    {
        FbxObjectAllocationLimit none(0);
        FbxObject::Destroy(original);
    }
    EXPECT_EQ(instance->Weight(), 8.0);
    EXPECT_EQ(container->GetSourceObjectCount(), 0);
    ASSERT_TRUE(instance->SetWeight(3.0));
    EXPECT_EQ(instance->Weight(), 3.0);
}

TEST_F(FbxObjectTest, UserDataAndUrl) {
    Thing* thing = Keep<Thing>("thing");
    int keyA = 0, keyB = 0, value1 = 0, value2 = 0;
    EXPECT_EQ(thing->GetUserData(&keyA), nullptr);
    thing->SetUserData(&keyA, &value1);
    thing->SetUserData(&keyB, &value2);
    thing->SetUserData(&keyA, &value2);
    EXPECT_EQ(thing->GetUserDataCount(), 2);
    EXPECT_EQ(thing->GetUserData(&keyA), &value2);
    EXPECT_EQ(thing->GetUserData(&keyB), &value2);

    EXPECT_STREQ(thing->GetUrlValue().Text(), "");
    EXPECT_TRUE(thing->SetUrlValue("file:///a.fbx"));
    EXPECT_STREQ(thing->GetUrlValue().Text(), "file:///a.fbx");

    FbxObject* plain = FbxObject::Create(static_cast<FbxObjectManager*>(nullptr), "plain");
    ASSERT_NE(plain, nullptr);
    mLive.push_back(plain);
    EXPECT_EQ(plain->GetRuntimeClassHandle(), FbxObject::ClassId);
    EXPECT_STREQ(plain->GetUrlValue().Text(), "");
    EXPECT_FALSE(plain->SetUrlValue("x"));
    // Without a manager there is no container to make the object in.
    EXPECT_EQ(FbxObject::Create(thing, "inside"), nullptr);
    EXPECT_STREQ(plain->TranslateText("id", "default").Text(), "default");
    EXPECT_STREQ(plain->TranslateText("id", nullptr).Text(), "id");
}

TEST_F(FbxObjectTest, DestroyingANodeDestroysOnlyItsUnsharedAttribute) {
    Node* left = Make<Node>("left");
    Node* right = Keep<Node>("right");
    Skeleton* own = Make<Skeleton>("own");
    Attribute* shared = Keep<Attribute>("shared");
    Thing* other = Keep<Thing>("other");
    Deformer* deformer = Make<Deformer>("deformer");
    left->AttachSourceObject(own);
    left->AttachSourceObject(shared);
    right->AttachSourceObject(shared);
    left->AttachSourceObject(other);
    left->AttachSourceObject(deformer);

    FbxObject::Destroy(left);
    EXPECT_EQ(gTornDown, (std::vector<std::string>{"left", "own", "deformer"}));
    EXPECT_EQ(shared->GetDestinationObjectCount(), 1);
    EXPECT_EQ(shared->GetDestinationObject(0), right);
    EXPECT_EQ(other->GetDestinationObjectCount(), 0);

    // Recursion does not take a shared attribute either.
    Node* third = Make<Node>("third");
    third->AttachSourceObject(shared);
    EXPECT_EQ(shared->GetDestinationObjectCount(), 2);
    FbxObject::Destroy(third, true);
    EXPECT_EQ(shared->GetDestinationObject(0), right);
    // The last node using it takes it along.
    Forget(right);
    Forget(shared);
    FbxObject::Destroy(right);
    EXPECT_EQ(gTornDown.back(), "shared");
}

TEST_F(FbxObjectTest, TeardownDestroysFromTheFrontAndFollowsTheRecursiveFlag) {
    SceneObject* scene = Make<SceneObject>("scene");
    Node* root = Make<Node>("root");
    Node* child = Make<Node>("child");
    Thing* loose = Make<Thing>("loose");
    Skeleton* bone = Make<Skeleton>("bone");
    scene->AttachSourceObject(root);
    scene->AttachSourceObject(child);
    scene->AttachSourceObject(loose);
    scene->AttachSourceObject(bone);
    root->AttachSourceObject(child);
    child->AttachSourceObject(bone);
    // The root node takes the child node only when destroying recursively: the
    // scene destroys it in list order here.
    FbxObject::Destroy(scene);
    EXPECT_EQ(gTornDown, (std::vector<std::string>{"scene", "root", "child", "bone", "loose"}));

    gTornDown.clear();
    Thing* holder = Make<Thing>("holder");
    Thing* kept = Keep<Thing>("kept");
    Thing* part = Make<Thing>("part");
    holder->AttachSourceObject(kept);
    FbxObject::Destroy(holder);
    EXPECT_EQ(gTornDown, (std::vector<std::string>{"holder"}));
    EXPECT_EQ(kept->GetDestinationObjectCount(), 0);
    holder = Make<Thing>("holder");
    holder->AttachSourceObject(part);
    FbxObject::Destroy(holder, true);
    EXPECT_EQ(gTornDown, (std::vector<std::string>{"holder", "holder", "part"}));
}

// A dying object takes its links apart as disconnecting each peer of its root
// from the last would, whichever peers hear the stages before the change: the
// same events in the same order, every list as its owner finds it on hearing,
// and every peer's lists left in the same order, with a peer connected twice on
// either side, a peer's other property, and a peer whose list is long.
TEST_F(FbxObjectTest, TeardownLeavesWhatDisconnectingEachPeerLeaves) {
    std::string results[2];
    for (const bool destroy : {false, true}) {
        gConnectionEvents.clear();
        QuietThing* dying = Make<QuietThing>("dying");
        QuietThing* a = Make<QuietThing>("a");
        QuietThing* b = Make<QuietThing>("b");
        Thing* loud = Make<Thing>("loud");
        QuietThing* hub = Make<QuietThing>("hub");
        std::vector<FbxObject*> peers{a, b, loud, hub};
        for (int i = 0; i < 24; ++i) {
            peers.push_back(Make<QuietThing>(("m" + std::to_string(i)).c_str()));
            hub->AttachSourceObject(peers.back());
            if (i == 3 || i == 11 || i == 17) hub->RootProperty().ConnectSourceObject(dying, 0);
        }
        const FbxPropertyRef root = dying->RootProperty();
        root.ConnectSourceObject(a, 0);
        root.ConnectSourceObject(loud, 0);
        root.ConnectSourceObject(a, 1);
        root.ConnectSource(b->WeightProperty(), 0);
        root.ConnectSourceObject(b, 0);
        root.ConnectDestination(a->WeightProperty(), 0);
        root.ConnectDestinationObject(loud, 0);
        root.ConnectDestinationObject(a, 0);
        gConnectionEvents.clear();

        if (destroy) {
            FbxObject::Destroy(dying);
        } else {
            for (int32_t i = root.CountSources() - 1; i >= 0; --i) root.DisconnectSource(root.GetSource(i));
            for (int32_t i = root.CountDestinations() - 1; i >= 0; --i)
                root.DisconnectDestination(root.GetDestination(i));
            FbxObject::Destroy(dying);
        }
        std::string& result = results[destroy];
        for (const std::string& event : gConnectionEvents) result += event + " ";
        for (FbxObject* peer : peers) {
            result += "\n" + std::string(peer->GetName()) + ":" + PeersOf(peer->RootProperty());
            if (peer == a || peer == b) result += PeersOf(static_cast<QuietThing*>(peer)->WeightProperty());
        }
        for (auto it = peers.rbegin(); it != peers.rend(); ++it) FbxObject::Destroy(*it);
    }
    EXPECT_NE(results[0].find("dying:5d"), std::string::npos);
    EXPECT_EQ(results[1], results[0]);
}

// A dying object's lists of one or two entries come apart on the spot: each case
// puts the twin somewhere else in the peer's list (last, before another entry
// that then moves, in a block, in an indexed list) or repeats a pair.
TEST_F(FbxObjectTest, TeardownOfShortListsLeavesWhatDisconnectingEachPeerLeaves) {
    using Setup = void (*)(const FbxPropertyRef& dying, FbxObject* a, FbxObject* b, FbxObject* hub);
    const Setup cases[] = {
        [](const FbxPropertyRef& dying, FbxObject* a, FbxObject* b, FbxObject*) {
            dying.ConnectSourceObject(a, 0);
            b->AttachSourceObject(a);
            dying.ConnectDestinationObject(b, 0);
        },
        [](const FbxPropertyRef& dying, FbxObject* a, FbxObject* b, FbxObject*) {
            dying.ConnectSourceObject(a, 0);
            b->AttachSourceObject(a);
            dying.ConnectDestinationObject(b, 0);
            b->AttachSourceObject(a);
        },
        [](const FbxPropertyRef& dying, FbxObject* a, FbxObject*, FbxObject* hub) {
            dying.ConnectDestinationObject(hub, 0);
            dying.ConnectSourceObject(a, 0);
            for (int i = 0; i < 4; ++i) a->RootProperty().ConnectDestinationObject(hub, 0);
        },
        [](const FbxPropertyRef& dying, FbxObject* a, FbxObject*, FbxObject*) {
            dying.ConnectSourceObject(a, 0);
            dying.ConnectSourceObject(a, 1);
            dying.ConnectDestinationObject(a, 0);
        },
    };
    for (const Setup& setup : cases) {
        std::string results[2];
        for (const bool destroy : {false, true}) {
            QuietThing* dying = Make<QuietThing>("dying");
            QuietThing* a = Make<QuietThing>("a");
            QuietThing* b = Make<QuietThing>("b");
            QuietThing* hub = Make<QuietThing>("hub");
            std::vector<FbxObject*> peers{a, b, hub};
            for (int i = 0; i < 20; ++i) {
                peers.push_back(Make<QuietThing>(("m" + std::to_string(i)).c_str()));
                hub->AttachSourceObject(peers.back());
            }
            const FbxPropertyRef root = dying->RootProperty();
            setup(root, a, b, hub);
            gConnectionEvents.clear();
            if (!destroy) {
                for (int32_t i = root.CountSources() - 1; i >= 0; --i)
                    root.DisconnectSource(root.GetSource(i));
                for (int32_t i = root.CountDestinations() - 1; i >= 0; --i)
                    root.DisconnectDestination(root.GetDestination(i));
            }
            FbxObject::Destroy(dying);
            // The twins of the entries that moved still find their pairs.
            b->DetachSourceObject(a);
            hub->DetachSourceObject(a);
            std::string& result = results[destroy];
            for (const std::string& event : gConnectionEvents) result += event + " ";
            for (FbxObject* peer : peers)
                result += "\n" + std::string(peer->GetName()) + ":" + PeersOf(peer->RootProperty());
            for (auto it = peers.rbegin(); it != peers.rend(); ++it) FbxObject::Destroy(*it);
        }
        EXPECT_NE(results[0].find("dying:"), std::string::npos);
        EXPECT_EQ(results[1], results[0]);
    }
}

TEST_F(FbxObjectTest, ClassFilterAcceptsAndRejectsRealObjects) {
    Thing* holder = Keep<Thing>("holder");
    Node* node = Keep<Node>("node");
    Skeleton* bone = Keep<Skeleton>("bone");
    Attribute* attribute = Keep<Attribute>("attribute");
    holder->AttachSourceObject(node);
    holder->AttachSourceObject(bone);
    holder->AttachSourceObject(attribute);

    FbxFilterHandle attributes = FbxObjectFilter::ForClass(Attribute::ClassId);
    FbxPropertyTable& table = *holder->GetPropertyTable();
    FbxLinkFilter* face = attributes->LinkFace();
    ASSERT_EQ(table.GetSourceCount(0, face), 2);
    EXPECT_EQ(table.GetSourceAt(0, 0, face)->Table()->GetOwner(), bone);
    EXPECT_EQ(table.GetSourceAt(0, 1, face)->Table()->GetOwner(), attribute);

    // The runtime class decides.
    node->SetRuntimeClassHandle(Attribute::ClassId);
    Thing* late = Keep<Thing>("late");
    holder->AttachSourceObject(late);
    EXPECT_EQ(table.GetSourceCount(0, face), 2);
    Node* posing = Keep<Node>("posing");
    posing->SetRuntimeClassHandle(Skeleton::ClassId);
    holder->AttachSourceObject(posing);
    EXPECT_EQ(table.GetSourceCount(0, face), 3);
    EXPECT_EQ(table.GetSourceCount(0, FbxObjectFilter::ForClass(Node::ClassId)->LinkFace()), 0);
}

TEST_F(FbxObjectTest, ConnectAndDisconnectTellBothOwnersSourceFirst) {
    Thing* a = Keep<Thing>("a");
    Thing* b = Keep<Thing>("b");
    EXPECT_TRUE(gPropertyEvents.empty());

    EXPECT_TRUE(a->AttachSourceObject(b));
    EXPECT_EQ(gConnectionEvents, (std::vector<std::string>{"b:0d", "a:0d", "b:1d", "a:1d", "b:2d", "a:2d"}));
    gConnectionEvents.clear();
    EXPECT_TRUE(a->DetachSourceObject(b));
    EXPECT_EQ(gConnectionEvents, (std::vector<std::string>{"b:3d", "a:3d", "b:4d", "a:4d", "b:5d", "a:5d"}));
    gConnectionEvents.clear();
    EXPECT_TRUE(b->ConnectToDestination(a));
    EXPECT_EQ(gConnectionEvents, (std::vector<std::string>{"b:0s", "a:0s", "b:1s", "a:1s", "b:2s", "a:2s"}));
    EXPECT_TRUE(a->IsSourceObject(b));

    // A refusal at the ask stage stops everything; the destination is not asked
    // when the source refuses.
    gConnectionEvents.clear();
    Thing* c = Keep<Thing>("c");
    gRefuser = c;
    EXPECT_FALSE(a->AttachSourceObject(c));
    EXPECT_EQ(gConnectionEvents, (std::vector<std::string>{"c:0d"}));
    EXPECT_FALSE(a->IsSourceObject(c));
    gRefuser = a;
    gRefusedType = FbxConnectionEventType::eAskDisconnect;
    gConnectionEvents.clear();
    EXPECT_FALSE(a->DetachSourceObject(b));
    EXPECT_EQ(gConnectionEvents, (std::vector<std::string>{"b:3d", "a:3d"}));
    EXPECT_TRUE(a->IsSourceObject(b));
    gRefuser = nullptr;

    // Teardown disconnects what it does not destroy, last first.
    a->AttachSourceObject(c);
    gConnectionEvents.clear();
    Forget(a);
    FbxObject::Destroy(a);
    EXPECT_EQ(gConnectionEvents, (std::vector<std::string>{"c:3d", "a:3d", "c:4d", "a:4d", "c:5d", "a:5d",
                                                           "b:3d", "a:3d", "b:4d", "a:4d", "b:5d", "a:5d"}));
}

// A plain object's class acts on "connected" only, so it is not called for the
// other stages; the owner at the other end, whose handler is its own, still hears
// all six, in both directions.
TEST_F(FbxObjectTest, OwnHandlerHearsEveryStageBesideAnObjectThatHearsFew) {
    Thing* thing = Keep<Thing>("thing");
    FbxObject* plain = Keep<FbxObject>("plain");
    for (const bool asSource : {true, false}) {
        EXPECT_FALSE(plain->HearsConnectionEventAs(FbxConnectionEventType::eAskConnect, asSource));
        EXPECT_EQ(plain->HearsConnectionEventAs(FbxConnectionEventType::eConnected, asSource), asSource);
    }

    EXPECT_TRUE(thing->AttachSourceObject(plain));
    EXPECT_TRUE(thing->DetachSourceObject(plain));
    EXPECT_TRUE(plain->AttachSourceObject(thing));
    EXPECT_TRUE(plain->DetachSourceObject(thing));
    EXPECT_EQ(gConnectionEvents, (std::vector<std::string>{"thing:0d", "thing:1d", "thing:2d", "thing:3d",
                                                           "thing:4d", "thing:5d", "thing:0d", "thing:1d",
                                                           "thing:2d", "thing:3d", "thing:4d", "thing:5d"}));
}

// A class that acts as the destination's owner only is not called as the source's,
// unless it owns both ends: a connection between two of its own properties reaches
// it once for each end, as it would with no declaration.
TEST_F(FbxObjectTest, AClassHearingAsOneEndIsCalledAsThatEndOrWhenItOwnsBoth) {
    Thing* thing = Keep<Thing>("thing");
    MemberKeeper* keeper = Keep<MemberKeeper>("keeper");
    EXPECT_TRUE(keeper->AttachSourceObject(thing));
    EXPECT_TRUE(thing->AttachSourceObject(keeper));
    EXPECT_TRUE(keeper->DetachSourceObject(thing));
    EXPECT_TRUE(thing->DetachSourceObject(keeper));
    EXPECT_EQ(gConnectionEvents,
              (std::vector<std::string>{"thing:0d", "thing:1d", "thing:2d", "keeper:2d", "thing:0d",
                                        "thing:1d", "thing:2d", "thing:3d", "thing:4d", "thing:5d",
                                        "keeper:5d", "thing:3d", "thing:4d", "thing:5d"}));
    gConnectionEvents.clear();
    EXPECT_TRUE(keeper->HeldRoot().ConnectSource(keeper->WeightProperty(), 0));
    EXPECT_TRUE(keeper->HeldRoot().DisconnectSource(keeper->WeightProperty()));
    EXPECT_EQ(gConnectionEvents,
              (std::vector<std::string>{"keeper:2d", "keeper:2d", "keeper:5d", "keeper:5d"}));
}

// A handler may destroy either end, its own object included, at any stage: the
// call reaches nothing of the gone object and answers as a failed one, unless the
// connection was already made or undone. The call goes through a handle held in
// one of the objects, which may be the one destroyed.
TEST_F(FbxObjectTest, ConnectionHandlerMayDestroyEitherEnd) {
    using Type = FbxConnectionEventType;
    const struct {
        bool connect;
        Type stage;
        bool answer;
    } cases[] = {
        {true, Type::eAskConnect, false},     {true, Type::eConnecting, false},
        {true, Type::eConnected, true},       {false, Type::eAskDisconnect, false},
        {false, Type::eDisconnecting, false}, {false, Type::eDisconnected, true},
    };
    for (const auto& c : cases) {
        for (const bool sourceDestroys : {true, false}) {
            for (const bool destroysItself : {true, false}) {
                for (const bool askedOfDestination : {true, false}) {
                    SCOPED_TRACE(
                        ::testing::Message()
                        << "stage " << static_cast<int>(c.stage)
                        << (sourceDestroys ? " source" : " destination")
                        << (destroysItself ? " destroys itself" : " destroys the other")
                        << (askedOfDestination ? ", asked of the destination" : ", asked of the source"));
                    Thing* destination = Make<Thing>("destination");
                    Thing* source = Make<Thing>("source");
                    if (!c.connect) {
                        ASSERT_TRUE(destination->AttachSourceObject(source));
                    }
                    Thing* destroyer = sourceDestroys ? source : destination;
                    Thing* survivor = (sourceDestroys == destroysItself) ? destination : source;
                    gDestroyer = destroyer;
                    gVictim = destroysItself ? destroyer : (sourceDestroys ? destination : source);
                    gDestroyOn = c.stage;
                    gTornDown.clear();

                    bool answer = false;
                    if (askedOfDestination) {
                        answer = c.connect ? destination->HeldRoot().ConnectSourceObject(source, 0)
                                           : destination->HeldRoot().DisconnectSourceObject(source);
                    } else {
                        answer = c.connect ? source->HeldRoot().ConnectDestinationObject(destination, 0)
                                           : source->HeldRoot().DisconnectDestinationObject(destination);
                    }
                    EXPECT_EQ(answer, c.answer);
                    EXPECT_EQ(gDestroyer, nullptr) << "the handler never ran";
                    EXPECT_EQ(gTornDown.size(), 1u);
                    EXPECT_EQ(survivor->RootProperty().CountSources(), 0);
                    EXPECT_EQ(survivor->RootProperty().CountDestinations(), 0);
                    gDestroyer = nullptr;
                    FbxObject::Destroy(survivor);
                }
            }
        }
    }
}

// With the asks heard by neither owner, a handler of the stage just before the
// change may still destroy an end: the change is not made and the call fails.
TEST_F(FbxObjectTest, HandlerOfTheOnlyStageBeforeTheChangeMayDestroyAnEnd) {
    using Type = FbxConnectionEventType;
    for (const bool connect : {true, false}) {
        for (const bool destroysItself : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << (connect ? "connect" : "disconnect")
                         << (destroysItself ? ", destroys itself" : ", destroys the other"));
            LastStageThing* destination = Make<LastStageThing>("destination");
            FbxObject* source = Make<FbxObject>("source");
            if (!connect) {
                ASSERT_TRUE(destination->AttachSourceObject(source));
            }
            for (const bool asSource : {true, false}) {
                EXPECT_FALSE(destination->HearsConnectionEventAs(
                    connect ? Type::eAskConnect : Type::eAskDisconnect, asSource));
            }
            FbxObject* survivor = destroysItself ? source : static_cast<FbxObject*>(destination);
            gDestroyer = destination;
            gVictim = destroysItself ? static_cast<FbxObject*>(destination) : source;
            gDestroyOn = connect ? Type::eConnecting : Type::eDisconnecting;
            EXPECT_FALSE(connect ? destination->HeldRoot().ConnectSourceObject(source, 0)
                                 : destination->HeldRoot().DisconnectSourceObject(source));
            EXPECT_EQ(gDestroyer, nullptr) << "the handler never ran";
            EXPECT_EQ(survivor->RootProperty().CountSources(), 0);
            EXPECT_EQ(survivor->RootProperty().CountDestinations(), 0);
            FbxObject::Destroy(survivor);
        }
    }
}

TEST_F(FbxObjectTest, PropertyEventsReachOnlyInitialisedObjects) {
    Thing* thing = Keep<Thing>("thing");
    EXPECT_TRUE(gPropertyEvents.empty());
    EXPECT_TRUE(thing->SetWeight(2.0));
    EXPECT_EQ(thing->Weight(), 2.0);
    EXPECT_EQ(gPropertyEvents, (std::vector<std::string>{"thing:Weight:0", "thing:Weight:1"}));
    thing->SetObjectFlags(FbxObject::eInitialized, false);
    EXPECT_TRUE(thing->SetWeight(3.0));
    EXPECT_EQ(gPropertyEvents.size(), 2u);
}

// The owner's answer before a write decides whether it happens, its answer after
// is the write's result; an owner that stops listening before the write hears
// nothing after it.
TEST_F(FbxObjectTest, PropertyEventHandlersDecideAWriteAndItsResult) {
    using Type = FbxPropertyEventType;
    using Action = PropertyEventAction;
    struct Case {
        const char* name;
        Type actOn;
        Action action;
        bool answer;
        double weightAfter;
        std::vector<std::string> events;
    } const cases[] = {
        {"agreed", Type::eBeforeSet, Action::eAgree, true, 2.0, {"thing:Weight:0", "thing:Weight:1"}},
        {"refused before", Type::eBeforeSet, Action::eRefuse, false, 0.5, {"thing:Weight:0"}},
        {"refused after", Type::eValueSet, Action::eRefuse, false, 2.0, {"thing:Weight:0", "thing:Weight:1"}},
        {"stops listening before", Type::eBeforeSet, Action::eStopListening, true, 2.0, {"thing:Weight:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Thing* thing = Keep<Thing>("thing");
        gPropertyEvents.clear();
        gActOn = c.actOn;
        gAction = c.action;
        EXPECT_EQ(thing->SetWeight(2.0), c.answer);
        gAction = Action::eAgree;
        EXPECT_EQ(thing->Weight(), c.weightAfter);
        EXPECT_EQ(gPropertyEvents, c.events);
    }
}

// A plain object's class acts on no property event, so none calls it; a class
// with a handler of its own still hears all three, reads included.
TEST_F(FbxObjectTest, PropertyEventsSkipObjectsWhoseClassIgnoresThem) {
    FbxObject* plain = Keep<FbxObject>("plain");
    Thing* thing = Keep<Thing>("thing");
    using Type = FbxPropertyEventType;
    for (const Type type : {Type::eBeforeSet, Type::eValueSet, Type::eBeforeGet}) {
        EXPECT_FALSE(plain->HearsPropertyEvent(type));
        EXPECT_TRUE(thing->HearsPropertyEvent(type));
    }
    EXPECT_TRUE(thing->SetWeight(2.0));
    double weight = 0.0;
    EXPECT_TRUE(thing->WeightProperty().GetValueTyped(&weight, FbxValueType::Number));
    EXPECT_EQ(weight, 2.0);
    EXPECT_EQ(gPropertyEvents,
              (std::vector<std::string>{"thing:Weight:0", "thing:Weight:1", "thing:Weight:2"}));
}

TEST_F(FbxObjectTest, ObjectsJoinTheDocumentTheyAreConnectedTo) {
    SceneObject* scene = Keep<SceneObject>("scene");
    Node* node = Keep<Node>("node");
    Attribute* attribute = Keep<Attribute>("attribute");
    Thing* detail = Keep<Thing>("detail");
    node->AttachSourceObject(attribute);
    // A source of one of the node's properties below the root joins as well.
    const FbxPropertyRef weight = static_cast<Node*>(node)->WeightProperty();
    ASSERT_TRUE(weight.ConnectSourceObject(detail, 0));
    EXPECT_EQ(node->FindOwningDocument(), nullptr);

    scene->AttachSourceObject(node);
    EXPECT_EQ(node->FindOwningDocument(), scene);
    EXPECT_EQ(node->GetScene(), scene);
    EXPECT_EQ(attribute->FindOwningDocument(), scene);
    EXPECT_EQ(detail->FindOwningDocument(), scene);

    // Connected to a member, a new object joins its document.
    Thing* late = Keep<Thing>("late");
    node->AttachSourceObject(late);
    EXPECT_EQ(late->FindOwningDocument(), scene);

    // One document at a time: another one changes nothing.
    Document* other = Keep<Document>("other");
    late->SetOwnerDocument(other);
    EXPECT_EQ(late->FindOwningDocument(), scene);
    EXPECT_FALSE(other->IsSourceObject(late));
    late->SetOwnerDocument(nullptr);
    EXPECT_EQ(late->FindOwningDocument(), nullptr);

    EXPECT_EQ(other->FindRootDocument(), other);
    EXPECT_EQ(late->FindRootDocument(), nullptr);
    scene->SetOwnerDocument(other);
    EXPECT_EQ(node->FindRootDocument(), other);
    EXPECT_EQ(scene->FindRootDocument(), other);
}

// Connected once more while it has a document, an object joins it again only to
// bring along sources that have none; a class with its own joining rule is asked
// every time.
TEST_F(FbxObjectTest, ConnectingAMemberAgainStillJoinsWhatTheRuleWouldJoin) {
    SceneObject* scene = Keep<SceneObject>("scene");
    Node* node = Keep<Node>("node");
    Thing* holder = Keep<Thing>("holder");
    Thing* source = Keep<Thing>("source");
    scene->AttachSourceObject(node);
    scene->AttachSourceObject(holder);
    holder->AttachSourceObject(source);
    ASSERT_EQ(source->FindOwningDocument(), scene);
    source->SetOwnerDocument(nullptr);
    ASSERT_EQ(source->FindOwningDocument(), nullptr);
    node->AttachSourceObject(holder);
    EXPECT_EQ(source->FindOwningDocument(), scene);

    JoinLogger* logger = Keep<JoinLogger>("logger");
    scene->AttachSourceObject(logger);
    node->AttachSourceObject(logger);
    EXPECT_EQ(gJoins, (std::vector<std::string>{"scene", "scene"}));
    EXPECT_EQ(logger->FindOwningDocument(), scene);
}

TEST_F(FbxObjectTest, CopyCarriesPropertiesAndResetRestoresClassDefaults) {
    Thing* original = Keep<Thing>("original");
    EXPECT_TRUE(original->SetWeight(9.0));
    FbxPropertyTable& table = *original->GetPropertyTable();
    const int32_t extra = table.AddCodedChild(0, "Extra", FbxValueType::Integer);
    const int32_t inner = table.AddCodedChild(extra, "Inner", FbxValueType::String);
    const int32_t link = table.AddCodedChild(0, "Link", FbxValueType::Reference);
    const int32_t count = 42;
    const FbxCharString text("deep");
    ASSERT_TRUE(table.SetValue(extra, &count, FbxValueType::Integer, false));
    ASSERT_TRUE(table.SetValue(inner, &text, FbxValueType::String, false));
    ASSERT_GE(link, 0);

    Thing* copy = Keep<Thing>("copy");
    EXPECT_FALSE(copy->HasSamePropertyValues(*original));
    copy->CopyFrom(*original);
    EXPECT_EQ(copy->Weight(), 9.0);
    const FbxPropertyRef copyRoot = copy->RootProperty();
    const FbxPropertyRef copiedExtra = copyRoot.FindChildByName("Extra", FbxNameMatch::eExact);
    ASSERT_TRUE(copiedExtra.IsValid());
    int32_t copiedCount = 0;
    EXPECT_TRUE(copiedExtra.GetValueTyped(&copiedCount, FbxValueType::Integer));
    EXPECT_EQ(copiedCount, 42);
    EXPECT_STREQ(copiedExtra.FindChildByName("Inner", FbxNameMatch::eExact).GetStringValue().Text(), "deep");
    EXPECT_FALSE(copyRoot.FindChildByName("Link", FbxNameMatch::eExact).IsValid());
    // The reference property was not copied, so the counts differ.
    EXPECT_FALSE(copy->HasSamePropertyValues(*original));
    Thing* second = Keep<Thing>("second");
    second->CopyFrom(*copy);
    EXPECT_TRUE(second->HasSamePropertyValues(*copy));
    EXPECT_TRUE(second->SetWeight(1.0));
    EXPECT_FALSE(second->HasSamePropertyValues(*copy));
    EXPECT_FALSE(copy->HasSamePropertyValues(*Keep<Node>("node")));

    original->ResetPropertiesToClassDefaults();
    EXPECT_EQ(original->Weight(), 0.5);
}

// A reset goes by id where it can; whatever the instance and its template hold, it
// must leave the same table as copying the template's tree by name.
TEST_F(FbxObjectTest, ResetLeavesWhatCopyingTheTemplateTreeLeaves) {
    using TemplateChange = void (*)(FbxPropertyTable & classTemplate);
    using ObjectChange = void (*)(Thing & object, const FbxPropertyTable& classTemplate);
    struct Case {
        const char* what;
        TemplateChange changeTemplate;  // once, for both objects
        ObjectChange changeObject;      // on each object
    };
    const Case cases[] = {
        {"a changed value", nullptr, [](Thing& object, const FbxPropertyTable&) { object.SetWeight(9.0); }},
        {"a value set back to the default", nullptr,
         [](Thing& object, const FbxPropertyTable&) {
             object.SetWeight(9.0);
             object.SetWeight(0.5);
         }},
        {"an own property", nullptr,
         [](Thing& object, const FbxPropertyTable&) {
             FbxPropertyTable& table = *object.GetPropertyTable();
             const int32_t extra = table.AddCodedChild(0, "Extra", FbxValueType::Integer);
             const int32_t count = 7;
             table.SetValue(extra, &count, FbxValueType::Integer, false);
             object.SetWeight(2.0);
         }},
        {"a default that equals nothing",
         [](FbxPropertyTable& classTemplate) {
             const double notANumber = std::numeric_limits<double>::quiet_NaN();
             const int32_t id = classTemplate.FindChild(0, "Weight", nullptr, FbxNameMatch::eExact);
             classTemplate.SetValue(id, &notANumber, FbxValueType::Number, false);
         },
         nullptr},
        {"two template children of one name",
         [](FbxPropertyTable& classTemplate) {
             const int32_t twin = classTemplate.AddCodedChild(0, "Weight", FbxValueType::Number);
             const double value = 3.0;
             classTemplate.SetValue(twin, &value, FbxValueType::Number, false);
         },
         [](Thing& object, const FbxPropertyTable&) { object.SetWeight(4.0); }},
        {"a child under a reference",
         [](FbxPropertyTable& classTemplate) {
             const int32_t link = classTemplate.AddCodedChild(0, "Link", FbxValueType::Reference);
             classTemplate.AddCodedChild(link, "Under", FbxValueType::Number);
         },
         [](Thing& object, const FbxPropertyTable& classTemplate) {
             const int32_t under =
                 classTemplate.FindByPath(0, "Link|Under", nullptr, FbxNameMatch::eExact, "|");
             const double value = 3.0;
             object.GetPropertyTable()->SetValue(under, &value, FbxValueType::Number, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Thing* reset = Make<Thing>("reset");
        Thing* copied = Make<Thing>("copied");
        FbxPropertyTable* classTemplate = Thing::ClassId.TemplateTable();
        ASSERT_NE(classTemplate, nullptr);
        if (c.changeTemplate) c.changeTemplate(*classTemplate);
        if (c.changeObject) {
            c.changeObject(*reset, *classTemplate);
            c.changeObject(*copied, *classTemplate);
        }
        reset->ResetPropertiesToClassDefaults();
        FbxObject::CopyPropertyTree(copied->RootProperty(), FbxPropertyRef(classTemplate, 0));

        // Side by side in creation order: properties an object added itself have
        // other ids in the other object.
        const FbxPropertyTable& mine = *reset->GetPropertyTable();
        const FbxPropertyTable& theirs = *copied->GetPropertyTable();
        EXPECT_EQ(mine.GetEntryCount(), theirs.GetEntryCount());
        int32_t other = theirs.NextId(0);
        for (int32_t id = mine.NextId(0); id != -1; id = mine.NextId(id), other = theirs.NextId(other)) {
            ASSERT_NE(other, -1);
            ASSERT_STREQ(mine.GetName(id), theirs.GetName(other));
            EXPECT_EQ(mine.GetValueSource(id, FbxPropertyLookupDepth::eShallow),
                      theirs.GetValueSource(other, FbxPropertyLookupDepth::eShallow))
                << mine.GetName(id);
            if (mine.GetValueType(id) != FbxValueType::Number) continue;
            double mineValue = 0.0;
            double theirValue = 0.0;
            mine.GetValue(id, &mineValue, FbxValueType::Number);
            theirs.GetValue(other, &theirValue, FbxValueType::Number);
            EXPECT_TRUE(mineValue == theirValue || (mineValue != mineValue && theirValue != theirValue))
                << mine.GetName(id);
        }
        EXPECT_EQ(other, -1);
        FbxObject::Destroy(reset);
        FbxObject::Destroy(copied);
    }
}

TEST_F(FbxObjectTest, DefaultImplementationMustAlreadyBeADestination) {
    Thing* thing = Keep<Thing>("thing");
    Implementation* chosen = Keep<Implementation>("chosen");
    Implementation* loose = Keep<Implementation>("loose");
    Thing* plainDestination = Keep<Thing>("plain");
    chosen->AttachSourceObject(thing);
    plainDestination->AttachSourceObject(thing);
    EXPECT_EQ(thing->CountImplementations(nullptr), 1);
    EXPECT_EQ(thing->ImplementationAt(0, nullptr), chosen);
    EXPECT_EQ(thing->ImplementationAt(1, nullptr), nullptr);
    FbxFilterHandle things = FbxObjectFilter::ForClass(Thing::ClassId);
    EXPECT_EQ(thing->CountImplementations(things.Get()), 0);

    EXPECT_FALSE(thing->ChooseDefaultImplementation(loose));
    EXPECT_EQ(thing->GetDefaultImplementation(), nullptr);
    EXPECT_TRUE(thing->ChooseDefaultImplementation(chosen));
    EXPECT_FALSE(thing->ChooseDefaultImplementation(loose));
    EXPECT_EQ(thing->GetDefaultImplementation(), chosen);
}

TEST_F(FbxObjectTest, ContentGoesToTheDocumentsPeripheralAndComesBack) {
    FbxTmpFilePeripheral store;
    StoreDocument::store = &store;
    StoreDocument* document = Keep<StoreDocument>("document");
    Heavy* heavy = Keep<Heavy>("heavy");
    heavy->payload = "forty-two bytes of vertex data, more or less";
    Heavy* loose = Keep<Heavy>("loose");
    EXPECT_EQ(loose->UnloadContent(), FbxContentResult::eFailed);  // no document, no peripheral

    document->AttachSourceObject(heavy);
    ASSERT_EQ(heavy->GetPeripheral(), &store);
    // A second holder keeps the content in memory.
    EXPECT_EQ(heavy->LoadContent(), FbxContentResult::eAlready);
    EXPECT_EQ(heavy->UnloadContent(), FbxContentResult::eFailed);
    EXPECT_TRUE(heavy->IsContentLoaded());
    EXPECT_EQ(heavy->UnloadContent(), FbxContentResult::eDone);
    EXPECT_FALSE(heavy->IsContentLoaded());
    EXPECT_TRUE(heavy->payload.empty());
    EXPECT_EQ(heavy->UnloadContent(), FbxContentResult::eAlready);

    EXPECT_EQ(heavy->LoadContent(), FbxContentResult::eDone);
    EXPECT_TRUE(heavy->IsContentLoaded());
    EXPECT_TRUE(heavy->IsContentLocked());
    EXPECT_EQ(heavy->payload, "forty-two bytes of vertex data, more or less");
    StoreDocument::store = nullptr;
}

}  // namespace
}  // namespace vuvuvu
