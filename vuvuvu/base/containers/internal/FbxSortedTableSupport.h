#pragma once
// What the sorted tables share: the bisection that finds an item or its
// insertion place, and growth of an item block in whole steps.
// Internal to the library: the tables' own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

namespace vuvuvu {

// compare(item, key): below zero when the item is smaller than the key.
using FbxItemCompare = int (*)(const void* item, const void* key);

// The bisection itself, over items reached by index: compareAt(i) compares item
// i with the key. Steps: low = 0, high = count - 1; a smaller item moves low past
// it, any other moves high below it, and an equal one ends the search there.
template <typename CompareAt>
bool FbxBisect(int32_t& countInOut, CompareAt&& compareAt) {
    int32_t low = 0;
    int32_t high = countInOut - 1;
    bool found = false;
    while (high >= low) {
        const int32_t middle = (low + high) >> 1;
        const int order = compareAt(middle);
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (order == 0) {
                low = middle;
                found = true;
            }
        }
    }
    countInOut = low;
    return found;
}

// Bisection over countInOut items of itemSize bytes. Returns whether an equal item
// was met and stores in countInOut the insertion position: the index of that
// equal item, or of the first item greater than the key (0 for an empty range).
bool FbxBinarySearchPosition(const void* key, const void* items, int32_t& countInOut, uint64_t itemSize,
                             FbxItemCompare compare);

namespace detail {
// Grows a full block of step x steps items. The number of steps doubles, so a
// table filled one item at a time costs a logarithmic number of reallocations;
// a block that would pass a 32-bit count throws std::bad_alloc.
void GrowBySteps(void*& items, int32_t& steps, int32_t step, uint64_t itemSize);
// step x steps, the items the block holds.
int32_t CapacityOf(int32_t steps, int32_t step);
}  // namespace detail

}  // namespace vuvuvu
