#pragma once
// Internal to the geometry classes: the exact resize, trim and copy that the
// influence, blend, full-weight and point-index arrays share.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

// Capacity becomes exactly n (0 frees the block); every item past the old count
// reads 0 afterwards, also when a block large enough was kept, whose tail may
// still hold items an earlier shrink left behind. False for a negative n.
template <typename T>
bool FbxResizeExact(FbxDynArray<T>& array, int32_t n) {
    const int32_t oldCount = array.Count();
    const int32_t oldCapacity = array.Capacity();
    if (!array.Resize(n)) return false;
    // A block that grew is zeroed past the old count already.
    if (oldCapacity >= n)
        for (int32_t i = oldCount; i < n; ++i) array[i] = T{};
    return true;
}

// Capacity trimmed to the count (0 frees the block).
template <typename T>
void FbxShrinkExact(FbxDynArray<T>& array) {
    if (array.Capacity() != array.Count()) FbxResizeExact(array, array.Count());
}

template <typename T>
void FbxCopyExact(FbxDynArray<T>& destination, const FbxDynArray<T>& source) {
    destination.Assign(source);
}

}  // namespace vuvuvu
