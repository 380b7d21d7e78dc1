/*
 * Searches and grows raw blocks whose items are known only by a byte size and a compare function,
 * so the item types stay out of this code.
 */
#include "vuvuvu/base/containers/internal/FbxSortedTableSupport.h"

#include <limits>
#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

bool FbxBinarySearchPosition(const void* key, const void* items, int32_t& countInOut, uint64_t itemSize,
                             FbxItemCompare compare) {
    const auto* bytes = static_cast<const char*>(items);
    return FbxBisect(countInOut,
                     [&](int32_t i) { return compare(bytes + static_cast<uint64_t>(i) * itemSize, key); });
}

namespace detail {

int32_t CapacityOf(int32_t steps, int32_t step) {
    return steps * step;
}

// With a step of 20 the steps run 1, 2, 4, 8, so the block holds 20, 40, 80, then 160 items.
void GrowBySteps(void*& items, int32_t& steps, int32_t step, uint64_t itemSize) {
    constexpr int64_t kMaxItems = std::numeric_limits<int32_t>::max();
    const int64_t maxSteps = kMaxItems / step;
    if (steps >= maxSteps) throw std::bad_alloc();
    const int64_t grown =
        steps == 0 ? 1 : (static_cast<int64_t>(steps) * 2 > maxSteps ? maxSteps : steps * 2);
    items = FbxReallocMemory(items, FbxCheckedSize(static_cast<uint64_t>(grown * step), itemSize));
    // Stored only after the reallocation, so a throw there leaves steps matching the old block.
    steps = static_cast<int32_t>(grown);
}

}  // namespace detail
}  // namespace vuvuvu
