/*
 * Checks that object filters are shared through a cache, count their holders exactly and accept
 * the right objects and properties. The fixture registers a chain of three classes in a registry
 * of its own, and the class filters are built on those handles. Some tests put hand-made targets
 * straight to a filter; the last two go through its link face, first on detached link points, then
 * on connected property tables. The cache is reached by static calls and so is common to the
 * tests, and the exact counts hold only because each test starts with it empty.
 */
#include "vuvuvu/objects/FbxObjectFilter.h"

#include <gtest/gtest.h>

#include "vuvuvu/base/text/internal/FbxNamePool.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/objects/internal/FbxLinkPoint.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"

namespace vuvuvu {
namespace {

// A small class tree of the test's own: object <- collection <- document.
class FbxObjectFilterTest : public ::testing::Test {
protected:
    // Base classes go first, because each later record takes the handle of the one before it as
    // its parent.
    void SetUp() override {
        mObject = mRegistry.AddClassRecord(mTypes, "FbxObject", FbxClassHandle(), nullptr, "Object");
        mCollection = mRegistry.AddClassRecord(mTypes, "FbxCollection", mObject, nullptr, "Collection");
        mDocument = mRegistry.AddClassRecord(mTypes, "FbxDocument", mCollection, nullptr, "Document");
    }
    // Emptying the cache keeps filters on this test's class handles from reaching the next test,
    // and it happens while those classes are still registered. A test may have destroyed the cache
    // already, so a repeated Destroy has to be harmless.
    void TearDown() override {
        FbxObjectFilterCache::Destroy();
        mRegistry.UnregisterClasses();
    }

    // Any non-null table stands for "a property of some table".
    const FbxPropertyTable* SomeTable() const { return reinterpret_cast<const FbxPropertyTable*>(this); }

    FbxClassRegistry mRegistry;
    FbxClassTypeTree mTypes;
    FbxClassHandle mObject, mCollection, mDocument;
};

TEST_F(FbxObjectFilterTest, SameQuestionGivesTheSameCountedFilter) {
    FbxFilterHandle first = FbxObjectFilter::ForClass(mCollection);
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(first->ReferenceCount(), 2);  // the cache and the caller
    {
        FbxFilterHandle second = FbxObjectFilter::ForClass(mCollection);
        EXPECT_EQ(second.Get(), first.Get());
        EXPECT_EQ(first->ReferenceCount(), 3);
        FbxFilterHandle copy = second;
        EXPECT_EQ(first->ReferenceCount(), 4);
        copy = copy;  // self-assignment changes nothing
        EXPECT_EQ(first->ReferenceCount(), 4);
        FbxObjectFilter::ReleaseRef(copy);
        EXPECT_TRUE(copy.IsNull());
        EXPECT_EQ(first->ReferenceCount(), 3);
    }
    // Leaving the block dropped the second handle, so the count falls from 3 back to the cache and
    // the first handle.
    EXPECT_EQ(first->ReferenceCount(), 2);
    EXPECT_NE(FbxObjectFilter::ForClass(mDocument).Get(), first.Get());

    FbxFilterHandle any = FbxObjectFilter::AnyProperty();
    EXPECT_EQ(FbxObjectFilter::AnyProperty().Get(), any.Get());
    // The kind ids are pinned as exact numbers, so a changed id fails here even if the kinds still
    // differ from each other.
    EXPECT_EQ(any->KindId(), 335544325);
    EXPECT_EQ(first->KindId(), 335544323);

    // A filter held elsewhere outlives the cache; the next question makes a new one.
    const FbxObjectFilter* old = first.Get();
    // Because the first handle keeps the old filter alive, its address cannot be reused, and the
    // pointer comparison below proves that a new filter was made. Equality goes by content, so the
    // two still compare equal.
    FbxObjectFilterCache::Destroy();
    EXPECT_EQ(first->ReferenceCount(), 1);
    FbxFilterHandle fresh = FbxObjectFilter::ForClass(mCollection);
    EXPECT_NE(fresh.Get(), old);
    EXPECT_TRUE(fresh->Equals(*first.Get()));
}

TEST_F(FbxObjectFilterTest, ClassFilterAcceptsObjectsOfTheClassAndItsDescendants) {
    FbxFilterHandle collections = FbxObjectFilter::ForClass(mCollection);
    FbxFilterHandle anyProperty = FbxObjectFilter::AnyProperty();
    struct Case {
        const char* what;
        FbxFilterTarget target;
        bool classAccepts;
        bool propertyAccepts;
    };
    // A target is a table, a property id and the class of the owner. Id 0 in a table is the root
    // and can stand for an object; id 7 is an ordinary property, even when its owner is a
    // document. The table pointer made by the fixture is not a real table, so a filter may compare
    // it with null but must not read through it.
    const Case cases[] = {
        {"object of the class", {SomeTable(), 0, mCollection}, true, false},
        {"object of a derived class", {SomeTable(), 0, mDocument}, true, false},
        {"object of a base class", {SomeTable(), 0, mObject}, false, false},
        {"other property of such an object", {SomeTable(), 7, mDocument}, false, true},
        {"root of a table without owner", {SomeTable(), 0, FbxClassHandle()}, false, false},
        {"no table", {nullptr, 0, mDocument}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(collections->Test(c.target), c.classAccepts);
        EXPECT_EQ(anyProperty->Test(c.target), c.propertyAccepts);
    }
}

TEST_F(FbxObjectFilterTest, CombinationIsCachedPerOrderedPairAndTestsFirstThenSecond) {
    FbxFilterHandle objects = FbxObjectFilter::ForClass(mObject);
    FbxFilterHandle documents = FbxObjectFilter::ForClass(mDocument);
    FbxFilterHandle ab = FbxObjectFilter::Combine(objects, documents);
    FbxFilterHandle again = FbxObjectFilter::Combine(objects, documents);
    FbxFilterHandle ba = FbxObjectFilter::Combine(documents, objects);
    EXPECT_EQ(ab.Get(), again.Get());
    EXPECT_NE(ab.Get(), ba.Get());
    EXPECT_EQ(ab->KindId(), 335544321);
    EXPECT_TRUE(ab->Equals(*again.Get()));
    EXPECT_FALSE(ab->Equals(*ba.Get()));
    EXPECT_FALSE(ab->Equals(*objects.Get()));

    // A document passes both parts. A collection passes the object part but is no document, and id
    // 3 is not a root, so neither class part takes it.
    EXPECT_TRUE(ab->Test({SomeTable(), 0, mDocument}));
    EXPECT_FALSE(ab->Test({SomeTable(), 0, mCollection}));
    EXPECT_FALSE(ab->Test({SomeTable(), 3, mDocument}));

    // Each part: the caller, the class cache, the conjunctions (as part and as
    // the cache's key), for both orders.
    EXPECT_EQ(objects->ReferenceCount(), 6);
    // The conjunctions hold counts on their parts, so their handles must go before the cache does.
    // If ab and ba were still held, each would keep one count on objects, leaving 3 instead of 1.
    ab.Release();
    again.Release();
    ba.Release();
    FbxObjectFilterCache::Destroy();
    EXPECT_EQ(objects->ReferenceCount(), 1);
    EXPECT_EQ(documents->ReferenceCount(), 1);
}

TEST_F(FbxObjectFilterTest, HeldClassPairIsTheCachedOneAndCountsNoHolder) {
    // Asked first, before any handle to it exists: the cache alone holds it.
    FbxObjectFilter* held = FbxObjectFilter::HeldForClasses(mObject, mDocument);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->ReferenceCount(), 1);
    FbxFilterHandle counted = FbxObjectFilter::ForClasses(mObject, mDocument);
    EXPECT_EQ(counted.Get(), held);
    EXPECT_EQ(held->ReferenceCount(), 2);
    EXPECT_EQ(FbxObjectFilter::HeldForClasses(mObject, mDocument), held);
    EXPECT_EQ(held->ReferenceCount(), 2);
    // Asking for the reversed pair makes a separate entry, and the next line checks that this did
    // not displace the first one. The plain pointer stays valid only as long as the cache holds
    // the filter.
    EXPECT_NE(FbxObjectFilter::HeldForClasses(mDocument, mObject), held);
    EXPECT_EQ(FbxObjectFilter::HeldForClasses(mObject, mDocument), held);
    EXPECT_TRUE(held->Test({SomeTable(), 0, mDocument}));
    EXPECT_FALSE(held->Test({SomeTable(), 0, mCollection}));
}

TEST_F(FbxObjectFilterTest, FreshlyBuiltEqualFilterFindsTheSameSubPoint) {
    FbxFilterHandle cached = FbxObjectFilter::ForClass(mDocument);
    FbxFilterHandle built = FbxFilterHandle::Adopt(FbxNew<FbxClassFilter>(mDocument));
    FbxFilterHandle other = FbxObjectFilter::ForClass(mCollection);
    // The two filters are separate objects for the same class, so sameness of faces is decided by
    // content and not by address. Sub-points are looked up by this comparison, which is why the
    // built filter finds the existing one below.
    EXPECT_TRUE(cached->LinkFace()->IsSame(built->LinkFace()));
    EXPECT_FALSE(cached->LinkFace()->IsSame(other->LinkFace()));
    FbxLinkFilter plain;
    EXPECT_FALSE(cached->LinkFace()->IsSame(&plain));

    FbxOwned<FbxLinkPoint> point = FbxLinkPoint::CreateDetached();
    FbxLinkPoint* sub = point->FindOrCreateSubPoint(cached->LinkFace());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(cached->ReferenceCount(), 3);  // the sub-point holds the face
    EXPECT_EQ(point->FindOrCreateSubPoint(built->LinkFace()), sub);
    EXPECT_NE(point->FindOrCreateSubPoint(other->LinkFace()), sub);
    // Three lookups leave two sub-points, one for documents and one for collections.
    EXPECT_EQ(point->GetSubPointCount(), 2);

    // A peer that stands for no property is accepted by no filter.
    FbxOwned<FbxLinkPoint> peer = FbxLinkPoint::CreateDetached();
    FbxFilterHandle anyProperty = FbxObjectFilter::AnyProperty();
    EXPECT_FALSE(FbxLinkFilterQuestions::Accepts(*anyProperty->LinkFace(), peer.get()));
    EXPECT_FALSE(FbxLinkFilterQuestions::AcceptsTyped(*anyProperty->LinkFace(), peer.get(), 1));
    // Destroying the point releases the face its sub-point held, so the count goes from 3 to 2.
    point.reset();
    EXPECT_EQ(cached->ReferenceCount(), 2);
}

TEST_F(FbxObjectFilterTest, FaceSeesThePropertyBehindAConnectedPeer) {
    // The name pool must exist before the tables are made and must outlast them, hence the
    // explicit resets before it is destroyed at the end.
    FbxNamePool::Create();
    FbxOwned<FbxPropertyTable> hub = FbxPropertyTable::CreateRootTable("Hub", FbxValueType{});
    FbxOwned<FbxPropertyTable> peer = FbxPropertyTable::CreateRootTable("Peer", FbxValueType{});
    const int32_t input = hub->AddCodedChild(0, "Input", FbxValueType::Number);
    const int32_t first = peer->AddCodedChild(0, "First", FbxValueType::Number);
    const int32_t second = peer->AddCodedChild(0, "Second", FbxValueType::Number);
    // The peer's root and two of its properties, in this order.
    ASSERT_TRUE(FbxPropertyTable::Connect(*hub, input, *peer, 0, 0));
    ASSERT_TRUE(FbxPropertyTable::Connect(*hub, input, *peer, first, 0));
    ASSERT_TRUE(FbxPropertyTable::Connect(*hub, input, *peer, second, 0));

    FbxFilterHandle anyProperty = FbxObjectFilter::AnyProperty();
    FbxFilterHandle objects = FbxObjectFilter::ForClass(mObject);
    FbxFilterHandle both = FbxObjectFilter::Combine(objects, anyProperty);
    EXPECT_EQ(hub->GetSourceCount(input, nullptr), 3);
    ASSERT_EQ(hub->GetSourceCount(input, anyProperty->LinkFace()), 2);
    // Indexes count accepted sources only: the peer's root was connected first but is skipped, so
    // index 0 is the first property.
    EXPECT_EQ(hub->GetSourceAt(input, 0, anyProperty->LinkFace())->Id(), first);
    EXPECT_EQ(hub->GetSourceAt(input, 1, anyProperty->LinkFace())->Id(), second);
    // A root property stands for an object only when its table has an owner.
    EXPECT_EQ(hub->GetSourceCount(input, objects->LinkFace()), 0);
    // The class part wants a root and the property part refuses one with a table, so no source
    // here can pass both.
    EXPECT_EQ(hub->GetSourceCount(input, both->LinkFace()), 0);

    // The sub-points hold their faces until the tables go.
    EXPECT_GT(anyProperty->ReferenceCount(), 2);
    hub.reset();
    peer.reset();
    FbxNamePool::Destroy();
}

}  // namespace
}  // namespace vuvuvu
