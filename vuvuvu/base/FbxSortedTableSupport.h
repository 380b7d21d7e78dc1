#pragma once
// What the sorted tables share: the bisection that finds an item or its
// insertion place, and growth of an item block in whole steps.

#include <cstdint>

namespace vuvuvu {

// compare(item, key): below zero when the item is smaller than the key.
using FbxItemCompare = int (*)(const void* item, const void* key);

// Bisection over countInOut items of itemSize bytes. Returns whether an equal item
// was met and stores in countInOut the insertion position: the index of that
// equal item, or of the first item greater than the key (0 for an empty range).
bool FbxBinarySearchPosition(const void* key, const void* items, int32_t& countInOut, uint64_t itemSize,
                             FbxItemCompare compare);

namespace sorted_table_detail {
// Grows a full block of step x steps items. The number of steps doubles, so a
// table filled one item at a time costs a logarithmic number of reallocations;
// a block that would pass a 32-bit count throws std::bad_alloc.
void GrowBySteps(void*& items, int32_t& steps, int32_t step, uint64_t itemSize);
// step x steps, the items the block holds.
int32_t CapacityOf(int32_t steps, int32_t step);
}  // namespace sorted_table_detail

}  // namespace vuvuvu
