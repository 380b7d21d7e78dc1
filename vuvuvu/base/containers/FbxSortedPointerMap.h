#pragma once
// A table of (pointer key, value) items kept sorted by the key's address and
// searched by bisection. Nothing is owned; equal keys may be inserted more than once.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxSortedPointerMap {
public:
    struct Item {
        const void* key;
        void* value;
    };

    // The block grows in steps of this many items (at least 1).
    explicit FbxSortedPointerMap(int32_t step = 20);
    ~FbxSortedPointerMap();
    FbxSortedPointerMap(const FbxSortedPointerMap&) = delete;
    FbxSortedPointerMap& operator=(const FbxSortedPointerMap&) = delete;

    // Inserts at the key's sorted place, before an equal key the search meets.
    bool Insert(const void* key, void* value);

    // The value of an item with this key and its index, or null and -1.
    void* Find(const void* key, int32_t* indexOut = nullptr) const;
    Item* FindItem(const void* key);
    // Null, with keyOut unwritten, for an index outside the map.
    void* ItemAt(int32_t i, const void** keyOut = nullptr) const;
    void Clear();

    int32_t Count() const { return mCount; }
    int32_t Capacity() const;

    // -1, 0 or 1 on the keys as unsigned 64-bit numbers.
    static int CompareKeys(const void* a, const void* b);

private:
    int32_t Search(const void* key, bool& found) const;

    FbxOwnedBlock<Item> mItems;
    int32_t mCount = 0;
    int32_t mSteps = 0;
    int32_t mStep;
};

}  // namespace vuvuvu
