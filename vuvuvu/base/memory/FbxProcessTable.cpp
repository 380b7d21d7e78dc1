/*
 * Keeps a growing list of distinct pointers in one block that is taken from and given back to
 * runtime_blocks, so neither growth nor the destructor depends on the memory handlers in force.
 */
#include "vuvuvu/base/memory/internal/FbxProcessTable.h"

#include <cstddef>
#include <cstring>

#include "vuvuvu/base/memory/internal/FbxRuntimeBlocks.h"

namespace vuvuvu {

FbxProcessPointers::~FbxProcessPointers() {
    runtime_blocks::Free(static_cast<void*>(mItems));
}

void FbxProcessPointers::AddOnce(const void* item) {
    for (int32_t i = 0; i < mCount; ++i) {
        if (mItems[i] == item) return;
    }
    if (mCount == mCapacity) {
        const int32_t grown = mCapacity == 0 ? 8 : 2 * mCapacity;
        // Comes before any member changes, as it may throw; capacities run 8, 16, 32.
        auto* block = static_cast<const void**>(runtime_blocks::Allocate(sizeof(void*) * size_t(grown)));
        if (mCount > 0) std::memcpy(static_cast<void*>(block), mItems, sizeof(void*) * size_t(mCount));
        runtime_blocks::Free(static_cast<void*>(mItems));
        mItems = block;
        mCapacity = grown;
    }
    mItems[mCount++] = item;
}

}  // namespace vuvuvu
