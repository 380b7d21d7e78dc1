#pragma once
// Internal to the library: a set of object addresses for the walks over a scene
// that must visit each object once. Open addressing, linear probing, no deletion.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxPointerSet {
public:
    FbxPointerSet() = default;
    FbxPointerSet(const FbxPointerSet&) = delete;
    FbxPointerSet& operator=(const FbxPointerSet&) = delete;

    // True when the pointer was not in the set yet. Null is never stored.
    bool Insert(const void* pointer);
    bool Contains(const void* pointer) const;
    int32_t Count() const { return mCount; }

private:
    static uint64_t Hash(const void* pointer);
    void Grow();

    FbxOwnedBlock<const void*> mSlots;
    uint64_t mCapacity = 0;  // a power of two, or 0
    int32_t mCount = 0;
};

}  // namespace vuvuvu
