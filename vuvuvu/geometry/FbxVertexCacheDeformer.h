#pragma once
// The deformer that drives a geometry's control points from a point cache: it
// names one channel of a connected cache object and says what the channel
// holds. It holds no cache data and reads nothing itself.

#include <cstdint>

#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

// The cache is the first source of the class "FbxCache", which lives in a higher
// subsystem and is found by name: until that class is registered the deformer
// has no cache and attaches none.
class FbxVertexCacheDeformer : public FbxDeformer {
public:
    // What "ChannelType" holds. The reader also stores 3 for a tangent channel,
    // and 4, which has no enum item, for a binormal channel; both are kept as read.
    enum CacheChannel : int32_t {
        ePositions = 0,
        eNormals = 1,
        eUVs = 2,
        eUserDefined = 3,
        eBinormals = 4,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxVertexCacheDeformer* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxVertexCacheDeformer* CreateInContainer(FbxObject* container, const char* name);

    using FbxDeformer::FbxDeformer;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the property values, then the source's cache, when it has
    // one, replaces this deformer's.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void DeclareProperties(bool firstInstance) override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t DeformerTypeCode() const override { return eVertexCache; }

    FbxObject* ConnectedCache() const;
    // Replaces every connected cache by this one. A null object keeps the current
    // cache; an object that is not a cache is refused. Whether it is connected.
    bool AttachCache(FbxObject* cache);

    FbxPropertyRef Active;
    FbxPropertyRef ChannelName;
    FbxPropertyRef CacheSet;
    FbxPropertyRef ChannelType;
};

}  // namespace vuvuvu
