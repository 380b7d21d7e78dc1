/*
 * Finds entry numbers by text in an open-addressed hash table with linear probing. Slots hold the
 * numbers alone, so keyOf supplies the texts for comparing and rehashing. ReserveOneMore goes
 * before each Add, which itself neither allocates nor checks for room.
 */
#include "vuvuvu/base/commit/internal/FbxStagedMediaTable.h"

#include <functional>

namespace vuvuvu {

int32_t FbxStagedMediaTable::Find(std::string_view below, KeyOf keyOf) const {
    if (mSlots.empty()) return -1;
    for (size_t at = FirstSlot(below);; at = (at + 1) & (mSlots.size() - 1)) {
        const int32_t entry = mSlots[at];
        if (entry == kEmpty) return -1;
        if (entry != kGone && keyOf(entry) == below) return entry;
    }
}

void FbxStagedMediaTable::ReserveOneMore(KeyOf keyOf) {
    // mTaken still counts removed slots, so half stay kEmpty and every probe ends: 16 slots take
    // 8, the ninth rebuilds.
    if ((mTaken + 1) * 2 <= mSlots.size()) return;
    size_t size = 16;
    while (size < (Count() + 1) * 2) size *= 2;
    // Allocated before any member changes, so a throw leaves the table intact.
    FbxHandlerVector<int32_t> slots(size, kEmpty);
    slots.swap(mSlots);
    mTaken = mGone = 0;
    for (const int32_t entry : slots)
        if (entry >= 0) Place(entry, keyOf(entry));
}

void FbxStagedMediaTable::Add(int32_t entry, std::string_view below) noexcept {
    Place(entry, below);
}

void FbxStagedMediaTable::Remove(int32_t entry, std::string_view below) noexcept {
    if (mSlots.empty()) return;
    for (size_t at = FirstSlot(below);; at = (at + 1) & (mSlots.size() - 1)) {
        if (mSlots[at] == kEmpty) return;
        if (mSlots[at] != entry) continue;
        // Marking it kEmpty would hide entries placed further along the probe.
        mSlots[at] = kGone;
        ++mGone;
        return;
    }
}

void FbxStagedMediaTable::Clear() noexcept {
    FbxHandlerVector<int32_t>().swap(mSlots);
    mTaken = mGone = 0;
}

size_t FbxStagedMediaTable::FirstSlot(std::string_view below) const {
    // The mask needs a power-of-two size.
    return std::hash<std::string_view>()(below) & (mSlots.size() - 1);
}

void FbxStagedMediaTable::Place(int32_t entry, std::string_view below) noexcept {
    size_t at = FirstSlot(below);
    while (mSlots[at] != kEmpty) at = (at + 1) & (mSlots.size() - 1);
    mSlots[at] = entry;
    ++mTaken;
}

}  // namespace vuvuvu
