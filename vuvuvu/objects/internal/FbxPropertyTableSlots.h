#pragma once
// The slots behind FbxPropertyTableRegistry. The registry grows by pages that stay,
// and their slots serve table after table. A free slot's content word links it
// into a free list (the next free slot, 0 at the end): sharing the word with the
// table keeps a slot at 16 bytes.
//
// Freed slots wait in a list of the thread that freed them, so making and
// destroying tables on one thread mostly takes no lock. That list is bounded: its
// surplus goes to a shared list in batches, as does all of it when the thread
// ends, and a thread with no free slot of its own takes a batch from there before
// a fresh slot.

#include <cstdint>

#include "vuvuvu/objects/FbxPropertyTableRegistry.h"

namespace vuvuvu {

class FbxPropertyTableSlots {
public:
    using Slot = FbxPropertyTableRegistry::Slot;
    static constexpr int kPageBits = FbxPropertyTableRegistry::kPageBits;
    static constexpr uint32_t kPageSize = FbxPropertyTableRegistry::kPageSize;
    static constexpr uint32_t kIndexMask = (1u << FbxPropertyTableRegistry::kIndexBits) - 1;
    // A thread keeps at most two batches of freed slots; past that one batch goes
    // to the shared list, so slots freed on one thread and taken on another come
    // round again instead of each new table taking a fresh slot.
    static constexpr uint32_t kBatchSlots = 2048;
    static constexpr uint32_t kThreadKeep = 2 * kBatchSlots;

    // FbxPropertyTableRegistry::Find, for a key the registry made.
    static FbxPropertyTable* Find(const FbxPropertyTableKey& key) {
        return FbxPropertyTableRegistry::Find(key);
    }
    // The page entry of a slot's index; null until a slot of the page is taken.
    static std::atomic<Slot*>& PageOf(uint32_t index) {
        return FbxPropertyTableRegistry::sPages[index >> kPageBits];
    }
    // The slot of an index on a page that is there.
    static Slot& At(uint32_t index) {
        return PageOf(index).load(std::memory_order_acquire)[index & (kPageSize - 1)];
    }
    // How many slots were ever taken fresh: it grows only while more tables live at
    // once than ever before, give or take the slots threads keep.
    static uint32_t FreshSlotsTaken();
};

}  // namespace vuvuvu
