/*
 * Keeps an effect's category as a property and its point cache as a source connection of the root
 * property. The cache class belongs to a higher layer, so it is reached through a registered
 * handle, and GetCache and ClearCaches both filter the connections by it. SetCache ties the two
 * together, and CopyFrom reuses it to connect the same cache object to the copy.
 */
#include "vuvuvu/scenegraph/FbxCachedEffect.h"

#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxCachedEffect::ClassId;

namespace {

// No type name or subtype of its own: files get the attribute's type name and
// the effect's own type name text.

constexpr int32_t kDefaultCategory = 3;

// Null while no class of that name is registered: then no source is a cache.
FbxClassHandle CacheClass() {
    // Asked for at each use and not stored here, so a class registered after this effect was made
    // is still found.
    return FbxUpper().cache.Get();
}

}  // namespace

FbxObject* FbxCachedEffect::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxCachedEffect>(manager, name, source);
}

FbxCachedEffect* FbxCachedEffect::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxCachedEffect*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxCachedEffect::DeclareProperties(bool firstInstance) {
    FbxNodeAttribute::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    Category = d.PlainEnum("Category", kDefaultCategory);
}

FbxCharString FbxCachedEffect::GetTypeNameText() const {
    return FbxCharString(HasObjectFlags(eSavable) ? "CachedEffect" : "Null");
}

void FbxCachedEffect::ListTypeFlags(FbxTextList& flags) const {
    flags.Add(HasObjectFlags(eSavable) ? "Cached_Effect" : "Null", 0);
}

int32_t FbxCachedEffect::GetCategory() const {
    return FbxAttributeInt(Category);
}

FbxObject* FbxCachedEffect::GetCache() const {
    const FbxClassHandle cacheClass = CacheClass();
    if (!cacheClass) return nullptr;
    const FbxFilterHandle caches = FbxObjectFilter::ForClass(cacheClass);
    const FbxPropertyRef root = RootProperty();
    // Other kinds of sources may be connected too; the filter passes over them, and index 0 is the
    // first cache among the matches.
    return root.GetSourceObjectCount(caches) > 0 ? root.GetSourceObject(caches, 0) : nullptr;
}

bool FbxCachedEffect::SetCache(FbxObject* cache, int32_t category) {
    // The category is stored before the cache is looked at, so it changes even if the connection
    // then fails. In that case the result reports the connection, not the store.
    const bool stored = FbxStoreInt(Category, category);
    // A null cache leaves a connected one in place; ClearCaches is the call that removes it.
    if (!cache) return stored;
    // The old cache has to go first, since GetCache returns the first match and would otherwise
    // keep finding it.
    if (GetCache()) ClearCaches();
    return RootProperty().ConnectSourceObject(cache, 0);
}

void FbxCachedEffect::ClearCaches() {
    const FbxClassHandle cacheClass = CacheClass();
    if (!cacheClass) return;
    RootProperty().DisconnectSourceObjectsMatching(FbxObjectFilter::ForClass(cacheClass));
}

FbxObject& FbxCachedEffect::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxNodeAttribute::CopyFrom(other);
    const FbxCachedEffect& source = static_cast<const FbxCachedEffect&>(other);
    // This shares the cache object and does not duplicate it, so a change made to the cache shows
    // through both effects.
    SetCache(source.GetCache(), source.GetCategory());
    return *this;
}

}  // namespace vuvuvu
