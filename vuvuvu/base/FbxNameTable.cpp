/*
 * Keeps name and value items in one sorted block, so that a lookup can bisect. Add and Find pass
 * FbxBinarySearchPosition the same comparison, picked by mCaseSensitive, and changing that flag
 * sorts the block again, because bisection works only while the order matches the rule. The names
 * are heap copies freed on removal, the values are merely stored. Adding, removing and sorting
 * move items, so a pointer into the block is good only until the next change.
 */
#include "vuvuvu/base/FbxNameTable.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/base/FbxSortedTableSupport.h"
#include "vuvuvu/base/platform/FbxPlatformText.h"

namespace vuvuvu {
namespace {

int CompareExact(const void* item, const void* key) {
    return std::strcmp(static_cast<const FbxNameTable::Item*>(item)->name, static_cast<const char*>(key));
}

int CompareIgnoringCase(const void* item, const void* key) {
    return platform::CompareIgnoringCase(static_cast<const FbxNameTable::Item*>(item)->name,
                                         static_cast<const char*>(key));
}

}  // namespace

FbxNameTable::FbxNameTable(int32_t step) : mStep(step > 0 ? step : 1) {}

FbxNameTable::~FbxNameTable() {
    Clear();
}

int32_t FbxNameTable::Capacity() const {
    return sorted_table_detail::CapacityOf(mSteps, mStep);
}

// Growth and the name copy come before any item shifts, so an allocation that throws leaves the
// items as they were.
FbxNameTable::Item* FbxNameTable::Add(const char* name, void* value) {
    if (!name) name = "";
    if (mCount == Capacity()) {
        void* items = mItems;
        sorted_table_detail::GrowBySteps(items, mSteps, mStep, sizeof(Item));
        mItems = static_cast<Item*>(items);
    }
    char* copy = FbxStrDup(name);
    // Goes in as the item count and comes back as the insertion place.
    int32_t position = mCount;
    FbxBinarySearchPosition(name, mItems, position, sizeof(Item),
                            mCaseSensitive ? &CompareExact : &CompareIgnoringCase);
    // Opens a gap: with 5 items and position 2, items 2 to 4 move to 3 to 5, an overlap memmove
    // allows.
    std::memmove(mItems + position + 1, mItems + position,
                 sizeof(Item) * static_cast<uint64_t>(mCount - position));
    mItems[position] = Item{copy, value};
    ++mCount;
    return mItems;
}

// Among equal names the answer is the one the bisection meets, which need not be the first.
void* FbxNameTable::Find(const char* name, int32_t* indexOut) const {
    int32_t position = mCount;
    const bool found = name && FbxBinarySearchPosition(name, mItems, position, sizeof(Item),
                                                       mCaseSensitive ? &CompareExact : &CompareIgnoringCase);
    if (indexOut) *indexOut = found ? position : -1;
    return found ? mItems[position].value : nullptr;
}

void* FbxNameTable::ItemAt(int32_t i, const char** nameOut) const {
    if (i < 0 || i >= mCount) return nullptr;
    if (nameOut) *nameOut = mItems[i].name;
    return mItems[i].value;
}

void** FbxNameTable::ValueAt(int32_t i) {
    if (i < 0 || i >= mCount) return nullptr;
    return &mItems[i].value;
}

bool FbxNameTable::RemoveAt(int32_t i) {
    if (i < 0 || i >= mCount) return false;
    FbxFreeMemory(mItems[i].name);
    // For the last item this moves nothing; the capacity stays for later adds.
    std::memmove(mItems + i, mItems + i + 1, sizeof(Item) * static_cast<uint64_t>(mCount - i - 1));
    --mCount;
    return true;
}

void FbxNameTable::Clear() {
    for (int32_t i = 0; i < mCount; ++i) FbxFreeMemory(mItems[i].name);
    FbxFreeAndClear(mItems);
    mCount = 0;
    // Must go to zero with the block, or Add would see spare capacity and write without
    // allocating.
    mSteps = 0;
}

void FbxNameTable::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == mCaseSensitive) return;
    mCaseSensitive = caseSensitive;
    const FbxItemCompare compare = caseSensitive ? &CompareExact : &CompareIgnoringCase;
    // Stable, so names equal under the new rule keep their order: "B", "a", "b" becomes "a", "B",
    // "b".
    std::stable_sort(mItems, mItems + mCount,
                     [compare](const Item& a, const Item& b) { return compare(&a, b.name) < 0; });
}

}  // namespace vuvuvu
