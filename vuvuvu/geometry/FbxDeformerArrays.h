#pragma once
// Internal to the geometry classes: the exact resize, trim and copy that the
// influence, blend, full-weight and point-index arrays share.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vuvuvu/base/FbxDynArray.h"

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

// Every item is copied over, so the block is sized without a zero fill first.
template <typename T>
void FbxCopyExact(FbxDynArray<T>& destination, const FbxDynArray<T>& source) {
    if (&destination == &source) return;
    const int32_t n = source.Count();
    if (n == 0) {
        destination.Resize(0);
        return;
    }
    if (destination.Capacity() != n) {
        destination.Free();
        destination.Reserve(n);
    }
    destination.Resize(n, true);
    std::memcpy(static_cast<void*>(destination.Data()), source.Data(), sizeof(T) * static_cast<size_t>(n));
}

}  // namespace vuvuvu
