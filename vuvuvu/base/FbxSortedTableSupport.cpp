/*
 * Bisects a block of fixed-size items through the caller's comparison, and enlarges such a block
 * in whole steps. Neither part knows the item type, so the caller must keep the order, the count
 * and the item size in agreement between calls.
 */
#include "vuvuvu/base/FbxSortedTableSupport.h"

#include <limits>
#include <new>

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {

bool FbxBinarySearchPosition(const void* key, const void* items, int32_t& countInOut, uint64_t itemSize,
                             FbxItemCompare compare) {
    const auto* bytes = static_cast<const char*>(items);
    int32_t low = 0;
    int32_t high = countInOut - 1;
    bool found = false;
    while (high >= low) {
        const int32_t middle = (low + high) >> 1;
        const int order = compare(bytes + static_cast<uint64_t>(middle) * itemSize, key);
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (order == 0) {
                // With high already at middle - 1 the loop ends here, low resting on the match: in
                // a, b, b, b, c the key b gives 2.
                low = middle;
                found = true;
            }
        }
    }
    countInOut = low;
    return found;
}

namespace sorted_table_detail {

int32_t CapacityOf(int32_t steps, int32_t step) {
    return steps * step;
}

void GrowBySteps(void*& items, int32_t& steps, int32_t step, uint64_t itemSize) {
    constexpr int64_t kMaxItems = std::numeric_limits<int32_t>::max();
    // The step must be positive; it divides here.
    const int64_t maxSteps = kMaxItems / step;
    if (steps >= maxSteps) throw std::bad_alloc();
    // A step of 20 gives 20, 40, then 80 items; near the limit the count stops at maxSteps instead
    // of doubling past it.
    const int64_t grown =
        steps == 0 ? 1 : (static_cast<int64_t>(steps) * 2 > maxSteps ? maxSteps : steps * 2);
    items = FbxReallocMemory(items, FbxCheckedSize(static_cast<uint64_t>(grown * step), itemSize));
    // Written only after the reallocation, so a throw leaves the old step count.
    steps = static_cast<int32_t>(grown);
}

}  // namespace sorted_table_detail
}  // namespace vuvuvu
