/*
 * Keeps key and value pointers as pairs in one block sorted by key address, so a lookup is a
 * binary search and an insert shifts the later items up. Insert, Find and FindItem all get their
 * position from Search. Indices and item pointers handed out hold only until the next Insert or
 * Clear.
 */
#include "vuvuvu/base/containers/FbxSortedPointerMap.h"

#include <cstring>

#include "vuvuvu/base/containers/internal/FbxSortedTableSupport.h"
#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {
namespace {

int CompareItemKey(const void* item, const void* key) {
    return FbxSortedPointerMap::CompareKeys(static_cast<const FbxSortedPointerMap::Item*>(item)->key, key);
}

}  // namespace

FbxSortedPointerMap::FbxSortedPointerMap(int32_t step) : mStep(step > 0 ? step : 1) {}

FbxSortedPointerMap::~FbxSortedPointerMap() {
    Clear();
}

int32_t FbxSortedPointerMap::Capacity() const {
    return detail::CapacityOf(mSteps, mStep);
}

int FbxSortedPointerMap::CompareKeys(const void* a, const void* b) {
    // Compared rather than subtracted: a 64-bit difference would not fit the int result.
    const auto x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(a));
    const auto y = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(b));
    return x < y ? -1 : (x > y ? 1 : 0);
}

int32_t FbxSortedPointerMap::Search(const void* key, bool& found) const {
    // Goes in as the number of items to search and comes out as the key's position.
    int32_t position = mCount;
    found = FbxBinarySearchPosition(key, mItems.get(), position, sizeof(Item), &CompareItemKey);
    return position;
}

bool FbxSortedPointerMap::Insert(const void* key, void* value) {
    if (mCount == Capacity()) {
        void* items = mItems.get();
        detail::GrowBySteps(items, mSteps, mStep, sizeof(Item));
        (void)mItems.release();  // moved into the grown block
        mItems.reset(static_cast<Item*>(items));
    }
    // An insertion at the end keeps the block ordered, so lookups that
    // alternate with rising inserts never need a sort.
    bool found;
    const int32_t position = Search(key, found);
    // With 5 items and position 2, items 2 to 4 move to 3 to 5; at the end nothing moves. A key
    // already present is not replaced but gets a second item.
    std::memmove(mItems.get() + position + 1, mItems.get() + position,
                 sizeof(Item) * static_cast<uint64_t>(mCount - position));
    mItems.get()[position] = Item{key, value};
    ++mCount;
    return true;
}

void* FbxSortedPointerMap::Find(const void* key, int32_t* indexOut) const {
    bool found;
    const int32_t position = Search(key, found);
    // A stored null value also returns null, so only the index tells it from an absent key.
    if (indexOut) *indexOut = found ? position : -1;
    return found ? mItems.get()[position].value : nullptr;
}

FbxSortedPointerMap::Item* FbxSortedPointerMap::FindItem(const void* key) {
    bool found;
    const int32_t position = Search(key, found);
    return found ? &mItems.get()[position] : nullptr;
}

void* FbxSortedPointerMap::ItemAt(int32_t i, const void** keyOut) const {
    if (i < 0 || i >= mCount) return nullptr;
    if (keyOut) *keyOut = mItems.get()[i].key;
    return mItems.get()[i].value;
}

void FbxSortedPointerMap::Clear() {
    mItems.reset();
    mCount = 0;
    // Capacity() is derived from mSteps, so it must drop with the block.
    mSteps = 0;
}

}  // namespace vuvuvu
