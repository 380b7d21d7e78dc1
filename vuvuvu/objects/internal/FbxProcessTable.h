#pragma once
// The lists of the process-wide tables that subsystems hand their static data to from
// before main (classes, manager steps): their blocks live to the process's end, across
// any memory handlers a program sets meanwhile, so they take the default handlers' path
// whatever set is in force, as a program's own operator new does (FbxMemory.h).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vuvuvu/base/memory/internal/FbxRuntimeBlocks.h"

namespace vuvuvu {

// Appends `item` to the `count` pointers at `items`, which has room for `capacity`,
// growing it by doubling; std::bad_alloc, nothing changed, when memory runs out.
template <typename T>
void FbxProcessTableAppend(T**& items, int32_t& count, int32_t& capacity, T* item) {
    if (count == capacity) {
        const int32_t grown = capacity == 0 ? 8 : 2 * capacity;
        T** block = static_cast<T**>(runtime_blocks::Allocate(sizeof(T*) * size_t(grown)));
        if (count > 0) std::memcpy(static_cast<void*>(block), items, sizeof(T*) * size_t(count));
        runtime_blocks::Free(static_cast<void*>(items));
        items = block;
        capacity = grown;
    }
    items[count++] = item;
}

}  // namespace vuvuvu
