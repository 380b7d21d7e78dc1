#pragma once
// What a clone operation is asked to copy: for each object, how to clone it and,
// once made, its clone. Lookups go by the object's address; walks go in the order
// the objects were added, so what cloning makes (the order of new objects, members
// and connections) never depends on where objects happen to sit in memory.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

struct FbxCloneRequest {
    // Where the clone's properties take their sources from (bits).
    enum SourceMode : int32_t {
        eSourcesNone = 0,
        eToOriginalSources = 0x1,  // the sources of the cloned object
        eToClonedSources = 0x2,    // the clones of sources that are in the map
    };
    // Whether the clone also joins the destinations of the cloned object (bits).
    enum DestinationMode : int32_t {
        eDestinationsNone = 0,
        eToOriginalDestinations = 0x1,
    };

    void Init(int32_t sources, int32_t destinations, FbxObject::CloneType type) {
        cloneType = type;
        sourceMode = sources;
        destinationMode = destinations;
        clone = nullptr;
        layersDone = false;
        connectionsDone = false;
    }

    FbxObject::CloneType cloneType = FbxObject::CloneType::eSameClass;
    int32_t sourceMode = eSourcesNone;
    int32_t destinationMode = eDestinationsNone;
    FbxObject* clone = nullptr;  // null until made
    bool layersDone = false;
    bool connectionsDone = false;
};

class FbxCloneMap {
public:
    struct Entry {
        FbxObject* object;
        FbxCloneRequest request;
        int32_t step;  // where the object sits in the walk
    };

    FbxCloneMap() = default;
    FbxCloneMap(const FbxCloneMap&) = delete;
    FbxCloneMap& operator=(const FbxCloneMap&) = delete;

    // An object that is present keeps its entry; answers whether it was added.
    bool Add(FbxObject* object, const FbxCloneRequest& request);
    bool Remove(const FbxObject* object);
    // The entry stays where it is while the object is in the map.
    Entry* Find(const FbxObject* object) const;
    bool Contains(const FbxObject* object) const { return Find(object) != nullptr; }
    // The clone when the object is in the map and has one.
    FbxObject* CloneOf(const FbxObject* object) const;
    int32_t Count() const { return mEntries.Count(); }

    // The walk: steps 0 to WalkLength() - 1 in the order objects were added. A
    // step whose object was removed answers null; objects added during a walk
    // come at its end.
    int32_t WalkLength() const { return mWalk.Count(); }
    Entry* EntryAtStep(int32_t step) const;

private:
    FbxRedBlackMap<const FbxObject*, Entry> mEntries;
    FbxDynArray<const FbxObject*> mWalk;
};

// A set of objects walked in the order they were added.
class FbxObjectSet {
public:
    FbxObjectSet() = default;
    FbxObjectSet(const FbxObjectSet&) = delete;
    FbxObjectSet& operator=(const FbxObjectSet&) = delete;

    // Answers whether the object was new; null is never added.
    bool Add(FbxObject* object);
    bool Contains(const FbxObject* object) const { return mIndex.Find(object) != nullptr; }
    int32_t Count() const { return mOrder.Count(); }
    FbxObject* At(int32_t index) const { return mOrder[index]; }

private:
    FbxRedBlackMap<const FbxObject*, FbxNoValue> mIndex;
    FbxDynArray<FbxObject*> mOrder;
};

}  // namespace vuvuvu
