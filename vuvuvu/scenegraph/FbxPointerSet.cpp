/*
 * Keeps a set of distinct non-null addresses in one zeroed array, with open addressing and linear
 * probing. Insert and Contains start at the hashed slot and step forward until they meet the
 * address or an empty slot. The pointers are only compared, never followed.
 */
#include "vuvuvu/scenegraph/internal/FbxPointerSet.h"

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

uint64_t FbxPointerSet::Hash(const void* pointer) {
    // Addresses share their low bits; the multiply spreads them over the word.
    return (reinterpret_cast<uintptr_t>(pointer) >> 4) * 0x9E3779B97F4A7C15ull;
}

bool FbxPointerSet::Contains(const void* pointer) const {
    if (pointer == nullptr || mCapacity == 0) return false;
    // Works as a modulo because the capacity starts at 16 and only doubles, staying a power of
    // two.
    const uint64_t mask = mCapacity - 1;
    for (uint64_t slot = Hash(pointer) & mask;; slot = (slot + 1) & mask) {
        if (mSlots.get()[slot] == pointer) return true;
        if (mSlots.get()[slot] == nullptr) return false;
    }
}

bool FbxPointerSet::Insert(const void* pointer) {
    // Null marks an empty slot, so it cannot be stored.
    if (pointer == nullptr) return false;
    // At most half full, so every probe meets an empty slot.
    if (static_cast<uint64_t>(mCount + 1) * 2 > mCapacity) Grow();
    // With 16 slots the ninth insert needs 18, so they were doubled to 32 just before.
    const uint64_t mask = mCapacity - 1;
    const void** slots = mSlots.get();
    for (uint64_t slot = Hash(pointer) & mask;; slot = (slot + 1) & mask) {
        if (slots[slot] == pointer) return false;
        if (slots[slot] == nullptr) {
            slots[slot] = pointer;
            ++mCount;
            return true;
        }
    }
}

void FbxPointerSet::Grow() {
    const uint64_t capacity = mCapacity == 0 ? 16 : mCapacity * 2;
    FbxOwnedBlock<const void*> slots(static_cast<const void**>(FbxAllocZeroed(capacity, sizeof(void*))));
    const uint64_t mask = capacity - 1;
    for (uint64_t i = 0; i < mCapacity; ++i) {
        const void* pointer = mSlots.get()[i];
        if (pointer == nullptr) continue;
        // Positions depend on the mask, so each address is placed afresh.
        uint64_t slot = Hash(pointer) & mask;
        while (slots.get()[slot] != nullptr) slot = (slot + 1) & mask;
        slots.get()[slot] = pointer;
    }
    mSlots = std::move(slots);
    mCapacity = capacity;
}

}  // namespace vuvuvu
