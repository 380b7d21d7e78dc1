/*
 * Tests two node attributes, the level-of-detail group and the cached effect. The group tests look
 * at default properties and at which object owns the property handles after a copy. The effect
 * tests connect cache objects as sources and follow how replacing, clearing and copying changes
 * those connections. Both use one fixture, which puts a small registered class in the place of the
 * cache class.
 */
#include "vuvuvu/scenegraph/FbxLODGroup.h"

#include <gtest/gtest.h>

#include "FbxAttributeTestSupport.h"
#include "FbxSceneGraphTestSupport.h"
#include "tests/support/FbxTestClasses.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/scenegraph/FbxCachedEffect.h"

namespace vuvuvu {
namespace {

using namespace attribute_test;

// The cache class belongs to a higher subsystem; this stands in for it.
class TestCache : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestCache>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};
FbxClassHandle TestCache::ClassId;

const FbxClassRow kCacheRows[] = {
    {kOwn, &TestCache::ClassId, "TestCache", &FbxObject::ClassId, TestCache::Allocate, "Cache", nullptr,
     "Cache::"},
};
const FbxClassRowSet kCacheRowSet = {"scenegraph-cache-test", kCacheRows, {}};
// Follows the handle, rows and row set, because objects in one file are initialized in order of
// definition.
const FbxTestClassRegistrar kCacheRegistrar(kCacheRowSet);

class FbxLODGroupTest : public SceneGraphTest {
protected:
    // Points the cache entry of FbxUpperClasses at TestCache. As a fixture member it is built anew
    // for each test, before the test body creates any effect.
    FbxClassStandIns mCacheStandIn{{&FbxUpperClasses::cache, &TestCache::ClassId}};
};
using FbxCachedEffectTest = FbxLODGroupTest;

TEST_F(FbxLODGroupTest, Defaults) {
    FbxLODGroup* lod = FbxLODGroup::Create(mManager, "lod");
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->GetAttributeType(), FbxNodeAttribute::eLODGroup);
    EXPECT_EQ(TypeName(lod), "LodGroup");
    EXPECT_EQ(TypeFlags(lod), "LodGroup");
    EXPECT_EQ(Number(lod, "MinDistance"), -100.0);
    EXPECT_EQ(Number(lod, "MaxDistance"), 100.0);
    for (const char* name : {"ThresholdsUsedAsPercentage", "MinMaxDistance", "WorldSpace"}) {
        EXPECT_FALSE(Bool(lod, name)) << name;
        EXPECT_TRUE(Prop(lod, name).TestFlag(eFbxPropertyDeclared)) << name;
    }
    // Both compounds start without children and, unlike the flags above, without the declared
    // mark.
    for (const char* name : {"Thresholds", "DisplayLevels"}) {
        SCOPED_TRACE(name);
        const FbxPropertyRef compound = Prop(lod, name);
        ASSERT_TRUE(compound.IsValid());
        EXPECT_TRUE(compound.GetDataType().IsSameAs(FbxCompoundDataType));
        EXPECT_FALSE(compound.GetFirstChild().IsValid());
        EXPECT_FALSE(compound.TestFlag(eFbxPropertyDeclared));
    }
}

TEST_F(FbxLODGroupTest, CopyKeepsItsOwnThresholds) {
    FbxLODGroup* source = FbxLODGroup::Create(mManager, "source");
    const double distance = 50.0;
    source->MaxDistance.SetValueTyped(&distance, FbxValueType::Number, false);
    FbxLODGroup* copy = FbxLODGroup::Create(mManager, "copy");
    copy->CopyFrom(*source);
    EXPECT_EQ(Number(copy, "MaxDistance"), 50.0);
    // The handles are members of the group, so a plain member-by-member copy would leave them
    // pointing at the source's properties. Checking the owner catches that.
    EXPECT_EQ(copy->Thresholds.GetOwner(), copy);
    EXPECT_EQ(copy->DisplayLevels.GetOwner(), copy);

    // The copy's handle stays usable once the source is gone.
    FbxObject::Destroy(source);
    EXPECT_TRUE(copy->Thresholds.IsValid());
    EXPECT_STREQ(copy->Thresholds.GetNameText(), "Thresholds");
}

TEST_F(FbxCachedEffectTest, CategoryTypeAndCaches) {
    FbxCachedEffect* effect = FbxCachedEffect::Create(mManager, "fx");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetAttributeType(), FbxNodeAttribute::eCachedEffect);
    EXPECT_EQ(effect->GetCategory(), 3);
    // The category property has no enum items, yet it still holds and returns the number 3.
    EXPECT_EQ(Prop(effect, "Category").GetEnumCount(), 0);
    EXPECT_EQ(effect->GetCache(), nullptr);
    EXPECT_EQ(TypeName(effect), "CachedEffect");
    EXPECT_EQ(TypeFlags(effect), "Cached_Effect");

    FbxObject* first = mManager->CreateObjectOfClass(TestCache::ClassId, "first");
    FbxObject* second = mManager->CreateObjectOfClass(TestCache::ClassId, "second");
    // One call does two things: it connects the cache as a source and stores the category.
    EXPECT_TRUE(effect->SetCache(first, 2));
    EXPECT_EQ(effect->GetCache(), first);
    EXPECT_EQ(effect->GetCategory(), 2);

    // No cache: only the category changes.
    effect->SetCache(nullptr, 1);
    EXPECT_EQ(effect->GetCategory(), 1);
    EXPECT_EQ(effect->GetCache(), first);

    // A new cache takes the place of the old one: first is disconnected, so the effect does not
    // collect caches over repeated calls.
    EXPECT_TRUE(effect->SetCache(second, 1));
    EXPECT_EQ(effect->GetCache(), second);
    EXPECT_FALSE(effect->IsSourceObject(first));

    // Other sources are left alone.
    FbxObject* unrelated = FbxObject::Create(mManager, "unrelated");
    ASSERT_TRUE(effect->AttachSourceObject(unrelated));
    // Attaching directly bypasses SetCache and its replacement, so two caches are now connected.
    // ClearCaches must remove both, not just the one GetCache would return.
    ASSERT_TRUE(effect->AttachSourceObject(first));
    effect->ClearCaches();
    EXPECT_EQ(effect->GetCache(), nullptr);
    EXPECT_FALSE(effect->IsSourceObject(first));
    EXPECT_FALSE(effect->IsSourceObject(second));
    EXPECT_TRUE(effect->IsSourceObject(unrelated));

    // The type name and flags depend on the savable flag: once it is off, the effect describes
    // itself as "Null".
    effect->SetObjectFlags(FbxObject::eSavable, false);
    EXPECT_EQ(TypeName(effect), "Null");
    EXPECT_EQ(TypeFlags(effect), "Null");
}

TEST_F(FbxCachedEffectTest, CopySharesTheCache) {
    FbxCachedEffect* source = FbxCachedEffect::Create(mManager, "source");
    FbxObject* cache = mManager->CreateObjectOfClass(TestCache::ClassId, "cache");
    // Category 0 differs from the default 3, so finding 0 in the copy proves that the value was
    // carried over.
    source->SetCache(cache, 0);
    FbxCachedEffect* copy = FbxCachedEffect::Create(mManager, "copy");
    copy->CopyFrom(*source);
    // The copy is connected to the same cache object, not to a duplicate, and the source keeps its
    // own connection.
    EXPECT_EQ(copy->GetCache(), cache);
    EXPECT_EQ(source->GetCache(), cache);
    EXPECT_EQ(copy->GetCategory(), 0);
}

}  // namespace
}  // namespace vuvuvu
