#include "vuvuvu/fileio/FbxPointerNumbering.h"

#include <utility>

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {

FbxPointerNumbering::FbxPointerNumbering(int32_t expected) {
    uint64_t capacity = 16;
    while (capacity < static_cast<uint64_t>(expected > 0 ? expected : 0) * 2) capacity *= 2;
    Grow(capacity);
}

uint64_t FbxPointerNumbering::Hash(const void* pointer) {
    // Objects lie at least 16 bytes apart; the multiply spreads the rest over the word.
    return (reinterpret_cast<uintptr_t>(pointer) >> 4) * 0x9E3779B97F4A7C15ull;
}

int32_t FbxPointerNumbering::NumberOf(const void* pointer) {
    if (pointer == nullptr) return -1;
    // At most half full, so every probe meets an empty slot.
    if (static_cast<uint64_t>(mCount + 1) * 2 > mCapacity) Grow(mCapacity * 2);
    const uint64_t mask = mCapacity - 1;
    Slot* slots = mSlots.get();
    for (uint64_t i = (Hash(pointer) >> 32) & mask;; i = (i + 1) & mask) {
        if (slots[i].pointer == pointer) return slots[i].number;
        if (slots[i].pointer == nullptr) {
            slots[i] = Slot{pointer, mCount};
            return mCount++;
        }
    }
}

void FbxPointerNumbering::Grow(uint64_t capacity) {
    FbxOwnedBlock<Slot> slots(static_cast<Slot*>(FbxAllocZeroed(capacity, sizeof(Slot))));
    const uint64_t mask = capacity - 1;
    for (uint64_t i = 0; i < mCapacity; ++i) {
        const Slot& slot = mSlots.get()[i];
        if (slot.pointer == nullptr) continue;
        uint64_t j = (Hash(slot.pointer) >> 32) & mask;
        while (slots.get()[j].pointer != nullptr) j = (j + 1) & mask;
        slots.get()[j] = slot;
    }
    mSlots = std::move(slots);
    mCapacity = capacity;
}

}  // namespace vuvuvu
