#pragma once
// The list of a process-wide table that subsystems hand their static data to from
// before main (classes, manager steps). Its blocks live to the process's end, across
// any memory handlers a program sets meanwhile, so they take the default handlers' path
// whatever set is in force, as a program's own operator new does (FbxRuntimeBlocks.h).
// Filled from one thread at a time, as registration before main is.

#include <cstdint>
#include <new>

#include "vuvuvu/base/memory/internal/FbxRuntimeBlocks.h"

namespace vuvuvu {

// The pointers, in the order they were added; their block is the list's own.
class FbxProcessPointers {
public:
    FbxProcessPointers() = default;
    ~FbxProcessPointers();
    FbxProcessPointers(const FbxProcessPointers&) = delete;
    FbxProcessPointers& operator=(const FbxProcessPointers&) = delete;

    // Appends `item` unless it is listed; std::bad_alloc, nothing changed, when memory
    // runs out.
    void AddOnce(const void* item);
    int32_t Count() const { return mCount; }
    const void* At(int32_t index) const { return mItems[index]; }

private:
    const void** mItems = nullptr;
    int32_t mCount = 0;
    int32_t mCapacity = 0;
};

// The same, of static data of one type.
template <typename T>
class FbxProcessTable {
public:
    void AddOnce(const T& item) { mPointers.AddOnce(&item); }
    int32_t Count() const { return mPointers.Count(); }
    const T& At(int32_t index) const { return *static_cast<const T*>(mPointers.At(index)); }

private:
    FbxProcessPointers mPointers;
};

// A table (or a type made of one, which an installed header may name) made and ended
// on the path its blocks take. std::bad_alloc when memory runs out.
template <typename Table>
Table* MakeProcessTable() {
    return new (runtime_blocks::Allocate(sizeof(Table))) Table();
}

// Null is allowed.
template <typename Table>
void EndProcessTable(Table* table) noexcept {
    if (!table) return;
    table->~Table();
    runtime_blocks::Free(table);
}

}  // namespace vuvuvu
