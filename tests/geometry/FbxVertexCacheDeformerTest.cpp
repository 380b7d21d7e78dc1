/*
 * Checks which properties a vertex cache deformer declares, which channel kinds it keeps, and how
 * it picks, replaces and copies the cache connected to it as a source object. A small cache class,
 * described by a static row set and bound in place of the real one, lets the tests make caches
 * from a class handle alone. One fixture adds that row set before its manager is created, while
 * the bare one does not add it. Attaching, copying and destroying are then judged by what
 * ConnectedCache and IsSourceObject answer afterwards.
 */
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"

#include <string>
#include <vector>

#include "FbxGeometryTestSupport.h"
#include "tests/support/FbxTestClasses.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"

namespace vuvuvu {
namespace {

// The cache class belongs to a higher subsystem; this stands in for it.
class TestCache : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    // Has the signature the allocator column of the row below takes, so a cache can be made where
    // only the class handle is known.
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestCache>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};
FbxClassHandle TestCache::ClassId;

const FbxClassRow kCacheRows[] = {
    {FbxClassTable::kProgramPlace, &TestCache::ClassId, "TestCache", &FbxObject::ClassId, TestCache::Allocate,
     "Cache", nullptr, "Cache::"},
};
const FbxClassRowSet kCacheRowSet = {"geometry-cache-test", kCacheRows, {}};

// The value starts at -1 because the default channel type is 0: a read that left it untouched
// could not pass for that default.
int32_t ReadInt(const FbxPropertyRef& property, FbxValueType type) {
    int32_t value = -1;
    EXPECT_TRUE(property.GetValueTyped(&value, type));
    return value;
}

// Starts at false, which is also what the copy test expects of Active, so the check on the read
// itself is what tells a stored false from a failed read.
bool ReadBool(const FbxPropertyRef& property) {
    bool value = false;
    EXPECT_TRUE(property.GetValueTyped(&value, FbxValueType::Bool));
    return value;
}

using VertexCacheBareTest = GeometryTest;

// With the cache class registered: the rows are handed in once here, before
// the manager of a test exists, so that manager registers them.
class VertexCacheTest : public GeometryTest {
protected:
    // Holds the address of TestCache::ClassId, not its value, so it can be built with the fixture,
    // before SetUp has led to the class being registered. As a member it stays in place for the
    // whole test.
    FbxClassStandIns mCacheStandIn{{&FbxUpperClasses::cache, &TestCache::ClassId}};

    void SetUp() override {
        // This runs again for each test of the fixture with the same static set. The table keeps a
        // set once however often it is added, so the rows do not pile up.
        FbxClassTable::Get().AddRowSet(kCacheRowSet);
        GeometryTest::SetUp();
    }

    FbxVertexCacheDeformer* Deformer(const char* name) {
        return FbxVertexCacheDeformer::Create(mManager, name);
    }
    // Goes through the manager and the class handle, so it depends on the row set having been
    // registered; the result is a plain FbxObject, which is also what AttachCache takes.
    FbxObject* Cache(const char* name) { return mManager->CreateObjectOfClass(TestCache::ClassId, name); }
};

TEST_F(VertexCacheBareTest, PropertiesAndClass) {
    FbxVertexCacheDeformer* deformer = FbxVertexCacheDeformer::Create(mManager, "vc");
    ASSERT_NE(deformer, nullptr);
    EXPECT_EQ(deformer->DeformerTypeCode(), 3);
    EXPECT_TRUE(deformer->RuntimeClassInherits(FbxDeformer::ClassId));
    EXPECT_EQ(mManager->FindClassByTypeAndSubtype("Deformer", "VertexCacheDeformer"),
              FbxVertexCacheDeformer::ClassId);
    FbxTextList flags;
    deformer->ListTypeFlags(flags);
    ASSERT_EQ(flags.Count(), 1);
    EXPECT_STREQ(flags.TextAt(0), "Deformer");

    // Comparing whole vectors fixes the order of the properties as well as their names, and fails
    // on an extra one.
    EXPECT_EQ(PropertyNames(*deformer),
              (std::vector<std::string>{"ChannelName", "Active", "CacheSet", "ChannelType"}));
    const struct {
        const char* name;
        FbxPropertyRef handle;
        const char* dataType;
    } properties[] = {
        {"ChannelName", deformer->ChannelName, "KString"},
        {"Active", deformer->Active, "Bool"},
        {"CacheSet", deformer->CacheSet, "KString"},
        {"ChannelType", deformer->ChannelType, "Enum"},
    };
    for (const auto& p : properties) {
        SCOPED_TRACE(p.name);
        // The public member and the property found by name must be the same property, otherwise a
        // value set through one would not be seen through the other.
        EXPECT_TRUE(p.handle.IsSameAs(Property(*deformer, p.name)));
        EXPECT_STREQ(p.handle.GetDataType().GetNameText(), p.dataType);
        EXPECT_TRUE(p.handle.TestFlag(eFbxPropertyDeclared));
        EXPECT_FALSE(p.handle.TestFlag(eFbxPropertyAnimatable));
    }
    EXPECT_STREQ(deformer->ChannelName.GetStringValue().Data(), "");
    EXPECT_TRUE(ReadBool(deformer->Active));
    EXPECT_STREQ(deformer->CacheSet.GetStringValue().Data(), "FbxCacheExport");
    EXPECT_EQ(ReadInt(deformer->ChannelType, FbxValueType::Enum), 0);
    ASSERT_EQ(deformer->ChannelType.GetEnumCount(), 4);
    const char* items[] = {"Positions", "Normals", "UVs", "UserDefined"};
    // An item's position is its enum value, so the default 0 checked above means "Positions" and
    // reordering the items would change what stored numbers mean.
    for (int32_t i = 0; i < 4; ++i) EXPECT_STREQ(deformer->ChannelType.GetEnumItem(i), items[i]) << i;

    // The second deformer is built from the class template: the same defaults.
    FbxVertexCacheDeformer* second = FbxVertexCacheDeformer::Create(mManager, "second");
    EXPECT_STREQ(second->CacheSet.GetStringValue().Data(), "FbxCacheExport");
    EXPECT_TRUE(ReadBool(second->Active));
    EXPECT_EQ(second->ChannelType.GetEnumCount(), 4);

    FbxSkin* skin = FbxSkin::Create(mManager, "skin");
    // A null container gives null and no deformer; with a real one, the new object ends up among
    // the container's sources.
    EXPECT_EQ(FbxVertexCacheDeformer::CreateInContainer(nullptr, "none"), nullptr);
    FbxVertexCacheDeformer* contained = FbxVertexCacheDeformer::CreateInContainer(skin, "in");
    ASSERT_NE(contained, nullptr);
    EXPECT_TRUE(skin->IsSourceObject(contained));
}

// Every channel kind the reader stores, the binormal one without an enum item,
// reads back as stored, as an enum and as an integer.
TEST_F(VertexCacheBareTest, ChannelTypeKeepsValuesWithoutItems) {
    FbxVertexCacheDeformer* deformer = FbxVertexCacheDeformer::Create(mManager, "vc");
    for (int32_t kind : {FbxVertexCacheDeformer::eNormals, FbxVertexCacheDeformer::eUserDefined,
                         FbxVertexCacheDeformer::eBinormals, FbxVertexCacheDeformer::ePositions}) {
        SCOPED_TRACE(kind);
        // One deformer takes the four kinds in turn, so each pass also shows that the previous
        // value was replaced. The binormal kind has no item among the four, hence a set must not
        // be limited to the item count.
        ASSERT_TRUE(deformer->ChannelType.SetValueTyped(&kind, FbxValueType::Enum, true));
        EXPECT_EQ(ReadInt(deformer->ChannelType, FbxValueType::Enum), kind);
        EXPECT_EQ(ReadInt(deformer->ChannelType, FbxValueType::Integer), kind);
    }
}

// While no cache class is bound no source is a cache: the deformer answers none
// and attaches nothing.
TEST_F(VertexCacheBareTest, WithoutTheCacheClass) {
    static const FbxClassHandle kNoClass;
    FbxClassStandIns noCacheClass{{&FbxUpperClasses::cache, &kNoClass}};
    FbxVertexCacheDeformer* deformer = FbxVertexCacheDeformer::Create(mManager, "vc");
    FbxObject* object = FbxObject::Create(mManager, "object");
    EXPECT_FALSE(deformer->AttachCache(object));
    EXPECT_FALSE(deformer->IsSourceObject(object));
    // The same object that AttachCache refused can still be connected as an ordinary source, and
    // ConnectedCache must then skip it instead of answering whatever source it finds.
    ASSERT_TRUE(deformer->AttachSourceObject(object));
    EXPECT_EQ(deformer->ConnectedCache(), nullptr);
}

TEST_F(VertexCacheTest, AttachReplacesEveryCache) {
    FbxVertexCacheDeformer* deformer = Deformer("vc");
    FbxObject* first = Cache("first");
    FbxObject* second = Cache("second");
    FbxObject* third = Cache("third");
    FbxObject* unrelated = FbxObject::Create(mManager, "unrelated");
    EXPECT_EQ(deformer->ConnectedCache(), nullptr);

    ASSERT_TRUE(deformer->AttachSourceObject(unrelated));
    // Plain source connections bypass the replacing done by AttachCache, so the deformer now has
    // two caches. ConnectedCache answers the one connected first, passing over the unrelated
    // object connected before both.
    ASSERT_TRUE(deformer->AttachSourceObject(first));
    ASSERT_TRUE(deformer->AttachSourceObject(second));
    EXPECT_EQ(deformer->ConnectedCache(), first);

    // Null, or an object that is not a cache, keeps what is there.
    EXPECT_FALSE(deformer->AttachCache(nullptr));
    EXPECT_FALSE(deformer->AttachCache(FbxObject::Create(mManager, "not a cache")));
    EXPECT_EQ(deformer->ConnectedCache(), first);
    EXPECT_TRUE(deformer->IsSourceObject(second));

    // Both earlier caches go, not just the one ConnectedCache was answering; if second stayed, it
    // would come before third in the order of connection. Sources of other classes are left alone.
    EXPECT_TRUE(deformer->AttachCache(third));
    EXPECT_EQ(deformer->ConnectedCache(), third);
    EXPECT_FALSE(deformer->IsSourceObject(first));
    EXPECT_FALSE(deformer->IsSourceObject(second));
    EXPECT_TRUE(deformer->IsSourceObject(unrelated));

    // Attaching the cache it has keeps it, once.
    EXPECT_TRUE(deformer->AttachCache(third));
    EXPECT_EQ(deformer->ConnectedCache(), third);
    // The filter counts only sources of the cache class, so the unrelated object still connected
    // here does not add to the 1.
    EXPECT_EQ(deformer->RootProperty().GetSourceObjectCount(FbxObjectFilter::ForClass(TestCache::ClassId)),
              1);

    // Destroying the cache disconnects it.
    FbxObject::Destroy(third);
    EXPECT_EQ(deformer->ConnectedCache(), nullptr);
}

TEST_F(VertexCacheTest, CopyTakesPropertiesAndTheSourcesCache) {
    FbxVertexCacheDeformer* source = Deformer("source");
    const FbxCharString channel("pointsShape");
    source->ChannelName.SetValueTyped(&channel, FbxValueType::String, true);
    const bool inactive = false;
    source->Active.SetValueTyped(&inactive, FbxValueType::Bool, true);
    const int32_t binormals = FbxVertexCacheDeformer::eBinormals;
    source->ChannelType.SetValueTyped(&binormals, FbxValueType::Enum, true);
    FbxObject* sourceCache = Cache("sourceCache");
    ASSERT_TRUE(source->AttachCache(sourceCache));

    FbxVertexCacheDeformer* withCache = Deformer("withCache");
    FbxObject* ownCache = Cache("ownCache");
    withCache->AttachCache(ownCache);
    withCache->CopyFrom(*source);
    // The cache is shared, not cloned: after the copy, source and copy are both connected to the
    // same object, and the copy's former cache is detached from it.
    EXPECT_EQ(withCache->ConnectedCache(), sourceCache);
    EXPECT_FALSE(withCache->IsSourceObject(ownCache));
    EXPECT_EQ(source->ConnectedCache(), sourceCache);
    EXPECT_STREQ(withCache->ChannelName.GetStringValue().Data(), "pointsShape");
    EXPECT_FALSE(ReadBool(withCache->Active));
    EXPECT_EQ(ReadInt(withCache->ChannelType, FbxValueType::Enum), binormals);

    // A source without a cache leaves the target's own.
    FbxVertexCacheDeformer* bare = Deformer("bare");
    FbxVertexCacheDeformer* target = Deformer("target");
    // The copy above detached ownCache from withCache, so it can serve again here as the cache
    // that must survive.
    target->AttachCache(ownCache);
    target->CopyFrom(*bare);
    EXPECT_EQ(target->ConnectedCache(), ownCache);

    // Another class, or the deformer itself, changes nothing.
    FbxSkin* skin = FbxSkin::Create(mManager, "skin");
    target->CopyFrom(*skin);
    target->CopyFrom(*target);
    EXPECT_EQ(target->ConnectedCache(), ownCache);
    // The name was taken over from bare by the first copy. Still reading "bare", and not "skin",
    // shows that the copy from the other class was refused as a whole, name included.
    EXPECT_STREQ(target->GetName(), "bare");
}

}  // namespace
}  // namespace vuvuvu
