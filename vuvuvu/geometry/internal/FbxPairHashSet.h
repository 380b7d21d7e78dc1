#pragma once
// Internal to the mesh topology: a flat open-addressing set of 64-bit keys, the
// two control points of a polygon side packed into one key. One block, linear
// probing, no per-item allocation; it grows by doubling at half load.

#include <cstdint>
#include <cstring>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxPairHashSet {
public:
    // Room for `expected` keys without growing.
    explicit FbxPairHashSet(int64_t expected) { Allocate(SlotsFor(expected)); }

    static uint64_t DirectedKey(int32_t from, int32_t to) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(to);
    }
    // The same key for both directions of a side.
    static uint64_t UndirectedKey(int32_t a, int32_t b) {
        return a < b ? DirectedKey(a, b) : DirectedKey(b, a);
    }

    // True when the key was not in the set before.
    bool Insert(uint64_t key) {
        // The all-ones word marks an empty slot, so that one key is kept aside.
        if (key == kEmpty) {
            const bool added = !mHasEmptyKey;
            mHasEmptyKey = true;
            return added;
        }
        uint64_t* slots = mSlots.get();
        for (uint64_t i = Hash(key) & mMask;; i = (i + 1) & mMask) {
            if (slots[i] == key) return false;
            if (slots[i] == kEmpty) {
                slots[i] = key;
                if (++mCount * 2 > mMask + 1) Grow();
                return true;
            }
        }
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t{0};

    static uint64_t SlotsFor(int64_t expected) {
        uint64_t slots = 16;
        while (slots < static_cast<uint64_t>(expected) * 2) slots *= 2;
        return slots;
    }
    // Neighbouring control points give neighbouring keys; the multiply spreads them
    // over the table and the shift keeps the well-mixed high bits.
    static uint64_t Hash(uint64_t key) {
        key ^= key >> 29;
        key *= 0x9E3779B97F4A7C15ull;
        return key ^ (key >> 32);
    }

    void Allocate(uint64_t slots) {
        mSlots.reset(static_cast<uint64_t*>(FbxAllocMemory(FbxCheckedSize(slots, sizeof(uint64_t)))));
        std::memset(mSlots.get(), 0xFF, slots * sizeof(uint64_t));
        mMask = slots - 1;
        mCount = 0;
    }

    void Grow() {
        FbxOwnedBlock<uint64_t> old = std::move(mSlots);
        const uint64_t oldSlots = mMask + 1;
        Allocate(oldSlots * 2);
        uint64_t* slots = mSlots.get();
        for (uint64_t j = 0; j < oldSlots; ++j) {
            const uint64_t key = old.get()[j];
            if (key == kEmpty) continue;
            uint64_t i = Hash(key) & mMask;
            while (slots[i] != kEmpty) i = (i + 1) & mMask;
            slots[i] = key;
            ++mCount;
        }
    }

    FbxOwnedBlock<uint64_t> mSlots;
    uint64_t mMask = 0;
    uint64_t mCount = 0;
    bool mHasEmptyKey = false;
};

}  // namespace vuvuvu
