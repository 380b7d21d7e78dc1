/*
 * Checks the life cycle and the lists of the object manager: the steps that start-up and shutdown
 * run, what a second manager shares with the first, and how objects and documents are listed,
 * found and torn down. Most checks compare the shared log gLog with an expected sequence. Both the
 * step trace and the teardown of the logging test classes write to it, so a test clears it just
 * before the action it measures. The test classes are registered at static initialisation, before
 * a manager exists. The fixture puts some of them in place of upper classes, then makes its
 * manager and notes how many objects start-up left.
 */
#include "vuvuvu/objects/FbxObjectManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FbxTestClasses.h"
#include "vuvuvu/base/files/FbxTmpFilePeripheral.h"
#include "vuvuvu/base/text/FbxLocalizationTable.h"
#include "vuvuvu/base/text/internal/FbxNamePool.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxManagerSteps.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"

namespace vuvuvu {
namespace {

std::vector<std::string> gLog;

// Classes of the higher subsystems that the manager treats by name, stood in by
// test classes that log their teardown and the bulk mode it ran under.
template <int Tag>
class Logged : public FbxObject {
public:
    // One handle per Tag, so the four aliases below are four separate classes to the registry
    // although they share the same code.
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<Logged>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void TearDown(bool recursive) override {
        // The entry is written before the base teardown runs, so the log holds the order in which
        // teardowns begin, with an object ahead of whatever its own teardown destroys.
        gLog.push_back(std::string(GetName()) + (GetManager()->GetBulkDestroyMode() ? " (bulk)" : ""));
        FbxObject::TearDown(recursive);
    }
};
template <int Tag>
FbxClassHandle Logged<Tag>::ClassId;

using LoggedDocument = Logged<0>;
using CharacterPose = Logged<1>;
using Evaluator = Logged<2>;
using Plain = Logged<3>;

// Registered below with a null allocator, so that a test can ask for a class that exists but
// cannot be instantiated.
FbxClassHandle gNoAllocator;

// Rows hold the addresses of handles, not their values, since a handle is filled in later, when
// the classes are registered. TestDocument has FbxCollection as its registered parent, while the
// C++ class LoggedDocument derives from FbxObject directly: a class query may call it a
// collection, but a cast to FbxCollection would be wrong.
const FbxClassRow kTestRows[] = {
    {kOwn, &CharacterPose::ClassId, "TestCharacterPose", &FbxObject::ClassId, CharacterPose::Allocate, "Pose",
     "CharacterPose", "Pose::"},
    {kOwn, &LoggedDocument::ClassId, "TestDocument", &FbxCollection::ClassId, LoggedDocument::Allocate,
     "Document", nullptr, "Document::"},
    {kOwn, &gNoAllocator, "TestNoAllocator", &FbxObject::ClassId, nullptr, nullptr, nullptr, nullptr},
    {kOwn, &Evaluator::ClassId, "TestEvaluator", &FbxObject::ClassId, Evaluator::Allocate,
     "AnimationEvaluator", nullptr, nullptr},
    {kOwn, &Plain::ClassId, "TestPlain", &FbxObject::ClassId, Plain::Allocate, "TestPlain", nullptr, nullptr},
};
const FbxClassRowSet kTestSet = {"objects-manager-test", kTestRows, {}};
// Must stay below kTestSet: objects of one file are initialised in the order of their definitions,
// so the set is complete when the registrar receives it.
const FbxTestClassRegistrar kTestRegistrar(kTestSet);

// Scope guard that records the manager's steps as "up name" or "down name" for as long as it
// lives.
struct Traced {
    Traced() {
        gLog.clear();
        // The lambda captures nothing and reaches the log as a global.
        FbxManagerSteps::SetTrace([](const char* name, bool startUp) {
            gLog.push_back(std::string(startUp ? "up " : "down ") + name);
        });
    }
    // Without this the trace would outlive the test, and later tests that expect nothing but
    // teardown entries would find step names among them.
    ~Traced() { FbxManagerSteps::SetTrace(nullptr); }
};

// Needs a process without a live manager. Only the first manager runs all eight start-up steps,
// and only the last one to go runs all fifteen shutdown steps.
TEST(FbxObjectManager, StartsAndEndsInTheFixedOrder) {
    FbxObjectManager* manager;
    {
        Traced traced;
        manager = FbxObjectManager::Create();
        EXPECT_EQ(gLog,
                  (std::vector<std::string>{"up curve key pools", "up name pool", "up content peripherals",
                                            "up private record", "up format registry", "up classes",
                                            "up data types", "up libraries"}));
        EXPECT_TRUE(FbxNamePool::Exists());
        EXPECT_NE(FbxTmpFilePeripheral::TmpFileSingleton(), nullptr);
        EXPECT_EQ(FbxDataTypeRegistry::CountDataTypes(), FbxDataTypeRegistry::kBuiltInCount);
        EXPECT_EQ(FbxObjectManager::LiveCount(), 1);
        EXPECT_FALSE(FbxObject::ClassId.IsNull());
        EXPECT_EQ(manager->FindClassByTypeAndSubtype("Collection", nullptr), FbxCollection::ClassId);
        // The libraries belong to a subsystem that adds them through its own steps: the
        // three are documents, listed as such.
        EXPECT_EQ(manager->GetDocumentCount(), 3);
        // Valid indices are 0 to 2. An index one past the end answers null.
        EXPECT_EQ(manager->GetDocumentAt(3), nullptr);
        // The three libraries are counted as documents, so the list of plain objects is still
        // empty.
        EXPECT_EQ(manager->GetObjectCount(), 0);
        EXPECT_NE(manager->GetRootLibrary(), nullptr);

        gLog.clear();
        manager->Destroy();
        // Shutdown is not start-up in reverse: the content peripherals, started after the name
        // pool, end after both the name pool and the curve key pools. Several steps, such as the
        // filter cache and the xml parser, have no start-up counterpart.
        EXPECT_EQ(gLog,
                  (std::vector<std::string>{
                      "down libraries", "down documents", "down objects", "down default evaluator",
                      "down user notifications", "down data types", "down classes", "down format registry",
                      "down private record", "down message emitter", "down name pool", "down curve key pools",
                      "down content peripherals", "down filter cache", "down xml parser"}));
    }
    // With the last manager gone the process tables are gone too, and the class handles are null
    // again, so a handle must not be used between managers.
    EXPECT_EQ(FbxObjectManager::LiveCount(), 0);
    EXPECT_FALSE(FbxNamePool::Exists());
    EXPECT_EQ(FbxTmpFilePeripheral::TmpFileSingleton(), nullptr);
    EXPECT_EQ(FbxDataTypeRegistry::CountDataTypes(), 0);
    EXPECT_TRUE(FbxObject::ClassId.IsNull());
}

TEST(FbxObjectManager, LaterManagersShareTheProcessTablesButNotTheTypeTree) {
    Traced traced;
    FbxObjectManager* first = FbxObjectManager::Create();
    gLog.clear();
    FbxObjectManager* second = FbxObjectManager::Create();
    // Three of the eight steps run again: the private record, the format registry and the
    // libraries belong to each manager, while the other five serve the whole process.
    EXPECT_EQ(gLog, (std::vector<std::string>{"up private record", "up format registry", "up libraries"}));
    EXPECT_EQ(FbxObjectManager::LiveCount(), 2);
    EXPECT_EQ(second->FindClassByName("FbxCollection"), FbxCollection::ClassId);
    // Lookup by name works through the shared registry, but lookup by type and subtype needs the
    // manager's own type tree. That tree stays empty here because the "classes" step did not run
    // for the second manager.
    EXPECT_TRUE(second->FindClassByTypeAndSubtype("Collection", nullptr).IsNull());
    EXPECT_EQ(second->GetTypeTree().Count(), 0);
    EXPECT_NE(first->GetRefPathRegistry(), second->GetRefPathRegistry());

    // The first to go is not the last: the classes stay for the second.
    gLog.clear();
    first->Destroy();
    // Eight steps instead of fifteen. The seven left out take down what the second manager still
    // uses, among them the data types, the classes and the name pool.
    EXPECT_EQ(gLog, (std::vector<std::string>{"down libraries", "down documents", "down objects",
                                              "down default evaluator", "down user notifications",
                                              "down format registry", "down private record",
                                              "down message emitter"}));
    EXPECT_FALSE(FbxCollection::ClassId.IsNull());
    // Creating an object now shows that the shared classes still work. The test does not destroy
    // it by hand, as the second manager is about to end.
    FbxCollection* collection = FbxCollection::Create(second, "still");
    ASSERT_NE(collection, nullptr);
    second->Destroy();
    EXPECT_TRUE(FbxCollection::ClassId.IsNull());
}

class FbxObjectManagerTest : public ::testing::Test {
protected:
    // A member initialiser, so the replacements are in place before SetUp creates the manager, and
    // they last until after TearDown has destroyed it.
    FbxClassStandIns mStandIns{{&FbxUpperClasses::document, &LoggedDocument::ClassId},
                               {&FbxUpperClasses::characterPose, &CharacterPose::ClassId},
                               {&FbxUpperClasses::animEvalClassic, &Evaluator::ClassId}};

    void SetUp() override {
        gLog.clear();
        mManager = FbxObjectManager::Create();
        // What the start-up steps made (the libraries, plain objects while the document
        // class is stood in for) is not the tests' business.
        mStartUpObjects = mManager->GetObjectCount();
    }
    void TearDown() override {
        // A test that ends the manager itself must set the pointer to null, or it would be
        // destroyed twice.
        if (mManager) mManager->Destroy();
    }

    // Relies on the start-up objects keeping the front of the list: if there are 3 of them, a
    // test's first object is at index 3.
    std::vector<FbxObject*> Listed() const {
        std::vector<FbxObject*> listed;
        for (int32_t i = mStartUpObjects; i < mManager->GetObjectCount(); ++i)
            listed.push_back(mManager->GetObjectAt(i));
        return listed;
    }

    int32_t Count() const { return mManager->GetObjectCount() - mStartUpObjects; }

    FbxObjectManager* mManager = nullptr;
    int32_t mStartUpObjects = 0;
};

TEST_F(FbxObjectManagerTest, CreatesByClassAndListsInCreationOrder) {
    FbxObject* a = mManager->CreateObjectOfClass(Plain::ClassId, "a");
    FbxObject* b = FbxObject::Create(mManager, "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetManager(), mManager);
    EXPECT_EQ(a->GetRuntimeClassHandle(), Plain::ClassId);
    EXPECT_EQ(b->GetRuntimeClassHandle(), FbxObject::ClassId);
    EXPECT_EQ(Listed(), (std::vector<FbxObject*>{a, b}));

    // A class without allocator makes nothing and lists nothing.
    EXPECT_EQ(mManager->CreateObjectOfClass(gNoAllocator, "clip"), nullptr);
    EXPECT_EQ(Count(), 2);

    // With a source the object takes the source's runtime class; with a container it
    // becomes one of the container's sources.
    FbxCollection* container = FbxCollection::Create(mManager, "container");
    // Makes the runtime class of the source differ from the class requested for "c", so the check
    // below can tell which of the two the new object received.
    a->SetRuntimeClassHandle(FbxObject::ClassId);
    FbxObject* c = mManager->CreateObjectOfClass(Plain::ClassId, "c", container, a);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetRuntimeClassHandle(), FbxObject::ClassId);
    EXPECT_TRUE(container->HasMember(c));
    EXPECT_EQ(FbxObject::Create(container, "d")->GetDestinationObject(0), container);
    // a, b, container, c and d. The failed creation added nothing, and a collection that is no
    // document is listed with the plain objects.
    EXPECT_EQ(Count(), 5);
}

TEST_F(FbxObjectManagerTest, DocumentsHaveTheirOwnList) {
    FbxObject* document = mManager->CreateObjectOfClass(LoggedDocument::ClassId, "document");
    FbxObject* plain = mManager->CreateObjectOfClass(Plain::ClassId, "plain");
    EXPECT_EQ(mManager->GetDocumentCount(), 1);
    EXPECT_EQ(mManager->GetDocumentAt(0), document);
    EXPECT_EQ(mManager->GetDocumentAt(1), nullptr);
    EXPECT_EQ(mManager->GetDocumentAt(-1), nullptr);
    EXPECT_EQ(Listed(), (std::vector<FbxObject*>{plain}));

    // Destroyed on its own, the document leaves the list, and the manager's end
    // does not touch it again.
    FbxObject::Destroy(document);
    EXPECT_EQ(mManager->GetDocumentCount(), 0);
    // Unregistering takes the object off the list without destroying it, which is why the same
    // pointer can be registered again below.
    mManager->UnregisterObject(plain);
    mManager->UnregisterObject(plain);  // not listed any more: nothing changes
    EXPECT_EQ(Count(), 0);
    mManager->RegisterObject(plain);
    mManager->RegisterObject(plain);  // once is enough
    EXPECT_EQ(Listed(), (std::vector<FbxObject*>{plain}));
}

TEST_F(FbxObjectManagerTest, EndsDocumentsFirstThenObjectsInListOrder) {
    mManager->CreateObjectOfClass(Plain::ClassId, "p1");
    mManager->CreateObjectOfClass(CharacterPose::ClassId, "pose");
    FbxObject* doomed = mManager->CreateObjectOfClass(Plain::ClassId, "doomed");
    mManager->CreateObjectOfClass(LoggedDocument::ClassId, "d1");
    mManager->CreateObjectOfClass(Plain::ClassId, "p2");
    mManager->CreateObjectOfClass(LoggedDocument::ClassId, "d2");
    // Destroyed before the log is cleared, so its own entry is dropped and it must not turn up
    // again when the manager ends.
    FbxObject::Destroy(doomed);
    gLog.clear();
    mManager->Destroy();
    mManager = nullptr;
    // Creation order was p1, pose, doomed, d1, p2, d2. Both documents go first, then the objects
    // in list order, and bulk mode is on for the pose alone.
    EXPECT_EQ(gLog, (std::vector<std::string>{"d1", "d2", "p1", "pose (bulk)", "p2"}));
}

TEST_F(FbxObjectManagerTest, ManyObjectsLeaveInAnyOrder) {
    std::vector<FbxObject*> made;
    for (int i = 0; i < 300; ++i) made.push_back(mManager->CreateObjectOfClass(FbxObject::ClassId, "o"));
    // Every third from the back, then reads by index see the rest in order.
    std::vector<FbxObject*> kept;
    // Indices 0, 3, 6 up to 297 go, which is 100 objects, and 200 remain in kept.
    for (int i = 0; i < 300; ++i) {
        if (i % 3 == 0) {
            FbxObject::Destroy(made[i]);
        } else {
            kept.push_back(made[i]);
        }
    }
    EXPECT_EQ(Listed(), kept);
    for (FbxObject* object : kept) EXPECT_TRUE(mManager->IsRegistered(object));
    // Destroys entries 0, 2, 4 up to 198 of kept, half of the 200, which leaves 100.
    for (size_t i = 0; i < kept.size(); i += 2) FbxObject::Destroy(kept[i]);
    EXPECT_EQ(Count(), 100);
}

TEST_F(FbxObjectManagerTest, TheRestStaysListedAndFoundWhateverOrderObjectsLeaveIn) {
    // Orders of leaving, by index of creation; the start-up objects stay in front
    // throughout, as a scene's own parts do.
    constexpr int kMade = 200;
    std::vector<std::pair<const char*, std::vector<int>>> orders(4);
    orders[0].first = "as made";
    orders[1].first = "last first";
    orders[2].first = "odd ones, then even ones";
    orders[3].first = "from the middle outwards";
    for (int i = 0; i < kMade; ++i) {
        orders[0].second.push_back(i);
        orders[1].second.push_back(kMade - 1 - i);
        // The first 100 steps give 1, 3, 5 up to 199, the next 100 give 0, 2, 4 up to 198. Like
        // the other three orders it must name every index exactly once, or an object would be
        // destroyed twice.
        orders[2].second.push_back(i < kMade / 2 ? 2 * i + 1 : 2 * (i - kMade / 2));
        // Even steps walk down from 99 and odd steps walk up from 100: 99, 100, 98, 101 and so on,
        // ending with 0 and 199.
        orders[3].second.push_back(i % 2 ? kMade / 2 + (i + 1) / 2 - 1 : kMade / 2 - 1 - i / 2);
    }
    std::vector<FbxObject*> startUp;
    for (int32_t i = 0; i < mStartUpObjects; ++i) startUp.push_back(mManager->GetObjectAt(i));
    for (const auto& [name, order] : orders) {
        SCOPED_TRACE(name);
        // Rounds after the first find the list as the last one left it.
        for (int round = 0; round < 3; ++round) {
            std::vector<FbxObject*> made;
            for (int i = 0; i < kMade; ++i)
                made.push_back(mManager->CreateObjectOfClass(Plain::ClassId, "o"));
            // Marks by creation index what has been destroyed. The pointers in made dangle from
            // then on, so kept may take only the unmarked ones.
            std::vector<bool> gone(kMade, false);
            for (int step = 0; step < kMade; ++step) {
                FbxObject::Destroy(made[order[step]]);
                gone[order[step]] = true;
                // A full comparison walks the whole list, so it runs at steps 0, 37, 74, 111, 148
                // and 185 and after the last one, when kept is empty.
                if (step % 37 != 0 && step != kMade - 1) continue;
                std::vector<FbxObject*> kept;
                for (int i = 0; i < kMade; ++i) {
                    if (!gone[i]) kept.push_back(made[i]);
                }
                for (FbxObject* object : startUp) ASSERT_TRUE(mManager->IsRegistered(object));
                for (FbxObject* object : kept) ASSERT_TRUE(mManager->IsRegistered(object));
                ASSERT_EQ(Listed(), kept);
                for (int32_t i = 0; i < mStartUpObjects; ++i) ASSERT_EQ(mManager->GetObjectAt(i), startUp[i]);
            }
            // Each round must end with nothing but the start-up objects, because the next one
            // builds on this list.
            ASSERT_EQ(Count(), 0);
        }
    }
}

TEST_F(FbxObjectManagerTest, DefaultEvaluatorIsMadeOnceAsASystemObject) {
    FbxObject* evaluator = mManager->GetDefaultEvaluator();
    ASSERT_NE(evaluator, nullptr);
    EXPECT_STREQ(evaluator->GetName(), "VuvUvuDefaultEvaluator");
    EXPECT_TRUE(evaluator->HasObjectFlags(FbxObject::eSystem));
    EXPECT_EQ(mManager->GetDefaultEvaluator(), evaluator);
    // The evaluator was not among the start-up objects, and it is listed once after two calls: the
    // first made it, the second returned the same one.
    EXPECT_EQ(Listed(), (std::vector<FbxObject*>{evaluator}));
}

TEST_F(FbxObjectManagerTest, LocalizedTextFallsBackToTheDefaultThenTheId) {
    EXPECT_STREQ(mManager->LookupLocalizedText("key", "fallback"), "fallback");
    EXPECT_STREQ(mManager->LookupLocalizedText("key", nullptr), "key");
    FbxObject* object = FbxObject::Create(mManager, "o");
    EXPECT_STREQ(object->TranslateText("key", nullptr).Text(), "key");

    FbxLocalizationTable* table = FbxLocalizationTable::Create();
    mManager->AddLocalizationTable(table);
    // The table has no text for the key, so having a table changes nothing and the fallback still
    // answers.
    EXPECT_STREQ(mManager->LookupLocalizedText("key", "fallback"), "fallback");
    // The test destroys the table itself, so it first takes it away from the manager, which would
    // otherwise be left holding a destroyed table.
    mManager->RemoveLocalizationTable(table);
    FbxLocalizationTable::Destroy(table);
}

TEST_F(FbxObjectManagerTest, SceneReferencesAreSystemObjects) {
    FbxObject* reference = FbxObject::Create(mManager, "ref");
    mManager->AddSceneReference(reference);
    EXPECT_EQ(mManager->GetSceneReferenceCount(), 1);
    EXPECT_EQ(mManager->GetSceneReferenceAt(0), reference);
    EXPECT_EQ(mManager->GetSceneReferenceAt(1), nullptr);
    EXPECT_TRUE(reference->HasObjectFlags(FbxObject::eSystem));
}

TEST_F(FbxObjectManagerTest, CollectionMembersStayAliveWhenRemoved) {
    FbxCollection* collection = FbxCollection::Create(mManager, "c");
    collection->RemoveAllMembers();  // nothing to do
    FbxObject* a = FbxObject::Create(mManager, "a");
    FbxObject* b = mManager->CreateObjectOfClass(Plain::ClassId, "b");
    EXPECT_TRUE(collection->AttachMember(a));
    EXPECT_TRUE(collection->AttachMember(b));
    EXPECT_EQ(collection->GetMemberCount(), 2);
    EXPECT_EQ(collection->GetMember(1), b);

    // Selected beforehand to show that clearing the selection of all members leaves the
    // collection's own flag alone.
    collection->SetObjectFlags(FbxObject::eSelected, true);
    collection->SetAllMembersSelected(true);
    EXPECT_TRUE(a->IsSelectedFlagSet() && b->IsSelectedFlagSet());
    collection->SetAllMembersSelected(false);
    EXPECT_FALSE(a->IsSelectedFlagSet() || b->IsSelectedFlagSet());
    EXPECT_TRUE(collection->IsSelectedFlagSet());

    EXPECT_TRUE(collection->DetachMember(a));
    EXPECT_FALSE(collection->HasMember(a));
    EXPECT_FALSE(collection->HasMember(nullptr));
    collection->RemoveAllMembers();
    EXPECT_EQ(collection->GetMemberCount(), 0);
    // The collection, a and b: detaching a member or removing all of them undoes connections and
    // destroys no object.
    EXPECT_EQ(Count(), 3);

    // Destroyed recursively, a collection takes its members with it.
    collection->AttachMember(b);
    // Only b was attached again, so b goes with the collection, while a, no longer a member,
    // survives.
    FbxObject::Destroy(collection, true);
    EXPECT_EQ(Listed(), (std::vector<FbxObject*>{a}));
}

}  // namespace
}  // namespace vuvuvu
