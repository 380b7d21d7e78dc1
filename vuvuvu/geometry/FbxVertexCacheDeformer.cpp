/*
 * Keeps the cache purely as a source connection on the root property, with no pointer member for
 * it, and the settings as four declared properties. Finding and attaching a cache both look up the
 * cache class afresh, so they begin to work once that class is registered. Attaching first removes
 * the sources that match the class, and the lookup then takes the first match. Copying runs the
 * lookup on the other deformer and attaches the result here, after the base class has done its
 * part.
 */
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"

#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxVertexCacheDeformer::ClassId;

namespace {

// An item's position is its enum value, so the order must follow CacheChannel: eUVs is 2 and "UVs"
// stands at index 2.
const char* const kChannelTypeItems[] = {"Positions", "Normals", "UVs", "UserDefined"};

// Null while no class of that name is registered: then no source is a cache.
FbxClassHandle CacheClass() {
    return FbxUpper().cache.Get();
}

}  // namespace

FbxObject* FbxVertexCacheDeformer::Allocate(FbxObjectManager* manager, const char* name,
                                            const FbxObject* source) {
    return AllocateAs<FbxVertexCacheDeformer>(manager, name, source);
}

FbxVertexCacheDeformer* FbxVertexCacheDeformer::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxVertexCacheDeformer*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxVertexCacheDeformer* FbxVertexCacheDeformer::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxVertexCacheDeformer*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxVertexCacheDeformer::DeclareProperties(bool firstInstance) {
    FbxDeformer::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    ChannelName = d.String("ChannelName", "");
    Active = d.Bool("Active", true);
    CacheSet = d.String("CacheSet", "FbxCacheExport");
    ChannelType = d.Enum("ChannelType", ePositions, kChannelTypeItems);
}

void FbxVertexCacheDeformer::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("Deformer", 0);
}

FbxObject* FbxVertexCacheDeformer::ConnectedCache() const {
    const FbxClassHandle cacheClass = CacheClass();
    if (!cacheClass) return nullptr;
    const FbxFilterHandle caches = FbxObjectFilter::ForClass(cacheClass);
    const FbxPropertyRef root = RootProperty();
    return root.GetSourceObjectCount(caches) > 0 ? root.GetSourceObject(caches, 0) : nullptr;
}

bool FbxVertexCacheDeformer::AttachCache(FbxObject* cache) {
    const FbxClassHandle cacheClass = CacheClass();
    // Tested before anything is disconnected, so a refused object leaves the current cache in
    // place.
    if (!cache || !cacheClass || !cache->RuntimeClassInherits(cacheClass)) return false;
    const FbxPropertyRef root = RootProperty();
    root.DisconnectSourceObjectsMatching(FbxObjectFilter::ForClass(cacheClass));
    return root.ConnectSourceObject(cache, 0);
}

FbxObject& FbxVertexCacheDeformer::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    FbxDeformer::CopyFrom(other);
    // Both deformers end up connected to the same cache object; the cache itself is not
    // duplicated.
    if (FbxObject* cache = static_cast<const FbxVertexCacheDeformer&>(other).ConnectedCache())
        AttachCache(cache);
    return *this;
}

}  // namespace vuvuvu
