#pragma once
// Copies a set of objects and rebuilds the connections between the copies. The
// clone map lists what to copy and how; the cloner fills it with an object and
// everything it depends on, makes every clone through the object's own
// Duplicate, then points the clones' connections and layer references at the
// other clones.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/objects/FbxCloneMap.h"
#include "vuvuvu/objects/FbxObjectFilter.h"

namespace vuvuvu {

// The sources the cloner follows at most this deep.
inline constexpr int32_t kFbxCloneMaxDepth = 255;

// Adds to the set, depth first, every source object of every property of the
// object that the filter passes, and the owners of their source properties, down
// to the depth (1 to kFbxCloneMaxDepth; 1 collects the direct sources only).
// Answers the number of objects added; 0 for a null object or a depth outside.
int32_t FbxCollectSourceObjects(FbxObjectSet& set, FbxObject* object, const FbxFilterHandle& filter,
                                int32_t depth);

class FbxObjectCloner {
public:
    FbxObjectCloner() = default;
    FbxObjectCloner(const FbxObjectCloner&) = delete;
    FbxObjectCloner& operator=(const FbxObjectCloner&) = delete;
    virtual ~FbxObjectCloner() = default;

    // Makes every clone the map still lacks, then rebuilds the layer references
    // and connections of every entry. False when anything failed.
    virtual bool CloneAndConnect(FbxCloneMap& map, FbxObject* container);
    // Adds the object's sources to the map with the request; into another
    // document, the animation layer and stack of each curve node come along.
    virtual void AddSourcesToMap(FbxCloneMap& map, FbxObject* object, const FbxCloneRequest& request,
                                 const FbxFilterHandle& filter, int32_t depth);
    // Appends to the list the characters the object drives that are neither in
    // the map nor in the list, each after the object its link property draws on.
    virtual void AddCharacterDependencies(FbxObject* object, const FbxCloneMap& map,
                                          FbxDynArray<FbxObject*>& list);
    // Whether the object is one that its geometry's own clone re-creates
    // (deformers, clusters, blend-shape channels and their shapes).
    virtual bool IsDeformationMember(const FbxObject* object) const;

    // The object's clone made in the container, with its dependencies cloned and
    // connected as well; the object itself when it was left out of the map or
    // anything failed; null for a null object. Without a map a temporary is used.
    static FbxObject* CloneObject(FbxObject* object, FbxCloneMap* map, FbxObject* container);

    // Settles once whether the object and the target share a document.
    void UpdateSameDocument(const FbxObject* object, const FbxObject* target);
    bool IsSameDocument() const { return mSameDocument; }

    bool RebuildConnections(FbxCloneMap::Entry* entry, const FbxCloneMap& map);
    bool RemapLayerReferences(FbxCloneMap::Entry* entry, const FbxCloneMap& map);

private:
    struct PropertyPair {
        FbxPropertyRef original;
        FbxPropertyRef clone;
    };
    bool RebuildPropertyConnections(const PropertyPair& pair, const FbxCloneRequest& request,
                                    const FbxCloneMap& map);
    bool RebuildDestinations(const PropertyPair& pair, const FbxCloneMap& map);

    bool mSameDocument = false;
};

}  // namespace vuvuvu
